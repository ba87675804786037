#pragma once
// The layout editor, a developer's tool inside the game (Layout mode): a
// dialog whose own controls are the ones being edited. It takes the mouse,
// the keys and typed characters before the controls do: a click selects
// (with Ctrl it adds), a press held past 150 ms drags the selection, or a
// band over empty space, or with Ctrl the nearest resize handle; the arrows
// nudge by a pixel (with Ctrl they align edges to the primary selection);
// h/v give the selection the primary's width/height, H/V centre it; Delete
// removes it; t shows the palette of new controls; r/w ask for a name to
// load or to write; a right click opens the control's properties. Enter
// switches to a preview in which the controls work as in the game.
//
// Names come from a text box: only a plain file name is taken (no path, so
// nothing is written outside the game's directory), and ".dlg" and ".h"
// are added to it.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogs/AppViewDialog.h"

class AppCtrlToolbar;

class AppViewLayoutEditorLayer : public AppViewDialog {
public:
    static constexpr uint32_t PALETTE_ID = 99999;
    static constexpr uint32_t DRAG_DELAY_MS = 150;

    AppViewLayoutEditorLayer();
    ~AppViewLayoutEditorLayer() override;

    void Draw() override;
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnMouseButton(AppEvent* event, double x, double y) override;
    bool OnMouseMove(double x, double y) override;
    bool OnInputEvent(AppEvent* event) override;
    bool OnChar(char ch) override;
    bool OnAppEvent(AppEvent* event) override;

    // Loads (loadMode) or writes `name`.dlg and its header `name`.h. False,
    // traced, for a name that is not a plain file name, or when the layout
    // cannot be read or written (the header is then not written either);
    // a load that fails leaves the edited layout and the last name as they were.
    bool LoadOrSave(const std::string& name);
    // Why the last load or save failed, in a few words for the name box's
    // page; empty after one that worked.
    const std::string& GetLastFailure() const { return lastFailure; }
    // A name of letters, digits, '_', '-' and inner dots, at most 64 long.
    static bool IsPlainFileName(const std::string& name);

    void SetLoadMode(bool load) { loadMode = load; }
    bool IsLoadMode() const { return loadMode; }
    bool IsPreview() const { return previewMode; }
    const std::string& GetBaseName() const { return baseName; }
    const std::vector<AppViewControl*>& GetSelection() const { return selection; }
    AppViewControl* GetPrimary() const { return selection.empty() ? nullptr : selection.front(); }
    AppCtrlToolbar* GetPalette() const { return palette; }
    uint32_t GetNextId() const { return nextId; }
    bool IsMoving() const { return moving; }
    bool IsResizing() const { return resizing; }
    bool IsBandSelecting() const { return bandSelecting; }
    AppViewControl* GetHitControl() const { return hitControl; }

    void Select(AppViewControl* control);
    void ClearSelection();
    void DeleteSelection();
    // Edge 0 left, 1 right, 2 top, 3 bottom.
    void AlignSelection(int edge);
    void SameSize(bool width);
    void CentreSelection(bool horizontal);
    void TogglePalette();
    // A new control of the palette's button `index` (0..8); null for none.
    AppViewControl* CreateFromPalette(int index);

private:
    AppViewControl* EditedControlAt(double x, double y) const;
    void MoveControl(AppViewControl* control, double dx, double dy, bool clamp);
    void MoveSelectionTo(double x, double y);
    void SelectInBand(double x1, double y1, double x2, double y2);
    void PickHandle();
    void ResizeTo(double x, double y);
    void CheckDrag();
    // Takes every edited control off the dialog (the palette stays), in
    // child order, without deleting them.
    std::vector<AppViewControl*> DetachAllControls();
    void DrawPaletteLabels() const;
    void Outline(const AppNormalizedRect& r, int pixels, unsigned red, unsigned green, unsigned blue) const;

    std::string baseName;
    std::string lastFailure;
    bool previewMode = false;
    bool loadMode = true;
    bool buttonDown = false, moving = false, resizing = false, bandSelecting = false;
    uint32_t buttonDownTime = 0;
    AppViewControl* hitControl = nullptr;
    double lastX = 0, lastY = 0;
    double bandX = 0, bandY = 0;
    std::vector<AppViewControl*> selection;
    KeyModifiers pressModifiers{};
    double pixelWidth = 1.0 / 640, pixelHeight = 1.0 / 480;
    int handle = 0;
    double handleX = 0, handleY = 0;
    AppCtrlToolbar* palette = nullptr;
    uint32_t nextId = 0;
    bool blinkOn = false;
    bool blinkTimeSet = false;
    uint32_t blinkTime = 0;
};
