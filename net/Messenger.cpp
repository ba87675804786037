#include "net/Messenger.h"

#include "foundation/Assert.h"
#include "sim/Action.h"

namespace {
Messenger* theMessenger = nullptr;
constexpr int MULTI_PLAYER_CYCLE_DELAY = 8;
} // namespace

void Messenger::Create(int numPlayers) {
    ASSERT(numPlayers >= 1 && numPlayers < 16);
    Destroy();
    theMessenger = new Messenger(MULTI_PLAYER_CYCLE_DELAY);
}

void Messenger::Destroy() {
    delete theMessenger;
    theMessenger = nullptr;
}

Messenger::Messenger(int cycleDelay) : cycleDelay(cycleDelay) {}

Messenger::~Messenger() = default;

void Messenger::SendAction(Action* action) {
    ASSERT(action);
    pending.emplace_back(action);
}

void Messenger::ClearPendingActions() { pending.clear(); }

Messenger& TheMessenger() {
    ASSERT(theMessenger);
    return *theMessenger;
}
