/*
 * Two dialogs of the layout editor: one takes a name and has the editor load or save under it, the
 * other edits the parameters of a single control. In the second, Open exports the control into the
 * parser's tokens, ShowKey lists one token's parameters, ShowParameter puts one into the edit box,
 * and SetValue writes it back and applies it to the control. The key pointer refers to a token
 * held by the parser, so it must be dropped whenever the tokens are cleared. Both dialogs use
 * their leaving flag to ask for the pop only once.
 */
#include "ui/dialogs/AppDlgLayout.h"

#include "foundation/Assert.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppEvent.h"
#include "ui/dialogs/AppCtrlEdit.h"
#include "ui/dialogs/AppCtrlList.h"
#include "ui/dialogs/AppCtrlStatic.h"
#include "ui/dialogs/DialogParser.h"
#include "ui/layers/AppViewLayoutEditorLayer.h"

namespace {

// Gives SetLayerMaker a plain function for each dialog class; every call makes a new layer.
template <class Dialog>
AppViewLayer* Make() {
    return new Dialog;
}

const bool registered = (AppRootView::SetLayerMaker(APPVIEW_LAYOUT_LOAD_SAVE, &Make<AppDlgLayoutLoadSave>),
                         AppRootView::SetLayerMaker(APPVIEW_LAYOUT_PROPERTIES, &Make<AppDlgLayoutProperties>), true);

// The editor's own keys stop here: the editor below must not delete or
// move a control while one of its dialogs is open over it.
void KeepTheEditorsKeys(AppViewLayer* layer) {
    for (int gie : {GIE_LEFT, GIE_RIGHT, GIE_DOWN, GIE_UP, GIE_DELETE})
        layer->TakeInput(gie);
}

void Fill(double l, double t, double r, double b, unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    // Takes the corners as fractions of the screen and scales them to its size: on a width of
    // 1000, a left edge of 0.33 lies at 330.
    const double w = AppNormalizedRect::GetScreenWidth(), h = AppNormalizedRect::GetScreenHeight();
    M3DLinesDX::FillRect(float(l * w), float(t * h), float(r * w), float(b * h), red, green, blue, alpha);
}

} // namespace

// ---- AppDlgLayoutLoadSave ----

AppDlgLayoutLoadSave::AppDlgLayoutLoadSave() : AppViewDialog(APPVIEW_LAYOUT_LOAD_SAVE, AppNormalizedRect(0, 0, 1, 1)) {
    (void)registered;
    KeepTheEditorsKeys(this);
    LoadLayout(LAYOUT_FILE);
    if (AppViewControl* edit = FindControl(EDIT_NAME))
        SetFocusControl(edit);
    else
        LayoutTrace("%s: no name box %u\n", LAYOUT_FILE, EDIT_NAME);
}

void AppDlgLayoutLoadSave::Draw() { Fill(0.33, 0.4, 0.67, 0.6, 50, 0, 0, 215); }

void AppDlgLayoutLoadSave::SetEditorAndName(AppViewLayoutEditorLayer* e, const std::string& name) {
    editor = e;
    // The last name, selected: typing gives a new one, Enter takes it.
    if (auto* edit = dynamic_cast<AppCtrlEdit*>(FindControl(EDIT_NAME))) {
        edit->SetText(name);
        edit->SelectAll();
    }
}

void AppDlgLayoutLoadSave::OnControlEvent(uint32_t id, int code, int, double) {
    // Once the pop has been asked for, further clicks are ignored, so a second Enter cannot load
    // or save again.
    if (code != CTRL_NOTIFY_CLICKED || leaving)
        return;
    // Only OK calls the editor. A click from any other control falls through to the pop and closes
    // the box with nothing loaded or saved.
    if (id == BUTTON_OK) {
        auto* edit = dynamic_cast<AppCtrlEdit*>(FindControl(EDIT_NAME));
        // A name the editor refuses leaves the box open to be mended, and
        // the caption says why.
        if (!edit || !editor)
            return;
        if (!editor->LoadOrSave(edit->GetText())) {
            if (auto* caption = dynamic_cast<AppCtrlText*>(FindControl(CAPTION)))
                caption->SetText(editor->GetLastFailure());
            // Selects the refused name, so that typing replaces it.
            edit->SelectAll();
            return;
        }
    }
    leaving = true;
    RequestPopLayer(APPVIEW_LAYOUT_LOAD_SAVE);
}

bool AppDlgLayoutLoadSave::OnInputEvent(AppEvent* event) {
    // Enter counts on its release and takes the same path as a click on OK. All input is consumed,
    // whatever it is, and does not reach the editor below.
    if (event->type == GIE_ENTER && !event->IsPress())
        OnControlEvent(BUTTON_OK, CTRL_NOTIFY_CLICKED, 0, 0);
    return true;
}

// ---- AppDlgLayoutProperties ----

AppDlgLayoutProperties::AppDlgLayoutProperties()
    : AppViewDialog(APPVIEW_LAYOUT_PROPERTIES, AppNormalizedRect(0, 0, 1, 1)),
      parser(std::make_unique<DialogParser>(this, std::string())) {
    KeepTheEditorsKeys(this);
    LoadLayout(LAYOUT_FILE);
    SetCursorVisible(true);
}

AppDlgLayoutProperties::~AppDlgLayoutProperties() {
    SetCursorVisible(false);
    // The parser was given a pointer to this dialog, so it goes while the dialog is still whole.
    parser.reset();
}

void AppDlgLayoutProperties::Draw() { Fill(0.174218, 0.160739, 0.836718, 0.85, 0, 0, 50, 215); }

// Needs a control that is not null and outlives its use here, since SetValue and the tag box go on
// writing to it.
void AppDlgLayoutProperties::Open(AppViewControl* c) {
    control = c;
    // Reset before the tokens are cleared, because it points to one of them.
    key = nullptr;
    parser->ClearTokens();
    control->PrepareParameters(true);
    control->ExportParameters(parser.get());
    auto* keys = dynamic_cast<AppCtrlList*>(FindControl(LIST_KEYS));
    if (auto* tag = dynamic_cast<AppCtrlEdit*>(FindControl(EDIT_TAG)))
        tag->SetText(control->GetTag());
    if (!keys) {
        LayoutTrace("%s: no key list %u\n", LAYOUT_FILE, LIST_KEYS);
        return;
    }
    keys->ResetContent();
    // The first two tokens are not offered, so list position p stands for token p + 2: five tokens
    // give three keys, and position 0 is token 2. ShowKey uses the same offset.
    for (int i = 2; i < parser->GetTokenCount(); ++i) keys->AddString(parser->GetToken(i)->GetName());
    if (keys->GetCount() > 0) {
        keys->SetCurSel(0);
        ShowKey(0);
    }
}

void AppDlgLayoutProperties::ShowKey(int position) {
    // A position of -1 or one past the end gives null, which leaves the parameter list empty and
    // makes SetValue refuse. With five tokens, position 2 is the last that finds one.
    key = position >= 0 && position + 2 < parser->GetTokenCount() ? parser->GetToken(position + 2) : nullptr;
    auto* values = dynamic_cast<AppCtrlList*>(FindControl(LIST_PARAMETERS));
    if (!values)
        return;
    values->ResetContent();
    if (!key)
        return;
    for (int i = 0; i < key->GetParameterCount(); ++i) {
        std::string label;
        key->GetParameter(i)->GetLabel(&label);
        values->AddString(label);
    }
    if (values->GetCount() > 0)
        values->SetCurSel(0);
    ShowParameter();
}

void AppDlgLayoutProperties::ShowParameter() {
    auto* values = dynamic_cast<AppCtrlList*>(FindControl(LIST_PARAMETERS));
    auto* edit = dynamic_cast<AppCtrlEdit*>(FindControl(EDIT_VALUE));
    if (!values || !edit || !key)
        return;
    const int at = values->GetCurSel();
    // With no parameter selected the box is emptied, so it does not show a value that belongs to
    // another one.
    edit->SetText(at >= 0 && at < key->GetParameterCount() ? key->GetParameter(at)->ToString(false).substr(0, 255)
                                                           : std::string());
}

bool AppDlgLayoutProperties::SetValue() {
    auto* values = dynamic_cast<AppCtrlList*>(FindControl(LIST_PARAMETERS));
    auto* edit = dynamic_cast<AppCtrlEdit*>(FindControl(EDIT_VALUE));
    if (!values || !edit || !key || !control)
        return false;
    const int at = values->GetCurSel();
    if (at < 0 || at >= key->GetParameterCount())
        return false;
    Parameter* parameter = key->GetParameter(at);
    const std::string text = edit->GetText();
    // A double quote cannot be written into a layout and read back.
    if (parameter->GetType() == PARAM_STRING && text.find('"') != std::string::npos) {
        LayoutTrace("%s: a value with a double quote is not taken\n", key->GetName().c_str());
        return false;
    }
    // Kept as text so that a refused value can be undone through the same SetFromString.
    const std::string before = parameter->ToString(false);
    std::string error;
    // The control is only touched if the text fits the parameter's type; the value counts as taken
    // when the control accepts it as well.
    if (parameter->SetFromString(text.c_str()) && control->ApplyParameters(false, &error))
        return true;
    LayoutTrace("%s: \"%s\" is not taken%s%s\n", key->GetName().c_str(), text.c_str(), error.empty() ? "" : ": ",
                error.c_str());
    // Both steps are needed: the first restores the token, the second brings the control back in
    // line with it, as the failed attempt may have changed the control in part.
    parameter->SetFromString(before.c_str());
    control->ApplyParameters(false, &error);
    return false;
}

void AppDlgLayoutProperties::OnControlEvent(uint32_t id, int code, int value, double) {
    if (code == CTRL_NOTIFY_SELECTED) {
        // value is the chosen position in the key list; ShowParameter reads its own position from
        // the list instead.
        if (id == LIST_KEYS)
            ShowKey(value);
        else if (id == LIST_PARAMETERS)
            ShowParameter();
    } else if (code == CTRL_NOTIFY_CLICKED) {
        if (id == BUTTON_CLOSE && !leaving) {
            leaving = true;
            RequestPopLayer(APPVIEW_LAYOUT_PROPERTIES);
        } else if (id == BUTTON_SET) {
            SetValue();
        }
    } else if (code == CTRL_NOTIFY_TYPED && id == EDIT_TAG && control) {
        // The tag reaches the control with each change of the text, without the Set button, and
        // closing the dialog does not take it back.
        if (auto* tag = dynamic_cast<AppCtrlEdit*>(FindControl(EDIT_TAG)))
            control->SetTag(tag->GetText());
    }
}
