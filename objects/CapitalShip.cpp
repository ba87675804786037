/*
 * Builds the large ships and their definitions, and ties each ship to the bay watcher that keeps
 * its fighters. A definition record supplies the bay placements and squadron sizes; making a ship
 * reads them to size the watcher, mount turrets and components and, for a placed ship, add the
 * bays. The ship owns its watcher and passes copying, writing, reading, Sample and Update on to
 * it. A type's definition must therefore be loaded before a ship of that type is made, and the
 * order of writing must stay the order of reading.
 */
#include "objects/CapitalShip.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "objects/Fighter.h"
#include "objects/ShipMounts.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/RegisterShipWithBayAction.h"
#include "sim/SendableActions.h"
#include "world/ObjectDatabase.h"

namespace {

// Made by the class-type constructor, which leaves the watcher null; this is why the methods below
// test the pointer before using it.
CapitalShip capitalShipPrototype(CAPITAL_SHIP_CLASS);

// In their start-up order.
CapitalShipDefinition def501000(77, 501000);
CapitalShipDefinition def501001(22, 501001);
CapitalShipDefinition def501002(41, 501002);
CapitalShipDefinition def501003(93, 501003);
CapitalShipDefinition def501004(100, 501004);
CapitalShipDefinition def501005(106, 501005);
CapitalShipDefinition def501006(110, 501006);
CapitalShipDefinition def501007(111, 501007);
CapitalShipDefinition def501008(114, 501008);
CapitalShipDefinition def501009(83, 501009);
CapitalShipDefinition def501010(84, 501010);
CapitalShipDefinition def501011(54, 501011);
CapitalShipDefinition def501012(28, 501012);
CapitalShipDefinition def501013(115, 501013);
CapitalShipDefinition def501014(108, 501014);
CapitalShipDefinition def501015(117, 501015);
CapitalShipDefinition def501016(116, 501016);
CapitalShipDefinition def501017(82, 501017);
CapitalShipDefinition def501018(92, 501018);
CapitalShipDefinition def501019(56, 501019);
CapitalShipDefinition def501020(121, 501020);
CapitalShipDefinition def501021(102, 501021);
CapitalShipDefinition def501022(126, 501022);
CapitalShipDefinition def501023(127, 501023);
CapitalShipDefinition def501024(125, 501024);
CapitalShipDefinition def501025(128, 501025);
CapitalShipDefinition def501026(85, 501026);
CapitalShipDefinition def501027(97, 501027);
CapitalShipDefinition def501028(81, 501028);

// Where the story squadrons wait aboard until they are launched.
const Vector3d<double> STORY_SQUADRON_POSITION(6000, 0, 5000);

// The counts are taken from the definition once, here, so a definition changed afterwards does not
// resize watchers already made. Copied and read ships do not come this way: their watchers are
// cloned or built from the buffer.
std::unique_ptr<GenericBayWatcher> NewWatcherFor(int exactType) {
    const auto& def = DefinitionAs<CapitalShipDefinition>(exactType, "CapitalShipDefinition");
    return std::make_unique<GenericBayWatcher>(def.numSquadrons, def.squadronLimit);
}

} // namespace

// ---- CapitalShipDefinition ----

CapitalShipDefinition::CapitalShipDefinition(int exactType, int definitionId)
    : ShipDefinition(exactType, definitionId) {
    for (BayPlacement& bay : bays) bay = BayPlacement::Zeroed();
}

// All ten bay records are read whatever the count says, and WriteRecord puts all ten back. Record
// i starts at 12848 + i * 216: bay 3 at 13496, while bay 9 ends at 15008, the size of the whole
// record.
void CapitalShipDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    ShipDefinition::CopyFrom(data);
    numBays = CheckedDefinitionCount(data, OFFSET_NUM_BAYS, MAX_BAYS, exactType, "bays");
    numSquadrons = data.Get<int32_t>(OFFSET_NUM_SQUADRONS);
    squadronLimit = data.Get<int32_t>(OFFSET_SQUADRON_LIMIT);
    for (unsigned i = 0; i < unsigned(MAX_BAYS); ++i) bays[i].Read(data, OFFSET_BAYS + i * BAY_RECORD_SIZE);
}

void CapitalShipDefinition::WriteRecord(RecordWriter& record) const {
    ShipDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_NUM_BAYS, numBays);
    record.Put<int32_t>(OFFSET_NUM_SQUADRONS, numSquadrons);
    record.Put<int32_t>(OFFSET_SQUADRON_LIMIT, squadronLimit);
    for (unsigned i = 0; i < unsigned(MAX_BAYS); ++i) bays[i].Write(record, OFFSET_BAYS + i * BAY_RECORD_SIZE);
}

// ---- CapitalShip ----

CapitalShip::CapitalShip(int classType) : Ship(classType), reserved(0) {}

CapitalShip::CapitalShip(const CapitalShipInitialState* state)
    : Ship(INVALID_CLASS_TYPE, state), reserved(0), bayWatcher(NewWatcherFor(state->exactType)) {}

// The copied bays register with the copied watcher as they are attached.
CapitalShip::CapitalShip(const CapitalShip& other)
    : Ship(other), reserved(other.reserved),
      bayWatcher(other.bayWatcher ? static_cast<GenericBayWatcher*>(other.bayWatcher->Clone()) : nullptr) {}

// Reads in the order Write uses. A bad watcher record throws from here, and the Ship part already
// built is then destroyed as the exception leaves.
CapitalShip::CapitalShip(DataBuffer* buffer) : Ship(buffer), reserved(0) {
    buffer->Read(reserved);
    bayWatcher = std::make_unique<GenericBayWatcher>(buffer);
}

// Deleting the watcher deletes the ships in its squadron lists, so it is done while the Ship part
// is still whole.
CapitalShip::~CapitalShip() { bayWatcher.reset(); }

void CapitalShip::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    Ship::Write(buffer);
    buffer->Write(reserved, 4);
    // Only the prototype goes without a watcher, and it is never written.
    if (bayWatcher) bayWatcher->Write(buffer);
}

// The watcher's Update runs from the ship's Sample and its Reset from the ship's Update, each
// after the base class has done its work. GenericBayWatcher inherits empty bodies for both.
void CapitalShip::Sample() {
    Ship::Sample();
    if (bayWatcher) bayWatcher->Update();
}

void CapitalShip::Update() {
    Ship::Update();
    if (bayWatcher) bayWatcher->Reset();
}

const CapitalShipDefinition& CapitalShip::GetCapitalShipDefinition() const {
    return DefinitionAs<CapitalShipDefinition>(GetExactType(), "CapitalShipDefinition");
}

// The unique_ptr holds the ship while its parts are added, so an exception on the way deletes it;
// it lets go just before the universe is given the ship. An unplaced ship gets turrets and
// components but no bays, and is returned without entering the universe.
AbstractThing* CapitalShip::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const CapitalShipInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const CapitalShipInitialState*>(info)");
    if (state == nullptr) return nullptr;
    const auto& shipDef = DefinitionAs<CapitalShipDefinition>(state->exactType, "CapitalShipDefinition");
    auto ship = std::make_unique<CapitalShip>(state);
    BuildTurrets(*ship, shipDef, state->scale, TurretMounting::GunPlacements);
    BuildComponents(*ship, shipDef, state->scale);
    const bool placed = state->addToUniverse != 0;
    if (placed) AddPlacedBays(*ship, shipDef.bays, BoundedCount(shipDef.numBays, CapitalShipDefinition::MAX_BAYS));
    // The test of the id keeps the story actions to the universe the ship belongs to; without it,
    // each universe that makes the ship would send its own set of fighters.
    if (placed && ship->GetId().IsCurrentUniverse() && ship->GetExactType() == STORY_CARRIER_TYPE &&
        ship->GetSpaceRegionId() == STORY_REGION)
        ship->RegisterStorySquadrons(shipDef.squadronLimit);
    ship->ApplyDefinition();
    CapitalShip* made = ship.release();
    if (placed) TheCurrentUniverse().AddObject(made);
    return made;
}

// Two squadrons of the players' fighter wait aboard, and the first is
// launched at once. The ids are drawn here, as the ship is made, so every
// universe puts the same fighters aboard.
void CapitalShip::RegisterStorySquadrons(int squadronLimit) {
    FighterInitialState fighter;
    fighter.exactType = STORY_FIGHTER_TYPE;
    fighter.transform.SetTranslationMatrix(STORY_SQUADRON_POSITION);
    fighter.scale = 1.0;
    fighter.pilot = COMPUTER_PILOT;
    // The carrier's side: a fighter of no side could not be counted in its
    // region once launched.
    fighter.raceType = GetRaceType();
    fighter.spaceRegionId = STORY_REGION;
    // The fighters wait in the watcher's lists, not in space, so making one must not enter it into
    // the universe.
    fighter.addToUniverse = 0;
    for (uint32_t squadron : {FIRST_STORY_SQUADRON, SECOND_STORY_SQUADRON}) {
        fighter.squadronId = ObjId::FromWord(squadron);
        // Each fighter takes a fresh id, so a limit of 6 draws 12 ids over the two squadrons. A
        // limit of 0 registers nobody, yet the launch below is still sent.
        for (int i = 0; i < squadronLimit; ++i) {
            fighter.objectId = TheCurrentUniverse().GetExternalId();
            TheMessenger().SendAction(ObjectDatabase::CreateAction(REGISTER_SHIP_WITH_BAY_ACTION_TYPE,
                                                                   RegisterShipWithBayInfo(GetId(), &fighter)));
        }
    }
    // Sent after the registrations, because a squadron can only launch the ships already in its
    // list.
    TheMessenger().SendAction(
        ObjectDatabase::CreateAction(LAUNCH_SQUADRON_ACTION_TYPE, LaunchSquadronInfo(GetId(), FIRST_STORY_SQUADRON)));
}
