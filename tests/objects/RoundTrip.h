#pragma once
// Writes a thing's record and reads it back through the object database,
// as a save and its restore do.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/DataBuffer.h"
#include "world/AbstractThing.h"
#include "world/ObjectDatabase.h"

// The thing read back; the record must be read whole. Null when the record
// reads back as a thing of another class.
template <class T>
std::unique_ptr<T> RoundTrip(const T& thing) {
    DataBuffer buffer;
    thing.Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> copy(ObjectDatabase::ReadClassInstance(&buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    return std::unique_ptr<T>(dynamic_cast<T*>(copy.release()));
}
