// The application manager's side of the frame packets: the observer, the
// region records with their scene lists, the cockpit record and the world-
// space art; the flight path, the spectrum, the players' names and scores.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "render/scene/M3DSceneList.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"
#include "ui/core/AppRootView.h"

namespace {

// Writes the id as its raw bytes in a chunk of its own. A packet may leave this chunk out, and the
// manager then keeps the observer it had.
void WriteObserver(RiffDataBuffer& data, ObjId observer) {
    data.BeginWriteChunk(CHUNK_OBSERVER);
    data.Write(observer, sizeof observer);
    data.EndWriteChunk();
}

// A region without things: its number and the end of its list.
void WriteEmptyRegion(RiffDataBuffer& data, int region) {
    // The object list is a chunk nested in the region's, so the two EndWriteChunk calls at the end
    // close the inner one first. The list is closed by the word of a default ObjId followed by -1.
    data.BeginWriteChunk(CHUNK_REGION);
    data.BeginWriteChunk(CHUNK_REGION_OBJECTS);
    data.Write(int32_t(region), 4);
    const uint32_t end[2] = {ObjId().Word(), uint32_t(-1)};
    data.WriteData(end, sizeof end);
    data.EndWriteChunk();
    data.EndWriteChunk();
}

// Gives each test a fresh manager that runs on settings of its own, so that what one test changes
// does not reach the next.
class AppManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ApplicationSettings>(std::string());
        // Install returns the settings that were in force, and TearDown needs that pointer to put
        // them back.
        previousSettings = ApplicationSettings::Install(settings.get());
        settings->SetApplicationMode(APPLICATIONMODE_LAYOUT);
        // The thread library outlives the single test, so the app thread is registered only if no
        // earlier test has done it.
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        manager = std::make_unique<AppManager>(nullptr);
    }
    void TearDown() override {
        // The order matters: the manager goes while its settings are still installed, and the
        // previous settings return before these are freed. Otherwise the installed pointer would
        // for a moment refer to a deleted object.
        manager.reset();
        ApplicationSettings::Install(previousSettings);
        settings.reset();
    }

    ScopedTempDirectory dir;
    std::unique_ptr<ApplicationSettings> settings;
    // Not owned here; held only to be installed again.
    ApplicationSettings* previousSettings = nullptr;
    std::unique_ptr<AppManager> manager;
};

TEST_F(AppManagerTest, APacketNamesTheObserverAndTheRegionAndAPacketWithoutThemKeepsThem) {
    EXPECT_EQ(INVALID_SPACE_REGION, manager->GetPlayerSpaceRegion());
    EXPECT_EQ(nullptr, manager->GetPlayerSceneList());
    RiffDataBuffer first;
    WriteObserver(first, ObjId(7));
    WriteEmptyRegion(first, 54);
    manager->ProcessPacket(&first);
    EXPECT_EQ(ObjId(7), manager->GetObserverShipId());
    EXPECT_EQ(54, manager->GetPlayerSpaceRegion());
    M3DSceneList* scene = manager->GetPlayerSceneList();
    ASSERT_NE(nullptr, scene);
    // ProcessPacket raises the new-frame mark and Render clears it, so a second Render without a
    // packet would not count as a new frame.
    EXPECT_TRUE(manager->IsNewFrame());
    manager->Render(0);
    EXPECT_FALSE(manager->IsNewFrame());

    RiffDataBuffer bare;
    WriteEmptyRegion(bare, 54);
    manager->ProcessPacket(&bare);
    EXPECT_EQ(ObjId(7), manager->GetObserverShipId());
    EXPECT_EQ(scene, manager->GetPlayerSceneList()) << "a region's scene list is made once";

    RiffDataBuffer elsewhere;
    WriteEmptyRegion(elsewhere, 12);
    manager->ProcessPacket(&elsewhere);
    EXPECT_EQ(12, manager->GetPlayerSpaceRegion());
    EXPECT_NE(scene, manager->GetPlayerSceneList());
    // Scene lists belong to their regions, so moving to region 12 makes another list and leaves
    // the one of region 54 alive at the same address.
    EXPECT_EQ(scene, manager->GetRegionInfo(54).sceneList.get()) << "and kept for when the player comes back";
}

TEST_F(AppManagerTest, ARegionWithoutObserverZeroesItsMotionButKeepsItsPlace) {
    RiffDataBuffer packet;
    WriteEmptyRegion(packet, 54);
    // Plants a place and a velocity before the packet arrives, so that the test can tell values
    // that were kept from values that were cleared.
    AppRegionObserverInfo& info = const_cast<AppRegionObserverInfo&>(manager->GetRegionInfo(54).observer);
    info.transform.SetTranslation({1, 2, 3});
    info.linearVelocity = {4, 5, 6};
    manager->ProcessPacket(&packet);
    // Without an observer the velocity becomes zero, but the transform keeps its translation,
    // which is row 3 of the matrix. The flight path gains no step either.
    EXPECT_EQ(0, manager->GetPlayerRegionInfo().linearVelocity.x);
    EXPECT_EQ(3, manager->GetPlayerRegionInfo().transform.Row(3).z);
    EXPECT_EQ(0, manager->GetFlightPath()->GetCount());
}

TEST_F(AppManagerTest, RegionNumbersOutsideTheTableAreNotRead) {
    // One below the table, the first number past its end, and one far beyond. None of them may
    // change the player's region, which stays invalid.
    for (int region : {-1, NUMBER_OF_SPACE_REGIONS, 100000}) {
        RiffDataBuffer packet;
        WriteEmptyRegion(packet, region);
        manager->ProcessPacket(&packet);
        EXPECT_EQ(INVALID_SPACE_REGION, manager->GetPlayerSpaceRegion()) << region;
    }
}

// Records travel as raw bytes, so the layouts written here must match what the manager reads. A
// change to either side has to be made on both.
TEST_F(AppManagerTest, TheCockpitRecordAndTheWorldArtAreTakenAsWritten) {
    CockpitInfo cockpit;
    cockpit.hullFraction = 0.5;
    cockpit.lockWarning = 1;
    cockpit.targetType = 28;
    cockpit.targetDistance = 1234.5;
    RiffDataBuffer packet;
    packet.BeginWriteChunk(CHUNK_COCKPIT);
    packet.WriteData(&cockpit, sizeof cockpit);
    packet.EndWriteChunk();
    packet.BeginWriteChunk(CHUNK_WORLD_ART);
    // A line record has the colour at 0, then 4 bytes left zero, the start at 8 and the end at 32.
    // Each point is three doubles, 24 bytes, so the last 8 of the 64 bytes stay zero.
    uint8_t line[64] = {};
    const ColorRGBA red(255, 0, 0, 255);
    const Vector3d<double> a{1, 2, 3}, b{4, 5, 6};
    std::memcpy(line, &red, 4);
    std::memcpy(line + 8, &a, 24);
    std::memcpy(line + 32, &b, 24);
    for (int i = 0; i < 2; ++i) {
        packet.BeginWriteChunk(CHUNK_WORLD_LINE);
        packet.WriteData(line, sizeof line);
        packet.EndWriteChunk();
    }
    // The sphere record also keeps 8 bytes for the colour and its padding. One point follows at 8,
    // and the radius as a double at 32.
    uint8_t sphere[48] = {};
    const double radius = 7.5;
    std::memcpy(sphere + 8, &b, 24);
    std::memcpy(sphere + 32, &radius, 8);
    packet.BeginWriteChunk(CHUNK_WORLD_SPHERE);
    packet.WriteData(sphere, sizeof sphere);
    packet.EndWriteChunk();
    packet.EndWriteChunk();
    manager->ProcessPacket(&packet);
    EXPECT_EQ(0, std::memcmp(&cockpit, &manager->GetCockpitInfo(), sizeof cockpit));
    ASSERT_EQ(2u, manager->GetWorldSpaceLines().size());
    EXPECT_EQ(red, manager->GetWorldSpaceLines()[1].colour);
    EXPECT_EQ(6, manager->GetWorldSpaceLines()[0].end.z);
    ASSERT_EQ(1u, manager->GetWorldSpaceSpheres().size());
    EXPECT_EQ(7.5, manager->GetWorldSpaceSpheres()[0].radius);

    // A packet with no chunks at all still counts: it clears the lines and spheres but leaves the
    // cockpit record as it was.
    RiffDataBuffer empty;
    manager->ProcessPacket(&empty);
    EXPECT_TRUE(manager->GetWorldSpaceLines().empty()) << "the art lasts one packet";
    EXPECT_EQ(28, manager->GetCockpitInfo().targetType) << "the cockpit record stays";
}

// The simulation's notice to the player: taken as written while a packet
// carries it, gone with the first packet without it; a length beyond what
// the simulation writes, or beyond the chunk, is not read.
TEST_F(AppManagerTest, TheNoticeIsTakenForOnePacketAndALengthBeyondItsBoundIsNotRead) {
    const std::string longest(AppManager::MAX_NOTICE_LENGTH, 'x');
    // The stated length and the text are separate, so a case can make them disagree. In the third
    // case the text really has the extra byte, so it is the bound and not the end of the chunk
    // that refuses it. In the last, 40 is stated but 5 bytes follow.
    struct Case {
        uint32_t length;
        std::string text;
        std::string expected;
    } cases[] = {
        {17, "To far from gate!", "To far from gate!"},
        {uint32_t(longest.size()), longest, longest},
        {AppManager::MAX_NOTICE_LENGTH + 1, longest + "y", ""},
        {40, "short", ""}, // the length runs past the chunk: the packet's rest is dropped
    };
    for (const Case& c : cases) {
        RiffDataBuffer packet;
        packet.BeginWriteChunk(CHUNK_NOTICE);
        packet.Write(c.length, 4);
        packet.WriteData(c.text.data(), unsigned(c.text.size()));
        packet.EndWriteChunk();
        manager->ProcessPacket(&packet);
        EXPECT_EQ(c.expected, manager->GetNotice()) << c.text;
        RiffDataBuffer empty;
        manager->ProcessPacket(&empty);
        EXPECT_EQ("", manager->GetNotice()) << "the notice lasts one packet";
    }
}

// The target type stays at its initial -1, so nothing of the short record was taken over. The
// packet still counts as processed, because a bad chunk ends the reading of that packet without
// stopping the manager.
TEST_F(AppManagerTest, AChunkThatDoesNotReadAsWrittenDropsThatPacketOnly) {
    RiffDataBuffer packet;
    packet.BeginWriteChunk(CHUNK_COCKPIT);
    packet.Write(int32_t(5), 4); // far less than a cockpit record
    packet.EndWriteChunk();
    manager->ProcessPacket(&packet);
    EXPECT_EQ(-1, manager->GetCockpitInfo().targetType);
    EXPECT_EQ(1, manager->PacketsProcessed());
}

TEST_F(AppManagerTest, TheFlightPathKeepsTheLastFifteenStepsOldestFirst) {
    // Sixteen steps go into room for fifteen, so step 1 is lost and the walk runs from 2 to 16.
    // The counter then stands at 17.
    FlightPath path(15);
    for (int i = 1; i <= 16; ++i) {
        QevDoubleMatrix m;
        m.SetTranslation({double(i), 0, 0});
        path.AddStep(m);
    }
    EXPECT_EQ(15, path.GetCount());
    int expected = 2;
    // The head is the end of the walk and holds no step to read, so the loop stops before it. A
    // path without steps has no first one and returns null.
    for (const FlightPath::Step* s = path.GetFirst(); s != path.GetHead(); s = s->next)
        EXPECT_EQ(expected++, s->matrix.Row(3).x);
    EXPECT_EQ(17, expected);
    EXPECT_EQ(nullptr, FlightPath(15).GetFirst());
}

// Two additions of -5 give a sum of -10 and a count of 2, while a band that is zero leaves its
// count at 0. An average over sum and count would therefore skip the silent samples.
TEST_F(AppManagerTest, TheSpectrumSumsOnlyWhatIsNotZeroAndKeepsTheLargest) {
    int16_t spectrum[32] = {};
    manager->AddSpectrum(spectrum); // no region yet: nothing
    RiffDataBuffer packet;
    WriteEmptyRegion(packet, 54);
    manager->ProcessPacket(&packet);
    spectrum[0] = -5;
    spectrum[3] = 9;
    manager->AddSpectrum(spectrum);
    manager->AddSpectrum(spectrum);
    const AppRegionInfo& r = manager->GetRegionInfo(54);
    EXPECT_EQ(-10, r.spectrumSums[0]);
    EXPECT_EQ(2, r.spectrumCounts[0]);
    EXPECT_EQ(0, r.spectrumCounts[1]);
    EXPECT_EQ(9, r.spectrumMax);
    // The same buffer is processed a second time, so reading it must begin at its start again.
    // Band 3 held 18 before this packet.
    manager->ProcessPacket(&packet);
    EXPECT_EQ(0, manager->GetRegionInfo(54).spectrumSums[3]) << "each packet starts the sums anew";
}

TEST_F(AppManagerTest, ScoresAndNamesStayInsideTheirFields) {
    // Twenty records of 18 integers, 72 bytes each, are sent, but the manager holds 16 players.
    // Index 15 is the last one kept, and the four records beyond it must not be written past the
    // table.
    std::vector<int32_t> records(20 * 18);
    for (int i = 0; i < 20; ++i) records[size_t(i) * 18] = i, records[size_t(i) * 18 + 1] = 100 + i;
    manager->PostMessage(APP_MSG_PLAYER_RECORDS, NewMessageBlock(records.data(), int(records.size())), 72, 20);
    // PostMessage only queues the records; the scores can be read once ProcessEvents has handled
    // the message.
    manager->ProcessEvents();
    EXPECT_EQ(15, manager->GetPlayerScore(15)[0]);
    EXPECT_EQ(115, manager->GetPlayerScore(15)[1]);
    EXPECT_ASSERTION(manager->GetPlayerScore(16), "i < MAX_PLAYERS");
    const std::string longName(200, 'n');
    // A name is cut to 79 characters, and SetPlayerName returns the name as stored, not as given.
    EXPECT_EQ(std::string(79, 'n'), manager->SetPlayerName(3, longName.c_str()));
    EXPECT_EQ(std::string(79, 'n'), manager->GetPlayerName(3));
    EXPECT_ASSERTION(manager->SetPlayerName(-1, "x"), "i >= 0");
    EXPECT_ASSERTION(manager->SetPlayerName(0, nullptr), "name");
}

TEST_F(AppManagerTest, AScreenshotIsTakenOnceBeforeOrAfterTheOverlayAsAsked) {
    // The overlay's calls in order.
    struct Overlay : AppOverlay {
        std::string calls;
        void DrawTraceSurf() override { calls += "trace "; }
        void DrawScreenTabs() override { calls += "tabs "; }
        void SaveScreenShot() override { calls += "shot "; }
        void Flip() override { calls += "flip"; }
    } overlay;
    // Dropping the fixture's manager first keeps two managers from being alive at once, since
    // make_unique would otherwise build the new one before the old one is destroyed.
    manager.reset();
    manager = std::make_unique<AppManager>(&overlay);
    const struct {
        bool withOverlay;
        // A plain request is served before the overlay is drawn, the other kind after it, and both
        // before the flip shows the frame.
        std::string calls;
    } cases[] = {{false, "shot trace tabs flip"}, {true, "trace tabs shot flip"}};
    for (const auto& c : cases) {
        if (c.withOverlay)
            manager->RequestScreenshotWithOverlay();
        else
            manager->RequestScreenshot();
        overlay.calls.clear();
        manager->Render(0);
        EXPECT_EQ(c.calls, overlay.calls);
        overlay.calls.clear();
        // The request is used up by the first Render, so the second one draws without a shot.
        manager->Render(0);
        EXPECT_EQ("trace tabs flip", overlay.calls);
    }
    // The overlay is a local object that ends with this test body, before TearDown runs. The
    // manager holds its address and must go first.
    manager.reset();
}

// ProcessEvents runs after SetDone to show that handling messages does not clear the mark.
TEST_F(AppManagerTest, QuittingIsForGood) {
    EXPECT_FALSE(manager->IsDone());
    manager->SetDone();
    manager->ProcessEvents();
    EXPECT_TRUE(manager->IsDone());
}

} // namespace
