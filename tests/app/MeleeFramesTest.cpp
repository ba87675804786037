// The sample melee on screen: a one-player game built by the game's own
// start runs 200 cycles as the simulation thread runs them; every cycle's
// frame packet (the local player's observed ship and space region, written
// by the thread's own writer) goes through the world view's scene list, and
// three frames drawn on the software device at 640x480 are compared with the
// pictures kept in tests/golden/.
//
// The pictures are kept run-length coded (most of a frame is black space);
// a picture that differs is written as PNG, with the one it was compared
// with, to the build tree's golden-out, and the failure names both.
// To take new pictures after an intended change of the game or the renderer:
//   MERIDANE_UPDATE_GOLDENS=1 build/app_tests --gtest_filter='MeleeFramesTest.*'
// and look at them (the PNGs in golden-out are written then too) before
// committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/GameModelCatalogue.h"
#include "app/Sim.h"
#include "app/WorldView.h"
#include "foundation/RiffDataBuffer.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DModelResource.h"
#include "render/scene/M3DBehaviours.h"
#include "render/scene/RenderTypeInfo.h"
#include "sim/Multiverse.h"
#include "tests/fakes/WholeGame.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/SampleModelScene.h"

namespace {

// A picture as kept in the repository: "MRL1", width and height (32-bit
// little-endian), then runs until the pixels are filled: a byte n < 128
// followed by n + 1 pixels as they are, or a byte n >= 128 followed by one
// pixel that stands n - 126 times. A pixel is 3 bytes, red first.
constexpr char kMagic[4] = {'M', 'R', 'L', '1'};

std::vector<uint8_t> EncodeRuns(const RgbImage& image) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    for (uint32_t v : {uint32_t(image.width), uint32_t(image.height)})
        for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
    const size_t pixels = size_t(image.width) * image.height;
    auto same = [&](size_t a, size_t b) { return std::equal(&image.rgb[a * 3], &image.rgb[a * 3 + 3], &image.rgb[b * 3]); };
    size_t i = 0;
    while (i < pixels) {
        size_t run = 1;
        while (i + run < pixels && run < 129 && same(i, i + run)) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(126 + run));
            out.insert(out.end(), &image.rgb[i * 3], &image.rgb[i * 3 + 3]);
            i += run;
            continue;
        }
        // Pixels as they are, up to the next pair of equal ones.
        size_t n = 1;
        while (i + n < pixels && n < 128 && !(i + n + 1 < pixels && same(i + n, i + n + 1))) ++n;
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), &image.rgb[i * 3], &image.rgb[(i + n) * 3]);
        i += n;
    }
    return out;
}

// Empty `error` on success.
RgbImage DecodeRuns(const std::vector<uint8_t>& in, std::string& error) {
    RgbImage image;
    error = "not a run-length picture";
    if (in.size() < 12 || !std::equal(kMagic, kMagic + 4, in.begin())) return image;
    auto get32 = [&](size_t at) { return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24; };
    const uint32_t width = get32(4), height = get32(8);
    if (width == 0 || height == 0 || width > 4096 || height > 4096) return error = "bad size", image;
    const size_t bytes = size_t(width) * height * 3;
    std::vector<uint8_t> rgb;
    rgb.reserve(bytes);
    for (size_t at = 12; rgb.size() < bytes;) {
        if (at >= in.size()) return error = "the runs end before the picture", image;
        const uint8_t n = in[at++];
        const size_t count = n < 128 ? size_t(n) + 1 : size_t(n) - 126;
        const size_t take = n < 128 ? count * 3 : 3;
        if (take > in.size() - at || count * 3 > bytes - rgb.size()) return error = "a run goes past the end", image;
        if (n < 128)
            rgb.insert(rgb.end(), in.begin() + long(at), in.begin() + long(at + take));
        else
            for (size_t k = 0; k < count; ++k) rgb.insert(rgb.end(), in.begin() + long(at), in.begin() + long(at + 3));
        at += take;
    }
    image.width = int(width), image.height = int(height), image.rgb = std::move(rgb);
    error.clear();
    return image;
}

// A harmless change in the last bits of the rasterizer's arithmetic moves a
// few pixels of edges and blends by a level or two; a change that matters
// moves whole ships. So a picture matches while at most half a percent of
// its pixels differ by more than 8 levels in a channel.
constexpr int kLevels = 8;
constexpr double kDifferingShare = 0.005;

void ExpectMatchesKeptPicture(const RgbImage& actual, const std::string& name) {
    const std::filesystem::path kept = std::filesystem::path(MERIDANE_SOURCE_DIR) / "tests" / "golden" / (name + ".mrl");
    const std::filesystem::path out = std::filesystem::path(MERIDANE_BINARY_DIR) / "golden-out";
    // The raster tests' pictures answer to the singular name: either takes new ones.
    auto asked = [](const char* name) {
        const char* value = std::getenv(name);
        return value && std::string(value) == "1";
    };
    if (asked("MERIDANE_UPDATE_GOLDENS") || asked("MERIDANE_UPDATE_GOLDEN")) {
        const std::vector<uint8_t> bytes = EncodeRuns(actual);
        std::filesystem::create_directories(kept.parent_path());
        std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::filesystem::create_directories(out);
        WritePng((out / (name + ".png")).string(), actual);
        return;
    }
    std::ifstream file(kept, std::ios::binary);
    ASSERT_TRUE(file) << kept << " is missing (MERIDANE_UPDATE_GOLDENS=1 takes it)";
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    const RgbImage expected = DecodeRuns(bytes, error);
    ASSERT_EQ("", error) << kept;
    const int differing = CountDifferences(actual, expected, kLevels);
    const int allowed = int(kDifferingShare * actual.width * actual.height);
    if (differing > allowed) {
        std::filesystem::create_directories(out);
        WritePng((out / (name + ".png")).string(), actual);
        WritePng((out / (name + "-kept.png")).string(), expected);
    }
    EXPECT_LE(differing, allowed) << name << ": " << differing << " pixels differ from " << kept
                                  << "; the picture drawn is " << (out / (name + ".png")) << ", the kept one "
                                  << (out / (name + "-kept.png"));
}

TEST(MeleePictureFormatTest, RunsComeBackAsTheyWereWritten) {
    RgbImage image{7, 3, {}};
    for (int i = 0; i < 21; ++i) {
        const uint8_t v = i < 9 || i > 15 ? 0 : uint8_t(i * 10); // a run, pixels as they are, a run
        image.rgb.insert(image.rgb.end(), {v, uint8_t(v / 2), 3});
    }
    std::string error;
    const RgbImage back = DecodeRuns(EncodeRuns(image), error);
    EXPECT_EQ("", error);
    EXPECT_EQ(image.rgb, back.rgb);
    RgbImage wide{300, 1, std::vector<uint8_t>(900, 0)}; // runs longer than one byte counts
    for (int i = 150; i < 300; ++i) wide.rgb[size_t(i) * 3] = uint8_t(i);
    EXPECT_EQ(wide.rgb, DecodeRuns(EncodeRuns(wide), error).rgb);
    std::vector<uint8_t> cut = EncodeRuns(wide);
    cut.resize(cut.size() - 4);
    DecodeRuns(cut, error);
    EXPECT_EQ("a run goes past the end", error);
    cut.resize(12); // the size alone
    DecodeRuns(cut, error);
    EXPECT_EQ("the runs end before the picture", error);
}


// The capital ship the melee layout puts in the start region: the player
// flies towards it, so that the frames look past the player's ship at it and
// at the fighters it launches (the start heading looks into empty space).
constexpr int CAPITAL_SHIP = 28;

class MeleeFramesTest : public SampleModelFixture {
protected:
    void SetUp() override {
        SampleModelFixture::SetUp();
        clock = std::make_unique<plat::ScopedManualClock>(10000);
        folder = std::make_unique<GameFolder>();
        // The game's store: each type drawn with the model its definition names.
        store.reset();
        M3DModelResource::SetCatalogueSource(&GameModelCatalogue);
        store = std::make_unique<M3DModelResource>(0);
        previousTypes = SetRenderTypeSource(nullptr);
        M3DJetBehaviour::RestartJetRandom();
        view = std::make_unique<WorldView>();
    }
    void TearDown() override {
        view.reset();
        store.reset();
        SetRenderTypeSource(previousTypes);
        folder.reset();
        clock.reset();
        SampleModelFixture::TearDown(); // the sample game puts the catalogue source back
    }

    RgbImage Draw() {
        projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        view->Draw(projector3D.get(), 0);
        return ReadSurface(projector2D->GetBackSurface());
    }

    std::unique_ptr<plat::ScopedManualClock> clock;
    std::unique_ptr<GameFolder> folder;
    RenderTypeSource previousTypes = nullptr;
    std::unique_ptr<WorldView> view;
};

TEST_F(MeleeFramesTest, TheSampleMeleeLooksAsItDidAtCycles50And120And200) {
    WholeGame game(1);
    RiffDataBuffer packet;
    bool written = false;
    game.OnFramePacket([&](MultiverseMelee& world) {
        packet.ResetWrite();
        Sim::FillFramePacket(world, &packet);
        written = true;
    });
    int things = 0;
    for (int cycle = 1; cycle <= 200; ++cycle) {
        written = false;
        game.SteerTowards(CAPITAL_SHIP);
        game.RunCycle();
        clock->operator*().Advance(Sim::CYCLE_MS);
        if (written) {
            ASSERT_TRUE(view->ReadPacket(&packet)) << "cycle " << cycle;
        }
        if (cycle == 50 || cycle == 120 || cycle == 200) {
            const RgbImage frame = Draw();
            things = std::max(things, int(view->GetSceneList().GetChildCount()));
            EXPECT_GT(view->GetItemsDrawn(), 0) << "cycle " << cycle;
            int lit = 0;
            for (size_t i = 0; i < frame.rgb.size(); i += 3)
                lit += std::max({frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]}) > 12;
            EXPECT_GT(lit, int(frame.rgb.size() / 3 / 10)) << "cycle " << cycle << ": the melee, not empty space";
            ExpectMatchesKeptPicture(frame, "melee_cycle" + std::to_string(cycle));
        }
    }
    EXPECT_GT(things, 10);
}

} // namespace
