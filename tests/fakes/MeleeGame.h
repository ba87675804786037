#pragma once
// A melee game for tests of the lock-step machinery: the messenger and the
// melee multiverse of n universes, started and installed, with logged actions
// registered for one internal and one sendable type. Cycles run as the
// simulation thread runs them. Everything is torn down and reset at the end.
#include <memory>

#include "net/MultiMessenger.h"
#include "sim/Multiverse.h"
#include "tests/fakes/LoggedActions.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"

class MeleeGame {
public:
    static constexpr ActionType INTERNAL_TYPE = DESTROY_OBJECT_ACTION_TYPE;
    static constexpr ActionType SENDABLE_TYPE = VERIFY_OBJECT_ACTION_TYPE;

    explicit MeleeGame(int numPlayers, int localPlayer = 0);
    ~MeleeGame();
    MeleeGame(const MeleeGame&) = delete;
    MeleeGame& operator=(const MeleeGame&) = delete;

    MultiverseMelee& world() { return *melee; }
    MultiMessenger& messenger() { return static_cast<MultiMessenger&>(TheMessenger()); }
    PlayerUniverse& Universe(int i) { return melee->GetUniverse(i); }
    int LocalCycle() { return melee->LocalUniverse().GameCycle(); }

    // One cycle of the simulation thread: Process, then unless MustWait the
    // update, generate and finish phases. False when it had to wait.
    bool RunCycle();
    // Files a decision of the local player (its external list, next cycle).
    void SendExternal(int tag);
    // Files an action of the simulation in universe u (its next cycle).
    void SendInternal(int u, int tag);

private:
    ObjectDatabaseSandbox sandbox;
    LoggedInternalAction internalPrototype{INTERNAL_TYPE};
    LoggedSendableAction sendablePrototype{SENDABLE_TYPE};
    MultiverseMelee* melee = nullptr;
};
