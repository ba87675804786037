#pragma once
// The input devices the device manager drives on the input thread. Each turns
// what happened since the last tick into generic input events through the
// current binding table: the keyboard and mouse read their buffered items,
// the joystick polls its whole state and compares it with the previous one.
// The same classes report the next pressed key or button to the key-catch
// dialogs (detection) and send the joystick's full state on a reset request.
#include <memory>

#include "app/input/GenericInputEvent.h"
#include "app/input/InputBindingTable.h"
#include "platform/input/InputDevice.h"

class UserDeviceManager;

// Reports a failed device call by its result code's name.
void TraceDirectInputError(plat::InputResult result);

// A failed device call is traced by name and asserted with the call's text.
#define VERIFY_INPUT(call)                                        \
    do {                                                          \
        const plat::InputResult verifyResult_ = (call);           \
        if (plat::Failed(verifyResult_)) {                        \
            TraceDirectInputError(verifyResult_);                 \
            Assert(__FILE__, __LINE__, #call, nullptr, true);     \
        }                                                         \
    } while (0)

// Posts a caught key or button to the key-catch dialog (APP_MSG_KEY_CATCH).
void PostInputEvent(InputDescriptor desc);

class UserDevice {
public:
    explicit UserDevice(UserDeviceManager* manager) : manager(manager) {}
    virtual ~UserDevice() = default;
    UserDevice(const UserDevice&) = delete;
    UserDevice& operator=(const UserDevice&) = delete;

    // Opens and sets up the device (render thread).
    virtual bool Init(plat::InputDeviceId guid) = 0;
    // Turns what changed since the last tick into events.
    virtual void Poll(const InputBindingTable& bindings) = 0;
    // Sends the complete state (a reset request).
    virtual void ProcessState(const InputBindingTable& bindings) = 0;
    // Reports newly pressed inputs to the key-catch dialog instead of making events.
    virtual void DetectInput(int mode) = 0;
    virtual void Unacquire() = 0;
    // Discards buffered input.
    virtual void FlushInput() {}

    void Disable() { enabled = false; }
    bool IsEnabled() const { return enabled; }

    UserDeviceManager* GetManager() const { return manager; }
    plat::InputSystem* GetDirectInput() const;
    plat::InputWindow GetHwnd() const;

protected:
    // Routes an event as its generic entry says.
    void Send(const GenericInputEvent& event, const InputBindingTable& bindings) const;

private:
    UserDeviceManager* manager;
    bool enabled = true;
};

class UserDeviceKeyboard : public UserDevice {
public:
    using UserDevice::UserDevice;
    ~UserDeviceKeyboard() override;

    bool Init(plat::InputDeviceId guid) override;
    void Poll(const InputBindingTable& bindings) override;
    void ProcessState(const InputBindingTable&) override {}
    void DetectInput(int mode) override;
    void Unacquire() override;
    void FlushInput() override;

    // Any thread: whether the key is down now. False (flag untouched) when the
    // state cannot be read.
    bool IsKeyDown(int dik, bool* down);
    static KeyModifiers GetModifiers();
    // Back to no modifier held (program start).
    static void ClearModifiers();

private:
    bool ReadState(plat::InputItem* data);

    std::unique_ptr<plat::InputDevice> keyboard;
};

class UserDeviceMouse : public UserDevice {
public:
    using UserDevice::UserDevice;
    ~UserDeviceMouse() override;

    bool Init(plat::InputDeviceId guid) override;
    void Poll(const InputBindingTable& bindings) override;
    void ProcessState(const InputBindingTable&) override {}
    void DetectInput(int) override {}
    void Unacquire() override;
    void FlushInput() override;

private:
    bool ReadState(plat::InputItem* data);

    std::unique_ptr<plat::InputDevice> mouse;
};
