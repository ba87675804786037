#pragma once
// The internal actions that carry messages between things and keep the
// command hierarchy's books, so that every universe receives the same message
// in the same cycle: an internal game event, a directive down the tree, a
// report up it, a commander's new goals and one subordinate's entry.
//
// The requester allocates the message object, points the record at it and
// makes the action; the action takes the object over (the game event it
// clones) and deletes it with itself. Every universe the action runs on
// hands the receiver the same object, so a receiver that keeps it copies it.
#include <vector>

#include "sim/Action.h"
#include "sim/GameEvent.h"

class AbstractThing;
class Goal;
class SubordinateEntry;

// ---- Parameter records. ----

// The goals become the action's: the record frees only its array.
class ReplaceGoalsInfo : public ActionInfo {
public:
    explicit ReplaceGoalsInfo(const ObjId& superiorId = nullId)
        : ActionInfo(REPLACE_GOALS_ACTION_TYPE), superiorId(superiorId) {}

    ObjId superiorId;
    std::vector<Goal*> goals;
};

// The entry becomes the action's.
class UpdateSubordinateEntryInfo : public ActionInfo {
public:
    UpdateSubordinateEntryInfo(SubordinateEntry* entry, const ObjId& superiorId)
        : ActionInfo(UPDATE_SUBORDINATE_ENTRY_ACTION_TYPE), entry(entry), superiorId(superiorId) {}

    SubordinateEntry* entry;
    ObjId superiorId;
};

// ---- Actions. ----

class InternalGameEventAction : public InternalAction {
public:
    explicit InternalGameEventAction(ActionType type) : InternalAction(type) {}
    explicit InternalGameEventAction(const GameEventActionInfo& info);
    ~InternalGameEventAction() override;

    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse* universe) override;

    GameEvent* gameEvent = nullptr;
    ObjId toId = nullId;
    ObjId fromId = nullId;
};

class SendDirectiveAction : public InternalAction {
public:
    explicit SendDirectiveAction(ActionType type) : InternalAction(type) {}
    explicit SendDirectiveAction(const SendDirectiveInfo& info);
    ~SendDirectiveAction() override;

    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return toId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

    Directive* directive = nullptr;
    ObjId toId = nullId;
};

class SendReportAction : public InternalAction {
public:
    explicit SendReportAction(ActionType type) : InternalAction(type) {}
    explicit SendReportAction(const SendReportInfo& info);
    ~SendReportAction() override;

    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return toId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

    Report* report = nullptr;
    ObjId toId = nullId;
};

// The action that takes a report flagged for the superior up to the owner's
// superior; null, with the report deleted, when it is not flagged or the
// owner has none.
Action* ReportToSuperiorAction(Report* report, const AbstractThing* owner);

// The commander gets duplicates of the action's goals; the action keeps its
// own until it is deleted.
class ReplaceGoalsAction : public InternalAction {
public:
    explicit ReplaceGoalsAction(ActionType type) : InternalAction(type) {}
    explicit ReplaceGoalsAction(const ReplaceGoalsInfo& info);
    ~ReplaceGoalsAction() override;

    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return superiorId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

    ObjId superiorId = nullId;
    std::vector<Goal*> goals;
};

class UpdateSubordinateEntryAction : public InternalAction {
public:
    explicit UpdateSubordinateEntryAction(ActionType type) : InternalAction(type) {}
    explicit UpdateSubordinateEntryAction(const UpdateSubordinateEntryInfo& info);
    ~UpdateSubordinateEntryAction() override;

    Action* Create(const ActionInfo& info) const override;
    int GetPlayerNum() const override { return superiorId.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

    ObjId superiorId = nullId;
    SubordinateEntry* entry = nullptr;
};
