#pragma once
// A vertical list of buttons laid out as equal cells, one of them
// highlighted. Tab and Down move the highlight on, Up back, both wrapping;
// the event is left for the children, so Enter reaches the highlighted
// button, which fires itself. Items are placed in the menu's own units,
// 0.1 item heights apart, and all share the widest and tallest item's size
// (at least the menu's width).
#include <cstdint>

#include "ui/core/AppView.h"

class AppMenu : public AppViewGroup {
public:
    explicit AppMenu(const AppNormalizedRect& rect) : AppViewGroup(rect) {}

    void HandleEvent(AppEvent* event) override;
    // Buttons only (anything else is refused and traced).
    int AddChild(AppView* view) override;

    void AddTextButton(const char* text, int eventType, double fontSize, int eventState, intptr_t eventData);
    void AddCenteredTextButton(const char* text, int eventType, double fontSize, int eventState,
                               intptr_t eventData);

    virtual AppNormalizedRect NextItemRect(double width, double height);
    virtual void ResizeItems(double width, double height);
    virtual void Next();
    virtual void Previous();

    int GetCurrent() const { return current; }

private:
    void Place(AppView* button);
    void MoveTo(int next);

    int current = 0;
};
