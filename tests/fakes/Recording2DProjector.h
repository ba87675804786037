#pragma once
// A 2D projector that draws nothing and records every call, for tests of the
// code that draws through a projector (the debug overlay, its tabs and boxes,
// views). It is a full-screen projector of any screen size; its surfaces are
// entries of a table, its text extent is a fixed width per character of each
// font, and any operation can be made to fail.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/projectors/Projector2D.h"

class Recording2DProjector : public Projector2D {
public:
    // Fonts as the calls select them.
    enum Font { NoFont, VerySmallFont, SmallFont, LargeFont, TavrinFont };

    struct Call {
        Call(std::string op_ = {}, unsigned short id_ = 0, unsigned short src_ = 0, int x_ = 0, int y_ = 0)
            : op(std::move(op_)), id(id_), src(src_), x(x_), y(y_) {}
        std::string op;           // the operation's name, "TextOut", "BltSurfToBackSurf" ...
        unsigned short id = 0;    // the surface operated on (the destination of a blit)
        unsigned short src = 0;   // the source of a blit between surfaces
        int x = 0, y = 0;         // position; for DrawLine the first end point
        int x2 = 0, y2 = 0;       // DrawLine's second end point
        plat::Rect rect;          // source rectangle of a partial blit
        bool colorKey = false;    // blits
        unsigned pixel = 0;       // fills, lines; DrawSurfBorder's colour; SetTextAlign's flags
        std::string text;         // TextOut's text; a created surface's name
        Font font = NoFont;       // TextOut: the font selected
        plat::ColorRef colour = 0; // TextOut: the text colour
    };

    struct Surf {
        int width = 0, height = 0;
        std::string name;
        bool keyed = false;
    };

    static constexpr unsigned short PRIMARY_SURF = 0;
    static constexpr unsigned short BACK_SURF = 1;

    explicit Recording2DProjector(int screenWidth = 640, int screenHeight = 480);

    std::vector<Call> calls;
    std::map<unsigned short, Surf> surfaces;
    // Operations named here fail (return false, record nothing else).
    std::set<std::string> failing;
    // Pixels per character of each font, and each font's height.
    int charWidth[5] = {0, 5, 7, 13, 9};
    int fontHeight[5] = {0, 10, 14, 26, 20};
    bool surfaceLost = false;
    std::vector<std::string> displayModes = {"640x480x16", "800x600x16", "1024x768x32"};

    // The calls of one operation, in order; the texts drawn on one surface.
    std::vector<Call> CallsOf(const std::string& op) const;
    std::vector<std::string> TextsOn(unsigned short id) const;
    int CountOf(const std::string& op) const { return int(CallsOf(op).size()); }
    // The newest surface of that name still held (0 when none).
    unsigned short SurfNamed(const std::string& name) const;
    void ClearCalls() { calls.clear(); }

    void RestoreDesktop() override { Record({"RestoreDesktop"}); }
    void SelectDisplayMode(int index) override;
    int GetNumDisplayModes() override { return int(displayModes.size()); }
    void GetDisplayModeInfo(int index, int* width, int* height, int* depth) override;
    bool IsSurfaceLost() override { return surfaceLost; }
    void RestoreSurfaces() override;
    bool CreateQevSurf(unsigned short* id, int width, int height, const char* name) override;
    bool LoadImageSurf(unsigned short* id, int imageId) override;
    bool ReleaseQevSurf(unsigned short id) override;
    void GetSurfSize(unsigned short id, int* width, int* height) override;
    bool LockSurf(unsigned short id) override { return Simple("LockSurf", id); }
    bool UnlockSurf(unsigned short id) override { return Simple("UnlockSurf", id); }
    bool BltSurfToBackSurf(unsigned short id, int x, int y, bool srcColorKey) override;
    bool BltSurfToPrimSurf(unsigned short id, int x, int y, bool srcColorKey) override;
    bool BltPartialSurfToPrimSurf(unsigned short id, int x, int y, plat::Rect srcRect, bool srcColorKey) override;
    bool BltSurf(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) override;
    bool BltSurfClipped(unsigned short dst, unsigned short src, int x, int y, bool srcColorKey) override;
    bool BltPartialSurf(unsigned short dst, unsigned short src, int x, int y, plat::Rect srcRect,
                        bool srcColorKey) override;
    bool SetColorKey(unsigned short id, unsigned char red, unsigned char green, unsigned char blue) override;
    unsigned short GetBackSurf() override { return BACK_SURF; }
    bool ClearSurf(unsigned short id, unsigned char red, unsigned char green, unsigned char blue) override;
    bool FillRect(unsigned short id, const plat::Rect* rect, unsigned pixel) override;
    bool FillRectRGB(unsigned short id, plat::Rect rect, plat::ColorRef colour) override;
    bool StartTextDraw(unsigned short id) override;
    bool StopTextDraw(unsigned short id) override;
    void SelectVerySmallFont() override { font_ = VerySmallFont; }
    void SelectSmallFont() override { font_ = SmallFont; }
    void SelectLargeFont() override { font_ = LargeFont; }
    void SelectTavrinFont() override { font_ = TavrinFont; }
    void SetTextColor(plat::ColorRef colour) override { colour_ = colour; }
    void SetTextColorRGB(unsigned char red, unsigned char green, unsigned char blue) override;
    void SetTextAlign(unsigned alignSpec) override;
    void TextOut(unsigned short id, int x, int y, const char* msg, int len) override;
    void GetTextExtent(const char* str, int strLen, int* width, int* height) override;
    bool DrawLine(unsigned short id, int xOne, int yOne, int xTwo, int yTwo, unsigned pixel) override;
    bool DrawVLine(unsigned short id, int, int, int, unsigned) override { return Simple("DrawVLine", id); }
    bool DrawDot(unsigned short id, unsigned, unsigned, unsigned) override { return Simple("DrawDot", id); }
    bool DrawHollowDot(unsigned short id, unsigned, unsigned, unsigned) override { return Simple("DrawHollowDot", id); }
    void DrawSurfBorder(unsigned short id, plat::ColorRef colour) override;
    // 5-6-5 pixels.
    unsigned MakePixelColor(unsigned char red, unsigned char green, unsigned char blue) override;
    unsigned MakePixelColorRef(plat::ColorRef colour) override;
    unsigned ScalePixelColor(unsigned pixel, unsigned char, unsigned char, unsigned char) override { return pixel; }
    void DescribeSurf(unsigned short, const char*) override {}
    void Flip() override { Record({"Flip"}); }
    void SaveScreenShot() override { Record({"SaveScreenShot"}); }

private:
    void Record(Call call) { calls.push_back(std::move(call)); }
    bool Fails(const std::string& op) const { return failing.count(op) != 0; }
    bool Simple(const char* op, unsigned short id);
    bool Blit(const char* op, unsigned short dst, unsigned short src, int x, int y, plat::Rect rect, bool key);

    unsigned short nextId_ = 2;
    unsigned short textSurf_ = 0;
    bool textMode_ = false;
    Font font_ = NoFont;
    plat::ColorRef colour_ = 0;
};
