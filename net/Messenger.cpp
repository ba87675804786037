/*
 * Holds the two program-wide pointers of the cycle exchange: the messenger, which is made and
 * deleted here, and the installed exchange, which is only pointed at and whose presence alone
 * makes the network count as active.
 */
#include "net/Messenger.h"

#include <new>

#include "foundation/Assert.h"
#include "net/ActionExchange.h"
#include "net/MultiMessenger.h"

Messenger* Messenger::messenger = nullptr;

namespace {
ActionExchange* installedExchange = nullptr;
}

Messenger* Messenger::Create(int universeCount1) {
    ASSERT(universeCount1 > 0 && universeCount1 < MAX_PLAYERS);
    ASSERT(messenger == NULL);
    messenger = new (std::nothrow) MultiMessenger(universeCount1, CYCLE_DELAY);
    return messenger;
}

void Messenger::Destroy() {
    delete messenger;
    // Nulled so that Create's assertion passes for the next game and InstancePtr reports none.
    messenger = nullptr;
}

Messenger& Messenger::Instance() {
    ASSERT(messenger != NULL);
    return *messenger;
}

Messenger::Messenger(int universeCount) : universeCount(universeCount) {
    ASSERT(universeCount > 0 && universeCount < MAX_PLAYERS);
}

Messenger::~Messenger() = default;

void ActionExchange::Install(ActionExchange* exchange) { installedExchange = exchange; }

ActionExchange* ActionExchange::Installed() { return installedExchange; }

bool IsNetworkActive() { return installedExchange != nullptr; }
