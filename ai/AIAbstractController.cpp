/*
 * Passes orders down the command tree and reports up it, one batch per think. Think runs the inner
 * think, then empties the directive queue and after it the report queue, both filled through the
 * base class. A meta-directive loses its first mission directive, which becomes goals, a
 * subordinate entry and a new-goals notice, and what remains of the chain travels on to that
 * subordinate. Results leave through PostAction as actions. An optional strategy is cloned, saved
 * and restored along with the base record.
 */
#include "ai/AIAbstractController.h"

#include <memory>
#include <string>
#include <vector>

#include "ai/AIRecordCheck.h"
#include "ai/AIStrategy.h"
#include "command/Commanders.h"
#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/Action.h"
#include "sim/ActionInfo.h"
#include "sim/CommandActions.h"
#include "world/ObjectDatabase.h"
#include "world/SuperiorThing.h"

AIAbstractController::AIAbstractController(int classType) : AIAbstractDataController(classType) {}

// The base copies the prototype's queues, but a strategy is not carried over: a controller made
// this way starts with none, unlike one made with CopyTag.
AIAbstractController::AIAbstractController(const AIAbstractController& prototype, AbstractThing* owner)
    : AIAbstractDataController(prototype, owner) {}

AIAbstractController::AIAbstractController(const AIAbstractController& source, AbstractThing* owner, CopyTag)
    : AIAbstractDataController(source, owner, COPY),
      currentStrategy(source.currentStrategy ? source.currentStrategy->Clone() : nullptr) {}

AIAbstractController::AIAbstractController(AbstractThing* owner, DataBuffer* buffer)
    : AIAbstractDataController(owner, buffer) {
    // Fields come back in the order Write puts them: base record, reserved word, one flag byte,
    // then the strategy if the flag is set.
    buffer->Read(reservedWord);
    uint8_t hasStrategy = 0;
    buffer->Read(hasStrategy);
    if (hasStrategy) {
        if (AIRecordBytesLeft(buffer) < 4)
            RefuseAIRecord(buffer, "a command controller's strategy without its type");
        // The type is peeked, not read, so it is still in the buffer when ReadStrategy takes over.
        // The check above makes sure that four bytes are there to peek at.
        const int32_t type = buffer->Peek<int32_t>();
        if (!ObjectDatabase::HasStrategy(type))
            RefuseAIRecord(buffer, "strategy type " + std::to_string(type) + " in a command controller record");
        currentStrategy.reset(ObjectDatabase::ReadStrategy(type, buffer));
    }
}

// Defined here because the header only forward-declares AIStrategy, and unique_ptr needs the
// complete type to delete it.
AIAbstractController::~AIAbstractController() = default;

void AIAbstractController::Write(DataBuffer* buffer) const {
    AIAbstractDataController::Write(buffer);
    buffer->Write(reservedWord, 4);
    buffer->WriteChar(currentStrategy ? 1 : 0, 1);
    if (currentStrategy)
        currentStrategy->Write(buffer);
}

// Command controllers are driven by directives and reports, so user input arriving at one of the
// three input methods is a caller's error and asserts.
void AIAbstractController::ProcessUserInput(const GenericInputEvent* /*input*/) { ASSERT_AS(false, "false"); }

void AIAbstractController::BeginUserInput() { ASSERT_AS(false, "false"); }

void AIAbstractController::EndUserInput() { ASSERT_AS(false, "false"); }

void AIAbstractController::PostAction(Action* action) { TheMessenger().SendAction(action); }

void AIAbstractController::Think() {
    // The two calls after this one are virtual, so a subclass that overrides either of them
    // changes what a think does without replacing Think.
    ThinkInner();
    ProcessDirectives();
    ProcessReports();
}

void AIAbstractController::ProcessDirectives() {
    while (Directive* directive = PopDirective()) {
        if (directive->GetType() == META_DIRECTIVE_TYPE) {
            ASSERT_AS(dynamic_cast<MetaDirective*>(directive), "dynamic_cast<MetaDirective*>(directive)");
            // Ownership moves with this call, so this branch must not delete the directive; the
            // other branch drops it unread.
            ProcessMetaDirective(directive);
        } else {
            delete directive;
        }
    }
}

void AIAbstractController::ProcessReports() {
    while (Report* report = PopReport())
        ForwardOrDelete(report);
}

void AIAbstractController::ForwardOrDelete(Report* report) {
    // Nothing is deleted here on either path: the helper takes the report over even when it
    // returns null, so callers must not touch the report after this call.
    if (Action* action = ReportToSuperiorAction(report, GetOwner()))
        PostAction(action);
}

SuperiorThing* AIAbstractController::GetSuperiorOwner() {
    AbstractThing* absThing = GetOwner();
    // A null owner also ends up here as null, since dynamic_cast passes null through; callers have
    // to check the result.
    auto* superior = dynamic_cast<SuperiorThing*>(absThing);
    ASSERT_AS(superior, "dynamic_cast<const SuperiorThing*>(absThing)");
    return superior;
}

void AIAbstractController::ProcessMetaDirective(Directive* _metaDirective) {
    ASSERT_AS(_metaDirective, "_metaDirective");
    // Owned here until handed on, so that a failed check leaks nothing.
    std::unique_ptr<Directive> owned(_metaDirective);
    auto* metaDirective = dynamic_cast<MetaDirective*>(_metaDirective);
    if (!metaDirective)
        return;
    ASSERT_AS(metaDirective->GetNumDirectives() > 0, "_metaDirective->GetNumDirectives() > 0");
    // Popping takes the first directive out of the chain, so the count tested at the end covers
    // the rest alone. From a chain of three, one is acted on here and two are forwarded.
    std::unique_ptr<Directive> first(metaDirective->PopDirective());
    ASSERT_AS(first, "missionDirective");
    auto* missionDirective = dynamic_cast<MissionDirective*>(first.get());
    AbstractThing* owner = GetOwner();
    // The order must be meant for this kind of commander; a mismatch means that the chain is out
    // of step with the levels of the tree.
    if (missionDirective && owner)
        ASSERT_AS(missionDirective->GetSuperiorType() == owner->GetExactType(),
                  "missionDirective->GetSuperiorType() == GetOwner()->GetExactType()");
    // False both for a directive of another kind and for a null subordinate id, so one test below
    // covers the two cases.
    const bool named = missionDirective && missionDirective->GetSubordinateId() != nullId;
    if (missionDirective)
        ASSERT_AS(named, "subordinateId != nullId");
    // A link that is no mission directive or names nobody is dropped with the
    // rest of the chain: its actions would be addressed to no one.
    if (!owner || !named)
        return;
    if (owner->GetExactType() == FORMATION_EXACT_TYPE)
        DebugTrace("AIAbstractController::ProcessMetaDirective[Formation]\n");
    const ObjId subordinateId = missionDirective->GetSubordinateId();

    // The goals and the entry likewise, until the actions take them over.
    std::vector<std::unique_ptr<Goal>> goals;
    auto entry = std::make_unique<SubordinateEntry>(subordinateId);
    for (int i = 0; i < missionDirective->GetNumGoals(); ++i) {
        std::unique_ptr<Goal> copy(Goal::Duplicate(missionDirective->GetGoal(i)));
        if (!copy)
            continue;
        // An entry holds at most three goals; a fourth would be written past it.
        if (entry->GetNumGoals() >= MAX_BLENDABLE_GOALS) {
            ASSERT_AS(false, "numGoals < MAX_BLENDABLE_GOALS");
            break;
        }
        goals.push_back(std::move(copy));
        // The entry stores positions in the goal list, not goals. Skipped copies take no position:
        // if the second of three fails, the others get 0 and 1.
        entry->AddGoal(int(goals.size()) - 1);
    }
    ReplaceGoalsInfo goalsInfo(owner->GetId());
    // The order is kept, because the entry's indexes point into this list.
    for (auto& goal : goals)
        goalsInfo.goals.push_back(goal.release());
    // Goals go first, then the entry that indexes them, then the notice that makes the subordinate
    // look at them. Posting the notice earlier would announce goals that are not yet in place.
    PostAction(ObjectDatabase::CreateAction(REPLACE_GOALS_ACTION_TYPE, goalsInfo));
    const UpdateSubordinateEntryInfo entryInfo(entry.release(), owner->GetId());
    PostAction(ObjectDatabase::CreateAction(UPDATE_SUBORDINATE_ENTRY_ACTION_TYPE, entryInfo));
    NewGoalsDirectiveData newGoalsData;
    const SendDirectiveInfo newGoals(Directive::CreateFromData(&newGoalsData), subordinateId);
    PostAction(ObjectDatabase::CreateAction(SEND_DIRECTIVE_ACTION_TYPE, newGoals));

    // The rest of the chain goes on to the subordinate; an empty one ends here.
    if (metaDirective->GetNumDirectives() > 0) {
        // The action carries the chain on, so the local owner must let go of it; without the
        // release it would be deleted twice.
        owned.release();
        const SendDirectiveInfo rest(metaDirective, subordinateId);
        PostAction(ObjectDatabase::CreateAction(SEND_DIRECTIVE_ACTION_TYPE, rest));
    }
}
