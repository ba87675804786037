/*
 * Edits a dialog layout in place: the controls are real children of the layer, and outside the
 * preview the mouse and keys change their rectangles instead of operating them. A press records
 * the control under the pointer, the position and the modifier keys; CheckDrag, run from Draw,
 * turns a press held long enough into a band, a move or a resize, mouse moves carry it on, and the
 * release ends it. The front of the selection is the reference that aligning and resizing copy
 * from. The palette is a child too, but is kept out of hits, selection and files. In preview mode
 * the mouse and character handlers decline their input, so that the controls can be tried out.
 */
#include "ui/layers/AppViewLayoutEditorLayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "foundation/Assert.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppEvent.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "ui/dialogs/AppCtrlEdit.h"
#include "ui/dialogs/AppCtrlList.h"
#include "ui/dialogs/AppCtrlStatic.h"
#include "ui/dialogs/AppDlgLayout.h"
#include "ui/dialogs/DialogDrawing.h"

namespace {

AppViewLayer* MakeEditor() { return new AppViewLayoutEditorLayer; }

// Initialising this constant is what registers the maker; the comma expression drops the call's
// result and yields true.
const bool registered = (AppRootView::SetLayerMaker(APPVIEW_LAYOUT_EDITOR, &MakeEditor), true);

bool Ctrl(const KeyModifiers& m) { return m.leftControl || m.rightControl; }
bool Shift(const KeyModifiers& m) { return m.leftShift || m.rightShift; }

// The order matters: a button's position here is the number CreateFromPalette switches on and the
// index into kPaletteLabels. Position 0, "pushbutton", makes a bitmap button; position 3,
// "checkbox", makes nothing. The three must change together.
const std::vector<std::string> kPaletteNames = {"pushbutton", "scrollbar", "branches", "checkbox", "edit",
                                                "frame",      "listbox",   "radiobutton", "text"};

// What each palette button makes, written over its cell when a game
// directory has no picture for it.
const char* const kPaletteLabels[] = {"bitmap", "scroller", "line", "(none)", "edit",
                                      "frame",  "list",     "button", "text"};

} // namespace

AppViewLayoutEditorLayer::AppViewLayoutEditorLayer()
    : AppViewDialog(APPVIEW_LAYOUT_EDITOR, AppNormalizedRect(0, 0, 1, 1)) {
    (void)registered;
    for (int gie : {GIE_LEFT, GIE_RIGHT, GIE_DOWN, GIE_UP, GIE_DELETE})
        TakeInput(gie);
    // One screen pixel in normalized units, the step of the arrow keys: 1/800 = 0.00125 on a
    // screen 800 wide. Without a projector, or with an empty screen, both members keep their
    // initial values.
    if (HasProjector2D()) {
        int w = 0, h = 0;
        TheProjector2D()->GetScreenSize(&w, &h);
        if (w > 0 && h > 0) {
            pixelWidth = 1.0 / w;
            pixelHeight = 1.0 / h;
        }
    }
    SetCursorVisible(true);
}

AppViewLayoutEditorLayer::~AppViewLayoutEditorLayer() {
    // Not one of the dialog's identified controls: it goes with the layer's
    // children, which the view tree deletes.
    palette = nullptr;
    SetCursorVisible(false);
}

// ---- selection ----

void AppViewLayoutEditorLayer::Select(AppViewControl* control) {
    if (!control)
        return;
    // Erasing before inserting keeps a control from being listed twice and lets a second selection
    // promote it: with [A, B], selecting B gives [B, A], and B becomes the reference.
    selection.erase(std::remove(selection.begin(), selection.end(), control), selection.end());
    selection.insert(selection.begin(), control);
}

void AppViewLayoutEditorLayer::ClearSelection() { selection.clear(); }

void AppViewLayoutEditorLayer::SelectInBand(double x1, double y1, double x2, double y2) {
    // The band may be drawn in any direction, so its corners are put in order first.
    const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    ClearSelection();
    for (uint32_t i = 0; i < GetChildrenCount(); ++i) {
        auto* control = dynamic_cast<AppViewControl*>(GetChild(i));
        if (!control || control == static_cast<AppViewControl*>(palette))
            continue;
        const AppNormalizedRect c = control->GetRect();
        // Only controls wholly inside count, touching edges included. As Select inserts at the
        // front, the last matching child ends up as the reference.
        if (l <= c.left && t <= c.top && c.right <= r && c.bottom <= b)
            Select(control);
    }
}

AppViewControl* AppViewLayoutEditorLayer::EditedControlAt(double x, double y) const {
    // The palette is a tool over the layout, not a part of it.
    for (uint32_t i = 0; i < GetChildrenCount(); ++i) {
        // Where controls overlap, the first one in child order wins.
        auto* control = dynamic_cast<AppViewControl*>(GetChild(i));
        if (control && control != static_cast<AppViewControl*>(palette) && control->HitTest(x, y))
            return control;
    }
    return nullptr;
}

// ---- moving and resizing ----

void AppViewLayoutEditorLayer::MoveControl(AppViewControl* control, double dx, double dy, bool clamp) {
    AppNormalizedRect r = control->GetRect();
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    // Clamping shifts the opposite edge by the same overhang, so the size is kept: left -0.02 and
    // right 0.18 become 0 and 0.20. The overhang has to be applied before the edge itself is
    // reset. A control wider than the screen ends with its right edge at 1 and its left edge below
    // 0.
    if (clamp) {
        if (r.left < 0)
            r.right -= r.left, r.left = 0;
        if (r.top < 0)
            r.bottom -= r.top, r.top = 0;
        if (r.right > 1)
            r.left -= r.right - 1, r.right = 1;
        if (r.bottom > 1)
            r.top -= r.bottom - 1, r.bottom = 1;
    }
    control->SetRect(r);
}

void AppViewLayoutEditorLayer::MoveSelectionTo(double x, double y) {
    // Movement is relative to the last handled position, not to the press, so lastX and lastY must
    // advance with every step. Each control is clamped on its own, which can change the spacing
    // within a group at the screen's edge; Shift held at the press turns the clamping off.
    const double dx = x - lastX, dy = y - lastY;
    if (dx == 0 && dy == 0)
        return;
    lastX = x, lastY = y;
    for (AppViewControl* control : selection) MoveControl(control, dx, dy, !Shift(pressModifiers));
}

void AppViewLayoutEditorLayer::PickHandle() {
    const AppNormalizedRect r = hitControl->GetRect();
    const double mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    // Handles 0 to 3 are the corners, clockwise from the top left; 4 to 7 are the middles of the
    // top, left, right and bottom sides. ResizeTo decides by these numbers which edges move.
    const double points[8][2] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                                 {mx, r.top},     {r.left, my},     {r.right, my},     {mx, r.bottom}};
    // A negative best means that nothing has been measured yet. The comparison is strict, so on a
    // tie the lower number wins and a corner is preferred to a side. Distances are taken from the
    // press position, still held in lastX and lastY.
    double best = -1;
    for (int i = 0; i < 8; ++i) {
        const double d = std::hypot(points[i][0] - lastX, points[i][1] - lastY);
        if (best < 0 || d < best) {
            best = d;
            handle = i;
        }
    }
    handleX = points[handle][0];
    handleY = points[handle][1];
}

void AppViewLayoutEditorLayer::ResizeTo(double x, double y) {
    const double dx = x - lastX, dy = y - lastY;
    if (dx == 0 && dy == 0)
        return;
    lastX = x, lastY = y;
    AppNormalizedRect r = hitControl->GetRect();
    // A corner handle moves two edges, a side handle one: handle 1 moves right and top, handle 4
    // only the top.
    const bool left = handle == 0 || handle == 3 || handle == 5, right = handle == 1 || handle == 2 || handle == 6;
    const bool top = handle == 0 || handle == 1 || handle == 4, bottom = handle == 2 || handle == 3 || handle == 7;
    // An edge stops at the opposite one: a crossed rectangle would be
    // written as a layout that cannot be read again.
    if (left)
        r.left = std::min(r.left + dx, r.right);
    if (right)
        r.right = std::max(r.right + dx, r.left);
    if (top)
        r.top = std::min(r.top + dy, r.bottom);
    if (bottom)
        r.bottom = std::max(r.bottom + dy, r.top);
    // The mark follows the edge as it was actually placed, not the pointer, and on a side handle
    // it stays at the middle of that side.
    const double mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    handleX = left ? r.left : right ? r.right : mx;
    handleY = top ? r.top : bottom ? r.bottom : my;
    hitControl->SetRect(r);
}

// The press has been held long enough: a band, a move or a resize begins.
void AppViewLayoutEditorLayer::CheckDrag() {
    // Called on every drawn frame outside the preview, so a drag begins by holding the button even
    // if the mouse does not move. Once one of the three modes is on, there is nothing left to
    // decide.
    if (!buttonDown || moving || resizing || bandSelecting)
        return;
    // A release before this delay has passed is a plain click, which OnMouseButton turns into a
    // selection.
    if (RealTime().GetTime() - buttonDownTime <= DRAG_DELAY_MS)
        return;
    double x, y;
    GetMousePosition(&x, &y);
    // A press on empty ground starts a band. Its fixed corner is the press position in lastX and
    // lastY; bandX and bandY are the corner that moves.
    if (!hitControl) {
        bandX = x, bandY = y;
        bandSelecting = true;
        return;
    }
    // Dragging a control outside the selection replaces the selection with it; dragging one that
    // is already selected keeps the whole group.
    if (std::find(selection.begin(), selection.end(), hitControl) == selection.end()) {
        ClearSelection();
        Select(hitControl);
    }
    // The modifiers of the press decide, not those of the moment. The first step also makes up for
    // the distance the pointer covered during the delay.
    if (!Ctrl(pressModifiers)) {
        MoveSelectionTo(x, y);
        moving = true;
    } else {
        // PickHandle must come first: it measures from the press position, which ResizeTo then
        // overwrites. Only the control that was hit is resized, not the rest of the selection.
        PickHandle();
        ResizeTo(x, y);
        resizing = true;
    }
}

// ---- commands ----

void AppViewLayoutEditorLayer::DeleteSelection() {
    // Capture and focus are let go first, so that neither stays on a control that is about to be
    // deleted.
    ReleaseCapture();
    SetFocusControl(nullptr);
    while (!selection.empty()) {
        AppViewControl* control = selection.front();
        selection.erase(selection.begin());
        if (control == static_cast<AppViewControl*>(palette))
            continue;
        // OnAppEvent tests hitControl before opening the properties, so it must not keep the
        // address of a deleted control.
        if (control == hitControl)
            hitControl = nullptr;
        // The control has to leave the dialog before it is deleted, as the view tree deletes the
        // children it still holds.
        RemoveControl(control);
        delete control;
    }
}

void AppViewLayoutEditorLayer::AlignSelection(int edge) {
    if (selection.size() < 2)
        return;
    // The front control stays put and the others are shifted to it without changing size. For edge
    // 0, with the reference's left at 0.1 and a control's left at 0.3, the control moves by -0.2.
    const AppNormalizedRect p = selection.front()->GetRect();
    for (size_t i = 1; i < selection.size(); ++i) {
        const AppNormalizedRect c = selection[i]->GetRect();
        switch (edge) {
        case 0: MoveControl(selection[i], p.left - c.left, 0, true); break;
        case 1: MoveControl(selection[i], p.right - c.right, 0, true); break;
        case 2: MoveControl(selection[i], 0, p.top - c.top, true); break;
        default: MoveControl(selection[i], 0, p.bottom - c.bottom, true); break;
        }
    }
}

void AppViewLayoutEditorLayer::SameSize(bool width) {
    if (selection.size() < 2)
        return;
    // The left or top edge of each control stays and the opposite one moves. Nothing is clamped
    // here, so a control near the border can reach past 1.
    const AppNormalizedRect p = selection.front()->GetRect();
    for (size_t i = 1; i < selection.size(); ++i) {
        AppNormalizedRect c = selection[i]->GetRect();
        if (width)
            c.right = c.left + p.Width();
        else
            c.bottom = c.top + p.Height();
        selection[i]->SetRect(c);
    }
}

void AppViewLayoutEditorLayer::CentreSelection(bool horizontal) {
    if (selection.empty())
        return;
    // The starting values lie far outside the normalized range, so the first control replaces
    // both.
    double low = 1e9, high = -1e9;
    for (AppViewControl* control : selection) {
        const AppNormalizedRect c = control->GetRect();
        low = std::min(low, horizontal ? c.left : c.top);
        high = std::max(high, horizontal ? c.right : c.bottom);
    }
    // The selection is centred as one block, and all its controls shift by the same amount, which
    // keeps their spacing. A block from 0.1 to 0.5 gives (1 - 0.4) / 2 - 0.1 = 0.2 and ends up
    // from 0.3 to 0.7.
    const double by = (1 - (high - low)) / 2 - low;
    for (AppViewControl* control : selection)
        MoveControl(control, horizontal ? by : 0, horizontal ? 0 : by, false);
}

void AppViewLayoutEditorLayer::TogglePalette() {
    if (!palette) {
        palette = new AppCtrlToolbar(this, PALETTE_ID, AppNormalizedRect(0, 0, 0.25, 0.25), CTRL_TOOLBAR);
        // Above the identifiers a layout holds, so never in the dialog's
        // table: a child that takes clicks (in the preview) and notifies.
        AddChild(palette);
        palette->Build(3, 3, kPaletteNames);
        return;
    }
    // Taking the palette down follows the same order as deleting a control: capture, focus and
    // selection give it up, then the tree, and only then is it deleted. The null pointer
    // afterwards is what marks the palette as hidden.
    ReleaseCapture();
    SetFocusControl(nullptr);
    selection.erase(std::remove(selection.begin(), selection.end(), static_cast<AppViewControl*>(palette)),
                    selection.end());
    RemoveChild(palette);
    delete palette;
    palette = nullptr;
}

AppViewControl* AppViewLayoutEditorLayer::CreateFromPalette(int index) {
    // New controls all start with their top left corner at (0.1, 0.1); only the size depends on
    // the kind.
    const auto at = [](double w, double h) { return AppNormalizedRect(0.1, 0.1, 0.1 + w, 0.1 + h); };
    AppViewControl* control = nullptr;
    switch (index) {
    case 0: control = new AppCtrlBitmapButton(this, nextId, at(0.15, 0.08), "text.bmp", "textdep.bmp",
                                              CTRL_BITMAP_BUTTON); break;
    case 1: {
        auto* scroller = new AppCtrlScroller(this, nextId, at(0.05, 0.2), CTRL_SCROLLER);
        scroller->Build(0.03, 0.07, true, "scrollbutton.bmp", "scrollbuttondwn.bmp", "scrollthumb.bmp");
        control = scroller;
        break;
    }
    case 2: control = new AppCtrlLine(this, nextId, at(0.05, 0.05)); break;
    case 4: control = new AppCtrlEdit(this, nextId, at(0.15, 0.05), 255, CTRL_EDIT); break;
    case 5: control = new AppCtrlFrame(this, nextId, at(0.3, 0.3), CTRL_FRAME); break;
    case 6: {
        auto* list = new AppCtrlList(this, nextId, at(0.3, 0.3), CTRL_LIST);
        list->AddString("List control...");
        control = list;
        break;
    }
    case 7: control = new AppCtrlTextButton(this, nextId, at(0.15, 0.08), "Testing", CTRL_TEXT_BUTTON); break;
    case 8: control = new AppCtrlText(this, nextId, at(0.15, 0.05), "Static text...", CTRL_TEXT); break;
    // Index 3 has no case and lands here, as any number outside the table would.
    default: LayoutTrace("Toolbar Button : %d\n", index); return nullptr;
    }
    if (!AttachControl(control)) {
        // The identifiers have run out: nothing is made.
        delete control;
        return nullptr;
    }
    // The tag uses the number the control was built with, and the counter advances only after a
    // successful attach: with nextId at 12 the control becomes "ID_CTRL_12" and the next one gets
    // 13. A failed attach uses up no number.
    control->SetTag("ID_CTRL_" + std::to_string(nextId));
    ++nextId;
    return control;
}

// ---- files ----

bool AppViewLayoutEditorLayer::IsPlainFileName(const std::string& name) {
    // The name becomes the stem of a file in the current directory. "main_menu" and "menu.v2"
    // pass; an empty name, "..", ".menu" and "a/b" do not. The length limit does not count the
    // ".dlg" added later.
    if (name.empty() || name.size() > 64 || name.front() == '.' || name.back() == '.')
        return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

std::vector<AppViewControl*> AppViewLayoutEditorLayer::DetachAllControls() {
    ReleaseCapture();
    SetFocusControl(nullptr);
    std::vector<AppViewControl*> detached;
    // The index advances only past children that stay: after a removal the next child slides into
    // the same position. The controls are returned in child order, and the caller then owns them.
    for (uint32_t i = 0; i < GetChildrenCount();) {
        auto* control = dynamic_cast<AppViewControl*>(GetChild(i));
        if (!control || GetChild(i) == palette) {
            ++i;
            continue;
        }
        RemoveChildAt(int(i));
        detached.push_back(control);
    }
    // The detached controls may be deleted by the caller, so the selection and hitControl must not
    // go on pointing at them.
    selection.clear();
    hitControl = nullptr;
    return detached;
}

bool AppViewLayoutEditorLayer::LoadOrSave(const std::string& name) {
    // The direction comes from loadMode, which OnChar sets before it asks for the load and save
    // dialog.
    if (!IsPlainFileName(name)) {
        LayoutTrace("layout editor: \"%s\" is not a plain file name of the game's directory; nothing %s\n",
                    name.c_str(), loadMode ? "read" : "written");
        lastFailure = "Not a plain file name";
        return false;
    }
    const std::string fileName = name + ".dlg";
    // Checked before anything is detached, so a mistyped name leaves selection and controls
    // untouched.
    if (loadMode) {
        if (std::FILE* probe = std::fopen(fileName.c_str(), "r")) {
            std::fclose(probe);
        } else {
            // The layout being edited stays as it is.
            LayoutTrace("layout editor: no %s to read; the layout is kept\n", fileName.c_str());
            lastFailure = "No file " + fileName;
            return false;
        }
    }
    // Neither written nor destroyed: the palette stays out meanwhile.
    const bool paletteShown = palette != nullptr;
    if (paletteShown)
        RemoveChild(palette);
    DialogParser parser(this, fileName);
    bool done;
    if (!loadMode) {
        // The header is written only when the layout itself has been written; a failure of either
        // counts as a failed save.
        done = parser.Write() && parser.WriteHeader();
    } else {
        // The edited controls step aside while the file is read, and come
        // back if it cannot be read whole: a bad file costs no work.
        std::vector<AppViewControl*> kept = DetachAllControls();
        done = parser.Parse();
        // On success the old controls, no longer in the tree, are deleted here, and numbering goes
        // on from the parser's next identifier. On failure they are attached again in their old
        // order; one that is refused has no other owner and is deleted.
        if (done) {
            for (AppViewControl* control : kept) delete control;
            nextId = parser.GetNextId();
        } else {
            for (AppViewControl* control : kept)
                if (!AttachControl(control)) {
                    LayoutTrace("layout editor: control %u could not come back\n", control->GetID());
                    delete control;
                }
        }
    }
    if (paletteShown)
        AddChild(palette);
    if (done) {
        // The name is remembered only after a success, and is what the load and save dialog is
        // given the next time it opens.
        baseName = name;
        lastFailure.clear();
    } else {
        LayoutTrace("layout editor: %s of %s failed\n", loadMode ? "the read" : "the write", fileName.c_str());
        lastFailure = (loadMode ? "Cannot read " : "Cannot write ") + fileName;
    }
    return done;
}

// ---- input ----

bool AppViewLayoutEditorLayer::OnMouseButton(AppEvent* event, double x, double y) {
    if (previewMode)
        return false;
    if (event->type == GIE_MOUSERIGHTCLICK) {
        if (event->IsPress()) {
            // The hit is stored now because the properties layer is only requested here;
            // OnAppEvent hands it the control when the layer has been pushed.
            hitControl = EditedControlAt(x, y);
            if (hitControl)
                RequestPushLayer(APPVIEW_LAYOUT_PROPERTIES);
        }
        return true;
    }
    if (event->type != GIE_MOUSELEFTCLICK)
        return true;
    // A press changes no selection yet. Whether it is a click, a band, a move or a resize is
    // settled by CheckDrag or by the release.
    if (event->IsPress()) {
        hitControl = EditedControlAt(x, y);
        buttonDown = true;
        buttonDownTime = RealTime().GetTime();
        lastX = x, lastY = y;
        pressModifiers = event->modifiers;
        return true;
    }
    // The band runs from the press to the release; lastX and lastY still hold the press, as a band
    // never updates them.
    if (bandSelecting) {
        SelectInBand(lastX, lastY, x, y);
    } else if (!moving && !resizing) {
        // A short click replaces the selection, and on empty ground clears it. With Ctrl the
        // control is added, or promoted to the front if it was already selected.
        if (!Ctrl(pressModifiers))
            ClearSelection();
        if (hitControl)
            Select(hitControl);
    }
    buttonDown = moving = resizing = bandSelecting = false;
    return true;
}

bool AppViewLayoutEditorLayer::OnMouseMove(double x, double y) {
    if (previewMode)
        return false;
    // At most one mode is on at a time, as CheckDrag starts none while another runs. During the
    // drag delay no mode is on, and the move is passed on as not handled.
    if (bandSelecting) {
        bandX = x, bandY = y;
    } else if (moving) {
        MoveSelectionTo(x, y);
    } else if (resizing) {
        ResizeTo(x, y);
    } else {
        return false;
    }
    return true;
}

bool AppViewLayoutEditorLayer::OnInputEvent(AppEvent* event) {
    // Enter acts on its release and is tested before the preview check; otherwise the preview
    // could not be left again.
    if (event->type == GIE_ENTER && !event->IsPress()) {
        previewMode = !previewMode;
        return true;
    }
    if (previewMode || !event->IsPress())
        return false;
    const bool ctrl = Ctrl(event->modifiers);
    // Arrow keys nudge the selection by one pixel, clamped to the screen whatever Shift says; with
    // Ctrl they align to the front control's edge on that side.
    switch (event->type) {
    case GIE_ESCAPE: Quit(); break;
    case GIE_DELETE: DeleteSelection(); break;
    case GIE_LEFT:
        if (ctrl)
            AlignSelection(0);
        else
            for (AppViewControl* c : selection) MoveControl(c, -pixelWidth, 0, true);
        break;
    case GIE_RIGHT:
        if (ctrl)
            AlignSelection(1);
        else
            for (AppViewControl* c : selection) MoveControl(c, pixelWidth, 0, true);
        break;
    case GIE_UP:
        if (ctrl)
            AlignSelection(2);
        else
            for (AppViewControl* c : selection) MoveControl(c, 0, -pixelHeight, true);
        break;
    case GIE_DOWN:
        if (ctrl)
            AlignSelection(3);
        else
            for (AppViewControl* c : selection) MoveControl(c, 0, pixelHeight, true);
        break;
    default: break;
    }
    return true;
}

bool AppViewLayoutEditorLayer::OnChar(char ch) {
    if (previewMode)
        return false;
    // Case matters: the small letters copy a size from the front control, the capitals centre the
    // selection.
    switch (ch) {
    case 'h': SameSize(true); break;
    case 'v': SameSize(false); break;
    case 'H': CentreSelection(true); break;
    case 'V': CentreSelection(false); break;
    case 'r':
        // Set before the push, because LoadOrSave and its messages depend on it.
        loadMode = true;
        RequestPushLayer(APPVIEW_LAYOUT_LOAD_SAVE);
        break;
    case 'w':
        loadMode = false;
        RequestPushLayer(APPVIEW_LAYOUT_LOAD_SAVE);
        break;
    case 't': TogglePalette(); break;
    default: break;
    }
    return true;
}

void AppViewLayoutEditorLayer::OnControlEvent(uint32_t id, int code, int value, double dvalue) {
    if (id == PALETTE_ID) {
        // The palette's value is the button number; anything outside its nine buttons is ignored.
        if (value >= 0 && value <= 8)
            CreateFromPalette(value);
        return;
    }
    if (code == CTRL_NOTIFY_POSITION)
        LayoutTrace("Thumb pos : %f\n", dvalue);
}

bool AppViewLayoutEditorLayer::OnAppEvent(AppEvent* event) {
    if (event->type != APPEVENT_LAYER_PUSHED)
        return false;
    // The event carries only a bare pointer, so the casts below find out which of the two dialogs
    // arrived. Other layers are ignored, and the result is false in every case, so the event is
    // never claimed.
    auto* layer = static_cast<AppViewLayer*>(event->data.asPointer);
    ASSERT_MSG(layer, "pLayer");
    if (auto* loadSave = dynamic_cast<AppDlgLayoutLoadSave*>(layer))
        loadSave->SetEditorAndName(this, baseName);
    else if (auto* properties = dynamic_cast<AppDlgLayoutProperties*>(layer); properties && hitControl)
        properties->Open(hitControl);
    return false;
}

// ---- drawing ----

void AppViewLayoutEditorLayer::Outline(const AppNormalizedRect& r, int pixels, unsigned red, unsigned green,
                                       unsigned blue) const {
    // Normalized coordinates are scaled to the screen, and then the box grows outwards by the
    // given pixels; a negative count draws it inside the rectangle.
    const double w = AppNormalizedRect::GetScreenWidth(), h = AppNormalizedRect::GetScreenHeight();
    M3DLinesDX::DrawRect(float(r.left * w - pixels), float(r.top * h - pixels), float(r.right * w + pixels),
                         float(r.bottom * h + pixels), red, green, blue, 255);
}

void AppViewLayoutEditorLayer::DrawPaletteLabels() const {
    if (!palette || !HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    const AppNormalizedRect p = palette->GetRect();
    const double w = AppNormalizedRect::GetScreenWidth(), h = AppNormalizedRect::GetScreenHeight();
    // The text height is a fortieth of the screen height but at least 8: 15 at 600 lines, 8 at
    // 200.
    const uint32_t pixels = uint32_t(std::max(8.0, h / 40));
    for (uint32_t i = 0; i < palette->GetChildrenCount() && i < std::size(kPaletteLabels); ++i) {
        const auto* button = dynamic_cast<const AppCtrlBitmapButton*>(palette->GetChild(i));
        if (button && button->HasPictures())
            continue;
        const AppNormalizedRect c = palette->GetChild(i)->GetRect();
        // A button's rectangle is relative to the palette, so it is scaled by the palette's size
        // and shifted by its corner: in a palette from 0 to 0.25, a button's left of 0.5 lies at
        // 0.125 on the screen.
        const AppNormalizedRect cell(p.left + c.left * p.Width(), p.top + c.top * p.Height(),
                                     p.left + c.right * p.Width(), p.top + c.bottom * p.Height());
        Outline(cell, -1, 120, 120, 160);
        if (!dialogdraw::HasFont(0, pixels))
            continue;
        double tw = 0, th = 0, lines = 0;
        M3DLinesDX::MeasureText(&tw, &th, &lines, kPaletteLabels[i], 0, pixels);
        M3DLinesDX::DrawText(kPaletteLabels[i], float((cell.left + cell.right) / 2 * w - tw / 2),
                             float((cell.top + cell.bottom) / 2 * h - th / 2), 200, 200, 230, 255, 0, pixels);
    }
}

void AppViewLayoutEditorLayer::Draw() {
    AppViewDialog::Draw();
    DrawPaletteLabels();
    if (previewMode)
        return;
    // Runs before the overlays are drawn, so a mode that begins now already shows in this frame,
    // and before the projector test, so dragging does not depend on a projector.
    CheckDrag();
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    for (uint32_t i = 0; i < GetChildrenCount(); ++i)
        if (auto* control = dynamic_cast<AppViewControl*>(GetChild(i));
            control && control != static_cast<AppViewControl*>(palette))
            Outline(control->GetRect(), 1, 255, 255, 255);
    if (bandSelecting) {
        const uint32_t now = RealTime().GetTime();
        // The first band only starts the clock; after that the colour flips between white and
        // green whenever more than 200 ms have passed.
        if (!blinkTimeSet) {
            blinkTimeSet = true;
            blinkTime = now;
        } else if (now - blinkTime > 200) {
            blinkOn = !blinkOn;
            blinkTime = now;
        }
        const AppNormalizedRect band(std::min(lastX, bandX), std::min(lastY, bandY), std::max(lastX, bandX),
                                     std::max(lastY, bandY));
        Outline(band, 0, blinkOn ? 0 : 255, 255, blinkOn ? 0 : 255);
    }
    if (resizing) {
        const double w = AppNormalizedRect::GetScreenWidth(), h = AppNormalizedRect::GetScreenHeight();
        // The mark reaches three pixel heights to each side of the handle. The same normalized
        // half is used across, so on a screen wider than it is high the mark is wider too: 8 by 6
        // pixels at 800 by 600.
        const double half = 3 * pixelHeight;
        M3DLinesDX::FillRect(float((handleX - half) * w), float((handleY - half) * h), float((handleX + half) * w),
                             float((handleY + half) * h), 255, 0, 0, 255);
    }
    // Drawn last and one pixel further out than the white outlines, so both stay visible. The
    // front control, the reference for aligning and sizing, is blue; the others are green.
    for (size_t i = 0; i < selection.size(); ++i)
        Outline(selection[i]->GetRect(), 2, 0, i == 0 ? 0 : 255, i == 0 ? 255 : 0);
}
