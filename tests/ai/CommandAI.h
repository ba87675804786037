#pragma once
// The command AI's controllers entered for the life of a test, and taken out
// again (with whatever held their places before) at its end. The
// program-wide sample schedule is left as it was found too: the commanders'
// controllers take slots of their own.
#include <memory>
#include <vector>

#include "ai/AICommandControllers.h"
#include "foundation/DataBuffer.h"
#include "tests/ai/ScriptedAI.h"

class CommandAIRegistered {
public:
    CommandAIRegistered() {
        BaseController::WriteSampleSchedule(&schedule);
        for (int type : TYPES)
            slots.push_back(std::make_unique<PrototypeSlot<BaseController>>(type));
        RegisterCommandControllers();
    }
    ~CommandAIRegistered() { BaseController::ReadSampleSchedule(&schedule); }
    CommandAIRegistered(const CommandAIRegistered&) = delete;
    CommandAIRegistered& operator=(const CommandAIRegistered&) = delete;

    static constexpr int TYPES[] = {AI_FORMATION_CONTROLLER_CLASS,  AI_SQUADRON_CONTROLLER_CLASS,
                                    AI_CAPTAIN_CONTROLLER_CLASS,    AI_TASKGROUP_CONTROLLER_CLASS,
                                    AI_BATTLEGROUP_CONTROLLER_CLASS, AI_FACTION_CONTROLLER_CLASS,
                                    AI_SINGLEPLAYER_STORY_CONTROLLER_CLASS};

private:
    DataBuffer schedule;
    std::vector<std::unique_ptr<PrototypeSlot<BaseController>>> slots;
};
