/*
 * Turns a type's loaded record into the sizes, collision type and enclosing box that located
 * things read through their definition. CopyFrom takes the file's values, Prepare then derives the
 * half size, radius factor and extents from them, and WriteRecord puts both kinds out at the same
 * offsets. Prepare must follow CopyFrom, since until then the derived fields hold only the
 * constructor's defaults.
 */
#include "world/LocationDefinition.h"

#include "foundation/Assert.h"
#include "sim/CollisionModel.h"
#include "world/ObjectDatabase.h"

LocationDefinition::LocationDefinition(int exactType, int definitionId)
    : ObjectDefinition(exactType, definitionId), halfSize(0.5), size(1.0), collisionType(NO_COLLISION),
      radiusFactor(1.0), showsTargetMark(true), selectable(true), damageable(false), oneSidedCollision(false),
      isPhysical(false), isShip(false), fallApartModel(false), extentMargin(1.1, 1.1, 1.1), extents(1.0, 1.0, 1.0) {}

void LocationDefinition::CopyFrom(const RecordReader& data) {
    collisionType = data.Get<int32_t>(OFFSET_COLLISION_TYPE);
    // The type picks the row and column of the collision tables.
    if (collisionType < 0 || collisionType >= NUMBER_OF_COLLISION_TYPES)
        ReleaseFatal("Invalid collision type %d in the definition of object type %d", collisionType, exactType);
    size = data.Get<double>(OFFSET_SIZE);
    showsTargetMark = data.GetBool(OFFSET_SHOWS_TARGET_MARK);
    selectable = data.GetBool(OFFSET_SELECTABLE);
    damageable = data.GetBool(OFFSET_DAMAGEABLE);
    oneSidedCollision = data.GetBool(OFFSET_ONE_SIDED_COLLISION);
    data.GetXYZ<double>(OFFSET_EXTENT_MARGIN, extentMargin);
    ObjectDefinition::CopyFrom(data);
}

namespace {
Vector3d<double> Times(const Vector3d<double>& a, const Vector3d<double>& b) {
    return Vector3d<double>(a.x * b.x, a.y * b.y, a.z * b.z);
}
} // namespace

void LocationDefinition::Prepare() {
    halfSize = 0.5 * size;
    isLocationThing = true;
    if (GetModelFlag()) {
        CollisionModel* model = ObjectDatabase::GetCollisionModel(exactType);
        // The scale must be set before the scaled extents are read below.
        model->SetScale(size);
        // Size stays out of this factor because LocationThing::GetScaledRadius multiplies it by
        // size and scale itself.
        radiusFactor = model->GetExtents().Length();
        extents = Times(model->GetScaledExtents(), extentMargin);
    } else {
        radiusFactor = UNIT_CUBE_RADIUS_FACTOR;
        // Without a model the box is a cube: size 4 gives a half size of 2, and the default margin
        // of 1.1 makes each extent 2.2.
        extents = Times(Vector3d<double>(halfSize, halfSize, halfSize), extentMargin);
    }
    ObjectDefinition::Prepare();
}

// Derived values and class-set flags are written too, though CopyFrom does not read them back.
void LocationDefinition::WriteRecord(RecordWriter& record) const {
    ObjectDefinition::WriteRecord(record);
    record.Put<double>(OFFSET_HALF_SIZE, halfSize);
    record.Put<double>(OFFSET_SIZE, size);
    record.Put<int32_t>(OFFSET_COLLISION_TYPE, collisionType);
    record.Put<double>(OFFSET_RADIUS_FACTOR, radiusFactor);
    record.PutBool(OFFSET_SHOWS_TARGET_MARK, showsTargetMark);
    record.PutBool(OFFSET_SELECTABLE, selectable);
    record.PutBool(OFFSET_DAMAGEABLE, damageable);
    record.PutBool(OFFSET_ONE_SIDED_COLLISION, oneSidedCollision);
    record.PutBool(OFFSET_IS_PHYSICAL, isPhysical);
    record.PutBool(OFFSET_IS_SHIP, isShip);
    record.PutBool(OFFSET_FALL_APART_MODEL, fallApartModel);
    record.PutXYZ<double>(OFFSET_EXTENT_MARGIN, extentMargin);
    record.PutXYZ<double>(OFFSET_EXTENTS, extents);
}
