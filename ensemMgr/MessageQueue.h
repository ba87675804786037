#pragma once
// The messages received for the local player, oldest first, until the
// program asks for them (ReceiveMsg). Both session kinds fill one from their
// receive paths; the owner's lock guards it, as it guards the rest of the
// session's state.
#include <cstddef>
#include <deque>

#include "ensemMgr/Message.h"

namespace ensem {

class MessageQueue {
public:
    MessageQueue() = default;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Takes the message; it waits behind every earlier one.
    void Add(CMessage* message) { messages.push_back(message); }
    // The oldest message, or null; it leaves the queue (the caller owns it
    // then) unless only peeked at.
    CMessage* Next(bool peekOnly) {
        if (messages.empty())
            return nullptr;
        CMessage* oldest = messages.front();
        if (!peekOnly)
            messages.pop_front();
        return oldest;
    }
    size_t Size() const { return messages.size(); }
    // Deletes the messages nobody took; answers how many there were.
    size_t DeleteAll() {
        const size_t left = messages.size();
        for (CMessage* message : messages)
            delete message;
        messages.clear();
        return left;
    }

private:
    std::deque<CMessage*> messages;
};

} // namespace ensem
