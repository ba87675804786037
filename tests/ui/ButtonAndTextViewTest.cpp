// The leaf views layers place themselves: buttons fire on Enter's release
// after its press, to their owner or the root view by their event's state;
// the centred label follows the rectangle; a text block stops at its first
// empty line and is clipped to its own pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GenericInputEventId.h"
#include "render/draw/FontDescriptor.h"
#include "render/draw/M3DLinesDX.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/RecordingDeviceFixture.h"
#include "tests/render/SceneBuilder.h"
#include "ui/core/AppRootView.h"
#include "ui/views/AppButton.h"
#include "ui/views/AppTextViews.h"

namespace {

// The log both receivers append to, one line an event in the form "name type/state", so that
// "owner 42/1" is type 42 arriving in state 1. Its order shows who was reached first. Whoever
// expects exact contents must clear it beforehand.
std::vector<std::string> received;

// Logs an event and does nothing more: it neither consumes it nor passes it to children, so the
// logged state is the one the sender gave.
class Receiver : public AppViewGroup {
public:
    explicit Receiver(std::string name) : name(std::move(name)) {}
    void HandleEvent(AppEvent* e) override {
        received.push_back(name + " " + std::to_string(e->type) + "/" + std::to_string(e->state));
    }
    std::string name;
};

// The override replaces the root's own handling with a log line. A "root" line followed by an
// "owner" line therefore shows that the handing down happens outside HandleEvent.
class RootReceiver : public AppRootView {
public:
    RootReceiver() : AppRootView(nullptr) {}
    void HandleEvent(AppEvent* e) override {
        received.push_back("root " + std::to_string(e->type) + "/" + std::to_string(e->state));
    }
};

// The event starts as APPEVENT_TO_OWNER, so a test can tell a handled key by its state having
// become APPEVENT_CONSUMED.
AppEvent Enter(bool down) {
    GenericInputEvent::Value v{};
    v.pressed = down ? 1 : 0;
    return AppEvent(GIE_ENTER, APPEVENT_TO_OWNER, v, KeyModifiers{});
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        received.clear();
        root = std::make_unique<RootReceiver>();
        // The fixture keeps a plain pointer and never deletes it. TearDown resets the root alone,
        // and owner must not be used after that.
        owner = new Receiver("owner");
        root->AddChild(owner);
    }
    void TearDown() override {
        root.reset();
        received.clear();
    }
    std::unique_ptr<RootReceiver> root;
    Receiver* owner = nullptr;
};

TEST_F(ButtonTest, APressThenAReleaseOfEnterFiresOnceOnTheReleaseToWhereTheStateSays) {
    // The number after the slash in `sent` is the state the event arrives with: 1 and 4 go to the
    // owner, 2 and 6 to the root first and then to its child.
    const struct {
        int state;
        bool highlighted;
        std::vector<std::string> sent;
    } cases[] = {
        {APPEVENT_TO_OWNER, true, {"owner 42/1"}},
        {APPEVENT_TO_OWNER_ALL, true, {"owner 42/4"}},
        {APPEVENT_TO_ROOT, true, {"root 42/2", "owner 42/2"}}, // the root hands it down
        {APPEVENT_TO_ROOT_2_ALL, true, {"root 42/6", "owner 42/6"}},
        {APPEVENT_IMMEDIATE, true, {}},
        {APPEVENT_CONSUMED, true, {}},
        {APPEVENT_TO_OWNER, false, {}}, // never highlighted: never reacts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        received.clear();
        AppButton* button = new AppButton(AppNormalizedRect(0, 0, 0.1, 0.1), 42, c.state, 0);
        button->SetHighlighted(c.highlighted);
        // Added before any event is sent, because the owner states need a GetOwner() to deliver
        // to.
        owner->AddChild(button);
        AppEvent down = Enter(true), up = Enter(false);
        button->HandleEvent(&down);
        // Consumption depends on the highlight and not on the destination: the APPEVENT_IMMEDIATE
        // row sends nothing, yet both of its key events are consumed.
        EXPECT_EQ(c.highlighted ? APPEVENT_CONSUMED : APPEVENT_TO_OWNER, down.state);
        EXPECT_EQ(c.highlighted, button->IsPressed());
        EXPECT_TRUE(received.empty()) << "nothing on the press";
        button->HandleEvent(&up);
        EXPECT_EQ(c.highlighted ? APPEVENT_CONSUMED : APPEVENT_TO_OWNER, up.state);
        EXPECT_EQ(c.sent, received);
        EXPECT_FALSE(button->IsPressed());
        EXPECT_FALSE(button->IsHighlighted());
        EXPECT_EQ(42, button->GetEvent().type) << "the button's own event is unchanged";
        // Taken out before the delete, so that the owner, which lives on through the remaining
        // cases, is not left holding a deleted child.
        owner->RemoveChild(button);
        delete button;
    }
}

// The release needs an earlier press: without one the button keeps its highlight and leaves the
// key unconsumed for others.
TEST_F(ButtonTest, AReleaseOnAButtonThatIsOnlyHighlightedDoesNothing) {
    AppButton button(AppNormalizedRect(0, 0, 0.1, 0.1), 42, APPEVENT_TO_ROOT, 0);
    button.SetHighlighted(true);
    AppEvent up = Enter(false);
    button.HandleEvent(&up);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(button.IsHighlighted());
    EXPECT_EQ(APPEVENT_TO_OWNER, up.state);
}

// The button has no highlight and no owner of its own, and the relay works all the same. The
// "owner" line comes from the fixture's receiver below the root, state 6 is
// APPEVENT_TO_ROOT_2_ALL, and type 9 leaves no trace in the log.
TEST_F(ButtonTest, TypeThreeIsRelayedToTheRootAsTypeZeroThatCannotBeConsumed) {
    AppButton button(AppNormalizedRect(0, 0, 0.1, 0.1), 42, APPEVENT_TO_ROOT, 0);
    AppEvent three(APPEVENT_BUTTON_RELAY, APPEVENT_TO_OWNER, 0), other(9, APPEVENT_TO_OWNER, 0);
    button.HandleEvent(&three);
    button.HandleEvent(&other);
    EXPECT_EQ((std::vector<std::string>{"root 0/6", "owner 0/6"}), received);
}

// The button is never added to a view, so it has no owner, and sending must stop at the assertion
// that names GetOwner().
TEST_F(ButtonTest, AButtonThatSendsToItsOwnerMustHaveOne) {
    AppButton button(AppNormalizedRect(0, 0, 0.1, 0.1), 42, APPEVENT_TO_OWNER, 0);
    EXPECT_ASSERTION(button.SendEvent(), "GetOwner()");
}

// Drawn on the recording device with a font of pitch 16 whose 'A' to 'E'
// are 8, 12, 16, 4 and 32 pixels wide.
class TextViewDrawTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        desc = std::make_unique<FontDescriptor>(16, 10, 'A', 'E', 256);
        const int widths[] = {8, 12, 16, 4, 32};
        // Glyphs stand in one row with a pixel between them: x runs 0, 9, 22, 39, 44, and 'E' ends
        // at 76. The step reads widths[i] before i moves on, so the order within the loop's last
        // clause matters.
        for (int i = 0, x = 0; i < 5; x += widths[i] + 1, ++i) desc->SetCharRect(char('A' + i), x, 32, widths[i], 16, 0);
        // The font holds pointers to desc and texture, so both must stay in place for as long as
        // anything draws with it.
        font = FontInfo{16, desc.get(), &texture};
        // Every style and size gets this one font, so a wrong request does not show in the glyphs
        // but in fontsAsked, as a pair with the pitch second.
        services.fonts = [this](int, int) { return &font; };
        AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100);
    }
    void TearDown() override {
        AppNormalizedRect::ReleaseRectStack();
        RecordingDeviceFixture::TearDown();
    }
    // Takes one font request for one line of text drawn. Clear fontsAsked just before the drawing
    // to be counted.
    int TextDraws() const { return int(services.fontsAsked.size()); }

    std::unique_ptr<FontDescriptor> desc;
    SurfaceTexture texture;
    FontInfo font;
};

TEST_F(TextViewDrawTest, ATextBlockStopsAtItsFirstEmptyLineAndRestoresTheViewport) {
    // Five lines are passed, but the empty third one ends the block: "AB" and "CD" make the two
    // draws expected, and "E" and "A" are never reached.
    const char* lines[] = {"AB", "CD", "", "E", "A"};
    AppTextView view(AppNormalizedRect(0.25, 0.25, 0.75, 0.75), lines, 5, 0, ColorRGBA(255, 255, 255, 255),
                     16.0 / 480);
    projector3D->SetViewport(0, 0, 640, 480); // the root view's, every frame
    const plat::ViewportRect before = projector3D->GetViewport()->Rect();
    services.fontsAsked.clear();
    ASSERT_TRUE(projector3D->BeginScene());
    view.Draw();
    ASSERT_TRUE(projector3D->EndScene());
    EXPECT_EQ(2, TextDraws());
    EXPECT_EQ(16, services.fontsAsked.at(0).second) << "the line height is the pitch";
    const plat::ViewportRect after = projector3D->GetViewport()->Rect();
    EXPECT_EQ(before.width, after.width);
    EXPECT_EQ(before.height, after.height);
    // Equal sizes before and after would also hold if Draw never touched the viewport, so the
    // calls themselves are counted too.
    const auto viewports = device->CallsStartingWith("SetCurrentViewport");
    EXPECT_GE(viewports.size(), 2u) << "its own, then the one before";
}

TEST_F(TextViewDrawTest, ACentredLabelFollowsItsRectangleAndOverhangsANarrowOne) {
    // On the 640x480 screen this rectangle is 160 by 48 pixels, which is where the numbers in the
    // offsets come from.
    AppCenteredTextButton button("AB", 42, AppNormalizedRect(0, 0, 0.25, 0.1), 16.0 / 480, APPEVENT_TO_ROOT, 0);
    double w = 0, h = 0, n = 0;
    M3DLinesDX::MeasureText(&w, &h, &n, "AB", 0, 16);
    ASSERT_GT(w, 0);
    EXPECT_DOUBLE_EQ((160 - w) / 2, button.GetTextOffsetX());
    EXPECT_DOUBLE_EQ((48 - h) / 2, button.GetTextOffsetY());
    // Now 4 pixels wide, less than the label: a text 20 wide would start at (4 - 20) / 2 = -8,
    // overhanging equally on both sides instead of being held at the left edge.
    button.SetRect(AppNormalizedRect(0.5, 0.5, 0.5 + 4.0 / 640, 0.6));
    EXPECT_DOUBLE_EQ((4 - w) / 2, button.GetTextOffsetX());
    EXPECT_LT(button.GetTextOffsetX(), 0);
    EXPECT_NEAR(0.1 * 48, button.GetCornerRadius(), 1e-9);
}

// Made on a 640x480 screen, drawn after a switch to 1280x960: the label is
// centred on the face as it is drawn now, at the new pitch.
TEST_F(TextViewDrawTest, ACentredLabelStaysCentredAfterADisplayModeSwitch) {
    AppCenteredTextButton button("AB", 42, AppNormalizedRect(0, 0, 0.25, 0.1), 16.0 / 480, APPEVENT_TO_ROOT, 0);
    // The normalized rectangle stays as it is while its pixels double: 0.25 * 1280 = 320 by 0.1 *
    // 960 = 96, and the text height 16/480 becomes a pitch of 32. The offsets are read after Draw.
    AppNormalizedRect::ResizeScreen(1280, 960);
    ASSERT_TRUE(projector3D->BeginScene());
    button.Draw();
    ASSERT_TRUE(projector3D->EndScene());
    double w = 0, h = 0, n = 0;
    M3DLinesDX::MeasureText(&w, &h, &n, "AB", 0, 32);
    ASSERT_GT(w, 0);
    EXPECT_DOUBLE_EQ((320 - w) / 2, button.GetTextOffsetX());
    EXPECT_DOUBLE_EQ((96 - h) / 2, button.GetTextOffsetY());
}

TEST_F(TextViewDrawTest, ATextButtonWithoutARectangleIsSizedToItsLabel) {
    AppTextButton button("ABC", 42, 0.5, 0.25, 16.0 / 480, APPEVENT_TO_ROOT, 0, 0);
    double w = 0, h = 0, n = 0;
    M3DLinesDX::MeasureText(&w, &h, &n, "ABC", 0, 16);
    // The corner radius is an eighth of the text height and pads the label on all four sides. With
    // h = 16 it is 2, making the button 20 pixels high, or 20/480 of the screen.
    const double r = 0.125 * h;
    EXPECT_DOUBLE_EQ(r, button.GetCornerRadius());
    EXPECT_NEAR((w + 2 * r) / 640, button.GetRect().Width(), 1e-12);
    EXPECT_NEAR((h + 2 * r) / 480, button.GetRect().Height(), 1e-12);
    EXPECT_DOUBLE_EQ(0.5, button.GetRect().left);
}

TEST_F(TextViewDrawTest, AButtonsFaceTakesThePressedColourOverTheHighlightedOne) {
    const struct {
        bool highlighted, pressed;
        ColorRGBA colour;
    } cases[] = {{false, false, BUTTON_COLOR_NORMAL},
                 {true, false, BUTTON_COLOR_HIGHLIGHTED},
                 {true, true, BUTTON_COLOR_PRESSED},
                 {false, true, BUTTON_COLOR_PRESSED}};
    for (const auto& c : cases) {
        AppButton button(AppNormalizedRect(0.1, 0.1, 0.2, 0.2), 42, APPEVENT_TO_ROOT, 0);
        button.SetHighlighted(c.highlighted);
        button.SetPressed(c.pressed);
        // Emptied for each case, so that batches[0] is the first thing this button draws, which
        // has to be its face.
        device->batches.clear();
        ASSERT_TRUE(projector3D->BeginScene());
        button.Draw();
        ASSERT_TRUE(projector3D->EndScene());
        ASSERT_FALSE(device->batches.empty());
        plat::TransformedVertex v;
        std::memcpy(&v, device->batches[0].data(), sizeof v);
        // The vertex colour is packed with alpha in the top byte, then red, green and blue: opaque
        // red is 0xFFFF0000. Just the first vertex is compared.
        const uint32_t expected = uint32_t(c.colour.a) << 24 | uint32_t(c.colour.r) << 16 |
                                  uint32_t(c.colour.g) << 8 | c.colour.b;
        EXPECT_EQ(expected, uint32_t(v.diffuse)) << c.highlighted << c.pressed;
    }
}

} // namespace
