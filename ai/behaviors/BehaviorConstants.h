#pragma once
// The AI constants the behaviours read: the gains of the combat
// steer-to-helm (the angle between nose and steering above which aiming is
// rough, and the rough and precise gains of a fighter class, the default
// pair for an exact type without its own) and the arrival distances that
// the destination records start with.
double PreciseSwitchAngle();
double RoughHelmScaling(int exactType);
double PreciseHelmScaling(int exactType);
double DefaultArrivalProximityTolerance();
double DefaultArrivalSwitchDistance();
