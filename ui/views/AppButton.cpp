/*
 * Turns Enter key events into application events and paints the button faces. A press on a
 * highlighted button arms it, the matching release sends the stored event to the owner or root
 * view, and the same two flags pick the face colour. The text variants measure their label in
 * pixels under the mapping in force, convert the result to a normalised rectangle, and keep the
 * corner as a share of the height so that later resizing scales it. The centred variant also
 * recomputes its label offsets whenever its rectangle is set or it is drawn.
 */
#include "ui/views/AppButton.h"

#include "foundation/Assert.h"
#include "foundation/GenericInputEventId.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppRootView.h"

namespace {

// The integer payload travels in the event's pointer argument, so a receiver must cast it back to
// an integer, not dereference it.
AppEvent MakeEvent(int type, int state, intptr_t data) {
    AppEvent e(type, state, reinterpret_cast<void*>(data));
    return e;
}

// The font's pitch for a normalised size under the current mapping.
uint32_t PitchOf(double size) {
    // The fraction is cut off, so 17.9 pixels give pitch 17. Zero or negative sizes become 0,
    // because converting a negative double to unsigned is undefined.
    const double pixels = AppNormalizedRect::NormalizedToScreenHeight(size);
    return pixels > 0 ? uint32_t(pixels) : 0u;
}

} // namespace

AppButton::AppButton(const AppNormalizedRect& r, int eventType, int eventState, intptr_t eventData)
    : AppView(r), event(MakeEvent(eventType, eventState, eventData)) {}

void AppButton::HandleEvent(AppEvent* e) {
    if (e->IsGenericInput()) {
        if (e->type != GIE_ENTER)
            return;
        // Arming clears the highlight, so a repeated press while Enter is held matches neither
        // branch and a release without an earlier press fires nothing.
        if (highlighted && e->IsPress()) {
            highlighted = false;
            pressed = true;
            e->MarkConsumed();
        } else if (pressed && !e->IsPress()) {
            // The flags are cleared before sending, so the receiver finds the button already
            // released. The highlight is not restored: Enter does nothing more here until
            // SetHighlighted(true) is called again.
            highlighted = false;
            pressed = false;
            e->MarkConsumed();
            SendEvent();
        }
        return;
    }
    if (e->type == APPEVENT_BUTTON_RELAY) {
        // A relay request sends a fresh APPEVENT_BUTTON without payload to the root view; the
        // button's own stored event is not used.
        AppEvent relayed(APPEVENT_BUTTON, APPEVENT_TO_ROOT_2_ALL, 0);
        GetRootView()->Respond(&relayed);
    }
}

void AppButton::SendEvent() {
    switch (event.state) {
    case APPEVENT_TO_OWNER:
    case APPEVENT_TO_OWNER_ALL:
        // An event addressed to the owner needs one, so the button must be attached to a view
        // before it can fire.
        ASSERT(GetOwner());
        GetOwner()->Respond(&event);
        break;
    case APPEVENT_TO_ROOT:
    case APPEVENT_TO_ROOT_2:
    case APPEVENT_TO_ROOT_ALL:
    case APPEVENT_TO_ROOT_2_ALL: GetRootView()->Respond(&event); break;
    default: break;
    }
}

const ColorRGBA& AppButton::FaceColour() const {
    // Pressed wins over highlighted, since the setters can leave both flags on.
    if (pressed)
        return BUTTON_COLOR_PRESSED;
    return highlighted ? BUTTON_COLOR_HIGHLIGHTED : BUTTON_COLOR_NORMAL;
}

void AppButton::Draw() {
    if (!HasProjector3D())
        return;
    float l, t, r, b;
    rect.GetScreenRect(&l, &t, &r, &b);
    const ColorRGBA& c = FaceColour();
    M3DLinesDX::FillRoundRect(l, t, r, b, (b - t) * 0.3f, c.r, c.g, c.b, c.a);
}

AppTextButton::AppTextButton(const char* text, int eventType, const AppNormalizedRect& r, double fontSize,
                             int eventState, intptr_t eventData, int fontStyle)
    : AppButton(r, eventType, eventState, eventData), text(text), fontStyle(fontStyle), fontSize(fontSize) {
    // The factor is 0.1, so a face 50 pixels high gets a 5 pixel corner. That matches the
    // self-sizing constructor, where the text takes 0.8 of the height and the corner is 0.125 of
    // the text.
    cornerRadius = BUTTON_RADIUS_FACTOR * AppNormalizedRect::NormalizedToScreenHeight(r.Height());
    KeepCornerShape();
}

AppTextButton::AppTextButton(const char* text, int eventType, double left, double top, double fontSize,
                             int eventState, intptr_t eventData, int fontStyle)
    : AppButton(AppNormalizedRect(left, top, 1.0, 1.0, true), eventType, eventState, eventData), text(text),
      fontStyle(fontStyle), fontSize(fontSize) {
    // The base got a provisional rectangle, as the size is known only after measuring. Text 40
    // pixels high gives a corner of 5 and a face of 50, leaving a margin of one corner on each
    // side.
    double w = 0, h = 0, lines = 0;
    M3DLinesDX::MeasureText(&w, &h, &lines, text, fontStyle, Pitch());
    cornerRadius = 0.125 * h;
    h += 2 * cornerRadius;
    w += 2 * cornerRadius;
    SetRect(AppNormalizedRect(left, top, left + AppNormalizedRect::ScreenToNormalizedWidth(w),
                              top + AppNormalizedRect::ScreenToNormalizedHeight(h)));
    KeepCornerShape();
}

void AppTextButton::KeepCornerShape() {
    // Stores the corner as a ratio, 5 / 50 = 0.1 for example, and must run after the rectangle and
    // cornerRadius are final. A face without height gets ratio 0 instead of a division by zero.
    const double pixels = AppNormalizedRect::NormalizedToScreenHeight(rect.Height());
    radiusOfHeight = pixels > 0 ? cornerRadius / pixels : 0;
}

// The corner in pixels of the face drawn `height` pixels high: the screen
// may have changed size since the button was made.
double AppTextButton::CornerRadiusFor(double height) const { return radiusOfHeight * height; }

uint32_t AppTextButton::Pitch() const { return PitchOf(fontSize); }

void AppTextButton::Draw() {
    if (!HasProjector3D())
        return;
    float l, t, r, b;
    rect.GetScreenRect(&l, &t, &r, &b);
    const ColorRGBA& c = FaceColour();
    const float radius = float(CornerRadiusFor(b - t));
    M3DLinesDX::FillRoundRect(l, t, r, b, radius, c.r, c.g, c.b, c.a);
    if (text)
        M3DLinesDX::DrawText(text, l + radius, t + radius, BUTTON_TEXT_COLOR.r, BUTTON_TEXT_COLOR.g,
                             BUTTON_TEXT_COLOR.b, BUTTON_TEXT_COLOR.a, fontStyle, Pitch());
}

AppCenteredTextButton::AppCenteredTextButton(const char* text, int eventType, const AppNormalizedRect& r,
                                             double fontSize, int eventState, intptr_t eventData)
    : AppTextButton(text, eventType, r, fontSize, eventState, eventData, 0) {
    // Needed here because a virtual call made while the base is being constructed does not reach
    // this class's SetRect.
    CenterText();
}

AppCenteredTextButton::AppCenteredTextButton(const char* text, int eventType, double left, double top,
                                             double fontSize, int eventState, intptr_t eventData)
    : AppTextButton(text, eventType, left, top, fontSize, eventState, eventData, 0) {
    CenterText();
}

void AppCenteredTextButton::SetRect(const AppNormalizedRect& r) {
    AppTextButton::SetRect(r);
    // The offsets depend on the face's size, so each new rectangle, such as one from a menu
    // resizing its items, needs them computed again.
    CenterText();
}

void AppCenteredTextButton::CenterText() {
    double w = 0, h = 0, lines = 0;
    if (text)
        M3DLinesDX::MeasureText(&w, &h, &lines, text, fontStyle, Pitch());
    // Half of the space left over: a 200 pixel face with 120 pixel text gives 40. Text larger than
    // the face gives a negative offset and sticks out equally on both sides.
    textOffsetX = (AppNormalizedRect::NormalizedToScreenWidth(rect.Width()) - w) * 0.5;
    textOffsetY = (AppNormalizedRect::NormalizedToScreenHeight(rect.Height()) - h) * 0.5;
}

void AppCenteredTextButton::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    float l, t, r, b;
    rect.GetScreenRect(&l, &t, &r, &b);
    // Centred under the mapping it is drawn with, which a display-mode
    // switch may have changed since the button was placed.
    CenterText();
    const ColorRGBA& c = FaceColour();
    M3DLinesDX::FillRoundRect(l, t, r, b, float(CornerRadiusFor(b - t)), c.r, c.g, c.b, c.a);
    if (text)
        M3DLinesDX::DrawText(text, l + float(textOffsetX), t + float(textOffsetY), BUTTON_TEXT_COLOR.r,
                             BUTTON_TEXT_COLOR.g, BUTTON_TEXT_COLOR.b, BUTTON_TEXT_COLOR.a, fontStyle, Pitch());
}
