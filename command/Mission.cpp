/*
 * Tracks which stage a mission is in and how long that stage has lasted, and rebuilds missions by
 * type through a registry. Time comes from the universe's game cycles, not from a wall clock.
 * SetStage raises a flag that IsNewStage reports once, while the stage time runs on until
 * ResetStageTime restarts it. RegisterMissions has to run before a test mission is created: a type
 * without a creator gives null from a data record and is refused from a buffer.
 */
#include "command/Mission.h"

#include <string>

#include "command/TestMission.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

namespace {

// Spells out the condition in ValidType for the assertion text; the two have to change together.
const char* const TYPE_RANGE = "type > INVALID_MISSION_TYPE && type < NUMBER_OF_MISSION_TYPES";

bool ValidType(int type) { return type > INVALID_MISSION_TYPE && type < NUMBER_OF_MISSION_TYPES; }

// Callers continue without a return statement, so both ways out must leave for good: an exception
// for a checked buffer, a fatal stop for any other.
[[noreturn]] void RefuseMission(DataBuffer* buffer, const std::string& what) {
    if (buffer->IsChecked())
        throw DataBufferError(what);
    ReleaseFatal("Corrupt mission record: %s", what.c_str());
}

template <class T>
T ReadItem(DataBuffer* buffer, const char* what) {
    // sizeof(T) has to match the width that Write used for the item. With two bytes left, a
    // uint32_t is refused but a uint8_t can still be read.
    if (buffer->IsReading() && buffer->StoredDataSize() - buffer->DataRead() < sizeof(T))
        RefuseMission(buffer, std::string("a mission record ends before its ") + what);
    T value{};
    buffer->Read(value);
    return value;
}

} // namespace

MissionCreator* Mission::registeredCreators[NUMBER_OF_MISSION_TYPES] = {};

// Without a universe, or with a negative cycle, the clock reads 0. Fractions are dropped: cycle 3
// gives 3000 / 16 = 187. A 32-bit product would already overflow at cycle 4294968, about three
// days in.
uint32_t Mission::SimulationMilliseconds() {
    const PlayerUniverse* universe = TheCurrentUniversePtr();
    const int cycle = universe ? universe->GameCycle() : 0;
    // 16 cycles a second; the product is taken in 64 bits and wraps like a
    // millisecond clock.
    return uint32_t(uint64_t(uint32_t(cycle < 0 ? 0 : cycle)) * 1000u / 16u);
}

// The flag starts out true, so the opening stage is reported as new like any later one.
Mission::Mission(const MissionData& data)
    : type(data.type), stage(data.stage), newStage(true), storyId(data.storyId),
      stageStartTime(SimulationMilliseconds()) {
    ASSERT_AS(type != INVALID_MISSION_TYPE, "type != INVALID_MISSION_TYPE");
    ASSERT_AS(storyId != nullId, "storyId != nullId");
    ASSERT_AS(stage != INVALID_MISSION_STAGE, "stage != INVALID_MISSION_STAGE");
}

Mission::Mission(DataBuffer* buffer) {
    type = ReadItem<int32_t>(buffer, "type");
    if (!ValidType(type))
        RefuseMission(buffer, "mission type " + std::to_string(type));
    stage = ReadItem<int32_t>(buffer, "stage");
    if (stage < 0)
        RefuseMission(buffer, "mission stage " + std::to_string(stage));
    const uint8_t flag = ReadItem<uint8_t>(buffer, "stage flag");
    if (flag > 1)
        RefuseMission(buffer, "mission stage flag " + std::to_string(flag));
    newStage = flag != 0;
    storyId = ReadItem<ObjId>(buffer, "story");
    const uint32_t elapsed = ReadItem<uint32_t>(buffer, "stage time");
    // Records hold the elapsed time because the clock may differ after loading. If 2500 ms were
    // saved and the clock now reads 1000, the start wraps to 4294965796, and GetStageTime's
    // unsigned subtraction still gives 2500 ms, or 2.5 seconds.
    stageStartTime = SimulationMilliseconds() - elapsed;
}

void Mission::Write(DataBuffer* buffer) const {
    buffer->Write(type, 4);
    buffer->Write(stage, 4);
    // Saves the flag as it stands, so a stage that nobody has asked about yet is still new after
    // loading.
    buffer->WriteChar(newStage ? 1 : 0, 1);
    buffer->Write(storyId, 4);
    buffer->Write(uint32_t(SimulationMilliseconds() - stageStartTime), 4);
}

// Asking clears the flag: a second call in the same stage gets false, so a caller that needs the
// answer twice must keep it.
bool Mission::IsNewStage() {
    if (!newStage)
        return false;
    newStage = false;
    return true;
}

double Mission::GetStageTime() const {
    // Unsigned first, so a wrap of the clock still gives the true time.
    const uint32_t elapsed = SimulationMilliseconds() - stageStartTime;
    return double(uint64_t(elapsed)) * 0.001;
}

void Mission::ResetStageTime() { stageStartTime = SimulationMilliseconds(); }

// From stage 2, a call with 5 succeeds and a later call with 3 changes nothing, the flag included.
// The stage time is not restarted here; that takes a separate ResetStageTime.
void Mission::SetStage(int _stage) {
    ASSERT_AS(_stage != stage, "_stage != stage");
    ASSERT_AS(_stage > stage, "_stage > stage");
    // Stages only move forward, even after a check that let the call go on.
    if (_stage <= stage)
        return;
    stage = _stage;
    newStage = true;
}

// The table keeps the bare pointer, so the creator has to outlive every use of the registry.
void Mission::RegisterCreator(MissionCreator* _creator) {
    ASSERT_AS(_creator, "_creator");
    if (!_creator)
        return;
    const int type = _creator->GetType();
    ASSERT_AS(ValidType(type), TYPE_RANGE);
    if (!ValidType(type))
        return;
    ASSERT_AS(registeredCreators[type] == nullptr, "registeredCreators[type] == NULL");
    registeredCreators[type] = _creator;
}

// The range test comes first and guards the index; the factory functions rely on this for any type
// number.
bool Mission::HasCreator(int type) { return ValidType(type) && registeredCreators[type] != nullptr; }

Mission* Mission::CreateFromData(const MissionData* _data) {
    ASSERT_AS(_data, "_data");
    if (!_data)
        return nullptr;
    const int type = _data->type;
    ASSERT_AS(ValidType(type), TYPE_RANGE);
    ASSERT_AS(HasCreator(type), "registeredCreators[type]");
    return HasCreator(type) ? registeredCreators[type]->CreateFromData(_data) : nullptr;
}

Mission* Mission::CreateFromBuffer(DataBuffer* _buffer) {
    ASSERT_AS(_buffer, "_buffer");
    if (!_buffer)
        return nullptr;
    // Peek needs four bytes, so a shorter remainder is refused before it is tried.
    if (_buffer->IsReading() && _buffer->StoredDataSize() - _buffer->DataRead() < 4)
        RefuseMission(_buffer, "a mission record without its type");
    const int32_t type = _buffer->Peek<int32_t>();
    // A type from a saved game or a recording: one without a creator is
    // refused, never used to index the table.
    if (!HasCreator(type))
        RefuseMission(_buffer, "mission type " + std::to_string(type));
    return registeredCreators[type]->CreateFromBuffer(_buffer);
}

Mission* Mission::Duplicate(const Mission* _mission) {
    ASSERT_AS(_mission, "_directive");
    if (!_mission)
        return nullptr;
    const int type = _mission->GetType();
    ASSERT_AS(ValidType(type), TYPE_RANGE);
    ASSERT_AS(HasCreator(type), "registeredCreators[type]");
    return HasCreator(type) ? registeredCreators[type]->Duplicate(_mission) : nullptr;
}

template <class MISSION_TYPE, class MISSION_DATA_TYPE>
Mission* MissionCreatorTemplate<MISSION_TYPE, MISSION_DATA_TYPE>::CreateFromData(const MissionData* _data) const {
    ASSERT_AS(_data, "_data");
    // Tests the pointer again because the check above may let a null through. The cast then turns
    // null into null, and the function returns null without reading the record.
    ASSERT_AS(_data && _data->type == GetType(), "_data->type == GetType()");
    const auto* data = dynamic_cast<const MISSION_DATA_TYPE*>(_data);
    ASSERT_AS(data, "dynamic_cast<MISSION_DATA_TYPE*>(_data)");
    return data && data->type == GetType() ? new MISSION_TYPE(*data) : nullptr;
}

template <class MISSION_TYPE, class MISSION_DATA_TYPE>
Mission* MissionCreatorTemplate<MISSION_TYPE, MISSION_DATA_TYPE>::Duplicate(const Mission* _mission) const {
    ASSERT_AS(_mission, "_directive");
    ASSERT_AS(_mission && _mission->GetType() == GetType(), "_directive->GetType() == GetType()");
    const auto* mission = dynamic_cast<const MISSION_TYPE*>(_mission);
    ASSERT_AS(mission, "dynamic_cast<const MISSION_TYPE*>(_directive)");
    // Both the class and the type number must match before the copy constructor runs.
    return mission && mission->GetType() == GetType() ? new MISSION_TYPE(*mission) : nullptr;
}

void RegisterMissions() {
    // Static because the registry keeps its address. It is constructed on the first call, and the
    // test below keeps repeated calls from registering it again.
    static MissionCreatorTemplate<TestMission, TestMissionData> testMissionCreator(TEST_MISSION_TYPE);
    if (!Mission::HasCreator(TEST_MISSION_TYPE))
        Mission::RegisterCreator(&testMissionCreator);
}
