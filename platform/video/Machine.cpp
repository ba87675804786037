/*
 * Holds the process-wide machine description and gamma ramp, each built on first use. The default
 * description starts from the software driver and, unless headless, takes the desktop's size and
 * extra modes from SDL. SetMachine then replaces the description as a whole, and the display layer
 * reads it through Machine.
 */
#include "platform/video/Machine.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

std::mutex& MachineMutex() {
    static std::mutex m;
    return m;
}

MachineInfo& CurrentMachine() {
    static MachineInfo machine = DefaultMachine();
    return machine;
}

GammaRamp& CurrentGamma() {
    static GammaRamp ramp = GammaRamp::Identity();
    return ramp;
}

} // namespace

GammaRamp GammaRamp::Identity() {
    GammaRamp r;
    // Level 255 gives 65535 and level 128 gives 0x8080: the high byte is the level itself, so
    // taking the top 8 bits returns it unchanged.
    for (int i = 0; i < 256; ++i)
        r.red[i] = r.green[i] = r.blue[i] = uint16_t(i * 257);
    return r;
}

bool GammaRamp::IsIdentity() const { return *this == Identity(); }

DriverInfo SoftwareDriver() {
    DriverInfo d;
    d.description = "Meridane software display";
    d.name = "display";
    d.primary = true;
    d.zBufferDepths = Depth16 | Depth24 | Depth32;
    d.videoMemoryBytes = 32u << 20;
    d.canCalibrateGamma = true;
    // Depth is the outer loop, so the four 16-bit modes are listed before the four 32-bit ones.
    for (int bits : {16, 32})
        for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})
            d.modes.push_back({w, h, bits});
    d.devices3D.push_back({"Meridane software device", "Meridane software rasteriser", true, Depth16 | Depth32});
    return d;
}

namespace {

// The real desktop's size and depth, and its display sizes as extra modes.
void DescribeDesktop(MachineInfo& m) {
    // If SDL cannot answer, the description keeps its default desktop. The caller must already
    // have added a driver, since the modes go to drivers[0].
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return;
    m.desktopWidth = mode.w;
    m.desktopHeight = mode.h;
    // 24-bit colour stored in 32 bits is the 32-bit desktop.
    m.desktopBitsPerPixel = SDL_BITSPERPIXEL(mode.format) <= 16 ? 16 : 32;
    // The real display's own sizes come after the standard ones.
    std::vector<DisplayMode>& modes = m.drivers[0].modes;
    for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        for (int bits : {16, 32}) {
            const DisplayMode extra{mode.w, mode.h, bits};
            // SDL lists a size once per refresh rate, so 1920x1080 at 60 and 144 Hz arrives twice;
            // the search drops such repeats and the standard sizes.
            if (std::find(modes.begin(), modes.end(), extra) == modes.end())
                modes.push_back(extra);
        }
    }
}

} // namespace

MachineInfo DefaultMachine() {
    MachineInfo m;
    m.drivers.push_back(SoftwareDriver());
    if (!IsHeadless() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        DescribeDesktop(m);
        // Balances the start above. SDL counts subsystem starts, so video already in use elsewhere
        // stays up.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return m;
}

const MachineInfo& Machine() {
    std::lock_guard<std::mutex> lock(MachineMutex());
    return CurrentMachine();
}

// Even when called first, this builds the default machine before overwriting it.
void SetMachine(const MachineInfo& machine) {
    std::lock_guard<std::mutex> lock(MachineMutex());
    CurrentMachine() = machine;
}

const GammaRamp& MachineGammaRamp() { return CurrentGamma(); }

// Affects frames converted from now on, since the ramp is read anew for each frame.
void SetMachineGammaRamp(const GammaRamp& ramp) { CurrentGamma() = ramp; }

} // namespace plat
