#pragma once
// A mission is a scenario written as code, run by the story's controller in
// a one-player game. It changes the world only by sending meta-directives to
// its story, keeps its progress as a stage number that only grows, and runs
// a stage's orders once, at the first update after the stage began.
//
// The stage timer counts simulation time (the game cycles of the current
// universe), never the wall clock: a recording plays back and a restored
// game goes on exactly as the original, and a paused game's timer stands.
// Missions are made by type number through a registry of creators, and are
// saved with the story's controller.
#include <cstdint>

#include "world/ObjId.h"

class DataBuffer;
class MetaDirective;
class MissionCreator;
class Report;

enum MissionType { INVALID_MISSION_TYPE = -1, TEST_MISSION_TYPE = 0, NUMBER_OF_MISSION_TYPES = 1 };

constexpr int32_t INVALID_MISSION_STAGE = -1;

struct MissionData {
    explicit MissionData(int type) : type(type) {}
    virtual ~MissionData() = default;
    int32_t type;
    int32_t stage = INVALID_MISSION_STAGE;
    ObjId storyId = nullId;
};

struct TestMissionData : MissionData {
    explicit TestMissionData(int type) : MissionData(type) {}
};

class Mission {
public:
    // The caller fills the record's stage and story first.
    explicit Mission(const MissionData& data);
    // Reads the five items of the mission part; the stage timer goes on from
    // the elapsed time written. A type, stage or flag that cannot be a
    // mission's refuses the record (an error on a checked buffer).
    explicit Mission(DataBuffer* buffer);
    Mission(const Mission&) = default;
    Mission& operator=(const Mission&) = delete;
    virtual ~Mission() = default;

    // Every concrete Write calls this body first.
    virtual void Write(DataBuffer* buffer) const = 0;
    virtual void ProcessReport(const Report& _report) = 0;
    virtual void Update() = 0;

    int GetType() const { return type; }
    int GetStage() const { return stage; }
    const ObjId& GetStoryId() const { return storyId; }
    // True once after each stage change (and after construction).
    bool IsNewStage();
    // Seconds of simulation time since the stage timer started.
    double GetStageTime() const;
    void ResetStageTime();

    static void RegisterCreator(MissionCreator* _creator);
    // Whether a type has a creator (a number that may come from outside).
    static bool HasCreator(int type);
    static Mission* CreateFromData(const MissionData* _data);
    // The type item is peeked here and read by the mission itself.
    static Mission* CreateFromBuffer(DataBuffer* _buffer);
    static Mission* Duplicate(const Mission* _mission);

    // The mission clock: milliseconds of simulation time, from the current
    // universe's game cycle (0 when there is none).
    static uint32_t SimulationMilliseconds();

protected:
    // Stages only move forward; any other change is refused.
    void SetStage(int _stage);
    // Hands the meta-directive to the story, through an action.
    void SendMetaDirective(MetaDirective* _metaDirective);

private:
    int32_t type;
    int32_t stage;
    bool newStage;
    ObjId storyId;
    uint32_t stageStartTime;

    static MissionCreator* registeredCreators[NUMBER_OF_MISSION_TYPES];
};

// Creators are long-lived objects, one per mission type.
class MissionCreator {
public:
    explicit MissionCreator(int type) : type(type) {}
    MissionCreator(const MissionCreator&) = delete;
    MissionCreator& operator=(const MissionCreator&) = delete;
    virtual Mission* CreateFromData(const MissionData* _data) const = 0;
    virtual Mission* CreateFromBuffer(DataBuffer* _buffer) const = 0;
    virtual Mission* Duplicate(const Mission* _mission) const = 0;
    int GetType() const { return type; }

protected:
    ~MissionCreator() = default;

private:
    int32_t type;
};

template <class MISSION_TYPE, class MISSION_DATA_TYPE>
class MissionCreatorTemplate final : public MissionCreator {
public:
    using MissionCreator::MissionCreator;
    Mission* CreateFromData(const MissionData* _data) const override;
    Mission* CreateFromBuffer(DataBuffer* _buffer) const override { return new MISSION_TYPE(_buffer); }
    Mission* Duplicate(const Mission* _mission) const override;
};

// Enters every mission type's creator once (later calls do nothing).
void RegisterMissions();
