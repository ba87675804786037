#pragma once
// The simple controls: a text in an optional frame that reports a press, a
// decorative frame that lets the mouse through, straight strokes through a
// rectangle's centre, and a toolbar, a grid of bitmap buttons made in code.
#include <string>
#include <vector>

#include "render/scene/Color.h"
#include "ui/dialogs/AppViewDialog.h"

class AppCtrlText : public AppViewControl {
public:
    AppCtrlText(AppView* parent, AppControlType type);
    AppCtrlText(AppView* parent, uint32_t id, const AppNormalizedRect& rect, const char* text, AppControlType type);

    void Draw() override;
    void ExportParameters(DialogParser* parser) override;
    bool ApplyParameters(bool saving, std::string* error) override;
    bool OnLeftButton(bool pressed, double x, double y) override;

    void SetText(const std::string& t) { text = t; }
    const std::string& GetText() const { return text; }
    void SetFrame(bool solid, float corner, const ColorRGBA& colour);

    std::string text;
    uint32_t justifyX = 0;
    uint32_t justifyY = 0;
    uint8_t frameSolid = 0;
    float cornerSize = 0;
    ColorRGBA frameColour{0, 0, 0, 0};
    uint32_t fontStyle = 0;
    ColorRGBA textColour{0, 255, 0, 255};
    double fontSize = 0.0375;
};

class AppCtrlFrame : public AppViewControl {
public:
    AppCtrlFrame(AppView* parent, AppControlType type);
    AppCtrlFrame(AppView* parent, uint32_t id, const AppNormalizedRect& rect, AppControlType type);

    void Draw() override;
    // A frame wider than 0.2 is hit only within 0.01 of its edges.
    bool HitTest(double x, double y) const override;
    void ExportParameters(DialogParser* parser) override;

    uint8_t solid = 1;
    float cornerSize = 0;
    ColorRGBA colour{255, 255, 255, 255};
};

class AppCtrlLine : public AppViewControl {
public:
    // LINE_TYPE bits: the strokes from the left, to the right, from the top
    // and to the bottom edge's middle, each to or from the centre.
    enum : uint32_t { LINE_LEFT = 1, LINE_RIGHT = 2, LINE_TOP = 4, LINE_BOTTOM = 8 };

    explicit AppCtrlLine(AppView* parent);
    AppCtrlLine(AppView* parent, uint32_t id, const AppNormalizedRect& rect);

    void Draw() override;
    void ExportParameters(DialogParser* parser) override;

    uint32_t lineType = LINE_LEFT | LINE_RIGHT;
    ColorRGBA colour{0, 255, 0, 255};
};

class AppCtrlToolbar : public AppViewControl {
public:
    AppCtrlToolbar(AppView* parent, AppControlType type);
    AppCtrlToolbar(AppView* parent, uint32_t id, const AppNormalizedRect& rect, AppControlType type);

    // One bitmap button per name ("<name>.bmp" up, "<name>dep.bmp" down),
    // numbered from 0, rows filled from the top; an empty name ends it.
    void Build(int columns, int rows, const std::vector<std::string>& names);
    // A button's notification goes on with its number as the integer.
    void OnChildNotify(uint32_t childId, int code, int value, double dvalue) override;
};
