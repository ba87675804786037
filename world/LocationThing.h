#pragma once
// Things with a place in space.
//
// Stand-in: the least the object model core needs of the located things, the
// root's search of its components for the object array's lookups. The
// located-things issue replaces this class with the full one.
#include "world/AbstractThing.h"

class LocationThing : public AbstractThing {
public:
    using AbstractThing::AbstractThing;

    // Finds the thing named by id among this thing and its components.
    virtual bool FindComponent(const ObjId& id, LocationThing** objPtr);
};
