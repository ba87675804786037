// Controls drawn on the recording device: the list makes its scroller when
// its lines stop fitting and drops it (with the focus it held) when they fit
// again; the edit field scrolls to its end and its caret blinks; lines draw
// the strokes their type names; texts are placed by their justification.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ThreadLibrary.h"
#include "foundation/Timer.h"
#include "platform/sys/Clock.h"
#include "render/draw/FontDescriptor.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector3DDX.h"
#include "tests/render/RecordingDeviceFixture.h"
#include "tests/render/SceneBuilder.h"
#include "ui/core/AppManager.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "ui/dialogs/AppCtrlEdit.h"
#include "ui/dialogs/AppCtrlList.h"
#include "ui/dialogs/AppCtrlStatic.h"
#include "ui/dialogs/DialogDrawing.h"

namespace {

// Keeps what its controls report as text, "id code value", so that a test can compare a whole
// history at once. The fourth argument is not kept.
class NotingDialog : public AppViewDialog {
public:
    NotingDialog() : AppViewDialog(APPVIEW_MAIN_MENU, AppNormalizedRect(0, 0, 1, 1)) {}
    void OnControlEvent(uint32_t id, int code, int value, double) override {
        heard.push_back(std::to_string(id) + " " + std::to_string(code) + " " + std::to_string(value));
    }
    std::vector<std::string> heard;
};

// A font of pitch 16 whose 'A' to 'E' are 8, 12, 16, 4 and 32 pixels wide; the
// viewport in force is noted whenever a text asks for its font.
class DialogDrawTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        // An identifier of 0 means that no application thread is registered yet. The registration
        // outlives a single test, so only the first one makes it.
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        desc = std::make_unique<FontDescriptor>(16, 10, 'A', 'E', 256);
        const int widths[] = {8, 12, 16, 4, 32};
        // Each glyph starts one pixel after the end of the one before, so x runs 0, 9, 22, 39, 44
        // and the last ends at 76, well inside the 256 given above.
        for (int i = 0, x = 0; i < 5; x += widths[i] + 1, ++i) desc->SetCharRect(char('A' + i), x, 32, widths[i], 16, 0);
        font = FontInfo{16, desc.get(), &texture};
        // Every request gets the same font whatever its arguments. The noted rectangles serve
        // twice: their number tells how often a font was asked for, their width how much room a
        // text had.
        services.fonts = [this](int, int) {
            textViewports.push_back(projector3D->GetViewport()->Rect());
            return &font;
        };
        std::ofstream("layout.cfg") << "";
        manager = std::make_unique<AppManager>(nullptr);
        manager->SetMouseCursorVisible(true);
        projector3D->SetViewport(0, 0, 640, 480);
        dialog = std::make_unique<NotingDialog>();
        // Read once the viewport is set. Tests divide pixels by these to get normalised
        // coordinates, and multiply to get back to pixels for clicks.
        H = AppNormalizedRect::GetScreenHeight();
        W = AppNormalizedRect::GetScreenWidth();
    }
    void TearDown() override {
        // The dialog goes while the manager is still there, and both go before the base fixture
        // takes the device down.
        dialog.reset();
        manager.reset();
        RecordingDeviceFixture::TearDown();
    }
    // The layer opens its own scene.
    void Draw() { dialog->Render(); }
    // Sends a press and then a release straight to the dialog, past the manager's queue. The large
    // negative move comes first so that the place reached does not depend on where an earlier
    // click left the cursor.
    void ClickAt(double px, double py) {
        manager->UpdateMouseCursor(-100000, -100000);
        manager->UpdateMouseCursor(int(px), int(py));
        for (int down : {1, 0}) {
            GenericInputEvent::Value v{};
            v.asInt = down;
            AppEvent e(GIE_MOUSELEFTCLICK, APPEVENT_TO_OWNER, v, KeyModifiers{});
            dialog->HandleEvent(&e);
        }
    }

    std::unique_ptr<FontDescriptor> desc;
    SurfaceTexture texture;
    FontInfo font;
    std::vector<plat::ViewportRect> textViewports;
    std::unique_ptr<AppManager> manager;
    std::unique_ptr<NotingDialog> dialog;
    double W = 0, H = 0;
};

TEST_F(DialogDrawTest, AListMakesItsScrollerWhenItsLinesStopFittingAndDropsItWhenTheyFitAgain) {
    // 18-pixel lines in 181 pixels: ten fit. The list's left edge at pixel 320.
    auto* list = new AppCtrlList(dialog.get(), 5, AppNormalizedRect(0.5, 120 / H, 0.9, 301 / H), CTRL_LIST);
    list->fontSize = 18 / H;
    ASSERT_TRUE(dialog->AttachControl(list));
    for (int i = 0; i < 10; ++i) list->AddString("ABC");
    Draw();
    EXPECT_EQ(10, list->GetVisibleLines());
    EXPECT_EQ(18, list->GetLineHeight());
    EXPECT_EQ(nullptr, list->GetScroller());
    ASSERT_FALSE(textViewports.empty());
    const uint32_t fullWidth = textViewports.back().width;
    EXPECT_EQ(uint32_t(int(0.4 * W) - 2), fullWidth);

    // The eleventh line is one more than fits, so the next draw has to make the scroller.
    list->AddString("ABC");
    // Emptied so that the count below covers the second draw alone.
    textViewports.clear();
    Draw();
    AppCtrlScroller* scroller = list->GetScroller();
    ASSERT_NE(nullptr, scroller);
    EXPECT_EQ(list, scroller->GetOwner());
    float sx0, sy0, sx1, sy1;
    // The scroller's rectangle is relative to the list, so the list's must be pushed before the
    // conversion to screen pixels. The stack is shared, so the push needs its Pop.
    list->GetRect().Push();
    scroller->GetRect().GetScreenRect(&sx0, &sy0, &sx1, &sy1);
    AppNormalizedRect::Pop();
    EXPECT_EQ(fullWidth - uint32_t(int(sx1 - sx0 + 1)), textViewports.back().width)
        << "narrowed by the scroller and the pixel of its line";
    EXPECT_EQ(1u + 10u, textViewports.size()) << "the font looked for once, then ten lines shown";

    // A click on the sixth row chooses line 5.
    ClickAt(0.7 * W, 120 + 5 * 18 + 9);
    EXPECT_EQ(std::vector<std::string>{"5 3 5"}, dialog->heard);
    EXPECT_EQ(5, list->GetCurSel());
    EXPECT_EQ(list, dialog->GetFocusControl());

    // Twenty-four clicks on the down arrow reach the end: the last ten lines.
    const double arrowX = (sx0 + sx1) / 2, arrowY = sy1 - 2;
    // Eleven lines with ten visible leave only 0 and 1 as top lines, so this many clicks also show
    // that scrolling stops at the end.
    for (int i = 0; i < 24; ++i) ClickAt(arrowX, arrowY);
    EXPECT_EQ(1, list->GetTopLine());
    EXPECT_EQ(scroller, dialog->GetFocusControl()) << "an arrow click gives the scroller the focus";

    // Fewer lines: the scroller goes on the next draw, and with it the focus.
    list->ResetContent();
    list->AddString("A");
    // The list gives up its scroller during this draw, so the pointer held above must not be used
    // after it.
    Draw();
    EXPECT_EQ(nullptr, list->GetScroller());
    EXPECT_EQ(nullptr, dialog->GetFocusControl());
    // Earlier clicks left entries here; without this the check for silence would fail. The click
    // then lands on row 3 of a list that has one line.
    dialog->heard.clear();
    ClickAt(0.7 * W, 120 + 3 * 18 + 9);
    EXPECT_TRUE(dialog->heard.empty()) << "below the last line: nothing chosen";
    EXPECT_EQ(-1, list->GetCurSel());
}

TEST_F(DialogDrawTest, AnEditFieldShowsTheEndOfItsTextAndItsCaretBlinks) {
    plat::ScopedManualClock clock(5000);
    // The caret's state is static and shared by all edit fields, so it is reset here and again at
    // the end, when the manual clock is about to go.
    AppCtrlEdit::ResetCaret();
    // 50 pixels wide: 48 inside.
    auto* edit = new AppCtrlEdit(dialog.get(), 2, AppNormalizedRect(100 / W, 100 / H, 150 / W, 130 / H), 20,
                                 CTRL_EDIT);
    // A height of 16 pixels equals the font's pitch, so the glyph widths apply unscaled: 32 for
    // 'E' and 8 for 'A'.
    edit->fontSize = 16 / H;
    ASSERT_TRUE(dialog->AttachControl(edit));
    dialog->SetFocus(2);
    // The clock starts at its first use; its time 0 means "not started" to the blink.
    RealTime().GetTime();
    clock->Advance(1000);
    Draw();
    EXPECT_EQ(48, edit->GetVisibleWidth());
    EXPECT_EQ(16, edit->GetCharHeight());
    const struct {
        char typed;
        uint32_t firstVisible;
    } steps[] = {{'E', 0}, {'E', 1}, {'E', 2}, {'A', 2}, {'A', 2}, {'\b', 2}, {'\b', 2}, {'\b', 1}};
    // One 'E' fits in 48 pixels, two need 64, so each further 'E' pushes the start along by one.
    // "EAA" takes 32 + 8 + 8 = 48 and just fits. The last backspace leaves "EE", and the start
    // moves back to 1 to show its final letter.
    for (const auto& s : steps) {
        edit->OnChar(s.typed);
        EXPECT_EQ(s.firstVisible, edit->GetFirstVisible()) << "after '" << s.typed << "': " << edit->GetText();
    }

    std::vector<bool> shown;
    // Counted from the draw before, the times are 0, 100, 151, 251, 302 and 453. The caret turns
    // at 151, 302 and 453, each 151 ms after the last turn, and stays as it is in between.
    for (uint32_t step : {0u, 100u, 51u, 100u, 51u, 151u}) {
        clock->Advance(step);
        Draw();
        shown.push_back(AppCtrlEdit::IsCaretVisible());
    }
    EXPECT_EQ((std::vector<bool>{false, false, true, true, false, true}), shown)
        << "turns of a little over 150 ms";
    AppCtrlEdit::ResetCaret();
}

TEST_F(DialogDrawTest, LinesDrawTheStrokesTheirTypeNamesAndTinyTextsDrawNoText) {
    auto* line = new AppCtrlLine(dialog.get(), 1, AppNormalizedRect(0.1, 0.1, 0.3, 0.3));
    ASSERT_TRUE(dialog->AttachControl(line));
    // One pixel high, which leaves no room for text inside.
    auto* tiny = new AppCtrlText(dialog.get(), 2, AppNormalizedRect(0.5, 0.5, 0.6, 0.5 + 1 / H), "ABC", CTRL_TEXT);
    ASSERT_TRUE(dialog->AttachControl(tiny));
    const struct {
        uint32_t type;
        size_t strokes;
    } cases[] = {{0, 0}, {15, 4}, {5, 2}, {3, 2}, {8, 1}};
    // The type is a set of bits with one stroke for each: 5 is 4 + 1 and gives two, 15 gives four.
    // The controls are rendered by themselves, so other drawing does not enter the count.
    for (const auto& c : cases) {
        line->lineType = c.type;
        device->calls.clear();
        textViewports.clear();
        line->Render();
        EXPECT_EQ(c.strokes, device->CallsStartingWith("Begin(").size()) << "type " << c.type;
        tiny->Render();
        EXPECT_TRUE(textViewports.empty()) << "no pixel inside: no text";
    }
}

TEST_F(DialogDrawTest, ABitmapButtonsRotationChoosesTheCornerTheImageStartsAtAndItsPressShowsTheOtherImage) {
    M3DModelResource store;
    auto* up = new SurfaceTexture;
    auto* down = new SurfaceTexture;
    store.AddTexture(up, "up.bmp");
    store.AddTexture(down, "down.bmp");
    auto* button = new AppCtrlBitmapButton(dialog.get(), 3, AppNormalizedRect(100 / W, 100 / H, 200 / W, 150 / H),
                                           "up.bmp", "down.bmp", CTRL_BITMAP_BUTTON);
    ASSERT_TRUE(dialog->AttachControl(button));
    const struct {
        uint32_t rotation;
        bool drawn;
        float firstX, firstY; // where the image's origin goes
    } cases[] = {{0, true, 100, 100}, {1, true, 200, 100}, {2, true, 200, 150}, {3, true, 100, 150}, {4, false, 0, 0}};
    // Rotations 0 to 3 take the image's origin clockwise round the rectangle from the top left
    // corner. A rotation of 4 draws no batch at all.
    for (const auto& c : cases) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
        button->SetRotation(c.rotation);
        device->batches.clear();
        button->Render();
        ASSERT_EQ(c.drawn ? 1u : 0u, device->batches.size());
        if (!c.drawn)
            continue;
        ASSERT_EQ(4u * 32u, device->batches[0].size());
        plat::TransformedVertex first;
        // The batch is raw bytes, four vertices of 32 each, so the first is copied out instead of
        // being read through a cast pointer.
        std::memcpy(&first, device->batches[0].data(), sizeof first);
        EXPECT_FLOAT_EQ(c.firstX, first.sx);
        EXPECT_FLOAT_EQ(c.firstY, first.sy);
    }
    EXPECT_EQ(5, up->applied) << "applied every time, drawn four times";
    EXPECT_EQ(0, down->applied);
    // The loop ended on rotation 4, which draws nothing, so a valid one is set before the press is
    // tried.
    button->SetRotation(0);
    manager->UpdateMouseCursor(-100000, -100000);
    manager->UpdateMouseCursor(150, 120);
    GenericInputEvent::Value v{};
    v.asInt = 1;
    AppEvent press(GIE_MOUSELEFTCLICK, APPEVENT_TO_OWNER, v, KeyModifiers{});
    // No release follows, so the button is still held when it is rendered.
    dialog->HandleEvent(&press);
    button->Render();
    EXPECT_EQ(1, down->applied) << "pressed: the other image";
}

TEST_F(DialogDrawTest, TextsArePlacedByTheirJustificationUnlessTheyAreTooLarge) {
    const struct {
        uint32_t justification;
        double extent;
        float expected;
    } cases[] = {
        {0, 20, 101}, {1, 20, 100 + (48 - 20) / 2.0f}, {2, 20, 150 - 20 - 1}, {1, 60, 101}, {2, 49, 101}, {7, 20, 101},
    };
    // Between 100 and 150 there are 48 pixels inside the border. A text of 20 starts at 101, at
    // 114 when centred and at 129 when set to the right. Extents of 60 and 49 exceed 48 and fall
    // back to 101, as does the unknown justification 7.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.expected, dialogdraw::Justify(c.justification, 100, 150, c.extent))
            << c.justification << " " << c.extent;
}

} // namespace
