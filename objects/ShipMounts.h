#pragma once
// What the larger ship classes build from their definition when they are
// created: a turret on each gun placement and each plain component. The
// counts are bounded by the definition's tables, and a placement or
// component whose type is defined by another class stops the game naming
// both, so no record is ever read past its table or as the wrong class.
#include <functional>

#include "objects/ShipDefinition.h"

class MoveableThing;
class PhysicalThing;
class Ship;
class ShipInitialState;

// How the turrets join the ship: as its gun placements (the ship commands
// them), or as plain components.
enum class TurretMounting { GunPlacements, PlainComponents };

// The creation record of the turret on gun placement `index` of a ship.
class TurretInitialState;
TurretInitialState MakeTurretState(const GunPlacement& placement, int index, const ObjId& shipId,
                                   const QevDoubleMatrix& shipTransform, double scale);

// The number of entries of a table a creation walks: the count, within 0
// and the table's size.
int BoundedCount(int32_t count, int tableSize);

void BuildTurrets(Ship& ship, const ShipDefinition& def, double scale, TurretMounting mounting);
// A turret on each of the first `count` (bounded by `tableSize`) of an
// owner's placements, in the owner's frame, each handed to `mount` (which
// attaches it); the ship classes and the defensive platforms share it.
void BuildPlacedTurrets(PhysicalThing& owner, const GunPlacement* placements, int32_t count, int tableSize,
                        double scale, const std::function<void(MoveableThing*)>& mount);
// `skin`: the physical tag the components take when they have that many
// looks; -1 leaves theirs.
void BuildComponents(Ship& ship, const ShipDefinition& def, double scale, int64_t skin = -1);
