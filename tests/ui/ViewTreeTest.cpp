// Events through the view tree: queued and immediate delivery, consumption,
// the order of drawing and of handing out, the child array's blocks and the
// nested normalised mapping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fakes/AssertionCatcher.h"
#include "ui/core/AppEvent.h"
#include "ui/core/AppNormalizedRect.h"
#include "ui/core/AppView.h"

namespace {

// Who saw what, in order: "name:type".
std::vector<std::string> journal;

// A leaf view that writes each event and draw call into the journal. With consume set it marks
// every event it gets, but whether the mark takes effect depends on the event's state, as the
// table in the first test shows.
class Probe : public AppView {
public:
    explicit Probe(std::string name, bool consume = false) : name(std::move(name)), consume(consume) {}
    void HandleEvent(AppEvent* e) override {
        journal.push_back(name + ":" + std::to_string(e->type));
        if (consume)
            e->MarkConsumed();
    }
    void Draw() override { journal.push_back("draw " + name); }
    std::string name;
    bool consume;
};

// The group counterpart of Probe. Its onEvent hook runs inside HandleEvent, after the journal
// entry and the mark, so a test can act while the group is still in the middle of a delivery.
class ProbeGroup : public AppViewGroup {
public:
    explicit ProbeGroup(std::string name, bool consume = false) : name(std::move(name)), consume(consume) {}
    void HandleEvent(AppEvent* e) override {
        journal.push_back(name + ":" + std::to_string(e->type));
        if (consume)
            e->MarkConsumed();
        if (onEvent)
            onEvent(e);
    }
    void Draw() override { journal.push_back("draw " + name); }
    std::string name;
    bool consume;
    std::function<void(AppEvent*)> onEvent;
};

class ViewTreeTest : public ::testing::Test {
protected:
    // The journal is shared by the whole program, so entries of an earlier test would otherwise
    // show up in this one's comparison.
    void SetUp() override { journal.clear(); }
    void TearDown() override {
        journal.clear();
        // The mapping stack is static and InitRectStack asserts when one already exists. Tests
        // that make one leave it for this release, and those that made none must not release it.
        if (AppNormalizedRect::HasRectStack())
            AppNormalizedRect::ReleaseRectStack();
    }
};

TEST_F(ViewTreeTest, EventsAreConsumedOnlyInTheStatesThatAllowIt) {
    // States 1 to 3 turn into 8, the consumed state; 4 to 7 ignore the mark, and 8 stays 8.
    const struct {
        int state;
        int after;
    } cases[] = {{1, 8}, {2, 8}, {3, 8}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
    for (const auto& c : cases) {
        AppEvent e(30, c.state, 0);
        e.MarkConsumed();
        EXPECT_EQ(c.after, e.GetState()) << "state " << c.state;
    }
}

TEST_F(ViewTreeTest, ConstructorsFillTheDataAsTheirKindSays) {
    AppEvent none;
    EXPECT_EQ(-1, none.type);
    EXPECT_EQ(1, none.state);
    EXPECT_EQ(0u, none.time);
    AppEvent two(19, 1, 3, 77);
    EXPECT_EQ(3, two.data.ints[0]);
    EXPECT_EQ(77, two.data.ints[1]);
    // The cast to a byte matters: the value goes into bytes[0], while the two-integer form above
    // fills ints[0] and ints[1].
    AppEvent byte(12, 4, uint8_t(9));
    EXPECT_EQ(9, byte.data.bytes[0]);
    EXPECT_EQ(0, byte.data.bytes[1]);
    GenericInputEvent::Value v{};
    v.pressed = 1;
    KeyModifiers mods{};
    mods.leftShift = true;
    AppEvent input(45, 1, v, mods);
    EXPECT_TRUE(input.IsGenericInput());
    EXPECT_TRUE(input.IsPress());
    EXPECT_TRUE(input.modifiers.leftShift);
}

TEST_F(ViewTreeTest, AGroupSeesAnEventFirstThenItsChildrenFromTheTopUntilOneConsumesIt) {
    // In the third case C is asked first as the last child added, then B consumes the event and A
    // never hears of it. In state 4 the same consumer changes nothing, and an event that arrives
    // in state 8 reaches nobody, not even the group.
    const struct {
        int state;
        bool groupConsumes;
        int consumer; // child index that consumes, -1 none
        std::vector<std::string> seen;
    } cases[] = {
        {1, false, -1, {"G:30", "C:30", "B:30", "A:30"}},
        {1, true, -1, {"G:30"}},
        {1, false, 1, {"G:30", "C:30", "B:30"}},
        {4, false, 1, {"G:30", "C:30", "B:30", "A:30"}}, // cannot be consumed
        {7, true, 2, {"G:30", "C:30", "B:30", "A:30"}},  // immediate: everybody
        {8, false, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        journal.clear();
        ProbeGroup g("G", c.groupConsumes);
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) g.AddChild(new Probe(names[i], i == c.consumer));
        AppEvent e(30, c.state, 0);
        g.Respond(&e);
        EXPECT_EQ(c.seen, journal);
        EXPECT_EQ(c.state, e.GetState()) << "the sender's own event is not touched by a queued delivery";
    }
}

TEST_F(ViewTreeTest, AnEventSentToAGroupWhileItHandsOneOutFollowsItNeverInsideIt) {
    ProbeGroup g("G");
    g.AddChild(new Probe("A"));
    bool sent = false;
    // The hook runs for the second event too, so the flag keeps every delivery from sending
    // another. The second event is a local that is gone before its own delivery, so the group
    // cannot rely on the sender's object.
    g.onEvent = [&](AppEvent*) {
        if (sent)
            return;
        sent = true;
        AppEvent second(31, 1, 0);
        g.Respond(&second);
        journal.push_back("sent");
    };
    AppEvent first(30, 1, 0);
    g.Respond(&first);
    // "sent" stands before A:30, so the inner Respond returned without delivering anything. The
    // outer call then finishes event 30 with A, goes on to event 31 and leaves the queue empty.
    EXPECT_EQ((std::vector<std::string>{"G:30", "sent", "A:30", "G:31", "A:31"}), journal);
    EXPECT_EQ(0u, g.GetPendingCount());
}

TEST_F(ViewTreeTest, ChildrenAreDrawnInTheOrderAddedOverTheGroup) {
    // Rendering runs with a mapping stack in place, and the depth of 0 at the end shows that every
    // push was matched by a pop.
    AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100);
    ProbeGroup g("G");
    for (const char* n : {"A", "B", "C"}) g.AddChild(new Probe(n));
    g.Render();
    EXPECT_EQ((std::vector<std::string>{"draw G", "draw A", "draw B", "draw C"}), journal);
    EXPECT_EQ(0, AppNormalizedRect::GetStackDepth());
}

// Growth adds 16 slots at a time, but a removal gives back just the one slot. The capacity goes
// 16, then 15 when the only child leaves, and the free count stays 15 through it.
TEST_F(ViewTreeTest, TheChildArrayGrowsAndShrinksInBlocksOfSixteen) {
    ProbeGroup g("G");
    Probe* first = new Probe("A");
    g.AddChild(first);
    EXPECT_EQ(16u, g.GetCapacity());
    EXPECT_EQ(15, g.GetFreeSlots());
    EXPECT_TRUE(g.RemoveChild(first));
    EXPECT_EQ(nullptr, first->GetOwner());
    EXPECT_EQ(15u, g.GetCapacity());
    EXPECT_EQ(15, g.GetFreeSlots());
    delete first;
    // The first 15 views fill the free slots, the 16th adds a block and the 17th fits into it,
    // which makes 31 slots.
    for (int i = 0; i < 17; ++i) g.AddChild(new Probe("x"));
    EXPECT_EQ(17u, g.GetChildrenCount());
    EXPECT_EQ(15u + 16u, g.GetCapacity());
    EXPECT_EQ(nullptr, g.GetChild(17));
    // Unlike RemoveChild, which clears the owner, this leaves it set. Either way the caller now
    // has the view and must delete it; the views not taken out are left to the group.
    AppView* out = g.RemoveChildAt(0);
    EXPECT_EQ(&g, out->GetOwner()) << "taken out by index, its owner stays";
    delete out;
    // Sixteen children remain after the removal, so 15 is the last valid index.
    EXPECT_ASSERTION(g.RemoveChildAt(16), "uint32_t(index) < childrenCount");
    Probe stranger("s");
    EXPECT_FALSE(g.RemoveChild(&stranger));
    EXPECT_EQ(-1, g.IndexOf(&stranger));
}

TEST_F(ViewTreeTest, NestedRectanglesMapThroughEveryOwner) {
    AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100);
    // In the last case the outer rectangle covers x 320 to 640 and y 0 to 240. The inner one takes
    // the second half of each, giving 480 to 640 and 120 to 240.
    const struct {
        AppNormalizedRect outer, inner;
        double x1, y1, x2, y2;
    } cases[] = {
        {{0.5, 0.5, 1, 1}, {0, 0, 1, 1}, 320, 240, 640, 480},
        {{0, 0, 1, 1}, {0.25, 0.5, 0.75, 1}, 160, 240, 480, 480},
        {{0.5, 0, 1, 0.5}, {0.5, 0.5, 1, 1}, 480, 120, 640, 240},
    };
    for (const auto& c : cases) {
        c.outer.Push();
        double x1, y1, x2, y2;
        c.inner.GetScreenRectD(&x1, &y1, &x2, &y2);
        // Without this the next case would be mapped inside the current outer rectangle.
        AppNormalizedRect::Pop();
        EXPECT_DOUBLE_EQ(c.x1, x1);
        EXPECT_DOUBLE_EQ(c.y1, y1);
        EXPECT_DOUBLE_EQ(c.x2, x2);
        EXPECT_DOUBLE_EQ(c.y2, y2);
    }
    EXPECT_DOUBLE_EQ(64, AppNormalizedRect::NormalizedToScreenWidth(0.1));
    EXPECT_DOUBLE_EQ(0.25, AppNormalizedRect::ScreenToNormalizedHeight(120));
}

// A display-mode switch: the screen's size and every mapping follow it, the
// ones saved under a pushed rectangle too, so that a rectangle keeps its
// place on the screen, 0..1, whenever the switch comes.
TEST_F(ViewTreeTest, AResizedScreenStretchesEveryMappingAndTheScreensSize) {
    AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100);
    // The picture is a fraction of the panel: its left edge is 0.5 + 0.5 * 0.2 = 0.6 of the screen
    // and its top is 0.75 + 0.25 * 0.4 = 0.85.
    const AppNormalizedRect panel(0.5, 0.75, 1, 1), picture(0.2, 0.4, 0.6, 0.8);
    // Each switch starts from the size the case before it left, so an error in scaling would carry
    // over into the later cases.
    const struct {
        double width, height;
        bool pushed; // the switch comes while the panel's rectangle is pushed
    } cases[] = {{1024, 768, false}, {640, 480, true}, {1280, 1024, false}, {800, 600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        if (c.pushed)
            panel.Push();
        AppNormalizedRect::ResizeScreen(c.width, c.height);
        if (!c.pushed)
            panel.Push();
        double l, t, r, b;
        picture.GetScreenRectD(&l, &t, &r, &b);
        EXPECT_DOUBLE_EQ(0.6 * c.width, l);
        EXPECT_DOUBLE_EQ(0.85 * c.height, t);
        EXPECT_DOUBLE_EQ(0.8 * c.width, r);
        EXPECT_DOUBLE_EQ(0.95 * c.height, b);
        // The inverse works in place and gives fractions of the whole screen, not of the pushed
        // panel.
        picture.ToNormalized(&l, &t, &r, &b);
        EXPECT_DOUBLE_EQ(0.6, l);
        EXPECT_DOUBLE_EQ(0.85, t);
        EXPECT_DOUBLE_EQ(0.8, r);
        EXPECT_DOUBLE_EQ(0.95, b);
        AppNormalizedRect::Pop();
        // With the panel popped, this reads the mapping that was saved beneath it, which a switch
        // during the push must have stretched too.
        AppNormalizedRect(0, 0, 1, 1).GetScreenRectD(&l, &t, &r, &b);
        EXPECT_DOUBLE_EQ(c.width, r);
        EXPECT_DOUBLE_EQ(c.height, b);
        EXPECT_EQ(c.width, AppNormalizedRect::GetScreenWidth());
        EXPECT_EQ(c.height, AppNormalizedRect::GetScreenHeight());
    }
    EXPECT_EQ(0, AppNormalizedRect::GetStackDepth());
}

TEST_F(ViewTreeTest, TheMappingStackHoldsAHundredAndRefusesMoreOrLess) {
    EXPECT_ASSERTION(AppNormalizedRect::Pop(), "rect_stack");
    AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100);
    EXPECT_ASSERTION(AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100), "rect_stack == nullptr");
    EXPECT_ASSERTION(AppNormalizedRect::Pop(), "pos >= 0");
    const AppNormalizedRect half(0, 0, 0.5, 0.5);
    // The position starts below 0, so a hundred pushes bring it to 99 and the next one is refused.
    // Had the refused push moved it, the hundred pops below would leave one half in force and the
    // width would be 320, not 640.
    for (int i = 0; i < 100; ++i) half.Push();
    EXPECT_ASSERTION(half.Push(), "pos + 1 < size");
    for (int i = 0; i < 100; ++i) AppNormalizedRect::Pop();
    double x1, y1, x2, y2;
    AppNormalizedRect(0, 0, 1, 1).GetScreenRectD(&x1, &y1, &x2, &y2);
    EXPECT_DOUBLE_EQ(640, x2);
    EXPECT_DOUBLE_EQ(480, y2);
    // Edges may be equal, since both checks use >=; only reversed ones are refused.
    EXPECT_ASSERTION(AppNormalizedRect(1, 0, 0, 1), "_right >= _left");
    EXPECT_ASSERTION(AppNormalizedRect(0, 1, 1, 0), "_bottom >= _top");
}

} // namespace
