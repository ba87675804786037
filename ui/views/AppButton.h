#pragma once
// Keyboard-driven buttons that layers place themselves: a rounded face that
// turns from normal to highlighted (it has the focus) to pressed (Enter is
// held on it) and fires its application event when Enter is released. The
// text buttons draw a label in a bitmap font; the centred one centres it.
#include <cstdint>

#include "render/scene/Color.h"
#include "ui/core/AppView.h"

inline const ColorRGBA BUTTON_COLOR_NORMAL(244, 157, 0, 255);
inline const ColorRGBA BUTTON_COLOR_HIGHLIGHTED(179, 236, 0, 255);
inline const ColorRGBA BUTTON_COLOR_PRESSED(0, 84, 236, 255);
inline const ColorRGBA BUTTON_TEXT_COLOR(0, 0, 0, 255);
constexpr double BUTTON_RADIUS_FACTOR = 0.125 * 0.8;

class AppButton : public AppView {
public:
    // Sends an application event of `eventType` in `eventState` with `eventData`.
    AppButton(const AppNormalizedRect& rect, int eventType, int eventState, intptr_t eventData);

    void HandleEvent(AppEvent* event) override;
    void Draw() override;
    virtual void SetHighlighted(bool on) { highlighted = on; }
    virtual void SetPressed(bool on) { pressed = on; }
    bool IsHighlighted() const { return highlighted; }
    bool IsPressed() const { return pressed; }
    const AppEvent& GetEvent() const { return event; }

    // To the owner (states 1, 4) or the root view (2, 3, 5, 6); else nowhere.
    void SendEvent();

protected:
    const ColorRGBA& FaceColour() const;

private:
    AppEvent event;
    bool highlighted = false;
    bool pressed = false;
};

class AppTextButton : public AppButton {
public:
    // On `rect`; the corner radius follows its height in pixels now.
    AppTextButton(const char* text, int eventType, const AppNormalizedRect& rect, double fontSize, int eventState,
                  intptr_t eventData, int fontStyle);
    // Sized to its text under the mapping in force now, top-left at (left, top).
    AppTextButton(const char* text, int eventType, double left, double top, double fontSize, int eventState,
                  intptr_t eventData, int fontStyle);

    void Draw() override;
    double GetCornerRadius() const { return cornerRadius; }

protected:
    uint32_t Pitch() const;
    double CornerRadiusFor(double height) const;
    const char* text; // not owned
    int fontStyle;
    double fontSize;
    double cornerRadius = 0;   // in pixels, under the mapping it was made with
    double radiusOfHeight = 0; // the same, of the face's height

private:
    void KeepCornerShape();
};

class AppCenteredTextButton : public AppTextButton {
public:
    AppCenteredTextButton(const char* text, int eventType, const AppNormalizedRect& rect, double fontSize,
                          int eventState, intptr_t eventData);
    AppCenteredTextButton(const char* text, int eventType, double left, double top, double fontSize,
                          int eventState, intptr_t eventData);

    void SetRect(const AppNormalizedRect& r) override;
    void Draw() override;
    void CenterText();
    double GetTextOffsetX() const { return textOffsetX; }
    double GetTextOffsetY() const { return textOffsetY; }

private:
    double textOffsetX = 0, textOffsetY = 0;
};
