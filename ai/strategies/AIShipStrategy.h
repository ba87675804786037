#pragma once
// The shape the fighters' and capital ships' strategies share: a prototype
// per type, a strategy made from its own kind of creation record (another
// kind is reported and makes nothing), copies with the task stack cloned,
// and a strategy that is always valid. Self is the concrete class; Data its
// creation record. Each class reads and writes its own fields after the
// base record.
#include <cmath>
#include <cstring>

#include "ai/AIStrategy.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Vector3d.h"

template <class Self, class Data>
class AIShipStrategyOf : public AIStrategy {
public:
    explicit AIShipStrategyOf(int type) : AIStrategy(type) {}
    explicit AIShipStrategyOf(const AIStrategyData* data) : AIStrategy(data) {}
    AIShipStrategyOf(const AIShipStrategyOf& other) = default;
    explicit AIShipStrategyOf(DataBuffer* buffer) : AIStrategy(buffer) {}

    AIStrategy* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
    bool IsValid(AIPhysicalController* /*controller*/) override { return true; }
    AIStrategy* CreateFromData(const AIStrategyData* data) const override {
        const auto* own = dynamic_cast<const Data*>(data);
        ASSERT_AS(own, Self::DATA_CHECK);
        return own ? new Self(own) : nullptr;
    }
    AIStrategy* CreateFromBuffer(DataBuffer* buffer) const override { return new Self(buffer); }
};

// The items of the strategies' own fields.
namespace strategy_items {

inline void WriteLocation(DataBuffer* buffer, const Vector3d<double>& v) {
    const double xyz[3] = {v.x, v.y, v.z};
    buffer->WriteData(xyz, sizeof xyz);
}
inline Vector3d<double> ReadLocation(DataBuffer* buffer) {
    double xyz[3];
    std::memcpy(xyz, buffer->ReadData(sizeof xyz), sizeof xyz);
    return {xyz[0], xyz[1], xyz[2]};
}
inline void WriteDouble(DataBuffer* buffer, double d) { buffer->WriteData(&d, sizeof d); }
inline double ReadDouble(DataBuffer* buffer) {
    double d;
    std::memcpy(&d, buffer->ReadData(sizeof d), sizeof d);
    return d;
}
inline void WriteFlag(DataBuffer* buffer, bool on) { buffer->WriteChar(on ? 1 : 0, 1); }
inline bool ReadFlag(DataBuffer* buffer) { return *static_cast<const char*>(buffer->ReadData(1)) != 0; }
template <class T>
T ReadWord(DataBuffer* buffer) {
    T value;
    buffer->Read(value);
    return value;
}

} // namespace strategy_items
