/*
 * Routes input from a dialog down into its controls and carries their notifications back up. Mouse
 * events descend level by level, with the point converted to each control's own units on the way,
 * while characters go straight to the focus. Direct controls are held twice, in the child list for
 * order and in a map for lookup by identifier, and attaching and removing must change both. The
 * focus and the capture are bare pointers, so the removal methods call ForgetControl before the
 * child leaves. A control's position array is the storage for its layout key, copied to and from
 * the live rectangle by ApplyParameters and PrepareParameters.
 */
#include "ui/dialogs/AppViewDialog.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppManager.h"

namespace {

// The dialog a control belongs to, or null when its parents lead nowhere.
AppViewDialog* DialogAbove(const AppView* parent) {
    while (parent) {
        if (auto* dialog = dynamic_cast<const AppViewDialog*>(parent))
            return const_cast<AppViewDialog*>(dialog);
        auto* control = dynamic_cast<const AppViewControl*>(parent);
        if (!control)
            return nullptr;
        // Only controls know their parent, so the climb can pass through nothing else; it stops at
        // the nearest dialog.
        parent = control->GetParent();
    }
    return nullptr;
}

// True when `inner` is `outer` or one of the controls inside it.
bool IsWithin(const AppViewControl* inner, const AppView* outer) {
    // `outer` is only compared by address, so it may be any view, not just a control.
    for (const AppView* v = inner; v;) {
        if (v == outer)
            return true;
        auto* control = dynamic_cast<const AppViewControl*>(v);
        v = control ? control->GetParent() : nullptr;
    }
    return false;
}

} // namespace

AppViewDialog::AppViewDialog(AppViewEnum ave, const AppNormalizedRect& r)
    : AppViewLayer(ave, "Dialog", "layout.cfg", r, ColorRGBA(0, 0, 0, 255)) {
    for (int gie : {GIE_ENTER, GIE_ESCAPE, GIE_TAB, GIE_MOUSELEFTCLICK, GIE_MOUSERIGHTCLICK, GIE_MOUSEXAXIS,
                    GIE_MOUSEYAXIS, GIE_MOUSEZAXIS, GIE_ALPHABETIC, GIE_NUMERIC, GIE_SPECIALCHARS, GIE_BACKSPACE,
                    GIE_SPACE})
        TakeInput(gie);
}

AppViewDialog::~AppViewDialog() {
    // Drops the pointers and deletes no control. Once this body ends, virtual calls made by the
    // base destructors no longer reach this class's RemoveChild.
    controls.clear();
    focus = capture = nullptr;
}

void AppViewDialog::GetMousePosition(double* x, double* y) { GetAppManager()->GetMousePosition(x, y); }

void AppViewDialog::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput()) {
        OnAppEvent(event);
    } else {
        switch (event->type) {
        case GIE_TAB:
            // A stroke is a press and a release: the focus moves once, on the press.
            if (event->IsPress() && GetChildrenCount() >= 2)
                MoveFocusOn();
            break;
        case GIE_SPACE:
            // A zero value types nothing. A nonzero one is overwritten with the character code,
            // because HandleChar reads the character from the event's data.
            if (event->data.asInt != 0) {
                event->data.asInt = ' ';
                HandleChar(event);
            }
            break;
        case GIE_BACKSPACE:
            if (event->data.asInt != 0) {
                event->data.asInt = '\b';
                HandleChar(event);
            }
            break;
        case GIE_ALPHABETIC:
        case GIE_NUMERIC:
        case GIE_SPECIALCHARS: HandleChar(event); break;
        case GIE_MOUSEXAXIS:
        case GIE_MOUSEYAXIS: HandleMouseMove(event); break;
        case GIE_MOUSELEFTCLICK:
        case GIE_MOUSERIGHTCLICK: HandleMouseButton(event); break;
        default: OnInputEvent(event); break;
        }
    }
    // Consumed whatever the handlers answered, even when no control took the input.
    event->MarkConsumed();
}

// The Tab case calls this only with at least two children, so the modulus below is never zero.
void AppViewDialog::MoveFocusOn() {
    const int index = focus ? IndexOf(focus) : -1;
    AppViewControl* next;
    if (index < 0) {
        next = dynamic_cast<AppViewControl*>(GetChild(0));
    } else {
        focus->KillFocus();
        // Wraps round: with three children and the focus at index 2, (2 + 1) % 3 gives 0. A child
        // that is not a control casts to null and leaves the dialog without a focus.
        next = dynamic_cast<AppViewControl*>(GetChild((uint32_t(index) + 1) % GetChildrenCount()));
    }
    focus = next;
    if (focus)
        focus->SetFocus();
}

void AppViewDialog::HandleChar(AppEvent* event) {
    // Only the low byte is the character: 0x141 would give 0x41, 'A'.
    const char ch = char(event->data.asInt & 0xFF);
    if (OnChar(ch) || (focus && focus->OnChar(ch)))
        event->MarkConsumed();
}

void AppViewDialog::HandleMouseMove(AppEvent* event) {
    // The dialog holds the mouse axes, so the system layer never sees them:
    // the cursor follows the motion here.
    if (HasRootView()) {
        if (event->type == GIE_MOUSEXAXIS)
            GetAppManager()->UpdateMouseCursor(event->data.asInt, 0);
        else
            GetAppManager()->UpdateMouseCursor(0, event->data.asInt);
    }
    // Read after the cursor update, so that the handlers get the position this motion led to.
    double x, y;
    GetMousePosition(&x, &y);
    if (OnMouseMove(x, y))
        return;
    // No hit test here: the holder follows the mouse even outside its rectangle, so its local
    // coordinates can lie outside 0..1.
    if (capture) {
        capture->ToLocalFromDialog(&x, &y);
        capture->OnMouseMove(x, y);
        return;
    }
    for (uint32_t i = 0; i < GetChildrenCount(); ++i) {
        AppViewControl* control = dynamic_cast<AppViewControl*>(GetChild(i));
        if (control && control->HandleMouseMove(x, y))
            break;
    }
}

void AppViewDialog::HandleMouseButton(AppEvent* event) {
    double x, y;
    GetMousePosition(&x, &y);
    if (OnMouseButton(event, x, y))
        return;
    if (capture) {
        // Only the left button goes on while a control holds the mouse.
        if (event->type != GIE_MOUSELEFTCLICK)
            return;
        // The release reaches the holder wherever the mouse is, which lets it tell a release over
        // itself from one elsewhere.
        capture->ToLocalFromDialog(&x, &y);
        if (capture->OnLeftButton(event->IsPress(), x, y))
            event->MarkConsumed();
        return;
    }
    // Where controls overlap, the earlier child wins; later ones are not asked once a control
    // reports the point as its own.
    for (uint32_t i = 0; i < GetChildrenCount(); ++i) {
        AppViewControl* control = dynamic_cast<AppViewControl*>(GetChild(i));
        if (control && control->HandleMouseButton(event, x, y))
            break;
    }
}

void AppViewDialog::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    float x1, y1, x2, y2;
    rect.GetScreenRect(&x1, &y1, &x2, &y2);
    M3DLinesDX::FillRectColor(x1, y1, x2, y2, 0xFF000000u);
}

void AppViewDialog::OnControlEvent(uint32_t, int, int, double) {}
bool AppViewDialog::OnMouseButton(AppEvent*, double, double) { return false; }
bool AppViewDialog::OnMouseMove(double, double) { return false; }
bool AppViewDialog::OnInputEvent(AppEvent*) { return false; }
bool AppViewDialog::OnChar(char) { return false; }
bool AppViewDialog::OnAppEvent(AppEvent*) { return false; }

bool AppViewDialog::LoadLayout(const std::string& fileName) {
    DialogParser parser(this, fileName);
    return parser.Parse();
}

bool AppViewDialog::SaveLayout(const std::string& fileName) {
    DialogParser parser(this, fileName);
    return parser.Write();
}

bool AppViewDialog::AttachControl(AppViewControl* control) {
    ASSERT(control);
    // The identifier is read once, here, and becomes the map key. Both refusals come before any
    // change, so a refused control is neither in the map nor a child.
    const uint32_t id = control->GetID();
    if (id > DialogParser::MAX_CONTROL_ID) {
        LayoutTrace("AppViewDialog::AttachControl() - control id %u is above %u, not attached.\n", id,
                    DialogParser::MAX_CONTROL_ID);
        return false;
    }
    if (controls.count(id)) {
        LayoutTrace("AppViewDialog::AttachControl() - Tried to attach a control to an ID that is already "
                    "assigned: %u\n", id);
        return false;
    }
    controls[id] = control;
    AddChild(control);
    return true;
}

// Clears the dialog's pointers only; the control gets no KillFocus call.
void AppViewDialog::ForgetControl(const AppView* view) {
    if (focus && IsWithin(focus, view))
        focus = nullptr;
    if (capture && IsWithin(capture, view))
        capture = nullptr;
}

bool AppViewDialog::RemoveChild(AppView* view) {
    ASSERT(view);
    ForgetControl(view);
    // Searched by pointer, since a view has no identifier and a control's may have changed since
    // it was attached. A view that is not in the map leaves it untouched.
    for (auto it = controls.begin(); it != controls.end(); ++it)
        if (it->second == view) {
            controls.erase(it);
            break;
        }
    return AppViewLayer::RemoveChild(view);
}

AppView* AppViewDialog::RemoveChildAt(int index) {
    // The view must be looked up before the base call, after which the index no longer names it.
    if (AppView* view = GetChild(uint32_t(index))) {
        ForgetControl(view);
        for (auto it = controls.begin(); it != controls.end(); ++it)
            if (it->second == view) {
                controls.erase(it);
                break;
            }
    }
    return AppViewLayer::RemoveChildAt(index);
}

bool AppViewDialog::RemoveControl(AppViewControl* control) {
    ASSERT(control);
    auto it = controls.find(control->GetID());
    // Worked out before RemoveChild, which erases the entry and invalidates `it`. The removal is
    // attempted even when the map does not hold the control under its present identifier.
    const bool held = it != controls.end() && it->second == control;
    RemoveChild(control);
    return held;
}

bool AppViewDialog::RemoveControl(uint32_t id) {
    AppViewControl* control = FindControl(id);
    return control && RemoveControl(control);
}

AppViewControl* AppViewDialog::FindControl(uint32_t id) const {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : it->second;
}

// The index counts children in order and is not an identifier.
AppViewControl* AppViewDialog::GetControl(int index) const {
    AppViewControl* control = index >= 0 ? dynamic_cast<AppViewControl*>(GetChild(uint32_t(index))) : nullptr;
    ASSERT_MSG(control, "pControl");
    return control;
}

uint32_t AppViewDialog::GetControlId(const AppViewControl* control) const {
    // Answers with the key used at attachment, which can differ from GetID() if the control's
    // identifier was rewritten through its ID parameter.
    for (const auto& [id, c] : controls)
        if (c == control)
            return id;
    // Zero is also a valid identifier, so this answer alone does not prove that the control is
    // absent.
    return 0;
}

// Looks at direct children only and does not descend. Inert controls are found too, unlike in the
// mouse routing.
AppViewControl* AppViewDialog::FindControlAt(double x, double y) const {
    for (uint32_t i = 0; i < GetChildrenCount(); ++i) {
        AppViewControl* control = dynamic_cast<AppViewControl*>(GetChild(i));
        if (control && control->HitTest(x, y))
            return control;
    }
    return nullptr;
}

// Null clears the focus. The old control is told first, while GetFocusControl still names it;
// giving the focus to its present holder calls KillFocus and then SetFocus, so it ends focused.
AppViewControl* AppViewDialog::SetFocusControl(AppViewControl* control) {
    AppViewControl* previous = focus;
    if (previous)
        previous->KillFocus();
    focus = control;
    if (focus)
        focus->SetFocus();
    return previous;
}

void AppViewDialog::SetFocus(uint32_t id) {
    // The identifier must belong to an attached control; an unknown one trips the assertion.
    AppViewControl* newFocus = FindControl(id);
    ASSERT(newFocus);
    SetFocusControl(newFocus);
}

// Neither control is told of the change. The previous holder is returned so that a caller can put
// it back.
AppViewControl* AppViewDialog::SetCapture(AppViewControl* control) {
    AppViewControl* previous = capture;
    capture = control;
    return previous;
}

AppViewControl* AppViewDialog::ReleaseCapture() {
    AppViewControl* previous = capture;
    capture = nullptr;
    return previous;
}

void AppViewDialog::SetControlData(AppViewControl* control, uint32_t value) {
    ASSERT(control);
    control->SetUserValue(value);
}

void AppViewDialog::SetControlData(uint32_t id, uint32_t value) {
    // An unknown identifier is ignored.
    if (AppViewControl* control = FindControl(id))
        control->SetUserValue(value);
}

void AppViewDialog::BroadcastFlag(bool flag) {
    for (uint32_t i = 0; i < GetChildrenCount(); ++i)
        if (AppViewControl* control = dynamic_cast<AppViewControl*>(GetChild(i)))
            control->Reserved2(flag);
}

// ---- the control base ----

AppViewControl::AppViewControl(AppView* parent, AppControlType type)
    : AppViewGroup(AppNormalizedRect(0, 0, 1, 1)), parent(parent), id(0), type(type) {}

// The parent is only remembered here; the control joins the dialog's map and children through
// AttachControl.
AppViewControl::AppViewControl(AppView* parent, uint32_t id, const AppNormalizedRect& r, AppControlType type)
    : AppViewGroup(r), parent(parent), id(id), type(type) {}

bool AppViewControl::RemoveChild(AppView* view) {
    // The focus may lie several levels below `view`, and the dialog finds that out by climbing
    // parents, so it is asked before the child is taken out.
    if (AppViewDialog* dialog = DialogAbove(parent))
        dialog->ForgetControl(view);
    return AppViewGroup::RemoveChild(view);
}

AppView* AppViewControl::RemoveChildAt(int index) {
    AppViewDialog* dialog = DialogAbove(parent);
    if (AppView* view = GetChild(uint32_t(index)); view && dialog)
        dialog->ForgetControl(view);
    return AppViewGroup::RemoveChildAt(index);
}

bool AppViewControl::HitTest(double x, double y) const {
    // Controls that share an edge both contain it: with one ending at 0.5 and the next starting
    // there, a point at 0.5 goes to the earlier child.
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

// The tokens hold pointers to the members, so parsed values land directly in the control, which
// must outlive their use.
void AppViewControl::ExportParameters(DialogParser* parser) {
    auto* t = new ParserToken("TAG");
    t->AddParameter(PARAM_STRING, &tag);
    parser->AddToken(t);
    t = new ParserToken("ID");
    t->AddParameter(PARAM_DWORD, &id);
    parser->AddToken(t);
    t = new ParserToken("POSITION");
    // The key's order is left, right, top, bottom, unlike the array's. Values 0.1 0.4 0.2 0.3 fill
    // the array as left 0.1, top 0.2, right 0.4, bottom 0.3.
    t->AddParameter(PARAM_DOUBLE, &position[0]);
    t->AddParameter(PARAM_DOUBLE, &position[2]);
    t->AddParameter(PARAM_DOUBLE, &position[1]);
    t->AddParameter(PARAM_DOUBLE, &position[3]);
    parser->AddToken(t);
}

void AppViewControl::PrepareParameters(bool saving) {
    if (!saving)
        return;
    position[0] = rect.left;
    position[1] = rect.top;
    position[2] = rect.right;
    position[3] = rect.bottom;
}

// Every check comes before SetRect, so a refused position leaves the live rectangle as it was.
// `error` may be null.
bool AppViewControl::ApplyParameters(bool saving, std::string* error) {
    if (saving)
        return true;
    // Far outside its parent a control's pixels would leave the integers.
    constexpr double kFar = 1000;
    // Written as a negated range test so that a NaN, for which every comparison is false, is
    // refused as well.
    for (double v : position)
        if (!(v >= -kFar && v <= kFar)) {
            if (error)
                *error = "a POSITION value out of range";
            return false;
        }
    // Equal edges pass, so a control may have no width or height; ToLocal allows for that.
    if (position[0] > position[2] || position[1] > position[3]) {
        if (error)
            *error = "a POSITION whose edges cross";
        return false;
    }
    SetRect(AppNormalizedRect(position[0], position[1], position[2], position[3]));
    return true;
}

bool AppViewControl::HandleMouseMove(double x, double y) {
    // An inert control counts as not being there: its children are skipped too, and the search
    // goes on to the next sibling.
    if (!HitTest(x, y) || inert)
        return false;
    const bool mapped = AppNormalizedRect::HasRectStack();
    // Makes this control's rectangle the current mapping while the children and handlers run. The
    // Pop below must match it, so nothing between the two may return early.
    if (mapped)
        rect.Push();
    ToLocal(&x, &y);
    bool taken = false;
    // Children get the point in this control's units. The control's own handler runs only when no
    // child lies under the mouse.
    for (uint32_t i = 0; i < GetChildrenCount() && !taken; ++i)
        if (AppViewControl* child = dynamic_cast<AppViewControl*>(GetChild(i)))
            taken = child->HandleMouseMove(x, y);
    if (!taken)
        OnMouseMove(x, y);
    if (mapped)
        AppNormalizedRect::Pop();
    return true;
}

bool AppViewControl::HandleMouseButton(AppEvent* event, double x, double y) {
    if (!HitTest(x, y) || inert)
        return false;
    const bool mapped = AppNormalizedRect::HasRectStack();
    if (mapped)
        rect.Push();
    ToLocal(&x, &y);
    bool taken = false;
    for (uint32_t i = 0; i < GetChildrenCount() && !taken; ++i)
        if (AppViewControl* child = dynamic_cast<AppViewControl*>(GetChild(i)))
            taken = child->HandleMouseButton(event, x, y);
    if (!taken) {
        // The dialog sends only the two button types here, so whatever is not the left button is
        // the right one.
        const bool accepted = event->type == GIE_MOUSELEFTCLICK ? OnLeftButton(event->IsPress(), x, y)
                                                                : OnRightButton(event->IsPress(), x, y);
        if (accepted)
            event->MarkConsumed();
    }
    if (mapped)
        AppNormalizedRect::Pop();
    return true;
}

void AppViewControl::OnChildNotify(uint32_t, int, int, double) {}
bool AppViewControl::OnMouseMove(double, double) { return false; }
bool AppViewControl::OnLeftButton(bool, double, double) { return false; }
bool AppViewControl::OnRightButton(bool, double, double) { return false; }
bool AppViewControl::OnChar(char) { return false; }

void AppViewControl::NotifyParent(int code, int value, double dvalue) {
    if (auto* dialog = dynamic_cast<AppViewDialog*>(parent)) {
        dialog->OnControlEvent(id, code, value, dvalue);
        return;
    }
    // A parent that is not a dialog must be a control, which gets the notification in
    // OnChildNotify and decides whether to pass it on.
    auto* control = dynamic_cast<AppViewControl*>(parent);
    ASSERT_MSG(control, "pCtrl");
    control->OnChildNotify(id, code, value, dvalue);
}

AppViewDialog* AppViewControl::GetDialog() const {
    AppViewDialog* dialog = DialogAbove(parent);
    ASSERT_MSG(dialog, "pCtrl");
    return dialog;
}

void AppViewControl::ToLocal(double* x, double* y) const {
    // With left 0.2 and right 0.6, an x of 0.3 becomes 0.1 / 0.4 = 0.25. A zero width or height
    // gives 0 instead of a division by zero.
    const double w = rect.Width(), h = rect.Height();
    *x = w != 0 ? (*x - rect.left) / w : 0;
    *y = h != 0 ? (*y - rect.top) / h : 0;
}

// The inverse of ToLocal: with the same edges, 0.25 goes back to 0.25 * 0.4 + 0.2 = 0.3.
void AppViewControl::ToParent(double* x, double* y) const {
    *x = *x * rect.Width() + rect.left;
    *y = *y * rect.Height() + rect.top;
}

void AppViewControl::ToLocalFromDialog(double* x, double* y) const {
    // The outermost control converts first, since each rectangle is in its parent's units. With an
    // outer control over 0..0.5 and an inner one over 0.5..1 of it, 0.375 becomes 0.75 and then
    // 0.5.
    if (auto* outer = dynamic_cast<const AppViewControl*>(parent))
        outer->ToLocalFromDialog(x, y);
    ToLocal(x, y);
}

uint32_t AppViewControl::CharPixels(double fontSize) {
    const double pixels = AppNormalizedRect::NormalizedToScreenHeight(fontSize);
    // The negated test also turns a NaN into 0.
    if (!(pixels > 0))
        return 0;
    // The limit is tested before the cast, because converting a double too large for the integer
    // is undefined. Fractions are cut off: 12.9 gives 12.
    return pixels >= MAX_CHAR_PIXELS ? MAX_CHAR_PIXELS : uint32_t(pixels);
}
