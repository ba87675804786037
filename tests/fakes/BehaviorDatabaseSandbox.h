#pragma once
// Tests register behaviour prototypes of their own. While a sandbox lives
// the behaviour database is empty and inactive (no prototypes, empty master
// lists, no universe copies); when it ends, the program's own registrations
// and copies are back.
#include <memory>

class AIBehaviorDatabaseTestAccess {
public:
    AIBehaviorDatabaseTestAccess();
    ~AIBehaviorDatabaseTestAccess();
    AIBehaviorDatabaseTestAccess(const AIBehaviorDatabaseTestAccess&) = delete;
    AIBehaviorDatabaseTestAccess& operator=(const AIBehaviorDatabaseTestAccess&) = delete;

    // Opens registration again (as if no selection had happened yet).
    static void Reopen();

private:
    struct Snapshot;
    std::unique_ptr<Snapshot> saved;
};

using BehaviorDatabaseSandbox = AIBehaviorDatabaseTestAccess;
