#pragma once
// What travels through the view tree: the interface's own notifications
// (application events) and the player's inputs as the input thread mapped
// them (generic input events), each with a routing state that says who may
// still see it; and the responder, whatever can be handed one.
#include <cstdint>
#include <cstring>

#include "foundation/GenericInputEvent.h"

enum AppEventKind : uint8_t {
    APPEVENT_KIND_APPLICATION = 0,
    APPEVENT_KIND_GENERIC_INPUT = 1,
};

// Routing states. 1 to 3 may be consumed, 4 to 6 are the same but cannot,
// 7 is delivered at once to a group and every child, 8 reaches nobody more.
enum AppEventState : int {
    APPEVENT_TO_OWNER = 1,
    APPEVENT_TO_ROOT = 2,
    APPEVENT_TO_ROOT_2 = 3,
    APPEVENT_TO_OWNER_ALL = 4,
    APPEVENT_TO_ROOT_ALL = 5,
    APPEVENT_TO_ROOT_2_ALL = 6,
    APPEVENT_IMMEDIATE = 7,
    APPEVENT_CONSUMED = 8,
};

// Application event types: the numbers are the contract between senders
// and receivers.
enum AppEventType : int {
    APPEVENT_BUTTON = 0,              // a button's relayed press
    APPEVENT_BUTTON_RELAY = 3,        // a button turns it into type 0 for the root view
    APPEVENT_END_GAME_OK = 5,
    APPEVENT_COMPONENT_SELECTED = 7,  // data: the render component
    APPEVENT_TARGET_CHANGED = 8,      // data: the render component
    APPEVENT_SCENE_COMING = 10,       // before a packet's scene is read
    APPEVENT_CAMERA_QUERY = 11,       // answer: the camera in data, consumed
    APPEVENT_HEADS_UP = 12,
    APPEVENT_GAME_OVER = 13,
    APPEVENT_CAMERA_MODE = 14,        // data: the mode
    APPEVENT_SURFACES_RESTORED = 16,
    APPEVENT_LAYER_PUSHED = 17,       // data: the new layer
    APPEVENT_LAYER_LEAVING = 18,      // data: the layer about to go
    APPEVENT_KEY_CAUGHT = 19,         // data: the caught input's device and code
};

struct AppEvent {
    union Data {
        int32_t asInt;
        uint8_t asByte;
        void* asPointer;
        int32_t ints[2];
        GenericInputEvent::Value value;
        uint8_t bytes[8];
    };
    static_assert(sizeof(Data) == 8);

    uint8_t kind;
    int type;
    Data data;
    KeyModifiers modifiers;
    uint32_t time;
    int state;

    AppEvent();
    AppEvent(int type, int state, int data);
    // Only the first data byte is written; the others stay as they were (zero).
    AppEvent(int type, int state, uint8_t data);
    AppEvent(int type, int state, int data1, int data2);
    // The event does not own what the pointer points to.
    AppEvent(int type, int state, void* data);
    AppEvent(int gie, int state, const GenericInputEvent::Value& value, const KeyModifiers& modifiers);

    int GetState() const { return state; }
    bool IsGenericInput() const { return kind == APPEVENT_KIND_GENERIC_INPUT; }
    // A key or button went down (its first data byte is not zero).
    bool IsPress() const { return data.bytes[0] != 0; }
    // States below 4 become consumed; the others cannot be.
    void MarkConsumed() {
        if (state < APPEVENT_TO_OWNER_ALL)
            state = APPEVENT_CONSUMED;
    }
};

class AppResponder {
public:
    virtual ~AppResponder() = default;
    // The way in for an event; a responder handles it itself.
    virtual void Respond(AppEvent* event) { HandleEvent(event); }
    virtual void HandleEvent(AppEvent* event) = 0;

    static void Send(AppResponder* recipient, AppEvent* event);
    static void Deliver(AppResponder* recipient, AppEvent* event);
};
