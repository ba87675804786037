// The dialog's routing and its controls as a player drives them: Tab and the
// focus, typing, clicks that count only on a release over the button, the
// capture while a button or thumb is held, lists, scrollers and toolbars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/AssertionCatcher.h"
#include "tests/ui/DialogTestSupport.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "ui/dialogs/AppCtrlEdit.h"
#include "ui/dialogs/AppCtrlList.h"
#include "ui/dialogs/AppCtrlStatic.h"

namespace {

using Heard = std::vector<std::string>;

// The helpers build a control, attach it and return a plain pointer for the test to look at. Once
// attached, the control belongs to the dialog; a test deletes one itself only after taking it out
// or after a refused attach. Rectangles are fractions of the dialog, from 0 to 1.
class DialogControlsTest : public DialogFixture {
protected:
    AppCtrlButton* AddButton(uint32_t id, const AppNormalizedRect& r) {
        auto* b = new AppCtrlButton(dialog.get(), id, r, CTRL_BUTTON);
        EXPECT_TRUE(dialog->AttachControl(b));
        return b;
    }
    AppCtrlEdit* AddEdit(uint32_t id, uint32_t max) {
        auto* e = new AppCtrlEdit(dialog.get(), id, AppNormalizedRect(0.1, 0.8, 0.9, 0.9), max, CTRL_EDIT);
        EXPECT_TRUE(dialog->AttachControl(e));
        return e;
    }
    AppCtrlList* AddList(uint32_t id, int lines) {
        // 0.375 of 480 pixels: 180 pixels of 18-pixel lines, ten of them.
        auto* l = new AppCtrlList(dialog.get(), id, AppNormalizedRect(0.5, 0.25, 0.9, 0.625), CTRL_LIST);
        EXPECT_TRUE(dialog->AttachControl(l));
        for (int i = 0; i < lines; ++i) l->AddString("line " + std::to_string(i));
        return l;
    }
};

TEST_F(DialogControlsTest, TabMovesTheFocusOncePerStrokeThroughEveryChildAndWraps) {
    // With three children, Tab goes from the last to the first, and from no focus to the first.
    // With a single child nothing changes: a focused one keeps the focus, and an unfocused one
    // doesn't gain it.
    const struct {
        int children;
        int focusBefore; // -1: none
        int focusAfter;
    } cases[] = {{1, 0, 0}, {1, -1, -1}, {3, 2, 0}, {3, -1, 0}, {3, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.children) + " children, focus " + std::to_string(c.focusBefore));
        // A new dialog for each case drops the controls and focus of the case before. The
        // identifiers then run from 0 and equal the child's index, which the lookups below rely
        // on.
        dialog = std::make_unique<RecordingDialog>();
        // Frames take the focus like any other control.
        for (int i = 0; i < c.children; ++i)
            dialog->AttachControl(new AppCtrlFrame(dialog.get(), uint32_t(i), AppNormalizedRect(), CTRL_FRAME));
        if (c.focusBefore >= 0)
            dialog->SetFocus(uint32_t(c.focusBefore));
        EXPECT_EQ(APPEVENT_CONSUMED, Send(GIE_TAB, 1));
        // If the release moved the focus too, one stroke would go two children on: from 0 to 2
        // instead of 1.
        EXPECT_EQ(APPEVENT_CONSUMED, Send(GIE_TAB, 0)) << "the release moves nothing";
        AppViewControl* expected = c.focusAfter < 0 ? nullptr : dialog->FindControl(uint32_t(c.focusAfter));
        EXPECT_EQ(expected, dialog->GetFocusControl());
        for (int i = 0; i < c.children; ++i)
            EXPECT_EQ(i == c.focusAfter, dialog->FindControl(uint32_t(i))->IsFocused()) << "child " << i;
    }
}

TEST_F(DialogControlsTest, TypingGoesToTheFocusedFieldWhichKeepsItsLengthAndReportsEveryKey) {
    AppCtrlEdit* edit = AddEdit(3, 4);
    AddButton(4, AppNormalizedRect(0, 0, 0.1, 0.1));
    Type("ab");
    EXPECT_EQ("", edit->GetText()) << "no focus, no typing";
    ClickAt(0.5, 0.85);
    EXPECT_TRUE(edit->IsFocused());
    // The space counts as a character, so the field is full after "ab c", and the d and e that
    // follow are refused.
    Type("ab cde");
    EXPECT_EQ("ab c", edit->GetText()) << "four at most";
    EXPECT_EQ(APPEVENT_CONSUMED, Send(GIE_BACKSPACE, 0));
    EXPECT_EQ(APPEVENT_CONSUMED, Send(GIE_SPACE, 0));
    EXPECT_EQ("ab c", edit->GetText()) << "releases of Space and Backspace type nothing";
    for (int i = 0; i < 5; ++i) Send(GIE_BACKSPACE, 1);
    EXPECT_EQ("", edit->GetText());
    // Each entry starts with the control's identifier, 3 here. The count includes the two refused
    // letters and the fifth backspace on an empty field, but neither the letters typed before the
    // field had the focus nor the click on it.
    EXPECT_EQ(Heard(11, "3 4 0 0"), dialog->heard) << "six typed, five backspaces, each reported";
    edit->SetText("0123456789");
    // Setting a text that is too long keeps its last four characters, whereas typing keeps the
    // first four.
    EXPECT_EQ("6789", edit->GetText());
}

TEST_F(DialogControlsTest, AButtonClicksOnlyWhenTheReleaseComesOverIt) {
    AppCtrlButton* button = AddButton(7, AppNormalizedRect(0.2, 0.2, 0.4, 0.4));
    AppCtrlButton* other = AddButton(8, AppNormalizedRect(0.6, 0.2, 0.8, 0.4));
    // The point (0.7, 0.3) lies over the other button and (0.25, 0.35) over the first one again.
    // The last case shows that the right edge, 0.4, no longer belongs to the button.
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> path; // after the press at (0.3, 0.3)
        bool clicks;
    } cases[] = {
        {"release in place", {}, true},
        {"drag out and release", {{0.7, 0.3}}, false},
        {"drag out and back", {{0.7, 0.3}, {0.25, 0.35}}, true},
        {"release on the right edge", {{0.4, 0.3}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one dialog and its buttons, so the reports are cleared here, and the
        // checks at the end of the loop make sure that nothing stays captured or armed for the
        // next case.
        dialog->heard.clear();
        Move(0.3, 0.3);
        Left(true);
        EXPECT_EQ(button, dialog->GetCaptureControl());
        EXPECT_EQ(button, dialog->GetFocusControl());
        for (const auto& [x, y] : c.path) {
            Move(x, y);
            EXPECT_FALSE(other->IsPressed()) << "the capture keeps the mouse from others";
        }
        // While the button is held, its pressed look follows the mouse, and just before the
        // release it already tells whether a click will be reported.
        EXPECT_EQ(c.clicks, button->IsPressed());
        Left(false);
        EXPECT_EQ(c.clicks ? Heard{"7 1 0 0"} : Heard{}, dialog->heard);
        EXPECT_EQ(nullptr, dialog->GetCaptureControl());
        EXPECT_FALSE(button->IsPressed());
        EXPECT_FALSE(button->IsArmed());
    }
}

TEST_F(DialogControlsTest, WhileAButtonHoldsTheMouseOtherPressesAndRightClicksGoNowhere) {
    AppCtrlButton* held = AddButton(1, AppNormalizedRect(0.2, 0.2, 0.4, 0.4));
    AppCtrlEdit* edit = AddEdit(2, 10);
    Move(0.3, 0.3);
    Left(true);
    Move(0.5, 0.85);
    // The right press is consumed although it does nothing: the capture swallows it, so the edit
    // field below the mouse gets neither the event nor the focus.
    EXPECT_EQ(APPEVENT_CONSUMED, Send(GIE_MOUSERIGHTCLICK, 1));
    EXPECT_EQ(held, dialog->GetFocusControl()) << "the field under the mouse never saw anything";
    EXPECT_FALSE(edit->IsFocused());
    // A release away from the button reports no click but still ends the capture, which is why the
    // next click can reach the field.
    Left(false);
    EXPECT_TRUE(dialog->heard.empty());
    ClickAt(0.5, 0.85);
    EXPECT_TRUE(edit->IsFocused()) << "free again";
}

TEST_F(DialogControlsTest, TheFirstControlUnderTheMouseEndsTheSearchAndFramesLetItThrough) {
    // Controls are searched in the order they were attached. This frame comes first and covers the
    // whole dialog, so it would block everything behind it if its inside counted as a hit.
    auto* frame = new AppCtrlFrame(dialog.get(), 1, AppNormalizedRect(0, 0, 1, 1), CTRL_FRAME);
    ASSERT_TRUE(dialog->AttachControl(frame));
    auto* text = new AppCtrlText(dialog.get(), 2, AppNormalizedRect(0.1, 0.1, 0.5, 0.5), "first", CTRL_TEXT);
    ASSERT_TRUE(dialog->AttachControl(text));
    AppCtrlButton* under = AddButton(3, AppNormalizedRect(0.1, 0.1, 0.5, 0.5));
    Move(0.3, 0.3);
    Left(true);
    EXPECT_EQ(Heard{"2 2 0 0"}, dialog->heard) << "the text attached first takes the press";
    // A text takes the press without capturing the mouse, and the button beneath it, attached
    // later, isn't asked at all.
    EXPECT_EQ(nullptr, dialog->GetCaptureControl());
    EXPECT_FALSE(under->IsPressed());
    Left(false);
    EXPECT_EQ(Heard{"2 2 0 0"}, dialog->heard) << "a text reports presses only";

    // The frame: small ones anywhere, large ones near their edges only.
    EXPECT_EQ(text, dialog->FindControlAt(0.3, 0.3));
    EXPECT_EQ(frame, dialog->FindControlAt(0.005, 0.5));
    EXPECT_EQ(nullptr, dialog->FindControlAt(0.7, 0.7));
    frame->SetRect(AppNormalizedRect(0.65, 0.6, 0.8, 0.8));
    // The same point, (0.7, 0.7), now hits: the frame has shrunk to 0.15 by 0.2, and a frame that
    // small counts as a whole.
    EXPECT_EQ(frame, dialog->FindControlAt(0.7, 0.7));
    EXPECT_TRUE(text->HitTest(0.5, 0.5));
    // The square includes 0 and excludes 1, so a point on the edge shared by two neighbouring
    // controls belongs to one of them only. The button's right edge follows the same rule.
    EXPECT_FALSE(AppViewControl::InUnitSquare(1.0, 0.5));
    EXPECT_TRUE(AppViewControl::InUnitSquare(0.0, 0.0));
}

TEST_F(DialogControlsTest, AControlTakenOutIsNeitherTheFocusNorTheCaptureAnyMore) {
    AppCtrlButton* button = AddButton(1, AppNormalizedRect(0.2, 0.2, 0.4, 0.4));
    AddButton(2, AppNormalizedRect(0.6, 0.2, 0.8, 0.4));
    AddButton(3, AppNormalizedRect(0.6, 0.6, 0.8, 0.8));
    Move(0.3, 0.3);
    Left(true);
    ASSERT_EQ(button, dialog->GetCaptureControl());
    // The button holds both the focus and the capture at this moment. RemoveControl must clear
    // both, or the release sent below would go to a deleted control. Taking a control out passes
    // it back to the caller, and a second attempt returns false.
    EXPECT_TRUE(dialog->RemoveControl(button));
    EXPECT_FALSE(dialog->RemoveControl(button));
    delete button;
    EXPECT_EQ(nullptr, dialog->GetFocusControl());
    EXPECT_EQ(nullptr, dialog->GetCaptureControl());
    Left(false);
    Send(GIE_TAB, 1);
    // With no focus left, Tab starts from the first remaining child, which is now control 2.
    EXPECT_EQ(dialog->FindControl(2), dialog->GetFocusControl());
    EXPECT_EQ(nullptr, dialog->FindControl(1));
    EXPECT_EQ(0u, dialog->GetControlId(button));
}

TEST_F(DialogControlsTest, AResetListHoldsNoChoice) {
    // Twelve lines are more than the ten that fit, and the last one is chosen, so the reset has to
    // undo a choice near the end of a list longer than its window.
    AppCtrlList* list = AddList(5, 12);
    list->SetCurSel(11);
    list->ResetContent();
    EXPECT_EQ(-1, list->GetCurSel()) << "no lines, no choice";
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(0, list->GetTopLine());
    // On an empty list -1 is the one index in range. Index 0 fails the asserted condition, since 0
    // < 0 is false.
    list->SetCurSel(-1);
    EXPECT_ASSERTION(list->SetCurSel(0), "index >= -1 && index < int(lines.size())");
}

TEST_F(DialogControlsTest, AToolbarMakesItsButtonsUpToTheFirstEmptyNameAndReportsWhichWasClicked) {
    auto* toolbar = new AppCtrlToolbar(dialog.get(), 30, AppNormalizedRect(0, 0, 0.3, 0.2), CTRL_TOOLBAR);
    ASSERT_TRUE(dialog->AttachControl(toolbar));
    // Three columns and two rows. The empty third name ends the list, so "d" gets no button
    // although it has a name and the grid has room for it.
    toolbar->Build(3, 2, {"a", "b", "", "d"});
    ASSERT_EQ(2u, toolbar->GetChildrenCount());
    auto* second = dynamic_cast<AppCtrlBitmapButton*>(toolbar->GetChild(1));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(1u, second->GetID());
    EXPECT_EQ("b.bmp", second->GetImageUp());
    EXPECT_EQ("bdep.bmp", second->GetImageDown());
    // The buttons' rectangles are fractions of the toolbar, not of the dialog: the second cell
    // starts at a third of the width and ends at half the height.
    EXPECT_NEAR(1.0 / 3, second->GetRect().left, 1e-12);
    EXPECT_NEAR(0.5, second->GetRect().bottom, 1e-12);
    ClickAt(0.15, 0.05); // the second cell of the top row
    // The click falls at (0.5, 0.25) within the toolbar, so in column 1 of row 0. The report
    // carries the toolbar's identifier, 30, and names the button by its own, 1, in the third
    // place.
    EXPECT_EQ(Heard{"30 1 1 0"}, dialog->heard);
    EXPECT_EQ(nullptr, dialog->GetCaptureControl());
}

TEST_F(DialogControlsTest, EachArrowClickMovesTheThumbOneStepToTheEndOfItsTrack) {
    auto* scroller = new AppCtrlScroller(dialog.get(), 6, AppNormalizedRect(0.9, 0, 1, 1), CTRL_SCROLLER);
    scroller->Build(0.03, 7.0, true, "up.bmp", "down.bmp", "thumb.bmp");
    ASSERT_TRUE(dialog->AttachControl(scroller));
    AppCtrlThumbButton* thumb = scroller->GetThumb();
    for (int i = 1; i <= 24; ++i) {
        ClickAt(0.95, 0.95); // the down arrow
        ASSERT_EQ(size_t(i), dialog->heard.size());
        // The thumb is 0.1 high and its top travels from 0.1 to 0.8, so a step of 0.03 is 0.03 /
        // 0.7 of the way, about 0.043. After 23 clicks it has moved 0.69; the next would make 0.72
        // and is cut to the end, 0.7.
        const double expected = i < 24 ? i * 0.03 / 0.7 : 1.0;
        EXPECT_NEAR(expected, thumb->GetPosition(), 1e-9) << "click " << i;
    }
    EXPECT_EQ("6 0 0 1", dialog->heard.back());
    // The arrow was clicked, but the scroller as a whole takes the focus.
    EXPECT_EQ(scroller, dialog->GetFocusControl());
    EXPECT_NEAR(0.1, thumb->GetRect().Height(), 1e-12) << "its size never changes";
    ClickAt(0.95, 0.05); // the up arrow
    // The step back counts from the end of the track, 0.8, not from the 0.82 that 24 uncut steps
    // would have reached.
    EXPECT_NEAR(1 - 0.03 / 0.7, thumb->GetPosition(), 1e-9);
}

TEST_F(DialogControlsTest, ADraggedThumbStaysOnItsTrackAndReportsEveryMove) {
    auto* scroller = new AppCtrlScroller(dialog.get(), 6, AppNormalizedRect(0.9, 0, 1, 1), CTRL_SCROLLER);
    scroller->Build(0.03, 7.0, true, "up.bmp", "down.bmp", "thumb.bmp");
    ASSERT_TRUE(dialog->AttachControl(scroller));
    AppCtrlThumbButton* thumb = scroller->GetThumb();
    Move(0.95, 0.15); // the middle of the thumb: grabbed 0.05 below its top
    Left(true);
    EXPECT_EQ(thumb, dialog->GetCaptureControl());
    EXPECT_EQ(scroller, dialog->GetFocusControl());
    // The mouse is now far to the left of the scroller, and the capture keeps the drag going. The
    // grab offset of 0.05 is taken off 0.45, so the top goes to 0.4, which is 0.3 / 0.7 of the
    // way.
    Move(0.5, 0.45);
    EXPECT_NEAR(0.4, thumb->GetRect().top, 1e-9);
    EXPECT_NEAR(0.3 / 0.7, thumb->GetPosition(), 1e-9);
    Move(0.5, 1.0);
    // The mouse at 1.0 asks for a top of 0.95, but 0.8 is the limit, where the thumb meets the
    // down arrow.
    EXPECT_NEAR(0.8, thumb->GetRect().top, 1e-9) << "held at the end of the track";
    EXPECT_NEAR(1.0, thumb->GetPosition(), 1e-9);
    EXPECT_NEAR(0.1, thumb->GetRect().Height(), 1e-12);
    // Two moves give two reports, with the position in the fourth place. The press that grabbed
    // the thumb adds none.
    EXPECT_EQ((Heard{"6 0 0 0.428571", "6 0 0 1"}), dialog->heard);
    Left(false);
    EXPECT_EQ(nullptr, dialog->GetCaptureControl());
    EXPECT_FALSE(thumb->IsDragging());
}

TEST_F(DialogControlsTest, DataAndFlagsReachTheControlsByIdentifier) {
    AppCtrlButton* b = AddButton(5, AppNormalizedRect(0, 0, 0.1, 0.1));
    dialog->SetControlData(5, 77);
    EXPECT_EQ(77u, b->GetUserValue());
    dialog->SetControlData(b, 78);
    EXPECT_EQ(78u, b->GetUserValue());
    // GetControl goes by the order of attaching, so 0 finds the control whose identifier is 5.
    EXPECT_EQ(b, dialog->GetControl(0));
    EXPECT_EQ(5u, dialog->GetControlId(b));
    EXPECT_ASSERTION(dialog->SetFocus(6), "newFocus");
    // 65536 is the first number that doesn't fit in 16 bits, and the dialog refuses it. A refused
    // control stays with the caller, who has to delete it, and the child count is unchanged.
    auto* big = new AppCtrlButton(dialog.get(), 65536, AppNormalizedRect(), CTRL_BUTTON);
    EXPECT_FALSE(dialog->AttachControl(big));
    delete big;
    EXPECT_EQ(1u, dialog->GetChildrenCount());
}

} // namespace
