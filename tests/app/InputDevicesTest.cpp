// The device manager and its keyboard, mouse and joysticks over the scripted
// feed: one SendDeviceStates call is one tick of the input thread.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "app/input/UserDevice.h"
#include "app/input/UserDeviceJoystick.h"
#include "app/input/UserDeviceManager.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/Trace.h"
#include "platform/input/InputFeed.h"
#include "platform/sys/Clock.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ScriptedInput.h"
#include "tests/fakes/TempDirectory.h"

using plat::InputFeed::KeyChanged;
using plat::JoystickObjectType;

namespace {

// Sets a settings value for the length of a test.
class ScopedSetting {
public:
    // The old value is read in the initialiser list, before the body overwrites it.
    ScopedSetting(ApplicationSettingId id, int value) : id_(id), old_(TheApplicationSettings().GetInt(id)) {
        TheApplicationSettings().SetInt(id, value);
    }
    ~ScopedSetting() { TheApplicationSettings().SetInt(id_, old_); }

private:
    ApplicationSettingId id_;
    int old_;
};

plat::InputDeviceId AttachStick(const char* name, bool forceFeedback = false, int buttons = 4) {
    using T = JoystickObjectType;
    // The stick has four axes and one hat. Its Z rotation is the axis that the bindings call
    // JIE_Z2AXIS.
    auto d = plat::InputFeed::StandardJoystick(name, {T::XAxis, T::YAxis, T::ZAxis, T::ZRotation}, buttons, 1);
    d.forceFeedback = forceFeedback;
    return plat::InputFeed::AttachJoystick(d);
}

// Drives a real device manager with scripted input, a manual clock and receivers that record what
// is posted. A test fills `table`, calls Start, changes the input state, calls Tick and then looks
// at the posts.
class InputDevicesTest : public ::testing::Test {
protected:
    // Creates the manager and its devices as User::StartThread does.
    void Start() {
        // When a test calls Start again, the new manager is built before the assignment destroys
        // the old one.
        manager = std::make_unique<UserDeviceManager>();
        manager->CreateDirectInput();
        manager->InitDevices(nullptr);
        manager->SetBindings(table);
        // Whatever the first tick posts is thrown away, so that a test counts only the events it
        // causes itself.
        Tick();
        Posted().clear();
    }
    void Tick() { manager->SendDeviceStates(); }
    static std::vector<PostedInput>& Posted() { return CapturedInputReceivers::App(); }
    // The generic events posted to the application manager so far.
    static std::vector<GenericInputEvent> AppEvents() {
        // Key catches go to the same receiver but carry another payload, so they are filtered out
        // by message type before Event() is read.
        std::vector<GenericInputEvent> events;
        for (const PostedInput& p : Posted())
            if (p.type == APP_MSG_INPUT_EVENT)
                events.push_back(p.Event());
        return events;
    }
    // Counts joysticks only, so index 0 is the first stick however many other devices stand before
    // it in the list. Gives null when there are fewer sticks than asked for.
    UserDeviceJoystick* Joystick(int i) {
        int seen = 0;
        for (int d = 0; d < manager->GetDeviceCount(); ++d)
            if (auto* j = dynamic_cast<UserDeviceJoystick*>(manager->GetDevice(d)))
                if (seen++ == i)
                    return j;
        return nullptr;
    }

    ScopedTempDirectory dir;
    plat::ScopedManualClock clock;
    CapturedInputReceivers receivers;
    InputBindingTable table{};
    // Declared last and so destroyed first, while the receivers, the clock and the directory still
    // exist.
    std::unique_ptr<UserDeviceManager> manager;
};

TEST_F(InputDevicesTest, ShiftAndOneGiveTheExclamationMark) {
    UseEvent(table, GIE_NUMERIC);
    // The route reads: to the application, not to the simulation, view 3. The view comes back in
    // the posted event.
    UseEvent(table, GIE_SPECIALCHARS, {true, false, 3});
    Start();
    // All four changes fall into one tick, and they are handled in order with the shift state of
    // their moment. The first press gives '1' (49), the one after shift gives '!' (33). The
    // release and the shift key itself give nothing.
    KeyChanged(DIK_1, true);
    KeyChanged(DIK_1, false);
    KeyChanged(DIK_LSHIFT, true);
    KeyChanged(DIK_1, true);
    Tick();
    const auto events = AppEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(GIE_NUMERIC, events[0].gie);
    EXPECT_EQ(49, events[0].value.asInt);
    EXPECT_EQ(GIE_SPECIALCHARS, events[1].gie);
    EXPECT_EQ(33, events[1].value.asInt);
    EXPECT_TRUE(events[1].modifiers.leftShift && events[1].modifiers.shifted);
    EXPECT_EQ(3, events[1].view);
    EXPECT_EQ(32, Posted().back().size);
    EXPECT_EQ(1, Posted().back().count);
}

TEST_F(InputDevicesTest, CapsLockHeldShiftsLikeShift) {
    UseEvent(table, GIE_ALPHABETIC);
    UseEvent(table, GIE_SPECIALCHARS);
    Start();
    // What counts is that the key is held down, not a latched state. It also shifts the digit row,
    // so 2 becomes '@'.
    KeyChanged(DIK_CAPITAL, true);
    KeyChanged(DIK_Q, true);
    KeyChanged(DIK_2, true);
    Tick();
    const auto events = AppEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ('Q', events[0].value.asInt);
    EXPECT_EQ('@', events[1].value.asInt);
    EXPECT_TRUE(events[0].modifiers.capsLock);
}

// Shift is bound too but posts nothing of its own; it only turns the letter into a capital. The
// press of A goes out as a character, and its release, which character events do not use, falls
// through to GIE_THROTTLE_UP with pressed at 0.
TEST_F(InputDevicesTest, CharacterEventWinsThePressAndTheBindingGetsTheRelease) {
    UseEvent(table, GIE_ALPHABETIC);
    BindKey(table, DIK_A, GIE_THROTTLE_UP);
    BindKey(table, DIK_LSHIFT, GIE_PRIMARYGUN);
    Start();
    KeyChanged(DIK_LSHIFT, true);
    KeyChanged(DIK_A, true);
    KeyChanged(DIK_A, false);
    Tick();
    const auto events = AppEvents();
    ASSERT_EQ(2u, events.size()) << "a binding on shift never fires";
    EXPECT_EQ(GIE_ALPHABETIC, events[0].gie);
    EXPECT_EQ('A', events[0].value.asInt);
    EXPECT_EQ(GIE_THROTTLE_UP, events[1].gie);
    EXPECT_EQ(0, events[1].value.pressed);
}

TEST_F(InputDevicesTest, EventsGoWhereTheirBindingRoutesThem) {
    // The first flag routes to the application and the second to the simulation. A reaches both, S
    // only the simulation and D neither, which makes one application event and two simulation
    // events.
    BindKey(table, DIK_A, GIE_PRIMARYGUN, {true, true});
    BindKey(table, DIK_S, GIE_SECONDARYGUN, {false, true});
    BindKey(table, DIK_D, GIE_TARGETLOCK, {false, false});
    Start();
    KeyChanged(DIK_A, true);
    KeyChanged(DIK_S, true);
    KeyChanged(DIK_D, true);
    Tick();
    const auto& sim = CapturedInputReceivers::Sim();
    ASSERT_EQ(1u, AppEvents().size());
    EXPECT_EQ(GIE_PRIMARYGUN, AppEvents()[0].gie);
    ASSERT_EQ(2u, sim.size());
    EXPECT_EQ(SIM_MSG_USER_INPUT, sim[0].type);
    EXPECT_EQ(GIE_PRIMARYGUN, sim[0].Event().gie);
    EXPECT_EQ(GIE_SECONDARYGUN, sim[1].Event().gie);
}

// A joystick input bound to an event routed nowhere makes no event at all,
// not even in the recording (a key bound so is recorded: see the recording tests).
TEST_F(InputDevicesTest, JoystickBindingRoutedNowhereMakesNoEvent) {
    const plat::InputDeviceId id = AttachStick("Stick");
    BindJoystick(table, JIE_BUTTON01, GIE_PRIMARYGUN, {false, false});
    Start();
    manager->StartRecording();
    plat::InputFeed::UpdateJoystick(id, [](plat::JoystickState& s) { s.buttons[0] = plat::kDown; });
    Tick();
    manager->StopRecording();
    EXPECT_TRUE(Posted().empty());
    // The length is given because the text contains zero bytes, which would otherwise end the
    // string early. Nothing follows these eight bytes, so no event was recorded.
    EXPECT_EQ(std::string("\x04\0\0\0\0\0\0\0", 8), dir.Read("file1.rec"));
}

TEST_F(InputDevicesTest, MouseAxesCarryTheRelativeMotion) {
    BindMouse(table, MIE_XAXIS, GIE_MOUSEXAXIS);
    BindMouse(table, MIE_BUTTON1, GIE_MOUSELEFTCLICK);
    Start();
    // The control key is not bound and posts nothing, but the mouse events after it still carry it
    // as a modifier.
    KeyChanged(DIK_RCONTROL, true);
    // Only the X axis is bound, and its value is the distance moved, sign included, not a
    // position.
    plat::InputFeed::MouseMoved(-7, 0, 0);
    plat::InputFeed::MouseButtonChanged(0, true);
    Tick();
    const auto events = AppEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(GIE_MOUSEXAXIS, events[0].gie);
    EXPECT_EQ(-7, events[0].value.asInt);
    EXPECT_EQ(GIE_MOUSELEFTCLICK, events[1].gie);
    EXPECT_EQ(1, events[1].value.pressed);
    EXPECT_TRUE(events[1].modifiers.rightControl);
}

TEST_F(InputDevicesTest, FocusLossIsSurvivedByAcquiringAgain) {
    BindKey(table, DIK_A, GIE_PRIMARYGUN);
    Start();
    plat::InputFeed::SetFocus(false);
    // This tick runs without focus, and the keyboard is lost in it.
    Tick();
    plat::InputFeed::SetFocus(true);
    KeyChanged(DIK_A, true); // the device is not acquired: this press is lost
    // This tick acquires the keyboard again, so the release below is the first change to get
    // through.
    Tick();
    KeyChanged(DIK_A, false);
    Tick();
    ASSERT_EQ(1u, AppEvents().size());
    EXPECT_EQ(0, AppEvents()[0].value.pressed);
}

TEST_F(InputDevicesTest, AxisFilter) {
    AttachStick("Stick", true);
    Start();
    UserDeviceJoystick* stick = Joystick(0);
    ASSERT_TRUE(stick);
    EXPECT_EQ(0.0, stick->GetSlack()) << "a force-feedback stick has no slack";
    // Below full deflection these cases follow half the cube: 0.5 gives 0.125 / 2 = 0.0625 and 0.9
    // gives 0.729 / 2 = 0.3645. Full deflection still gives 1.0, and the sign is kept.
    const std::pair<double, double> cases[] = {{0.5, 0.0625}, {1.0, 1.0}, {0.9, 0.3645}, {-0.5, -0.0625}, {0.0, 0.0}};
    for (auto [x, y] : cases)
        EXPECT_NEAR(y, stick->Filter(x, JIE_XAXIS), 1e-12) << x;
}

TEST_F(InputDevicesTest, SlackPushesACentredStickOffCentre) {
    const plat::InputDeviceId id = AttachStick("Stick");
    // The last two arguments are reversed and filtered: yaw is filtered only, throttle reversed
    // only.
    BindJoystick(table, JIE_XAXIS, GIE_YAW, {}, false, true);
    BindJoystick(table, JIE_ZAXIS, GIE_THROTTLE, {}, true, false);
    Start();
    EXPECT_NEAR(0.0069, Joystick(0)->GetSlack(), 1e-15);
    // The centre of the raw range is 32768. Yaw is filtered, and cubing a slack of 0.0069 would
    // shrink it to about 0.00000016, so the full 0.0069 expected below shows that the slack is
    // applied after the cubing.
    plat::InputFeed::UpdateJoystick(id, [](plat::JoystickState& s) { s.x = 32768; s.z = 0; });
    Tick();
    // Only X changes, so the second tick adds one event and the throttle is not sent again.
    plat::InputFeed::UpdateJoystick(id, [](plat::JoystickState& s) { s.x = 32767; });
    Tick();
    const auto events = AppEvents();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(GIE_YAW, events[0].gie);
    EXPECT_NEAR(0.0069, events[0].value.asDouble, 1e-9);
    EXPECT_EQ(GIE_THROTTLE, events[1].gie);
    EXPECT_EQ(1.0, events[1].value.asDouble) << "reversed, unfiltered, raw 0";
    EXPECT_NEAR(-0.0069, events[2].value.asDouble, 1e-9) << "32767 is just below the centre";
    const KeyModifiers none{};
    // Joystick events carry no keyboard modifiers, so the whole structure must be zero.
    EXPECT_EQ(0, std::memcmp(&none, &events[0].modifiers, sizeof none));
}

// Hats that report any angle map to the nearest of the eight directions
// instead of stopping the program.
TEST_F(InputDevicesTest, PovDirections) {
    const plat::InputDeviceId id = AttachStick("Stick");
    // Pairs the nine hat inputs with the nine slew events by offset. This needs both lists to keep
    // the same order: centred first, then clockwise from north.
    for (int jie = JIE_POVCENTERED; jie <= JIE_POVNORTHWEST; ++jie)
        BindJoystick(table, jie, GIE_SLEW_OFF + (jie - JIE_POVCENTERED));
    Start();
    // Angles are in hundredths of a degree. 8000 is 80 degrees and nearest to east; 35000 is 350
    // degrees and wraps round to north; 20000 is 200 degrees, 20 from south but 25 from
    // south-west. A low word of 0xFFFF means centred, whatever the high word holds. Neighbouring
    // cases differ in direction, since an unchanged direction would post nothing.
    const std::pair<uint32_t, int> cases[] = {
        {9000, GIE_SLEW_EAST},       {0xFFFFFFFF, GIE_SLEW_OFF},   {0, GIE_SLEW_NORTH},
        {31500, GIE_SLEW_NORTHWEST}, {1000, GIE_SLEW_NORTH},       {8000, GIE_SLEW_EAST},
        {0x0000FFFF, GIE_SLEW_OFF},  {35000, GIE_SLEW_NORTH},      {20000, GIE_SLEW_SOUTH},
    };
    for (auto [pov, gie] : cases) {
        Posted().clear();
        // The capture makes a named copy because C++17 does not let a lambda capture a structured
        // binding directly.
        plat::InputFeed::UpdateJoystick(id, [pov = pov](plat::JoystickState& s) { s.pov[0] = pov; });
        Tick();
        ASSERT_EQ(1u, AppEvents().size()) << pov;
        EXPECT_EQ(gie, AppEvents()[0].gie) << pov;
        // Hat events are posted with pressed at 0, even for a direction just taken.
        EXPECT_EQ(0, AppEvents()[0].value.pressed);
    }
}

// A change of direction fires its binding once; a hat that moves within one
// direction sends nothing new.
TEST_F(InputDevicesTest, ContinuousHatFiresOncePerDirection) {
    const plat::InputDeviceId id = AttachStick("Stick");
    for (int jie = JIE_POVCENTERED; jie <= JIE_POVNORTHWEST; ++jie)
        BindJoystick(table, jie, GIE_SLEW_OFF + (jie - JIE_POVCENTERED));
    Start();
    // The borders lie halfway between directions, at 22.5 degrees for north and north-east. 10, 15
    // and 359 degrees are all north, 30 and 50 are both north-east, so five moves make two events.
    for (uint32_t pov : {1000u, 1500u, 35900u, 3000u, 5000u}) {
        plat::InputFeed::UpdateJoystick(id, [pov](plat::JoystickState& s) { s.pov[0] = pov; });
        Tick();
    }
    const auto events = AppEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(GIE_SLEW_NORTH, events[0].gie);
    EXPECT_EQ(GIE_SLEW_NORTHEAST, events[1].gie);
}

TEST_F(InputDevicesTest, PovNineThousandIsEast) {
    const plat::InputDeviceId id = AttachStick("Stick");
    BindJoystick(table, JIE_POVEAST, GIE_SLEW_EAST);
    Start();
    plat::InputFeed::UpdateJoystick(id, [](plat::JoystickState& s) { s.pov[0] = 9000; });
    Tick();
    ASSERT_EQ(1u, AppEvents().size());
    EXPECT_EQ(GIE_SLEW_EAST, AppEvents()[0].gie);
}

TEST_F(InputDevicesTest, ResetSendsTheJoysticksWholeStateAndReadsNoKeys) {
    AttachStick("Stick");
    BindJoystick(table, JIE_BUTTON01, GIE_PRIMARYGUN);
    BindJoystick(table, JIE_POVCENTERED, GIE_SLEW_OFF);
    BindKey(table, DIK_A, GIE_EJECT);
    Start();
    KeyChanged(DIK_A, true);
    // The flag turns the next tick into a report of the joystick's state: the hat first, then the
    // buttons, including a button that never changed. The keyboard is not read in that tick, and
    // the press stays in its buffer.
    manager->SetResetFlag();
    Tick();
    auto events = AppEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(GIE_SLEW_OFF, events[0].gie);
    EXPECT_EQ(GIE_PRIMARYGUN, events[1].gie);
    EXPECT_EQ(0, events[1].value.pressed);
    Posted().clear();
    // The flag is used up by one tick, so this one reads the keyboard again and the joystick has
    // nothing new.
    Tick();
    ASSERT_EQ(1u, AppEvents().size()) << "the key waited for the next tick";
    EXPECT_EQ(GIE_EJECT, AppEvents()[0].gie);
}

TEST_F(InputDevicesTest, DetectionReportsPressesInsteadOfEvents) {
    const plat::InputDeviceId id = AttachStick("Stick");
    BindKey(table, DIK_A, GIE_EJECT);
    Start();
    // Mode 1 watches the keyboard. Presses are posted as device and code, releases are not, and
    // the binding of A does not fire. Shift is reported here like any other key, though it makes
    // no event in normal play.
    manager->SetDetectionMode(1);
    KeyChanged(DIK_LSHIFT, true);
    KeyChanged(DIK_A, true);
    KeyChanged(DIK_A, false);
    plat::InputFeed::UpdateJoystick(id, [](plat::JoystickState& s) { s.buttons[2] = plat::kDown; });
    Tick();
    ASSERT_EQ(2u, Posted().size());
    for (const PostedInput& p : Posted()) {
        EXPECT_EQ(APP_MSG_KEY_CATCH, p.type);
        EXPECT_EQ(8, p.size);
    }
    InputDescriptor caught[2];
    // The payload is held as plain bytes, so it is copied into a descriptor instead of being read
    // in place.
    std::memcpy(&caught[0], Posted()[0].data.data(), 8);
    std::memcpy(&caught[1], Posted()[1].data.data(), 8);
    EXPECT_EQ((InputDescriptor{DEVICE_KEYBOARD, DIK_LSHIFT}), caught[0]);
    EXPECT_EQ((InputDescriptor{DEVICE_KEYBOARD, DIK_A}), caught[1]);

    Posted().clear();
    manager->SetDetectionMode(2);
    plat::InputFeed::UpdateJoystick(id, [](plat::JoystickState& s) { s.buttons[3] = plat::kDown; });
    Tick();
    // Button 2 went down while only the keyboard was watched. The joystick sees it now for the
    // first time, together with button 3.
    ASSERT_EQ(2u, Posted().size()) << "the joystick was not read in keyboard mode";
    std::memcpy(&caught[0], Posted()[0].data.data(), 8);
    std::memcpy(&caught[1], Posted()[1].data.data(), 8);
    EXPECT_EQ((InputDescriptor{DEVICE_JOYSTICK, JIE_BUTTON01 + 2}), caught[0]);
    EXPECT_EQ((InputDescriptor{DEVICE_JOYSTICK, JIE_BUTTON01 + 3}), caught[1]);

    manager->SetDetectionDevices();
    EXPECT_EQ(1, manager->GetDetectionDeviceCount()) << "mode 2 lists the joystick only";
}

TEST_F(InputDevicesTest, FlushDiscardsBufferedKeys) {
    BindKey(table, DIK_A, GIE_EJECT);
    Start();
    KeyChanged(DIK_A, true);
    // The press is still in the buffer, as no tick has run since; flushing drops it before it can
    // become an event.
    manager->FlushAll();
    Tick();
    EXPECT_TRUE(AppEvents().empty());
}

TEST_F(InputDevicesTest, PreferredStickChoosesAmongSeveral) {
    struct Case {
        int sticks;
        int preferred;
        std::vector<bool> enabled;
    };
    // Sticks count from 0. With two sticks, setting 1 enables only the second, 2 enables neither
    // and 5 enables both. A single stick stays enabled even though setting 1 does not match its
    // index.
    const Case cases[] = {{2, 1, {false, true}}, {1, 1, {true}}, {2, 2, {false, false}}, {2, 5, {true, true}}};
    for (const Case& c : cases) {
        // Removes the sticks of the case before, which would otherwise be counted again.
        plat::InputFeed::Reset();
        for (int i = 0; i < c.sticks; ++i)
            AttachStick("Stick");
        // Set before Start, so that it is in force while the devices are created, and put back at
        // the end of each round.
        ScopedSetting preferred(SETTING_PreferredStick, c.preferred);
        Start();
        for (int i = 0; i < c.sticks; ++i)
            EXPECT_EQ(bool(c.enabled[i]), Joystick(i)->IsEnabled()) << c.sticks << " " << c.preferred << " " << i;
    }
}

// The device list and the joystick records hold ten entries each: further
// joysticks are left out instead of written past the end.
TEST_F(InputDevicesTest, AtMostTenDevicesAndTenJoysticks) {
    for (int i = 0; i < 12; ++i)
        AttachStick("Stick");
    Start();
    // The two limits count different things. Ten of the twelve sticks get a record, but the
    // keyboard and the mouse take two places in the device list, so two of those records have no
    // device.
    EXPECT_EQ(10, manager->GetJoystickCount());
    EXPECT_EQ(10, manager->GetDeviceCount()) << "keyboard, mouse and eight joysticks";
}

TEST_F(InputDevicesTest, JoystickRecordsAndObjects) {
    AttachStick("Flight stick", false, 6);
    Start();
    ASSERT_EQ(1, manager->GetJoystickCount());
    const JoystickInfo& info = manager->GetJoystickInfo(0);
    EXPECT_EQ("Flight stick", info.instance->instanceName);
    EXPECT_EQ(4u, info.caps->axes);
    EXPECT_EQ(6u, info.caps->buttons);
    UserDeviceJoystick* stick = Joystick(0);
    EXPECT_EQ(6u, stick->GetButtonCount());
    // Six buttons end at JIE_BUTTON01 + 5, so the next code is absent.
    EXPECT_TRUE(stick->IsPresent(JIE_XAXIS) && stick->IsPresent(JIE_Z2AXIS) && stick->IsPresent(JIE_BUTTON01 + 5));
    EXPECT_FALSE(stick->IsPresent(JIE_X2AXIS) || stick->IsPresent(JIE_BUTTON01 + 6));
}

TEST_F(InputDevicesTest, IsKeyDownFromAnyThread) {
    manager = std::make_unique<UserDeviceManager>();
    bool down = true;
    // Without a keyboard the call still succeeds but does not touch the flag. A caller must
    // therefore set the flag beforehand to the answer it wants in that case.
    EXPECT_TRUE(manager->IsKeyDown(DIK_A, &down)) << "no keyboard yet";
    EXPECT_TRUE(down) << "the flag is left alone";
    Start();
    KeyChanged(DIK_A, true);
    bool result = false;
    // No tick has run since the key went down, so the answer comes from the key's state and not
    // from posted events. Joining before the checks makes the thread's results visible here.
    std::thread([&] { result = manager->IsKeyDown(DIK_A, &down); }).join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(down);
    manager->IsKeyDown(DIK_B, &down);
    EXPECT_FALSE(down);
    manager->ReleaseDevices();
    // Set to false first, so that a leftover true from the checks above cannot hide a change.
    down = false;
    EXPECT_TRUE(manager->IsKeyDown(DIK_A, &down));
    EXPECT_FALSE(down);
}

TEST_F(InputDevicesTest, DisconnectedManagerReadsNoDevice) {
    BindKey(table, DIK_A, GIE_EJECT);
    Start();
    manager->Disconnect();
    // Pressed while disconnected, this key never becomes an event, not even after connecting
    // again. Only the later release arrives.
    KeyChanged(DIK_A, true);
    Tick();
    EXPECT_TRUE(AppEvents().empty());
    manager->Connect();
    Tick(); // acquires again
    KeyChanged(DIK_A, false);
    Tick();
    ASSERT_EQ(1u, AppEvents().size());
    EXPECT_EQ(0, AppEvents()[0].value.pressed);
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The length is compared first, since the subtraction would wrap round for a text shorter than
    // `end`.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(InputDevicesTest, FailedDeviceCallsAreTracedByNameAndAsserted) {
    Start();
    UserDeviceJoystick stick(manager.get());
    // No attached device has this id, so creation fails, which is both traced and asserted. The
    // trace is compared at its end because earlier lines may stand before it.
    EXPECT_ASSERTION(stick.Init(0x999), "GetDirectInput()->CreateDevice( guid, &joystick )");
    EXPECT_TRUE(EndsWith(RecentDebugTrace(), "DirectInput error: DIERR_DEVICENOTREG\n"));
    // Some results share one DirectInput code, so their line lists all the names it can stand for.
    // A result without a known name still gets a line.
    const std::pair<plat::InputResult, const char*> names[] = {
        {plat::InputResult::Ok, "ok\n"},
        {plat::InputResult::InputLost, "INPUTLOST\n"},
        {plat::InputResult::OtherHasPriority, "DIERR_HANDLEEXISTS or DIERR_READONLY or DIERR_OTHERAPPHASPRIO\n"},
        {plat::InputResult::BufferOverflow, "unrecognized error code\n"},
        {plat::InputResult::EffectPlaying, "DIERR_EFFECTPLAYING\n"},
    };
    for (auto [result, name] : names) {
        TraceDirectInputError(result);
        EXPECT_TRUE(EndsWith(RecentDebugTrace(), std::string("DirectInput error: ") + name)) << name;
    }
}

} // namespace
