#pragma once
// Test support for the input thread and its devices: the scripted feed starts
// clean, the two receivers of input messages are captured, and binding tables
// are built in a line each.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/input/GenericInputEvent.h"
#include "app/input/InputBindingTable.h"
#include "foundation/InputReceivers.h"

// One message the input thread posted, with a copy of its data block.
struct PostedInput {
    int type;
    std::vector<uint8_t> data;
    int size;
    int count;

    GenericInputEvent Event() const {
        GenericInputEvent e;
        std::memcpy(&e, data.data(), sizeof e);
        return e;
    }
    int32_t Int() const {
        int32_t v;
        std::memcpy(&v, data.data(), sizeof v);
        return v;
    }
};

// While it lives, the application manager's and the simulation's messages
// are captured here (their blocks are freed after copying), and the scripted
// input feed is reset at both ends.
class CapturedInputReceivers {
public:
    CapturedInputReceivers();
    ~CapturedInputReceivers();

    static std::vector<PostedInput>& App();
    static std::vector<PostedInput>& Sim();
    static void ClearAll();
    // Waits (bounded) until `count` application messages have arrived from
    // another thread; false when they did not come.
    static bool WaitForApp(size_t count);
    // A copy of the application messages, safe while another thread posts.
    static std::vector<PostedInput> AppSnapshot();
};

// Binding table helpers: each binds one input to an event, routed as given.
struct Route {
    bool toApp = true;
    bool toSim = false;
    int layer = 0;
};
void BindKey(InputBindingTable& t, int dik, int gie, Route route = {});
void BindMouse(InputBindingTable& t, int mie, int gie, Route route = {});
void BindJoystick(InputBindingTable& t, int jie, int gie, Route route = {}, bool reversed = false,
                  bool filtered = false);
// Marks an event in use without binding an input (the character events).
void UseEvent(InputBindingTable& t, int gie, Route route = {});
