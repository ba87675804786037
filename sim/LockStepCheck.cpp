/*
 * Keeps the state of one game's lockstep failure: three atomic flags and, under a mutex, the text
 * of the first finding. FoundParting sets the parted flag and may make a notice due, which stays
 * due until NoticeSent; HeardNotice sets the parted flag and the heard flag. Reset must run
 * between games, as nothing else clears the findings.
 */
#include "sim/LockStepCheck.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "foundation/Trace.h"
#include "foundation/DataBuffer.h"
#include "sim/SendableActions.h"

namespace {

std::atomic<bool> parted{false};
std::atomic<bool> heard{false};
std::atomic<bool> noticeDue{false};
std::mutex whyLock;
std::string why;

// The first text wins: later findings are dropped until Reset empties it.
void Note(const char* text) {
    std::lock_guard<std::mutex> hold(whyLock);
    if (why.empty())
        why = text;
}

} // namespace

void LockStepCheck::Reset() {
    parted = false;
    heard = false;
    noticeDue = false;
    std::lock_guard<std::mutex> hold(whyLock);
    why.clear();
}

void LockStepCheck::FoundParting(int universe, int cycle, int objectNumber) {
    char text[160];
    std::snprintf(text, sizeof text, "this program's copy of universe %d parted at cycle %d (thing %d is not where "
                  "its owner's program put it)", universe, cycle, objectNumber);
    // exchange returns the old value, so repeated partings log once and raise one notice. A
    // parting found after HeardNotice raises none, because that call has already set the flag.
    if (!parted.exchange(true)) {
        noticeDue = true;
        Trace(TRACE_ALWAYS, "LOCKSTEP: universe %d parted at cycle %d (thing %d)\n", universe, cycle, objectNumber);
        DebugTrace("LOCKSTEP: %s\n", text);
        Dump("LOCKSTEP: %s\n", text);
    }
    Note(text);
}

void LockStepCheck::HeardNotice(int player, int universe, int cycle) {
    char text[160];
    std::snprintf(text, sizeof text, "the program of player %d found its copy of the world parted (told in "
                  "universe %d at cycle %d)", player, universe, cycle);
    parted = true;
    // The test is on heard, not parted, so the first notice is logged even when this program had
    // found a parting itself.
    if (!heard.exchange(true)) {
        Trace(TRACE_ALWAYS, "LOCKSTEP: player %d's program found the worlds parted\n", player);
        DebugTrace("LOCKSTEP: %s\n", text);
        Dump("LOCKSTEP: %s\n", text);
    }
    Note(text);
}

bool LockStepCheck::Parted() { return parted; }

bool LockStepCheck::NoticeHeard() { return heard; }

bool LockStepCheck::NoticeDue() { return noticeDue; }

void LockStepCheck::NoticeSent() { noticeDue = false; }

// The fields must go in the order the action's constructor reads them: two bytes of type, two of
// object number, four of player. Rewind puts the reading position back at the start.
Action* LockStepCheck::MakeNotice(int player) {
    // Made as a peer's record is read: the verify's record, object number 0.
    DataBuffer record;
    const uint16_t type = VERIFY_OBJECT_ACTION_TYPE;
    const uint16_t noObject = 0;
    record.WriteData(&type, sizeof type);
    record.WriteData(&noObject, sizeof noObject);
    record.Write(uint32_t(player), 4);
    record.Rewind();
    return new VerifyObjectAction(&record);
}

std::string LockStepCheck::Why() {
    std::lock_guard<std::mutex> hold(whyLock);
    return why;
}
