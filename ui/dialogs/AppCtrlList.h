#pragma once
// A column of text lines with one chosen line, and the scroller it makes for
// itself while its lines do not fit. A scroller is two arrow buttons and a
// thumb that together report a position from 0 to 1.
#include <memory>
#include <string>
#include <vector>

#include "render/scene/Color.h"
#include "ui/dialogs/AppCtrlButtons.h"

class AppCtrlScroller;

class AppCtrlList : public AppViewControl {
public:
    AppCtrlList(AppView* parent, AppControlType type);
    AppCtrlList(AppView* parent, uint32_t id, const AppNormalizedRect& rect, AppControlType type);

    void Draw() override;
    void ExportParameters(DialogParser* parser) override;
    bool ApplyParameters(bool saving, std::string* error) override;
    void OnChildNotify(uint32_t childId, int code, int value, double dvalue) override;
    bool OnLeftButton(bool pressed, double x, double y) override;
    bool OnRightButton(bool, double, double) override { return false; }

    int AddString(const std::string& text);
    // No lines, the top line 0 and no selection.
    void ResetContent();
    int GetCurSel() const { return curSel; }
    // The index must be one of the lines (or -1: none).
    void SetCurSel(int index);
    int GetCount() const { return int(lines.size()); }
    const std::string& GetString(int index) const { return lines.at(size_t(index)); }
    int GetTopLine() const { return topLine; }
    int GetVisibleLines() const { return visibleLines; }
    int GetLineHeight() const { return lineHeight; }
    AppCtrlScroller* GetScroller() const { return scroller; }

    ColorRGBA frameColour{0, 255, 255, 255};
    uint32_t fontStyle = 0;
    ColorRGBA selectionColour;
    ColorRGBA textColour{0, 255, 0, 255};
    double fontSize = 0.0375;

private:
    AppCtrlScroller* scroller = nullptr;
    int visibleLines = 0;
    int lineHeight = 0;
    int topLine = 0;
    int curSel = -1;
    std::vector<std::string> lines;
};

class AppCtrlScroller : public AppViewControl {
public:
    static constexpr double TRACK_RANGE = 0.7;
    enum Part : uint32_t { UP_ARROW = 0, DOWN_ARROW = 1, THUMB = 2 };

    AppCtrlScroller(AppView* parent, AppControlType type);
    AppCtrlScroller(AppView* parent, uint32_t id, const AppNormalizedRect& rect, AppControlType type);

    void ExportParameters(DialogParser* parser) override;
    bool ApplyParameters(bool saving, std::string* error) override;
    void OnChildNotify(uint32_t childId, int code, int value, double dvalue) override;

    // Makes the arrows and the thumb (again, when built before).
    void Build(double step, double second, bool vertical, const char* imageUp, const char* imageDown,
               const char* imageThumb);
    AppCtrlBitmapButton* GetArrow(int i) const { return i == 0 ? upArrow : downArrow; }
    AppCtrlThumbButton* GetThumb() const { return thumb; }
    double GetStep() const { return step; }
    bool IsVertical() const { return vertical != 0; }

    // What a scroller read from a layout file steps by: the list's own.
    static constexpr double DEFAULT_STEP = 0.03;

private:
    void MoveThumb(double by);

    AppCtrlBitmapButton* upArrow = nullptr;
    AppCtrlBitmapButton* downArrow = nullptr;
    AppCtrlThumbButton* thumb = nullptr;
    std::string imageUp, imageDown, imageThumb;
    double step = DEFAULT_STEP;
    double second = 0;
    uint8_t vertical = 1;
};
