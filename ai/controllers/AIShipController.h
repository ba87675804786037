#pragma once
// The shape every computer pilot of a ship shares: a physical AI controller
// with nothing of its own, a prototype per controller class that thinks
// every game cycle (see the note at the constructor), copies and creations of the same class, and the
// validity question answered by the strategy in force. A concrete class says
// how it picks its strategy.
//
// Self is the concrete class; it inherits these constructors with
// `using AIShipControllerOf::AIShipControllerOf;` and may name the text its
// creation reports for a missing ship (SHIP_CHECK).
#include "ai/AIPhysicalController.h"
#include "foundation/AssertAs.h"

template <class Self>
class AIShipControllerOf : public AIPhysicalController {
public:
    static constexpr const char* SHIP_CHECK = "ship";

    // Prototype: registers under the class type. Every cycle rather than
    // every second one: a restored game sweeps its regions' nearby lists
    // afresh (they are not saved), and pilots on the two-cycle schedule
    // shift the other pilots' slots into that window, so a restored game
    // parts from the saved one.
    explicit AIShipControllerOf(int classType) : AIPhysicalController(classType) {
        SetSampleFrequency(SAMPLE_EVERY_CYCLE);
    }
    AIShipControllerOf(const Self& prototype, AbstractThing* owner) : AIPhysicalController(prototype, owner) {}
    AIShipControllerOf(const Self& source, AbstractThing* owner, CopyTag) : AIPhysicalController(source, owner, COPY) {}
    AIShipControllerOf(AbstractThing* owner, DataBuffer* buffer) : AIPhysicalController(owner, buffer) {}

    BaseController* Clone(AbstractThing* newOwner) const override {
        return new Self(static_cast<const Self&>(*this), newOwner, COPY);
    }
    void UserHook(int /*first*/, int /*second*/) override {}
    // A controller needs a ship to belong to: without one there is nothing
    // to make (reported).
    BaseController* CreateFor(AbstractThing* ship) const override {
        ASSERT_AS(ship, Self::SHIP_CHECK);
        return ship ? new Self(static_cast<const Self&>(*this), ship) : nullptr;
    }
    BaseController* CreateFor(AbstractThing* ship, DataBuffer* buffer) const override {
        ASSERT_AS(ship, "ship");
        return ship ? new Self(ship, buffer) : nullptr;
    }
    bool StrategyIsValid() override { return CurrentStrategy() && CurrentStrategy()->IsValid(this); }
};
