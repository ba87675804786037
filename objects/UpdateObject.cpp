/*
 * Keeps a thing's pending changes in a singly linked list threaded through the objects' own next
 * links, so an object can be in one list at a time. Push and Read add at the head, Run steps every
 * object and frees the finished ones, and Write puts out records that Read takes back up to an end
 * mark, which reverses their order.
 */
#include "objects/UpdateObject.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/ActionRecordError.h"
#include "world/ObjectDatabase.h"

UpdateObject::UpdateObject(int type) : type(type) { RegisterUpdateObject(type, this); }

UpdateObject::UpdateObject(DataBuffer* buffer) { buffer->Read(type); }

void UpdateObject::WriteType(DataBuffer* buffer) const { buffer->Write(type, 4); }

PendingUpdates::PendingUpdates(const PendingUpdates& other) {
    for (const UpdateObject* object = other.head; object; object = object->GetNext())
        Push(object->Clone());
}

void PendingUpdates::Push(UpdateObject* object) {
    ASSERT(object);
    object->SetNext(head);
    head = object;
}

void PendingUpdates::Run(PhysicalThing& thing) {
    UpdateObject* previous = nullptr;
    for (UpdateObject* object = head; object;) {
        object->Apply(thing);
        UpdateObject* following = object->GetNext();
        if (object->IsDone()) {
            // The previous pointer stays put when an object goes: with A, B, C and only B done, A
            // is linked to C and previous is still A.
            if (previous) previous->SetNext(following);
            else head = following;
            delete object;
        } else {
            previous = object;
        }
        object = following;
    }
}

void PendingUpdates::Write(DataBuffer* buffer) const {
    for (const UpdateObject* object = head; object; object = object->GetNext())
        object->Write(buffer);
}

void PendingUpdates::Read(DataBuffer* buffer, uint32_t endMark) {
    while (buffer->Peek<uint32_t>() != endMark) {
        // Peek leaves the type in the buffer, because the object's reading constructor takes it as
        // its first item. With the bounds -1 and 1, only type 0 passes.
        const auto type = buffer->Peek<int32_t>();
        if (type <= INVALID_UPDATE_OBJECT_TYPE || type >= NUMBER_OF_UPDATE_OBJECT_TYPES)
            RefuseRecord(buffer, "type > INVALID_UPDATE_OBJECT_TYPE && type < NUMBER_OF_UPDATE_OBJECT_TYPES");
        Push(ObjectDatabase::ReadUpdateObject(buffer));
    }
}

void PendingUpdates::Clear() {
    while (head) {
        UpdateObject* following = head->GetNext();
        delete head;
        head = following;
    }
}

int PendingUpdates::Count() const {
    int count = 0;
    for (const UpdateObject* object = head; object; object = object->GetNext()) ++count;
    return count;
}
