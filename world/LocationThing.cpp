#include "world/LocationThing.h"

bool LocationThing::FindComponent(const ObjId& id, LocationThing** objPtr) {
    *objPtr = id == GetId() ? this : nullptr;
    return *objPtr != nullptr;
}
