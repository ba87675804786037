#pragma once
// Initial states: the creation records of things. Each carries everything
// needed to build one object, can travel inside an action and be written into
// a data buffer. The family follows the thing tree: a class's initial state is
// its base class's initial state plus its own part.
#include <cstdint>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/RecordImage.h"
#include "foundation/Vector3d.h"
#include "sim/ActionInfo.h"
#include "world/ObjId.h"

constexpr int INVALID_SPACE_REGION = -1;

class InitialState : public ActionInfo {
public:
    InitialState();
    InitialState(const InitialState& other) = default;
    explicit InitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    virtual InitialState* Clone() const = 0;

    ObjId objectId;
    ObjId superiorId;
    int32_t exactType;
    int32_t stateWord;
    uint8_t locationFlag;
    uint8_t addToUniverse;
    uint32_t useInternalId;
    uint16_t objectKey;
    uint16_t superiorKey;
};

class LocationInitialState : public InitialState {
public:
    LocationInitialState();
    LocationInitialState(const LocationInitialState& other) = default;
    explicit LocationInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new LocationInitialState(*this); }

    int32_t spaceRegionId;
    int32_t raceType;
    QevDoubleMatrix transform;
};

class PhysicalInitialState : public LocationInitialState {
public:
    PhysicalInitialState();
    PhysicalInitialState(const PhysicalInitialState& other) = default;
    explicit PhysicalInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new PhysicalInitialState(*this); }

    double scale;
    uint32_t physicalTag;
    double physicalValue;
    uint8_t physicalFlag;
};

class MoveableInitialState : public PhysicalInitialState {
public:
    MoveableInitialState();
    MoveableInitialState(const MoveableInitialState& other) = default;
    explicit MoveableInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new MoveableInitialState(*this); }

    // The record's image as the 32-bit program laid it out, 336 bytes: the
    // weapons keep their shot records in saved weapons as such images, with
    // their own fields after it. The vtable slot (the first 4 bytes) is
    // written as 0 and not read.
    static constexpr unsigned IMAGE_SIZE = 336;
    void WriteImage(RecordWriter& image) const;
    void ReadImage(const RecordReader& image);

    Vector3d<double> velocity;
    Vector3d<double> angularVelocity;
    // Relative to the parent for a component, the own transform otherwise.
    QevDoubleMatrix localTransform;
};

class NonLocationInitialState : public InitialState {
public:
    NonLocationInitialState() = default;
    NonLocationInitialState(const NonLocationInitialState& other) = default;
    explicit NonLocationInitialState(DataBuffer* buffer) : InitialState(buffer) {}
    InitialState* Clone() const override { return new NonLocationInitialState(*this); }
};

// The creation record of a non-location list's sentinels: it only carries
// their id and is never written or copied.
class NonLocationListEndInitialState : public NonLocationInitialState {
public:
    explicit NonLocationListEndInitialState(const ObjId& id) { objectId = id; }
    void Write(DataBuffer* /*buffer*/) const override {}
    InitialState* Clone() const override { return nullptr; }
};
