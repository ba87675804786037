#pragma once
// The 2D projector over the display layer: a table of 75 surface slots that
// users name by number, locks for direct pixel access, blits, fills, text,
// lines and dots, image loading, presentation and screenshots. Projector2DDX
// derives from it and sets up the display object and the primary surfaces.
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/surface/Surface.h"
#include "platform/surface/Text.h"
#include "platform/video/Display.h"
#include "render/projectors/Projector2D.h"

constexpr int MAXQEVSURFS = 75;
constexpr int MAXLOCKEDSURFS = 5;
constexpr int IMAGE_MAX = 47;

struct SurfSlot {
    int width = 0;
    int height = 0;
    plat::Surface* ddSurf = nullptr; // null: the slot is free
    char name[60] = {};               // kept after release until the slot is reused
};

struct LockedSurfInfo {
    unsigned short id = 0;
    plat::LockedBits desc;
};

class Projector2DDraw : public Projector2D {
public:
    Projector2DDraw(plat::Window* hwnd, bool fullScreen);
    ~Projector2DDraw() override;

    void RestoreDesktop() override;
    bool IsSurfaceLost() override;
    void RestoreSurfaces() override;

    // Slots.
    bool CreateQevSurf(unsigned short* id, int width, int height, const char* name) override;
    bool LoadImageSurf(unsigned short* id, int imageId) override;
    bool ReleaseQevSurf(unsigned short id) override;
    void GetSurfSize(unsigned short id, int* width, int* height) override;
    unsigned short GetBackSurf() override { return backSurfId; }
    void SetPrimarySurface(plat::Surface* ddSurf);
    void SetBackSurface(plat::Surface* ddSurf);
    plat::Surface* GetDDSurface(unsigned short s);

    // Locks.
    bool LockSurf(unsigned short id) override;
    bool UnlockSurf(unsigned short id) override;
    bool GetLockedSurfInfo(unsigned short id, LockedSurfInfo** info);
    bool IsSurfLocked(unsigned short id);

    // Blits, keys and fills.
    bool BltSurfToBackSurf(unsigned short id, int x, int y, bool srcColorKey) override;
    bool BltSurfToPrimSurf(unsigned short id, int x, int y, bool srcColorKey) override;
    bool BltPartialSurfToPrimSurf(unsigned short id, int x, int y, plat::Rect srcRect, bool srcColorKey) override;
    bool BltSurf(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) override;
    bool BltSurfClipped(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) override;
    bool BltPartialSurf(unsigned short dst, unsigned short src, int x, int y, plat::Rect srcRect,
                        bool srcColorKey) override;
    bool BltSurface(plat::Surface* destSurf, plat::Surface* srcSurf, int x, int y, bool srcColorKey);
    bool SetColorKey(unsigned short id, unsigned char red, unsigned char green, unsigned char blue) override;
    bool ClearSurf(unsigned short id, unsigned char red, unsigned char green, unsigned char blue) override;
    bool FillRect(unsigned short id, const plat::Rect* rect, unsigned pixel) override;
    bool FillRectRGB(unsigned short id, plat::Rect rect, plat::ColorRef colour) override;
    bool ClearSurface(plat::Surface* surf, unsigned pixel, const plat::Rect* rect = nullptr);
    bool ClearSurface(plat::Surface* surf, unsigned char red, unsigned char green, unsigned char blue,
                      const plat::Rect* rect = nullptr);

    // Pixel primitives on locked surfaces.
    bool DrawVLine(unsigned short id, int x, int y1, int y2, unsigned pixel) override;
    bool DrawDot(unsigned short id, unsigned x, unsigned y, unsigned pixel) override;
    bool DrawHollowDot(unsigned short id, unsigned x, unsigned y, unsigned pixel) override;
    void DrawSurfBorder(unsigned short id, plat::ColorRef colour) override;

    // Text, lines and colours.
    bool StartTextDraw(unsigned short id) override;
    bool StopTextDraw(unsigned short id) override;
    void SelectVerySmallFont() override;
    void SelectSmallFont() override;
    void SelectLargeFont() override;
    void SelectTavrinFont() override;
    void SetTextColor(plat::ColorRef colour) override;
    void SetTextColorRGB(unsigned char red, unsigned char green, unsigned char blue) override;
    void SetTextAlign(unsigned alignSpec) override;
    void TextOut(unsigned short id, int x, int y, const char* msg, int len) override;
    void GetTextExtent(const char* str, int strLen, int* width, int* height) override;
    bool DrawLine(unsigned short id, int xOne, int yOne, int xTwo, int yTwo, unsigned pixel) override;
    unsigned MakePixelColor(unsigned char red, unsigned char green, unsigned char blue) override;
    unsigned MakePixelColorRef(plat::ColorRef colour) override;
    unsigned ScalePixelColor(unsigned pixel, unsigned char rAmount, unsigned char gAmount,
                             unsigned char bAmount) override;
    void DescribeSurf(unsigned short id, const char* name) override;

    // Images and surfaces.
    plat::Surface* LoadSurface(const char* filename, int placement, int pixelDepth);
    plat::Surface* LoadTexture(const char* filename, int placement);
    plat::Surface* CreateSurface(int width, int height, int placement, int pixelDepth);
    plat::Surface* CreateTexture(int width, int height, int placement);
    bool GetBmpDimensions(const char* filename, int* width, int* height);
    bool CopyBmpTo16BitSurface(plat::Surface* surf, const unsigned char* bmpbuf, int width, int height);
    bool CopyBmpTo32BitSurface(plat::Surface* surf, const unsigned char* bmpbuf, int width, int height);
    bool StorePixelFormatData(plat::Surface* surf);
    static unsigned short LowestBitIndex(unsigned mask);
    static unsigned short HighestBitIndex(unsigned mask);
    // The first slot holding `surface` (null: the first free slot), or the
    // first slot named `name`. MAXQEVSURFS when there is none.
    unsigned short GetSlotIndex(plat::Surface* surface);
    unsigned short GetSlotIndex(const char* name);
    void GetDDSurfaceSize(plat::Surface* ddSurf, int* width, int* height);

    // Presentation and screenshots.
    void Flip() override;
    void FlipToGDISurface() override;
    void SaveScreenShot() override;
    // A 16-, 24- or 32-bit RGB surface as a 24-bit bitmap; any other format is
    // refused with a trace and no file is written.
    void SaveSurfaceAsBmp(plat::Surface* surf, const char* filename);
    void WriteBmpPixels16(plat::Surface* surf, FILE* fp, unsigned width, unsigned height);
    void WriteBmpPixels24(plat::Surface* surf, FILE* fp, unsigned width, unsigned height);
    void WriteBmpPixels32(plat::Surface* surf, FILE* fp, unsigned width, unsigned height);

    void SetDDraw(plat::Display* dd) { ddraw4 = dd; }
    void ListSurfaceTypes();

protected:
    // Pixel format of the display (or, during a copy, of the target surface).
    unsigned short redShift = 0, redBits = 0, greenShift = 0, greenBits = 0, blueShift = 0, blueBits = 0;
    unsigned redMask = 0, greenMask = 0, blueMask = 0;

private:
    plat::Surface* LoadBmp(const char* filename, const std::function<plat::Surface*(int, int)>& create);
    bool PutInFreeSlot(plat::Surface* surf, int width, int height, const char* name, unsigned short* id);
    unsigned short FillFrameSlot(bool replacing, plat::Surface* ddSurf, const char* name);
    bool DrawDotBlock(unsigned short s, unsigned x, unsigned y, unsigned pixel, unsigned centre);

    plat::Display* ddraw4 = nullptr;
    plat::Surface* primSurf = nullptr;
    plat::Surface* backSurf = nullptr;
    bool textMode = false;
    plat::TextContext* hdc = nullptr;
    std::unique_ptr<plat::Font> verysmallFont, smallFont, largeFont, tavrinFont;
    SurfSlot surfList[MAXQEVSURFS];
    unsigned short backSurfId = 0;
    LockedSurfInfo lockedSurfs[MAXLOCKEDSURFS];
    int numLockedSurfs = 0;
};
