// The menu: the highlight wraps both ways on Tab, Down and Up presses only,
// and its items share the largest size seen, stacked 0.1 item heights apart.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/input/InputCodes.h"
#include "ui/core/AppEvent.h"
#include "ui/views/AppButton.h"
#include "ui/views/AppMenu.h"

namespace {

AppEvent Key(int gie, bool pressed) {
    AppEvent e(gie, APPEVENT_TO_OWNER, 0);
    e.kind = APPEVENT_KIND_GENERIC_INPUT;
    e.data.bytes[0] = pressed ? 1 : 0;
    return e;
}

bool Lit(AppMenu& menu, int i) { return dynamic_cast<AppButton*>(menu.GetChild(uint32_t(i)))->IsHighlighted(); }

AppTextButton* Item(double w, double h) {
    return new AppTextButton("item", 1, AppNormalizedRect(0, 0, w, h), 0.03, APPEVENT_TO_OWNER, 0, 0);
}

TEST(AppMenuTest, TheHighlightWrapsBothWaysOnPressesOfTabDownAndUp) {
    // Sizing a text button to its caption needs fonts: the items come sized.
    AppMenu menu(AppNormalizedRect(0.3, 0.3, 0.7, 0.7));
    for (int i = 0; i < 3; ++i) {
        const AppNormalizedRect r = menu.NextItemRect(1, 0.2);
        AppTextButton* item = Item(r.right, r.bottom);
        item->SetRect(r);
        menu.AddChild(item);
    }
    dynamic_cast<AppButton*>(menu.GetChild(0))->SetHighlighted(true);
    ASSERT_EQ(3u, menu.GetChildrenCount());
    const struct {
        int gie;
        bool pressed;
        int current;
    } steps[] = {{GIE_UP, true, 2},   {GIE_DOWN, true, 0},  {GIE_TAB, true, 1}, {GIE_TAB, false, 1},
                 {GIE_DOWN, false, 1}, {GIE_DOWN, true, 2}, {GIE_DOWN, true, 0}, {GIE_UP, false, 0}};
    for (const auto& s : steps) {
        AppEvent e = Key(s.gie, s.pressed);
        menu.HandleEvent(&e);
        EXPECT_EQ(s.current, menu.GetCurrent()) << GieToString(s.gie) << " " << s.pressed;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(i == s.current, Lit(menu, i));
        EXPECT_NE(APPEVENT_CONSUMED, e.state); // left for the highlighted button
    }
    // Stacked in the menu's own units, one under the other.
    EXPECT_GT(menu.GetChild(1)->GetRect().top, menu.GetChild(0)->GetRect().bottom);
}

TEST(AppMenuTest, ItemsShareTheLargestSizeAtLeastTheMenusWidth) {
    AppMenu menu(AppNormalizedRect(0, 0, 1, 1));
    EXPECT_EQ(nullptr, menu.GetChild(0));
    menu.Next(); // nothing on an empty menu
    menu.Previous();
    AppNormalizedRect r = menu.NextItemRect(0.5, 0.1);
    EXPECT_DOUBLE_EQ(1.0, r.right); // narrower than the menu: its full width
    menu.AddChild(Item(r.right, r.bottom));
    r = menu.NextItemRect(1.5, 0.2); // wider and taller: every item grows
    EXPECT_DOUBLE_EQ(1.5, menu.GetChild(0)->GetRect().right);
    EXPECT_DOUBLE_EQ(0.2, menu.GetChild(0)->GetRect().Height());
    EXPECT_DOUBLE_EQ(0.2 * 1.1, r.top);
    EXPECT_DOUBLE_EQ(0.2 * 2.1, r.bottom);
    EXPECT_DOUBLE_EQ(1.5, r.right);
    // Only buttons are items.
    struct Plain : AppViewGroup {
        void HandleEvent(AppEvent*) override {}
    };
    AppViewGroup* notAButton = new Plain;
    EXPECT_LT(menu.AddChild(notAButton), 0);
    delete notAButton;
    EXPECT_EQ(1u, menu.GetChildrenCount());
}

} // namespace
