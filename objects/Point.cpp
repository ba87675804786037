/*
 * Turns a creation record or a buffer into a point whose only own state is its size.
 * CreateFromInitialState builds the point, has ApplyDefinition give it its box, and only then
 * enters it in the current universe.
 */
#include "objects/Point.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/RecordForms.h"

namespace {

Point pointPrototype(POINT_CLASS);
PointDefinition pointDefinition(POINT_EXACT_TYPE, POINT_DEFINITION_ID);

} // namespace

PointInitialState::PointInitialState(DataBuffer* buffer) : PhysicalInitialState(buffer) {
    centre = ReadVectorItem(buffer);
    buffer->Read(size);
}

void PointInitialState::Write(DataBuffer* buffer) const {
    PhysicalInitialState::Write(buffer);
    WriteVectorItem(buffer, centre);
    buffer->WriteData(&size, sizeof size);
}

Point::Point(int classType) : PhysicalThing(classType), size(0.0) {}

Point::Point(const PointInitialState* state) : PhysicalThing(INVALID_CLASS_TYPE, state), size(state->size) {}

Point::Point(DataBuffer* buffer) : PhysicalThing(buffer), size(0.0) { buffer->Read(size); }

void Point::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    PhysicalThing::Write(buffer);
    buffer->WriteData(&size, sizeof size);
}

void Point::ApplyDefinition() {
    // The size must be set before this runs, since the box is built from it: size 50 at x = 100
    // spans 50 to 150. A default record's size of 0 fails here.
    ASSERT(size > 0.0);
    const Vector3d<double> s(size, size, size);
    const Vector3d<double> position = GetPosition();
    SetExtents(position - s, position + s);
    PhysicalThing::ApplyDefinition();
}

AbstractThing* Point::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const PointInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const PointInitialState*>(info)");
    ASSERT(state);
    // Held by the unique_ptr until ApplyDefinition returns, so an exception there frees the point.
    auto made = std::make_unique<Point>(state);
    made->ApplyDefinition();
    Point* point = made.release();
    // Always entered: a point exists to be found by the region's lists.
    TheCurrentUniverse().AddObject(point);
    return point;
}
