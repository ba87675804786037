#pragma once
// A capital-ship pilot's commands to its ship's turrets. A pilot thinks in
// its ship's own universe only: each command travels as an action and takes
// effect at the next action cycle in every universe alike, so that the
// turrets of every copy of the ship aim and fire the same. What the ship's
// own turret operations check is checked here, when the command is given.
class ObjId;
class Ship;

namespace turret_orders {

// Every turret takes the target (which must be valid in this universe).
void SetTarget(Ship& ship, const ObjId& target);
// The fire states 0, 1 and 2 by the commanders' names: track and fire, track
// only, stand down. The ship must have gun placements.
void HoldFire(Ship& ship);
void FireAtWill(Ship& ship);
void FireAtTarget(Ship& ship);
// Every turret drops its target and stands down.
void Reset(Ship& ship);

} // namespace turret_orders
