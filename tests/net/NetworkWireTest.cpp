// The lock-step exchange's wire: metapacket bytes as written and read, the
// checks a received metapacket must pass, the 16-bit number extender, the
// history of sent metapackets and the tracker of received ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/Metapacket.h"
#include "net/NetworkFraming.h"
#include "net/ResendTracking.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One data section costs seven bytes: the section count 1, a command byte 0x32 (0x20 for a
// transmission number, 0x10 for a cycle, sender 2 in the low four bits), a zero payload length,
// then both 16-bit numbers low byte first, so 0x0102 goes out as 02 01.
TEST(Metapacket, AnEmptyCyclePacketIsSevenBytes) {
    metapacket::Writer w(2);
    w.Data(nullptr, 0, true, 0x0102, true, 0x0304);
    EXPECT_EQ((Bytes{1, 0x32, 0, 0x02, 0x01, 0x04, 0x03}), w.Finish());
}

TEST(Metapacket, LengthsOfOneAndTwoBytes) {
    const struct {
        int length;
        // The first length byte holds the low seven bits, with the top bit set when a second byte
        // follows; the second holds eight more bits. 300 has low bits 0x2C, sent as 0xAC, and 300
        // >> 7 = 2. The two together reach 15 bits, hence 32767 as the last case.
        Bytes field;
    } cases[] = {{0, {0}}, {127, {127}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}}, {32767, {0xFF, 0xFF}}};
    for (const auto& c : cases) {
        const Bytes payload(size_t(c.length), 0x5A);
        metapacket::Writer w(0);
        w.Optional(payload.data(), c.length);
        const Bytes out = w.Finish();
        ASSERT_EQ(size_t(2 + c.field.size() + size_t(c.length)), out.size()) << c.length;
        // The length field starts at index 2, behind the section count and the command byte.
        EXPECT_EQ(c.field, Bytes(out.begin() + 2, out.begin() + 2 + long(c.field.size()))) << c.length;
        EXPECT_EQ(int(c.field.size()), metapacket::LengthFieldSize(c.length));
    }
}

TEST(Metapacket, AQuitAnnouncementAddsThreeBytesAndASection) {
    metapacket::Writer w(3);
    w.Data(nullptr, 0, true, 9, true, 9);
    w.Extended(metapacket::QUIT);
    const Bytes out = w.Finish();
    EXPECT_EQ(2, out[0]);
    // An extended section is the command 0xC0 with the sender in its low bits, the sub-command and
    // a zero length. Finish must also count it, so the first byte becomes 2.
    EXPECT_EQ((Bytes{0xC3, 0x01, 0x00}), Bytes(out.end() - 3, out.end()));
}

TEST(Metapacket, AFastForwardOfThreeCyclesAndAResendRequest) {
    metapacket::Writer ff(1);
    ff.Data(nullptr, 0, true, 7, true, 40);
    ff.Data(nullptr, 0, false, 0, true, 41);
    ff.Data(nullptr, 0, false, 0, true, 42);
    // Three sections: the first, 0x31, carries transmission 7 and cycle 40. The next two, 0x11,
    // drop the transmission bit and its two bytes and carry just their cycles, since one
    // metapacket has one transmission number.
    EXPECT_EQ((Bytes{3, 0x31, 0, 7, 0, 40, 0, 0x11, 0, 41, 0, 0x11, 0, 42, 0}), ff.Finish());

    metapacket::Writer rr(0);
    rr.ResendRequest({{2, 300}});
    // A resend entry takes three bytes, the player and then the wanted transmission low byte
    // first: 300 is 0x012C, so 2C 01. The length field counts bytes, not entries.
    EXPECT_EQ((Bytes{1, 0x40, 3, 2, 0x2C, 0x01}), rr.Finish());
}

TEST(Metapacket, WhatIsWrittenReadsBackSectionBySection) {
    const Bytes payload{1, 2, 3, 4, 5};
    metapacket::Writer w(5);
    w.Data(payload.data(), 5, true, 77, true, 1000);
    w.Data(nullptr, 0, false, 0, true, 1001);
    w.ResendRequest({{1, 12}, {3, 65535}});
    w.Extended(metapacket::OBSERVER);
    const Bytes out = w.Finish();
    std::vector<metapacket::Section> sections;
    std::string error;
    // The sender given to Parse has to match the one the Writer was built with, because Parse
    // refuses sections that name another player.
    ASSERT_TRUE(metapacket::Parse(out.data(), out.size(), 5, &sections, &error)) << error;
    ASSERT_EQ(4u, sections.size());
    EXPECT_EQ(77, sections[0].transmission);
    EXPECT_EQ(1000, sections[0].cycle);
    EXPECT_EQ(payload, Bytes(sections[0].payload, sections[0].payload + 5));
    EXPECT_FALSE(sections[1].hasTransmission);
    EXPECT_EQ(1001, sections[1].cycle);
    const auto entries = metapacket::ReadResendEntries(sections[2]);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(3, entries[1].player);
    EXPECT_EQ(65535, entries[1].transmission);
    EXPECT_EQ(metapacket::OBSERVER, sections[3].subCommand);
}

// Every way a peer's metapacket can lie about itself is refused whole.
TEST(Metapacket, MalformedMetapacketsAreRefusedWithAReason) {
    // Apart from the empty one, each case departs from a readable metapacket in one respect. 0x31
    // names player 1 while the sender is 0; 0x20 carries a transmission but no cycle, with no
    // earlier section to supply one; player 16 lies just past the range 0 to 15. The last case has
    // well-formed bytes, so the refusal must come from the sender argument.
    const struct {
        const char* what;
        Bytes bytes;
        int sender;
    } cases[] = {
        {"empty", {}, 0},
        {"count beyond the sections", {2, 0x30, 0, 1, 0, 1, 0}, 0},
        {"payload past the end", {1, 0x30, 5, 1, 0, 1, 0, 9}, 0},
        {"two-byte length cut off", {1, 0x30, 0x80}, 0},
        {"transmission number cut off", {1, 0x30, 0, 1}, 0},
        {"another player's section", {1, 0x31, 0, 1, 0, 1, 0}, 0},
        {"second transmission number", {2, 0x30, 0, 1, 0, 1, 0, 0x30, 0, 2, 0, 2, 0}, 0},
        {"data before any cycle", {1, 0x20, 0, 1, 0}, 0},
        {"resend length no multiple of 3", {1, 0x40, 2, 1, 0}, 0},
        {"resend for player 16", {1, 0x40, 3, 16, 0, 0}, 0},
        {"extended with payload", {1, 0xC0, 1, 1, 7}, 0},
        {"unknown extended command", {1, 0xC0, 9, 0}, 0},
        {"bytes after the last section", {1, 0x30, 0, 1, 0, 1, 0, 0xFE}, 0},
        {"sender out of range", {1, 0x30, 0, 1, 0, 1, 0}, 16},
    };
    for (const auto& c : cases) {
        std::vector<metapacket::Section> sections;
        std::string error;
        EXPECT_FALSE(metapacket::Parse(c.bytes.data(), c.bytes.size(), c.sender, &sections, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(NetworkFraming, AGameMessageIsAFourByteTypeAndAPayload) {
    const uint8_t one = 0x42;
    const Bytes framed = netframe::Frame(netframe::MESSENGER_MSG, &one, 1);
    EXPECT_EQ((Bytes{12, 0, 0, 0, 0x42}), framed);
    int32_t type = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;
    EXPECT_EQ(netframe::FrameError::None, netframe::Read(framed.data(), framed.size(), &type, &payload, &size));
    EXPECT_EQ(1u, size);
    // The type is a little-endian int32. The known type 12 with nothing behind it, an unknown type
    // 2 that does have a payload, and a buffer shorter than the type itself each get their own
    // error.
    const Bytes bare{12, 0, 0, 0}, late{2, 0, 0, 0, 9}, shortOne{12, 0};
    EXPECT_EQ(netframe::FrameError::NoPayload, netframe::Read(bare.data(), 4, &type, &payload, &size));
    EXPECT_EQ(netframe::FrameError::UnknownType, netframe::Read(late.data(), 5, &type, &payload, &size));
    EXPECT_EQ(netframe::FrameError::TooShort, netframe::Read(shortOne.data(), 2, &type, &payload, &size));
}

TEST(NetworkFraming, IdListsAreWholeRecordsOfPlayersZeroToFifteen) {
    // A record is one player byte and a four-byte id, so three make 15 bytes and 14 cannot be
    // whole records. The id with its top bit set shows that it survives as unsigned.
    const Bytes list = netframe::WriteIdList({{0, 7}, {1, 0x80000001u}, {2, 9}});
    ASSERT_EQ(15u, list.size());
    std::vector<netframe::IdRecord> records;
    ASSERT_TRUE(netframe::ReadIdList(list.data(), list.size(), &records));
    EXPECT_EQ(0x80000001u, records[1].dpid);
    EXPECT_FALSE(netframe::ReadIdList(list.data(), 14, &records));
    const Bytes badPlayer{16, 1, 0, 0, 0}, zeroId{1, 0, 0, 0, 0};
    EXPECT_FALSE(netframe::ReadIdList(badPlayer.data(), 5, &records));
    EXPECT_FALSE(netframe::ReadIdList(zeroId.data(), 5, &records));
}

// The top four bits of a 16-bit number pick a block of 4096, and the extender compares that block
// with the highest one reached.
TEST(Vsizenum, WidensWithinOneBlockEitherWayAndRefusesFurther) {
    Vsizenum v;
    int full = -1;
    ASSERT_TRUE(v.ConvertToFull(0x0FFF, &full));
    EXPECT_EQ(4095, full);
    ASSERT_TRUE(v.ConvertToFull(0x1000, &full));
    EXPECT_EQ(4096, full);
    // Stepping back widens to the earlier block without moving the extender back: it stays at
    // block 1, which is why 0x2000 is accepted below.
    ASSERT_TRUE(v.ConvertToFull(0x0FFE, &full));
    EXPECT_EQ(4094, full);
    // Two blocks away: a peer's garbage or a stall; the caller drops it.
    full = -1;
    EXPECT_FALSE(v.ConvertToFull(0x3000, &full));
    EXPECT_EQ(-1, full);
    // Climbs block by block to 15, since a jump would be refused. 0x0005 then reads as block 16,
    // 65536 + 5 = 65541, and 0xFFFF after it is one block behind, 65535.
    for (int n = 0x2000; n <= 0xF000; n += 0x1000)
        ASSERT_TRUE(v.ConvertToFull(n, &full));
    ASSERT_TRUE(v.ConvertToFull(0x0005, &full));
    EXPECT_EQ(65541, full);
    ASSERT_TRUE(v.ConvertToFull(0xFFFF, &full));
    EXPECT_EQ(65535, full);
    // One block behind the very first block has no number below zero.
    Vsizenum fresh;
    EXPECT_FALSE(fresh.ConvertToFull(0xF000, &full));
}

TEST(Vsizenum, NoRunOfNumbersWidensPastWhatAnIntHolds) {
    // A number one block ahead each time: the extender climbs to the top and
    // then refuses the next wrap instead of turning negative.
    Vsizenum v;
    int full = 0, highest = 0, refused = 0;
    for (int i = 1; i <= 0x90000; ++i) {
        // The number sent is the low four bits of i moved to the top of 16 bits, so i is the
        // expected block until 0x7FFFF. At i = 0x80000 the next block would overflow an int and is
        // refused; from then on just the numbers in blocks E and F, one behind and level with the
        // top, still widen.
        if (!v.ConvertToFull((i & 0xF) << 12, &full)) {
            refused += 1;
            continue;
        }
        ASSERT_GE(full, 0) << i;
        highest = std::max(highest, full);
    }
    EXPECT_EQ(0x7FFFF000, highest);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(Vsizenum::MaxHiBits, v.HiBits());
    // One block behind the top still widens.
    ASSERT_TRUE(v.ConvertToFull(0xE123, &full));
    EXPECT_EQ(0x7FFFE123, full);
}

TEST(SentHistory, KeepsTheLastHundredTransmissions) {
    SentHistory h;
    const uint8_t b = 1;
    h.Store(&b, 1, 0);
    h.Store(&b, 1, 100);
    // The window spans 100 numbers ending at the newest: 100 - 99 = 1, so transmission 0 has
    // dropped out.
    EXPECT_EQ(1, h.Offset());
    bool range = false;
    EXPECT_EQ(nullptr, h.Find(0, &range));
    EXPECT_TRUE(range);
    EXPECT_NE(nullptr, h.Find(100, &range));
    // Both misses return null, and the flag tells them apart: 0 has left the window, while 50 lies
    // inside it but was never stored.
    EXPECT_EQ(nullptr, h.Find(50, &range));
    EXPECT_FALSE(range);
    SentHistory far;
    far.Store(&b, 1, 0);
    far.Store(&b, 1, 250);
    // A jump past the whole window still lands right: 250 - 99 = 151.
    EXPECT_EQ(151, far.Offset());
    EXPECT_EQ(nullptr, far.Find(0, &range));
}

TEST(ReceivedTracker, ScrollsOutOfItsLastRowAndAsksForALostDueTransmission) {
    ReceivedTracker t;
    t.Record(199, 0, 0);
    // Recording 199 moves the window up by one, leaving the newest number 198 above the first.
    EXPECT_EQ(1, t.First(0));
    EXPECT_EQ(ReceivedTracker::RECEIVED, t.StateOf(199, 0));

    ReceivedTracker r;
    const std::vector<int> participants{1};
    // Player 1's transmission 2 is lost, 3 arrived: due at cycle 2 + delay 8.
    r.Record(0, 1, 0);
    r.Record(1, 1, 0);
    r.Record(3, 1, 0);
    auto asked = r.BuildResendRequests(10, 8, 5000, participants);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(2, asked[0].transNum);
    EXPECT_EQ(1, asked[0].player);
    // A request is not repeated 900 after the last one at 5000, but is at 1001 after it, so a lost
    // request gets another try without one going out on every call.
    EXPECT_TRUE(r.BuildResendRequests(10, 8, 5900, participants).empty());
    EXPECT_EQ(1u, r.BuildResendRequests(10, 8, 6001, participants).size());
    r.Record(2, 1, 6100);
    // The late arrival of 2 closes the gap. Transmission 4 is missing too, but at delay 8 it is
    // not due until cycle 12, so nothing is asked for at cycle 10.
    EXPECT_TRUE(r.BuildResendRequests(10, 8, 9000, participants).empty());
}

TEST(ReceivedTracker, OneSendersNumbersFarAheadMoveOnlyItsOwnWindow) {
    ReceivedTracker r;
    const std::vector<int> participants{1, 2};
    r.Record(0, 1, 0);
    r.Record(1, 1, 0);
    r.Record(3, 1, 0);
    for (int t : {0, 1, 2, 3})
        r.Record(t, 2, 0);
    // With a window shared between players this jump would scroll player 1's missing transmission
    // 2 out of reach, and it would never be asked for again.
    r.Record(1000000, 2, 0);
    EXPECT_EQ(0, r.First(1));
    EXPECT_EQ(1000000 - 198, r.First(2));
    const auto asked = r.BuildResendRequests(10, 8, 5000, participants);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(2, asked[0].transNum);
    EXPECT_EQ(1, asked[0].player);
}

TEST(ReceivedTracker, AnArrivalAfterALaterOneIsStillRecorded) {
    ReceivedTracker r;
    r.Record(5, 2, 0);
    r.Record(4, 2, 0);
    EXPECT_EQ(ReceivedTracker::RECEIVED, r.StateOf(4, 2));
    // The last transmission is the one recorded most recently, not the highest: 4 came after 5, so
    // it is 4.
    EXPECT_EQ(4, r.LastTransmission(2));
}

} // namespace
