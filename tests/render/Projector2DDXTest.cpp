// Driver, device and display-mode choice, and the gamma ramp.
#include <gtest/gtest.h>

#include "render/projectors/Projector2DDX.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/ProjectorFixture.h"

namespace {

// Starts from the software driver's description and replaces the fields that driver choice turns
// on. zBuffer is a mask of plat::Depth flags, not a bit count, and 0 stands for a driver without
// any depth buffer. The 3D devices stay those of the software driver unless a test sets devices3D
// itself.
plat::DriverInfo Driver(uint32_t zBuffer, std::vector<plat::DisplayMode> modes = plat::SoftwareDriver().modes) {
    plat::DriverInfo d = plat::SoftwareDriver();
    d.primary = false;
    d.zBufferDepths = zBuffer;
    d.modes = std::move(modes);
    return d;
}

// Keeps the projector's own index order, so comparing the result with a vector checks the order of
// the modes as well as which ones are there.
std::vector<plat::DisplayMode> Modes(Projector2DDX& p) {
    std::vector<plat::DisplayMode> out;
    for (int i = 0; i < p.GetNumDisplayModes(); ++i) {
        plat::DisplayMode m;
        p.GetDisplayModeInfo(i, &m.width, &m.height, &m.bitsPerPixel);
        out.push_back(m);
    }
    return out;
}

} // namespace

TEST_F(ProjectorFixture, TheDeepestDepthBufferWinsTiesGoLaterAndTheSettingOverrides) {
    struct Case {
        std::vector<uint32_t> zBuffers;
        // 0 leaves the choice to the projector, and n asks for driver n - 1: in the rows below 1
        // picks driver 0 and 2 picks driver 1. With a single driver, 2 names none and the
        // automatic choice applies.
        int videoDevice; // as stored
        int driver;
        int zBufferDepth;
    };
    // The first row is the tie: two drivers with 16 bits, and the later one, index 1, wins. The
    // last row has six equal drivers and expects index 4, not 5. In the two rows where the setting
    // overrides the choice, the reported depth is still 32, the deepest of the table.
    const Case cases[] = {
        {{plat::Depth16, plat::Depth16}, 0, 1, 16},
        {{0}, 0, 0, 0},
        {{plat::Depth32, plat::Depth16}, 0, 0, 32},
        {{plat::Depth16, plat::Depth32}, 1, 0, 32},
        {{plat::Depth32, plat::Depth16}, 2, 1, 32},
        {{plat::Depth32}, 2, 0, 32},
        {{plat::Depth16, plat::Depth16, plat::Depth16, plat::Depth16, plat::Depth16, plat::Depth16}, 0, 4, 16},
    };
    for (const Case& c : cases) {
        plat::MachineInfo m;
        for (uint32_t z : c.zBuffers)
            m.drivers.push_back(Driver(z));
        // The machine and the setting must both be in place before the projector is built, as the
        // choice is made in its constructor.
        plat::SetMachine(m);
        settings->SetInt(SETTING_VideoDevice, c.videoDevice);
        Projector2DDX p(window.get(), true);
        EXPECT_EQ(c.driver, p.GetCurrentDriver()) << c.zBuffers.size() << " drivers, setting " << c.videoDevice;
        EXPECT_EQ(c.zBufferDepth, p.GetZBufferDepth());
    }
}

TEST_F(ProjectorFixture, OnlyModesTheDeviceCanDrawInAreListedAndTheSettingPicksOne) {
    plat::DriverInfo d = Driver(plat::Depth16, {{640, 400, 16}, {320, 240, 16}, {640, 480, 8}, {800, 600, 16},
                                                {1024, 768, 32}, {640, 480, 16}});
    // The third field marks a hardware device. Only its 16-bit flag counts here: the software
    // device could draw in 32 bits, yet 1024x768x32 is not listed.
    d.devices3D = {{"hw", "hardware", true, plat::Depth16}, {"sw", "software", false, plat::Depth16 | plat::Depth32}};
    plat::SetMachine({{d}});
    struct Case {
        const char* resolution;
        const char* active;
    };
    // A resolution without a depth still finds 800x600x16. One that is not listed, or that cannot
    // be read, falls back to 640x480x16.
    for (const Case& c : {Case{"800x600", "800x600x16"}, Case{"1024x768x32", "640x480x16"},
                          Case{"garbage", "640x480x16"}, Case{"800x600x16", "800x600x16"}}) {
        settings->SetString(SETTING_Resolution, c.resolution);
        Projector2DDX p(window.get(), true);
        // Of six modes two are left: 640x400 and 320x240 go for their size, 640x480x8 and
        // 1024x768x32 for their depth. The rest keep the driver's order, so 800x600 stays ahead of
        // 640x480.
        EXPECT_EQ((std::vector<plat::DisplayMode>{{800, 600, 16}, {640, 480, 16}}), Modes(p));
        EXPECT_EQ(c.active, Resolution()) << c.resolution;
        // Two modes are listed, so 2 is the first index past the end.
        EXPECT_ASSERTION(p.GetDisplayModeInfo(2, nullptr, nullptr, nullptr), "mode < displayModeInfo.numModes");
        EXPECT_ASSERTION(p.SelectDisplayMode(-1), "index >= 0");
    }

    // Without 640x480x16 the first listed mode is taken; the last hardware device is used.
    d.modes = {{1024, 768, 32}, {800, 600, 32}};
    // Both modes are 32 bits deep and the first device draws in 16 only, so they can be listed
    // only if the second device is the one chosen.
    d.devices3D = {{"hw", "hardware", true, plat::Depth16}, {"hw2", "hardware", true, plat::Depth32}};
    plat::SetMachine({{d}});
    settings->SetString(SETTING_Resolution, "1280x1024x32");
    Projector2DDX p(window.get(), true);
    EXPECT_EQ(2, p.GetNumDisplayModes());
    EXPECT_EQ(0, p.GetCurrentDisplayMode());
    EXPECT_EQ("1024x768x32", Resolution());
    EXPECT_EQ(32, p.GetPixelDepth());
    EXPECT_EQ(0xFFFFFFu, p.MakePixelColor(255, 255, 255));
    // Each channel is scaled by its own percentage and rounded down: 255 gives 127 (0x7F), 127
    // gives 63 (0x3F) and 63 gives 31 (0x1F).
    EXPECT_EQ(0x7F3F1Fu, p.ScalePixelColor(0xFF7F3F, 50, 50, 50));
}

// A mode larger than the screen would be squeezed onto it: only the modes the
// desktop holds are offered (the F12 list reads this one), and a configured
// mode beyond them gives way to 640x480x16. A desktop too small for any mode
// keeps the whole list rather than none.
TEST_F(ProjectorFixture, OnlyModesTheScreenShowsWholeAreListed) {
    using Modes_ = std::vector<plat::DisplayMode>;
    // Both lists hold the 16-bit modes before the 32-bit ones, the order in which the projector is
    // expected to report them.
    const Modes_ upTo800 = {{640, 480, 16}, {800, 600, 16}, {640, 480, 32}, {800, 600, 32}};
    const Modes_ upTo1024 = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16},
                             {640, 480, 32}, {800, 600, 32}, {1024, 768, 32}};
    const Modes_ all = plat::SoftwareDriver().modes;
    struct Case {
        int desktopWidth, desktopHeight;
        const char* resolution;
        Modes_ listed;
        const char* active;
    };
    // A mode exactly as large as the desktop still fits, as the second and third rows show. In the
    // last row no mode fits 600x400, so the configured 800x600x16 is found in the full list and
    // used.
    const Case cases[] = {
        {1024, 768, "1280x1024x32", upTo1024, "640x480x16"},
        {1024, 768, "1024x768x32", upTo1024, "1024x768x32"},
        {1280, 1024, "1280x1024x32", all, "1280x1024x32"},
        {1024, 1024, "1280x1024x16", upTo1024, "640x480x16"}, // wide enough in one direction only
        {800, 600, "1024x768x16", upTo800, "640x480x16"},
        {600, 400, "800x600x16", all, "800x600x16"},
    };
    for (const Case& c : cases) {
        plat::MachineInfo m;
        m.drivers = {Driver(plat::Depth16)};
        m.desktopWidth = c.desktopWidth;
        m.desktopHeight = c.desktopHeight;
        plat::SetMachine(m);
        settings->SetString(SETTING_Resolution, c.resolution);
        Projector2DDX p(window.get(), true);
        EXPECT_EQ(c.listed, Modes(p)) << c.desktopWidth << "x" << c.desktopHeight;
        EXPECT_EQ(c.active, Resolution()) << c.desktopWidth << "x" << c.desktopHeight;
    }
}

TEST_F(ProjectorFixture, WithoutA3DDeviceThatDrawsTheProgramEnds) {
    plat::DriverInfo d = Driver(plat::Depth16);
    d.devices3D = {{"sw", "software", false, plat::Depth16}};
    plat::SetMachine({{d}});
    EXPECT_FATAL(Projector2DDX(window.get(), true), "No 3D hardware detected");
}

TEST_F(ProjectorFixture, WithoutAUsableModeNothingIsActivated) {
    // Each mode fails for a different reason or mix: 640x400 and 320x240 are unusable sizes, and
    // 800x600 comes in 8 bits only.
    plat::DriverInfo d = Driver(plat::Depth16, {{640, 400, 16}, {320, 240, 32}, {800, 600, 8}});
    plat::SetMachine({{d}});
    // Read before the failed constructions, so that the comparison at the end shows that neither
    // of them changed the active resolution.
    const std::string configured = Resolution();
    EXPECT_ASSERTION(Projector2DDX(window.get(), true), "modeCount>0");
    // Usable sizes, but none in a depth the 3D device can draw in.
    d.modes = {{800, 600, 32}, {1024, 768, 32}};
    // The modes now pass the first count, modeCount, and are lost only when matched against the
    // device's 16 bits, hence the different assertion.
    d.devices3D = {{"hw", "hardware", true, plat::Depth16}};
    plat::SetMachine({{d}});
    EXPECT_ASSERTION(Projector2DDX(window.get(), true), "displayModeInfo.numModes > 0");
    EXPECT_EQ(configured, Resolution());
    // A constructor that gave up must not leave itself behind as the current projector.
    EXPECT_ASSERTION(TheProjector2D(), "projector2D");
}

TEST_F(ProjectorFixture, TheGammaRampIsLeftAloneWhenOffOrNotCalibratable) {
    plat::GammaRamp player = plat::GammaRamp::Identity();
    // One odd entry sets the player's ramp apart from the identity, so a projector that wrote the
    // identity back would be noticed.
    player.green[7] = 99;
    plat::SetMachineGammaRamp(player);
    settings->SetBool(SETTING_RampGamma, false);
    { Projector2DDX p(window.get(), true); EXPECT_EQ(player, plat::MachineGammaRamp()); }
    // Checked again once the projector is gone, because its destructor must not write a ramp
    // either.
    EXPECT_EQ(player, plat::MachineGammaRamp());

    settings->SetBool(SETTING_RampGamma, true);
    plat::MachineInfo m = TwoDriverMachine();
    // The flag is cleared on every driver, so the result does not depend on which of them is
    // chosen.
    for (auto& d : m.drivers)
        d.canCalibrateGamma = false;
    plat::SetMachine(m);
    { Projector2DDX p(window.get(), true); EXPECT_EQ(player, plat::MachineGammaRamp()); }
    EXPECT_EQ(player, plat::MachineGammaRamp());
}

TEST(DeepGammaRampTest, PowerCurvesAndTheListedBlueLevels) {
    // The entries are 16-bit values holding an 8-bit level times 256: 65280 is 255 * 256, the top
    // level. Blue leaves zero between entries 18 and 19.
    const plat::GammaRamp& r = DeepGammaRamp();
    EXPECT_EQ(0, r.red[0]);
    EXPECT_EQ(65280, r.red[255]);
    EXPECT_EQ(65280, r.green[255]);
    EXPECT_EQ(65280, r.blue[255]);
    EXPECT_EQ(64 * 256, r.red[128]);
    EXPECT_EQ(55 * 256, r.green[128]);
    EXPECT_EQ(0, r.blue[18]);
    EXPECT_EQ(256, r.blue[19]);
    EXPECT_EQ(61 * 256, r.blue[128]);
    EXPECT_EQ(142 * 256, r.blue[192]);
}

TEST(BitDepthFlagsTest, DepthsAndFlagsConvertBothWays) {
    for (int bits : {1, 2, 4, 8, 16, 24, 32})
        EXPECT_NE(0u, BitDepthToFlags(bits));
    EXPECT_EQ(0u, BitDepthToFlags(12));
    // Of several flags the deepest counts. Depth4 alone gives 0, so the two conversions are not
    // exact inverses for every depth.
    EXPECT_EQ(32u, Projector2DDX::BitDepthFromFlags(plat::Depth16 | plat::Depth32));
    EXPECT_EQ(24u, Projector2DDX::BitDepthFromFlags(plat::Depth24 | plat::Depth8));
    EXPECT_EQ(8u, Projector2DDX::BitDepthFromFlags(plat::Depth8));
    EXPECT_EQ(0u, Projector2DDX::BitDepthFromFlags(plat::Depth4));
}
