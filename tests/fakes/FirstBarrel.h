#pragma once
// Where a ship's first gun fires from, for tests that line a shooter up
// with its target.
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

// The first barrel of the ship's first gun, in the ship's own frame (the
// guns sit off the centre line, a fighter's on its wings); zero when the
// ship has no gun, null when its type has no physical definition.
inline const Vector3d<double>* FirstBarrelOffset(const PhysicalThing& ship) {
    static const Vector3d<double> none(0, 0, 0);
    const auto* definition = dynamic_cast<const PhysicalDefinition*>(ObjectDef(ship.GetExactType()));
    if (!definition)
        return nullptr;
    for (const WeaponMount& mount : definition->weaponMounts)
        if (mount.weaponType != -1)
            return &mount.OffsetPosition(0);
    return &none;
}
