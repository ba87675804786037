/*
 * Keeps the actions in flight in a sliding window of cycle slots, each with three lists per
 * universe: internal, external and immediate. The Send methods file actions into the slots, the
 * Get methods hand out iterators over them, and a slot's actions are deleted when it is recycled.
 * In each cycle ExchangeCycle comes first and files the other players' due packets;
 * CollectOutgoingActions comes last, packs the local player's decisions, advances the local cycle
 * and moves the window. Saving and restoring work on the same slots, so startOffset and
 * localGameCycle must agree throughout.
 */
#include "net/MultiMessenger.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/Trace.h"

#include <cstdio>
#include <filesystem>
#include "net/ActionExchange.h"
#include "net/GameRecording.h"
#include "objects/controllers/PhysicalController.h"
#include "platform/sys/Files.h"
#include "sim/Action.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SendableActions.h"
#include "sim/SimulationHooks.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"

namespace {

// What an empty list's iterator points at.
Action* const noActions[1] = {nullptr};

} // namespace

// --- UniverseActionArray -------------------------------------------------

void UniverseActionArray::Add(List& list, Action* action, int limit, const char* fullText) {
    // A full list refuses the action rather than grow past its limit.
    ASSERT_AS(int(list.actions.size()) != limit, fullText);
    // From here the list owns the action, and Clear deletes it. Growing may move the array an
    // iterator points into; the version, whose address each iterator is given, changes at the same
    // time.
    list.actions.push_back(action);
    list.version += 1;
}

// Once a cycle's internal list is closed, nothing more may be filed there until Clear opens the
// slot for another cycle.
void UniverseActionArray::AddInternal(Action* action) {
    ASSERT(!internalListDone);
    Add(internal, action, MAX_INTERNAL_ACTIONS, "internalActionCount != MAX_INTERNAL_ACTIONS");
}

void UniverseActionArray::AddExternal(Action* action) {
    ASSERT(!externalStateReceived);
    Add(external, action, MAX_EXTERNAL_ACTIONS, "externalActionCount != MAX_EXTERNAL_ACTIONS");
}

void UniverseActionArray::AddImmediate(Action* action) {
    Add(immediate, action, MAX_IMMEDIATE_ACTIONS, "immediateActionCount != MAX_IMMEDIATE_ACTIONS");
}

void UniverseActionArray::SetExternalStateReceived() {
    ASSERT(externalStateReceived == false);
    externalStateReceived = true;
}

// An empty vector's data() may be null, so an empty list lends the shared one-element array
// instead, with a count of 0.
ActionIterator UniverseActionArray::IteratorOf(const List& list) {
    return ActionIterator(&list.version, list.actions.empty() ? noActions : list.actions.data(),
                          int(list.actions.size()));
}

ActionIterator UniverseActionArray::GetInternalIterator() const { return IteratorOf(internal); }
ActionIterator UniverseActionArray::GetExternalIterator() const { return IteratorOf(external); }
ActionIterator UniverseActionArray::GetImmediateIterator() const { return IteratorOf(immediate); }

// Action pointers taken from this slot are dead afterwards. The flags go back too, or the recycled
// slot would refuse the actions of its new cycle.
void UniverseActionArray::Clear() {
    for (List* list : {&internal, &external, &immediate}) {
        for (Action* action : list->actions)
            delete action;
        list->actions.clear();
        list->version += 1;
    }
    externalStateReceived = false;
    internalListDone = false;
}

// --- CycleActions --------------------------------------------------------

CycleActions::CycleActions(int universeCount) : arrayCount(universeCount) {
    ASSERT(universeCount < Messenger::MAX_PLAYERS);
    ASSERT(universeCount > 0);
    for (int i = 0; i < arrayCount; ++i)
        universeActionArray[i] = std::make_unique<UniverseActionArray>();
}

UniverseActionArray& CycleActions::GetUniverseActions(int i) {
    ASSERT(i >= 0);
    ASSERT(i < arrayCount);
    ASSERT(universeActionArray[i] != NULL);
    return *universeActionArray[i];
}

void CycleActions::Clear() {
    for (int i = 0; i < arrayCount; ++i)
        universeActionArray[i]->Clear();
}

// --- MultiMessenger ------------------------------------------------------

MultiMessenger::MultiMessenger(int universeCount, int cycleDelay)
    : Messenger(universeCount), cycleDelay(cycleDelay), cycleCount(cycleDelay * 2 + 2),
      lastPacket(std::make_unique<DataBuffer>()) {
    // With a delay of 8 there are 8 * 2 + 2 = 18 slots: once the window moves, 16 cycles back, the
    // local cycle and the next one.
    ASSERT(cycleDelay >= 0 && cycleDelay <= 20);
    ASSERT(cycleCount < MAX_CYCLE_SLOTS);
    for (int k = 0; k < cycleCount; ++k)
        universeArray[k] = std::make_unique<CycleActions>(universeCount);
}

MultiMessenger::~MultiMessenger() {
    // Ending a game keeps what was recorded of it.
    if (recording)
        RecorderOff();
}

// Maps a cycle to its slot: with startOffset 14, cycle 31 is index 17, the last of 18. Only
// cycleCount entries are filled, so a cycle just beyond the window meets the null check.
UniverseActionArray& MultiMessenger::Slot(int player, int cycle) {
    const int index = cycle - startOffset;
    ASSERT(index >= 0 && index < MAX_CYCLE_SLOTS);
    ASSERT(universeArray[index] != NULL);
    return universeArray[index]->GetUniverseActions(player);
}

UniverseActionArray& MultiMessenger::WindowSlot(int universeNum, int cycle) {
    ASSERT(universeNum >= 0 && universeNum < MAX_PLAYERS);
    ASSERT(cycle >= startOffset);
    return Slot(universeNum, cycle);
}

// Files by the current universe's own cycle, not the local one: another player's universe runs
// behind the local one, and its action belongs to its own next cycle.
void MultiMessenger::SendAction(Action* action) {
    ASSERT(action != NULL);
    PlayerUniverse& universe = TheCurrentUniverse();
    const int gameCycle = universe.GameCycle();
    // A game's start files its world for cycle 0 while the universes are
    // still at cycle -1: the cycle filed is what must lie in the window.
    ASSERT(startOffset <= gameCycle + 1);
    ASSERT(startOffset <= localGameCycle);
    Slot(universe.GetPlayerNum(), gameCycle + 1).AddInternal(action);
}

void MultiMessenger::SendImmediateAction(Action* action) {
    ASSERT(action != NULL);
    PlayerUniverse& universe = TheCurrentUniverse();
    Slot(universe.GetPlayerNum(), universe.GameCycle()).AddImmediate(action);
}

// The assertions guard the lock-step: the action can be serialised, the decision is the local
// player's, and it is made in the local cycle, so that it lands in the very slot
// CollectOutgoingActions packs at the end of this cycle.
void MultiMessenger::SendExternalAction(Action* action) {
    ASSERT(action != NULL);
    ASSERT(dynamic_cast<SendableAction*>(action));
    ASSERT(TheCurrentUniverse().IsLocal());
    ASSERT(TheCurrentUniverse().GameCycle() == localGameCycle);
    Slot(TheCurrentUniverse().GetPlayerNum(), localGameCycle + 1).AddExternal(action);
}

void MultiMessenger::CloseInternalList() {
    PlayerUniverse& universe = TheCurrentUniverse();
    Slot(universe.GetPlayerNum(), universe.GameCycle() + 1).CloseInternalList();
}

ActionIterator MultiMessenger::GetExternalActions(int universeNum, int cycle) {
    return WindowSlot(universeNum, cycle).GetExternalIterator();
}

ActionIterator MultiMessenger::GetInternalActions(int universeNum, int cycle) {
    return WindowSlot(universeNum, cycle).GetInternalIterator();
}

ActionIterator MultiMessenger::GetImmediateActions(int universeNum, int cycle) {
    return WindowSlot(universeNum, cycle).GetImmediateIterator();
}

// The packet numbered L carries the actions of cycle L + 1. Everything up to the submission works
// from that slot, so it must come before the local cycle advances and the window moves.
void MultiMessenger::CollectOutgoingActions() {
    const int p = TheLocalUniverse().GetPlayerNum();
    const int L = localGameCycle;
    if (SimulationHooks::IsRecording())
        RecorderOn();
    else if (recording)
        RecorderOff();
    auto packet = std::make_unique<DataBuffer>();
    ActionIterator iterator = Slot(p, L + 1).GetExternalIterator();
    for (iterator.First(); !iterator.IsDone(); iterator.Next()) {
        const auto* sendable = dynamic_cast<const SendableAction*>(&iterator.CurrentAction());
        ASSERT_AS(sendable, "dynamic_cast<const SendableAction*>(&iterator.CurrentAction())");
        sendable->Write(packet.get());
    }
    if (recording)
        RecordCycle(iterator, packet->StoredDataSize());

    // Every outgoing packet is proven readable by the receivers' code first.
    if (!packet->IsEmpty()) {
        packet->Rewind();
        // The actions made here only prove the bytes and are deleted at once; reading uses up the
        // packet, hence the second Rewind.
        while (!packet->IsReadDone()) {
            const int type = packet->Peek<uint16_t>();
            std::unique_ptr<SendableAction> action(ObjectDatabase::CreateSendableAction(type, packet.get()));
            ASSERT(action != NULL);
        }
        packet->Rewind();
    }
    // An empty packet is submitted as well: FileRemotePacket marks a list received even for an
    // empty one, which tells a cycle without decisions from a packet that has not come.
    if (TheMultiverse().IsNetworked() && ActionExchange::Installed())
        ActionExchange::Installed()->SubmitLocalPacket(
            p, L, std::vector<unsigned char>(packet->Data(), packet->Data() + packet->StoredDataSize()));
    lastPacket = std::move(packet);

    ASSERT(cycleCount >= (cycleDelay * 2) + 2);
    localGameCycle += 1;
    // With a delay of 8 the window stays at 0 .. 17 up to local cycle 16. At 17 it becomes 1 ..
    // 18: the slot of cycle 0 is cleared and takes cycle 18, which gives the next cycle an empty
    // slot.
    if (localGameCycle > 2 * cycleDelay) {
        // The oldest slot leaves the window and comes back as the newest.
        std::unique_ptr<CycleActions> oldest = std::move(universeArray[0]);
        oldest->Clear();
        for (int k = 1; k < cycleCount; ++k)
            universeArray[k - 1] = std::move(universeArray[k]);
        universeArray[cycleCount - 1] = std::move(oldest);
        startOffset += 1;
    }
}

void MultiMessenger::ExchangeCycle() {
    if (!TheMultiverse().IsNetworked())
        return;
    ActionExchange* exchange = ActionExchange::Installed();
    // The packets of the cycle whose actions the delay makes due now: a
    // packet of cycle k holds the external actions of cycle k + 1.
    const int dueCycle = localGameCycle - cycleDelay;
    // With a delay of 8, local cycle 9 is the first with something due: cycle 1, from packet 0. At
    // local cycle 20 it is packet 11, for cycle 12.
    if (!exchange || dueCycle < 1)
        return;
    const int local = TheLocalUniverse().GetPlayerNum();
    for (int player = 0; player < UniverseCount(); ++player) {
        if (player == local)
            continue;
        std::vector<unsigned char> bytes;
        if (!exchange->ReceivePacket(player, dueCycle - 1, &bytes)) {
            Trace(TRACE_SIM, "No packet of player %d for cycle %d\n", player, dueCycle - 1);
            exchange->NoteMissedPacket();
            continue;
        }
        DataBuffer packet(bytes.data(), unsigned(bytes.size()));
        FileRemotePacket(player, dueCycle - 1, &packet);
    }
}

// Files what can be read of one packet and returns how many actions that was. The list is marked
// received even when a bad record cuts the reading short, so a second copy of the packet is
// dropped whole instead of filing its actions twice.
int MultiMessenger::FileRemotePacket(int player, int packetCycle, DataBuffer* packet) {
    ASSERT(player >= 0 && player < UniverseCount());
    UniverseActionArray& list = Slot(player, packetCycle + 1);
    if (list.IsExternalStateReceived()) {
        Trace(TRACE_SIM, "Packet %d/%d: a second copy dropped\n", player, packetCycle);
        return 0;
    }
    int filed = 0;
    packet->SetChecked(true);
    try {
        if (!packet->IsEmpty())
            packet->Rewind();
        while (!packet->IsEmpty() && !packet->IsReadDone()) {
            const int type = packet->Peek<uint16_t>();
            // Without reading the record as its type there is no finding the start of the next
            // one, so the rest goes too.
            if (GetActionKind(type) != ActionKind::Sendable) {
                Trace(TRACE_SIM, "Packet %d/%d: type %d is no sendable action; rest dropped\n", player,
                      packetCycle, type);
                break;
            }
            SendableAction* action = ObjectDatabase::TryCreateSendableAction(type, packet);
            if (!action)
                break;
            // This record was read whole, so the packet stands at the next one and reading can go
            // on. The rejected action was never filed and is still this method's to delete.
            if (!SenderMayIssue(*action, player)) {
                Trace(TRACE_SIM, "Packet %d/%d: type %d names another player's object; dropped\n", player,
                      packetCycle, type);
                delete action;
                continue;
            }
            list.AddExternal(action);
            filed += 1;
        }
    } catch (const DataBufferError& error) {
        Trace(TRACE_SIM, "Packet %d/%d: malformed record; rest dropped\n", player, packetCycle);
        DebugTrace("Packet %d/%d: %s\n", player, packetCycle, error.what());
    }
    packet->SetChecked(false);
    // Comes last, as AddExternal refuses a list already marked.
    list.SetExternalStateReceived();
    return filed;
}

// A game is saved after the cycle's actions ran: what they made for the
// next cycle (a dead player's countdown, which files itself again every
// cycle, a ship's explosion, a report) waits in that cycle's internal lists
// and is saved with the cycles. The person's own decisions of the cycle stay
// out: the driver delivers them again after a restore.
void MultiMessenger::CheckSaveable() {
    for (int p = 0; p < UniverseCount(); ++p) {
        ActionIterator waiting = Slot(p, localGameCycle + 1).GetInternalIterator();
        for (waiting.First(); !waiting.IsDone(); waiting.Next()) {
            const auto* action = dynamic_cast<const InternalAction*>(&waiting.CurrentAction());
            if (!action || !action->IsSaveable())
                throw SavedGameError("an action of type " + std::to_string(waiting.CurrentAction().GetType()) +
                                     " waits for the next cycle and cannot be saved");
        }
    }
}

void MultiMessenger::SaveState(DataBuffer* buffer) {
    ASSERT(buffer != NULL);
    // Runs before the first write, so that a refused save leaves the buffer untouched. It also
    // proves each waiting action an InternalAction, which the unchecked cast below relies on.
    CheckSaveable();
    buffer->Write(int32_t(startOffset), 4);
    buffer->Write(int32_t(localGameCycle), 4);
    // RestoreState reads the same order: the two cycles, then for each player a count and that
    // many records.
    for (int p = 0; p < UniverseCount(); ++p) {
        ActionIterator waiting = Slot(p, localGameCycle + 1).GetInternalIterator();
        buffer->Write(int32_t(waiting.Count()), 4);
        for (waiting.First(); !waiting.IsDone(); waiting.Next())
            static_cast<const InternalAction&>(waiting.CurrentAction()).WriteSaved(buffer);
    }
}

void MultiMessenger::Reset() {
    if (recording)
        RecorderOff();
    for (int k = 0; k < cycleCount; ++k)
        universeArray[k]->Clear();
}

// --- Recorder --------------------------------------------------------------

void MultiMessenger::RecorderOn() {
    if (recording)
        return;
    Trace(0, "MULTIMESSENGER: Recorder ON\n");
    ASSERT(recordBuffer == NULL);
    recordBuffer = std::make_unique<RiffDataBuffer>();
    ASSERT(recordBuffer);
    ASSERT(recordBuffer->IsEmpty());
    recording = true;
    recordFileName = GameRecording::FilePath(GameRecording::FirstFreeNumber());
}

void MultiMessenger::RecorderOff() {
    recording = false;
    ASSERT(recordBuffer != NULL);
    WriteRecord();
    recordBuffer.reset();
    Trace(0, "MULTIMESSENGER: Recorder OFF\n");
}

void MultiMessenger::WriteRecord() {
    const std::string path = plat::ResolvePath(recordFileName);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // The game's records are held until the recorder stops and saved whole
    // then, so an older recording of the same name stays until this one is.
    if (plat::SaveFile(path, [&](std::FILE* file) { return recordBuffer->WriteToFile(file); }) != 0) {
        // This recording is lost (an older one of its name is kept); the
        // game goes on.
        Trace(TRACE_SIM, "MULTIMESSENGER: a recording could not be written\n");
        DebugTrace("MULTIMESSENGER: %s could not be written\n", path.c_str());
    }
}

void MultiMessenger::RecordCycle(ActionIterator& outgoing, unsigned packetSize) {
    // The cycle's record must fit the buffer: a long game goes on into the
    // next file before the largest buffer is reached.
    const unsigned recordSize = packetSize + 3 * 8;
    // An empty buffer is not split, as that would only leave an empty recording. RecorderOff saves
    // before RecorderOn asks for a free number, so the number of a saved part is taken by then.
    if (recordBuffer->StoredDataSize() + recordSize + RECORD_HEADROOM > RECORD_FILE_LIMIT &&
        !recordBuffer->IsEmpty()) {
        RecorderOff();
        RecorderOn();
    }
    recordBuffer->Write(int32_t(TheLocalUniverse().GameCycle()), 4);
    const unsigned countPosition = recordBuffer->StoredDataSize();
    // Zero holds the place until the count is known, because verify actions are skipped below:
    // with five outgoing actions of which one is such, 4 is written here at the end.
    recordBuffer->Write(uint32_t(0), 4);
    uint32_t count = 0;
    for (outgoing.First(); !outgoing.IsDone(); outgoing.Next()) {
        const auto& action = static_cast<const SendableAction&>(outgoing.CurrentAction());
        if (action.GetType() == VERIFY_OBJECT_ACTION_TYPE)
            continue;
        Trace(TRACE_SYSTEM, "Recording %u\n", unsigned(action.GetType()));
        action.Write(recordBuffer.get());
        count += 1;
    }
    // Stays nullId without a ship, when the ship is not found or when it has no controller; the
    // word is written regardless, so each record ends alike.
    ObjId target = nullId;
    ObjId shipId;
    LocationThing* ship = nullptr;
    if (TheLocalPlayer().GetPlayerShipId(&shipId) && TheLocalUniverse().GetPointer(shipId, &ship) && ship)
        if (PhysicalController* controller = ship->GetPhysicalController())
            target = controller->Data()->GetCurrentTarget();
    recordBuffer->Write(target.Word(), 4);
    recordBuffer->WriteUIntAt(countPosition, count);
}

// Replaces the whole state. Reset has dropped the former actions before anything is read, so after
// a SavedGameError they are gone.
void MultiMessenger::RestoreState(DataBuffer* buffer) {
    ASSERT(buffer != NULL);
    Reset();
    int32_t offset = 0, cycle = 0;
    buffer->Read(offset);
    buffer->Read(cycle);
    if (recording)
        RecorderOff();
    // The window follows the cycle; a saved pair that disagrees is mended.
    const int32_t expected = cycle > 2 * cycleDelay ? cycle - 2 * cycleDelay : 0;
    // The cycle decides and the saved offset is only a cross-check. With a delay of 8, cycle 30
    // expects 30 - 16 = 14 and cycle 10 expects 0; a negative cycle becomes 0.
    if (cycle < 0 || offset != expected) {
        Trace(TRACE_SIM, "Saved messenger cycles %d, %d do not agree; the window starts at %d\n", offset, cycle,
              expected);
        cycle = cycle < 0 ? 0 : cycle;
    }
    // Both must be set before the loop, since Slot finds cycle + 1 relative to startOffset: for
    // cycle 30, 31 - 14 = 17, the last slot.
    startOffset = cycle > 2 * cycleDelay ? cycle - 2 * cycleDelay : 0;
    localGameCycle = cycle;
    for (int p = 0; p < UniverseCount(); ++p) {
        int32_t count = 0;
        buffer->Read(count);
        // More than the limit could not be filed: AddInternal would stop at its assertion.
        if (count < 0 || count > UniverseActionArray::MAX_INTERNAL_ACTIONS)
            throw SavedGameError(std::to_string(count) + " actions wait for the next cycle of player " +
                                 std::to_string(p));
        UniverseActionArray& next = Slot(p, cycle + 1);
        for (int32_t i = 0; i < count; ++i) {
            const int type = buffer->Peek<uint16_t>();
            InternalAction* action = GetActionKind(type) == ActionKind::Internal
                                         ? ObjectDatabase::TryReadSavedInternalAction(type, buffer)
                                         : nullptr;
            if (!action)
                throw SavedGameError("an action of type " + std::to_string(type) +
                                     " waits for the next cycle; no such action is saved");
            next.AddInternal(action);
        }
    }
}
