#pragma once
// Rebinding the player's controls. The binding dialog (layer 18) lists the
// adjustable events, nine rows a page, with their first keyboard and
// joystick inputs; the arrow keys, Page Up and Down and the mouse wheel
// scroll it, and while rows are hidden the line beside the caption says
// which rows show and an arrow at the list's top or foot points to the
// hidden ones. A first click on a cell selects it, a second on a key or
// joystick cell opens the key-catch layer (19) over it, which has the input
// thread detect the next key or button, shows it and closes 700 ms later.
// The caught input is bound in the dialog's own copy of the bindings, which
// only the save button writes to the player's file; a control that held the
// input loses it, and the line under the list names it. Escape leaves as
// Cancel does.
#include <memory>
#include <string>
#include <vector>

#include "foundation/input/AppUserInputBindings.h"
#include "foundation/input/InputCodes.h"
#include "ui/dialogs/AppViewDialog.h"

class AppCtrlText;
class AppDlgConfigKeyCatch;

struct ConfigBindingInfo {
    int gie = 0;
    std::string name;     // without "GIE_"
    std::string keyboard; // without "DIK_", "???" when unbound
    std::string joystick; // without "JIE_", "???" when unbound
};

class AppDlgConfigWeapons : public AppViewDialog {
public:
    static constexpr const char* LAYOUT_FILE = "config.dlg";
    static constexpr int ROWS = 9;
    enum Column { COLUMN_NONE = 0, COLUMN_NAME = 1, COLUMN_JOYSTICK = 2, COLUMN_KEYBOARD = 3 };
    enum Button { BUTTON_SAVE = 10, BUTTON_CANCEL = 11, BUTTON_DEFAULTS = 12 };
    // The caption, which says so when the player's file cannot be written.
    static constexpr uint32_t TITLE = 100;
    // The line that tells how a cell is changed.
    static constexpr uint32_t HINT = 104;
    // The line that says which rows show while some are hidden.
    static constexpr uint32_t ROWS_SHOWN = 105;
    // Rows a notch of the mouse wheel scrolls.
    static constexpr int WHEEL_ROWS = 3;

    AppDlgConfigWeapons();
    ~AppDlgConfigWeapons() override;
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
    bool OnAppEvent(AppEvent* event) override;
    // The page, then the arrows towards the rows it hides.
    void Draw() override;

    // What the rows-shown line says with `shown` rows from `first` (0 the
    // first) of `count`: nothing when all of them show.
    static std::string RowsShownText(int first, int shown, int count);
    bool HasRowsAbove() const { return index > 0; }
    bool HasRowsBelow() const { return index + ROWS < GetItemCount(); }

    int GetItemCount() const { return int(rows.size()); }
    const ConfigBindingInfo& GetRow(int i) const { return rows[size_t(i)]; }
    int GetSelectedRow() const { return cur; }
    int GetSelectedColumn() const { return mode; }
    int GetIndex() const { return index; }
    bool IsDetectingInput() const { return detectingInput; }
    const AppUserInputBindings& GetBindings() const { return bindings; }

private:
    void SelectCell(int row, int column);
    // Moves the page by `rows` (down when positive) within the list; the
    // selected cell stays with its control, or goes when that scrolls off.
    void ScrollBy(int rows);
    void RedrawPage();
    void ShowSaveFailure();
    void BackToTheMenu();
    void RefreshAll();
    void Highlight();
    void Unhighlight();
    void Bind(InputDescriptor caught);
    // Names on the hint line the controls that lost `input` to the rebind;
    // with none, the hint is back.
    void ShowTaken(InputDescriptor input, const std::vector<int>& losers);
    static void SetCellText(AppCtrlText* cell, const std::string& text);

    int mode = COLUMN_NONE;
    int cur = -1;
    int index = 0;
    int wheel = 0; // the wheel's motion short of a notch
    bool detectingInput = false;
    bool leaving = false;
    std::vector<ConfigBindingInfo> rows;
    AppUserInputBindings bindings;
    std::string userFile;
    AppCtrlText* names[ROWS] = {};
    AppCtrlText* joystick[ROWS] = {};
    AppCtrlText* keyboard[ROWS] = {};
    AppDlgConfigKeyCatch* keyCatch = nullptr;
    std::string hintText; // the layout's, kept while the line says something else
    ColorRGBA hintColour;
};

class AppDlgConfigKeyCatch : public AppViewDialog {
public:
    static constexpr const char* LAYOUT_FILE = "DetectInput.dlg";
    static constexpr uint32_t CLOSE_DELAY_MS = 700;
    static constexpr uint32_t BOX_COLOUR = 0xBF0000B2u;

    AppDlgConfigKeyCatch();
    ~AppDlgConfigKeyCatch() override;
    void Draw() override;
    bool OnInputEvent(AppEvent* event) override;
    bool OnAppEvent(AppEvent* event) override;

    void StartKeyboardCapture(const std::string& name);
    void StartJoystickCapture(const std::string& name);
    bool IsCaptured() const { return captured; }
    InputDescriptor GetCaught() const { return caught; }
    // What the frames that draw the layer do about the close delay.
    void CheckCloseTime();
    // The game's own layers read these files (the combat layer the player's
    // file over the first, the system layer under it): an input they use is
    // theirs and is not offered to the player's controls.
    static constexpr const char* FIXED_BINDINGS[] = {"combat.cfg", "system.cfg"};
    // The event a fixed file gives the input, or GIE_INVALID.
    int FixedOwner(InputDescriptor input) const;

private:
    void Show(AppCtrlText* text, const std::string& s);
    void Close();
    std::string prompt;
    std::vector<std::pair<InputDescriptor, int>> fixedInputs;

    bool captured = false;
    bool acceptKeyboard = false;
    bool closing = false;
    InputDescriptor caught{};
    uint32_t closeTime = 0;
    uint32_t closeDelay = 0;
    bool closeTimeSet = false;
    AppCtrlText* label = nullptr;
    AppCtrlText* gieText = nullptr;
    AppCtrlText* descText = nullptr;
};
