#pragma once
// The definition part shared by all located things: how big the thing is,
// how it collides, which marks and selections apply to it and the box that
// encloses it. Record bytes 44 to 135; prepared once after loading, from the
// collision model where the type has one.
#include "foundation/Vector3d.h"
#include "world/CollisionType.h"
#include "world/ObjectDefinition.h"

class LocationDefinition : public ObjectDefinition {
public:
    static constexpr unsigned OFFSET_HALF_SIZE = 48;
    static constexpr unsigned OFFSET_SIZE = 56;
    static constexpr unsigned OFFSET_COLLISION_TYPE = 64;
    static constexpr unsigned OFFSET_RADIUS_FACTOR = 72;
    static constexpr unsigned OFFSET_SHOWS_TARGET_MARK = 80;
    static constexpr unsigned OFFSET_SELECTABLE = 81;
    static constexpr unsigned OFFSET_DAMAGEABLE = 82;
    static constexpr unsigned OFFSET_ONE_SIDED_COLLISION = 83;
    static constexpr unsigned OFFSET_IS_PHYSICAL = 84;
    static constexpr unsigned OFFSET_IS_SHIP = 85;
    static constexpr unsigned OFFSET_FALL_APART_MODEL = 86;
    static constexpr unsigned OFFSET_EXTENT_MARGIN = 88;
    static constexpr unsigned OFFSET_EXTENTS = 112;
    static constexpr unsigned RECORD_SIZE = 136;
    static_assert(OFFSET_HALF_SIZE == ObjectDefinition::RECORD_SIZE + 4);
    static_assert(OFFSET_EXTENTS + 24 == RECORD_SIZE);
    // Half the diagonal of a unit cube: the radius factor without a model.
    static constexpr double UNIT_CUBE_RADIUS_FACTOR = 0.8660254037844386;

    LocationDefinition(int exactType, int definitionId);

    unsigned GetSize() const override = 0;
    // Takes the fields the file gives; the derived values, the bytes the
    // class sets and the fillers of the image are ignored.
    void CopyFrom(const RecordReader& data) override;
    void Prepare() override;
    void WriteRecord(RecordWriter& record) const override;
    virtual const char* GetModelName() const { return nullptr; }
    virtual bool GetModelFlag() const { return false; }

    double halfSize;
    double size;
    int32_t collisionType;
    double radiusFactor;
    bool showsTargetMark;
    bool selectable;
    bool damageable;
    bool oneSidedCollision;
    bool isPhysical;
    bool isShip;
    bool fallApartModel;
    Vector3d<double> extentMargin;
    Vector3d<double> extents;
};
