#pragma once
// The concrete 2D projector: bound to one display driver and, full screen, to
// one display mode. Full screen it picks a driver and a 3D device, lists the
// display modes the device can draw in and the screen can show (none larger
// than the desktop, unless no mode fits it), takes the display and activates the
// configured mode (a flipping primary surface with one back buffer, and the
// game's darker gamma ramp). Windowed it shares the desktop: a primary
// surface clipped to the main window and a 640x480 back buffer.
#include <memory>
#include <string>
#include <vector>

#include "platform/video/Display.h"
#include "render/projectors/Projector2DDraw.h"

struct DDDriverInfo {
    std::unique_ptr<plat::DriverId> guid; // null for the primary display driver
    std::string description;
    std::string name;
    plat::DriverCaps halCaps;
    plat::DriverCaps helCaps;
};

struct DDInfo {
    int numDrivers = 0;
    int selectedDriver = 0;
    int curDriver = 0;
    DDDriverInfo drivers[5];
};

struct D3DDriverInfo {
    std::string name;
    std::string description;
    plat::Device3DInfo deviceDesc;
    bool isHardware = false;
};

struct D3DInfo {
    int numDrivers = 0;
    int curDriver = 0;
    D3DDriverInfo drivers[5];
};

struct DisplayModeInfo {
    int curMode = 0;
    int numModes = 0;
    std::vector<plat::DisplayMode> modes; // sized by the counting pass; never grown past it
};

class Projector2DDX : public Projector2DDraw {
public:
    Projector2DDX(plat::Window* window, bool fullScreen);
    ~Projector2DDX() override;

    void SelectDisplayMode(int index) override;
    int GetCurrentDriver() override;
    int GetCurrentDisplayMode() override;
    int GetNumDisplayModes() override;
    void GetDisplayModeInfo(int mode, int* width, int* height, int* depth) override;

    void ActivateDisplayMode(int index);
    plat::Display* GetDDraw() const { return ddraw4; }
    plat::Surface* GetBackSurface() const { return bSurf; }
    int GetZBufferDepth() const { return zBufferDepth; }

    static bool DirectDrawDriverCallback(const plat::DriverId* guid, const plat::DriverInfo& driver, void* context);
    static bool Direct3DDriverCallback(const plat::Device3DInfo& device, void* context);
    static bool DisplayModeCountCallback(const plat::DisplayMode& mode, void* context);
    static bool DisplayModeCallback(const plat::DisplayMode& mode, void* context);
    static bool IsUsableDisplayMode(const plat::DisplayMode& mode);
    // Whether the screen shows the mode whole (no larger than the desktop).
    bool FitsScreen(const plat::DisplayMode& mode) const;
    static uint32_t BitDepthFromFlags(uint32_t flags);

private:
    void SetUpFullScreen();
    void SetUpWindowed();

    DDInfo ddInfo;
    D3DInfo d3dInfo;
    DisplayModeInfo displayModeInfo;
    int zBufferDepth = 0;
    plat::Display* ddraw4 = nullptr;
    plat::Clipper* clipper = nullptr;
    plat::Surface* pSurf = nullptr;
    plat::Surface* bSurf = nullptr;
    plat::GammaRamp oldLUT{};
    bool gammaAdjusted = false;
    // Modes larger than the desktop are left out of the list; off when none
    // would be left (a desktop below 640x480, or of unknown size).
    bool limitModesToDesktop = false;
};

uint32_t BitDepthToFlags(int bits);
Projector2DDX* TheProjector2DDX();

// The game's darker gamma ramp, set when a full-screen mode is activated.
const plat::GammaRamp& DeepGammaRamp();
