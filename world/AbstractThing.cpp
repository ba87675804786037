/*
 * Builds, copies, records and destroys the state that simulated objects of different classes have
 * in common. A thing made from an initial state files its id under the state's key and asks,
 * through the messenger, to be added to its superior; a superior named by key must therefore have
 * been built first. The buffer constructor and Write mirror each other field by field, so a change
 * to one needs the same change in the other. On destruction the controllers are deleted first,
 * then the id is taken out of the superior's list.
 */
#include "world/AbstractThing.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "objects/controllers/BaseController.h"
#include "sim/Action.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/SuperiorThing.h"

std::map<uint16_t, ObjId> AbstractThing::objectMap;

AbstractThing::AbstractThing(int classType)
    : exactType(INVALID_OBJECT_TYPE), stateWord(-1), id(nullId), superiorId(nullId), subordinateIndex(0),
      baseController(nullptr), creationCycle(0) {
    ObjectDatabase::RegisterClass(classType, this);
}

namespace {

void SendAddSubordinate(const ObjId& superior, const ObjId& subordinate) {
    const AddSubordinateInfo info(superior, subordinate);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(ADD_SUBORDINATE_ACTION_TYPE, info));
}

} // namespace

AbstractThing::AbstractThing(int /*classType*/, const InitialState* info)
    : exactType(info->exactType), stateWord(info->stateWord), id(info->objectId), superiorId(nullId),
      subordinateIndex(0), baseController(nullptr), creationCycle(0) {
    // Key 0 means no key. A key already filed is expected to hold this same id, so a second build
    // of one object leaves the map as it was.
    if (info->objectKey != 0) {
        const auto found = objectMap.find(info->objectKey);
        if (found != objectMap.end()) {
            const ObjId tmpId = found->second;
            ASSERT(tmpId == GetId());
        } else {
            objectMap.emplace(info->objectKey, id);
        }
    }
    // An id takes precedence over a key. The superiorId field stays nullId here, as the link is
    // only requested by the action.
    if (info->superiorId != nullId) {
        SendAddSubordinate(info->superiorId, id);
    } else if (info->superiorKey != 0) {
        const auto found = objectMap.find(info->superiorKey);
        ASSERT_AS(found != objectMap.end(), "objectMap.Lookup(info->superiorKey,tmpId)");
        SendAddSubordinate(found->second, id);
    }
    if (PlayerUniverse* universe = TheCurrentUniversePtr())
        creationCycle = universe->GameCycle();
}

// A copy is the same object in another universe: it keeps the cycle it was
// created in, so things that age by it (explosions) age alike in both.
AbstractThing::AbstractThing(const AbstractThing& other)
    : exactType(other.exactType), stateWord(other.stateWord), id(other.id), superiorId(other.superiorId),
      subordinateIndex(other.subordinateIndex), baseController(nullptr), creationCycle(other.creationCycle) {
    // Each thing deletes its own controller, so the copy gets a clone made for it instead of
    // sharing the pointer.
    if (other.baseController)
        baseController = other.baseController->Clone(this);
}

AbstractThing::AbstractThing(DataBuffer* buffer) : baseController(nullptr), creationCycle(0) {
    buffer->Read(exactType);
    buffer->Read(stateWord);
    buffer->Read(id);
    buffer->Read(superiorId);
    buffer->Read(subordinateIndex);
    char hasController = 0;
    buffer->Read(hasController);
    if (hasController) {
        const int controllerType = buffer->Peek<int32_t>();
        baseController = ObjectDatabase::ReadController(controllerType, this, buffer);
        baseController->Enable();
    }
}

AbstractThing::~AbstractThing() {
    // An override may leave an inner controller attached after deleting an
    // outer one.
    while (baseController)
        DeleteController();
    if (superiorId == nullId)
        return;
    PlayerUniverse* universe = TheCurrentUniversePtr();
    // A thing whose record was refused part way never entered the universe:
    // its superior's list goes with the refused universe.
    AbstractThing* self = nullptr;
    // Finding the id is not enough: a copy has the same id, and destroying one that this universe
    // does not hold must leave the superior's list alone.
    if (!universe || !universe->GetPointer(id, &self) || self != this)
        return;
    AbstractThing* abstractThing = nullptr;
    if (universe->GetPointer(superiorId, &abstractThing)) {
        auto* superior = dynamic_cast<SuperiorThing*>(abstractThing);
        ASSERT(dynamic_cast<SuperiorThing*>(abstractThing));
        superior->RemoveSubordinate(id);
    }
}

void AbstractThing::Write(DataBuffer* buffer) const {
    buffer->Write(exactType, 4);
    buffer->Write(stateWord, 4);
    buffer->Write(id, 4);
    buffer->Write(superiorId, 4);
    buffer->Write(subordinateIndex, 4);
    // Leaving the chain out writes the flag as 0, the same as for a thing without a controller, so
    // the buffer constructor can still read the record.
    const BaseController* written = controllersInRecords ? baseController : nullptr;
    buffer->WriteChar(written ? 1 : 0, 1);
    if (written)
        written->Write(buffer);
}

void AbstractThing::GetInitialState(InitialState* state) const {
    state->exactType = exactType;
    state->objectId = id;
    state->superiorId = superiorId;
}

void AbstractThing::Sample() {
    if (baseController)
        baseController->Update();
}

void AbstractThing::AddController(BaseController* newController) {
    // The slot must be empty, since the assignment would lose the old controller without deleting
    // it.
    ASSERT(newController && !baseController);
    baseController = newController;
}

// During destruction the virtual call reaches this version, not an override; setting the pointer
// to null is what ends the destructor's loop.
void AbstractThing::DeleteController() {
    delete baseController;
    baseController = nullptr;
}

int AbstractThing::GetGeneralType() const { return ObjectDef(exactType)->generalType; }

int AbstractThing::GetGenericType() const { return ObjectDef(exactType)->genericType; }

bool AbstractThing::IsLocationThing() const { return ObjectDef(exactType)->isLocationThing; }

void AbstractThing::ClearSuperiorKeyMap() { objectMap.clear(); }

ObjId AbstractThing::LookupSuperiorKey(uint16_t key) {
    const auto found = objectMap.find(key);
    return found == objectMap.end() ? nullId : found->second;
}
