/*
 * Holds what behaviours share: their identity, the selection that made them, and a cycle count
 * tested against a lifetime. A prototype hands itself to the database while it is constructed and
 * keeps lifetime 0; a working behaviour starts unlimited, or takes its lifetime and count from a
 * copy or a buffer. Write and the buffer constructor must list the fields in the same order.
 */
#include "ai/behaviors/AIBehavior.h"

#include "ai/behaviors/AIBehaviorDatabase.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"

AIBehavior::AIBehavior(int behaviorType, int objectType, int category)
    : behaviorType(behaviorType), category(category), objectType(objectType) {
    // The derived part is not built yet at this point, so Register may store the pointer but must
    // not call a virtual method through it.
    AIBehaviorDatabase::Register(objectType, category, behaviorType, this);
}

AIBehavior::AIBehavior(int behaviorType, const AIBehaviorSelection& selection, const AIBehaviorData* /*data*/)
    : behaviorType(behaviorType), category(selection.category), objectType(selection.objectType),
      selection(selection), lifetime(UNLIMITED_LIFETIME) {}

AIBehavior::AIBehavior(const AIBehavior& other)
    : behaviorType(other.behaviorType), category(other.category), objectType(other.objectType),
      reserved(other.reserved), selection(other.selection), elapsedCycles(other.elapsedCycles),
      lifetime(other.lifetime) {
    ASSERT_AS(lifetime != 0, "lifetime");
}

AIBehavior::AIBehavior(DataBuffer* buffer) {
    buffer->Read(behaviorType);
    buffer->Read(category);
    buffer->Read(objectType);
    buffer->Read(reserved);
    buffer->Read(selection);
    buffer->Read(elapsedCycles);
    buffer->Read(lifetime);
    // Only a prototype has lifetime 0, and prototypes are never saved: in a
    // saved state such a record is damage, refused like any other.
    if (lifetime == 0 && buffer->IsChecked())
        throw DataBufferError("a behaviour with lifetime 0");
    ASSERT_AS(lifetime != 0, "lifetime");
}

void AIBehavior::Write(DataBuffer* buffer) const {
    buffer->Write(behaviorType, 4);
    buffer->Write(category, 4);
    buffer->Write(objectType, 4);
    buffer->Write(reserved, 4);
    buffer->WriteData(&selection, sizeof selection);
    buffer->Write(elapsedCycles, 4);
    buffer->Write(lifetime, 4);
}

bool AIBehavior::TimedOut() {
    // With lifetime 2, the first three calls find 0, 1 and 2 and answer false; the fourth finds 3
    // and answers true.
    if (elapsedCycles > lifetime)
        return true;
    ++elapsedCycles;
    return false;
}
