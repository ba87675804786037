#pragma once
// Joining a session found by a scan as another program's player does: the
// session first, then a player of its own name.
#include <string>

#include "platform/dplay/Session.h"

// The layer's answer: the join's refusal, else the player's making.
inline dplay::Error JoinFoundWithPlayer(dplay::Session& machine, const dplay::ScannedSession& found,
                                        const std::string& name, dplay::PlayerId* id = nullptr) {
    const dplay::Error joined = machine.Join(found.desc.instance, "");
    if (joined != dplay::Error::Ok)
        return joined;
    dplay::PlayerId made = 0;
    const dplay::Error created = machine.CreatePlayer(name, {0, 0, 0, 0}, nullptr, &made);
    if (id)
        *id = made;
    return created;
}
