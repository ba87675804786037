/*
 * Checks the debug overlay against a 2D projector that records its calls, so a test reads back
 * surfaces, positions, texts, fonts and colours instead of pixels. Most tests call Make(), which
 * builds the projector, puts a ScreenManager on it and forgets the calls made so far; then they
 * write tabs or trace lines, ask for a draw and look through the record. Calls pile up, so a test
 * with a second step clears them in between. Counters, thresholds and the detail scale are static
 * and outlive a ScreenManager, which is why the fixture sets them before each test. Time comes
 * from a manual clock, and an operation named in the projector's failing set reports failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ScreenManager.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DMeshDX.h"
#include "render/scene/M3DRenderableComponent.h"
#include "tests/fakes/CaseName.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/CountingTextureManager.h"
#include "tests/fakes/Recording2DProjector.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/ThreadRegistrations.h"

namespace {

using Call = Recording2DProjector::Call;

class ScreenManagerTest : public ::testing::Test {
protected:
    // The polygon thresholds fixed here are the ones the detail-scale cases are written for:
    // 10000, 6000 and 4000. The vertex and triangle counts exist twice, in the meshes and in the
    // ScreenManager, and both have to start from 0.
    void SetUp() override {
        ScopedThreadRegistrations::RegisterAppThreadIfNone();
        ScreenManager::SetDetailScale(1.0);
        ScreenManager::SetVertexCount(0);
        ScreenManager::SetTriangleCount(0);
        M3DMeshDX::SetVertexCounter(0);
        M3DMeshDX::SetTriangleCounter(0);
        ScreenManager::SetUpperPolygonThreshold(10000);
        ScreenManager::SetMiddlePolygonThreshold(6000);
        ScreenManager::SetLowerPolygonThreshold(4000);
    }
    // The scale reaches every component: the next test starts from 1.
    void TearDown() override {
        M3DRenderableComponent::Controls().lodFactor = 1.0;
        ScreenManager::SetDetailScale(1.0);
    }

    // The strings file comes before the ScreenManager, which loads it while being made. Clearing
    // the calls at the end hides the creation of the trace surface, so a test counts only what it
    // caused itself.
    void Make(int width = 640, int height = 480) {
        dir.Write("strings.txt", "first line\nsecond line\n");
        projector = std::make_unique<Recording2DProjector>(width, height);
        screen = std::make_unique<ScreenManager>(projector.get(), nullptr);
        projector->ClearCalls();
    }

    // Writes enough trace lines to fill the ring: "line 0" .. "line <n-1>".
    static void FillTrace(int n = 300) {
        // The default of 300 lines is more than the 256 messages the ring gives back, so the
        // oldest are overwritten and the ring is full.
        for (int i = 0; i < n; ++i)
            Trace(TRACE_ALWAYS, "line %d\n", i);
    }

    std::string TabText(int x, int y) const {
        // An unused cell reads as an empty string. That cannot be mistaken for a tab's text, as an
        // empty text is refused when a tab is set.
        const ScreenTab* tab = screen->GetScreenTabs().GetTab(x, y);
        return tab ? tab->text : "";
    }

    // Members are destroyed from the last to the first, so the screen goes before the projector it
    // points to, and both go before the textures, the clock and the thread registrations.
    ScopedThreadRegistrations registrations;
    ScopedTempDirectory dir;
    plat::ScopedManualClock clock{1000};
    CountingTextureManager textures;
    std::unique_ptr<Recording2DProjector> projector;
    std::unique_ptr<ScreenManager> screen;
};

TEST_F(ScreenManagerTest, ConstructionMakesTheTraceSurfaceAndIsTheOneInstance) {
    projector = std::make_unique<Recording2DProjector>(1024, 768);
    dir.Write("strings.txt", "a\n");
    screen = std::make_unique<ScreenManager>(projector.get(), nullptr);
    const unsigned short trace = projector->SurfNamed("Trace Surface");
    ASSERT_NE(0, trace);
    // The trace surface keeps a width of 640 on a 1024-pixel screen; only its height follows the
    // screen.
    EXPECT_EQ(640, projector->surfaces[trace].width);
    EXPECT_EQ(768, projector->surfaces[trace].height);
    EXPECT_TRUE(projector->surfaces[trace].keyed);
    EXPECT_EQ(screen.get(), TheScreenManager());
    EXPECT_EQ(1, screen->GetStringLib().GetLineCount());
    screen.reset();
    // With the instance gone, asking for it asserts, while the static tab functions below must
    // quietly do nothing.
    EXPECT_ASSERTION(TheScreenManager(), "ScreenManager::screenManager");
    ScreenManager::SetTabInt(0, 0, "FPS", 60); // no overlay: goes nowhere
    ScreenManager::RemoveTab(0, 0);
}

struct TabPlace {
    int screenWidth;
    int column;
    int x;
};

// CTest names a case by how it prints: its raw bytes would hold addresses and
// padding that change from build to build, and a blank would split the name.
void PrintTo(const TabPlace& p, std::ostream* os) { *os << p.screenWidth << "_wide_column_" << p.column; }

class TabPositionTest : public ScreenManagerTest, public ::testing::WithParamInterface<TabPlace> {};

// Columns count from the right, 65 pixels each: x = width - 1 - 65 * (column + 1). Column 2 on a
// 640-pixel screen gives 639 - 195 = 444. Rows are 25 pixels high and start at 1, so row 3 is at y
// 76.
TEST_P(TabPositionTest, ColumnZeroIsRightmostOnePixelFromTheEdge) {
    const TabPlace p = GetParam();
    Make(p.screenWidth, 1024);
    screen->SetTabsMode(TABS_TRANSPARENT);
    ScreenManager::SetTabText(p.column, 3, "Label", "value");
    screen->DrawScreenTabs();
    const auto blits = projector->CallsOf("BltSurfToBackSurf");
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ(p.x, blits[0].x);
    EXPECT_EQ(3 * 25 + 1, blits[0].y);
    EXPECT_TRUE(blits[0].colorKey);
}

INSTANTIATE_TEST_SUITE_P(Screens, TabPositionTest,
                         ::testing::Values(TabPlace{640, 0, 574}, TabPlace{640, 2, 444}, TabPlace{1920, 0, 1854},
                                           TabPlace{1920, 2, 1724}));

// With tabs off the draw still makes one blit, at the corner and with the colour key, and no text
// is rendered although two tabs are set. Once tabs are on, there is one blit for each tab.
TEST_F(ScreenManagerTest, TabsOffBlitsOnlyTheBlankSurfaceAndOpaqueBlitsWithoutKey) {
    Make();
    ScreenManager::SetTabText(0, 0, "A", "1");
    ScreenManager::SetTabText(1, 5, "B", "2");
    screen->DrawScreenTabs();
    auto blits = projector->CallsOf("BltSurfToBackSurf");
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ(0, blits[0].x);
    EXPECT_EQ(0, blits[0].y);
    EXPECT_TRUE(blits[0].colorKey);
    EXPECT_EQ(0, projector->CountOf("TextOut"));

    projector->ClearCalls();
    screen->SetTabsMode(TABS_OPAQUE);
    screen->DrawScreenTabs();
    blits = projector->CallsOf("BltSurfToBackSurf");
    ASSERT_EQ(2u, blits.size());
    EXPECT_FALSE(blits[0].colorKey);
    EXPECT_FALSE(blits[1].colorKey);
}

// A tab has a surface of its own that is blitted in each draw, while its texts are rendered on it
// only after a change. The label is centred at 32, the middle of the 65-pixel cell, with the value
// 11 pixels lower.
TEST_F(ScreenManagerTest, ATabIsRenderedOnlyWhenItsTextOrWriterChanges) {
    Make();
    screen->SetTabsMode(TABS_TRANSPARENT);
    ScreenManager::SetTabText(0, 0, "FPS", "60");
    screen->DrawScreenTabs();
    const auto texts = projector->CallsOf("TextOut");
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("FPS", texts[0].text);
    EXPECT_EQ(32, texts[0].x);
    EXPECT_EQ(0, texts[0].y);
    EXPECT_EQ("60", texts[1].text);
    EXPECT_EQ(11, texts[1].y);
    EXPECT_EQ(Recording2DProjector::SmallFont, texts[1].font);
    // Written from the render thread: a blue frame.
    EXPECT_EQ(plat::Rgb(100, 150, 255), projector->CallsOf("DrawSurfBorder")[0].pixel);

    projector->ClearCalls();
    // Setting the same text again from the same thread must not mark the tab as changed: it is
    // blitted without new text calls.
    ScreenManager::SetTabText(0, 0, "FPS", "60");
    screen->DrawScreenTabs();
    EXPECT_EQ(0, projector->CountOf("TextOut"));
    EXPECT_EQ(1, projector->CountOf("BltSurfToBackSurf"));

    ScreenManager::SetTabText(0, 0, "FPS", "59");
    screen->DrawScreenTabs();
    EXPECT_EQ(2, projector->CountOf("TextOut"));
    EXPECT_EQ(0, projector->CountOf("CreateQevSurf")) << "the tab keeps its surface";
}

TEST_F(ScreenManagerTest, AWideValueIsDrawnInTheVerySmallFontTwoPixelsLower) {
    Make();
    screen->SetTabsMode(TABS_TRANSPARENT);
    // The cell is 65 pixels wide, so ten characters of 7 pixels do not fit. The value then changes
    // font and moves from y 11 to 13.
    ScreenManager::SetTabText(0, 0, "Wide", "0123456789"); // 70 pixels in the small font
    screen->DrawScreenTabs();
    const auto texts = projector->CallsOf("TextOut");
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(Recording2DProjector::VerySmallFont, texts[1].font);
    EXPECT_EQ(13, texts[1].y);
}

TEST_F(ScreenManagerTest, TheFrameColourFollowsTheWritersThread) {
    Make();
    // A tab manager of its own is used because its SetTab takes the writer's thread as an
    // argument, while the static functions take none. It still draws through the projector that
    // Make() set up.
    ScreenTabManager tabs;
    tabs.SetTab(0, 0, "Sim", "1", THREAD_SIM);
    // Thread 7 is neither the simulation nor the application thread, so its frame gets the grey
    // used for other writers.
    tabs.SetTab(1, 0, "Other", "1", 7);
    tabs.DrawTabs(TABS_TRANSPARENT);
    const auto borders = projector->CallsOf("DrawSurfBorder");
    ASSERT_EQ(2u, borders.size());
    EXPECT_EQ(plat::Rgb(21, 201, 29), borders[0].pixel);
    EXPECT_EQ(plat::Rgb(128, 128, 128), borders[1].pixel);

    projector->ClearCalls();
    tabs.SetTab(0, 0, "Sim", "1", THREAD_APP); // same text, another writer: rendered again
    tabs.DrawTabs(TABS_TRANSPARENT);
    EXPECT_EQ(1, projector->CountOf("DrawSurfBorder"));
}

// The change of mode loses the tabs' surfaces but not their texts. The next draw has to make and
// fill a surface again without anyone setting the tab anew.
TEST_F(ScreenManagerTest, AfterADisplayModeChangeEveryTabIsRenderedAgainWithItsOldText) {
    Make();
    screen->SetTabsMode(TABS_TRANSPARENT);
    ScreenManager::SetTabText(2, 15, "rBuffers", "3");
    screen->DrawScreenTabs();
    screen->ResetSurfaces(2);
    EXPECT_EQ(1, projector->CountOf("SelectDisplayMode"));
    EXPECT_EQ(1, textures.deallocations);
    EXPECT_EQ(1, textures.allocations);
    const unsigned short trace = projector->SurfNamed("Trace Surface");
    EXPECT_EQ(640, projector->surfaces[trace].width);
    EXPECT_EQ(768, projector->surfaces[trace].height);

    projector->ClearCalls();
    screen->DrawScreenTabs();
    const auto blits = projector->CallsOf("BltSurfToBackSurf");
    ASSERT_EQ(1u, blits.size());
    // The new mode is 1024 pixels wide, so column 2 lands at 1023 - 195 = 828. A position kept
    // from the 640-pixel screen would be 444.
    EXPECT_EQ(1023 - 3 * 65, blits[0].x);
    EXPECT_EQ((std::vector<std::string>{"rBuffers", "3"}), projector->TextsOn(blits[0].src));
}

// Removing a tab gives back its surface at once and leaves the cell empty. The label goes with it:
// a cell in use refuses a different label, a cleared one accepts it.
TEST_F(ScreenManagerTest, ClearTabReleasesItsSurface) {
    Make();
    screen->SetTabsMode(TABS_TRANSPARENT);
    ScreenManager::SetTabInt(1, 1, "Count", 5);
    screen->DrawScreenTabs();
    ScreenManager::RemoveTab(1, 1);
    EXPECT_EQ(1, projector->CountOf("ReleaseQevSurf"));
    EXPECT_EQ(nullptr, screen->GetScreenTabs().GetTab(1, 1));
    ScreenManager::SetTabInt(1, 1, "Another", 6); // a cleared cell takes a new label
    EXPECT_EQ("6", TabText(1, 1));
}

// A tab that must be refused, with the text of the condition expected in the assertion. Changing
// the wording of a checked condition therefore breaks its case.
struct BadTab {
    int x, y;
    const char* label;
    const char* text;
    const char* condition;
};

// Named by the condition refused, without its blanks.
void PrintTo(const BadTab& b, std::ostream* os) {
    for (const char* c = b.condition; *c; ++c)
        if (*c != ' ')
            *os << *c;
}

class BadTabTest : public ScreenManagerTest, public ::testing::WithParamInterface<BadTab> {};

TEST_P(BadTabTest, IsRefused) {
    Make();
    // Cell (0, 0) is filled first for the last case, which writes to it under a different label.
    ScreenManager::SetTabText(0, 0, "Taken", "1");
    const BadTab b = GetParam();
    EXPECT_ASSERTION(ScreenManager::SetTabText(b.x, b.y, b.label, b.text), b.condition);
}

// The grid is 3 columns by 16 rows, so column 3 and row 16 are the first ones outside. A label of
// 16 characters and a text of 24 are already too long, and neither may be empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTabTest,
    ::testing::Values(BadTab{-1, 0, "L", "t", "x >= 0"}, BadTab{3, 0, "L", "t", "x < TABGRIDWIDTH"},
                      BadTab{0, -1, "L", "t", "y >= 0"}, BadTab{0, 16, "L", "t", "y < TABGRIDHEIGHT"},
                      BadTab{1, 0, "", "t", "label && *label"}, BadTab{1, 0, "L", "", "str && *str"},
                      BadTab{1, 0, "0123456789abcdef", "t", "strlen(label) < LABELLENGTH"},
                      BadTab{1, 0, "L", "0123456789abcdef01234567", "strlen(str) < TEXTLENGTH"},
                      BadTab{0, 0, "Other", "t", "strcmp(tab->label, label)==0"}));

// A float is shown with two decimals unless the number of decimals is given, and padded with
// zeros: 2.5 with three becomes 2.500.
TEST_F(ScreenManagerTest, TabValueFormats) {
    Make();
    ScreenManager::SetTabInt(1, 0, "Int", -42);
    ScreenManager::SetTabFloat(1, 1, "Float", 3.14159f);
    ScreenManager::SetTabFloatDecimals(1, 2, "Decimals", 2.5f, 3);
    EXPECT_EQ("-42", TabText(1, 0));
    EXPECT_EQ("3.14", TabText(1, 1));
    EXPECT_EQ("2.500", TabText(1, 2));
}

TEST_F(ScreenManagerTest, FortyTraceLinesFillAFourHundredEightyPixelScreenNewestAtTheBottom) {
    Make();
    FillTrace();
    screen->SetTraceMode(TRACEMODE_TRANSPARENT);
    screen->DrawTraceSurf();
    const unsigned short trace = projector->SurfNamed("Trace Surface");
    const auto texts = projector->CallsOf("TextOut");
    ASSERT_EQ(40u, texts.size());
    for (int m = 0; m < 40; ++m) {
        EXPECT_EQ(trace, texts[m].id);
        EXPECT_EQ(1, texts[m].x);
        EXPECT_EQ(468 - 12 * m, texts[m].y);
        EXPECT_EQ("line " + std::to_string(299 - m), texts[m].text);
        EXPECT_EQ(plat::Rgb(100, 150, 255), texts[m].colour) << "written on the render thread";
    }
    const auto blits = projector->CallsOf("BltPartialSurf");
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ(Recording2DProjector::BACK_SURF, blits[0].id);
    EXPECT_EQ(trace, blits[0].src);
    EXPECT_EQ((plat::Rect{0, 0, 7 * 8, 480}), blits[0].rect) << "as wide as the widest line";
    EXPECT_TRUE(blits[0].colorKey);
}

// There is room for 333 lines in 4000 pixels but the ring holds 256. The oldest then sits at y 0
// and the newest at 255 * 12 = 3060, not at the bottom of the screen.
TEST_F(ScreenManagerTest, ARingWithFewerMessagesThanLinesStartsAtTheLowestLineInUse) {
    Make(640, 4000);
    FillTrace();
    screen->SetTraceMode(TRACEMODE_OPAQUE);
    screen->DrawTraceSurf();
    const auto texts = projector->CallsOf("TextOut");
    ASSERT_EQ(256u, texts.size());
    EXPECT_EQ(255 * 12, texts.front().y);
    EXPECT_EQ(0, texts.back().y);
    EXPECT_FALSE(projector->CallsOf("BltPartialSurf")[0].colorKey);
}

// An unchanged ring costs one blit and no text. A single new line moves all the others up, so the
// full 40 lines are rendered again.
TEST_F(ScreenManagerTest, TheTraceSurfaceIsRedrawnOnlyWhenTheRingChanged) {
    Make();
    FillTrace();
    screen->DrawTraceSurf();
    EXPECT_EQ(0, projector->CountOf("TextOut")) << "off draws nothing";
    screen->SetTraceMode(TRACEMODE_TRANSPARENT);
    screen->DrawTraceSurf();
    projector->ClearCalls();
    screen->DrawTraceSurf();
    EXPECT_EQ(0, projector->CountOf("TextOut"));
    EXPECT_EQ(1, projector->CountOf("BltPartialSurf"));
    Trace(TRACE_ALWAYS, "one more\n");
    screen->DrawTraceSurf();
    EXPECT_EQ(40, projector->CountOf("TextOut"));
}

TEST_F(ScreenManagerTest, FinalTraceOutputGoesStraightToTheScreenWithoutKey) {
    Make();
    FillTrace();
    // The trace mode is still off here: the final output does not depend on it, and goes to the
    // primary surface instead of the back buffer.
    EXPECT_TRUE(screen->ShowFinalTraceOutput());
    const auto blits = projector->CallsOf("BltPartialSurfToPrimSurf");
    ASSERT_EQ(1u, blits.size());
    EXPECT_FALSE(blits[0].colorKey);
    projector->failing.insert("BltPartialSurfToPrimSurf");
    EXPECT_FALSE(screen->ShowFinalTraceOutput());
}

// The same failure has two outcomes: the final output reports it by returning false, whereas a
// normal frame treats it as an assertion.
TEST_F(ScreenManagerTest, ATraceSurfaceThatCannotBeDrawnOnFailsTheFinalOutputButAssertsInAFrame) {
    Make();
    FillTrace();
    projector->failing.insert("StartTextDraw");
    EXPECT_FALSE(screen->ShowFinalTraceOutput());
    screen->SetTraceMode(TRACEMODE_TRANSPARENT);
    EXPECT_ASSERTION(screen->DrawTraceSurf(), "PrepareTraceSurf()");
}

// The average divides by 60 from the start, with frames not yet measured counting as 0, so three
// frames of 30 ms show 90 / 60 = 1. After 60 more frames of 12 ms none of the 30 ms ones are left
// in the sum.
TEST_F(ScreenManagerTest, MsPerFrameIsTheSumOverSixtyFrames) {
    Make();
    // The clock moves only between the start of the frame and its statistics, so each frame
    // measures exactly the given time.
    auto frame = [&](unsigned ms) {
        screen->StartFrame();
        clock->Advance(ms);
        screen->UpdateFrameStats();
    };
    for (int i = 0; i < 3; ++i)
        frame(30);
    EXPECT_EQ("1", TabText(0, 12)) << "90 / 60";
    EXPECT_EQ(1, screen->GetInterpolationOffset());
    for (int i = 3; i < 60; ++i)
        frame(30);
    EXPECT_EQ("30", TabText(0, 12));
    for (int i = 0; i < 60; ++i)
        frame(12);
    EXPECT_EQ("12", TabText(0, 12));
    EXPECT_EQ("10", TabText(0, 3));
    EXPECT_EQ("23", TabText(0, 10));
}

// The window opens at its first update, so thirty updates 10 ms apart span 29 gaps: 30 * 1000 /
// 290 = 103, rounded down. Nothing is shown until the thirtieth.
TEST_F(ScreenManagerTest, FramesPerSecondSpanFromTheFirstFrameOfAWindowToItsThirtieth) {
    Make();
    for (int i = 0; i < 29; ++i) {
        clock->Advance(10);
        screen->UpdateFrameStats();
    }
    EXPECT_EQ("", TabText(0, 0));
    clock->Advance(10);
    screen->UpdateFrameStats();
    EXPECT_EQ("103", TabText(0, 0)) << "30 frames in 290 ms";
    // All thirty updates fall on the same moment. The elapsed time of 0 has to be taken as 1 ms,
    // which gives 30000 and avoids a division by zero.
    for (int i = 0; i < 30; ++i)
        screen->UpdateFrameStats(); // a window of no time at all
    EXPECT_EQ("30000", TabText(0, 0));
}

// One step of the detail scale: the vertices of the frame just drawn, the scale before it and the
// scale expected after.
struct DetailCase {
    unsigned vertices;
    double before;
    double after;
};

void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.vertices << "_vertices_at_" << c.before; }

class DetailScaleTest : public ScreenManagerTest, public ::testing::WithParamInterface<DetailCase> {};

// Besides adjusting the scale, the update closes the frame's counting: the vertex count is kept as
// the last one, both running counts return to 0 and the texture manager is reset once.
TEST_P(DetailScaleTest, FollowsThePreviousFramesVertexCount) {
    Make();
    const DetailCase c = GetParam();
    ScreenManager::SetDetailScale(c.before);
    ScreenManager::SetVertexCount(c.vertices);
    ScreenManager::SetTriangleCount(99);
    screen->UpdateRenderCounters();
    EXPECT_DOUBLE_EQ(c.after, ScreenManager::GetDetailScale());
    EXPECT_DOUBLE_EQ(c.after, M3DRenderableComponent::Controls().lodFactor) << "the components follow the scale";
    EXPECT_EQ(c.vertices, ScreenManager::GetLastVertexCount());
    EXPECT_EQ(0u, ScreenManager::GetVertexCount());
    EXPECT_EQ(0u, ScreenManager::GetTriangleCount());
    EXPECT_EQ(1, textures.resets);
}

// The meshes drawn in a frame are counted by the renderer; the frame's
// statistics take the counts, show them and start the meshes' counts again.
TEST_F(ScreenManagerTest, TheFrameTakesTheCountsOfTheMeshesItDrew) {
    Make();
    M3DMeshDX::SetVertexCounter(60);
    M3DMeshDX::SetTriangleCounter(24);
    screen->UpdateFrameStats();
    EXPECT_EQ(60u, ScreenManager::GetVertexCount());
    EXPECT_EQ(24u, ScreenManager::GetTriangleCount());
    EXPECT_EQ("60", TabText(0, 1));
    EXPECT_EQ("24", TabText(0, 2));
    EXPECT_EQ(0u, M3DMeshDX::GetVertexCounter());
    EXPECT_EQ(0u, M3DMeshDX::GetTriangleCounter());
    // The counts move on in two steps: from the meshes to the ScreenManager in the frame
    // statistics, then to the last frame's count here.
    screen->UpdateRenderCounters();
    EXPECT_EQ(60u, ScreenManager::GetLastVertexCount());
}

// Above 10000 vertices the scale grows by 1.1 unless it has reached 1000, so 999 still becomes
// 1098.9. Below 4000 it returns to 1 at once. From 4000 to 5999 it shrinks by 1.1, but only if it
// is at least 1.1, which keeps it from falling below 1. From 6000 to 10000 it is left alone, so it
// does not swing back and forth.
INSTANTIATE_TEST_SUITE_P(Thresholds, DetailScaleTest,
                         ::testing::Values(DetailCase{10001, 1.0, 1.1}, DetailCase{10000, 1.0, 1.0},
                                           DetailCase{20000, 999.0, 999.0 * 1.1}, DetailCase{20000, 1000.0, 1000.0},
                                           DetailCase{3999, 5.0, 1.0}, DetailCase{4000, 5.0, 5.0 * (1 / 1.1)},
                                           DetailCase{5999, 1.1, 1.1 * (1 / 1.1)}, DetailCase{5999, 1.09, 1.09},
                                           DetailCase{6000, 2.0, 2.0}));

// Each of the five texts is drawn in dark grey one pixel right and down, then all five in white at
// their own places, which gives a shadow. The dark pass has to come first or it would cover the
// white letters.
TEST_F(ScreenManagerTest, AssertionBoxDrawsItsTextsTwiceAndShowsItCentred) {
    Make();
    EXPECT_TRUE(screen->ShowAssertDialog("/src/sim/Sim.cpp", 42, "a == b", THREAD_SIM, nullptr));
    const auto created = projector->CallsOf("CreateQevSurf");
    ASSERT_EQ(1u, created.size());
    EXPECT_EQ("Assert Dialog", created[0].text);
    EXPECT_EQ(200, created[0].x);
    EXPECT_EQ(120, created[0].y);
    const unsigned short box = created[0].id;
    // The box is filled with the colour of the thread that failed, the same green that frames a
    // tab written by the simulation.
    EXPECT_EQ(projector->MakePixelColorRef(plat::Rgb(21, 201, 29)), projector->CallsOf("FillRect")[0].pixel);
    EXPECT_EQ(10, projector->CountOf("DrawLine"));
    const auto texts = projector->CallsOf("TextOut");
    ASSERT_EQ(10u, texts.size());
    const std::string expected[] = {"Assertion Failed", "\"a == b\"", "Sim.cpp - line 42", "Abort", "Retry"};
    const int xs[] = {100, 100, 100, 60, 140}, ys[] = {6, 50, 72, 102, 102};
    // Entry i is the shadow and entry i + 5 the white text of the same string. The full path given
    // above is shown as the bare file name.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i], texts[i].text);
        EXPECT_EQ(xs[i] + 1, texts[i].x);
        EXPECT_EQ(ys[i] + 1, texts[i].y);
        EXPECT_EQ(plat::Rgb(50, 50, 50), texts[i].colour);
        EXPECT_EQ(expected[i], texts[i + 5].text);
        EXPECT_EQ(xs[i], texts[i + 5].x);
        EXPECT_EQ(ys[i], texts[i + 5].y);
        EXPECT_EQ(plat::Rgb(255, 255, 255), texts[i + 5].colour);
    }
    EXPECT_EQ(Recording2DProjector::LargeFont, texts[0].font);
    EXPECT_EQ(Recording2DProjector::SmallFont, texts[1].font);
    const auto shown = projector->CallsOf("BltSurfToPrimSurf");
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(box, shown[0].src);
    // Centred across, (640 - 200) / 2 = 220, but placed at a third of the spare height, (480 -
    // 120) / 3 = 120.
    EXPECT_EQ(220, shown[0].x);
    EXPECT_EQ(120, shown[0].y);
    EXPECT_FALSE(shown[0].colorKey);
}

TEST_F(ScreenManagerTest, AWideConditionIsCutFromItsEndUntilItFits) {
    Make();
    const std::string condition(60, 'c');
    EXPECT_TRUE(screen->ShowAssertDialog("f.cpp", 1, condition.c_str(), THREAD_APP, "the message"));
    const auto texts = projector->CallsOf("TextOut");
    const std::string shown = texts[1].text;
    // The text must stay under 191 pixels. At 7 pixels a character 27 fit (189) and 28 do not
    // (196), so what remains is the opening quote and 26 letters; the closing quote is cut off.
    EXPECT_LT(int(shown.size()) * 7, 191);
    EXPECT_GE(int(shown.size() + 1) * 7, 191) << "cut no further than needed";
    EXPECT_EQ(0u, ("\"" + condition).find(shown));
    // A message adds a line, so the three lines sit 17 pixels apart at 45, 62 and 79, instead of
    // 50 and 72 for two.
    EXPECT_EQ(45, texts[1].y);
    EXPECT_EQ("the message", texts[2].text);
    EXPECT_EQ(62, texts[2].y);
    EXPECT_EQ(79, texts[3].y);
}

TEST_F(ScreenManagerTest, FatalErrorBoxQuotesItsText) {
    Make();
    // A path with backslashes is shortened to its file name as well as one with slashes. Without a
    // message the two lines keep their places at 50 and 72.
    EXPECT_TRUE(screen->ShowFatalAssertDialog("C:\\src\\World.cpp", 7, "Unknown font type", THREAD_APP));
    const auto texts = projector->CallsOf("TextOut");
    ASSERT_EQ(10u, texts.size());
    EXPECT_EQ("Fatal Error", texts[5].text);
    EXPECT_EQ("\"Unknown font type\"", texts[6].text);
    EXPECT_EQ(50, texts[6].y);
    EXPECT_EQ("World.cpp - line 7", texts[7].text);
    EXPECT_EQ(72, texts[7].y);
}

// A release error's text and the lines it should be split into, each with its y position.
struct ReleaseCase {
    const char* text;
    std::vector<std::pair<std::string, int>> lines; // text and y, in the white pass
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    PrintAsOneWord(c.text, os);
}

class ReleaseErrorTest : public ScreenManagerTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseErrorTest, TextLayout) {
    Make();
    const ReleaseCase c = GetParam();
    EXPECT_TRUE(screen->ShowReleaeFatalDialog(c.text));
    EXPECT_EQ(projector->MakePixelColor(50, 50, 50), projector->CallsOf("FillRect")[0].pixel);
    const auto texts = projector->CallsOf("TextOut");
    // The first half of the texts is the shadow pass and the second half the white one. A pass has
    // the title, the lines of the message and Ok, hence the two added to the number of lines.
    const size_t perPass = texts.size() / 2;
    ASSERT_EQ(c.lines.size() + 2, perPass);
    EXPECT_EQ("Release Error", texts[perPass].text);
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(c.lines[i].first, texts[perPass + 1 + i].text);
        EXPECT_EQ(c.lines[i].second, texts[perPass + 1 + i].y);
    }
    EXPECT_EQ("Ok", texts.back().text);
    EXPECT_EQ(100, texts.back().x);
}

// A text under 191 pixels stays on one line at y 61: 25 characters take 175. A longer one is split
// at the space nearest its middle, onto lines at 52 and 70. With no space to split at, it is cut
// to 27 characters, 189 pixels.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReleaseErrorTest,
    ::testing::Values(
        ReleaseCase{"Unable to open x VCR file", {{"Unable to open x VCR file", 61}}},
        // 37 characters: the space at 18 is nearest to the middle (18.5).
        ReleaseCase{"Desktop must be in 16-bit or 32 mode!", {{"Desktop must be in", 52}, {"16-bit or 32 mode!", 70}}},
        // 38 characters: the spaces at 15 and 23 are 4 from the middle (19); the first wins.
        ReleaseCase{"aaaaaaaaaaaaaaa bbbbbbb cccccccccccccc", {{"aaaaaaaaaaaaaaa", 52}, {"bbbbbbb cccccccccccccc", 70}}},
        ReleaseCase{"abcdefghijklmnopqrstuvwxyzabcdefghijkl", {{"abcdefghijklmnopqrstuvwxyza", 61}}}));

// Each drawing step is made to fail in turn, from creating the surface to showing it. The boxes
// report errors themselves, so they have to return false rather than raise another assertion.
TEST_F(ScreenManagerTest, BoxesReportSurfaceFailuresInsteadOfAsserting) {
    Make();
    for (const char* op : {"CreateQevSurf", "FillRect", "StartTextDraw", "BltSurfToPrimSurf"}) {
        // The assignment replaces the whole set, so just one operation fails in each round.
        projector->failing = {op};
        EXPECT_FALSE(screen->ShowAssertDialog("f.cpp", 1, "c", THREAD_APP, nullptr)) << op;
        EXPECT_FALSE(screen->ShowFatalAssertDialog("f.cpp", 1, "t", THREAD_APP)) << op;
        EXPECT_FALSE(screen->ShowReleaeFatalDialog("t")) << op;
    }
}

// On a 640x480 screen the box's left edge is at 220, its top at 120, its
// button band from y 219 to 239; Abort's label is centred at x 280, Retry's
// at 360, a release error's Ok at 320.
TEST_F(ScreenManagerTest, TheBoxesTakeTheirKeysClicksAndCloseRequests) {
    Make();
    using Kind = plat::DrawnBoxInput::Kind;
    using In = AssertBoxInput;
    // Keys are given as keyboard scan codes, not characters, so the letters stand for positions on
    // the keyboard.
    auto keyed = [](int key) { return plat::DrawnBoxInput{Kind::Key, key, 0, 0}; };
    auto click = [](int x, int y) { return plat::DrawnBoxInput{Kind::Click, 0, x, y}; };
    // The clicks test the edges of the areas: y 219 is inside the button band and 218 is not.
    // Abort still answers 39 pixels left of its centre (241), Ok 40 pixels away (280) but not 95
    // (225).
    const struct {
        bool releaseBox;
        plat::DrawnBoxInput input;
        In answer;
    } cases[] = {
        {false, keyed(0x1E), In::Abort},  // A
        {false, keyed(0x01), In::Abort},  // Escape
        {false, keyed(0x13), In::Retry},  // R
        {false, keyed(0x1C), In::Ok},     // Return
        {false, keyed(0x9C), In::Ok},     // the keypad's Enter
        {false, keyed(0x14), In::None},   // T
        {false, click(280, 229), In::Abort},
        {false, click(241, 238), In::Abort},
        {false, click(321, 220), In::Retry},
        {false, click(360, 219), In::Retry},
        {false, click(280, 218), In::None}, // above the band: the box's texts
        {false, click(219, 229), In::None}, // beside the box
        {false, click(280, 240), In::None}, // below it
        {false, {Kind::Close, 0, 0, 0}, In::Close},
        {true, click(320, 229), In::Ok},
        {true, click(280, 229), In::Ok},
        {true, click(225, 229), In::None}, // too far from Ok
        {true, keyed(0x1C), In::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.releaseBox ? "release box" : "assertion box") << ", input "
                                        << int(c.input.kind) << " key " << c.input.key << " at " << c.input.x << ","
                                        << c.input.y);
        // The answer depends on which box was shown last, since the same click at 280 means Abort
        // in one and Ok in the other. The box is therefore shown anew for every case.
        ASSERT_TRUE(c.releaseBox ? screen->ShowReleaeFatalDialog("no file")
                                 : screen->ShowAssertDialog("f.cpp", 1, "c", THREAD_APP, nullptr));
        EXPECT_EQ(c.answer, screen->AnswerOf(c.input));
    }
    // Without a display nothing comes from the window.
    EXPECT_EQ(In::None, screen->TakeBoxInput());
}

// Regaining the focus does nothing while the surfaces are intact. Once they are lost, the
// projector's surfaces and the textures are both restored, each once.
TEST_F(ScreenManagerTest, ReclaimFocusRestoresOnlyLostSurfaces) {
    Make();
    screen->ReclaimFocus();
    EXPECT_EQ(0, projector->CountOf("RestoreSurfaces"));
    EXPECT_EQ(0, textures.restores);
    projector->surfaceLost = true;
    screen->ReclaimFocus();
    EXPECT_EQ(1, projector->CountOf("RestoreSurfaces"));
    EXPECT_EQ(1, textures.restores);
}

TEST_F(ScreenManagerTest, CyclingTheWindowHasTheTexturesAllocatedAgain) {
    Make();
    screen->CycleWindowPosition();
    EXPECT_EQ(1, textures.allocations);
}

TEST_F(ScreenManagerTest, RestoreDesktopAndObserverTransform) {
    Make();
    screen->RestoreDesktop();
    EXPECT_EQ(1, projector->CountOf("RestoreDesktop"));
    QevDoubleMatrix m;
    // Three different values in the row make a mix-up of components visible when y is read back as
    // 2.
    m[3] = Vector3d<double>(1, 2, 3);
    screen->SetObserverTransform(m);
    EXPECT_EQ(2.0, screen->GetObserverTransform()[3].y);
}

} // namespace
