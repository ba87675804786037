/*
 * Implements the dialog's push buttons, with a text or a picture face, and the draggable thumb of
 * a scroller. A press takes the mouse capture, moves update the state while it is held, and the
 * release gives the capture back. Push buttons then report a click to their parent, while the
 * thumb reports each drag step as it moves. Faces built from a dialog file get their fields
 * through ExportParameters and are completed by ApplyParameters.
 */
#include "ui/dialogs/AppCtrlButtons.h"

#include <algorithm>
#include <optional>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "render/draw/FontDescriptor.h"
#include "render/draw/M3DLinesDX.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/dialogs/DialogDrawing.h"

// ---- AppCtrlButton ----

AppCtrlButton::AppCtrlButton(AppView* parent, AppControlType type) : AppViewControl(parent, type) {}

AppCtrlButton::AppCtrlButton(AppView* parent, uint32_t id, const AppNormalizedRect& r, AppControlType type)
    : AppViewControl(parent, id, r, type) {}

// Here armed means that a press began on this button and it holds the capture, while pressed means
// that the pointer is also over it. Press, drag out and release goes from 1/1 to pressed 0, armed
// 1, and ends with no click. A release without a press changes nothing and is still reported as
// handled.
bool AppCtrlButton::OnLeftButton(bool down, double, double) {
    AppViewDialog* dialog = GetDialog();
    if (down) {
        dialog->SetFocusControl(this);
        dialog->SetCapture(this);
        pressed = armed = 1;
        return true;
    }
    const bool click = pressed != 0;
    if (armed)
        dialog->ReleaseCapture();
    // Both flags are cleared before Click because no member may be touched after it.
    pressed = armed = 0;
    // Last: whoever hears the click may take the button away.
    if (click)
        Click();
    return true;
}

// Dragging out lifts the button and dragging back presses it again, so the place of the release
// decides about the click. Unarmed moves are left to others.
bool AppCtrlButton::OnMouseMove(double x, double y) {
    if (!armed)
        return false;
    pressed = InUnitSquare(x, y) ? 1 : 0;
    return true;
}

void AppCtrlButton::Click() { NotifyParent(CTRL_NOTIFY_CLICKED, 0, 0); }

// ---- AppCtrlTextButton ----

AppCtrlTextButton::AppCtrlTextButton(AppView* parent, AppControlType type) : AppCtrlButton(parent, type) {}

// A null text gives an empty caption, and Draw then shows just the frame.
AppCtrlTextButton::AppCtrlTextButton(AppView* parent, uint32_t id, const AppNormalizedRect& r, const char* text,
                                     AppControlType type)
    : AppCtrlButton(parent, id, r, type), caption(text ? text : "") {}

// Registers the addresses of the fields themselves, after those of the base class, so values are
// exchanged with the members directly and not with copies.
void AppCtrlTextButton::ExportParameters(DialogParser* parser) {
    AppCtrlButton::ExportParameters(parser);
    AddParserToken(parser, "BUTTON_TEXT", PARAM_STRING, &caption);
    AddParserToken(parser, "FONT_STYLE", PARAM_DWORD, &fontStyle);
    AddParserToken(parser, "FONT_SIZE", PARAM_DOUBLE, &fontSize);
    AddColourToken(parser, "FONT_COLOR_DEFAULT", &colourDefault);
    AddColourToken(parser, "FONT_COLOR_SELECTED", &colourSelected);
    AddColourToken(parser, "FONT_COLOR_HIGHLIGHTED", &colourHighlighted);
    AddColourToken(parser, "FRAME_COLOR", &frameColour);
    AddParserToken(parser, "JUSTIFICATION_X", PARAM_DWORD, &justifyX);
    AddParserToken(parser, "JUSTIFICATION_Y", PARAM_DWORD, &justifyY);
    AddParserToken(parser, "FRAME_SOLID", PARAM_BOOL, &frameSolid);
    AddParserToken(parser, "FRAME_CORNER_SIZE", PARAM_FLOAT, &cornerSize);
}

// The base class goes first and its failure ends the work. The font style is checked on loading
// but not on saving.
bool AppCtrlTextButton::ApplyParameters(bool saving, std::string* error) {
    return AppCtrlButton::ApplyParameters(saving, error) && (saving || dialogdraw::CheckFontStyle(fontStyle, error));
}

// Pressed wins over focused, which matters because a press also gives the button the focus.
const ColorRGBA& AppCtrlTextButton::TextColour() const {
    if (pressed)
        return colourSelected;
    return focused ? colourHighlighted : colourDefault;
}

void AppCtrlTextButton::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    float x0, y0, x1, y1;
    rect.GetScreenRect(&x0, &y0, &x1, &y1);
    const ColorRGBA& colour = TextColour();
    dialogdraw::DrawFrame(x0, y0, x1, y1, frameSolid != 0, cornerSize, frameColour);
    // The frame is already drawn at this point, so an empty inset, an empty caption or a missing
    // font costs the text but not the frame.
    dialogdraw::InsetViewport viewport(x0, y0, x1, y1);
    const uint32_t pixels = CharPixels(fontSize);
    if (viewport.IsEmpty() || caption.empty() || !dialogdraw::HasFont(fontStyle, pixels))
        return;
    double w = 0, h = 0, lines = 0;
    // The size of the text has to be known before Justify can place it between the edges.
    M3DLinesDX::MeasureText(&w, &h, &lines, caption.c_str(), int(fontStyle), pixels);
    const float x = dialogdraw::Justify(justifyX, x0, x1, w);
    const float y = dialogdraw::Justify(justifyY, y0, y1, h);
    M3DLinesDX::DrawText(caption.c_str(), x, y, colour.r, colour.g, colour.b, colour.a, int(fontStyle), pixels);
}

// ---- AppCtrlBitmapButton ----

AppCtrlBitmapButton::AppCtrlBitmapButton(AppView* parent, AppControlType type) : AppCtrlButton(parent, type) {}

AppCtrlBitmapButton::AppCtrlBitmapButton(AppView* parent, uint32_t id, const AppNormalizedRect& r,
                                         const char* up, const char* down, AppControlType type)
    : AppCtrlButton(parent, id, r, type) {
    ASSERT_MSG(up && down, "pchImageUp && pchImageDown");
    imageUp = up;
    imageDown = down;
    // This constructor has the image names at once; a button made without them gets its textures
    // from ApplyParameters.
    LoadTextures();
}

void AppCtrlBitmapButton::ExportParameters(DialogParser* parser) {
    AppCtrlButton::ExportParameters(parser);
    AddParserToken(parser, "ROTATION", PARAM_DWORD, &rotation);
    AddParserToken(parser, "UP_BMP", PARAM_STRING, &imageUp);
    AddParserToken(parser, "DOWN_BMP", PARAM_STRING, &imageDown);
}

bool AppCtrlBitmapButton::ApplyParameters(bool saving, std::string* error) {
    if (!AppCtrlButton::ApplyParameters(saving, error))
        return false;
    // The result is ignored, so a missing image does not make the dialog fail to load.
    if (!saving)
        LoadTextures();
    return true;
}

bool AppCtrlBitmapButton::LoadTextures() {
    // Each texture is looked up on its own, so one that is found stays usable without the other.
    // If both are missing, the trace names the up image.
    M3DModelResource* store = ModelResource();
    textureUp = store ? store->GetTexture(imageUp.c_str()) : nullptr;
    textureDown = store ? store->GetTexture(imageDown.c_str()) : nullptr;
    if (textureUp && textureDown)
        return true;
    // A missing image leaves its place empty; the dialog works without it.
    LayoutTrace("button %u: no image \"%s\"\n", id, (textureUp ? imageDown : imageUp).c_str());
    return false;
}

// With just the up image loaded, the button shows while released and draws nothing while pressed.
void AppCtrlBitmapButton::Draw() {
    M3DTexture* texture = pressed ? textureDown : textureUp;
    if (!texture || !HasProjector3D())
        return;
    float x0, y0, x1, y1;
    rect.GetScreenRect(&x0, &y0, &x1, &y1);
    M3DRenderState state(0);
    // Lives to the end of the function, so blending covers the drawing below; it is declared after
    // the plain state and so is destroyed before it.
    std::optional<M3DRenderState> blended;
    if (texture->GetFlags() & M3DTexture::FLAG_ALPHA)
        blended.emplace(RS_EN_ALPHA_BLENDING);
    texture->Apply(0);
    // The picture is turned by swapping corners: 1 swaps left and right, 3 swaps top and bottom, 2
    // swaps both. For the corners 10, 20 and 50, 40, case 1 passes 50, 20, 10, 40. Values above 3
    // draw nothing.
    switch (rotation) {
    case 0: M3DLinesDX::DrawTexturedRect(x0, y0, x1, y1); break;
    case 1: M3DLinesDX::DrawTexturedRect(x1, y0, x0, y1); break;
    case 2: M3DLinesDX::DrawTexturedRect(x1, y1, x0, y0); break;
    case 3: M3DLinesDX::DrawTexturedRect(x0, y1, x1, y0); break;
    default: break;
    }
}

// ---- AppCtrlThumbButton ----

AppCtrlThumbButton::AppCtrlThumbButton(AppView* parent, uint32_t id, const AppNormalizedRect& r, const char* up,
                                       const char* down, double range, bool isVertical, AppControlType type)
    : AppCtrlBitmapButton(parent, id, r, up, down, type), vertical(isVertical ? 1 : 0) {
    // The limits apply to the leading edge, the left or the top. A left of 0.1 with a range of 0.6
    // lets it travel from 0.1 to 0.7. The range must not be negative, since std::clamp needs its
    // limits in order.
    minimum = vertical ? r.top : r.left;
    maximum = minimum + range;
}

bool AppCtrlThumbButton::OnLeftButton(bool down, double x, double y) {
    AppViewDialog* dialog = GetDialog();
    // The focus goes to the scroller that holds the thumb; if the parent is not a control, the
    // focus stays where it is.
    if (auto* scroller = dynamic_cast<AppViewControl*>(parent))
        dialog->SetFocusControl(scroller);
    if (down) {
        // Turns the grab point from a fraction of the thumb into the parent's units: y of 0.25 on
        // a thumb 0.2 high gives 0.05.
        grabOffset = vertical ? rect.Height() * y : rect.Width() * x;
        dragging = 1;
        dialog->SetCapture(this);
    } else if (dragging) {
        dialog->ReleaseCapture();
        dragging = 0;
    }
    return true;
}

bool AppCtrlThumbButton::OnMouseMove(double x, double y) {
    if (!dragging)
        return true;
    // The pointer is relative to the thumb, so it is converted before the thumb moves. With the
    // offset of 0.05, a pointer at 0.5 in the parent puts the top at 0.45, and the thumb does not
    // jump under the pointer.
    ToParent(&x, &y);
    AppNormalizedRect r = rect;
    if (vertical)
        r.top = y - grabOffset;
    else
        r.left = x - grabOffset;
    ClampRect(&r);
    SetRect(r);
    // Sent after SetRect, so a parent that calls GetPosition in response reads the new place.
    NotifyParent(CTRL_NOTIFY_DRAGGED, 0, 0);
    return true;
}

// Limits the leading edge and rebuilds the opposite one from the current size, which OnMouseMove
// leaves stale; the thumb therefore keeps its size at both ends.
void AppCtrlThumbButton::ClampRect(AppNormalizedRect* r) const {
    if (vertical) {
        const double h = rect.Height();
        r->top = std::clamp(r->top, minimum, maximum);
        r->bottom = r->top + h;
    } else {
        const double w = rect.Width();
        r->left = std::clamp(r->left, minimum, maximum);
        r->right = r->left + w;
    }
}

// The share of the travel covered, from 0 to 1 within the limits: a left of 0.25 between 0.1 and
// 0.7 gives 0.25. A thumb with no travel reports 0, which avoids a division by zero.
double AppCtrlThumbButton::GetPosition() const {
    if (maximum == minimum)
        return 0;
    return ((vertical ? rect.top : rect.left) - minimum) / (maximum - minimum);
}
