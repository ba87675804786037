/*
 * Runs the input devices from creation to release and carries their events to the application and
 * simulation queues. InputSystem creation comes first, then InitDevices fills the device list, and
 * SendDeviceStates walks that list on each tick. Events made by the devices come back through
 * ProcessInputEvent, which records them and posts them on. Other threads may ask IsKeyDown
 * meanwhile, so the keyboard pointer is guarded by a lock that ReleaseDevices also takes.
 */
#include "app/input/UserDeviceManager.h"

#include <cstring>
#include <mutex>

#include "app/input/UserDevice.h"
#include "app/input/UserDeviceJoystick.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "foundation/InputReceivers.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"

UserDeviceManager::UserDeviceManager() {
    // With a zeroed table no input is bound, so joystick input makes no events until SetBindings
    // delivers a real one.
    std::memset(&bindings, 0, sizeof bindings);
    UserDeviceKeyboard::ClearModifiers();
}

// The settings file is read after static construction, where the manager is
// made; the choice waits for the settings, and no tick comes before it.
void UserDeviceManager::StartRecordingOrPlayback() {
    // Playback wins when both settings are on.
    if (TheApplicationSettings().GetPlaybackAllInput())
        StartPlayback();
    else if (TheApplicationSettings().GetRecordAllInput())
        StartRecording();
}

UserDeviceManager::~UserDeviceManager() {
    for (JoystickInfo& info : joysticks)
        info = {};
    joystickCount = 0;
    StopRecording();
    CloseRecordFile();
    StopPlayback();
    // If the input thread has already released the devices, the count is zero and there is nothing
    // left to delete here.
    ReleaseDevices();
}

void UserDeviceManager::CreateDirectInput() {
    VERIFY_INPUT(plat::InputSystem::Create( &dinput ));
}

void UserDeviceManager::InitDevices(plat::InputWindow hwnd) {
    // The window must be stored before the devices are set up, since their Init fetches it through
    // GetHwnd. Keyboard and mouse go first and so get their places in the list before the
    // joysticks.
    window = hwnd;
    InitKeyboard();
    InitMouse();
    InitJoysticks();
}

// Takes ownership of the device. When the list is full the device is deleted, so the caller must
// not touch the pointer after false. With keyboard and mouse in, 10 places leave room for 8
// joysticks.
bool UserDeviceManager::AddDevice(UserDevice* device) {
    const int count = deviceCount;
    if (count == kMaxDevices) {
        Trace(TRACE_USER, "too many input devices: one left out");
        delete device;
        return false;
    }
    devices[count] = device;
    deviceCount = count + 1;
    return true;
}

void UserDeviceManager::InitKeyboard() {
    auto* device = new UserDeviceKeyboard(this);
    if (device->Init(plat::kSystemKeyboard)) {
        Trace(TRACE_USER, "* keyboard initialized...");
        // Published only once the list has accepted the device; otherwise IsKeyDown could reach a
        // deleted keyboard.
        if (AddDevice(device))
            keyboard = device;
    } else {
        Trace(TRACE_USER, "keyboard initialization failed");
        delete device;
    }
}

void UserDeviceManager::InitMouse() {
    auto* device = new UserDeviceMouse(this);
    if (device->Init(plat::kSystemMouse)) {
        Trace(TRACE_USER, "* mouse initialized...");
        AddDevice(device);
    } else {
        Trace(TRACE_USER, "mouse initialization failed");
        delete device;
    }
}

void UserDeviceManager::InitJoysticks() {
    VERIFY_INPUT(dinput->EnumAttachedJoysticks( [this](const plat::AttachedJoystick& instance) {
        if (joystickCount == kMaxJoysticks) {
            Trace(TRACE_USER, "more than %d joysticks: %.40s left out", kMaxJoysticks, instance.instanceName.c_str());
            return true;
        }
        // This device serves just to read the capabilities and goes away at the end of the
        // callback. UserDeviceJoystick::Init opens its own later.
        std::unique_ptr<plat::InputDevice> device;
        if (plat::Failed(dinput->CreateDevice(instance.id, &device))) {
            Trace(TRACE_USER, "initial joystick init failed");
            return true;
        }
        JoystickInfo& info = joysticks[joystickCount];
        plat::JoystickCaps caps;
        if (!plat::Failed(device->GetCapabilities(&caps))) {
            info.forceFeedback = caps.forceFeedback;
            info.caps = caps;
        }
        info.instance = instance;
        // Raised last, so a joystick that could not be opened leaves no entry and its slot is used
        // by the next one.
        ++joystickCount;
        return true;
    } ));

    if (joystickCount == 0) {
        Trace(TRACE_USER, "no joysticks detected");
        return;
    }
    Trace(TRACE_USER, "* joysticks detected: %d\n", joystickCount);
    const int preferredStick = TheApplicationSettings().GetPreferredStick();
    for (int i = 0; i < joystickCount; ++i) {
        const JoystickInfo& info = joysticks[i];
        ASSERT(info.instance);
        if (!info.caps) {
            Trace(TRACE_USER, "    %.90s\n", info.instance->productName.c_str());
            Trace(TRACE_USER, "    (no caps detected--skipping)\n");
            continue;
        }
        Trace(TRACE_USER, "    %.90s\n", info.instance->instanceName.c_str());
        Trace(TRACE_USER, "    %d axes  %d buttons\n", int(info.caps->axes), int(info.caps->buttons));
        if (info.forceFeedback)
            Trace(TRACE_USER, "    force feedback support\n");
        auto* stick = new UserDeviceJoystick(this);
        // A lone joystick stays enabled whatever the preference. With three sticks and a
        // preference of 1, sticks 0 and 2 are disabled. A disabled stick is still set up and
        // listed, so it is released with the others, but ticks skip it.
        if (joystickCount > 1 && preferredStick <= joystickCount && i != preferredStick)
            stick->Disable();
        if (stick->Init(info.instance->id)) {
            Trace(TRACE_USER, "    (initialized)");
            AddDevice(stick);
        } else {
            Trace(TRACE_USER, "    (initialization failed)");
            delete stick;
        }
    }
}

void UserDeviceManager::SendDeviceStates() {
    // Opens the frame before any device runs; FlushRecordFrame closes it after the last, so the
    // events of one tick are recorded together.
    BeginRecordFrame();
    // The epoch is posted before this tick's events, so the application hears of the new table
    // ahead of the first events made with it. This happens even while disconnected.
    if (bindingsChanged) {
        InputReceivers::PostToApp(APP_MSG_INPUT_EPOCH, NewMessageBlock(&bindings.epoch),
                                  sizeof(int32_t), 1);
        bindingsChanged = false;
    }
    if (connected) {
        const int count = deviceCount;
        // A reset request waits while disconnected or while detection is on, as the flag is
        // cleared only here. In a reset tick ProcessState replaces Poll; for keyboard and mouse it
        // does nothing, so their buffered items are left for a later tick.
        if (detectionMode == 0 && resetFlag) {
            Trace(TRACE_USER, "Sending device states");
            for (int i = 0; i < count; ++i)
                if (devices[i]->IsEnabled())
                    devices[i]->ProcessState(bindings);
            resetFlag = false;
        } else if (detectionMode == 0) {
            for (int i = 0; i < count; ++i)
                if (devices[i]->IsEnabled())
                    devices[i]->Poll(bindings);
        } else {
            for (int i = 0; i < count; ++i)
                if (devices[i]->IsEnabled())
                    devices[i]->DetectInput(detectionMode);
        }
    }
    FlushRecordFrame();
    if (playback)
        PlaybackStep();
}

void UserDeviceManager::ProcessInputEvent(const GenericInputEvent& event, bool toApp, bool toSim) {
    if (recording || vcrRecording) {
        // Either of these two events ends a running recording.
        if (event.gie == GIE_EMERGENCYEXIT || event.gie == GIE_ESCAPE) {
            StopRecording();
            CloseRecordFile();
        }
        RecordEvent(event);
    }
    // During playback live input is held back so that it does not mix with the played events;
    // emergency exit and escape still get through, so the user can break off.
    const bool send = !playback || event.gie == GIE_EMERGENCYEXIT || event.gie == GIE_ESCAPE;
    if (toApp && send)
        InputReceivers::PostToApp(APP_MSG_INPUT_EVENT, NewMessageBlock(&event),
                                  sizeof(GenericInputEvent), 1);
    if (toSim && send)
        InputReceivers::PostToSim(SIM_MSG_USER_INPUT, NewMessageBlock(&event),
                                  sizeof(GenericInputEvent), 1);
}

void UserDeviceManager::SetBindings(const InputBindingTable& table) {
    // Copies the whole table, so the caller's may go away. If two tables arrive between ticks, one
    // acknowledgement is sent, with the epoch of the later.
    std::memcpy(&bindings, &table, sizeof bindings);
    bindingsChanged = true;
}

void UserDeviceManager::SetDetectionDevices() {
    // The detection mode must be set beforehand and the list must be empty. Bit 1 picks the
    // keyboard, bit 2 the joysticks and bit 4 both; the mouse is accepted but not listed. Mode 1
    // thus lists the keyboard alone.
    ASSERT(nDetectionDevices==0);
    const int count = deviceCount;
    for (int i = 0; i < count; ++i) {
        UserDevice* device = devices[i];
        if (dynamic_cast<UserDeviceKeyboard*>(device)) {
            if (detectionMode & (1 | 4))
                detectionDevices[nDetectionDevices++] = device;
        } else if (dynamic_cast<UserDeviceJoystick*>(device)) {
            if (detectionMode & (2 | 4))
                detectionDevices[nDetectionDevices++] = device;
        } else if (!dynamic_cast<UserDeviceMouse*>(device)) {
            ASSERT(false);
        }
    }
}

// Covers disabled devices too. Joysticks inherit the empty FlushInput, since they poll state and
// buffer nothing.
void UserDeviceManager::FlushAll() {
    const int count = deviceCount;
    for (int i = 0; i < count; ++i)
        devices[i]->FlushInput();
}

bool UserDeviceManager::IsKeyDown(int dik, bool* down) {
    // Held during the whole call, so ReleaseDevices cannot delete the keyboard while it is being
    // read.
    std::lock_guard<plat::CriticalSection> lock(keyboardLock);
    UserDeviceKeyboard* k = keyboard;
    if (!k)
        return true;
    return k->IsKeyDown(dik, down);
}

void UserDeviceManager::Disconnect() {
    // Cleared before the devices are let go: a joystick polled after Unacquire would acquire
    // itself again.
    connected = false;
    const int count = deviceCount;
    for (int i = 0; i < count; ++i)
        devices[i]->Unacquire();
    DebugTrace("UserDeviceManager: disconnected\n");
}

void UserDeviceManager::ReleaseDevices() {
    std::lock_guard<plat::CriticalSection> lock(keyboardLock);
    // The pointer and the count are cleared before anything is deleted, so a later IsKeyDown finds
    // no keyboard and a later tick finds an empty list.
    keyboard = nullptr;
    const int count = deviceCount;
    deviceCount = 0;
    for (int i = 0; i < count; ++i) {
        delete devices[i];
        devices[i] = nullptr;
    }
    nDetectionDevices = 0;
    // Goes last, because the devices were created from this input system and unacquire themselves
    // as they are deleted.
    dinput.reset();
}
