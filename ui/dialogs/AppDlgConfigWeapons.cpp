/*
 * Lists the adjustable controls in pages of nine rows and rebinds them through a second layer that
 * catches one input. A press on a cell goes from OnControlEvent to SelectCell, which asks for the
 * catch layer. When that layer is pushed, OnAppEvent starts its capture, and when it leaves,
 * OnAppEvent hands the caught input to Bind. The two layers share no state beyond the keyCatch
 * pointer, valid between those two events, while detectingInput holds back clicks, wheel and
 * Escape in the list. Positions on the page are index plus a row from 0 to 8, and cur is such a
 * row, not a list position.
 */
#include "ui/dialogs/AppDlgConfigWeapons.h"

#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "platform/input/InputDevice.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppEvent.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"
#include "ui/dialogs/AppCtrlStatic.h"

namespace {

// The comma expression runs both registrations while statics are initialised, and its value is the
// closing true. The constructors name the variable only so that it counts as used.
const bool registered =
    (AppRootView::SetLayerMaker(APPVIEW_CONTROL_BINDINGS, []() -> AppViewLayer* { return new AppDlgConfigWeapons; }),
     AppRootView::SetLayerMaker(APPVIEW_KEY_CATCH, []() -> AppViewLayer* { return new AppDlgConfigKeyCatch; }), true);

constexpr const char* kDefaultConfig = "Default.config";
constexpr const char* kUnbound = "???";
const ColorRGBA kNormal(0, 0, 0, 0);
const ColorRGBA kHighlight(128, 128, 128, 255);
// The warning colour of the line that says a control lost its input.
const ColorRGBA kTakenColour(255, 200, 80, 255);
// The arrows towards hidden rows: in the column headers' colour, in the
// margin right of the list, as high as a row.
constexpr uint32_t kArrowColour = 0xFFA0B4DCu;
const AppNormalizedRect kArrowUp(0.965, 0.21, 0.99, 0.27), kArrowDown(0.965, 0.746, 0.99, 0.806);

// The name after its "GIE_", "DIK_" or "JIE_" (names without one stay whole).
std::string WithoutPrefix(const char* name) {
    if (!name)
        return kUnbound;
    // Only the first underscore counts, and only at position 3: "DIK_SPACE" gives "SPACE", while a
    // second underscore further on stays in the text. A null name reads as unbound.
    const char* bar = std::strchr(name, '_');
    return bar && bar - name == 3 ? std::string(bar + 1) : std::string(name);
}

std::string KeyText(const AppUserInputBindings& b, int gie) {
    const int key = b.GetKey(gie);
    // Code 0 stands for no key, so it must not reach DikToString; JoystickText treats its code the
    // same way.
    return key ? WithoutPrefix(DikToString(key)) : kUnbound;
}

std::string JoystickText(const AppUserInputBindings& b, int gie) {
    const int jie = b.GetJoystickInput(gie);
    return jie ? WithoutPrefix(JieToString(jie)) : kUnbound;
}

// Gives null, with a trace, when the layout has no such control or has one of another type.
// Callers keep the null and test it at each use, so an incomplete layout loses cells but does not
// stop the dialog.
AppCtrlText* FindText(AppViewDialog* dialog, uint32_t id) {
    auto* text = dynamic_cast<AppCtrlText*>(dialog->FindControl(id));
    if (!text)
        Trace(TRACE_APP, "%s: no text control %u\n", dialog->GetLayerEnum() == APPVIEW_KEY_CATCH ? "DetectInput.dlg"
                                                                                                   : "config.dlg",
              id);
    return text;
}

void PostToInput(int message) {
    // Without a root view or an overlay the message is dropped. The catch layer's destructor also
    // comes through here, so the check must hold at any time in the layer's life.
    if (AppView::HasRootView())
        if (AppOverlay* overlay = AppView::GetAppManager()->GetScreenManager())
            overlay->PostToInput(message);
}

} // namespace

AppDlgConfigWeapons::AppDlgConfigWeapons() : AppViewDialog(APPVIEW_CONTROL_BINDINGS, AppNormalizedRect(0, 0, 1, 1)) {
    (void)registered;
    SetCursorVisible(true);
    TakeInput(GIE_DOWN);
    TakeInput(GIE_UP);
    TakeInput(GIE_PRIOR);
    TakeInput(GIE_NEXT);
    LoadLayout(LAYOUT_FILE);
    for (int row = 0; row < ROWS; ++row) {
        // The layout numbers its cells by column: row 4 has its name in control 34, its joystick
        // input in 44 and its key in 54. OnControlEvent turns the ids back into rows with the same
        // bases, so both places change together, and more than ten rows would make the ranges
        // overlap.
        names[row] = FindText(this, uint32_t(30 + row));
        joystick[row] = FindText(this, uint32_t(40 + row));
        keyboard[row] = FindText(this, uint32_t(50 + row));
        SetCellText(names[row], "");
        SetCellText(joystick[row], "");
        SetCellText(keyboard[row], "");
    }
    userFile = TheApplicationSettings().GetUserConfigFile();
    bindings.Clear();
    if (!bindings.LoadAdjustable(userFile)) {
        // Cleared again so that nothing a failed load may have read mixes with the defaults. The
        // defaults are then written under the player's file name.
        bindings.Clear();
        if (!bindings.LoadAdjustable(kDefaultConfig))
            Trace(TRACE_ALWAYS, "ConfigWeapons: no %s; every control shows unbound\n", kDefaultConfig);
        bindings.SaveAs(userFile);
    }
    for (int gie = 1; gie < GIE_MAX; ++gie) {
        // Axis events get no row, since the dialog binds keys and buttons only. The rows stand in
        // the order of the event numbers.
        if (!GieIsAdjustable(gie) || GieIsAxis(gie))
            continue;
        rows.push_back({gie, WithoutPrefix(GieToString(gie)), KeyText(bindings, gie), JoystickText(bindings, gie)});
    }
    RedrawPage();
}

AppDlgConfigWeapons::~AppDlgConfigWeapons() {
    rows.clear();
    SetCursorVisible(false);
}

void AppDlgConfigWeapons::SetCellText(AppCtrlText* cell, const std::string& text) {
    if (cell)
        cell->SetText(text);
}

void AppDlgConfigWeapons::BackToTheMenu() {
    // Once: a second click in the same frame would ask a second pop.
    if (leaving)
        return;
    // Stays set for the rest of the dialog's life, as the pop and the push of the menu have been
    // asked for together.
    leaving = true;
    RequestPopLayer(APPVIEW_CONTROL_BINDINGS);
    RequestPushLayer(APPVIEW_MAIN_MENU);
}

void AppDlgConfigWeapons::ShowSaveFailure() {
    SetCellText(FindText(this, TITLE), "CANNOT WRITE " + userFile);
}

void AppDlgConfigWeapons::RedrawPage() {
    // Stops at the end of the list without emptying the cells below it. Those cells keep the empty
    // text from the constructor, because index stays 0 while there are fewer than nine rows and a
    // longer list is clamped to full pages.
    for (int row = 0; row < ROWS && index + row < GetItemCount(); ++row) {
        const ConfigBindingInfo& info = rows[size_t(index + row)];
        SetCellText(names[row], info.name);
        SetCellText(joystick[row], info.joystick);
        SetCellText(keyboard[row], info.keyboard);
    }
    SetCellText(FindText(this, ROWS_SHOWN), RowsShownText(index, ROWS, GetItemCount()));
}

// Turns a position counted from 0 into numbers counted from 1: first 9, shown 9 and count 30 give
// "10-18 of 30". An empty list also gives the empty text, as first is 0 and nine rows cover it.
std::string AppDlgConfigWeapons::RowsShownText(int first, int shown, int count) {
    if (first == 0 && shown >= count)
        return std::string();
    const int last = std::min(first + shown, count);
    return std::to_string(first + 1) + "-" + std::to_string(last) + " of " + std::to_string(count);
}

void AppDlgConfigWeapons::Draw() {
    AppViewDialog::Draw();
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    float l, t, r, b;
    if (HasRowsAbove()) {
        // The tip is at the middle of the top edge and the base runs along the bottom. The shifts
        // split 0xFFA0B4DC into red 160, green 180 and blue 220; the top byte is not read, as
        // opacity is passed as 255.
        kArrowUp.GetScreenRect(&l, &t, &r, &b);
        // Corners clockwise on the screen, as the device draws them.
        M3DLinesDX::FillTriangle((l + r) / 2, t, r, b, l, b, kArrowColour >> 16 & 0xFF, kArrowColour >> 8 & 0xFF,
                                 kArrowColour & 0xFF, 255);
    }
    if (HasRowsBelow()) {
        kArrowDown.GetScreenRect(&l, &t, &r, &b);
        // The same shape turned over: the flat side on top, the tip at the middle of the bottom
        // edge, with the corners still running clockwise.
        M3DLinesDX::FillTriangle(l, t, r, t, (l + r) / 2, b, kArrowColour >> 16 & 0xFF, kArrowColour >> 8 & 0xFF,
                                 kArrowColour & 0xFF, 255);
    }
}

void AppDlgConfigWeapons::ScrollBy(int by) {
    // The upper limit is applied first and 0 last, because a list shorter than a page makes the
    // upper limit negative. With 30 rows, index 20 and a step of 3, the page stops at 21 instead
    // of 23.
    const int to = std::max(0, std::min(index + by, GetItemCount() - ROWS));
    if (to == index)
        return;
    // Must come before cur and index change, since Unhighlight finds the lit cells through cur.
    Unhighlight();
    if (cur != -1) {
        // cur moves against the page to stay on its control: with index 4 and cur 2 the control is
        // item 6, and after a scroll to index 5 cur is 1, still item 6. A result outside 0 to 8
        // has left the page and becomes -1, no selection.
        cur -= to - index;
        if (cur < 0 || cur >= ROWS)
            cur = -1;
    }
    index = to;
    RedrawPage();
    Highlight();
}

void AppDlgConfigWeapons::RefreshAll() {
    // Goes through all rows and not just the selected one, since a rebind can also change controls
    // on other pages.
    for (ConfigBindingInfo& info : rows) {
        info.keyboard = KeyText(bindings, info.gie);
        info.joystick = JoystickText(bindings, info.gie);
    }
    RedrawPage();
}

void AppDlgConfigWeapons::Highlight() {
    if (cur < 0 || cur >= ROWS)
        return;
    if (names[cur])
        names[cur]->SetFrame(true, 0, kHighlight);
    // A selected name lights only the name; a selected input cell lights both itself and the name
    // of its control.
    AppCtrlText* cell = mode == COLUMN_JOYSTICK ? joystick[cur] : mode == COLUMN_KEYBOARD ? keyboard[cur] : nullptr;
    if (cell)
        cell->SetFrame(true, 0, kHighlight);
}

void AppDlgConfigWeapons::Unhighlight() {
    if (cur < 0 || cur >= ROWS)
        return;
    // Clears all three cells of the row whatever the column, so it does not depend on mode.
    // Callers still have to run it before they change cur.
    for (AppCtrlText* cell : {names[cur], joystick[cur], keyboard[cur]})
        if (cell)
            cell->SetFrame(false, 0, kNormal);
}

void AppDlgConfigWeapons::OnControlEvent(uint32_t id, int code, int, double) {
    // While a catch is wanted or open, no press may move the selection, because Bind later reads
    // index and cur to find the control.
    if (detectingInput)
        return;
    if (code == CTRL_NOTIFY_CLICKED) {
        switch (id) {
        case BUTTON_SAVE:
            // Unwritten, the player's changes stay on the page to be saved
            // again or given up by Cancel.
            if (!bindings.Save()) {
                ShowSaveFailure();
                break;
            }
            BackToTheMenu();
            break;
        case BUTTON_CANCEL: BackToTheMenu(); break;
        case BUTTON_DEFAULTS:
            // The defaults replace the working copy and go to the player's file at once, without
            // waiting for Save, so a later Cancel does not bring the earlier bindings back.
            bindings.Clear();
            bindings.LoadAdjustable(kDefaultConfig);
            if (!bindings.SaveAs(userFile))
                ShowSaveFailure();
            RefreshAll();
            // An empty list of losers puts the layout's hint back, as an earlier "taken from" line
            // no longer fits the new bindings.
            ShowTaken({}, {});
            break;
        default: return;
        }
    } else if (code == CTRL_NOTIFY_PRESSED) {
        if (id >= 30 && id < 30 + ROWS)
            SelectCell(int(id) - 30, COLUMN_NAME);
        else if (id >= 40 && id < 40 + ROWS)
            SelectCell(int(id) - 40, COLUMN_JOYSTICK);
        else if (id >= 50 && id < 50 + ROWS)
            SelectCell(int(id) - 50, COLUMN_KEYBOARD);
        else
            return;
    } else {
        return;
    }
    Trace(TRACE_APP, "cur=%d   mode=%d   index=%d\n", cur, mode, index);
}

void AppDlgConfigWeapons::SelectCell(int row, int column) {
    if (row == cur && column == mode) {
        // The second click on a cell: catch the input for it.
        if (column != COLUMN_NAME && !detectingInput) {
            // The push is only a request, so detectingInput is set here and not when the layer
            // arrives; otherwise further presses in between could ask for a second catch. A
            // repeated press on a name does nothing.
            RequestPushLayer(APPVIEW_KEY_CATCH);
            detectingInput = true;
        }
        return;
    }
    // Cells below the end of a short list are empty and cannot be selected, which keeps index +
    // cur a valid position in rows.
    if (index + row >= GetItemCount())
        return;
    // The old row is cleared while cur still names it, and the new one is lit once cur and mode
    // are both set.
    Unhighlight();
    cur = row;
    mode = column;
    Highlight();
}

bool AppDlgConfigWeapons::OnInputEvent(AppEvent* event) {
    if (event->type == GIE_MOUSEZAXIS) {
        // The wheel's motion, a notch for every kWheelNotch (away from the
        // player: up the list); a fine wheel's steps add up to notches.
        if (detectingInput)
            return true;
        wheel += event->data.asInt;
        // Division rounds towards zero, so the remainder keeps its sign and both directions work
        // alike. Two steps of half a notch scroll nothing at first, then three rows together.
        // Positive motion is negated because a smaller index is further up the list.
        const int notches = wheel / plat::kWheelNotch;
        wheel -= notches * plat::kWheelNotch;
        ScrollBy(-notches * WHEEL_ROWS);
        return true;
    }
    if (!event->IsPress())
        return false;
    const int count = GetItemCount();
    switch (event->type) {
    case GIE_UP: ScrollBy(-1); break;
    case GIE_DOWN: ScrollBy(1); break;
    case GIE_PRIOR:
        index = index < ROWS ? 0 : index - ROWS;
        RedrawPage();
        break;
    case GIE_NEXT:
        // Stops at the last full page: with 30 rows, index 15 goes to 21, not 24. As in ScrollBy,
        // the outer max covers a list shorter than a page.
        index = std::max(0, std::min(index + ROWS, count - ROWS));
        RedrawPage();
        break;
    case GIE_ESCAPE:
        // As Cancel; while a catch is open, Escape is the catch's to give up.
        if (!detectingInput)
            BackToTheMenu();
        break;
    default: break;
    }
    // Every press is consumed, including those the switch does not handle; releases were given
    // back above.
    return true;
}

bool AppDlgConfigWeapons::OnAppEvent(AppEvent* event) {
    if (event->type == APPEVENT_LAYER_PUSHED) {
        auto* layer = static_cast<AppViewLayer*>(event->data.asPointer);
        if (!layer || layer->GetLayerEnum() != APPVIEW_KEY_CATCH)
            return false;
        keyCatch = dynamic_cast<AppDlgConfigKeyCatch*>(layer);
        // Starts the capture only for a catch this dialog has asked for, and only while a row is
        // selected, since that row's name is shown in the box.
        if (!detectingInput || !keyCatch || cur < 0 || index + cur >= GetItemCount()) {
            Trace(TRACE_ALWAYS, "ConfigWeapons: a key catch nobody asked for\n");
            keyCatch = nullptr;
            return false;
        }
        const std::string& name = rows[size_t(index + cur)].name;
        // mode is the key or the joystick column here, as SelectCell opens no catch for a name.
        if (mode == COLUMN_KEYBOARD)
            keyCatch->StartKeyboardCapture(name);
        else
            keyCatch->StartJoystickCapture(name);
        return true;
    }
    if (event->type == APPEVENT_LAYER_LEAVING) {
        auto* layer = static_cast<AppViewLayer*>(event->data.asPointer);
        if (!layer || layer->GetLayerEnum() != APPVIEW_KEY_CATCH)
            return false;
        // Binds only when the leaving layer is the one that was started and it holds an input;
        // after Escape IsCaptured is false and the bindings stay as they were.
        if (keyCatch && keyCatch == layer && keyCatch->IsCaptured() && cur >= 0 && index + cur < GetItemCount())
            Bind(keyCatch->GetCaught());
        // Reset whether or not something was bound, so that the list answers again. The pointer is
        // dropped because the layer is on its way out.
        detectingInput = false;
        keyCatch = nullptr;
        return true;
    }
    return false;
}

void AppDlgConfigWeapons::Bind(InputDescriptor caught) {
    const int gie = rows[size_t(index + cur)].gie;
    // Tried on a copy: an event that cannot take the input keeps every
    // binding, and so do the events that held the input before.
    AppUserInputBindings changed = bindings;
    // The input is taken from its holders first and given to the chosen control next, so that it
    // ends up with one control only.
    changed.RemoveBindingsTo(caught);
    if (!changed.UpdateBinding(gie, caught)) {
        Trace(TRACE_ALWAYS, "ConfigWeapons: %s holds two other inputs; nothing changed\n", GieToString(gie));
        return;
    }
    // The losers are looked up in the old bindings, as the changed copy no longer shows who held
    // the input.
    std::vector<int> losers;
    for (int other = GIE_INVALID + 1; other < GIE_MAX; ++other)
        if (other != gie && bindings.IsBoundTo(other, caught))
            losers.push_back(other);
    // Comes before the two calls below: RefreshAll reads its texts from bindings, and ShowTaken
    // asks bindings what each loser has left.
    bindings = changed;
    RefreshAll();
    ShowTaken(caught, losers);
}

// The control that lost the input may be pages away: the line under the
// list names it, and says when it is left with nothing on that device.
void AppDlgConfigWeapons::ShowTaken(InputDescriptor input, const std::vector<int>& losers) {
    AppCtrlText* hint = FindText(this, HINT);
    if (!hint)
        return;
    // The layout's text and colour are kept before the first change, so that they can be put back
    // later.
    if (hintText.empty()) {
        hintText = hint->GetText();
        hintColour = hint->textColour;
    }
    if (losers.empty()) {
        hint->SetText(hintText);
        hint->textColour = hintColour;
        return;
    }
    const bool keyboard = input.device == DEVICE_KEYBOARD;
    std::string said = WithoutPrefix(keyboard ? DikToString(input.data) : JieToString(input.data)) + " taken from ";
    bool leftWithNone = false;
    for (size_t i = 0; i < losers.size(); ++i) {
        said += (i ? " and " : "") + WithoutPrefix(GieToString(losers[i]));
        // Asks only about the device of the lost input: a control that loses its last key counts
        // as left with none even if it still has a joystick button. One such loser is enough to
        // add the closing words.
        leftWithNone |= (keyboard ? bindings.GetKey(losers[i]) : bindings.GetJoystickInput(losers[i])) == 0;
    }
    if (leftWithNone)
        said += keyboard ? " (no key left)" : " (no button left)";
    hint->SetText(said);
    hint->textColour = kTakenColour;
    Trace(TRACE_APP, "ConfigWeapons: %s\n", said.c_str());
}

AppDlgConfigKeyCatch::AppDlgConfigKeyCatch() : AppViewDialog(APPVIEW_KEY_CATCH, AppNormalizedRect(0, 0, 1, 1)) {
    (void)registered;
    LoadLayout(LAYOUT_FILE);
    label = FindText(this, 0);
    gieText = FindText(this, 1);
    descText = FindText(this, 2);
    for (const char* file : FIXED_BINDINGS) {
        AppUserInputBindings fixed;
        if (!fixed.Load(file))
            continue;
        // Collects both slots of each event from the files the game's layers read. A file that
        // does not load adds nothing, so its inputs are not refused.
        for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie)
            for (int slot = 0; slot < 2; ++slot) {
                const int device = fixed.GetBindingDevice(gie, slot);
                const int code = device == DEVICE_KEYBOARD   ? fixed.GetKeyCode(gie, slot)
                                 : device == DEVICE_JOYSTICK ? fixed.GetJoystickCode(gie, slot)
                                 : device == DEVICE_MOUSE    ? fixed.GetMouseCode(gie, slot)
                                                             : 0;
                // Device 0 marks an empty slot; kept, it would be an entry for no input at all.
                if (device)
                    fixedInputs.push_back({InputDescriptor{device, code}, gie});
            }
    }
}

int AppDlgConfigKeyCatch::FixedOwner(InputDescriptor input) const {
    // The first match wins, so for an input in both files the event from combat.cfg is the one
    // named.
    for (const auto& [desc, gie] : fixedInputs)
        if (desc.device == input.device && desc.data == input.data)
            return gie;
    return GIE_INVALID;
}

// Detection is switched off here and not in Close, so it ends however the layer goes, even if no
// capture was started.
AppDlgConfigKeyCatch::~AppDlgConfigKeyCatch() { PostToInput(USER_MSG_DETECT_OFF); }

void AppDlgConfigKeyCatch::Show(AppCtrlText* text, const std::string& s) {
    if (text)
        text->SetText(s);
}

void AppDlgConfigKeyCatch::StartKeyboardCapture(const std::string& name) {
    // StartJoystickCapture leaves this false, and OnAppEvent then passes over keys other than
    // Escape.
    acceptKeyboard = true;
    prompt = "Press desired key...";
    Show(label, prompt);
    Show(gieText, name);
    Show(descText, kUnbound);
    PostToInput(USER_MSG_DETECT_MODE_1);
}

void AppDlgConfigKeyCatch::StartJoystickCapture(const std::string& name) {
    prompt = "Press joystick button...";
    Show(label, prompt);
    Show(gieText, name);
    Show(descText, kUnbound);
    PostToInput(USER_MSG_DETECT_MODE_2);
}

bool AppDlgConfigKeyCatch::OnInputEvent(AppEvent* event) {
    if (event->type == GIE_ENTER && event->IsPress())
        Close();
    // All input stops here, so the list below does not scroll while the catch is open. Enter
    // closes early: with an input already caught it is still bound, without one nothing changes.
    return true;
}

bool AppDlgConfigKeyCatch::OnAppEvent(AppEvent* event) {
    if (event->type != APPEVENT_KEY_CAUGHT)
        return false;
    const InputDescriptor input{event->data.ints[0], event->data.ints[1]};
    // Tested before acceptKeyboard, so Escape also ends a joystick catch. It drops an input caught
    // earlier during the delay.
    if (input.device == DEVICE_KEYBOARD && input.data == DIK_ESCAPE) {
        // Escape cancels and may not be bound.
        captured = false;
        Close();
        return true;
    }
    if (input.device == DEVICE_KEYBOARD) {
        // A key that is not wanted is consumed without a word, and the catch goes on waiting.
        if (!acceptKeyboard || !DikIsBindable(input.data))
            return true;
        Show(descText, WithoutPrefix(DikToString(input.data)));
    } else if (input.device == DEVICE_JOYSTICK) {
        Show(descText, WithoutPrefix(JieToString(input.data)));
    } else {
        Trace(TRACE_ALWAYS, "KeyCatch: input of device %d ignored\n", int(input.device));
        return true;
    }
    // The test relies on GIE_INVALID being 0, the answer for an input that no fixed file uses.
    if (const int owner = FixedOwner(input)) {
        // The game's layer would keep the input and the control would have
        // none: refused, with the reason, and the catch goes on.
        const std::string name = WithoutPrefix(input.device == DEVICE_KEYBOARD ? DikToString(input.data)
                                                                               : JieToString(input.data));
        // On two lines: in one, a long key and control name run past the box.
        Show(label, name + " is for\n" + WithoutPrefix(GieToString(owner)));
        Show(descText, kUnbound);
        Trace(TRACE_APP, "KeyCatch: %s belongs to %s; not offered\n", name.c_str(), GieToString(owner));
        return true;
    }
    // Brings the prompt back in case a refusal has replaced it. Until the layer is gone a further
    // input takes the place of this one and starts the delay anew.
    Show(label, prompt);
    caught = input;
    captured = true;
    closeTime = RealTime().GetTime();
    closeDelay = CLOSE_DELAY_MS;
    closeTimeSet = true; // a catch at the clock's 0 still closes
    return true;
}

void AppDlgConfigKeyCatch::CheckCloseTime() {
    // The delay has to be exceeded, not just reached: caught at 1000, the layer stays at 1700 and
    // closes at 1701.
    if (closeTimeSet && RealTime().GetTime() - closeTime > closeDelay) {
        closeTimeSet = false;
        Close();
    }
}

void AppDlgConfigKeyCatch::Close() {
    // Enter, Escape and the delay may all come before the pop is applied.
    if (!closing)
        RequestPopLayer(APPVIEW_KEY_CATCH);
    closing = true;
}

void AppDlgConfigKeyCatch::Draw() {
    if (HasProjector3D()) {
        M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
        float x1, y1, x2, y2;
        AppNormalizedRect(0.33, 0.35, 0.67, 0.6).GetScreenRect(&x1, &y1, &x2, &y2);
        M3DLinesDX::FillRectColor(x1, y1, x2, y2, BOX_COLOUR);
    }
    // Outside the projector check, so the delay also runs out when nothing can be drawn. As Draw
    // drives it, the layer closes on the first frame after the delay.
    CheckCloseTime();
}
