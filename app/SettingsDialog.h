#pragma once
// The start-up settings dialog (template 106): the application mode, full
// screen or windowed, and input playback. OK stores the choices in the
// settings table, which the application then saves; Cancel ends the program.
// The dialog is a model of its controls that tests drive without a display;
// with a display DoModal shows it in a window of its own, driven by mouse and
// keyboard. Headless it is not shown and the settings stay as they are.
#include <vector>

class ApplicationSettingsDialog {
public:
    static constexpr int IDD = 106;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int IDC_FULLSCREEN = 1007;
    static constexpr int IDC_MODE = 1015; // the first button of the mode group
    static constexpr int IDC_PLAYBACK = 1026;
    static constexpr int MODE_COUNT = 6;
    static constexpr int NETWORK_MODE = 2; // shown, never chosen

    // Template 106, in dialog units.
    enum ControlKind { DEFPUSHBUTTON, PUSHBUTTON, GROUPBOX, RADIOBUTTON, CHECKBOX };
    struct DialogControl {
        int id;
        ControlKind kind;
        const char* text;
        int x, y, width, height;
        bool tabStop;
        bool disabled;
        int radioIndex; // position in the mode group; -1 for other controls
    };
    static constexpr int DIALOG_WIDTH = 157;
    static constexpr int DIALOG_HEIGHT = 138;
    static const char* const CAPTION;
    // In template (and tab) order.
    static const std::vector<DialogControl>& Controls();

    explicit ApplicationSettingsDialog(void* parent = nullptr);
    virtual ~ApplicationSettingsDialog();

    // Runs the dialog: IDOK or IDCANCEL. Headless (or when no window can be
    // made) the dialog is not shown: IDOK with the settings untouched.
    int DoModal();
    // Members from the settings, controls from the members.
    bool OnInitDialog();
    // Between the members and the controls (true: controls to members).
    void DoDataExchange(bool saveAndValidate);
    // Controls to members to settings, when OK can be pressed.
    void OnOK();
    void OnCancel();
    int GetResult() const { return result; }

    // The controls as the user works them.
    void ChooseMode(int index); // the disabled button, or one outside the group, does nothing
    int GetChosenMode() const { return modeChoice; }
    void SetCheck(int id, bool on);
    void ToggleCheck(int id) { SetCheck(id, !IsChecked(id)); }
    bool IsChecked(int id) const;
    // OK stays disabled until a mode is chosen.
    bool IsOkEnabled() const { return modeChoice >= 0 && modeChoice < MODE_COUNT; }

    // Keyboard and mouse, as the dialog's window passes them on. Controls are
    // named by their index in Controls().
    int GetFocus() const { return focus; }
    bool IsEnabled(int control) const;
    // Tab and Shift+Tab: the next enabled tab stop; the mode group is one
    // stop, at its chosen button.
    void Tab(bool backwards);
    // Arrow keys walk the mode group, skipping the disabled button, choosing as they go.
    void Arrow(int step);
    // Space presses the focused control; Return the focused push button, else OK.
    void Space() { Press(focus); }
    void Return();
    // A click at a point in dialog units.
    void Click(int x, int y);
    // The control at a point in dialog units (group boxes are not hit); -1 for none.
    static int ControlAt(int x, int y);

    int fullScreen = 0;
    int initialView = -1;
    int playback = 0;

private:
    std::vector<int> TabStops() const;
    void Press(int control);

    int focus = 0;
    int modeChoice = -1;
    bool fullScreenBox = false;
    bool playbackBox = false;
    int result = 0;
};
