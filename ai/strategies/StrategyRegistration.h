#pragma once
// Enters a strategy class's prototype under a type: made at the first call,
// entered again by a later call only when a test took it out.
#include "world/ObjectDatabase.h"

template <class Strategy>
void EnterStrategy(int type) {
    if (ObjectDatabase::HasStrategy(type))
        return;
    static Strategy prototype(type);
    if (!ObjectDatabase::HasStrategy(type))
        RegisterAIStrategy(type, &prototype);
}
