// The input devices over the scripted feed and the SDL event mapping.
#include <gtest/gtest.h>

#include <thread>

#include "platform/input/InputDevice.h"
#include "platform/input/InputFeed.h"
#include "platform/input/SdlInput.h"
#include "platform/sys/Clock.h"

using namespace plat;

namespace {

// Starts each test on an empty feed with a fresh InputSystem. The feed is reached through static
// functions, so what one test feeds in would be seen by the next: it is reset both before and
// after. Open hands out the devices, the tests call Acquire themselves, and events then go in at
// InputFeed or HandleSdlInputEvent and come out at GetItems and GetState.
class InputDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputFeed::Reset();
        ASSERT_EQ(InputResult::Ok, InputSystem::Create(&system));
    }
    void TearDown() override { InputFeed::Reset(); }

    // Returns the device configured but not acquired, so that a test can check what happens before
    // Acquire. A buffer of 0 leaves SetBufferSize uncalled, for a test that reads only the state.
    std::unique_ptr<InputDevice> Open(InputDeviceId id, uint32_t buffer = 64) {
        std::unique_ptr<InputDevice> d;
        EXPECT_EQ(InputResult::Ok, system->CreateDevice(id, &d));
        if (buffer) {
            EXPECT_EQ(InputResult::Ok, d->SetBufferSize(buffer));
        }
        EXPECT_EQ(InputResult::Ok, d->SetCooperation(nullptr, true));
        return d;
    }

    // Time stands at 1000 until a test advances it, so time stamps can be compared exactly.
    // Declared before system, the clock is destroyed after it.
    ScopedManualClock clock{1000};
    std::unique_ptr<InputSystem> system;
};

TEST_F(InputDeviceTest, KeyboardBuffersPressesAndReleasesWhileAcquired) {
    auto keyboard = Open(kSystemKeyboard);
    InputFeed::KeyChanged(0x10, true); // not acquired yet: not buffered
    EXPECT_EQ(InputResult::Ok, keyboard->Acquire());
    EXPECT_EQ(InputResult::NoEffect, keyboard->Acquire());
    // The release becomes an item although its press did not: the feed knew the key was down, so
    // this is a change.
    InputFeed::KeyChanged(0x10, false);
    clock->Advance(5);
    InputFeed::KeyChanged(0x39, true);
    InputFeed::KeyChanged(0x39, true); // repeat: no change

    InputItem items[4];
    // count is the room in items going in and the number delivered coming out (4 in, 2 out here),
    // so it has to be set again before the next read.
    uint32_t count = 4;
    EXPECT_EQ(InputResult::Ok, keyboard->GetItems(items, &count));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(0x10u, items[0].offset);
    EXPECT_EQ(0u, items[0].data);
    EXPECT_EQ(1000u, items[0].timeStamp);
    EXPECT_EQ(0x39u, items[1].offset);
    EXPECT_EQ(uint32_t(kDown), items[1].data);
    EXPECT_EQ(1005u, items[1].timeStamp);
    EXPECT_LT(items[0].sequence, items[1].sequence);

    uint8_t state[256];
    EXPECT_EQ(InputResult::Ok, keyboard->GetState(state, sizeof state));
    EXPECT_EQ(kDown, state[0x39]);
    EXPECT_EQ(0, state[0x10]);
}

TEST_F(InputDeviceTest, FullBufferReportsOverflowOnceAndKeepsWhatFitted) {
    auto keyboard = Open(kSystemKeyboard);
    keyboard->Acquire();
    // 40 presses and 40 releases make 80 items for a buffer of 64, so 16 find no room.
    for (int i = 0; i < 40; ++i) {
        InputFeed::KeyChanged(0x1E, true);
        InputFeed::KeyChanged(0x1E, false);
    }
    InputItem items[100];
    uint32_t count = 100;
    EXPECT_EQ(InputResult::BufferOverflow, keyboard->GetItems(items, &count));
    EXPECT_EQ(64u, count);
    count = 100;
    EXPECT_EQ(InputResult::Ok, keyboard->GetItems(items, &count));
    EXPECT_EQ(0u, count);
}

TEST_F(InputDeviceTest, FocusLossReportsInputLostThenReacquiresWithFocus) {
    auto keyboard = Open(kSystemKeyboard);
    keyboard->Acquire();
    InputFeed::KeyChanged(0x2A, true);
    // Losing the focus also ends the acquisition: the first read after it says InputLost, the next
    // NotAcquired, and Acquire is refused until the focus is back.
    InputFeed::SetFocus(false);
    InputFeed::KeyChanged(0x1E, true); // nothing counts without focus

    InputItem item;
    uint32_t count = 1;
    EXPECT_EQ(InputResult::InputLost, keyboard->GetItems(&item, &count));
    EXPECT_EQ(InputResult::NotAcquired, keyboard->GetItems(&item, &count));
    EXPECT_EQ(InputResult::OtherHasPriority, keyboard->Acquire());

    InputFeed::SetFocus(true);
    EXPECT_EQ(InputResult::Ok, keyboard->Acquire());
    // Neither the press of 0x2A before the loss nor that of 0x1E during it is delivered after
    // acquiring again.
    count = 1;
    EXPECT_EQ(InputResult::Ok, keyboard->GetItems(&item, &count));
    EXPECT_EQ(0u, count);
    uint8_t state[256];
    keyboard->GetState(state, sizeof state);
    EXPECT_EQ(0, state[0x2A]) << "keys held when the focus went are up";
}

TEST_F(InputDeviceTest, ImmediateKeyboardStateFromAnotherThread) {
    auto keyboard = Open(kSystemKeyboard);
    keyboard->Acquire();
    InputFeed::KeyChanged(0x01, true);
    uint8_t state[256] = {};
    InputResult r = InputResult::Generic;
    // join returns after the lambda has ended, so r and state can be read here without a lock.
    std::thread([&] { r = keyboard->GetState(state, sizeof state); }).join();
    EXPECT_EQ(InputResult::Ok, r);
    EXPECT_EQ(kDown, state[0x01]);
}

TEST_F(InputDeviceTest, MouseAxesAndButtonsAtTheirOffsets) {
    auto mouse = Open(kSystemMouse);
    mouse->Acquire();
    // One movement becomes one item for each axis that changed, in the order x, y, z; with the
    // button that makes four.
    InputFeed::MouseMoved(5, -3, kWheelNotch);
    InputFeed::MouseButtonChanged(1, true);
    InputItem items[8];
    uint32_t count = 8;
    ASSERT_EQ(InputResult::Ok, mouse->GetItems(items, &count));
    ASSERT_EQ(4u, count);
    EXPECT_EQ(kMouseOffsetX, items[0].offset);
    EXPECT_EQ(5, int32_t(items[0].data));
    EXPECT_EQ(kMouseOffsetY, items[1].offset);
    EXPECT_EQ(-3, int32_t(items[1].data));
    EXPECT_EQ(kMouseOffsetZ, items[2].offset);
    EXPECT_EQ(120, int32_t(items[2].data));
    // Buttons take one byte each from offset 12 on: button 1 is at 12 + 1 = 13.
    EXPECT_EQ(13u, items[3].offset);
    EXPECT_EQ(uint32_t(kDown), items[3].data);

    MouseState state;
    ASSERT_EQ(InputResult::Ok, mouse->GetState(&state, sizeof state));
    EXPECT_EQ(5, state.x);
    EXPECT_EQ(kDown, state.buttons[1]);
    mouse->GetState(&state, sizeof state);
    EXPECT_EQ(0, state.x) << "relative motion is counted from the previous read";
}

TEST_F(InputDeviceTest, JoystickEnumerationCapabilitiesObjectsAndState) {
    using T = JoystickObjectType;
    const InputDeviceId id =
        InputFeed::AttachJoystick(InputFeed::StandardJoystick("Stick", {T::XAxis, T::YAxis, T::Slider}, 6, 1));
    std::vector<AttachedJoystick> found;
    system->EnumAttachedJoysticks([&](const AttachedJoystick& a) { found.push_back(a); return true; });
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(id, found[0].id);
    EXPECT_EQ("Stick", found[0].instanceName);

    auto stick = Open(id, 0);
    JoystickCaps caps;
    ASSERT_EQ(InputResult::Ok, stick->GetCapabilities(&caps));
    EXPECT_EQ(3u, caps.axes);
    EXPECT_EQ(6u, caps.buttons);
    EXPECT_EQ(1u, caps.povs);

    std::vector<uint32_t> buttonOffsets;
    stick->EnumObjects(kObjectsButtons, [&](const JoystickObject& o) { buttonOffsets.push_back(o.offset); return true; });
    EXPECT_EQ((std::vector<uint32_t>{48, 49, 50, 51, 52, 53}), buttonOffsets);

    JoystickState s;
    EXPECT_EQ(InputResult::NotAcquired, stick->Poll());
    ASSERT_EQ(InputResult::Ok, stick->Acquire());
    // Only three fields are changed; the others keep their rest values, which is why y reads
    // 32767, the middle, and the second hat is centred.
    InputFeed::UpdateJoystick(id, [](JoystickState& st) { st.x = 0; st.pov[0] = 9000; st.buttons[2] = kDown; });
    ASSERT_EQ(InputResult::Ok, stick->Poll());
    ASSERT_EQ(InputResult::Ok, stick->GetState(&s, sizeof s));
    EXPECT_EQ(0, s.x);
    EXPECT_EQ(32767, s.y);
    EXPECT_EQ(9000u, s.pov[0]);
    EXPECT_EQ(kPovCentred, s.pov[1]);
    EXPECT_EQ(kDown, s.buttons[2]);

    InputFeed::DetachJoystick(id);
    // After unplugging, Poll reports the loss, and Acquire says NotFound rather than
    // OtherHasPriority: waiting for the focus would not bring this device back.
    EXPECT_EQ(InputResult::InputLost, stick->Poll());
    EXPECT_EQ(InputResult::NotFound, stick->Acquire());
}

TEST_F(InputDeviceTest, SdlKeyboardAndMouseEventsBecomeFedInput) {
    auto keyboard = Open(kSystemKeyboard);
    auto mouse = Open(kSystemMouse);
    keyboard->Acquire();
    mouse->Acquire();

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RCTRL;
    EXPECT_TRUE(HandleSdlInputEvent(e));
    // SDL_Event is a union, so it is cleared before each new type; values left from the key event
    // would otherwise be read as wheel fields.
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    HandleSdlInputEvent(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_MIDDLE;
    HandleSdlInputEvent(e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    EXPECT_FALSE(HandleSdlInputEvent(e));

    InputItem item[4];
    uint32_t count = 4;
    keyboard->GetItems(item, &count);
    ASSERT_EQ(1u, count);
    // 0x9D is 0x1D, the scan code of the left control key, with 0x80 added for the extended key on
    // the right.
    EXPECT_EQ(0x9Du, item[0].offset);
    count = 4;
    mouse->GetItems(item, &count);
    ASSERT_EQ(2u, count);
    EXPECT_EQ(kMouseOffsetZ, item[0].offset);
    // Two notches backwards: -2 x 120 = -240. x and y did not move and give no items.
    EXPECT_EQ(-240, int32_t(item[0].data));
    // SDL numbers the middle button 2 and the right one 3, while the device has the middle at
    // index 2, offset 12 + 2 = 14. Just subtracting one from SDL's number would give 13.
    EXPECT_EQ(14u, item[1].offset);
}

// The pointer's place goes with its motion; a reset forgets it.
TEST_F(InputDeviceTest, AMotionEventLeavesThePointersPlaceBesideItsMotion) {
    int32_t x = -1, y = -1;
    EXPECT_FALSE(InputFeed::PointerPosition(&x, &y));
    auto mouse = Open(kSystemMouse);
    mouse->Acquire();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 320;
    e.motion.y = 225;
    e.motion.xrel = -7;
    HandleSdlInputEvent(e);
    ASSERT_TRUE(InputFeed::PointerPosition(&x, &y));
    EXPECT_EQ(320, x);
    EXPECT_EQ(225, y);
    InputItem item[4];
    uint32_t count = 4;
    mouse->GetItems(item, &count);
    ASSERT_EQ(1u, count);
    EXPECT_EQ(-7, int32_t(item[0].data));
    InputFeed::Reset();
    EXPECT_FALSE(InputFeed::PointerPosition(&x, &y));
}

TEST(SdlInputMapping, HatsBecomePovHundredthsOfADegree) {
    // Clockwise from up in steps of 45 degrees: right and down is 135 degrees, so 13500. Centred
    // needs a value of its own, since 0 already means up.
    const std::pair<uint8_t, uint32_t> cases[] = {
        {SDL_HAT_CENTERED, kPovCentred}, {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},
        {SDL_HAT_RIGHT, 9000},           {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},       {SDL_HAT_LEFT, 27000},   {SDL_HAT_LEFTUP, 31500},
    };
    for (auto [hat, pov] : cases)
        EXPECT_EQ(pov, PovFromHat(hat)) << int(hat);
}

TEST(SdlInputMapping, ScancodesGivePcScanCodes) {
    EXPECT_EQ(0x01, KeyCodeFromScancode(SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(0x39, KeyCodeFromScancode(SDL_SCANCODE_SPACE));
    EXPECT_EQ(0xC8, KeyCodeFromScancode(SDL_SCANCODE_UP));
    EXPECT_EQ(0xDD, KeyCodeFromScancode(SDL_SCANCODE_APPLICATION));
    EXPECT_EQ(0, KeyCodeFromScancode(SDL_SCANCODE_AUDIOPLAY));
}

} // namespace

namespace {

// A virtual game controller of SDL's own: sticks and triggers become axes,
// its buttons buttons, the d-pad the first POV hat.
TEST(SdlInputMapping, GameControllerBecomesAJoystick) {
    InputFeed::Reset();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
        GTEST_SKIP() << "no SDL joystick support here: " << SDL_GetError();
    // The controller is made with no hats, so its d-pad arrives as buttons and the POV has to be
    // built from them.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    AttachSdlJoysticks();
    std::unique_ptr<InputSystem> system;
    InputSystem::Create(&system);
    std::vector<AttachedJoystick> found;
    system->EnumAttachedJoysticks([&](const AttachedJoystick& a) { found.push_back(a); return true; });
    ASSERT_EQ(1u, found.size());
    std::unique_ptr<InputDevice> pad;
    ASSERT_EQ(InputResult::Ok, system->CreateDevice(found[0].id, &pad));
    pad->SetCooperation(nullptr, true);
    pad->Acquire();
    JoystickCaps caps;
    pad->GetCapabilities(&caps);
    EXPECT_EQ(6u, caps.axes);
    EXPECT_EQ(1u, caps.povs);

    // index is a place in SDL's device list, not an instance id, and the lookup finds only
    // joysticks that are open.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_TRUE(joystick);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    // The values set above become events only when SDL updates its joysticks, so the updates come
    // before the queue is read.
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    SDL_PumpEvents();
    SDL_Event events[64];
    int n;
    while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        for (int i = 0; i < n; ++i)
            HandleSdlInputEvent(events[i]);

    JoystickState s;
    ASSERT_EQ(InputResult::Ok, pad->GetState(&s, sizeof s));
    EXPECT_EQ(0, s.x);
    // Stick values are shifted by 32768: -32768 becomes 0, and a stick at rest 32768. Triggers run
    // from 0 to 32767 and are stretched over the whole axis, so rest is 0 and full is kAxisMax.
    EXPECT_EQ(32768, s.y);
    EXPECT_EQ(0, s.z) << "a trigger at rest";
    EXPECT_EQ(kAxisMax, s.rz);
    EXPECT_EQ(kDown, s.buttons[0]);
    EXPECT_EQ(4500u, s.pov[0]) << "up and right";

    SDL_JoystickDetachVirtual(index);
    SDL_PumpEvents();
    // The unplugging reaches the feed as an SDL event, so the queue has to be emptied once more
    // before Poll can report it.
    while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        for (int i = 0; i < n; ++i)
            HandleSdlInputEvent(events[i]);
    EXPECT_EQ(InputResult::InputLost, pad->Poll()) << "unplugged";
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

} // namespace
