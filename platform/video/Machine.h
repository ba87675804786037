#pragma once
// The machine the program runs on, as the display layer presents it: display
// drivers with their capabilities, video memory and display modes, the 3D
// devices each driver offers, the desktop, and the gamma ramp in force. By
// default there is one software driver; tests describe other machines (a
// second driver, a small video memory, no gamma calibration).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/MessageBox.h" // IsHeadless: one decision for every backend

namespace plat {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// Bit depths as a set (depth buffers, render targets).
enum DepthFlags : uint32_t {
    Depth1 = 1u << 0,
    Depth2 = 1u << 1,
    Depth4 = 1u << 2,
    Depth8 = 1u << 3,
    Depth16 = 1u << 4,
    Depth24 = 1u << 5,
    Depth32 = 1u << 6,
};

struct Device3DInfo {
    std::string name;
    std::string description;
    bool hardware = true;       // draws with the driver (the software device counts as such)
    uint32_t renderDepths = 0;  // DepthFlags of the display depths it can render into
};

struct DriverInfo {
    std::string description;
    std::string name;
    bool primary = false;          // the desktop's own driver (enumerated without an id)
    bool creatable = true;         // false: creating it fails (it is skipped)
    uint32_t zBufferDepths = 0;    // DepthFlags of the depth buffers it offers
    size_t videoMemoryBytes = 0;   // the video-memory budget
    bool canCalibrateGamma = true;
    std::vector<DisplayMode> modes;     // as enumerated, unusable ones included
    std::vector<Device3DInfo> devices3D;
};

struct MachineInfo {
    std::vector<DriverInfo> drivers;
    int desktopWidth = 1024;
    int desktopHeight = 768;
    int desktopBitsPerPixel = 32; // 24-bit colour stored in 32 bits counts as 32
};

// 256 levels per channel, each a 16-bit value (level L at L * 257 is linear).
struct GammaRamp {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
    static GammaRamp Identity();
    bool IsIdentity() const;
    friend bool operator==(const GammaRamp&, const GammaRamp&) = default;
};

// The machine of the default configuration: one software driver with the
// modes 640x480, 800x600, 1024x768 and 1280x1024 at 16 and 32 bits, a
// 32 MB video-memory budget and the desktop's size (the real one when a
// display exists).
MachineInfo DefaultMachine();
// The software driver of the default machine (tests build machines from it).
DriverInfo SoftwareDriver();

const MachineInfo& Machine();
// Replaces the machine description (tests). Displays created before keep theirs.
void SetMachine(const MachineInfo& machine);

// The gamma ramp in force on the machine: starts as the identity (the
// player's calibration), changed through a primary surface's gamma control.
const GammaRamp& MachineGammaRamp();
void SetMachineGammaRamp(const GammaRamp& ramp);


} // namespace plat
