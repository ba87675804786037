/*
 * Burns a thing with a timed, layered set of fires and then takes the thing and the explosion
 * itself out of the universe. A record built for a blown-apart thing names a fire database entry;
 * creation hangs the explosion on its owner and prepares the fires at random points of the owner's
 * surface. Update then moves fires between the trackers, which hold idle ones aside, and the
 * component chain, which holds burning ones, while Sample watches the elapsed cycles and removes
 * owner and explosion in steps. Random choices are reseeded from ids and the cycle instead of
 * being kept as state, so equal inputs give equal fires.
 */
#include "objects/Explosion.h"

#include <algorithm>
#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Geometry.h"
#include "foundation/Trace.h"
#include "objects/EffectActions.h"
#include "objects/Fire.h"
#include "objects/FireDatabase.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"

namespace {

Explosion explosionPrototype(EXPLOSION_CLASS);
ExplosionDefinition smallExplosionDefinition(75, 304000);
ExplosionDefinition largeExplosionDefinition(76, 304001);

// What the draws of a cycle are for.
constexpr unsigned SET_UP_DRAWS = 1;
constexpr unsigned ADDING_DRAWS = 2;

// Puts the raw bytes of the double into the buffer; the record's constructor takes them back with
// a plain Read, so both sides must agree on size and byte order.
void WriteDouble(DataBuffer* buffer, double value) { buffer->WriteData(&value, sizeof value); }

// Tracker flags in the record.
constexpr uint8_t TRACKER_CREATED = 1;
// Counts only together with TRACKER_CREATED; the reading constructor ignores it on a place that
// has no fire.
constexpr uint8_t TRACKER_ACTIVE = 2;

// The explosion of a thing blown apart that does not fall apart: at the
// thing, a quarter of its size, burning by an entry picked for its type
// with draws every universe makes alike. None without an entry.
LocationInitialState* MakeBlowApartExplosion(PhysicalThing& thing, const ObjId& id) {
    // The seed depends only on the thing's id and the game cycle, so the pick repeats wherever
    // both are the same. The hash is cut into three overlapping 16-bit seeds: 0x12345678 gives
    // 0x5678, 0x1234 and 0x3456.
    const uint32_t h = (uint32_t(thing.GetId().Value()) * 2654435761u) ^
                       (uint32_t(TheCurrentUniverse().GameCycle()) * 40503u) ^ 0x5bd1u;
    RandomNumberGenerator random(h & 0xFFFF, (h >> 16) & 0xFFFF, (h >> 8) & 0xFFFF);
    const int entry = TheFireDatabase().PickExplosion(thing.GetExactType(), random);
    // Tested before the record is allocated, so the null result leaves nothing to free.
    if (entry == 0) return nullptr;
    const double radius = thing.GetRadius();
    auto* state = new ExplosionInitialState;
    state->exactType = BlowApartObjectAction::EXPLOSION_EXACT_TYPE;
    state->objectId = id;
    state->position = thing.GetPosition();
    state->transform.SetTranslation(thing.GetPosition());
    // A thing of radius 40 gets a scale and an inner radius of 10, and an outer radius of 40.
    state->scale = radius * 0.25;
    state->spaceRegionId = thing.GetSpaceRegionId();
    state->ownerId = thing.GetId();
    // An explosion is counted with its owner's side, like every thing.
    state->raceType = thing.GetRaceType();
    state->firstFlag = 1;
    state->innerRadius = radius * 0.25;
    state->outerRadius = radius;
    state->secondFlag = 1;
    state->explosionIndex = entry;
    return state;
}

// Runs during static initialisation: the comma expression installs the maker for its side effect
// and yields true just to give the constant a value.
const bool explosionMakerInstalled = (BlowApartObjectAction::SetExplosionMaker(&MakeBlowApartExplosion), true);

} // namespace

// ---- ExplosionInitialState ----

ExplosionInitialState::ExplosionInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    // These reads follow the order and widths of Write below; a field added to one must go to the
    // same place in the other, or each later field is read from the wrong bytes.
    position = ReadVectorItem(buffer);
    buffer->Read(ownerId);
    buffer->Read(firstFlag);
    buffer->Read(innerRadius);
    buffer->Read(outerRadius);
    buffer->Read(secondFlag);
    buffer->Read(explosionIndex);
}

void ExplosionInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    WriteVectorItem(buffer, position);
    buffer->Write(ownerId, 4);
    buffer->WriteChar(char(firstFlag), 1);
    WriteDouble(buffer, innerRadius);
    WriteDouble(buffer, outerRadius);
    buffer->WriteChar(char(secondFlag), 1);
    buffer->Write(explosionIndex, 4);
}

// ---- ExplosionDefinition ----

void ExplosionDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    firstWord = data.Get<int32_t>(OFFSET_FIRST_WORD);
    secondWord = data.Get<int32_t>(OFFSET_SECOND_WORD);
    MoveableDefinition::CopyFrom(data);
}

void ExplosionDefinition::WriteRecord(RecordWriter& record) const {
    MoveableDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_FIRST_WORD, firstWord);
    record.Put<int32_t>(OFFSET_SECOND_WORD, secondWord);
}

// ---- Explosion ----

Explosion::Explosion(int classType)
    : MoveableThing(classType), reservedWord(0), explosionIndex(0), ownerId(nullId), ownerRemovalSent(false),
      startCycle(0) {}

// The base is constructed first, so the creation cycle is already known when startCycle takes it.
// Index 0 means no entry and is refused here, though a prototype or a restored explosion may hold
// it.
Explosion::Explosion(const ExplosionInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), reservedWord(0), explosionIndex(state->explosionIndex),
      ownerId(state->ownerId), ownerRemovalSent(false), startCycle(GetCreationCycle()) {
    ASSERT(explosionIndex != 0);
}

// The base copy has to come first, because TakeTrackersFrom looks for the burning fires in this
// object's own component chain.
Explosion::Explosion(const Explosion& other)
    : MoveableThing(other), reservedWord(other.reservedWord), explosionIndex(other.explosionIndex),
      ownerId(other.ownerId), ownerRemovalSent(other.ownerRemovalSent), startCycle(other.startCycle) {
    TakeTrackersFrom(other);
}

Explosion::Explosion(DataBuffer* buffer) : MoveableThing(buffer) {
    buffer->Read(reservedWord);
    buffer->Read(explosionIndex);
    buffer->Read(ownerId);
    uint8_t flag = 0;
    buffer->Read(flag);
    ownerRemovalSent = flag != 0;
    buffer->Read(startCycle);
    // The trackers follow, so that a restored explosion goes on burning:
    // burning fires are found in the component chain read above, the fires
    // kept aside are read here.
    try {
        // An exception thrown from here on skips the destructor, as construction has not finished,
        // so the catch block must free the fires already read and kept aside.
        for (LayerTracker& layer : layerTrackers) {
            buffer->Read(layer.timeToStart);
            buffer->Read(layer.timeToStopAdding);
            buffer->Read(layer.timeToKill);
            buffer->Read(layer.numActiveFires);
            buffer->Read(layer.numberOfFires);
        }
        for (auto& places : explosionTrackers)
            for (FireTracker& tracker : places) {
                uint8_t flags = 0;
                buffer->Read(flags);
                buffer->Read(tracker.removalCycle);
                tracker.created = (flags & TRACKER_CREATED) != 0;
                tracker.active = tracker.created && (flags & TRACKER_ACTIVE) != 0;
                if (!tracker.created)
                    continue;
                if (tracker.active) {
                    ObjId fireId;
                    buffer->Read(fireId);
                    LocationThing* found = nullptr;
                    // The lookup can also yield the explosion itself, which is no fire, so that
                    // case is refused along with an unknown id and a component of another type.
                    if (!FindComponent(fireId, &found) || found == this || !dynamic_cast<Fire*>(found))
                        throw DataBufferError("an explosion's burning fire is not among its components");
                    tracker.fire = static_cast<Fire*>(found);
                } else {
                    AbstractThing* thing = ObjectDatabase::ReadClassInstance(buffer);
                    tracker.fire = dynamic_cast<Fire*>(thing);
                    if (!tracker.fire) {
                        delete thing;
                        throw DataBufferError("an explosion's fire record is no fire");
                    }
                }
            }
    } catch (...) {
        DeleteFiresAside();
        throw;
    }
}

Explosion::~Explosion() {
    // Burning fires go with the component chain.
    DeleteFiresAside();
}

// Ownership follows the flags: a fire that is created but not active belongs to its tracker and is
// deleted here, while an active one belongs to the component chain and is only forgotten.
// Resetting each tracker makes a second call harmless.
void Explosion::DeleteFiresAside() {
    for (auto& places : explosionTrackers)
        for (FireTracker& tracker : places) {
            if (tracker.created && !tracker.active)
                delete tracker.fire;
            tracker = FireTracker();
        }
}

void Explosion::TakeTrackersFrom(const Explosion& other) {
    std::copy(std::begin(other.layerTrackers), std::end(other.layerTrackers), std::begin(layerTrackers));
    for (int i = 0; i < MAX_LAYERS; ++i)
        for (int j = 0; j < MAX_FIRES; ++j) {
            const FireTracker& from = other.explosionTrackers[i][j];
            FireTracker& to = explosionTrackers[i][j];
            // This copies the other explosion's fire pointer as well, so each created place must
            // have it replaced below; otherwise both explosions would refer to one fire.
            to = from;
            if (!from.created)
                continue;
            if (from.active) {
                LocationThing* found = nullptr;
                // The copy's burning fire carries the same id as the original's, which is how the
                // matching component is found. Cloning it here would leave a second fire outside
                // the chain.
                ASSERT(FindComponent(from.fire->GetId(), &found));
                to.fire = static_cast<Fire*>(found);
            } else {
                to.fire = static_cast<Fire*>(from.fire->Clone());
            }
        }
}

// The base part must go first, since it carries the component chain in which the reader looks up
// burning fires. Those are therefore written as an id alone, whereas fires kept aside are in no
// chain and are written whole.
void Explosion::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
    buffer->Write(reservedWord, 4);
    buffer->Write(explosionIndex, 4);
    buffer->Write(ownerId, 4);
    buffer->WriteChar(ownerRemovalSent ? 1 : 0, 1);
    buffer->Write(startCycle, 4);
    for (const LayerTracker& layer : layerTrackers) {
        buffer->Write(layer.timeToStart, 4);
        buffer->Write(layer.timeToStopAdding, 4);
        buffer->Write(layer.timeToKill, 4);
        buffer->Write(layer.numActiveFires, 4);
        buffer->Write(layer.numberOfFires, 4);
    }
    for (const auto& places : explosionTrackers)
        for (const FireTracker& tracker : places) {
            const uint8_t flags = uint8_t((tracker.created ? TRACKER_CREATED : 0) | (tracker.active ? TRACKER_ACTIVE : 0));
            buffer->WriteChar(char(flags), 1);
            // Written even for an empty place, because the reader takes the removal cycle before
            // it looks at the flags.
            buffer->Write(tracker.removalCycle, 4);
            if (!tracker.created)
                continue;
            if (tracker.active)
                buffer->Write(tracker.fire->GetId(), 4);
            else
                tracker.fire->Write(buffer);
        }
}

AbstractThing* Explosion::CreateFromInitialState(const InitialState* info) const {
    ASSERT_AS(dynamic_cast<const ExplosionInitialState*>(info), "dynamic_cast<const ExplosionInitialState*>(info)");
    const auto* exInfo = static_cast<const ExplosionInitialState*>(info);
    ASSERT(exInfo);
    // Held by the unique_ptr until the owner has been checked and the definition applied, so an
    // exception up to that point deletes it. It is released just before it joins the owner's
    // components.
    auto made = std::make_unique<Explosion>(exInfo);
    // An explosion burns on its owner: without one it would neither make
    // fires nor ever end, so a missing owner is refused.
    AbstractThing* owner = nullptr;
    ASSERT_AS(!exInfo->ownerId.IsNull() && TheCurrentUniverse().GetPointer(exInfo->ownerId, &owner), "false");
    ASSERT(dynamic_cast<PhysicalThing*>(owner));
    made->ApplyDefinition();
    Explosion* explosion = made.release();
    static_cast<PhysicalThing*>(owner)->AddComponent(explosion);
    explosion->GetLocalTransform().SetTranslation(Vector3d<double>(0, 0, 0));
    // Has to follow AddComponent: the fires are numbered from the explosion's root object, which
    // is the owner's root only once the explosion is attached.
    explosion->SetUpLayers(*static_cast<PhysicalThing*>(owner));
    return explosion;
}

// Looks the entry up afresh on each call, so a database reload takes effect in the next cycle, and
// callers must expect null. The shared pointer keeps the entry alive while a caller works with it.
std::shared_ptr<const ExplosionEntry> Explosion::Entry() const {
    // A restored record may hold no entry at all.
    return explosionIndex != 0 ? TheFireDatabase().GetExplosion(explosionIndex) : nullptr;
}

// Gives a fresh generator for one cycle and one purpose. The same explosion in the same cycle
// draws the same numbers again, so no generator has to be saved or copied, and the purpose keeps
// the set-up draws apart from the adding draws of that cycle.
RandomNumberGenerator Explosion::Draws(int cycle, unsigned purpose) const {
    const uint32_t id = uint32_t(GetId().Value()) | (GetId().ComponentId() << 16);
    const uint32_t h = (id * 2654435761u) ^ (uint32_t(cycle) * 40503u) ^ (purpose * 9973u);
    return RandomNumberGenerator(h & 0xFFFF, (h >> 16) & 0xFFFF, ((h >> 8) ^ purpose) & 0xFFFF);
}

// Prepares the layers' times and fires but lights none. Without an entry, a model flag or a
// collision model it leaves the trackers empty; the explosion then shows no fires but still runs
// through its times in Sample.
void Explosion::SetUpLayers(PhysicalThing& owner) {
    const std::shared_ptr<const ExplosionEntry> desc = Entry();
    if (!desc || !owner.GetLocationDefinition()->GetModelFlag())
        return;
    const CollisionModel* model = owner.GetCollisionModel();
    if (!model)
        return;
    const int now = TheCurrentUniverse().GameCycle();
    RandomNumberGenerator random = Draws(now, SET_UP_DRAWS);
    // Stops at the first missing layer, so a layer after a gap is not used.
    for (int i = 0; i < MAX_LAYERS && desc->layers[i]; ++i) {
        const ExplosionLayer& layer = *desc->layers[i];
        LayerTracker& tracker = layerTrackers[i];
        // With now 100, delay 5, attack 20 and sustain 40 the times become 105, 125 and 165. The
        // asserts below demand strictly rising times, so attack and sustain must both be at least
        // 1.
        tracker.timeToStart = now + layer.delay;
        tracker.timeToStopAdding = tracker.timeToStart + layer.attack;
        tracker.timeToKill = tracker.timeToStopAdding + layer.sustain;
        ASSERT(layerTrackers[i].timeToStopAdding > layerTrackers[i].timeToStart);
        ASSERT(layerTrackers[i].timeToKill > layerTrackers[i].timeToStopAdding);
        tracker.numberOfFires = layer.numberOfFires;
        for (int j = 0; j < layer.numberOfFires && j < MAX_FIRES; ++j) {
            FireInitialState state;
            state.exactType = FIRE_EXACT_TYPE;
            state.scale = GetRadius() * FIRE_SCALES[i];
            Vector3d<float> p, n;
            // Failing to find a point ends the whole set-up, not just this layer. Fires made so
            // far stay usable, and AddFires copes with a layer holding fewer fires than its
            // numberOfFires.
            if (!model->GetRandomSurfacePoint(random, p, n))
                return;
            const Vector3d<double> normal(n.x, n.y, n.z);
            const Vector3d<double> point = Vector3d<double>(p.x, p.y, p.z) * GetRadius();
            state.localPosition = point;
            state.normal = normal;
            state.ownerId = GetId();
            // Its owner is burning already, maybe from hits of other
            // universes whose fires are still on their way here.
            state.objectId = ObjectArray::NextGainedComponentIdOf(GetRootObjectId());
            state.spaceRegionId = GetSpaceRegionId();
            state.tableOffset = layer.fireOffset;
            state.locationFlag = 0;
            state.addToUniverse = 0;
            // The explosion alone adds and removes its fires.
            state.attachToOwner = false;
            // Builds a frame whose third row is the surface normal. Starting from the least
            // aligned axis keeps the cross product well away from zero length. For the normal
            // (0,0,1) and the axis (1,0,0) the rows are (0,-1,0), (1,0,0) and (0,0,1). The normal
            // goes in unchanged, so it has to be of unit length.
            const Vector3d<double> a = LeastAlignedAxis(normal);
            QevDoubleMatrix& m = state.localTransform;
            m.SetIdentity();
            m.Row(0) = (a ^ normal).Normalized();
            m.Row(1) = (normal ^ m.Row(0)).Normalized();
            m.Row(2) = normal;
            m.SetTranslation(point);
            AbstractThing* thing = ObjectDatabase::CreateClassInstance(FIRE_CLASS, &state);
            ASSERT_AS(dynamic_cast<Fire*>(thing), "dynamic_cast<Fire*>(thing)");
            // From here the tracker owns the fire, until AddFires hands it to the component chain.
            explosionTrackers[i][j].fire = static_cast<Fire*>(thing);
            explosionTrackers[i][j].created = true;
        }
    }
}

void Explosion::Sample() {
    MoveableThing::Sample();
    const std::shared_ptr<const ExplosionEntry> desc = Entry();
    // An entry that is gone (the database was reloaded without it) ends
    // the explosion at once.
    const int timeToRemoveShip = desc ? desc->timeToRemoveShip : 0;
    const int maxLayerCycles = desc ? desc->maxLayerCycles : 0;
    PlayerUniverse& universe = TheCurrentUniverse();
    const int elapsed = universe.GameCycle() - startCycle;
    // The cycle that sets the explosion free asks nothing more of its owner:
    // a second detach in the same cycle would name a component already gone.
    bool freedNow = false;
    // The owner goes in two steps: the first cycle that reaches the limit asks for the detach, and
    // a later one destroys the owner and clears its id. With limits of 30 and 80 cycles, the
    // detach is posted at 30, the owner is destroyed at 31 and the explosion at 80. If the owner
    // cannot be found, its id stays and the search is repeated in the next cycle.
    if (elapsed >= timeToRemoveShip) {
        if (!ownerRemovalSent) {
            ownerRemovalSent = true;
            freedNow = true;
            PostEffectAction(DETATCH_COMPONENT_ACTION_TYPE, DetatchComponentInfo(ownerId, GetId(), false));
        } else if (!ownerId.IsNull()) {
            AbstractThing* owner = nullptr;
            if (universe.GetPointer(ownerId, &owner)) {
                static_cast<LocationThing*>(owner)->Destroy();
                ownerId = nullId;
            }
        }
    }
    // A null owner id means the explosion has been let go and can destroy itself. Otherwise, as
    // when this limit comes before the owner's removal, it asks for a detach and clears the id, so
    // that the next cycle takes the Destroy branch.
    if (elapsed >= maxLayerCycles && !freedNow) {
        if (ownerId.IsNull()) {
            Destroy();
        } else {
            PostEffectAction(DETATCH_COMPONENT_ACTION_TYPE, DetatchComponentInfo(ownerId, GetId(), true));
            ownerId = nullId;
        }
    }
}

void Explosion::Update() {
    const int now = TheCurrentUniverse().GameCycle();
    const std::shared_ptr<const ExplosionEntry> desc = Entry();
    if (now - startCycle >= (desc ? desc->maxLayerCycles : 0))
        SetFlag4();
    // Removing comes before adding, so a place freed in this cycle no longer counts against the
    // layer's limit and can be filled at once.
    RemoveFires(now);
    AddFires(now);
    MoveableThing::Update();
}

void Explosion::RemoveFires(int now) {
    for (int i = 0; i < MAX_LAYERS; ++i) {
        if (layerTrackers[i].numActiveFires == 0)
            continue;
        for (int j = 0; j < MAX_FIRES; ++j) {
            FireTracker& tracker = explosionTrackers[i][j];
            // The removal cycle itself still burns: a fire with removal cycle 182 goes in the
            // first update where now is 183 or more.
            if (!tracker.active || tracker.removalCycle >= now)
                continue;
            // The place stays created and keeps its pointer, so the removed fire is back aside,
            // owned by the tracker, and may be lit again while the layer is still adding.
            tracker.active = false;
            ASSERT(RemoveComponent(explosionTrackers[i][j].fire->GetId()));
            layerTrackers[i].numActiveFires -= 1;
            ASSERT(layerTrackers[i].numActiveFires >= 0);
            Trace(TRACE_SIM, "FIRE REMOVED: %d %d\n", i, j);
        }
    }
}

void Explosion::AddFires(int now) {
    RandomNumberGenerator random = Draws(now, ADDING_DRAWS);
    for (int i = 0; i < MAX_LAYERS; ++i) {
        LayerTracker& layer = layerTrackers[i];
        // The start is exclusive and the end inclusive: times of 105 and 125 let fires be added in
        // cycles 106 to 125. A layer that was never set up must fail this test too.
        if (!(layer.timeToStart < now && now <= layer.timeToStopAdding))
            continue;
        // Tops the layer up to the smaller of its active limit and its own number of fires, with
        // one draw for each fire lit.
        while (layer.numActiveFires < MAX_ACTIVE_FIRES[i] && layer.numActiveFires < layer.numberOfFires) {
            const double u = random.RandomInt(0, 32767) / 32767.0;
            // The draw sets where the search for an idle fire begins; it then goes upwards and
            // wraps round, so each place is tried once. A draw of u = 0.5 starts at place 9.
            const int start = int(19.0 * u);
            int found = -1;
            for (int k = 0; k < MAX_FIRES && found < 0; ++k) {
                const int j = (start + k) % MAX_FIRES;
                if (explosionTrackers[i][j].created && !explosionTrackers[i][j].active)
                    found = j;
            }
            // Fewer fires may have been made than the counts allow; without this exit the loop
            // would never end, as the active count would stop rising.
            if (found < 0)
                break;
            FireTracker& tracker = explosionTrackers[i][found];
            AddComponent(tracker.fire);
            tracker.active = true;
            // The same draw also varies the burning time, adding 16 to 48 cycles to the fire's own
            // duration. At now 100, with a duration of 50 and u = 0.5, the removal cycle is 182.
            tracker.removalCycle = now + tracker.fire->GetDurationCycles() + int((u + 0.5) * 32.0);
            Trace(TRACE_SIM, "FIRE ADDED: %d %d %d\n", i, found, tracker.removalCycle);
            layer.numActiveFires += 1;
        }
    }
}
