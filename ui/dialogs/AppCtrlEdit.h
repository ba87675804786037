#pragma once
// A one-line text field: it takes typed characters at its end while it has
// the focus, drops its last one on backspace, and scrolls so that its end
// stays in sight. The caret blinks after the text, every edit field in step.
#include <string>

#include "render/scene/Color.h"
#include "ui/dialogs/AppViewDialog.h"

class AppCtrlEdit : public AppViewControl {
public:
    static constexpr uint32_t CARET_BLINK_MS = 150;

    AppCtrlEdit(AppView* parent, AppControlType type);
    AppCtrlEdit(AppView* parent, uint32_t id, const AppNormalizedRect& rect, uint32_t maxLength,
                AppControlType type);

    void Draw() override;
    void ExportParameters(DialogParser* parser) override;
    bool ApplyParameters(bool saving, std::string* error) override;
    bool OnLeftButton(bool pressed, double x, double y) override;
    bool OnChar(char ch) override;

    // Longer texts keep their last `maxLength` characters. The new text is
    // not selected.
    void SetText(const std::string& text);
    // The whole text selected: the next character typed replaces it, a
    // backspace clears it, a click puts the caret back at its end.
    void SelectAll() { allSelected = !text.empty(); }
    bool IsAllSelected() const { return allSelected; }
    const std::string& GetText() const { return text; }
    uint32_t GetFirstVisible() const { return firstVisible; }
    uint32_t GetMaxLength() const { return maxLength; }
    int GetCharHeight() const { return charHeight; }
    int GetVisibleWidth() const { return visibleWidth; }

    // The blink every field shares.
    static bool IsCaretVisible() { return caretVisible; }
    static void ResetCaret() { caretVisible = false, caretTime = 0; }

    ColorRGBA frameColour{0, 255, 0, 255};
    uint32_t fontStyle = 0;
    ColorRGBA textColour{0, 255, 0, 255};
    double fontSize = 0.0375;
    ColorRGBA caretColour{0, 255, 0, 255};

private:
    void FindFirstVisible();

    std::string text;
    uint32_t firstVisible = 0;
    bool allSelected = false;
    uint32_t maxLength;
    int visibleWidth = 0;
    int charHeight = 0;
    static bool caretVisible;
    static uint32_t caretTime;
};
