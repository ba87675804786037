/*
 * Lays out buttons in a column of equal cells and moves a highlight through them. Each added
 * button is built under the menu's own mapping so that it can measure itself, then is given the
 * cell below the last item, which may first enlarge the existing items. Key presses shift the
 * highlight, and the buttons react to Enter themselves.
 */
#include "ui/views/AppMenu.h"

#include <cmath>

#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "ui/views/AppButton.h"

namespace {
constexpr double kGap = 0.1; // of an item's height
}

int AppMenu::AddChild(AppView* view) {
    if (!dynamic_cast<AppButton*>(view)) {
        // A refused view stays with the caller; Place deletes its button in that case.
        Trace(TRACE_APP, "AppMenu: only buttons are menu items\n");
        return -1;
    }
    return AppViewGroup::AddChild(view);
}

void AppMenu::AddTextButton(const char* text, int eventType, double fontSize, int eventState, intptr_t eventData) {
    // The mapping must stay pushed through both construction and placement, since text measuring
    // and the resizing of items convert between pixels and normalised units.
    rect.Push();
    Place(new AppTextButton(text, eventType, 0, 0, fontSize, eventState, eventData, 0));
    AppNormalizedRect::Pop();
}

void AppMenu::AddCenteredTextButton(const char* text, int eventType, double fontSize, int eventState,
                                    intptr_t eventData) {
    rect.Push();
    Place(new AppCenteredTextButton(text, eventType, 0, 0, fontSize, eventState, eventData));
    AppNormalizedRect::Pop();
}

void AppMenu::Place(AppView* button) {
    // The button was made at (0, 0), so right and bottom are its width and height. It is placed
    // before being added, because NextItemRect takes the last child as its neighbour.
    const AppNormalizedRect sized = button->GetRect();
    button->SetRect(NextItemRect(sized.right, sized.bottom));
    if (AddChild(button) < 0) {
        delete button;
        return;
    }
    if (GetChildrenCount() == 1) {
        static_cast<AppButton*>(button)->SetHighlighted(true);
        current = 0;
    }
}

AppNormalizedRect AppMenu::NextItemRect(double w, double h) {
    if (w < 1.0)
        w = 1.0;
    if (GetChildrenCount() == 0)
        return AppNormalizedRect(0, 0, w, h, true);
    AppNormalizedRect last = GetChild(GetChildrenCount() - 1)->GetRect();
    if (last.Width() < w)
        ResizeItems(w, std::max(h, last.Height()));
    else if (last.Height() < h)
        ResizeItems(last.Width(), h);
    // Read again, as resizing may have moved it. With a last item from 0 to 0.2, the new one spans
    // 0.22 to 0.42.
    last = GetChild(GetChildrenCount() - 1)->GetRect();
    return AppNormalizedRect(last.left, last.bottom + kGap * last.Height(), last.right,
                             last.bottom + (1 + kGap) * last.Height(), true);
}

void AppMenu::ResizeItems(double w, double h) {
    for (uint32_t i = 0; i < GetChildrenCount(); ++i) {
        AppView* item = GetChild(i);
        const AppNormalizedRect r = item->GetRect();
        // Recovers the cell from the old size and rebuilds it at the new one: top 0.22 at height
        // 0.2 is row 1, which at height 0.3 starts at 0.33.
        const double column = r.Width() > 0 ? std::floor(r.left / r.Width()) : 0;
        const double row = r.Height() > 0 ? r.top / ((1 + kGap) * r.Height()) : 0;
        item->SetRect(AppNormalizedRect(column * w, row * (1 + kGap) * h, column * w + w,
                                        row * (1 + kGap) * h + h, true));
    }
}

void AppMenu::MoveTo(int next) {
    // The old highlight goes first: in a menu of one item both are the same button, which must end
    // up lit.
    if (auto* item = dynamic_cast<AppButton*>(GetChild(uint32_t(current))))
        item->SetHighlighted(false);
    if (auto* item = dynamic_cast<AppButton*>(GetChild(uint32_t(next)))) {
        item->SetHighlighted(true);
        current = next;
    }
}

void AppMenu::Next() {
    // Wraps at the end: with three items, 2 is followed by 0.
    const int n = current + 1 == int(GetChildrenCount()) ? 0 : current + 1;
    MoveTo(n);
}

void AppMenu::Previous() {
    const int n = current == 0 ? int(GetChildrenCount()) - 1 : current - 1;
    MoveTo(n);
}

void AppMenu::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput() || !event->IsPress())
        return;
    if (event->type == GIE_TAB || event->type == GIE_DOWN)
        Next();
    else if (event->type == GIE_UP)
        Previous();
}
