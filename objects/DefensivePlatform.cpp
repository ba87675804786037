#include "objects/DefensivePlatform.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "objects/ShipMounts.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"

namespace {

DefensivePlatform platformPrototype(DEFENSIVE_PLATFORM_CLASS);

DefensivePlatformDefinition def101010(49, 101010);
DefensivePlatformDefinition def101011(80, 101011);
DefensivePlatformDefinition def101012(88, 101012);

// Turrets sit on the platform at their own size.
constexpr double TURRET_SCALE = 1.0;
constexpr double WIDE_EXTENT_FACTOR = 1.5;

} // namespace

// ---- Creation record. ----

DefensivePlatformInitialState::DefensivePlatformInitialState(DataBuffer* buffer) : PhysicalInitialState(buffer) {
    buffer->Read(controlMode);
}

void DefensivePlatformInitialState::Write(DataBuffer* buffer) const {
    PhysicalInitialState::Write(buffer);
    buffer->Write(controlMode, 4);
}

// ---- Definition. ----

void DefensivePlatformDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    numGunPlacements =
        CheckedDefinitionCount(data, OFFSET_NUM_GUN_PLACEMENTS, MAX_GUN_PLACEMENTS, exactType, "gun placements");
    for (unsigned i = 0; i < unsigned(MAX_GUN_PLACEMENTS); ++i)
        gunPlacements[i].Read(data, OFFSET_GUN_PLACEMENTS + i * GunPlacement::RECORD_SIZE);
    PhysicalDefinition::CopyFrom(data);
}

void DefensivePlatformDefinition::WriteRecord(RecordWriter& record) const {
    PhysicalDefinition::WriteRecord(record);
    for (unsigned i = 0; i < unsigned(MAX_GUN_PLACEMENTS); ++i)
        gunPlacements[i].Write(record, OFFSET_GUN_PLACEMENTS + i * GunPlacement::RECORD_SIZE);
    record.Put<int32_t>(OFFSET_NUM_GUN_PLACEMENTS, numGunPlacements);
}

// ---- Platform. ----

DefensivePlatform::DefensivePlatform(const DefensivePlatformInitialState* state)
    : PhysicalThing(INVALID_CLASS_TYPE, state) {
    CreateControllers(state->controlMode);
}

// Every platform is flown by its computer's controller. One that a player
// may command also takes the player's controller: the local one on the
// program whose universe its id belongs to, the remote one elsewhere. The
// local class has no controller built for platforms: such a platform keeps
// the computer's alone (a scenario record is outside input and must not
// stop the game).
void DefensivePlatform::CreateControllers(uint32_t controlMode) {
    const ObjectDefinition* def = ObjectDatabase::GetObjectDefinition(GetExactType());
    ObjectDatabase::CreateController(def->aiControllerClass, this);
    if (controlMode != DefensivePlatformInitialState::PLAYER_CONTROL)
        return;
    const int second = GetId().IsLocalUniverse() ? def->humanControllerClass : def->remoteControllerClass;
    if (!ObjectDatabase::HasControllerClass(second)) {
        Trace(TRACE_SIM, "DefensivePlatform %d: controller class %d has no controller: it keeps the computer's\n",
              GetId().Value(), second);
        return;
    }
    ObjectDatabase::CreateController(second, this);
}

void DefensivePlatform::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    PhysicalThing::Write(buffer);
}

const DefensivePlatformDefinition& DefensivePlatform::GetPlatformDefinition() const {
    return DefinitionAs<DefensivePlatformDefinition>(GetExactType(), "DefensivePlatformDefinition");
}

void DefensivePlatform::ApplyDefinition() {
    double s = GetScaledSize();
    if (GetExactType() == WIDE_EXTENT_TYPE)
        s *= WIDE_EXTENT_FACTOR;
    const Vector3d<double> p = GetPosition();
    SetExtents(p - Vector3d<double>(s, s, s), p + Vector3d<double>(s, s, s));
    PhysicalThing::ApplyDefinition();
}

AbstractThing* DefensivePlatform::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const DefensivePlatformInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const DefensivePlatformInitialState*>(info)");
    if (state == nullptr)
        return nullptr;
    // Checked before anything is built: a type of another class stops the
    // game naming both.
    const auto& def = DefinitionAs<DefensivePlatformDefinition>(state->exactType, "DefensivePlatformDefinition");
    auto platform = std::make_unique<DefensivePlatform>(state);
    DefensivePlatform& built = *platform;
    BuildPlacedTurrets(built, def.gunPlacements, def.numGunPlacements, DefensivePlatformDefinition::MAX_GUN_PLACEMENTS,
                       TURRET_SCALE, [&built](MoveableThing* turret) { built.AddComponent(turret); });
    platform->ApplyDefinition();
    DefensivePlatform* made = platform.release();
    if (state->addToUniverse)
        TheCurrentUniverse().AddObject(made);
    return made;
}
