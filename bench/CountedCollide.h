#pragma once
// The collision action the simulation benchmarks install in place of the
// game's: it counts the collisions that reach their things, then does what
// the game's does. One benchmark program counts one kind of collision.
#include "sim/PhysicalActions.h"

namespace bench {

class CountedCollide : public ObjectCollideAction {
public:
    using ObjectCollideAction::ObjectCollideAction;
    Action* Create(const ActionInfo& info) const override {
        return new CountedCollide(static_cast<const ObjectCollideInfo&>(info));
    }
    bool Execute(PlayerUniverse* universe) override {
        ++count;
        return ObjectCollideAction::Execute(universe);
    }
    static inline long count = 0;
};

} // namespace bench
