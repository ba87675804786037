/*
 * Turns the placement tables of a definition into turrets and plain components attached to their
 * owner. For each table entry in use, an initial state is filled from the placement and the
 * owner's id and transform, the object database creates the object from it, and the result is
 * handed to the owner. The owner therefore needs its id and transform before anything is built
 * here.
 */
#include "objects/ShipMounts.h"

#include <algorithm>

#include "foundation/AssertAs.h"
#include "objects/Ship.h"
#include "objects/Turret.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

// With a table of 24, a count of -3 gives 0 and 30 gives 24, so loops stay inside the table even
// for a count that was not checked on loading.
int BoundedCount(int32_t count, int tableSize) { return std::clamp(int(count), 0, tableSize); }

TurretInitialState MakeTurretState(const GunPlacement& placement, int index, const ObjId& shipId,
                                   const QevDoubleMatrix& shipTransform, double scale) {
    TurretInitialState state(shipTransform);
    state.exactType = placement.placementType;
    state.scale = scale;
    state.objectId = ObjectArray::NextComponentIdOf(shipId);
    state.maxYaw = float(placement.maxAngles.y);
    state.minYaw = float(placement.minAngles.y);
    state.gunMinPitch = float(placement.gunMinAngles.x);
    state.gunMaxPitch = float(placement.gunMaxAngles.x);
    state.initialYaw = float(placement.orientation.y);
    state.initialPitch = float(placement.gunAngles.x);
    state.gunPlacementIndex = uint32_t(index);
    // The order of the turns matters, since rotations about different axes do not commute. The y
    // turn also serves as the initial yaw above.
    state.localTransform.SetTranslationMatrix(placement.position);
    state.localTransform.RotateAboutXAxis(placement.orientation.x);
    state.localTransform.RotateAboutYAxis(placement.orientation.y);
    state.localTransform.RotateAboutZAxis(placement.orientation.z);
    return state;
}

void BuildPlacedTurrets(PhysicalThing& owner, const GunPlacement* placements, int32_t count, int tableSize,
                        double scale, const std::function<void(MoveableThing*)>& mount) {
    const int bounded = BoundedCount(count, tableSize);
    for (int i = 0; i < bounded; ++i) {
        // The lookup below is made only for its check: a placement type without a turret
        // definition stops the run before its turret is created.
        const GunPlacement& placement = placements[i];
        (void)DefinitionAs<TurretDefinition>(placement.placementType, "TurretDefinition");
        const TurretInitialState state = MakeTurretState(placement, i, owner.GetId(), owner.GetTransform(), scale);
        mount(ObjectDatabase::CreateMoveableInstance(TURRET_CLASS, &state));
    }
}

void BuildTurrets(Ship& ship, const ShipDefinition& def, double scale, TurretMounting mounting) {
    BuildPlacedTurrets(ship, def.gunPlacements, def.numGunPlacements, ShipDefinition::MAX_GUN_PLACEMENTS, scale,
                       [&ship, mounting](MoveableThing* turret) {
                           if (mounting == TurretMounting::GunPlacements)
                               ship.AddGunPlacement(turret);
                           else
                               ship.AddComponent(turret);
                       });
}

void BuildComponents(Ship& ship, const ShipDefinition& def, double scale, int64_t skin) {
    const int count = BoundedCount(def.numComponents, ShipDefinition::MAX_COMPONENTS);
    for (int i = 0; i < count; ++i) {
        const ComponentPlacement& placement = def.components[i];
        const ShipComponentDefinition& componentDef = ShipComponentDefinitionOf(placement.componentType);
        ShipComponentInitialState state(ship.GetTransform());
        state.exactType = placement.componentType;
        state.scale = scale;
        state.objectId = ObjectArray::NextComponentIdOf(ship.GetId());
        state.localTransform.SetTranslationMatrix(placement.position);
        // The range is tested on the 64-bit value, before narrowing could wrap it. With 3
        // subtypes, skins 0 to 2 are applied; -1 or 3 leaves the state's own tag.
        if (skin >= 0 && skin < componentDef.numSubTypes)
            state.physicalTag = uint32_t(skin);
        AbstractThing* made = ObjectDatabase::CreateClassInstance(componentDef.objectClass, &state);
        auto* component = dynamic_cast<MoveableThing*>(made);
        ASSERT_AS(component, "component");
        // An object of another class has no owner yet, so it is deleted here and the next
        // placement follows.
        if (component == nullptr) {
            delete made;
            continue;
        }
        ship.AddComponent(component);
    }
}
