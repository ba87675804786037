// The root view's layer stack: deferred pushes and pops, the factory, the
// merged binding table with its epochs, input routed by layer, the thread
// messages and the death-layer rule; and the layer base's bindings and claims.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/core/AppViewLayer.h"

namespace {

// A layer that notes what reaches it; its file is "layer<id>.cfg" and it
// claims what the test says for its id.
class ProbeLayer : public AppViewLayer {
public:
    // Keyed by layer id in setups. A probe reads its claims and cursor wish once, in the
    // constructor, so a test must set them before the frame that builds the layer; consume is
    // looked up again at each event.
    struct Setup {
        std::vector<int> claims, simClaims;
        bool consume = false;
        bool cursor = false;
    };
    // Static because the root view builds the probes through makers that take no argument: a test
    // can hand a layer its setup only by id, ahead of time.
    static std::map<int, Setup> setups;
    // One list for all probes, so it shows the order in which different layers were told of
    // something, and it keeps the entries of layers already deleted.
    static std::vector<std::string> journal;

    explicit ProbeLayer(AppViewEnum id)
        : AppViewLayer(id, "ProbeLayer", ("layer" + std::to_string(int(id)) + ".cfg").c_str(),
                       AppNormalizedRect(0, 0, 1, 1), ColorRGBA(0, 0, 0, 0)) {
        // operator[] adds an empty setup for an id the test never named, so such a layer claims
        // nothing and leaves the cursor alone.
        const Setup& s = setups[id];
        for (int gie : s.claims) TakeInput(gie);
        for (int gie : s.simClaims) TakeInputForSim(gie);
        if (s.cursor)
            SetCursorVisible(true);
    }
    // Noted from the derived destructor, while the base part that answers GetLayerEnum is still
    // alive.
    ~ProbeLayer() override { journal.push_back("deleted " + std::to_string(int(GetLayerEnum()))); }
    void HandleEvent(AppEvent* e) override {
        // An entry reads "<layer id> gie <type>" for generic input and "<layer id> app <type>" for
        // the rest. Escape reaching the system layer gives "1 gie 46"; the type of an input event
        // is its GIE number.
        std::string what = std::to_string(int(GetLayerEnum())) + (e->IsGenericInput() ? " gie " : " app ") +
                           std::to_string(e->type);
        // These two events carry a pointer to the layer they are about, so its id is read here and
        // now. The entry "1 app 18 of 12" says that layer 1 heard of layer 12 leaving, which comes
        // before "deleted 12".
        if (e->type == APPEVENT_LAYER_PUSHED || e->type == APPEVENT_LAYER_LEAVING)
            what += " of " + std::to_string(int(static_cast<AppViewLayer*>(e->data.asPointer)->GetLayerEnum()));
        // Device first, then the code on it: DIK_Q on the keyboard is noted as "1/16".
        if (e->type == APPEVENT_KEY_CAUGHT)
            what += " " + std::to_string(e->data.ints[0]) + "/" + std::to_string(e->data.ints[1]);
        journal.push_back(what);
        if (setups[GetLayerEnum()].consume)
            e->MarkConsumed();
    }
};
std::map<int, ProbeLayer::Setup> ProbeLayer::setups;
std::vector<std::string> ProbeLayer::journal;

// The id is a template argument because a maker is called without one; each id thus gets a
// function of its own. The layer comes from new and is handed over to the caller.
template <int id>
AppViewLayer* MakeProbe() {
    return new ProbeLayer(AppViewEnum(id));
}

// The manager, with the tables it would hand to the input thread kept.
class RecordingManager : public AppManager {
public:
    RecordingManager() : AppManager(nullptr) {}
    // Keeps every table rather than the last, so that tests can count how many a frame sent. A
    // reference into posted may dangle after the next push_back, so take it only after the last
    // frame that changes the stack.
    void PostBindings(const InputBindingTable& table) override { posted.push_back(table); }
    std::vector<InputBindingTable> posted;
};

// The same ids get a probe maker in SetUp. An id added there belongs here too, or its probe keeps
// whatever ground the program gave it.
constexpr AppViewEnum kProbeIds[] = {APPVIEWLAYER_SYSTEM, APPVIEW_COMBAT,     APPVIEW_DEATH,
                                     APPVIEW_PAUSE,       APPVIEW_KEY_CATCH, APPVIEW_VIEWER};

class LayerStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ApplicationSettings>(std::string());
        // Install hands back the settings it replaces; TearDown puts them back before the
        // fixture's own are destroyed, so the installed pointer does not outlive its object.
        previousSettings = ApplicationSettings::Install(settings.get());
        // With this mode Start leaves the stack {1, 12}, which most expectations below build on. A
        // test wanting another mode sets it before the manager is made.
        settings->SetApplicationMode(APPLICATIONMODE_VIEWER);
        // The thread library outlasts a single test, so the app thread is registered only if an
        // earlier test has not done so.
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        // The template number must be the value of the enum beside it. Otherwise a layer would
        // report another id than the one it was requested under, and would read another probe's
        // file and setup.
        previous[APPVIEWLAYER_SYSTEM] = AppRootView::SetLayerMaker(APPVIEWLAYER_SYSTEM, MakeProbe<1>);
        previous[APPVIEW_COMBAT] = AppRootView::SetLayerMaker(APPVIEW_COMBAT, MakeProbe<4>);
        previous[APPVIEW_DEATH] = AppRootView::SetLayerMaker(APPVIEW_DEATH, MakeProbe<11>);
        previous[APPVIEW_PAUSE] = AppRootView::SetLayerMaker(APPVIEW_PAUSE, MakeProbe<16>);
        previous[APPVIEW_KEY_CATCH] = AppRootView::SetLayerMaker(APPVIEW_KEY_CATCH, MakeProbe<19>);
        previous[APPVIEW_VIEWER] = AppRootView::SetLayerMaker(APPVIEW_VIEWER, MakeProbe<12>);
        // The probes stand on nothing unless a test says so.
        for (AppViewEnum id : kProbeIds) previousGround[id] = AppRootView::SetLayerGround(id, APPVIEW_INVALID);
        // The files overlap on purpose. Layers 1 and 16 bind escape to different keys, which sets
        // two layers against each other over an event; layers 1 and 11 give DIK_SYSRQ to different
        // events, which sets them against each other over a key.
        dir.Write("layer1.cfg", "Bind GIE_ESCAPE DIK_ESCAPE\nBind GIE_SCREENSHOT DIK_SYSRQ\n"
                                "BindMouseAxis GIE_MOUSEXAXIS MIE_XAXIS NONREVERSED\n");
        dir.Write("layer4.cfg", "Bind GIE_CAMERAFRONT DIK_F5\nBind GIE_PRIMARYGUN DIK_SPACE\n");
        dir.Write("layer16.cfg", "Bind GIE_ESCAPE DIK_Q\nBind GIE_ENTER DIK_RETURN\n");
        dir.Write("layer11.cfg", "Bind GIE_ENTER DIK_SYSRQ\n");
        dir.Write("layer12.cfg", "Bind GIE_CAMERAFRONT DIK_F6\n");
        dir.Write("layer19.cfg", "");
        ProbeLayer::setups.clear();
        // Layers 12 and 19 get no claims. The viewer's F6 binding therefore stays out of the
        // merged table, which one test relies on.
        ProbeLayer::setups[1].claims = {GIE_ESCAPE, GIE_SCREENSHOT, GIE_MOUSEXAXIS};
        ProbeLayer::setups[4].claims = {GIE_CAMERAFRONT};
        ProbeLayer::setups[4].simClaims = {GIE_PRIMARYGUN};
        ProbeLayer::setups[16].claims = {GIE_ESCAPE, GIE_ENTER};
        ProbeLayer::setups[16].cursor = true;
        ProbeLayer::setups[11].claims = {GIE_ENTER};
        ProbeLayer::journal.clear();
    }
    // The manager goes first, while the settings and makers it ran with are still in place. The
    // journal is emptied after that, so nothing noted during the teardown reaches the next test.
    void TearDown() override {
        manager.reset();
        for (auto& [id, maker] : previous) AppRootView::SetLayerMaker(id, maker);
        for (auto& [id, ground] : previousGround) AppRootView::SetLayerGround(id, ground);
        ProbeLayer::setups.clear();
        ProbeLayer::journal.clear();
        ApplicationSettings::Install(previousSettings);
        settings.reset();
    }

    // Needs a manager, so Start or an assignment to manager must come first.
    AppRootView& Root() { return *manager->GetRootView(); }
    // Ids from the bottom up. A position in this list is also the number used as layer in the
    // binding table and as view in an input event: in {1, 12, 16} the pause layer is 2.
    std::vector<int> Stack() {
        std::vector<int> ids;
        for (uint32_t i = 0; i < Root().GetChildrenCount(); ++i) ids.push_back(Root().GetLayer(i)->GetLayerEnum());
        return ids;
    }
    // Starts the manager and acknowledges its first table, as the input thread does.
    void Start() {
        // The new manager is built before the assignment destroys an old one. Tests that start
        // several in a loop therefore reset the manager at the end of each round, so that two
        // never live at once.
        manager = std::make_unique<RecordingManager>();
        // Two frames are needed: the first builds the requested layers and posts the table whose
        // epoch Acknowledge reads, the second drains the acknowledgement. Clearing the journal
        // then hides the pushes of the start.
        manager->ProcessEvents();
        Acknowledge();
        manager->ProcessEvents();
        ProbeLayer::journal.clear();
    }
    // Answers the newest table, so at least one must have been posted. The answer is only queued
    // and counts from the next ProcessEvents; input posted after it is already accepted in that
    // same drain.
    void Acknowledge() {
        const int32_t epoch = manager->posted.back().epoch;
        // The local is gone by the time the message is drained, so the message carries the block
        // and not the address of epoch.
        manager->PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
    }
    // view is a position in the stack counted from the bottom, not a layer id: 0 is the system
    // layer.
    void Input(int gie, int view, bool pressed) {
        GenericInputEvent e;
        e.gie = gie;
        e.view = view;
        e.value.pressed = pressed;
        manager->PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&e), sizeof e, 1);
    }
    void Post(int type) { manager->PostMessage(type, 0, 0, 0); }

    ScopedTempDirectory dir;
    std::unique_ptr<ApplicationSettings> settings;
    ApplicationSettings* previousSettings = nullptr;
    std::map<AppViewEnum, AppRootView::LayerMaker> previous;
    // Makers and grounds are static in AppRootView and would leak into other tests, so what SetUp
    // replaced is kept here for TearDown.
    std::map<AppViewEnum, AppViewEnum> previousGround;
    std::unique_ptr<RecordingManager> manager;
};

TEST_F(LayerStackTest, TheSystemLayerAndTheModesStartLayerComeUpAtTheFirstFrameWithOneTable) {
    manager = std::make_unique<RecordingManager>();
    EXPECT_TRUE(Stack().empty()) << "requested, not built, until the first frame";
    manager->ProcessEvents();
    EXPECT_EQ((std::vector<int>{1, 12}), Stack());
    ASSERT_EQ(1u, manager->posted.size());
    // Nothing has acknowledged the table yet, so the acknowledged epoch stays at 0 while the
    // posted one is 2.
    EXPECT_EQ(2, manager->posted[0].epoch);
    EXPECT_EQ(0, Root().GetAckEpoch());
}

TEST_F(LayerStackTest, EachModeAsksForItsOwnStartLayer) {
    const struct {
        ApplicationMode mode;
        std::vector<int> stack;
    } cases[] = {
        {APPLICATIONMODE_COMBAT, {1, 4}},
        {APPLICATIONMODE_VIEWER, {1, 12}},
        {APPLICATIONMODE_FULL, {1, 2}},
        {APPLICATIONMODE_NETWORK, {1}}, // 8 has no layer at all
    };
    for (const auto& c : cases) {
        // Set before the manager is made, since the start layer is requested by then and built at
        // the first frame. Layer 2 of the full mode has no probe, so that case runs the maker the
        // program registered.
        settings->SetApplicationMode(c.mode);
        manager = std::make_unique<RecordingManager>();
        manager->ProcessEvents();
        EXPECT_EQ(c.stack, Stack()) << "mode " << int(c.mode);
        manager.reset();
    }
}

TEST_F(LayerStackTest, APushOfAnIdWithoutALayerIsRefusedAndNothingIsAdded) {
    Start();
    for (AppViewEnum id : {AppViewEnum(3), APPVIEW_NETWORK, AppViewEnum(14), AppViewEnum(17)}) {
        Root().RequestPush(id);
        manager->ProcessEvents();
        EXPECT_EQ((std::vector<int>{1, 12}), Stack()) << int(id);
    }
    // An accepted push is announced to the layers below as well, so an empty journal shows that
    // the refusal came before any announcement.
    EXPECT_TRUE(ProbeLayer::journal.empty()) << "no layer was told of a push";
}

TEST_F(LayerStackTest, PopsComeBeforePushesAndOneTableFollowsAFrameOfChanges) {
    Start();
    const size_t tables = manager->posted.size();
    // The push is asked for before the pop, yet the journal below shows the pop carried out first.
    Root().RequestPush(APPVIEW_PAUSE);
    Root().RequestPop(APPVIEW_VIEWER);
    manager->ProcessEvents();
    EXPECT_EQ((std::vector<int>{1, 16}), Stack());
    ASSERT_EQ(tables + 1, manager->posted.size());
    EXPECT_EQ(Root().GetInputEpoch(), manager->posted.back().epoch);
    // The leaving layer hears event 18 itself, then the layer under it does, and only then is it
    // deleted. The push follows with event 17, again from the top down.
    EXPECT_EQ((std::vector<std::string>{"12 app 18 of 12", "1 app 18 of 12", "deleted 12", "16 app 17 of 16",
                                        "1 app 17 of 16"}),
              ProbeLayer::journal);
    EXPECT_TRUE(manager->IsMouseCursorVisible()) << "the pause layer asked for the cursor";
    manager->ProcessEvents();
    EXPECT_EQ(tables + 1, manager->posted.size()) << "a frame without changes sends nothing";
}

TEST_F(LayerStackTest, PopsAreTakenFromTheTopInTheOrderAsked) {
    Start();
    Root().RequestPush(APPVIEW_COMBAT);
    Root().RequestPush(APPVIEW_PAUSE);
    manager->ProcessEvents();
    EXPECT_TRUE(manager->IsMouseCursorVisible());
    Root().RequestPop(APPVIEW_PAUSE);
    Root().RequestPop(APPVIEW_COMBAT);
    manager->ProcessEvents();
    EXPECT_EQ((std::vector<int>{1, 12}), Stack());
    EXPECT_FALSE(manager->IsMouseCursorVisible()) << "the new top layer does not want it";
    // The request itself is accepted; the assertion fires when the next frame applies it.
    Root().RequestPop(APPVIEWLAYER_SYSTEM);
    EXPECT_ASSERTION(manager->ProcessEvents(), "ids[pop] != APPVIEWLAYER_SYSTEM");
}

// Requests are made against the stack of one frame and applied to the stack
// the earlier requests of the batch leave: each is checked when applied.
TEST_F(LayerStackTest, EachRequestIsCheckedAgainstTheStackItMeets) {
    // Both layers now stand on the combat layer, so a pop of 4 takes 11 and 16 along. TearDown
    // restores the grounds.
    AppRootView::SetLayerGround(APPVIEW_DEATH, APPVIEW_COMBAT);
    AppRootView::SetLayerGround(APPVIEW_PAUSE, APPVIEW_COMBAT);
    const struct {
        const char* what;
        // before is pushed over {1, 12}, while after is the whole stack. In the second case {1,
        // 12, 4, 11, 16} loses 4 and with it 11 and 16, leaving {1, 12}; in the third 19 has no
        // ground and stays.
        std::vector<int> before;
        std::vector<int> pops, pushes;
        std::vector<int> after;
    } cases[] = {
        {"a pop of a layer under the top takes it from its place", {4, 11, 16}, {11}, {}, {1, 12, 4, 16}},
        {"a pop takes the layers that stand over it along", {4, 11, 16}, {4}, {}, {1, 12}},
        {"and leaves those that do not", {4, 19, 16}, {4}, {}, {1, 12, 19}},
        {"a pop of a layer not stacked is dropped", {4}, {11, 16}, {}, {1, 12, 4}},
        {"a second pop of one layer is not repeated", {4, 16}, {16, 16}, {}, {1, 12, 4}},
        {"a push of a stacked layer is not repeated", {4, 16}, {}, {16}, {1, 12, 4, 16}},
        {"two pushes of one layer give one", {4}, {}, {16, 16}, {1, 12, 4, 16}},
        {"a layer is not pushed without its ground", {}, {}, {11, 16}, {1, 12}},
        {"nor over the ground's pop in the same frame", {4}, {4}, {11}, {1, 12}},
        {"a pop and a push of one layer make a new one", {4, 16}, {16}, {16}, {1, 12, 4, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        // All of before goes into one frame, so a ground must be listed ahead of the layers
        // standing on it: 4 is stacked by the time 11 is checked.
        for (int id : c.before) Root().RequestPush(AppViewEnum(id));
        manager->ProcessEvents();
        ProbeLayer::journal.clear();
        for (int id : c.pops) Root().RequestPop(AppViewEnum(id));
        for (int id : c.pushes) Root().RequestPush(AppViewEnum(id));
        // A request that no longer fits is dropped quietly, without an exception.
        EXPECT_NO_THROW(manager->ProcessEvents());
        EXPECT_EQ(c.after, Stack());
        manager.reset();
    }
}

TEST_F(LayerStackTest, TheHighestClaimOwnsAnEventAndALowerLayersCodesForItGo) {
    Start();
    Root().RequestPush(APPVIEW_PAUSE);
    manager->ProcessEvents();
    const InputBindingTable& t = manager->posted.back();
    const InputBindingTable::Generic& escape = t.generic[GIE_ESCAPE];
    EXPECT_TRUE(escape.inUse && escape.toApp);
    // The stack is {1, 12, 16}, so 2 is the pause layer. Claims are settled per event: the
    // screenshot, which pause does not claim, stays with layer 0.
    EXPECT_EQ(2, escape.layer);
    EXPECT_TRUE(t.key[DIK_Q].bound);
    EXPECT_EQ(GIE_ESCAPE, t.key[DIK_Q].gie);
    EXPECT_FALSE(t.key[DIK_ESCAPE].bound) << "the system layer's key no longer gives escape";
    EXPECT_EQ(0, t.generic[GIE_SCREENSHOT].layer);
    EXPECT_TRUE(t.key[DIK_SYSRQ].bound);
    EXPECT_TRUE(t.mouse[MIE_XAXIS].bound);
    EXPECT_TRUE(t.generic[GIE_MOUSEXAXIS].isAxis);
    EXPECT_FALSE(t.key[DIK_F6].bound) << "bound in the viewer's file but never claimed";
}

TEST_F(LayerStackTest, AHigherLayerTakesACodeFromALowerLayersEvent) {
    Start();
    Root().RequestPush(APPVIEW_DEATH); // binds the screenshot key to enter
    manager->ProcessEvents();
    const InputBindingTable& t = manager->posted.back();
    // Here the two layers claim different events and meet only on the key, so it is the code that
    // changes hands.
    EXPECT_EQ(GIE_ENTER, t.key[DIK_SYSRQ].gie);
    EXPECT_EQ(2, t.generic[GIE_ENTER].layer);
}

TEST_F(LayerStackTest, TheSimulationsClaimsGoToTheSimulationOnly) {
    settings->SetApplicationMode(APPLICATIONMODE_COMBAT);
    Start();
    const InputBindingTable& t = manager->posted.back();
    const InputBindingTable::Generic& gun = t.generic[GIE_PRIMARYGUN];
    EXPECT_TRUE(gun.toSim);
    EXPECT_FALSE(gun.toApp);
    // The key stays in the table though the event does not go to the app: the input thread still
    // needs it to feed the simulation.
    EXPECT_TRUE(t.key[DIK_SPACE].bound);
}

TEST_F(LayerStackTest, InputReachesItsLayerOnlyWhenReadWithTheTableInForce) {
    Start();
    Input(GIE_ESCAPE, 0, true);
    // Routing goes by the view in the event alone; the viewer gets this one without having claimed
    // it.
    Input(GIE_CAMERAFRONT, 1, true);
    manager->ProcessEvents();
    EXPECT_EQ((std::vector<std::string>{"1 gie 46", "12 gie " + std::to_string(GIE_CAMERAFRONT)}), ProbeLayer::journal);

    // A change of the stack: until the input thread answers, input is dropped.
    ProbeLayer::journal.clear();
    Root().RequestPush(APPVIEW_PAUSE);
    manager->ProcessEvents();
    // Drops the notes of the push itself, so that whatever appears next could only be input.
    ProbeLayer::journal.clear();
    Input(GIE_ESCAPE, 0, true);
    manager->ProcessEvents();
    EXPECT_TRUE(ProbeLayer::journal.empty());
    // Both messages go through one drain in the order posted, so the epoch is up to date when the
    // input is reached. Its view is 2, the place of the new pause layer.
    Acknowledge();
    Input(GIE_ESCAPE, 2, true);
    manager->ProcessEvents();
    EXPECT_EQ((std::vector<std::string>{"16 gie 46"}), ProbeLayer::journal);
}

TEST_F(LayerStackTest, MouseMotionGoesToTheSystemLayerFirstAndBadIndicesNowhere) {
    Start();
    // Addressed to the viewer at 1, yet the system layer hears it first. With two layers stacked,
    // 7 and -1 name no layer and are dropped.
    Input(GIE_MOUSEXAXIS, 1, true);
    Input(GIE_ESCAPE, 7, true);
    Input(GIE_ESCAPE, -1, true);
    manager->ProcessEvents();
    EXPECT_EQ((std::vector<std::string>{"1 gie 59", "12 gie 59"}), ProbeLayer::journal);
}

TEST_F(LayerStackTest, TheDeathLayerFollowsTheLastDrainsNews) {
    Start();
    // The cases share one manager, and each starts from the stack the one before left. The death
    // layer of the first case thus survives the two mixed ones and goes only when the player is
    // reported alive alone.
    const struct {
        std::vector<int> messages;
        std::vector<int> stack;
    } cases[] = {
        {{APP_MSG_PLAYER_DEAD}, {1, 12, 11}},
        {{APP_MSG_PLAYER_DEAD, APP_MSG_PLAYER_ALIVE}, {1, 12, 11}}, // both: no change
        {{APP_MSG_PLAYER_ALIVE, APP_MSG_PLAYER_DEAD}, {1, 12, 11}},
        {{APP_MSG_PLAYER_ALIVE}, {1, 12}},
        {{}, {1, 12}},
    };
    for (const auto& c : cases) {
        for (int m : c.messages) Post(m);
        manager->ProcessEvents(); // the drain
        manager->ProcessEvents(); // the next frame applies it
        EXPECT_EQ(c.stack, Stack());
    }
}

TEST_F(LayerStackTest, ACaughtKeyTravelsInsideItsEventWhetherOrNotTheKeyCatcherIsThere) {
    Start();
    const InputDescriptor caught{DEVICE_KEYBOARD, DIK_Q};
    manager->PostMessage(APP_MSG_KEY_CATCH, NewMessageBlock(&caught), sizeof caught, 1);
    manager->ProcessEvents();
    // Without the key catcher the event goes to nobody: neither the system layer nor the viewer
    // sees it.
    EXPECT_TRUE(ProbeLayer::journal.empty());
    Root().RequestPush(APPVIEW_KEY_CATCH);
    manager->ProcessEvents();
    ProbeLayer::journal.clear();
    // No Acknowledge follows the push: unlike input events, a caught key is delivered without
    // waiting for the new epoch.
    manager->PostMessage(APP_MSG_KEY_CATCH, NewMessageBlock(&caught), sizeof caught, 1);
    manager->ProcessEvents();
    EXPECT_EQ((std::vector<std::string>{"19 app 19 1/16"}), ProbeLayer::journal);
}

TEST_F(LayerStackTest, SendEventReachesTheFirstLayerOfAnIdOrEveryLayer) {
    Start();
    AppEvent e(40, APPEVENT_TO_OWNER, 0);
    EXPECT_FALSE(Root().SendEvent(&e, APPVIEW_PAUSE));
    EXPECT_TRUE(Root().SendEvent(&e, APPVIEW_VIEWER));
    // APPVIEW_MAX stands for all layers, visited from the bottom up. The same event object can be
    // sent again because no probe here marks it consumed.
    EXPECT_TRUE(Root().SendEvent(&e, APPVIEW_MAX));
    EXPECT_EQ((std::vector<std::string>{"12 app 40", "1 app 40", "12 app 40"}), ProbeLayer::journal);
}

TEST_F(LayerStackTest, LayerOrderIsAnsweredAboveTheSystemLayer) {
    Start();
    Root().RequestPush(APPVIEW_PAUSE);
    manager->ProcessEvents();
    EXPECT_TRUE(Root().IsLayerAbove(APPVIEW_PAUSE, APPVIEW_VIEWER));
    EXPECT_FALSE(Root().IsLayerAbove(APPVIEW_VIEWER, APPVIEW_PAUSE));
    // A layer that is not stacked is above nothing, whether or not the other one is there.
    EXPECT_FALSE(Root().IsLayerAbove(APPVIEW_DEATH, APPVIEW_VIEWER));
    EXPECT_FALSE(Root().IsLayerAbove(APPVIEW_DEATH, APPVIEW_COMBAT));
    AppViewLayer* pause = Root().FindLayer(APPVIEW_PAUSE);
    EXPECT_TRUE(pause->IsAbove(APPVIEW_VIEWER));
    EXPECT_TRUE(pause->IsLayerPresent(APPVIEW_VIEWER));
    EXPECT_FALSE(pause->IsBelow(APPVIEW_VIEWER));
}

TEST_F(LayerStackTest, TenRequestsAFrameAreTheMost) {
    Start();
    const AppViewEnum ids[] = {AppViewEnum(3),  APPVIEW_NETWORK, AppViewEnum(14), AppViewEnum(17), APPVIEW_PAUSE,
                               APPVIEW_DEATH,   APPVIEW_COMBAT,  APPVIEW_CREDITS, APPVIEW_CREDITS_2,
                               APPVIEW_CREDITS_3};
    static_assert(std::size(ids) == AppRootView::MAX_APPVIEWS);
    // Ids without a layer take up places too, since that is checked only when a request is
    // applied. No frame runs after this, so none of these layers is built.
    for (AppViewEnum id : ids) Root().RequestPush(id);
    // A repeat is recognised before the limit is tested, so it passes with the list full and
    // returns the unchanged count. An eleventh new id asserts, and the range check on the id comes
    // before both.
    EXPECT_EQ(AppRootView::MAX_APPVIEWS, Root().RequestPush(APPVIEW_NETWORK)) << "asked already: not repeated";
    EXPECT_ASSERTION(Root().RequestPush(APPVIEW_AUTOSTART), "nPushViews < MAX_APPVIEWS");
    EXPECT_ASSERTION(Root().RequestPush(APPVIEW_MAX), "ave < APPVIEW_MAX");
}

// Works on a layer's own key and event tables, not on the merged table that the manager posts.
class LayerBindingsTest : public LayerStackTest {};

TEST_F(LayerBindingsTest, LinesThatWouldBreakALayerAreLeftOutAndTheFirstBindingsHold) {
    Start();
    // Loaded on top of what layer1.cfg already bound. A line asking for a taken key is left out
    // whole, so GIE_PAUSE ends with no code, while escape still has room for W as its second key.
    dir.Write("user.cfg", "Bind GIE_PAUSE DIK_ESCAPE\n"     // the key is escape's already
                          "Bind GIE_ESCAPE DIK_W\n"         // a second key for escape
                          "Bind GIE_TABSTOGGLE DIK_SYSRQ\n" // the screenshot's key
                          "Bind GIE_NOSUCHEVENT DIK_R\n"    // damaged
                          "garbage\n");
    AppViewLayer* sys = Root().FindLayer(APPVIEWLAYER_SYSTEM);
    // Refused or damaged lines do not make the load fail; a file that is not there does.
    EXPECT_TRUE(sys->LoadBindings("user.cfg"));
    EXPECT_EQ(GIE_ESCAPE, sys->GetKeyTable()[DIK_ESCAPE].gie);
    EXPECT_EQ(GIE_ESCAPE, sys->GetKeyTable()[DIK_W].gie);
    EXPECT_FALSE(sys->GetGenericTable()[GIE_PAUSE].bound[0]);
    EXPECT_EQ(GIE_SCREENSHOT, sys->GetKeyTable()[DIK_SYSRQ].gie);
    EXPECT_FALSE(sys->GetGenericTable()[GIE_TABSTOGGLE].bound[0]);
    EXPECT_FALSE(sys->GetKeyTable()[DIK_R].bound);
    EXPECT_FALSE(sys->BindKey(GIE_ESCAPE, DIK_T)) << "a third key for one event";
    EXPECT_FALSE(sys->GetKeyTable()[DIK_T].bound);
    // W was bound after the constructor had made its claim, so escape is claimed once more before
    // W is expected to be active.
    sys->TakeInput(GIE_ESCAPE); // a claim after such a file still holds together
    EXPECT_TRUE(sys->GetKeyTable()[DIK_W].active);
    EXPECT_FALSE(sys->LoadBindings("missing.cfg"));
}

TEST_F(LayerBindingsTest, TheCharacterClassesAreClaimedWithoutAnyKey) {
    Start();
    AppViewLayer* sys = Root().FindLayer(APPVIEWLAYER_SYSTEM);
    // Claiming marks the event itself, so inUse is set although no code leads to it.
    sys->TakeInput(GIE_NUMERIC);
    EXPECT_TRUE(sys->GetGenericTable()[GIE_NUMERIC].inUse);
    EXPECT_FALSE(sys->GetGenericTable()[GIE_NUMERIC].bound[0]);
    sys->TakeInput(GIE_PAUSE); // unbound: owned without a code
    EXPECT_TRUE(sys->GetGenericTable()[GIE_PAUSE].toApp);
    EXPECT_ASSERTION(sys->TakeInput(GIE_MAX), "gie < GIE_MAX");
}

} // namespace
