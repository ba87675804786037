/*
 * Implements the part of the 2D display that needs no surfaces: it records the screen mode or
 * window position and converts between desktop, picture and fractional coordinates. The
 * constructor publishes the object for TheProjector2D and the destructor withdraws it. Nearly
 * every query branches on fullScreen: full screen answers from the mode fields, a window from a
 * fixed 640x480 picture and the window's corner. CycleWindowPosition moves that corner, and the
 * later conversions follow it.
 */
#include "render/projectors/Projector2D.h"

#include <cmath>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/video/Machine.h"
#include "render/projectors/DXTrace.h"

namespace {
Projector2D* projector2D = nullptr;
// The window's outer size: the 640x480 picture inside a 2-pixel border.
constexpr int kWindowWidth = 644;
constexpr int kWindowHeight = 484;
} // namespace

bool HasProjector2D() { return projector2D != nullptr; }

Projector2D* TheProjector2D() {
    ASSERT(projector2D);
    return projector2D;
}

Projector2D::Projector2D(plat::Window* window, bool full) : hwnd(window), fullScreen(full) {
    projector2D = this;
    const plat::MachineInfo& machine = plat::Machine();
    desktopWidth = machine.desktopWidth;
    desktopHeight = machine.desktopHeight;
    if (!fullScreen) {
        // A windowed game opens in the middle of the desktop, as a window
        // does; the corners come with CycleWindowPosition, the top right first.
        windowPosX = (desktopWidth - kWindowWidth) / 2;
        // On a 1920x1080 desktop the corner comes to (1920 - 644) / 2 = 638 and (1080 - 484) / 2 =
        // 298.
        windowPosY = (desktopHeight - kWindowHeight) / 2;
        ASSERT_AS(hwnd && hwnd->SetPosition(windowPosX, windowPosY, kWindowWidth, kWindowHeight),
                  "SetWindowPos( hwnd, ((HWND)-2), windowPosX, windowPosY, 644, 484, 0x0100 )");
        return;
    }
    modeWidth = 640;
    modeHeight = 480;
    // The setting arrives as an index, so 2 selects 24 bits. With another value modeDepth stays 0
    // until SetScreenMode.
    switch (TheApplicationSettings().GetPixelDepth()) {
    case 1: modeDepth = 16; break;
    case 2: modeDepth = 24; break;
    case 3: modeDepth = 32; break;
    default:
        // A setting is outside input: say what is wrong and go on; the depth
        // is set when the first display mode is activated.
        Trace(TRACE_ALWAYS, "invalid pixel depth");
        DebugTrace("invalid pixel depth: the PixelDepth setting must be 16, 24 or 32\n");
        break;
    }
}

Projector2D::~Projector2D() {
    // The pointer is dropped without closing the window, which this class does not own.
    hwnd = nullptr;
    projector2D = nullptr;
}

// Defaults for a projector without drivers or modes to choose from. GetDisplayModeInfo leaves its
// outputs unwritten, so callers should set them beforehand.
void Projector2D::SelectDisplayMode(int) {}
int Projector2D::GetCurrentDriver() { return 0; }
int Projector2D::GetCurrentDisplayMode() { return 0; }
int Projector2D::SelectDriver(int) { return 0; }
int Projector2D::GetNumDisplayModes() { return 0; }
void Projector2D::GetDriverInfo(int, int, int, int, int) {}
void Projector2D::GetDisplayModeInfo(int, int*, int*, int*) {}
bool Projector2D::IsSurfaceLost() { return false; }
void Projector2D::RestoreSurfaces() {}
void Projector2D::FlipToGDISurface() {}

// Records the mode for GetScreenSize and GetPixelDepth; switching the display is not done here.
void Projector2D::SetScreenMode(int width, int height, int depth) {
    ASSERT(fullScreen);
    modeWidth = width;
    modeHeight = height;
    modeDepth = depth;
}

void Projector2D::GetScreenSize(int* width, int* height) {
    if (fullScreen) {
        *width = modeWidth;
        *height = modeHeight;
    } else {
        *width = 640;
        *height = 480;
    }
}

int Projector2D::GetPixelDepth() {
    if (fullScreen)
        return modeDepth;
    // Zero means not asked yet. The depth is kept from the first call on, so a later change of the
    // desktop's depth goes unseen.
    if (desktopDepth == 0) {
        plat::Window* win = hwnd;
        ASSERT(win);
        desktopDepth = plat::Machine().desktopBitsPerPixel;
    }
    return desktopDepth;
}

void Projector2D::CycleWindowPosition() {
    if (fullScreen)
        return;
    // windowPos names the corner to go to next: top right, bottom right, bottom left, top left. On
    // a 1920x1080 desktop case 1 gives 1270, 590, which leaves 6 pixels beyond the 644x484 window
    // on both sides.
    switch (windowPos) {
    case 0: windowPosX = desktopWidth - 650; windowPosY = 10; break;
    case 1: windowPosX = desktopWidth - 650; windowPosY = desktopHeight - 490; break;
    case 2: windowPosX = 10; windowPosY = desktopHeight - 490; break;
    case 3: windowPosX = 10; windowPosY = 10; break;
    default: FATAL_ERROR("windowPos not initialized\n");
    }
    windowPos = (windowPos + 1) % 4;
    ASSERT_AS(hwnd && hwnd->SetPosition(windowPosX, windowPosY, kWindowWidth, kWindowHeight),
              "SetWindowPos( hwnd, ((HWND)-2), windowPosX, windowPosY, 644, 484, 0x0100 )");
}

bool Projector2D::GetDestRect(plat::Rect& rect) {
    if (fullScreen)
        return false;
    // The 2 skips the window's border. A corner at 638, 298 gives 640, 300 to 1280, 780, with
    // right and bottom one past the last pixel.
    rect.left = windowPosX + 2;
    rect.top = windowPosY + 2;
    rect.right = rect.left + 640;
    rect.bottom = rect.top + 480;
    return true;
}

bool Projector2D::IsInsideScreen(const plat::Point* p) {
    // Full screen answers without reading p.
    if (fullScreen)
        return true;
    return windowPosX + 2 <= p->x && p->x <= windowPosX + 642 && windowPosY + 2 <= p->y && p->y <= windowPosY + 482;
}

// Takes desktop pixels. In full screen the window position is still 0, so the same formula serves
// both modes: with windowPosX at 638, x = 958 gives 320 / 640 = 0.5.
void Projector2D::ScreenToNormalized(unsigned x, unsigned y, double* nx, double* ny) {
    int width = 0, height = 0;
    GetScreenSize(&width, &height);
    // Signed: a point left of or above the window gives a negative fraction.
    *nx = double(int64_t(x) - windowPosX) / width;
    *ny = double(int64_t(y) - windowPosY) / height;
}

// The result is relative to the picture, not the desktop, and its right and bottom are the last
// pixels inside. At width 640, x = 0.25 and w = 0.5 give 160 to 479. Products are cut toward zero.
void Projector2D::NormalizedToScreenRect(float x, float y, float w, float h, int* left, int* top, int* right,
                                         int* bottom) {
    int width = 0, height = 0;
    GetScreenSize(&width, &height);
    *left = int(width * x);
    *top = int(height * y);
    *right = int(width * w) + *left - 1;
    *bottom = int(height * h) + *top - 1;
}
