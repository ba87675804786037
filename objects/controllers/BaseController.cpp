#include "objects/controllers/BaseController.h"

#include "foundation/DataBuffer.h"
#include "world/AbstractThing.h"
#include "world/ObjectDatabase.h"

namespace {
constexpr int INVALID_SAMPLE_FREQUENCY = -1;
}

BaseController::BaseController(int classType)
    : classType(classType), mySampleFrequency(INVALID_SAMPLE_FREQUENCY), sampleSlot(0), owner(nullptr),
      ownerId(nullId) {
    RegisterBaseControllerClass(classType, this);
}

BaseController::BaseController(const BaseController& prototype, AbstractThing* owner)
    : classType(prototype.classType), mySampleFrequency(prototype.mySampleFrequency), sampleSlot(0), owner(owner),
      ownerId(owner->GetId()) {}

BaseController::BaseController(AbstractThing* owner, DataBuffer* buffer) : owner(owner) {
    buffer->Read(classType);
    buffer->Read(mySampleFrequency);
    buffer->Read(sampleSlot);
    buffer->Read(ownerId);
}

void BaseController::Write(DataBuffer* buffer) const {
    buffer->Write(classType, 4);
    buffer->Write(mySampleFrequency, 4);
    buffer->Write(sampleSlot, 4);
    buffer->Write(ownerId, 4);
}
