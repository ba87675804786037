/*
 * Splits the display into a pure virtual drawing interface and a concrete core. The core holds the
 * window, mode and position state and answers the geometry queries, while a subclass supplies
 * surfaces, drawing and presentation. Surfaces are named by unsigned short ids, which the creating
 * calls hand out through a pointer and the other calls take. Building a projector makes it the one
 * TheProjector2D returns, so that function must not be called before construction or after
 * destruction.
 */
#pragma once
// The two-dimensional display: display modes and drivers, off-screen surfaces
// in numbered slots, blits, fills, text, pixel drawing, presentation and
// screenshots. One projector exists while the render loop runs; everybody
// reaches it through TheProjector2D.
#include <string>

#include "platform/surface/Geometry.h"
#include "platform/video/Window.h"

class Projector2D {
public:
    // The choice between full screen and window is fixed here for the object's life; changing it
    // takes a new projector. The window is borrowed and must outlive its use through GetHwnd.
    Projector2D(plat::Window* hwnd, bool fullScreen);
    virtual ~Projector2D();

    virtual void RestoreDesktop() = 0;
    // From here to RestoreSurfaces the functions have empty or zero-returning defaults, so a
    // subclass that forgets to override one still compiles and silently does nothing.
    virtual void SelectDisplayMode(int index);
    virtual int GetCurrentDriver();
    virtual int GetCurrentDisplayMode();
    virtual int SelectDriver(int index);
    virtual int GetNumDisplayModes();
    virtual void GetDriverInfo(int, int, int, int, int);
    virtual void GetDisplayModeInfo(int index, int* width, int* height, int* depth);
    virtual bool IsSurfaceLost();
    virtual void RestoreSurfaces();
    // The id goes out through the pointer; the return value is the sign of success, so test it
    // before using the id.
    virtual bool CreateQevSurf(unsigned short* id, int width, int height, const char* name) = 0;
    virtual bool LoadImageSurf(unsigned short* id, int imageId) = 0;
    virtual bool ReleaseQevSurf(unsigned short id) = 0;
    virtual void GetSurfSize(unsigned short id, int* width, int* height) = 0;
    virtual bool LockSurf(unsigned short id) = 0;
    virtual bool UnlockSurf(unsigned short id) = 0;
    virtual bool BltSurfToBackSurf(unsigned short id, int x, int y, bool srcColorKey) = 0;
    virtual bool BltSurfToPrimSurf(unsigned short id, int x, int y, bool srcColorKey) = 0;
    // The rectangle is passed by value, so changes to it inside the call do not reach the caller.
    virtual bool BltPartialSurfToPrimSurf(unsigned short id, int x, int y, plat::Rect srcRect, bool srcColorKey) = 0;
    virtual bool BltSurf(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) = 0;
    virtual bool BltSurfClipped(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) = 0;
    virtual bool BltPartialSurf(unsigned short dst, unsigned short src, int x, int y, plat::Rect srcRect,
                                bool srcColorKey) = 0;
    virtual bool SetColorKey(unsigned short id, unsigned char red, unsigned char green, unsigned char blue) = 0;
    virtual unsigned short GetBackSurf() = 0;
    virtual bool ClearSurf(unsigned short id, unsigned char red, unsigned char green, unsigned char blue) = 0;
    // Colours come in two forms: this call takes an unsigned pixel, FillRectRGB a plat::ColorRef.
    // MakePixelColorRef takes the second form and returns the first.
    virtual bool FillRect(unsigned short id, const plat::Rect* rect, unsigned pixel) = 0;
    virtual bool FillRectRGB(unsigned short id, plat::Rect rect, plat::ColorRef colour) = 0;
    virtual bool StartTextDraw(unsigned short id) = 0;
    virtual bool StopTextDraw(unsigned short id) = 0;
    virtual void SelectVerySmallFont() = 0;
    virtual void SelectSmallFont() = 0;
    virtual void SelectLargeFont() = 0;
    virtual void SelectTavrinFont() = 0;
    virtual void SetTextColor(plat::ColorRef colour) = 0;
    virtual void SetTextColorRGB(unsigned char red, unsigned char green, unsigned char blue) = 0;
    virtual void SetTextAlign(unsigned alignSpec) = 0;
    virtual void TextOut(unsigned short id, int x, int y, const char* msg, int len) = 0;
    virtual void GetTextExtent(const char* str, int strLen, int* width, int* height) = 0;
    virtual bool DrawLine(unsigned short id, int xOne, int yOne, int xTwo, int yTwo, unsigned pixel) = 0;
    virtual bool DrawVLine(unsigned short id, int x, int y1, int y2, unsigned pixel) = 0;
    virtual bool DrawDot(unsigned short id, unsigned x, unsigned y, unsigned pixel) = 0;
    virtual bool DrawHollowDot(unsigned short id, unsigned x, unsigned y, unsigned pixel) = 0;
    virtual void DrawSurfBorder(unsigned short id, plat::ColorRef colour) = 0;
    virtual unsigned MakePixelColor(unsigned char red, unsigned char green, unsigned char blue) = 0;
    virtual unsigned MakePixelColorRef(plat::ColorRef colour) = 0;
    virtual unsigned ScalePixelColor(unsigned pixel, unsigned char rAmount, unsigned char gAmount,
                                     unsigned char bAmount) = 0;
    virtual void DescribeSurf(unsigned short id, const char* name) = 0;
    virtual void Flip() = 0;
    // Not pure like Flip: without an override it does nothing.
    virtual void FlipToGDISurface();
    virtual void SaveScreenShot() = 0;
    // Where SaveScreenShot writes its files (made when missing); empty: the
    // working directory.
    void SetScreenShotDirectory(const std::string& directory) { screenShotDirectory = directory; }
    // The reference is valid while the projector lives and shows later changes to the directory.
    const std::string& GetScreenShotDirectory() const { return screenShotDirectory; }

    bool IsFullScreen() const { return fullScreen; }
    plat::Window* GetHwnd() const { return hwnd; }
    // Asserts full screen, so a windowed game must not call it.
    void SetScreenMode(int width, int height, int depth);
    // A window always answers 640x480, the picture without its border.
    void GetScreenSize(int* width, int* height);
    int GetPixelDepth();
    // Does nothing in full screen. The first call leaves the centred opening position for the top
    // right corner, and the fourth reaches the top left.
    void CycleWindowPosition();
    // Windowed: the window's client area in desktop pixels. Full screen: false.
    bool GetDestRect(plat::Rect& rect);
    bool IsInsideScreen(const plat::Point* p);
    // Fractions below 0 or above 1 are possible, since the point is not clamped to the picture.
    void ScreenToNormalized(unsigned x, unsigned y, double* nx, double* ny);
    void NormalizedToScreenRect(float x, float y, float width, float height, int* left, int* top, int* right,
                                int* bottom);

protected:
    plat::Window* hwnd;
    const bool fullScreen;
    // The mode fields describe the full-screen mode and stay 0 in a window, so read them through
    // GetScreenSize and GetPixelDepth, which choose the right source.
    int modeWidth = 0;
    int modeHeight = 0;
    int modeDepth = 0;
    int desktopWidth = 0;
    int desktopHeight = 0;
    // 0 until GetPixelDepth is first called in a window.
    int desktopDepth = 0;
    // The next corner for CycleWindowPosition, from 0 to 3, not the present one: it is 0 while the
    // window still stands in the middle.
    int windowPos = 0;
    // The outer corner in desktop pixels, border included; the picture starts 2 pixels further in.
    // Both stay 0 in full screen, which ScreenToNormalized relies on.
    int windowPosX = 0;
    int windowPosY = 0;
    std::string screenShotDirectory;
};

// Asserts that a projector exists; code that may run without one asks HasProjector2D first.
Projector2D* TheProjector2D();
// Whether a 2D projector exists (none in most tests and tools).
bool HasProjector2D();
