#include "sim/HyperspaceActions.h"

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/HyperspaceVortex.h"
#include "objects/controllers/VortexController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"

namespace {

// The cycle time is 1/16 s: a distance to cover in two seconds under a
// constant acceleration gives a per-cycle acceleration of d / 32².
constexpr double CYCLES_SQUARED = double(ExitSpaceRegionAction::TRANSIT_CYCLES) * ExitSpaceRegionAction::TRANSIT_CYCLES;

// The vortex an action names, or null (after the assertion) when it is not
// one: nothing is done to what is not there.
HyperspaceVortex* FindVortex(PlayerUniverse& universe, const ObjId& id, const char* foundText,
                             const char* vortexText) {
    LocationThing* thing = nullptr;
    const bool found = universe.GetPointer(id, &thing);
    ASSERT_AS(found, foundText);
    if (!found) return nullptr;
    auto* vortex = dynamic_cast<HyperspaceVortex*>(thing);
    ASSERT_AS(vortex, vortexText);
    return vortex;
}

void PushVortexUpdate(PhysicalThing& ship, double targetScale, int32_t totalCycles) {
    const VortexUpdateData data(targetScale, totalCycles);
    ship.PushPendingRecord(ObjectDatabase::CreateUpdateObject(VORTEX_UPDATE_OBJECT_TYPE, data));
}

} // namespace

// ---- Exit. ----

Action* ExitSpaceRegionAction::Create(const ActionInfo& record) const {
    const auto* exit = dynamic_cast<const ExitSpaceRegionInfo*>(&record);
    ASSERT_AS(exit, "dynamic_cast<const ExitSpaceRegionInfo*>(&info)");
    ASSERT_AS(exit->id.IsCurrentUniverse(), "dynamic_cast<const ExitSpaceRegionInfo*>(&info)->id.IsCurrentUniverse()");
    return new ExitSpaceRegionAction(*exit);
}

bool ExitSpaceRegionAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    LocationThing* obj = nullptr;
    if (!universe || !universe->GetPointer(info.id, &obj)) return true;
    HyperspaceVortex* vortex = FindVortex(*universe, info.vortexId, "TheCurrentUniverse().GetPointer(vortexId, &vortex)",
                                          "dynamic_cast<HyperspaceVortex*>(vortex)");
    if (!vortex) return true;
    vortex->AddShipInTransit(info.id);

    // The pull that brings the ship to the vortex in two seconds.
    const Vector3d<double> a =
        (vortex->GetPosition() - obj->GetPosition() - obj->GetLinearVelocity() * double(TRANSIT_CYCLES)) /
        CYCLES_SQUARED;
    auto* ship = dynamic_cast<PhysicalThing*>(obj);
    ASSERT_AS(ship, "dynamic_cast<PhysicalThing*>(obj)");
    if (!ship) return true;
    ship->SetScaleRate(SHRINK_RATE);
    PushVortexUpdate(*ship, SHRUNK_SCALE, TRANSIT_CYCLES - 1);
    ship->AddAccelerationImpulse(TRANSIT_CYCLES - 2, a, Vector3d<double>(0, 0, 0));

    ObjectDatabase::CreateController(VORTEX_CONTROLLER_CLASS, ship);
    auto* controller = dynamic_cast<VortexController*>(ship->GetPhysicalController());
    ASSERT_AS(controller, "dynamic_cast<VortexController*>(obj->GetPhysicalController())");
    if (controller) {
        controller->SetExitVelocity(info.exitVelocity);
        controller->SetExitPosition(info.exitPosition);
        controller->SetVortexId(info.vortexId);
    }
    // The pilot cannot steer during the passage.
    VortexController::EnableHelm(*ship, false);
    return true;
}

// ---- Entry. ----

Action* EnterSpaceRegionAction::Create(const ActionInfo& record) const {
    const auto* enter = dynamic_cast<const EnterSpaceRegionInfo*>(&record);
    ASSERT_AS(enter, "dynamic_cast<const EnterSpaceRegionInfo*>(&info)");
    ASSERT_AS(enter->id.IsCurrentUniverse(),
              "dynamic_cast<const EnterSpaceRegionInfo*>(&info)->id.IsCurrentUniverse()");
    return new EnterSpaceRegionAction(*enter);
}

bool EnterSpaceRegionAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    LocationThing* obj = nullptr;
    if (!universe || !universe->GetPointer(info.id, &obj)) return true;
    MarkChanged(obj);
    HyperspaceVortex* entry = FindVortex(*universe, info.vortexId, "TheCurrentUniverse().GetPointer(vortexId,&entryVortex)",
                                         "dynamic_cast<HyperspaceVortex*>(entryVortex)");
    if (!entry) return true;
    HyperspaceVortex* exit = nullptr;
    const bool twinFound = universe->GetTypedPointer(entry->GetCloneId(), &exit) && exit;
    ASSERT_AS(twinFound, "TheCurrentUniverse().GetPointer(cloneId,&obj)");
    if (!twinFound) return true;
    entry->AddJumper();
    exit->AddJumper();

    // Through the pair: the place in the entry's frame, mirrored across its
    // Y-Z plane, is the place in the exit's frame; the ship comes out turned
    // half round.
    Vector3d<double> position = obj->GetPosition();
    entry->TransformToLocal(position);
    position.x = -position.x;
    exit->TransformToWorld(position);
    QevDoubleMatrix& m = obj->TransformMatrix();
    m = m * entry->GetInverseTransform();
    m.Rotate(Vector3d<double>(0, 1, 0), 180.0);
    m = m * exit->GetTransform();
    obj->SetPosition(position);

    // The beacon to steer by: in hyperspace, the one of the region the ship
    // leaves when it is near.
    const int region = exit->GetSpaceRegionId();
    ObjId beaconId = nullId;
    int mode = NAVIGATION_FREE;
    if (region == 0) {
        mode = NAVIGATION_NO_BEACON;
        const ObjId regionBeacon = ObjectDatabase::GetRegionBeaconId(obj->GetSpaceRegionId());
        LocationThing* beacon = nullptr;
        const bool found = !regionBeacon.IsNull() && universe->GetPointer(regionBeacon, &beacon);
        ASSERT_AS(found, "TheCurrentUniverse().GetPointer(beaconId,&beacon)");
        if (found && (beacon->GetPosition() - obj->GetPosition()).Length() <= BEACON_RANGE) {
            beaconId = regionBeacon;
            mode = NAVIGATION_TO_BEACON;
        }
    }
    if (PhysicalController* controller = obj->GetPhysicalController()) {
        // Written in the name of the ship's own data controller, not of the
        // vortex controller lying over it: a computer pilot writes the same
        // record later in this cycle, and a record takes one writer a cycle.
        PhysicalController* data = controller->GetDataController();
        data->SetCurrentBeacon(beaconId, data);
        data->SetNavigationMode(mode, data);
    }
    obj->UpdateRegionSound(region, exit);

    // Pushed out towards the exit point while it grows back.
    const Vector3d<double> a = (obj->GetPosition() - info.exitPosition) / CYCLES_SQUARED;
    obj->SetLinearVelocity(a * double(TRANSIT_CYCLES) * -2.0);
    obj->Move();
    auto* ship = dynamic_cast<PhysicalThing*>(obj);
    ASSERT_AS(ship, "dynamic_cast<PhysicalThing*>(obj)");
    if (!ship) return true;
    ship->SetScaleRate(GROW_RATE);
    PushVortexUpdate(*ship, FULL_SCALE, TRANSIT_CYCLES + 1);
    ship->AddAccelerationImpulse(TRANSIT_CYCLES, a, Vector3d<double>(0, 0, 0));
    return true;
}

// ---- Closing. ----

Action* CloseVortexAction::Create(const ActionInfo& record) const {
    const auto* close = dynamic_cast<const CloseVortexInfo*>(&record);
    ASSERT_AS(close, "dynamic_cast<const CloseVortexInfo*>(&info)");
    ASSERT_AS(close->id.IsCurrentUniverse(), "dynamic_cast<const CloseVortexInfo*>(&info)->id.IsCurrentUniverse()");
    return new CloseVortexAction(*close);
}

bool CloseVortexAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    if (!universe) return true;
    if (HyperspaceVortex* vortex = FindVortex(*universe, info.id, "universe->GetPointer(id, &pLocThing)",
                                              "dynamic_cast<HyperspaceVortex*>(pLocThing)"))
        vortex->Close(info.callerId);
    return true;
}

// The prototypes, one per type.
namespace {
ExitSpaceRegionAction exitSpaceRegionPrototype(EXIT_SPACE_REGION_ACTION_TYPE);
EnterSpaceRegionAction enterSpaceRegionPrototype(ENTER_SPACE_REGION_ACTION_TYPE);
CloseVortexAction closeVortexPrototype(CLOSE_VORTEX_ACTION_TYPE);
} // namespace
