/*
 * Runs the life of a vortex pair, from creation through opening, passing ships and closing to
 * removal. The origin makes its twin in the destination region, and the two find each other by id.
 * Update counts cycles and moves the state from opening to open to closing, while Sample acts on
 * the watched ships: it throws them back during opening and closing, and when open sends them
 * through the origin or pushes them out of the twin. Closing takes two accepted Close calls, the
 * second only once no ship is in transit. The origin alone keeps the transit list, drives the
 * closing and destroys both ends.
 */
#include "objects/HyperspaceVortex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/HyperspaceTransitInfo.h"
#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/MeridanePlayer.h"
#include "world/NearbyInfo.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"
#include "world/SpaceRegionTables.h"

namespace {

HyperspaceVortex vortexPrototype(HYPERSPACE_VORTEX_CLASS);
HyperspaceVortexDefinition vortexDefinition(HYPERSPACE_VORTEX_EXACT_TYPE, HYPERSPACE_VORTEX_DEFINITION_ID);
// Shared by all vortex definitions: Prepare overwrites it, so it holds the radii of the definition
// prepared last.
HyperspaceVortexDefinition::PilotRadii pilotRadii;

// Ships in hyperspace see a vortex's heads-up only this close.
constexpr double HYPERSPACE_HEADS_UP_DISTANCE = 40000.0;
// The half-angles of the mouth, in the angles DirectionToAngles gives.
constexpr double MOUTH_FIRST_ANGLE = 11.0;
constexpr double MOUTH_SECOND_ANGLE = 18.0;
// The bands a vortex radiates in, with the factors of its scale.
constexpr int SIGNAL_BANDS[] = {14, 15, 16, 17, 18};
constexpr double SIGNAL_FACTORS[] = {30.0, 38.0, 45.0, 38.0, 30.0};
// The distance at which a signal is passed on unchanged by IsSignalSource.
constexpr double SIGNAL_DISTANCE = 30000.0;
// The hit part of a ship thrown back.
constexpr int32_t THROWN_BACK_HIT_PART = 61;

// Zero counts as positive, so the result is never zero.
double Sign(double v) { return v < 0.0 ? -1.0 : 1.0; }

// The damage points a thing has left (the physical things' damage model),
// read where the class offers them.
template <class T>
double DamagePointsOf(const T& thing) {
    // The test is made at compile time: a class without GetDamagePoints still compiles here and
    // yields zero.
    if constexpr (requires { thing.GetDamagePoints(); }) return thing.GetDamagePoints();
    return 0.0;
}

// The local player's ship in the current universe, or null.
LocationThing* LocalPlayerShip() {
    PlayerUniverse& universe = TheCurrentUniverse();
    ObjId shipId;
    // A missing id, a null id and an id the universe no longer knows all lead to null, so callers
    // need only one test.
    if (!universe.GetLocalPlayer().GetPlayerShipId(&shipId) || shipId.IsNull()) return nullptr;
    LocationThing* ship = nullptr;
    return universe.GetPointer(shipId, &ship) ? ship : nullptr;
}

} // namespace

// ---- HyperspaceVortexInitialState ----

HyperspaceVortexInitialState::HyperspaceVortexInitialState(DataBuffer* buffer) : PhysicalInitialState(buffer) {
    // The fields follow the physical record in exactly the order Write puts them, with the two
    // flags as single bytes.
    exitTransform = ReadMatrixItem(buffer);
    buffer->Read(openerId);
    buffer->Read(cloneId);
    buffer->Read(destinationRegion);
    uint8_t flag = 0;
    buffer->Read(flag);
    useExitTransform = flag != 0;
    buffer->Read(flag);
    createTwin = flag != 0;
}

void HyperspaceVortexInitialState::Write(DataBuffer* buffer) const {
    PhysicalInitialState::Write(buffer);
    WriteMatrixItem(buffer, exitTransform);
    buffer->Write(openerId, 4);
    buffer->Write(cloneId, 4);
    buffer->Write(destinationRegion, 4);
    buffer->WriteChar(useExitTransform ? 1 : 0, 1);
    buffer->WriteChar(createTwin ? 1 : 0, 1);
}

// ---- HyperspaceVortexDefinition ----

void HyperspaceVortexDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    lightRange = data.Get<float>(OFFSET_LIGHT_RANGE);
    growCycles = data.Get<int32_t>(OFFSET_GROW_CYCLES);
    closeDelay = data.Get<int32_t>(OFFSET_CLOSE_DELAY);
    gap = data.Get<uint32_t>(OFFSET_GAP);
    initialScale = data.Get<double>(OFFSET_INITIAL_SCALE);
    reserved = data.Get<double>(OFFSET_RESERVED);
    minCaptureRadius = data.Get<double>(OFFSET_MIN_CAPTURE_RADIUS);
    maxCaptureRadius = data.Get<double>(OFFSET_MAX_CAPTURE_RADIUS);
    PhysicalDefinition::CopyFrom(data);
}

void HyperspaceVortexDefinition::WriteRecord(RecordWriter& record) const {
    PhysicalDefinition::WriteRecord(record);
    record.Put<float>(OFFSET_LIGHT_RANGE, lightRange);
    record.Put<int32_t>(OFFSET_GROW_CYCLES, growCycles);
    record.Put<int32_t>(OFFSET_CLOSE_DELAY, closeDelay);
    record.Put<uint32_t>(OFFSET_GAP, gap);
    record.Put<double>(OFFSET_INITIAL_SCALE, initialScale);
    record.Put<double>(OFFSET_RESERVED, reserved);
    record.Put<double>(OFFSET_MIN_CAPTURE_RADIUS, minCaptureRadius);
    record.Put<double>(OFFSET_MAX_CAPTURE_RADIUS, maxCaptureRadius);
    // CopyFrom does not read these last three values back; Prepare derives them again from the
    // size and the capture radii.
    record.Put<double>(OFFSET_CAPTURE_RADIUS_STEP, captureRadiusStep);
    record.Put<double>(OFFSET_MAX_RADIUS, maxRadius);
    record.Put<double>(OFFSET_START_RADIUS, startRadius);
}

// Everything here depends on the size and the two capture radii, so it must run after they are
// loaded. With size 1000 and capture radii 100 and 420, the step is 10, the start radius 600 and
// the largest radius 920; the pilots' capture radius is then 874 and their approach radius 627.4.
void HyperspaceVortexDefinition::Prepare() {
    PhysicalDefinition::Prepare();
    // The start and largest radii differ by the same amount as the capture radii, so 32 steps lead
    // from one to the other.
    captureRadiusStep = (maxCaptureRadius - minCaptureRadius) / 32.0;
    maxRadius = 0.5 * size + maxCaptureRadius;
    startRadius = 0.5 * size + minCaptureRadius;
    pilotRadii.capture = 0.95 * maxRadius;
    pilotRadii.start = startRadius;
    pilotRadii.approach = startRadius + 0.1 * (0.95 * maxRadius - startRadius);
}

const HyperspaceVortexDefinition::PilotRadii& HyperspaceVortexDefinition::GetPilotRadii() { return pilotRadii; }

// ---- HyperspaceVortex ----

HyperspaceVortex::HyperspaceVortex(int classType)
    : PhysicalThing(classType), openerId(nullId), cloneId(nullId), stateCycles(0), jumpers(0),
      vortexState(VORTEX_OPENING), vortexRunSound(0), isOrigin(false), closeRequested(false), collapsed(false),
      signalStrength{}, captureRadius(0.0) {}

// The twin's id is left null here even though the state carries it; CreateFromInitialState fills
// it in once the twin has been dealt with.
HyperspaceVortex::HyperspaceVortex(const HyperspaceVortexInitialState* state)
    : PhysicalThing(INVALID_CLASS_TYPE, state), openerId(state->openerId), cloneId(nullId), stateCycles(0),
      jumpers(0), vortexState(VORTEX_OPENING), vortexRunSound(0), isOrigin(state->createTwin),
      closeRequested(false), collapsed(false), signalStrength{}, captureRadius(0.0) {
    shipsInTransit.reserve(2);
}

// The copy does not take over the run sound's handle, since two vortices holding it would both
// stop and destroy the same sound. The signal starts at zero and is filled again by Update.
HyperspaceVortex::HyperspaceVortex(const HyperspaceVortex& other)
    : PhysicalThing(other), openerId(other.openerId), cloneId(other.cloneId), stateCycles(other.stateCycles),
      jumpers(other.jumpers), vortexState(other.vortexState), vortexRunSound(0), isOrigin(other.isOrigin),
      closeRequested(other.closeRequested), collapsed(other.collapsed), signalStrength{},
      captureRadius(other.captureRadius), shipsInTransit(other.shipsInTransit), shipsNearby(other.shipsNearby) {}

HyperspaceVortex::HyperspaceVortex(DataBuffer* buffer)
    : PhysicalThing(buffer), vortexRunSound(0), signalStrength{}, captureRadius(0.0) {
    buffer->Read(openerId);
    buffer->Read(cloneId);
    buffer->Read(stateCycles);
    buffer->Read(jumpers);
    buffer->Read(vortexState);
    buffer->Read(vortexRunSound);
    uint8_t flag = 0;
    buffer->Read(flag);
    isOrigin = flag != 0;
    buffer->Read(flag);
    closeRequested = flag != 0;
    buffer->Read(flag);
    collapsed = flag != 0;
    buffer->Read(captureRadius);
    uint32_t tableSize = 0, count = 0;
    buffer->Read(tableSize);
    buffer->Read(count);
    // The table's size and count come from a saved state: a count the table
    // cannot hold, or more ids than the record has bytes for, is refused
    // before anything is read or allocated.
    const unsigned left = buffer->StoredDataSize() - buffer->DataRead();
    // An id takes four bytes, so 20 bytes left allow at most five ids.
    const bool fits = count <= MAX_SHIPS_IN_TRANSIT && tableSize <= MAX_SHIPS_IN_TRANSIT + 1 && count <= left / 4;
    const bool stateKnown = vortexState >= VORTEX_OPENING && vortexState <= VORTEX_CLOSING;
    if (buffer->IsChecked() && !(fits && stateKnown))
        throw DataBufferError("a vortex record's ships in transit or state are out of range");
    ASSERT_AS(fits, "shipsInTransit.AddToEnd(ObjId(*static_cast<ObjId*>((buffer)->GetItem(sizeof(ObjId)))))");
    shipsInTransit.reserve(std::max<uint32_t>(tableSize, count));
    for (uint32_t i = 0; i < count; ++i) {
        ObjId id;
        buffer->Read(id);
        shipsInTransit.push_back(id);
    }
    uint32_t watched = 0;
    buffer->Read(watched);
    // Measured afresh, because the ids in transit and the watched count have been consumed since
    // the first measurement.
    const unsigned rest = buffer->StoredDataSize() - buffer->DataRead();
    const bool watchedFit = watched <= MAX_SHIPS_IN_TRANSIT && watched <= rest / 4;
    if (buffer->IsChecked() && !watchedFit)
        throw DataBufferError("a vortex record's watched ships are out of range");
    ASSERT_AS(watchedFit, "shipsNearby fits its record");
    shipsNearby.reserve(watched);
    for (uint32_t i = 0; i < watched; ++i) {
        ObjId id;
        buffer->Read(id);
        shipsNearby.push_back(id);
    }
}

void HyperspaceVortex::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    PhysicalThing::Write(buffer);
    buffer->Write(openerId, 4);
    buffer->Write(cloneId, 4);
    buffer->Write(stateCycles, 4);
    buffer->Write(jumpers, 4);
    buffer->Write(vortexState, 4);
    // The run sound's handle is the local universe's alone (other universes
    // hold none): the checksum that every program compares leaves it out.
    const PlacedSoundId runSound = WritingWorldStateOnly() ? PlacedSoundId(0) : vortexRunSound;
    buffer->WriteData(&runSound, sizeof runSound);
    buffer->WriteChar(isOrigin ? 1 : 0, 1);
    buffer->WriteChar(closeRequested ? 1 : 0, 1);
    buffer->WriteChar(collapsed ? 1 : 0, 1);
    buffer->WriteData(&captureRadius, sizeof captureRadius);
    const auto count = uint32_t(shipsInTransit.size());
    // Taken from the number of ids, with the two places a new vortex reserves as the least, and
    // not from the vector's capacity, which may differ between programs holding the same ships.
    const uint32_t tableSize = std::max<uint32_t>(count, 2);
    buffer->Write(tableSize, 4);
    buffer->Write(count, 4);
    for (const ObjId& id : shipsInTransit)
        buffer->Write(id, 4);
    // The ships it watches were collected while it opened, from where they
    // were then: they cannot be collected again at a restore, and a vortex
    // read back without them let a ship it was to take through fly past.
    buffer->Write(uint32_t(shipsNearby.size()), 4);
    for (const ObjId& id : shipsNearby)
        buffer->Write(id, 4);
}

const HyperspaceVortexDefinition& HyperspaceVortex::Definition() const {
    const auto* def = dynamic_cast<const HyperspaceVortexDefinition*>(ObjectDef(GetExactType()));
    ASSERT_AS(def, "dynamic_cast<const HyperspaceVortexDefinition*>(ObjectDef(GetExactType()))");
    return *def;
}

// Makes one end and, for an origin, asks for the other. The twin's state has createTwin off, so
// its own creation passes through here without making a third vortex.
AbstractThing* HyperspaceVortex::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const HyperspaceVortexInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const HyperspaceVortexInitialState*>(info)");
    ASSERT(state);
    // Owned here until a universe or the caller has it: asking for the
    // universe can throw where none runs (a tool building things alone).
    std::unique_ptr<HyperspaceVortex> made(new HyperspaceVortex(state));
    HyperspaceVortex* newObj = made.get();
    const auto* def = dynamic_cast<const HyperspaceVortexDefinition*>(ObjectDef(state->exactType));
    ASSERT_AS(def, "dynamic_cast<const HyperspaceVortexDefinition*>(ObjectDef(state->exactType))");
    // The scale starts at the definition's initial value, not the state's; Update grows it from
    // there to full size.
    newObj->SetScale(def->initialScale);
    newObj->ApplyDefinition();
    PlayerUniverse& universe = TheCurrentUniverse();
    made.release();
    if (state->addToUniverse) universe.AddObject(newObj);

    // Only the universe that owns the new vortex asks for the twin, so other universes holding a
    // copy of it do not create another.
    if (state->createTwin && state->addToUniverse && newObj->GetId().IsCurrentUniverse()) {
        HyperspaceVortexInitialState twin;
        twin.exactType = HYPERSPACE_VORTEX_EXACT_TYPE;
        const int destination = state->destinationRegion;
        twin.spaceRegionId = destination;
        twin.scale = state->scale;
        if (state->useExitTransform) {
            twin.transform = state->exitTransform;
        } else {
            twin.transform = state->transform;
            // Without a given exit transform the twin faces the opposite way to the origin.
            twin.transform.RotateAboutYAxis(180.0);
        }
        const Vector3d<double> p = newObj->GetPosition();
        const int region = newObj->GetSpaceRegionId();
        Vector3d<double> where(0, 0, 0);
        // The vortex's offset from its local landmark is carried over reversed to the landmark at
        // the far end: gate to beacon when entering hyperspace, beacon to gate when leaving it. On
        // one axis, with the gate at 1000, the vortex at 1200 and the beacon at 50000, the twin
        // lands at 50000 + (1000 - 1200) = 49800.
        if (destination == 0)
            where = ObjectDatabase::GetHyperspaceBeaconDefinition(region).position +
                    (SpaceRegionDef(region).jumpGatePosition - p);
        else
            where = SpaceRegionDef(destination).jumpGatePosition +
                    (ObjectDatabase::GetHyperspaceBeaconDefinition(destination).position - p);
        twin.transform.SetTranslation(where);
        twin.physicalTag = destination == 0 ? 2 : 1;
        // The two ids are swapped so that each end names the other. Both must already be chosen in
        // the state, since neither is made up here. The shared opener lets one Close request pass
        // the caller check at both ends.
        twin.objectId = state->cloneId;
        twin.cloneId = state->objectId;
        twin.openerId = state->openerId;
        twin.raceType = state->raceType;
        twin.createTwin = false;
        TheMessenger().SendImmediateAction(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, twin));
    }
    newObj->cloneId = state->cloneId;
    newObj->jumpers += 1;
    if (state->addToUniverse)
        ASSERT_AS(TheHyperspaceServices().PlayHereAndForget(universe, SDE_VORTEX_OPEN, newObj->GetSpaceRegionId(),
                                                            newObj->GetPosition()),
                  "TheCurrentUniverse().SoundManager().PlayHereAndForget(SDE_VORTEX_OPEN, "
                  "newObj->GetSpaceRegionId(), newObj->GetPosition())");
    return newObj;
}

// Works out half extents from the size, or from the scaled collision model where the definition
// has one, and puts the capture radius back to its starting value.
void HyperspaceVortex::ApplyDefinition() {
    const HyperspaceVortexDefinition& def = Definition();
    Vector3d<double> e(0.5 * def.size, 0.5 * def.size, 0.5 * def.size);
    if (GetLocationDefinition()->GetModelFlag()) {
        CollisionModel* model = GetCollisionModel();
        model->SetScale(def.size);
        e = model->GetScaledExtents();
    }
    // A margin of one percent, so the extent reaches slightly beyond the model.
    e *= 1.01;
    // The extent covers only the space in front of the mouth.
    FindObjectsInVolume(-e.x, -e.y, 0.0, e.x, e.y, e.z);
    captureRadius = def.startRadius;
    PhysicalThing::ApplyDefinition();
}

// The point is taken by value because it is turned into local coordinates here. It must lie in
// front of the mouth, no deeper than the given depth, and within both half-angles. With a depth of
// 500, a local z of 500 still counts while 0 does not.
bool HyperspaceVortex::IsInMouth(Vector3d<double> point, double depth) {
    TransformToLocal(point);
    if (!(point.z > 0.0 && point.z <= depth)) return false;
    const Qev3dAngle angles = DirectionToAngles(point);
    return std::fabs(angles.x) <= MOUTH_FIRST_ANGLE && std::fabs(angles.y) <= MOUTH_SECOND_ANGLE;
}

// Stores the value as well as answering it, after clamping it to the signal range. Even a value of
// zero or less is raised to the minimum, so a silent band is one this was not called for since
// Update cleared the array.
int16_t HyperspaceVortex::GetSignalStrength(unsigned band, int value) {
    value = std::clamp(value, MIN_SIGNAL_STRENGTH, MAX_SIGNAL_STRENGTH);
    ASSERT_AS(band < unsigned(MAX_FREQUENCY_SPECTRUM_BANDS),
              "frequencyBand >= 0 && frequencyBand < MAX_FREQUENCY_SPECTRUM_BANDS");
    signalStrength[band] = int16_t(value);
    return signalStrength[band];
}

void HyperspaceVortex::Grow(double step) { SetScale(GetScale() + step); }

// The sound is stopped while its handle still exists and destroyed afterwards. Zeroing the handle
// tells Update that the run sound is gone, which keeps the closing sound from being played again
// on later cycles.
void HyperspaceVortex::StopRunSound() {
    PlayerUniverse& universe = TheCurrentUniverse();
    ASSERT_AS(TheHyperspaceServices().Stop(universe, vortexRunSound),
              "TheCurrentUniverse().SoundManager().Stop(vortexRunSound)");
    ASSERT_AS(TheHyperspaceServices().DestroySound(universe, vortexRunSound),
              "TheCurrentUniverse().SoundManager().DestroySound(vortexRunSound)");
    vortexRunSound = 0;
}

void HyperspaceVortex::HeadsUp() {
    // Only while the local player has a ship: dead, or before the first
    // ship, there is nobody to show it to.
    int playerRegion = 0;
    if (!TheMultiverse().GetPlayerSpaceRegion(&playerRegion) || playerRegion != GetSpaceRegionId()) return;
    // Region 0 is hyperspace. Only there does distance matter; in a normal region, sharing the
    // region is enough.
    if (GetSpaceRegionId() == 0) {
        LocationThing* ship = LocalPlayerShip();
        if (!ship || (ship->GetPosition() - GetPosition()).Length() > HYPERSPACE_HEADS_UP_DISTANCE) return;
    }
    // The request carries the twin's id, not this vortex's own.
    TheMultiverse().AddHeadsUpRequester(cloneId);
}

// Advances the vortex by one cycle: first the signal, which depends on the current scale, then the
// state. stateCycles counts within a state but is not reset when closing starts, so there it still
// counts from the close request.
void HyperspaceVortex::Update() {
    const HyperspaceVortexDefinition& def = Definition();
    PlayerUniverse& universe = TheCurrentUniverse();

    // The signal's jitter draws from a generator of the vortex and the
    // cycle: every program and every restore radiates the same values.
    std::memset(signalStrength, 0, sizeof signalStrength);
    const uint32_t seed = uint32_t(GetId().Value()) * 2654435761u ^ uint32_t(universe.GameCycle());
    // The low and the high 16 bits of the seed go into separate arguments, so both halves of the
    // mixed value affect the sequence.
    RandomNumberGenerator random(seed & 0xFFFF, 14, 999 ^ ((seed >> 16) & 0xFFFF));
    const double s = GetScale();
    // The scaled factor is cut to a whole number before the jitter is added: at scale 0.5 the
    // middle band gives 45 * 0.5 = 22.5, so 22 plus the random part.
    for (int i = 0; i < 5; ++i)
        GetSignalStrength(unsigned(SIGNAL_BANDS[i]), int16_t(SIGNAL_FACTORS[i] * s) + random.RandomInt(0, 5));

    // Growing by this step for growCycles cycles leads from the initial scale to 1: from 0.1 over
    // 90 cycles it is 0.01 a cycle.
    const double step = (1.0 - def.initialScale) / def.growCycles;
    switch (vortexState) {
    case VORTEX_OPENING:
        // With growCycles at 90 the scale grows on 90 updates, and the next one opens the vortex
        // without growing it.
        if (stateCycles < def.growCycles) {
            Grow(step);
            ++stateCycles;
        } else {
            stateCycles = 0;
            vortexState = VORTEX_OPEN;
            vortexRunSound = TheHyperspaceServices().CreateSoundHere(universe, SDE_VORTEX_RUN, GetSpaceRegionId(),
                                                                     GetPosition());
            ASSERT_AS(TheHyperspaceServices().Play(universe, vortexRunSound, true),
                      "TheCurrentUniverse().SoundManager().Play(vortexRunSound, true)");
            HeadsUp();
        }
        break;
    case VORTEX_OPEN:
        ++stateCycles;
        // The first Close call set stateCycles back to zero, so this waits until the messenger's
        // delay is over and exit actions sent just before the request can still arrive. With a
        // delay of 3, the transit list is first examined when the count reaches 5.
        if (isOrigin && closeRequested && stateCycles > TheMessenger().GetCycleDelay() + 1) {
            PruneShipsInTransit();
            if (shipsInTransit.empty()) {
                Trace(TRACE_SIM, "Vortex: Everyone is clear!");
                // This is the second Close call, which takes both ends into the closing state. It
                // passes the opener's id because any other caller is turned away.
                Close(openerId);
            }
        }
        break;
    case VORTEX_CLOSING:
        ++stateCycles;
        // Closing may start after the delay has passed (ships stayed in
        // transit that long): the run sound stops at the first such cycle.
        if (stateCycles >= def.closeDelay && vortexRunSound != 0) {
            StopRunSound();
            ASSERT_AS(TheHyperspaceServices().PlayHereAndForget(universe, SDE_VORTEX_CLOSE, GetSpaceRegionId(),
                                                                GetPosition()),
                      "TheCurrentUniverse().SoundManager().PlayHereAndForget(SDE_VORTEX_CLOSE, GetSpaceRegionId(), "
                      "GetPosition())");
        }
        // With closeDelay at 32 and growCycles at 90, the vortex shrinks while the count is 32 to
        // 121 and can be removed from 122 on. If ships held up the closing, part of that span has
        // already passed and fewer shrinking steps remain.
        if (stateCycles >= def.closeDelay && stateCycles < def.closeDelay + def.growCycles) {
            Grow(-step);
        } else if (stateCycles >= def.closeDelay + def.growCycles && isOrigin && GetId().IsCurrentUniverse()) {
            // The twin never removes itself, so the origin destroys it first, while it can still
            // look it up. A twin that is already gone is passed over.
            LocationThing* twin = nullptr;
            if (universe.GetPointer(cloneId, &twin)) twin->Destroy();
            Destroy();
        }
        break;
    default:
        ASSERT_AS(false, "INVALID VORTEX STATE");
    }
    PhysicalThing::Update();
}

// A ship that no longer exists would never be taken off the list by its arrival, and the vortex
// could then not close. Update therefore drops such ids before testing whether the list is empty.
void HyperspaceVortex::PruneShipsInTransit() {
    PlayerUniverse& universe = TheCurrentUniverse();
    std::erase_if(shipsInTransit, [&](const ObjId& id) {
        if (universe.Contains(id)) return false;
        Trace(TRACE_SIM, "Vortex: ship %d was lost in transit\n", id.Value());
        return true;
    });
}

void HyperspaceVortex::CollectNearbyShips() {
    NearbyList* list = nullptr;
    const unsigned count = FindNearbyObjects(WATCH_DISTANCE, &list);
    PlayerUniverse& universe = TheCurrentUniverse();
    unsigned seen = 0;
    // Index 0 marks the end of the list, and the count bounds the walk as well.
    for (uint16_t i = list ? list->GetFirst() : 0; i != 0 && seen < count; i = list->GetNext(i), ++seen) {
        const ObjId id = list->GetItem(i).id;
        LocationThing* thing = nullptr;
        // Only ships owned by the current universe are watched. TransferShip relies on this, as it
        // asserts the same of the id it is given.
        if (!universe.GetPointer(id, &thing) || !thing->IsShip() || !id.IsCurrentUniverse()) continue;
        shipsNearby.push_back(id);
    }
}

// Throws a ship back and damages it. The push points from the vortex's centre to the ship and has
// a fixed length, so the distance does not weaken it; it lasts 16 cycles, which is one second.
void HyperspaceVortex::ApplyForceToShip(LocationThing& ship) {
    Vector3d<double> force = ship.GetPosition() - GetPosition();
    force.SetLength(FORCE_MAGNITUDE);
    const Vector3d<double> zero(0, 0, 0);
    TheHyperspaceServices().PostApplyForce(ship.GetId(), 16, force, zero);
    const auto* physical = dynamic_cast<const PhysicalThing*>(&ship);
    // One more than the ship has left, so the hit exceeds its remaining points: 250 left gives
    // 251. A thing that offers no damage points gets 1.
    const double damage = (physical ? DamagePointsOf(*physical) : 0.0) + 1.0;
    TheHyperspaceServices().PostObjectCollide(ship.GetId(), force, float(damage), 1, zero, THROWN_BACK_HIT_PART,
                                              SDE_EXPLOSION5, uint8_t(GetId().GetPlayerNum()), GetId());
}

// Throws back the watched ships found within half the radius in front of the mouth and stops
// watching them. Ships outside it, or that cannot be found at the moment, stay on the list.
void HyperspaceVortex::SweepMouth() {
    PlayerUniverse& universe = TheCurrentUniverse();
    const double depth = 0.5 * GetRadius();
    std::erase_if(shipsNearby, [&](const ObjId& id) {
        LocationThing* ship = nullptr;
        if (!universe.GetPointer(id, &ship) || !IsInMouth(ship->GetPosition(), depth)) return false;
        ASSERT_AS(ship->IsShip(), "dynamic_cast<const Ship*>(thing)");
        ApplyForceToShip(*ship);
        return true;
    });
}

// Answers true when the ship needs no more watching at this end, because it was either sent
// through or thrown back. False means it is out of reach or cannot be found, and Sample tries
// again next time.
bool HyperspaceVortex::TransferShip(const ObjId& shipId) {
    ASSERT_AS(shipId.IsCurrentUniverse(), "shipId.IsCurrentUniverse()");
    LocationThing* ship = nullptr;
    if (!TheCurrentUniverse().GetPointer(shipId, &ship)) return false;
    ASSERT_AS(ship->IsShip(), "dynamic_cast<const Ship*>(thing)");
    // The ship's extent must come within the capture radius of the centre, and its position must
    // also lie in the mouth; a ship close by but beside or behind the vortex is not taken.
    if (ship->DistanceToExtent(GetPosition()) > captureRadius || !IsInMouth(ship->GetPosition(), captureRadius))
        return false;
    if (collapsed) {
        ApplyForceToShip(*ship);
        return true;
    }
    const HyperspaceVortexDefinition& def = Definition();
    HyperspaceVortex& twin = GetClone();
    // The twin watches the ship from now on, so that it can push it clear once the ship is no
    // longer in transit.
    twin.shipsNearby.push_back(shipId);
    Vector3d<double> exitPosition = ship->GetPosition();
    TransformToLocal(exitPosition);
    exitPosition.x = -exitPosition.x;
    // Negating x matches the half turn between the ends. The depth is reversed within the span of
    // the radii: with a start radius of 600 and a largest radius of 920, a ship taken at 600 comes
    // out at 920, and one taken at 920 comes out at 600.
    exitPosition.z = def.maxRadius + def.startRadius - exitPosition.z;
    twin.TransformToWorld(exitPosition);
    Vector3d<double> exitVelocity = ship->GetLinearVelocity();
    // A velocity is a direction, so only the orientation is undone, not the position. Reversing x
    // and z turns the inward flight into an outward one at the twin, at the same speed.
    TransformByInverseOrientation(exitVelocity);
    exitVelocity.x = -exitVelocity.x;
    exitVelocity.z = -exitVelocity.z;
    twin.TransformByOrientation(exitVelocity);
    const ExitSpaceRegionInfo info(shipId, GetId(), exitPosition, exitVelocity);
    // The ship is not moved here; the action carries the exit position and velocity until it is
    // handled.
    TheMessenger().SendAction(ObjectDatabase::CreateAction(EXIT_SPACE_REGION_ACTION_TYPE, info));
    return true;
}

// Used at the twin's end to move arrived ships away from the mouth. The push is weaker than a
// throw back, at 0.8 of the force for 2 cycles, and does no damage. It is repeated at each sample
// while the ship remains within half the radius.
void HyperspaceVortex::PushShip(const ObjId& shipId) {
    LocationThing* ship = nullptr;
    if (!TheCurrentUniverse().GetPointer(shipId, &ship) || !IsInMouth(ship->GetPosition(), 0.5 * GetRadius()))
        return;
    Vector3d<double> force = ship->GetPosition() - GetPosition();
    force.SetLength(0.8 * FORCE_MAGNITUDE);
    // The point has 1 or -1 on each axis, following the force: a force of (-3, 0, 5) gives (-1, 1,
    // 1).
    TheHyperspaceServices().PostApplyForce(shipId, 2, force,
                                           Vector3d<double>(Sign(force.x), Sign(force.y), Sign(force.z)));
}

void HyperspaceVortex::Sample() {
    switch (vortexState) {
    case VORTEX_OPENING:
        // The search is repeated until it finds a ship; while the list holds any, no others are
        // gathered.
        if (shipsNearby.empty()) CollectNearbyShips();
        SweepMouth();
        break;
    case VORTEX_CLOSING:
        if (!shipsNearby.empty()) SweepMouth();
        break;
    case VORTEX_OPEN:
        // Once closing is requested no further ship is sent through, otherwise the transit list
        // might never empty. Without watched ships the capture radius also stays as it is.
        if (closeRequested || shipsNearby.empty()) break;
        for (size_t i = 0; i < shipsNearby.size();) {
            const ObjId id = shipsNearby[i];
            // A ship already on its way keeps its place in the list but is neither sent again nor
            // pushed.
            if (IsShipInTransit(id)) {
                ++i;
                continue;
            }
            if (isOrigin) {
                if (TransferShip(id)) {
                    // Erasing moves the next ship into this index, so the index is not advanced.
                    // TransferShip adds to the twin's list, not to the one being walked.
                    shipsNearby.erase(shipsNearby.begin() + std::ptrdiff_t(i));
                    continue;
                }
            } else {
                PushShip(id);
            }
            ++i;
        }
        // The reach widens by one step per sample while ships are watched, so a ship waiting just
        // outside the starting radius can be taken later without moving closer.
        if (captureRadius < Definition().maxRadius) captureRadius += Definition().captureRadiusStep;
        break;
    default:
        break;
    }
    PhysicalThing::Sample();
}

// Closes in two steps. The first accepted call only records the request and restarts the count;
// the next one starts the closing, and by then no ship may be in transit. Update makes that second
// call on the origin.
void HyperspaceVortex::Close(const ObjId& callerId) {
    ASSERT_AS(vortexState == VORTEX_OPEN, "vortexState == VORTEX_OPEN");
    // The caller is checked before anything changes: a stranger's request
    // leaves both ends as they were.
    if (callerId != openerId) {
        Trace(TRACE_SIM, "Vortex: Who the hell are you?\n");
        return;
    }
    // The origin takes its twin along in both steps, so the two ends change state together. The
    // twin does not call back, which ends the chain.
    if (isOrigin) GetClone().Close(callerId);
    if (!closeRequested) {
        closeRequested = true;
        stateCycles = 0;
        return;
    }
    ASSERT_AS(shipsInTransit.empty(), "shipsInTransit.IsEmpty()");
    vortexState = VORTEX_CLOSING;
    Trace(TRACE_SIM, "Vortex: Closing Normally\n");
}

// For callers that cannot go on without the other end: a missing twin fails the assertion.
// IsShipInTransit does its own lookup because it must also answer when the twin is gone.
HyperspaceVortex& HyperspaceVortex::GetClone() const {
    AbstractThing* obj = nullptr;
    ASSERT_AS(TheCurrentUniverse().GetPointer(cloneId, &obj), "TheCurrentUniverse().GetPointer(cloneId,&obj)");
    auto* twin = dynamic_cast<HyperspaceVortex*>(obj);
    ASSERT_AS(twin, "dynamic_cast<HyperspaceVortex*>(obj)");
    return *twin;
}

// The origin's list is the only one consulted, and the other end asks the origin for it. If the
// origin cannot be found, no ship counts as in transit.
bool HyperspaceVortex::IsShipInTransit(const ObjId& id) const {
    if (isOrigin) return std::find(shipsInTransit.begin(), shipsInTransit.end(), id) != shipsInTransit.end();
    AbstractThing* obj = nullptr;
    if (!TheCurrentUniverse().GetPointer(cloneId, &obj)) return false;
    const auto* origin = dynamic_cast<const HyperspaceVortex*>(obj);
    // Requiring the other end to be an origin keeps two ends without an origin from asking each
    // other endlessly.
    return origin && origin->isOrigin && origin->IsShipInTransit(id);
}

// The id must be on the list; removing a ship twice, or one that never entered, fails the
// assertion.
void HyperspaceVortex::RemoveShipInTransit(const ObjId& id) {
    const auto found = std::find(shipsInTransit.begin(), shipsInTransit.end(), id);
    ASSERT_AS(found != shipsInTransit.end(), "shipsInTransit.Contains(id)");
    shipsInTransit.erase(found);
}

void HyperspaceVortex::CheckCollision(LocationThing* other, CollisionInfo& record) {
    ASSERT_AS(other != this, "obj != this");
    if (!other->IsPhysical() || other->GetDefinitionFlag83()) return;
    PhysicalThing::CheckCollision(other, record);
}

void HyperspaceVortex::HandleCollision(CollisionInfo& record) {
    PhysicalThing::HandleCollision(record);
    // Set after the base class has handled the record, so that its handling still sees the real
    // time of contact.
    record.SetTime(double(FLT_MAX));
}

// A shot at the vortex is still posted as a hit, with its place, sound and originator, but with no
// force and no damage.
void HyperspaceVortex::TestCollision(unsigned char playerNumber, const ObjId& attackerId, int hitSound,
                                     CollisionInfo& record) {
    TheHyperspaceServices().PostObjectCollide(GetId(), Vector3d<double>(0, 0, 0), 0.0f, 1, record.GetPoint(),
                                              record.GetObjectId(), hitSound, playerNumber, attackerId);
}

// Ships in transit are let through, since they have to pass the mouth at both ends. Gates, jump
// points and beacons are excluded by their general type.
bool HyperspaceVortex::CanCollideWith(LocationThing* other) {
    const int general = other->GetGeneralType();
    if (general == JUMP_GATE_GENERAL_TYPE || general == JUMP_POINT_GENERAL_TYPE || general == BEACON_GENERAL_TYPE)
        return false;
    return !IsShipInTransit(other->GetId());
}

// Scales the signal for the local player's ship. On false, when no band is active or there is no
// ship, the caller's array is left untouched.
bool HyperspaceVortex::IsSignalSource(int* strengths) {
    if (std::all_of(std::begin(signalStrength), std::end(signalStrength), [](int16_t v) { return v == 0; }))
        return false;
    LocationThing* ship = LocalPlayerShip();
    if (!ship) return false;
    // Before clamping, a value of 20 becomes 40 at a distance of 60000 and 10 at 15000. An active
    // band never falls below the minimum strength, however near the ship is.
    const double d = (ship->GetPosition() - GetPosition()).Length();
    for (int band = 0; band < MAX_FREQUENCY_SPECTRUM_BANDS; ++band) {
        const int v = signalStrength[band];
        // The factor grows with the distance: the value is kept in the
        // band's range rather than overflow far away.
        strengths[band] = v == 0 ? 0
                                 : int(std::clamp(double(v) * d / SIGNAL_DISTANCE, double(MIN_SIGNAL_STRENGTH),
                                                  double(MAX_SIGNAL_STRENGTH)));
    }
    return true;
}
