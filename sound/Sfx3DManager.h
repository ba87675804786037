#pragma once
// A universe's manager of positional sounds.
//
// Stand-in: the least the located things need, the move of a thing's sounds
// to its new space region, and the least the simulation thread needs, pause
// and resume. The sound issue replaces it.
#include "sound/SfxManager.h"
#include "world/ObjId.h"

class Sfx3DManager : public SfxManager {
public:
    // True when the thing's sounds now belong to its new region.
    bool UpdateObjIdRegion(const ObjId& /*id*/) { return acceptsRegionChanges; }

    // Lets tests see a refusal.
    bool acceptsRegionChanges = true;
};
