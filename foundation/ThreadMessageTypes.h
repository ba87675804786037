#pragma once
// The numbers of the messages the program's threads post to each other: the
// application manager's (render thread), the simulation's and the input
// thread's. Kept together so that one name never carries two numbers.

// Messages of the application manager's queue known so far; the user
// interface adds the rest of its numbers here.
enum AppMessageType {
    APP_MSG_KEY_CATCH = 9,       // one InputDescriptor: a key or button pressed while detecting
    APP_MSG_INPUT_EVENT = 17,    // one GenericInputEvent
    APP_MSG_INPUT_EPOCH = 18,    // the int epoch of the binding table just taken over
    APP_MSG_HEADS_UP = 19,       // one 28,400-byte HeadsUpTable: the models to have loaded
    APP_MSG_PLAYER_ALIVE = 24,   // the local player's ship lives again
    APP_MSG_PLAYER_DEAD = 25,    // the local player's ship died
    APP_MSG_PLAYER_RECORDS = 26, // every player's 72-byte record, one block
    APP_MSG_CAMERA_MODE = 27,    // an int: the camera mode (no poster yet)
    APP_MSG_RESERVED_28 = 28,    // taken by nothing
};

// Messages of the simulation's queue.
enum SimMessageType {
    SIM_MSG_PING = 0,
    SIM_MSG_PAUSE = 11,
    SIM_MSG_RESET = 12,
    SIM_MSG_RESUME = 13,
    SIM_MSG_USER_INPUT = 14, // one GenericInputEvent from the input thread
    SIM_MSG_TOGGLE_DEBUG = 20,
    SIM_MSG_NEW_GAME = 22, // null, or three ints: numPlayers, localPlayerNum, config
    SIM_MSG_START_GAME = 23,
};

// Messages of the input thread's queue.
enum UserMessageType {
    USER_MSG_PING = 0,         // param1: an int to trace
    USER_MSG_SET_BINDINGS = 1, // param1: an InputBindingTable, param2 6860, param3 1
    USER_MSG_RESET_INPUT = 2,  // the next tick sends every device's full state
    USER_MSG_DETECT_MODE_1 = 3,
    USER_MSG_DETECT_MODE_2 = 4,
    USER_MSG_DETECT_MODE_3 = 5,
    USER_MSG_DETECT_MODE_8 = 6,
    USER_MSG_DETECT_MODE_16 = 7,
    USER_MSG_DETECT_OFF = 8, // detection off, and buffered input discarded
};
