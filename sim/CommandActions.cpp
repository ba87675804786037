/*
 * Delivers messages to things and updates a superior's goals and subordinate table. Create turns a
 * parameter record into an action that holds the message object, and Execute looks the receiver up
 * by id, so the lookup happens when the action runs and not when it is made. Execute returns true
 * after delivery and false when the receiver is gone; either way the object stays with the action
 * until its destructor. Actions on a superior go through FindSuperior, which adds a type assertion
 * to FindReceiver's lookup.
 */
#include "sim/CommandActions.h"

#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/SuperiorThing.h"

namespace {

// The receiver of a message may be gone by the time the action runs: a
// peer's universe runs the action cycles after the sender's did. Such a
// message is dropped with a trace line in every universe alike.
AbstractThing* FindReceiver(PlayerUniverse* universe, const ObjId& id, const char* who) {
    AbstractThing* thing = nullptr;
    if (!universe->GetPointer(id, &thing) || !thing) {
        Trace(0, "%s: Receiver %d not found\n", who, id.Value());
        return nullptr;
    }
    return thing;
}

// Null means only that the receiver is missing. The id must name a SuperiorThing, because the
// static cast relies on the assertion alone.
SuperiorThing* FindSuperior(PlayerUniverse* universe, const ObjId& id, const char* who) {
    AbstractThing* thing = FindReceiver(universe, id, who);
    if (!thing)
        return nullptr;
    ASSERT(dynamic_cast<SuperiorThing*>(thing));
    return static_cast<SuperiorThing*>(thing);
}

// Built from a type alone, these hold null pointers and an empty goal list, so their destructors
// free nothing. Create reads only the record passed in, not the prototype's own fields.
InternalGameEventAction internalGameEventPrototype(INTERNAL_GAME_EVENT_ACTION_TYPE);
SendDirectiveAction sendDirectivePrototype(SEND_DIRECTIVE_ACTION_TYPE);
SendReportAction sendReportPrototype(SEND_REPORT_ACTION_TYPE);
ReplaceGoalsAction replaceGoalsPrototype(REPLACE_GOALS_ACTION_TYPE);
UpdateSubordinateEntryAction updateSubordinateEntryPrototype(UPDATE_SUBORDINATE_ENTRY_ACTION_TYPE);

} // namespace

// ---- Internal game event. ----

InternalGameEventAction::InternalGameEventAction(const GameEventActionInfo& info)
    : InternalAction(info), toId(info.toId), fromId(info.fromId) {
    ASSERT(info.event);
    ASSERT(dynamic_cast<InternalGameEvent*>(info.event));
    // The record deletes its event in its own destructor, so the action needs a copy; sharing the
    // pointer would delete the event twice.
    gameEvent = info.event->Clone();
}

InternalGameEventAction::~InternalGameEventAction() { delete gameEvent; }

Action* InternalGameEventAction::Create(const ActionInfo& info) const {
    ASSERT(dynamic_cast<const GameEventActionInfo*>(&info));
    return new InternalGameEventAction(static_cast<const GameEventActionInfo&>(info));
}

bool InternalGameEventAction::Execute(PlayerUniverse* universe) {
    ASSERT(universe != NULL);
    // The located lookup may only be asked of located things' ids.
    AbstractThing* root = nullptr;
    LocationThing* target = nullptr;
    // The tests stop at the first failure, so the located lookup is reached only once the thing is
    // known to be a LocationThing. A null root fails the dynamic_cast and ends here too.
    if (!universe->GetPointer(toId, &root) || !dynamic_cast<LocationThing*>(root) ||
        !universe->GetPointer(toId, &target) || !target) {
        Trace(0, "IGEA: Target for Game Event not found\n");
        return false;
    }
    ASSERT(gameEvent != NULL);
    target->ReceiveGameEvent(gameEvent, fromId);
    return true;
}

// ---- Directive. ----

SendDirectiveAction::SendDirectiveAction(const SendDirectiveInfo& info)
    : InternalAction(info), directive(info.directive), toId(info.toId) {
    ASSERT(toId != nullId);
    ASSERT(directive != NULL);
}

SendDirectiveAction::~SendDirectiveAction() { delete directive; }

Action* SendDirectiveAction::Create(const ActionInfo& info) const {
    // The record must be of the class that belongs to this action type, since the cast below does
    // no check itself.
    ASSERT(dynamic_cast<const SendDirectiveInfo*>(&info));
    return new SendDirectiveAction(static_cast<const SendDirectiveInfo&>(info));
}

bool SendDirectiveAction::Execute(PlayerUniverse* universe) {
    AbstractThing* thing = FindReceiver(universe, toId, "SDA");
    if (!thing)
        return false;
    thing->ReceiveDirective(directive);
    return true;
}

// ---- Report. ----

SendReportAction::SendReportAction(const SendReportInfo& info)
    : InternalAction(info), report(info.report), toId(info.toId) {
    ASSERT(toId != nullId);
    ASSERT(report != NULL);
}

SendReportAction::~SendReportAction() { delete report; }

// The report is given up by the caller whatever the outcome, so it must not be used after a null
// result. It must not be null, as its flag is read first; a null owner is allowed and is tested
// before its superior's id is read.
Action* ReportToSuperiorAction(Report* report, const AbstractThing* owner) {
    if (!report->IsForwardedToSuperior() || !owner || owner->GetSuperiorId() == nullId) {
        delete report;
        return nullptr;
    }
    const SendReportInfo info(report, owner->GetSuperiorId());
    return ObjectDatabase::CreateAction(SEND_REPORT_ACTION_TYPE, info);
}

Action* SendReportAction::Create(const ActionInfo& info) const {
    ASSERT(dynamic_cast<const SendReportInfo*>(&info));
    return new SendReportAction(static_cast<const SendReportInfo&>(info));
}

bool SendReportAction::Execute(PlayerUniverse* universe) {
    AbstractThing* thing = FindReceiver(universe, toId, "SRA");
    if (!thing)
        return false;
    thing->ReceiveReport(report);
    return true;
}

// ---- Replace goals. ----

ReplaceGoalsAction::ReplaceGoalsAction(const ReplaceGoalsInfo& info)
    : InternalAction(info), superiorId(info.superiorId), goals(info.goals) {
    ASSERT(superiorId != nullId);
}

ReplaceGoalsAction::~ReplaceGoalsAction() {
    // The commander holds duplicates, so deleting these leaves its goals intact.
    for (Goal* goal : goals)
        delete goal;
}

Action* ReplaceGoalsAction::Create(const ActionInfo& info) const {
    ASSERT(dynamic_cast<const ReplaceGoalsInfo*>(&info));
    return new ReplaceGoalsAction(static_cast<const ReplaceGoalsInfo&>(info));
}

bool ReplaceGoalsAction::Execute(PlayerUniverse* universe) {
    SuperiorThing* superior = FindSuperior(universe, superiorId, "RGA");
    if (!superior)
        return false;
    // The old goals go first, so the new list replaces them instead of adding to them; an empty
    // list leaves the commander with none.
    superior->DeleteGoals();
    for (const Goal* goal : goals)
        superior->AddGoal(Goal::Duplicate(goal));
    return true;
}

// ---- Update subordinate entry. ----

UpdateSubordinateEntryAction::UpdateSubordinateEntryAction(const UpdateSubordinateEntryInfo& info)
    : InternalAction(info), superiorId(info.superiorId), entry(info.entry) {
    ASSERT(superiorId != nullId);
    ASSERT(entry != NULL);
}

UpdateSubordinateEntryAction::~UpdateSubordinateEntryAction() { delete entry; }

Action* UpdateSubordinateEntryAction::Create(const ActionInfo& info) const {
    ASSERT(dynamic_cast<const UpdateSubordinateEntryInfo*>(&info));
    return new UpdateSubordinateEntryAction(static_cast<const UpdateSubordinateEntryInfo&>(info));
}

bool UpdateSubordinateEntryAction::Execute(PlayerUniverse* universe) {
    SuperiorThing* superior = FindSuperior(universe, superiorId, "USEA");
    if (!superior)
        return false;
    // The subordinate may have left the table (destroyed) since the entry
    // was posted.
    if (superior->FindSubordinate(entry->GetSubordinateId()) < 0) {
        Trace(0, "USEA: Subordinate %d not in the table of %d\n", entry->GetSubordinateId().Value(), superiorId.Value());
        return false;
    }
    superior->UpdateSubordinateEntry(*entry);
    return true;
}
