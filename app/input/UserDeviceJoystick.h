#pragma once
// A joystick: polled every tick, its axes, first POV hat and buttons compared
// with the previous reading; what changed becomes events.
#include "app/input/UserDevice.h"

class UserDeviceJoystick : public UserDevice {
public:
    explicit UserDeviceJoystick(UserDeviceManager* manager);
    ~UserDeviceJoystick() override;

    bool Init(plat::InputDeviceId guid) override;
    void Poll(const InputBindingTable& bindings) override;
    void ProcessState(const InputBindingTable& bindings) override;
    void DetectInput(int mode) override;
    void Unacquire() override;

    // The response curve of filtered axes (value in -1..1).
    double Filter(double x, int code) const;
    bool IsPresent(int code) const { return present[code]; }
    unsigned GetButtonCount() const { return buttonCount; }
    double GetSlack() const { return slack; }

    // Writes the flag words of a device object to the user trace.
    static void TraceObjectFlags(uint32_t flags);

    static constexpr double kHalfAxisRange = 65535.0 / 2.0;

private:
    bool PollDevice(plat::JoystickState* state);
    // Reads into the older reading and makes it the newest.
    bool ReadNewest();
    void ProcessAxis(int32_t raw, int code, const InputBindingTable& bindings) const;
    void ProcessPOV(uint32_t value, const InputBindingTable& bindings) const;
    void ProcessButton(uint8_t button, int code, const InputBindingTable& bindings) const;
    // The event of a bound and routed joystick input, or false when none is made.
    bool MakeEvent(int code, const InputBindingTable& bindings, GenericInputEvent* event) const;

    std::unique_ptr<plat::InputDevice> joystick;
    bool present[JIE_MAX] = {};
    unsigned buttonCount = 0;
    plat::JoystickState state[2] = {};
    int jsNewestData = 0;
    double slack = 0.0;
    bool forceFeedback = false;
};
