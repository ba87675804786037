/*
 * Builds the static prototypes and definitions of the six commander classes, and holds the bodies
 * that the header only declares: entering a commander into the current universe, the story's
 * choice about its controller and the captain's own test of subordinates.
 */
#include "command/Commanders.h"

#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

namespace {

Story storyPrototype(STORY_OBJECT_CLASS);
Faction factionPrototype(FACTION_CLASS);
BattleGroup battleGroupPrototype(BATTLEGROUP_CLASS);
TaskGroup taskGroupPrototype(TASKGROUP_CLASS);
Captain captainPrototype(CAPTAIN_CLASS);
Squadron squadronPrototype(SQUADRON_CLASS);

StoryDefinition storyDefinition(STORY_EXACT_TYPE, 881002);
FactionDefinition factionDefinition(FACTION_EXACT_TYPE, 720020);
BattleGroupDefinition battleGroupDefinition(BATTLE_GROUP_EXACT_TYPE, 701000);
TaskGroupDefinition taskGroupDefinition(TASK_GROUP_EXACT_TYPE, 889000);
CaptainDefinition captainDefinition(CAPTAIN_EXACT_TYPE, 720000);
SquadronDefinition squadronDefinition(SQUADRON_EXACT_TYPE, 880000);

} // namespace

void EnterCommander(NonLocationThing* commander) { TheCurrentUniverse().AddNonLocationObject(commander); }

// Hides the template's version, which always returns true; CreateFromInitialState calls it through
// Self, so this one is found. With no multiverse at all the answer is still true.
bool Story::WantsController() {
    const Multiverse* world = TheMultiversePtr();
    return !(world && world->IsNetworked());
}

bool Captain::IsValidSubordinate(const AbstractThing* _abstractThing) const {
    ASSERT(_abstractThing != NULL);
    if (_abstractThing == nullptr)
        return false;
    // As for any superior: a thing of no defined type serves under nobody.
    const ObjectDefinition* candidate = ObjectDatabase::FindObjectDefinition(_abstractThing->GetExactType());
    if (!candidate)
        return false;
    const int objectClass = candidate->objectClass;
    return objectClass == MERIDANE_STATION_CLASS || objectClass == CAPITAL_SHIP_CLASS || objectClass == SQUADRON_CLASS;
}
