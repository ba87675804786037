#pragma once
// Owns the input system and the devices of the input thread (one keyboard,
// one mouse, the attached joysticks). Once per tick it acknowledges a newly
// received binding table, lets every enabled device turn its changes into
// generic input events (or, while a key-catch dialog is open, report raw
// presses), routes each event to the user interface, the simulation or both,
// and records or plays back the events of every tick ("file1.rec").
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/input/GenericInputEvent.h"
#include "app/input/InputBindingTable.h"
#include "platform/input/InputDevice.h"
#include "platform/sys/CriticalSection.h"

class DataBuffer;
class UserDevice;
class UserDeviceKeyboard;

// One joystick found by the enumeration.
struct JoystickInfo {
    std::optional<plat::AttachedJoystick> instance;
    std::optional<plat::JoystickCaps> caps; // absent when they could not be read
    bool forceFeedback = false;
};

class UserDeviceManager {
public:
    static constexpr int kMaxDevices = 10;
    static constexpr int kMaxJoysticks = 10;

    UserDeviceManager();
    ~UserDeviceManager();
    UserDeviceManager(const UserDeviceManager&) = delete;
    UserDeviceManager& operator=(const UserDeviceManager&) = delete;

    // Render thread, from User::StartThread.
    void CreateDirectInput();
    void InitDevices(plat::InputWindow window);
    void InitKeyboard();
    void InitMouse();
    void InitJoysticks();

    // One tick.
    void SendDeviceStates();
    // Every event a device makes passes here.
    void ProcessInputEvent(const GenericInputEvent& event, bool toApp, bool toSim);

    // Commands of the input thread's queue.
    void SetBindings(const InputBindingTable& table);
    void SetResetFlag() { resetFlag = true; }
    void SetDetectionMode(int mode) { detectionMode = mode; }
    void SetDetectionDevices();
    void FlushAll();

    // Any thread. True with the key's state in *down, or true (flag untouched)
    // without a keyboard; false when the state cannot be read.
    bool IsKeyDown(int dik, bool* down);
    bool HasKeyboard() const { return keyboard != nullptr; }

    void Connect() { connected = true; }
    void Disconnect();
    // Last step of the input thread.
    void ReleaseDevices();

    plat::InputSystem* GetDirectInput() const { return dinput.get(); }
    plat::InputWindow GetHwnd() const { return window; }

    // Recording and playback. The first starts playback when PlaybackAllInput
    // is on, else recording when RecordAllInput is on (User::StartThread).
    void StartRecordingOrPlayback();
    void StartRecording();
    void OpenRecordFile();
    void StopRecording();
    void CloseRecordFile();
    void StartPlayback();
    void StopPlayback();
    void BeginRecordFrame();
    void RecordEvent(const GenericInputEvent& event);
    void FlushRecordFrame();
    void PlaybackStep();
    bool IsRecording() const { return recording; }
    bool IsPlayingBack() const { return playback; }

    // What the manager holds, for the tests and the debug overlay.
    int GetDeviceCount() const { return deviceCount; }
    UserDevice* GetDevice(int i) const { return devices[i]; }
    int GetDetectionDeviceCount() const { return nDetectionDevices; }
    int GetJoystickCount() const { return joystickCount; }
    const JoystickInfo& GetJoystickInfo(int i) const { return joysticks[i]; }
    int GetDetectionMode() const { return detectionMode; }
    const InputBindingTable& GetBindings() const { return bindings; }

private:
    // Appends a set-up device; false (and nothing kept) when the list is full.
    bool AddDevice(UserDevice* device);

    plat::InputWindow window = nullptr;
    std::unique_ptr<plat::InputSystem> dinput;
    bool connected = true;
    // Devices are created on the render thread while ticks may run: each is
    // stored before the count is raised, so a tick sees the old or the new list.
    UserDevice* devices[kMaxDevices] = {};
    std::atomic<int> deviceCount{0};
    std::atomic<UserDeviceKeyboard*> keyboard{nullptr};
    // Held by IsKeyDown callers on other threads and by ReleaseDevices.
    plat::CriticalSection keyboardLock;
    bool resetFlag = false;
    int detectionMode = 0;
    UserDevice* detectionDevices[kMaxDevices] = {};
    int nDetectionDevices = 0;
    InputBindingTable bindings;
    bool bindingsChanged = false;
    int joystickCount = 0;
    JoystickInfo joysticks[kMaxJoysticks];

    FILE* recordFile = nullptr;
    std::unique_ptr<DataBuffer> recordBuffer;
    bool recording = false;
    unsigned frameStart = 0;
    FILE* vcrFile = nullptr;
    bool vcrRecording = false;
    std::unique_ptr<DataBuffer> vcrBuffer;
    unsigned vcrFrameStart = 0;
    int eventsThisFrame = 0;
    bool playback = false;
};
