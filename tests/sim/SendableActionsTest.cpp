/*
 * Checks the wire form of sendable actions: which bytes a record holds, what comes back when it is
 * read, and which records are refused. An action is made from an info, written to a DataBuffer as
 * items of a 4-byte length and a value, and rebuilt by ObjectDatabase::CreateSendableAction from
 * the type at its front. The last test puts several records in one packet and counts those the
 * messenger files for a peer. The player count is shared static state, so the tests of single
 * records hold a ThreePlayers while they run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "net/MultiMessenger.h"
#include "sim/ActionRecordError.h"
#include "sim/SendableActions.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "world/ObjectDatabase.h"

namespace {

std::vector<unsigned char> Bytes(const DataBuffer& buffer) {
    return {buffer.Data(), buffer.Data() + buffer.StoredDataSize()};
}

// Ids widen with the number of players; the tests play three.
class ThreePlayers {
public:
    // The count is static state of ObjId. Keeping this object on the stack puts it back to 1 on
    // each way out of a test, including the early return of a failed ASSERT.
    ThreePlayers() { ObjId::SetNumPlayers(3); }
    ~ThreePlayers() { ObjId::SetNumPlayers(1); }
};

Helm SomeHelm() {
    Helm helm;
    helm.SetPitch(0.5);
    helm.SetYaw(-1.0);
    helm.SetThrottle(0.999);
    helm.SetSwitch(true);
    helm.SetTrigger(2);
    helm.SetSecondaryWeaponSelect(1);
    return helm;
}

std::unique_ptr<SendableAction> Made(const ActionInfo& info) {
    return std::unique_ptr<SendableAction>(ObjectDatabase::CreateSendableAction(info.type, info));
}

// Reads a record back from a checked buffer; the record must be consumed whole.
std::unique_ptr<SendableAction> ReadBack(const std::vector<unsigned char>& bytes) {
    DataBuffer in(bytes.data(), unsigned(bytes.size()));
    in.SetChecked(true);
    // Peek leaves the type in the buffer: it chooses the class here and is then read as the
    // record's first item. Were it consumed, the reader would start one item too late.
    std::unique_ptr<SendableAction> back(ObjectDatabase::CreateSendableAction(in.Peek<uint16_t>(), &in));
    EXPECT_TRUE(in.IsReadDone());
    return back;
}

} // namespace

TEST(SendableActionsTest, EveryTypeWritesARecordThatReadsBackByteForByte) {
    ThreePlayers players;
    const ObjId ship(5), other(7), carrier = ObjId::FromWord(0x00020008);
    TargetChangeEvent event(ObjId(11), true);
    GameEventActionInfo eventInfo(SENDABLE_GAME_EVENT_ACTION_TYPE, ship, ship, event.Clone());
    // Each `make` runs inside the loop and captures by reference, which holds because the ids and
    // eventInfo outlive it. The sizes are those of whole records: a change of ship is two items,
    // type and id, of 4 + 2 bytes each, so 12; a helm adds 4 + 6 and gives 22; a game event is
    // five such 6-byte items and a flag of 4 + 1, so 35.
    const struct {
        const char* what;
        std::function<std::unique_ptr<SendableAction>()> make;
        unsigned size;
    } cases[] = {
        {"change ship", [&] { return Made(ChangeShipInfo(ship)); }, 12},
        {"ship control", [&] { return Made(ShipControlInfo(ship, SomeHelm())); }, 22},
        {"player ship control", [&] { return Made(PlayerShipControlInfo(ship, SomeHelm())); }, 25},
        {"jump gate", [&] { return Made(JumpgateInfo(JUMPGATE_ACTIVATE_ACTION_TYPE, other, ship, true)); }, 23},
        {"gate reset", [&] { return Made(JumpgateInfo(JUMPGATE_RESET_ACTION_TYPE, other, ship, false)); }, 23},
        {"launch squadron", [&] { return Made(LaunchSquadronInfo(carrier, 4)); }, 22},
        {"launch ship", [&] { return Made(LaunchShipInfo(carrier, ship)); }, 22},
        {"dock initiate", [&] { return Made(DockInitiateInfo(carrier, ship)); }, 22},
        {"dock actual", [&] { return Made(DockActualInfo(carrier, ship)); }, 22},
        {"game event", [&] { return Made(eventInfo); }, 35},
        // The pieces' ids travel with the ship's: ids of the ship's universe.
        {"eject", [&] { return Made(ShipEjectInfo(ship, ObjId(8), ObjId(11))); }, 24},
        {"add subordinate", [&] { return Made(AddSubordinateInfo(carrier, ship)); }, 22},
    };
    for (const auto& c : cases) {
        std::unique_ptr<SendableAction> action = c.make();
        DataBuffer out;
        action->Write(&out);
        EXPECT_EQ(c.size, out.StoredDataSize()) << c.what;
        const std::vector<unsigned char> bytes = Bytes(out);
        std::unique_ptr<SendableAction> back = ReadBack(bytes);
        EXPECT_EQ(action->GetType(), back->GetType()) << c.what;
        EXPECT_EQ(action->GetPlayerNum(), back->GetPlayerNum()) << c.what;
        // Writing a second time checks fields the test does not name: a value lost or altered in
        // reading gives other bytes.
        DataBuffer again;
        back->Write(&again);
        EXPECT_EQ(bytes, Bytes(again)) << c.what;
    }
    // A verification record carries the object's number and the checksum.
    const std::vector<unsigned char> verify = {2, 0, 0, 0, 10, 0, 2, 0, 0, 0, 5, 0, 4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    // The record above is spelled out by hand: type 10, number 5, then a checksum with its low
    // byte first, so 78 56 34 12 reads as 0x12345678.
    auto back = ReadBack(verify);
    EXPECT_EQ(ship, static_cast<VerifyObjectAction&>(*back).objectId);
    EXPECT_EQ(0x12345678u, static_cast<VerifyObjectAction&>(*back).checksum);
    DataBuffer again;
    back->Write(&again);
    EXPECT_EQ(verify, Bytes(again));
}

TEST(SendableActionsTest, RecordsCarryWhatTheirReadersRebuild) {
    ThreePlayers players;
    // Type 7 and ship 5, each behind a length of 2. The literal pins the layout itself; in a round
    // trip, a writer and a reader changed together would still agree.
    const std::vector<unsigned char> changeShip = {2, 0, 0, 0, 7, 0, 2, 0, 0, 0, 5, 0};
    DataBuffer out;
    ChangeShipAction(ChangeShipInfo(ObjId(5))).Write(&out);
    EXPECT_EQ(changeShip, Bytes(out));

    // A component id travels as its object's number.
    out.Clear();
    ChangeShipAction(ChangeShipInfo(ObjId(5, 3))).Write(&out);
    EXPECT_EQ(ObjId(5), static_cast<ChangeShipAction&>(*ReadBack(Bytes(out))).shipId);

    out.Clear();
    // One class serves both launches, and the field its info does not give tells them apart: a
    // squadron record comes back with a null ship, a single ship's with squadron -1.
    LaunchAction(LaunchSquadronInfo(ObjId(4), 9)).Write(&out);
    auto squadron = ReadBack(Bytes(out));
    EXPECT_EQ(9, static_cast<LaunchAction&>(*squadron).squadId);
    EXPECT_EQ(nullId, static_cast<LaunchAction&>(*squadron).shipId);
    out.Clear();
    LaunchAction(LaunchShipInfo(ObjId(4), ObjId(6))).Write(&out);
    auto ship = ReadBack(Bytes(out));
    EXPECT_EQ(-1, static_cast<LaunchAction&>(*ship).squadId);
    EXPECT_EQ(ObjId(6), static_cast<LaunchAction&>(*ship).shipId);

    out.Clear();
    JumpgateAction(JumpgateInfo(JUMPGATE_ACTIVATE_ACTION_TYPE, ObjId(4), ObjId(5), true)).Write(&out);
    EXPECT_TRUE(static_cast<JumpgateAction&>(*ReadBack(Bytes(out))).fromHyperspace);

    out.Clear();
    GameEventActionInfo info(SENDABLE_GAME_EVENT_ACTION_TYPE, ObjId(5), ObjId(5), new TargetChangeEvent(ObjId(11), false));
    SendableGameEventAction(info).Write(&out);
    auto event = ReadBack(Bytes(out));
    const auto* change = dynamic_cast<TargetChangeEvent*>(static_cast<SendableGameEventAction&>(*event).gameEvent);
    ASSERT_NE(nullptr, change);
    EXPECT_EQ(ObjId(11), change->GetTargetId());
    EXPECT_FALSE(change->IsAcquired());
}

TEST(SendableActionsTest, RecordsWithValuesNoProgramWritesAreRefused) {
    ThreePlayers players;
    // Each record has one thing wrong, so the refusal can be put down to it. The helm's length
    // says 5 where a written helm has 6 bytes; the hyperspace flag is 7, neither 0 nor 1. With
    // three players, pieces 8 and 11 go with ship 5, as all three numbers leave 2 when divided by
    // 3; piece 7 leaves 1 and is refused.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"a null ship", {2, 0, 0, 0, 7, 0, 2, 0, 0, 0, 0, 0}},
        {"a helm of five bytes", {2, 0, 0, 0, 8, 0, 2, 0, 0, 0, 5, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"an event that does not travel",
         {2, 0, 0, 0, 28, 0, 2, 0, 0, 0, 5, 0, 2, 0, 0, 0, 5, 0, 2, 0, 0, 0, 32, 0}},
        {"a target flag of 2",
         {2, 0, 0, 0, 28, 0, 2, 0, 0, 0, 5, 0, 2, 0, 0, 0, 5, 0, 2, 0, 0, 0, 16, 0, 2, 0, 0, 0, 9, 0, 1, 0, 0, 0, 2}},
        {"a full id of universe 5", {2, 0, 0, 0, 32, 0, 4, 0, 0, 0, 4, 0, 5, 0, 4, 0, 0, 0, 5, 0, 2, 0}},
        {"a hyperspace flag of 7", {2, 0, 0, 0, 16, 0, 2, 0, 0, 0, 4, 0, 2, 0, 0, 0, 5, 0, 1, 0, 0, 0, 7}},
        {"an eject without its pieces", {2, 0, 0, 0, 29, 0, 2, 0, 0, 0, 5, 0}},
        {"an eject piece of another universe",
         {2, 0, 0, 0, 29, 0, 2, 0, 0, 0, 5, 0, 2, 0, 0, 0, 7, 0, 2, 0, 0, 0, 8, 0}},
        {"an eject naming one piece twice",
         {2, 0, 0, 0, 29, 0, 2, 0, 0, 0, 5, 0, 2, 0, 0, 0, 8, 0, 2, 0, 0, 0, 8, 0}},
    };
    for (const auto& c : cases) {
        DataBuffer in(c.bytes.data(), unsigned(c.bytes.size()));
        in.SetChecked(true);
        // If no exception comes, delete frees the action that was made, and the case fails under
        // its name.
        EXPECT_THROW(delete ObjectDatabase::CreateSendableAction(in.Peek<uint16_t>(), &in), DataBufferError) << c.what;
    }
    // Launch-all can be neither made nor read.
    EXPECT_FALSE(ActionTypeHasPrototype(LAUNCH_ALL_ACTION_TYPE));
    const LaunchAllInfo all(ObjId(4));
    // The two assertions come from different steps. Launch-all has no class in the table, so the
    // first call stops at the lookup; launch-ship has one, but it cannot be built from a
    // launch-all info.
    EXPECT_ASSERTION(ObjectDatabase::CreateSendableAction(LAUNCH_ALL_ACTION_TYPE, all), "actionClasses[type] != NULL");
    EXPECT_ASSERTION(ObjectDatabase::CreateSendableAction(LAUNCH_SHIP_ACTION_TYPE, all), "false");
}

TEST(SendableActionsTest, APeerMaySteerOnlyWhatItOwns) {
    MeleeGame game(2);
    ChangeShipAction changeShip(CHANGE_SHIP_ACTION_TYPE);
    SendableGameEventAction gameEvent(SENDABLE_GAME_EVENT_ACTION_TYPE);
    DataBuffer out;
    ChangeShipAction(ChangeShipInfo(ObjId(3))).Write(&out); // player 1's ship
    ChangeShipAction(ChangeShipInfo(ObjId(4))).Write(&out); // player 0's ship: dropped
    // Ownership goes by the ship the event is about, 3, and not by its target: 4 is player 0's,
    // yet this record is among those filed.
    GameEventActionInfo info(SENDABLE_GAME_EVENT_ACTION_TYPE, ObjId(3), ObjId(3), new TargetChangeEvent(ObjId(4), true));
    SendableGameEventAction(info).Write(&out);
    // Docking is asked for by the player whose ship docks, at any carrier.
    DockInitiateAction dockInitiate(DOCK_INITIATE_ACTION_TYPE);
    DockActualAction dockActual(DOCK_ACTUAL_ACTION_TYPE);
    DockActualAction(DockActualInfo(ObjId(4), ObjId(5))).Write(&out);  // player 1's ship at player 0's carrier
    DockInitiateAction(DockInitiateInfo(ObjId(4), ObjId(5))).Write(&out);
    DockActualAction(DockActualInfo(ObjId(5), ObjId(4))).Write(&out);  // player 0's ship: dropped
    const std::vector<unsigned char> bytes = Bytes(out);
    DataBuffer packet(bytes.data(), unsigned(bytes.size()));
    // Six records went in. The two for player 0's ships are dropped singly and the rest of the
    // packet is still read, so 6 - 2 = 4.
    EXPECT_EQ(4, game.messenger().FileRemotePacket(1, 0, &packet));

    // A record refused for its values ends the packet: nothing after it is misread.
    out.Clear();
    ChangeShipAction(ChangeShipInfo(ObjId(3))).Write(&out);
    std::vector<unsigned char> refused = Bytes(out);
    const std::vector<unsigned char> lockEvent = {2, 0, 0, 0, 28, 0, 2, 0, 0, 0, 3, 0, 2, 0, 0, 0, 3, 0, 2, 0, 0, 0, 32, 0};
    refused.insert(refused.end(), lockEvent.begin(), lockEvent.end());
    // The same good record again, placed after the refused one. Were reading to go on past the
    // refusal, the count would be 2.
    const std::vector<unsigned char> tail = Bytes(out);
    refused.insert(refused.end(), tail.begin(), tail.end());
    DataBuffer second(refused.data(), unsigned(refused.size()));
    EXPECT_EQ(1, game.messenger().FileRemotePacket(1, 1, &second));
}
