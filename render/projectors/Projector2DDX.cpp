/*
 * Finds a display driver and a 3D device, switches the screen to a mode or shares the desktop, and
 * hands the resulting surfaces to the base class. Full screen, enumeration callbacks fill fixed
 * driver tables and a mode list, one choice feeding the next: driver, display object, 3D device,
 * modes, then ActivateDisplayMode, which SelectDisplayMode calls again for later changes.
 * Windowed, these lists stay empty. The display object is held here and also given to the base
 * through SetDDraw; both pointers must be cleared before the base destructor runs.
 */
#include "render/projectors/Projector2DDX.h"

#include <cmath>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "render/projectors/DXTrace.h"
#include "render/projectors/RendererServices.h"

namespace {

// Must match the length of the drivers arrays in DDInfo and D3DInfo: both driver callbacks stop
// the enumeration at this count instead of writing past the end.
constexpr int kMaxDrivers = 5;

const uint8_t kDeepBlue[256] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,   1,
    1,   1,   1,   1,   1,   2,   2,   2,   2,   2,   3,   3,   3,   3,   3,   4,   4,   4,   4,   5,   5,   5,
    6,   6,   6,   7,   7,   7,   8,   8,   8,   9,   9,   9,   10,  10,  11,  11,  12,  12,  12,  13,  13,  14,
    14,  15,  15,  16,  16,  17,  17,  18,  19,  19,  20,  20,  21,  21,  22,  23,  24,  25,  25,  26,  27,  27,
    28,  29,  29,  30,  31,  31,  32,  33,  34,  34,  35,  36,  37,  37,  38,  39,  40,  41,  42,  42,  42,  43,
    44,  45,  46,  47,  48,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,
    65,  66,  67,  68,  69,  70,  71,  72,  73,  75,  76,  77,  78,  79,  80,  81,  83,  84,  85,  86,  87,  89,
    90,  91,  92,  93,  95,  96,  97,  98,  100, 101, 102, 104, 105, 106, 108, 109, 110, 112, 113, 114, 116, 117,
    119, 120, 121, 123, 124, 126, 127, 129, 130, 132, 133, 134, 136, 137, 139, 141, 142, 144, 145, 147, 148, 150,
    151, 153, 155, 156, 158, 159, 161, 163, 164, 166, 168, 169, 171, 173, 174, 176, 178, 180, 181, 183, 185, 186,
    188, 190, 192, 194, 195, 197, 199, 201, 203, 204, 206, 208, 210, 212, 214, 216, 218, 219, 221, 223, 225, 227,
    229, 231, 233, 235, 237, 239, 241, 243, 245, 247, 249, 251, 253, 255,
};

// Raises i/255 to the exponent, scales back to 0..255, rounds to nearest and moves the result into
// the high byte. With i = 128 and exponent 2.01 the power is about 0.2502, the level 64 and the
// result 16384. The top input 255 gives 65280, so the product fits 16 bits.
uint16_t PowerLevel(int i, double exponent) {
    const double level = std::floor(255.0 * std::pow(i / 255.0, exponent) + 0.5);
    return uint16_t(int(level) * 256);
}

} // namespace

const plat::GammaRamp& DeepGammaRamp() {
    // Built by the lambda on the first call and kept for the rest of the run, so the returned
    // reference stays valid and the powers are computed once.
    static const plat::GammaRamp ramp = [] {
        plat::GammaRamp r;
        for (int i = 0; i < 256; ++i) {
            r.red[i] = PowerLevel(i, 2.01);
            r.green[i] = PowerLevel(i, 2.22);
            r.blue[i] = uint16_t(kDeepBlue[i] * 256);
        }
        return r;
    }();
    return ramp;
}

// A depth not listed gives 0, which matches no mask, so DisplayModeCallback drops a mode of such
// depth.
uint32_t BitDepthToFlags(int bits) {
    switch (bits) {
    case 1: return plat::Depth1;
    case 2: return plat::Depth2;
    case 4: return plat::Depth4;
    case 8: return plat::Depth8;
    case 16: return plat::Depth16;
    case 24: return plat::Depth24;
    case 32: return plat::Depth32;
    default: return 0;
    }
}

// Tests the deepest flag first, so a mask with both Depth16 and Depth24 gives 24. Depths below 8
// count as 0, the value SetUpFullScreen starts its comparison from.
uint32_t Projector2DDX::BitDepthFromFlags(uint32_t flags) {
    if (flags & plat::Depth32)
        return 32;
    if (flags & plat::Depth24)
        return 24;
    if (flags & plat::Depth16)
        return 16;
    return (flags & plat::Depth8) ? 8 : 0;
}

Projector2DDX* TheProjector2DDX() {
    Projector2D* p = TheProjector2D();
    ASSERT(dynamic_cast<Projector2DDX*>(p));
    return static_cast<Projector2DDX*>(p);
}

Projector2DDX::Projector2DDX(plat::Window* window, bool full) : Projector2DDraw(window, full) {
    Dump("Projector2DDX()\n");
    try {
        if (IsFullScreen())
            SetUpFullScreen();
        else
            SetUpWindowed();
    } catch (...) {
        // A failed set-up has been reported and the program is going down:
        // give the display back so that nothing of it outlives the projector.
        if (clipper)
            clipper->Release();
        clipper = nullptr;
        if (ddraw4)
            ddraw4->Release();
        ddraw4 = nullptr;
        // An exception here skips this class's destructor but not the base's, which asserts that
        // its display pointer is null.
        SetDDraw(nullptr);
        throw;
    }
}

// The order matters: the driver gives the display object, the display object gives the 3D devices,
// the device's render depths filter the modes, and exclusive access must be held before a mode is
// activated.
void Projector2DDX::SetUpFullScreen() {
    plat::Display::EnumerateDrivers(
        [this](const plat::DriverId* id, const plat::DriverInfo& d) { return DirectDrawDriverCallback(id, d, this); });
    ASSERT(ddInfo.numDrivers > 0);
    DebugTrace("DirectDraw drivers detected: %d\n", ddInfo.numDrivers);

    // The driver with the deepest depth buffer; ties go to the later one.
    zBufferDepth = 0;
    for (int i = 0; i < ddInfo.numDrivers; ++i) {
        const int z = int(BitDepthFromFlags(ddInfo.drivers[i].halCaps.zBufferDepths));
        DebugTrace("%i: [%s] (Zbuf: %i)\n", i + 1, ddInfo.drivers[i].description.c_str(), z);
        if (z >= zBufferDepth) {
            ddInfo.selectedDriver = i;
            zBufferDepth = z;
        }
    }
    // Settings 2 and 3 override the scan with the first or second driver; 3 has no effect when
    // only one driver was found, and other values leave the scan's choice.
    const int videoDevice = TheApplicationSettings().GetVideoDevice();
    if (videoDevice == 2)
        ddInfo.selectedDriver = 0;
    else if (videoDevice == 3 && ddInfo.numDrivers >= 2)
        ddInfo.selectedDriver = 1;
    const DDDriverInfo& ddDriver = ddInfo.drivers[ddInfo.selectedDriver];
    DebugTrace("Using DirectDraw driver %d: %s\n", ddInfo.selectedDriver, ddDriver.description.c_str());
    Trace(TRACE_SYSTEM, "Using DirectDraw driver %d: %s\n", ddInfo.selectedDriver, ddDriver.description.c_str());

    ASSERT_AS(plat::Display::Create(ddDriver.guid.get(), &ddraw4) == plat::Result::Ok,
              "DirectDrawCreate( ddDriver.guid, &ddraw1, 0 )==0");
    ddInfo.curDriver = ddInfo.selectedDriver;

    d3dInfo.numDrivers = 0;
    ddraw4->Enum3DDevices([this](const plat::Device3DInfo& d) { return Direct3DDriverCallback(d, &d3dInfo); });
    ASSERT(d3dInfo.numDrivers > 0);
    // The loop has no break, so the last hardware device listed wins; -1 survives if there is
    // none.
    d3dInfo.curDriver = -1;
    for (int i = 0; i < d3dInfo.numDrivers; ++i)
        if (d3dInfo.drivers[i].isHardware)
            d3dInfo.curDriver = i;
    if (d3dInfo.curDriver < 0) {
        // Cleared as well as released, so that the constructor's catch block cannot release it a
        // second time.
        ddraw4->Release();
        ddraw4 = nullptr;
        ReleaseFatal("No 3D hardware detected");
    }

    // A mode larger than the screen is squeezed onto it (the overlay's text
    // unreadable): the list offers only the modes the screen shows whole.
    limitModesToDesktop = false;
    // Returning false ends the enumeration at the first usable mode that fits, with the flag true.
    // Going on would let a later, larger mode set it back to false. If no mode fits, the flag ends
    // false and FitsScreen lets larger modes through.
    ddraw4->EnumDisplayModes([this](const plat::DisplayMode& m) {
        limitModesToDesktop = IsUsableDisplayMode(m) && m.width <= desktopWidth && m.height <= desktopHeight;
        return !limitModesToDesktop;
    });
    int modeCount = 0;
    // A mode that does not fit yields true and is passed over, not counted. The count ignores the
    // device's render depths, so it is an upper bound for the list filled below.
    ddraw4->EnumDisplayModes([&](const plat::DisplayMode& m) {
        return !FitsScreen(m) || DisplayModeCountCallback(m, &modeCount);
    });
    ASSERT(modeCount>0);
    displayModeInfo.numModes = 0;
    displayModeInfo.modes.assign(size_t(modeCount), plat::DisplayMode{});
    DD_VERIFY(ddraw4->EnumDisplayModes([this](const plat::DisplayMode& m) {
                  return !FitsScreen(m) || DisplayModeCallback(m, this);
              }),
              "ddraw4->EnumDisplayModes( 0, 0, this, DisplayModeCallback )");
    ASSERT(displayModeInfo.numModes > 0);

    DD_VERIFY(ddraw4->SetCooperativeLevel(GetHwnd(), plat::CoopExclusive | plat::CoopFullScreen),
              "ddraw4->SetCooperativeLevel( GetHwnd(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN )");
    SetDDraw(ddraw4);

    // The configured mode, else 640x480x16, else the first; later matches win.
    int width = 0, height = 0, depth = 0;
    const bool readable = TheApplicationSettings().GetResolution(&width, &height, &depth);
    int exact = -1, fallback = -1;
    // With 640x480x16 at index 0 and 800x600x16 at index 1, a setting of 800x600x16 gives exact =
    // 1; a setting of 1280x1024x16 leaves exact at -1, and index 0 is activated through fallback.
    for (int i = 0; i < displayModeInfo.numModes; ++i) {
        const plat::DisplayMode& m = displayModeInfo.modes[i];
        if (readable && m.width == width && m.height == height && m.bitsPerPixel == depth)
            exact = i;
        if (m.width == 640 && m.height == 480 && m.bitsPerPixel == 16)
            fallback = i;
    }
    ActivateDisplayMode(exact >= 0 ? exact : fallback >= 0 ? fallback : 0);
    ListSurfaceTypes();
}

// Leaves the display mode alone and enumerates neither drivers, 3D devices nor modes, so
// numDrivers and numModes stay 0.
void Projector2DDX::SetUpWindowed() {
    ddInfo.curDriver = 0;
    zBufferDepth = 16;
    DD_VERIFY(plat::Display::Create(nullptr, &ddraw4), "DirectDrawCreate( 0, &ddraw1, 0 )");
    SetDDraw(ddraw4);
    DD_VERIFY(ddraw4->SetCooperativeLevel(GetHwnd(), plat::CoopNormal),
              "ddraw4->SetCooperativeLevel( GetHwnd(), DDSCL_NORMAL )");

    plat::SurfaceDesc surfDesc;
    surfDesc.caps = plat::CapsPrimary;
    DD_VERIFY(ddraw4->CreateSurface(surfDesc, &pSurf), "ddraw4->CreateSurface( &surfDesc, &pSurf, 0 )");
    SetPrimarySurface(pSurf);

    DD_VERIFY(ddraw4->CreateClipper(&clipper), "ddraw4->CreateClipper( 0, &clipper, 0 )");
    // Ties the clip region to the window, so that Blt to the primary surface does not paint over
    // other windows. BltFast does not work with a clipper, hence the separate windowed path in
    // BltPartialSurfToPrimSurf.
    DD_VERIFY(clipper->SetWindow(GetHwnd()), "clipper->SetHWnd( 0, GetHwnd() )");
    DD_VERIFY(pSurf->SetClipper(clipper), "pSurf->SetClipper( clipper )");

    surfDesc = plat::SurfaceDesc{};
    surfDesc.width = 640;
    surfDesc.height = 480;
    surfDesc.caps = plat::CapsDevice3D | plat::CapsVideoMemory;
    // A failure in video memory is answered with system memory; only the second attempt is
    // verified.
    if (plat::Failed(ddraw4->CreateSurface(surfDesc, &bSurf))) {
        Trace(0, "using software back buffer");
        surfDesc.caps = plat::CapsDevice3D | plat::CapsSystemMemory;
        DD_VERIFY(ddraw4->CreateSurface(surfDesc, &bSurf), "ddraw4->CreateSurface( &surfDesc, &bSurf, 0 )");
    }
    SetBackSurface(bSurf);
    ListSurfaceTypes();
}

Projector2DDX::~Projector2DDX() {
    Dump("~Projector2DDX()\n");
    if (clipper) {
        clipper->Release();
        clipper = nullptr;
    }
    // The ramp goes back through pSurf, so this must come before the display object is released
    // and takes the surface with it. oldLUT is meaningful only when gammaAdjusted is set.
    if (gammaAdjusted)
        pSurf->SetGammaRamp(oldLUT);
    DD_VERIFY(ddraw4->RestoreDisplayMode(), "ddraw4->RestoreDisplayMode()");
    DD_VERIFY(ddraw4->SetCooperativeLevel(GetHwnd(), plat::CoopNormal),
              "ddraw4->SetCooperativeLevel( GetHwnd(), DDSCL_NORMAL)");
    // The display object ends the primary surface, its back buffer and every
    // surface still in a slot.
    ddraw4->Release();
    ddraw4 = nullptr;
    SetDDraw(nullptr);
    ddInfo.numDrivers = 0;
}

bool Projector2DDX::DirectDrawDriverCallback(const plat::DriverId* guid, const plat::DriverInfo& driver, void* context) {
    auto* self = static_cast<Projector2DDX*>(context);
    DebugTrace("DD driver: [%s][%s]\n", driver.description.c_str(), driver.name.c_str());
    DDInfo& info = self->ddInfo;
    if (info.numDrivers == kMaxDrivers)
        return false;
    plat::Display* ddraw = nullptr;
    if (plat::Failed(plat::Display::Create(guid, &ddraw)))
        return true; // a driver that cannot be created is skipped
    DDDriverInfo& record = info.drivers[info.numDrivers];
    // The count grows only when the capabilities were read, so a record left half filled is reused
    // for the next driver.
    if (!plat::Failed(ddraw->GetCaps(&record.halCaps, &record.helCaps))) {
        // The record owns its copy of the id; null stays null and later makes Create open the
        // primary driver.
        record.guid = guid ? std::make_unique<plat::DriverId>(*guid) : nullptr;
        record.description = driver.description;
        record.name = driver.name;
        ++info.numDrivers;
    }
    ASSERT_AS(ddraw->Release() == 0, "ddraw->Release()==0");
    return true;
}

bool Projector2DDX::Direct3DDriverCallback(const plat::Device3DInfo& device, void* context) {
    DebugTrace("  d3d driver [%s][%s]\n", device.description.c_str(), device.name.c_str());
    auto* d3dInfo = static_cast<D3DInfo*>(context);
    ASSERT(d3dInfo);
    if (d3dInfo->numDrivers == kMaxDrivers)
        return false;
    D3DDriverInfo& record = d3dInfo->drivers[d3dInfo->numDrivers];
    record.name = device.name;
    record.description = device.description;
    record.deviceDesc = device;
    record.isHardware = device.hardware;
    ++d3dInfo->numDrivers;
    return true;
}

bool Projector2DDX::IsUsableDisplayMode(const plat::DisplayMode& mode) {
    return unsigned(mode.width) >= 640 && unsigned(mode.height) >= 480 && unsigned(mode.bitsPerPixel) >= 16;
}

// Both dimensions must fit: with the limit on and a 1920x1080 desktop, 1600x1200 is refused
// because of its height.
bool Projector2DDX::FitsScreen(const plat::DisplayMode& mode) const {
    return !limitModesToDesktop || (mode.width <= desktopWidth && mode.height <= desktopHeight);
}

bool Projector2DDX::DisplayModeCountCallback(const plat::DisplayMode& mode, void* context) {
    if (IsUsableDisplayMode(mode))
        ++*static_cast<int*>(context);
    return true;
}

bool Projector2DDX::DisplayModeCallback(const plat::DisplayMode& mode, void* context) {
    if (!IsUsableDisplayMode(mode))
        return true;
    auto* p = static_cast<Projector2DDX*>(context);
    ASSERT(p);
    DisplayModeInfo& info = p->displayModeInfo;
    // The list holds what the counting pass found room for, no more.
    if (info.numModes == int(info.modes.size()))
        return false;
    // Needs d3dInfo.curDriver to be settled, since a mode is kept only if the chosen device can
    // render at its depth: a 24-bit mode needs Depth24 in renderDepths.
    const D3DDriverInfo& device = p->d3dInfo.drivers[p->d3dInfo.curDriver];
    if (BitDepthToFlags(mode.bitsPerPixel) & device.deviceDesc.renderDepths)
        info.modes[info.numModes++] = mode;
    return true;
}

void Projector2DDX::SelectDisplayMode(int index) {
    ASSERT(index >= 0);
    ASSERT(index < displayModeInfo.numModes);
    DebugTrace("calling ActivateDisplayMode\n");
    ActivateDisplayMode(index);
}

int Projector2DDX::GetCurrentDriver() { return ddInfo.curDriver; }

int Projector2DDX::GetNumDisplayModes() { return displayModeInfo.numModes; }

// The driver assertions hold only full screen: windowed set-up records no drivers, so numDrivers
// is 0.
int Projector2DDX::GetCurrentDisplayMode() {
    ASSERT(ddInfo.curDriver >= 0);
    ASSERT(ddInfo.curDriver < ddInfo.numDrivers);
    ASSERT(displayModeInfo.curMode >= 0);
    ASSERT(displayModeInfo.curMode < displayModeInfo.numModes);
    return displayModeInfo.curMode;
}

void Projector2DDX::GetDisplayModeInfo(int mode, int* width, int* height, int* depth) {
    ASSERT(ddInfo.curDriver >= 0);
    ASSERT(ddInfo.curDriver < ddInfo.numDrivers);
    ASSERT(mode >= 0);
    ASSERT(mode < displayModeInfo.numModes);
    const plat::DisplayMode& m = displayModeInfo.modes[mode];
    *width = m.width;
    *height = m.height;
    *depth = m.bitsPerPixel;
}

// Used for the first mode and for each later change. The old flip chain is released before the
// switch, and the new one is created after it so that it has the new size and depth.
void Projector2DDX::ActivateDisplayMode(int index) {
    ASSERT(index >= 0);
    ASSERT(index < displayModeInfo.numModes);
    if (pSurf)
        pSurf->Release(); // its back buffer goes with it
    const plat::DisplayMode& mode = displayModeInfo.modes[index];
    const int w = mode.width, h = mode.height, d = mode.bitsPerPixel;
    SetScreenMode(w, h, d);
    Trace(TRACE_APP, "SetDisplayMode(%d %d %d)", w, h, d);
    DD_VERIFY(ddraw4->SetDisplayMode(w, h, d), "ddraw4->SetDisplayMode( w, h, d, 0, 0 )");
    displayModeInfo.curMode = index;
    TheRendererServices().SetScreenMapping(w, h);
    TheApplicationSettings().SetResolution(w, h, d);

    plat::SurfaceDesc surfDesc;
    surfDesc.caps = plat::CapsPrimary | plat::CapsFlip | plat::CapsComplex | plat::CapsDevice3D | plat::CapsVideoMemory;
    surfDesc.backBufferCount = 1;
    DD_VERIFY(ddraw4->CreateSurface(surfDesc, &pSurf), "ddraw4->CreateSurface( &surfDesc, &pSurf, 0 )");

    if (TheApplicationSettings().GetRampGamma()) {
        plat::DriverCaps ddcaps;
        DD_VERIFY(ddraw4->GetCaps(&ddcaps, nullptr), "ddraw4->GetCaps(&ddcaps, NULL)");
        plat::GammaRamp inForce;
        // The ramp in force is read before it is replaced, for without it there would be nothing
        // to restore; if it cannot be read, gamma is left as it is.
        if (ddcaps.canCalibrateGamma && pSurf->GetGammaRamp(&inForce) == plat::Result::Ok) {
            Trace(0, "Adjusting gamma.\n");
            // The player's ramp is kept from the first activation only: later
            // ones find the game's own ramp in force.
            if (!gammaAdjusted)
                oldLUT = inForce;
            gammaAdjusted = true;
            DD_VERIFY(pSurf->SetGammaRamp(DeepGammaRamp()),
                      "lpDDGamma->SetGammaRamp(DDSGR_CALIBRATE, reinterpret_cast<LPDDGAMMARAMP>(w3DeepGR))");
        }
    }

    SetPrimarySurface(pSurf);
    // The back buffer belongs to the flip chain and is fetched, not created; SetBackSurface then
    // puts it in its slot and clears it.
    DD_VERIFY(pSurf->GetAttachedSurface(plat::CapsBackBuffer, &bSurf), "pSurf->GetAttachedSurface( &surfcaps, &bSurf )");
    SetBackSurface(bSurf);
}

void Projector2DDraw::ListSurfaceTypes() {
    ASSERT(ddraw4);
    static int count = 0; // counts over the whole run
    ddraw4->EnumSurfaceFormats([](const plat::PixelFormat& f) {
        // Both sizes are the constant 96; only the bit depth comes from the enumerated format.
        DebugTrace("surf %d: %d %d %d\n", ++count, 96, 96, f.bitsPerPixel);
        return true;
    });
}
