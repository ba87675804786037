/*
 * Declares the station and its cylinder as two things, each with an initial state to build it from
 * and a definition found by exact type. The station adds no stored fields to its base, while the
 * cylinder adds one, its bay watcher. The cylinder's definition also fixes the byte layout of its
 * record, with compile-time checks tying the offsets to the base record and the bay table. Both
 * things can be made from an initial state, from a buffer or by cloning.
 */
#pragma once
// The central station: one large fixed structure carrying, as its only
// component, a cylinder that turns slowly about its own z axis. The cylinder
// owns the station's bay watcher and, when the station enters a universe,
// builds the station's bays with their double doors from its definition's
// bay records.
#include <cstdint>
#include <memory>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"
#include "objects/BayPlacement.h"
#include "objects/MeridaneBayWatcher.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

// The exact types are the keys given to ObjectDef, and the cylinder's is also written into the
// state the station builds for it.
constexpr int MERIDANE_STATION_EXACT_TYPE = 14;
constexpr int MERIDANE_CYLINDER_EXACT_TYPE = 15;
constexpr int MERIDANE_STATION_DEFINITION_ID = 102000;
constexpr int MERIDANE_CYLINDER_DEFINITION_ID = 102001;

// Adds no data. The separate type is what lets the station's CreateFromInitialState check by
// dynamic_cast that it was given a station's state.
class MeridaneInitialState : public PhysicalInitialState {
public:
    MeridaneInitialState() = default;
    MeridaneInitialState(const MeridaneInitialState& other) = default;
    explicit MeridaneInitialState(DataBuffer* buffer) : PhysicalInitialState(buffer) {}
    InitialState* Clone() const override { return new MeridaneInitialState(*this); }
};

// Adds no data to the moveable state, but is the type the cylinder's CreateFromInitialState casts
// to.
class MeridaneCylinderInitialState : public MoveableInitialState {
public:
    MeridaneCylinderInitialState() = default;
    MeridaneCylinderInitialState(const MeridaneCylinderInitialState& other) = default;
    explicit MeridaneCylinderInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {}
    InitialState* Clone() const override { return new MeridaneCylinderInitialState(*this); }
};

class MeridaneDefinition : public PhysicalDefinition {
public:
    MeridaneDefinition(int exactType, int definitionId) : PhysicalDefinition(exactType, definitionId) {}
    // Overridden to do nothing, so the base's cleanup does not run for this definition.
    void Cleanup(int /*argument*/) override {}
};

class MeridaneCylinderDefinition : public MoveableDefinition {
public:
    // Part of the record layout, not just a limit: 29 placements of 216 bytes from 8264 end at
    // 8264 + 6264 = 14528. Changing it alone breaks the assertion on RECORD_SIZE below.
    static constexpr int MAX_BAYS = 29;
    static constexpr unsigned OFFSET_SPIN_RATE = 8216;
    static constexpr unsigned OFFSET_CYLINDER_OFFSET = 8224;
    static constexpr unsigned OFFSET_NUM_BAYS = 8248;
    static constexpr unsigned OFFSET_WATCHER_SQUADRONS = 8252;
    static constexpr unsigned OFFSET_WATCHER_SQUADRON_LIMIT = 8256;
    // The squadron limit ends at 8260, so four bytes lie unused before the table; neither CopyFrom
    // nor WriteRecord touches them.
    static constexpr unsigned OFFSET_BAYS = 8264;
    static constexpr unsigned RECORD_SIZE = 14528;
    static_assert(OFFSET_SPIN_RATE == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_BAYS + MAX_BAYS * BayPlacement::RECORD_SIZE == RECORD_SIZE);

    MeridaneCylinderDefinition(int exactType, int definitionId);

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    // Applied as the z part of a thrust; the sign gives the direction of the turn.
    double spinRate;
    // Becomes the translation of the cylinder's local transform, so it is measured from the
    // station and not from the region's origin.
    Vector3d<double> cylinderOffset;
    // How many entries of bays are in use, counted from the first. It may hold a value outside 0
    // to MAX_BAYS, so clamp it before using it as a bound.
    int32_t numBays;
    // With the limit below, sizes the bay watcher when a cylinder is built from a state. One built
    // from a buffer takes its watcher from the buffer instead.
    int32_t watcherSquadrons;
    int32_t watcherSquadronLimit;
    BayPlacement bays[MAX_BAYS];
};

class Meridane : public PhysicalThing {
public:
    explicit Meridane(int classType) : PhysicalThing(classType) {}
    // Only the constructor above takes a class type; one made from a state passes
    // INVALID_CLASS_TYPE to the base.
    explicit Meridane(const MeridaneInitialState* state) : PhysicalThing(INVALID_CLASS_TYPE, state) {}
    Meridane(const Meridane& other) = default;
    explicit Meridane(DataBuffer* buffer) : PhysicalThing(buffer) {}

    // ---- Overrides, in slot order. ----
    ~Meridane() override = default;
    AbstractThing* Clone() const override { return new Meridane(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { PhysicalThing::GetInitialState(state); }
    void Sample() override { PhysicalThing::Sample(); }
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Meridane(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MeridaneInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MeridaneInitialState; }
};

class MeridaneCylinder : public MoveableThing {
public:
    explicit MeridaneCylinder(int classType) : MoveableThing(classType) {}
    explicit MeridaneCylinder(const MeridaneCylinderInitialState* state);
    MeridaneCylinder(const MeridaneCylinder& other);
    explicit MeridaneCylinder(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    // The watcher and the fighters aboard go first, then the bays.
    ~MeridaneCylinder() override;
    AbstractThing* Clone() const override { return new MeridaneCylinder(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    void Sample() override;
    void ApplyDefinition() override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new MeridaneCylinder(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MeridaneCylinderInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MeridaneCylinderInitialState; }
    // Lends the watcher without giving up ownership. The pointer is null for a cylinder made from
    // a class type alone and must not outlive the cylinder.
    BayWatcher* GetBayWatcher() const override { return bayWatcher.get(); }

    MeridaneBayWatcher* GetMeridaneBayWatcher() const { return bayWatcher.get(); }

private:
    // The sole owner of the watcher. It is filled by the state and buffer constructors and cloned
    // by the copy constructor.
    std::unique_ptr<MeridaneBayWatcher> bayWatcher;
};
