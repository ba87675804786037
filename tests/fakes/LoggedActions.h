#pragma once
// Actions for tests of the lock-step machinery: each run is logged (which
// universe ran it, at which of its cycles) and leaves a mark in the universe
// (a kill in its owner's record), so that world checksums see it.
#include <cstdint>
#include <vector>

#include "foundation/DataBuffer.h"
#include "sim/Action.h"
#include "sim/PlayerUniverse.h"

struct ActionRun {
    int universe;
    int cycle;
    int tag;
    bool operator==(const ActionRun&) const = default;
};

inline std::vector<ActionRun>& LoggedRuns() {
    static std::vector<ActionRun> runs;
    return runs;
}

class TaggedInfo : public ActionInfo {
public:
    TaggedInfo(int type, int tag) : ActionInfo(type), tag(tag) {}
    int32_t tag;
};

inline bool LogRun(PlayerUniverse* universe, int tag) {
    LoggedRuns().push_back({universe->GetPlayerNum(), universe->GameCycle(), tag});
    universe->GetOwnerPlayer().RecordKill(tag % universe->GetPlayerCount());
    return true;
}

class LoggedInternalAction : public InternalAction {
public:
    explicit LoggedInternalAction(ActionType type) : InternalAction(type) {}
    explicit LoggedInternalAction(const TaggedInfo& info) : InternalAction(info), tag(info.tag) {}
    LoggedInternalAction(const ActionInfo& info, int tag) : InternalAction(info), tag(tag) {}
    // The game's own code can file this type with its real record (a
    // destroy from a controller): logged as tag 0.
    Action* Create(const ActionInfo& info) const override {
        const auto* tagged = dynamic_cast<const TaggedInfo*>(&info);
        return new LoggedInternalAction(info, tagged ? tagged->tag : 0);
    }
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse* universe) override { return LogRun(universe, tag); }

    int32_t tag = 0;
};

class LoggedSendableAction : public SendableAction {
public:
    explicit LoggedSendableAction(ActionType type) : SendableAction(type) {}
    explicit LoggedSendableAction(const TaggedInfo& info) : SendableAction(info), tag(info.tag) {}
    explicit LoggedSendableAction(DataBuffer* buffer) : SendableAction(buffer) { buffer->Read(tag); }
    // Real records of this type (a ship's verification) are logged as tag 0.
    Action* Create(const ActionInfo& info) const override {
        const auto* tagged = dynamic_cast<const TaggedInfo*>(&info);
        return tagged ? new LoggedSendableAction(*tagged) : new LoggedSendableAction(TaggedInfo(info.type, 0));
    }
    SendableAction* Create(DataBuffer* buffer) const override { return new LoggedSendableAction(buffer); }
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse* universe) override { return LogRun(universe, tag); }
    void Write(DataBuffer* buffer) const override {
        WriteType(buffer);
        buffer->Write(tag, 4);
    }

    int32_t tag = 0;
};
