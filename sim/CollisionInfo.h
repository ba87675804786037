#pragma once
// The record in which a collision test reports what it found: the hit point
// and normal, and per side the hit component and its hit code. The things'
// collision handlers read it from the side its selector names and add the
// response (impulses and impact magnitude).
#include <cstdint>

#include "foundation/RecordImage.h"
#include "foundation/Vector3d.h"
#include "world/ObjId.h"

class CollisionInfo {
public:
    // The hit code of a side that was represented by its box alone.
    static constexpr int32_t BOX_HIT_CODE = 61;

    // The record's saved form inside another thing's state.
    static constexpr unsigned SAVED_SIZE = 176;

    CollisionInfo() { Clear(); }

    void Clear() {
        side = 0;
        componentIds[0] = componentIds[1] = nullId;
        sections[0] = sections[1] = 0;
        point.Clear();
        normal.Clear();
        for (int i = 0; i < 2; ++i) {
            linearImpulses[i].Clear();
            angularImpulses[i].Clear();
        }
        impactMagnitude = 0;
    }

    void SetSide(int newSide) { side = uint32_t(newSide); }
    int GetSide() const { return int(side); }

    const ObjId& GetComponentId() const { return componentIds[side]; }
    const ObjId& GetOtherComponentId() const { return componentIds[1 - side]; }
    const ObjId& GetComponentIdOfSide(int s) const { return componentIds[s]; }
    void SetComponentId(int s, const ObjId& id) { componentIds[s] = id; }

    void SetCollisionType(int s, int32_t code) { sections[s] = code; }
    int32_t GetObjectId() const { return sections[side]; }
    int32_t GetCollisionTypeOfSide(int s) const { return sections[s]; }

    void SetHitPoint(const Vector3d<double>& p) { point = p; }
    void SetHitNormal(const Vector3d<double>& n) { normal = n; }
    Vector3d<double>& GetPoint() { return point; }
    Vector3d<double>& GetNormal() { return normal; }
    const Vector3d<double>& GetPoint() const { return point; }
    const Vector3d<double>& GetNormal() const { return normal; }

    void SetVelocity(const Vector3d<double>& v) { linearImpulses[side] = v; }
    void SetOtherVelocity(const Vector3d<double>& v) { linearImpulses[1 - side] = v; }
    void SetAngularVelocity(const Vector3d<double>& v) { angularImpulses[side] = v; }
    void SetOtherAngularVelocity(const Vector3d<double>& v) { angularImpulses[1 - side] = v; }
    const Vector3d<double>& GetLinearImpulse() const { return linearImpulses[side]; }
    const Vector3d<double>& GetAngularImpulse() const { return angularImpulses[side]; }
    void SetTime(double magnitude) { impactMagnitude = magnitude; }
    double GetImpactMagnitude() const { return impactMagnitude; }

    // The saved form at `offset` of a record image; bytes 20..23 are filler.
    void Write(RecordWriter& out, unsigned offset) const;
    // Reads the saved form back. A side other than 0 or 1 (outside input)
    // reads as 0, so the accessors never index past the two sides.
    void Read(const RecordReader& in, unsigned offset);

private:
    uint32_t side;
    ObjId componentIds[2];
    int32_t sections[2];
    Vector3d<double> point;
    Vector3d<double> normal;
    Vector3d<double> linearImpulses[2];
    Vector3d<double> angularImpulses[2];
    double impactMagnitude;
};
