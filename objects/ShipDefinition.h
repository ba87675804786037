#pragma once
// The definitions of ships and of their plain components. Every ship class's
// definition (fighters, capital ships, transports, utility ships) starts with
// the ship part: up to 24 turret placements, up to 4 plain components and the
// cockpit's sounds. The plain component's definition gives it a steady spin.
//
// The counts come from objects.def: a count beyond its table stops the start
// with the type named, so nothing ever reads past the 24 placements or the
// 4 components.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectDatabase.h"

// Where a turret sits on a ship and how it may turn: 184 bytes in a record.
struct GunPlacement {
    static constexpr unsigned OFFSET_PLACEMENT_TYPE = 0;
    static constexpr unsigned OFFSET_POSITION = 8;
    static constexpr unsigned OFFSET_MAX_ANGLES = 32;
    static constexpr unsigned OFFSET_MIN_ANGLES = 56;
    static constexpr unsigned OFFSET_GUN_MAX_ANGLES = 80;
    static constexpr unsigned OFFSET_GUN_MIN_ANGLES = 104;
    static constexpr unsigned OFFSET_GUN_ANGLES = 128;
    static constexpr unsigned OFFSET_ORIENTATION = 152;
    static constexpr unsigned OFFSET_RESERVED = 176;
    static constexpr unsigned RECORD_SIZE = 184;
    static constexpr int DEFAULT_PLACEMENT_TYPE = 23;

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;

    int32_t placementType = DEFAULT_PLACEMENT_TYPE; // exact type of the turret
    Vector3d<double> position{0, 0, 0};
    Vector3d<double> maxAngles{0, 0, 0};    // y: the turret's largest yaw
    Vector3d<double> minAngles{0, 0, 0};    // y: its smallest yaw
    Vector3d<double> gunMaxAngles{0, 0, 0}; // x: the guns' largest pitch
    Vector3d<double> gunMinAngles{0, 0, 0}; // x: their smallest pitch
    Vector3d<double> gunAngles{0, 0, 0};    // x: their pitch at start
    Vector3d<double> orientation{0, 0, 0};  // the mount's turns about X, Y, Z; y is also the first yaw
    int32_t reserved = 0;
};

// A plain component of a ship: 32 bytes in a record.
struct ComponentPlacement {
    static constexpr unsigned OFFSET_COMPONENT_TYPE = 0;
    static constexpr unsigned OFFSET_POSITION = 8;
    static constexpr unsigned RECORD_SIZE = 32;
    static constexpr int DEFAULT_COMPONENT_TYPE = 29;

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;

    int32_t componentType = DEFAULT_COMPONENT_TYPE; // exact type of a ship component
    Vector3d<double> position{0, 0, 0};
};

class ShipDefinition : public MoveableDefinition {
public:
    static constexpr int MAX_GUN_PLACEMENTS = 24;
    static constexpr int MAX_COMPONENTS = 4;
    static constexpr int NUM_COCKPIT_SOUNDS = 4;
    // The cockpit sound entries the player's controller plays.
    static constexpr int COCKPIT_SOUND = 0;
    static constexpr int TARGET_WARNING_SOUND = 3;

    static constexpr unsigned OFFSET_OFFSET_VECTOR = 8216;
    static constexpr unsigned OFFSET_RESERVED_FLAG = 8240;
    static constexpr unsigned OFFSET_RESERVED_WORDS = 8248;
    static constexpr unsigned OFFSET_NUM_GUN_PLACEMENTS = 8264;
    static constexpr unsigned OFFSET_NUM_COMPONENTS = 8268;
    static constexpr unsigned OFFSET_GUN_PLACEMENTS = 8272;
    static constexpr unsigned OFFSET_COMPONENTS = 12688;
    static constexpr unsigned OFFSET_COCKPIT_SOUNDS = 12816;
    static constexpr unsigned RECORD_SIZE = 12832;
    static_assert(OFFSET_OFFSET_VECTOR == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_GUN_PLACEMENTS + MAX_GUN_PLACEMENTS * GunPlacement::RECORD_SIZE == OFFSET_COMPONENTS);
    static_assert(OFFSET_COMPONENTS + MAX_COMPONENTS * ComponentPlacement::RECORD_SIZE == OFFSET_COCKPIT_SOUNDS);
    static_assert(OFFSET_COCKPIT_SOUNDS + NUM_COCKPIT_SOUNDS * 4 == RECORD_SIZE);

    ShipDefinition(int exactType, int definitionId);

    // Every ship class has its own record size.
    unsigned GetSize() const override = 0;
    // Copies every placement and component entry, whatever the counts say;
    // counts outside their tables stop the start.
    void CopyFrom(const RecordReader& data) override;
    // A ship counts as a ship whatever the file says.
    void Prepare() override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    int GetCockpitSound(int entry) const { return cockpitSounds[entry]; }

    // The player's view offset: the local player's ship answers it for the
    // hyperspace vortex's heads-up.
    Vector3d<double> offsetVector{0, 0, 0};
    uint8_t reservedFlag = 0;
    int32_t reservedWords[4] = {0, 0, 0, 0};
    int32_t numGunPlacements = 0;
    int32_t numComponents = 0;
    GunPlacement gunPlacements[MAX_GUN_PLACEMENTS];
    ComponentPlacement components[MAX_COMPONENTS];
    // 2D sound ids, -1 for none: entry 0 the cockpit's, entry 3 the target
    // lock warning; 1 and 2 are carried only.
    int32_t cockpitSounds[NUM_COCKPIT_SOUNDS] = {-1, -1, -1, -1};
};

// The definition of a ship's plain component: it turns steadily by its spin.
class ShipComponentDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_SPIN = 8216;
    static constexpr unsigned OFFSET_SECOND_VECTOR = 8240;
    static constexpr unsigned RECORD_SIZE = 8264;
    static_assert(OFFSET_SPIN == MoveableDefinition::RECORD_SIZE);
    static_assert(OFFSET_SECOND_VECTOR + 24 == RECORD_SIZE);

    ShipComponentDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Cleanup(int /*argument*/) override {}
    void WriteRecord(RecordWriter& record) const override;

    // Degrees per cycle about the component's own X, Y and Z axes.
    Vector3d<double> spin{0, 0, 0};
    Vector3d<double> secondVector{0, 0, 0};
};

// A count of table entries read from objects.def at `offset`: one outside 0
// and `limit` stops the start, naming the type and what it counts (`what`).
int32_t CheckedDefinitionCount(const RecordReader& data, unsigned offset, int32_t limit, int exactType,
                               const char* what);

// The definition of an exact type as the class a caller needs. A type whose
// definition is missing or of another class is a clear error naming both
// (the start or the game stops), never an unchecked cast.
[[noreturn]] void RefuseDefinitionClass(int exactType, const char* className);

template <class Definition>
const Definition& DefinitionAs(int exactType, const char* className) {
    const auto* def = dynamic_cast<const Definition*>(ObjectDatabase::FindObjectDefinition(exactType));
    if (def == nullptr)
        RefuseDefinitionClass(exactType, className);
    return *def;
}

inline const ShipDefinition& ShipDefinitionOf(int exactType) {
    return DefinitionAs<ShipDefinition>(exactType, "ShipDefinition");
}
inline const ShipComponentDefinition& ShipComponentDefinitionOf(int exactType) {
    return DefinitionAs<ShipComponentDefinition>(exactType, "ShipComponentDefinition");
}
