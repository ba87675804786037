#pragma once
// The merged binding table the user interface posts to the input thread: for
// every generic input event its device slots, options and routing, and for
// every key, mouse and joystick input the event it fires. All zero binds nothing.
#include <cstddef>
#include <cstdint>

#include "foundation/input/InputCodes.h"

struct InputBindingTable {
    struct Generic {
        bool inUse;
        bool bound[2];
        InputDescriptor desc[2];
        bool isAxis;
        bool reversed;
        bool filtered;
        bool toSim;   // route the event to the simulation
        bool toApp;   // route it to the user interface
        int32_t layer; // index of the layer that owns the binding
    };
    struct Input {
        bool bound;
        int32_t gie;
    };

    Generic generic[GIE_MAX];
    Input key[KIE_MAX];
    Input mouse[MIE_MAX];
    Input joystick[JIE_MAX];
    int32_t epoch;
};
static_assert(sizeof(InputBindingTable::Generic) == 32);
static_assert(offsetof(InputBindingTable, key) == 4352);
static_assert(offsetof(InputBindingTable, epoch) == 6856);
static_assert(sizeof(InputBindingTable) == 6860);
