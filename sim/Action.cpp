#include "sim/Action.h"

#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "world/ObjectDatabase.h"

Action::Action(ActionType type) : type(type), runCount(0) { ObjectDatabase::RegisterAction(type, this); }

Action::Action(DataBuffer* buffer) : runCount(0) {
    uint16_t storedType = 0;
    buffer->Read(storedType);
    type = storedType;
}

bool Action::Run(PlayerUniverse* universe) {
    runCount += 1;
    ASSERT(runCount <= TheMultiverse().UniverseCount());
    return Execute(universe);
}
