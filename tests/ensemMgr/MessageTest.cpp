// CMessage: the library's message kinds and their layouts, filled once,
// and the checks that keep short messages and unterminated text out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ensemMgr/Message.h"
#include "tests/ensemMgr/SessionTestSupport.h"

using sessiontest::Recorder;

namespace {

// Puts the word together byte by byte, low byte first, so the result depends on neither the
// machine's byte order nor the alignment of p. The bytes 12, 0, 0, 0 give 12. Four bytes must be
// readable at p.
uint32_t Word(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The table pairs a maker with the type word and the test it should satisfy, through pointers to
// members. A new signal kind needs one more row, as long as its maker takes just the sender.
TEST(CMessageTest, SignalKindsAreFourBytesOfTheirType) {
    struct Case {
        BOOL (CMessage::*make)(DPID);
        int type;
        BOOL (CMessage::*test)() const;
    };
    const Case cases[] = {
        {&CMessage::CreateReadyMsg, READY_MSG, &CMessage::IsReadyMessage},
        {&CMessage::CreateNotReadyMsg, NOTREADY_MSG, &CMessage::IsNotReadyMessage},
        {&CMessage::CreateStartMsg, START_MSG, &CMessage::IsStartMessage},
        {&CMessage::CreateKickMsg, KICK_MSG, &CMessage::IsKickMessage},
    };
    for (const Case& c : cases) {
        // A fresh message per row is needed because a filled one refuses a second Create.
        CMessage m;
        ASSERT_TRUE((m.*c.make)(77));
        EXPECT_EQ(4, m.GetLength());
        EXPECT_EQ(uint32_t(c.type), Word(m.GetBuffer()));
        EXPECT_EQ(c.type, m.GetNonSystemType());
        EXPECT_TRUE((m.*c.test)());
        EXPECT_FALSE(m.IsChatMessage());
        EXPECT_EQ(77u, m.FromPlayerId());
    }
}

TEST(CMessageTest, ChatKeepsItsTerminatorAndRefusesTextThatWouldLoseIt) {
    Recorder recorder;
    CMessage short3;
    ASSERT_TRUE(short3.CreateChatMsg(5, "abc"));
    ASSERT_EQ(kChatMsgSize, short3.GetLength());
    EXPECT_EQ(0, std::memcmp(short3.GetBuffer() + 4, "abc", 3));
    // The text starts at 4, so "abc" ends at 6. From 7 on the field must be zero up to the fixed
    // size, which gives the text its terminator and keeps stray memory out of the message.
    for (int i = 7; i < kChatMsgSize; ++i)
        EXPECT_EQ(0, short3.GetBuffer()[i]);

    CMessage longest;
    // 79 characters fill bytes 4 to 82 and leave byte 83 for the terminator. One more character
    // would take that byte, so 80 is refused with a failed check instead of being cut short.
    EXPECT_TRUE(longest.CreateChatMsg(5, std::string(79, 'x').c_str()));
    EXPECT_EQ(0, longest.GetBuffer()[4 + 79]);
    CMessage full;
    EXPECT_FALSE(full.CreateChatMsg(5, std::string(80, 'x').c_str()));
    EXPECT_EQ(1u, recorder.CountChecks("strlen(strChat) < size_t(kChatTextSize)"));
}

TEST(CMessageTest, SpecialChatLaysOutValueNameAndText) {
    Recorder recorder;
    CMessage m;
    // The arguments come as text, name, value, but the bytes hold the type, then the value at 4,
    // then the name and the text at their offsets. The value keeps its sign as a 32-bit pattern:
    // -3 is stored as 0xFFFFFFFD.
    ASSERT_TRUE(m.CreateSpecialChatMsg("hello", "ann", -3));
    ASSERT_EQ(kSpecialChatMsgSize, m.GetLength());
    const unsigned char* b = m.GetBuffer();
    EXPECT_EQ(uint32_t(SPECIALCHAT_MSG), Word(b));
    EXPECT_EQ(uint32_t(-3), Word(b + 4));
    EXPECT_STREQ("ann", reinterpret_cast<const char*>(b + kSpecialChatNameOffset));
    EXPECT_STREQ("hello", reinterpret_cast<const char*>(b + kSpecialChatTextOffset));
    EXPECT_EQ(0u, m.FromPlayerId());

    CMessage longName, longText;
    // The two failures use separate messages, and each must record exactly one check, which makes
    // two in total.
    EXPECT_FALSE(longName.CreateSpecialChatMsg("hi", std::string(25, 'n').c_str(), 1));
    EXPECT_FALSE(longText.CreateSpecialChatMsg(std::string(1000, 't').c_str(), "ann", 1));
    EXPECT_EQ(2u, recorder.Checks().size());
}

TEST(CMessageTest, MessagesTooShortForTheirTypeWordAreRefused) {
    Recorder recorder;
    const unsigned char bytes[4] = {12, 0, 0, 0};
    for (int len = 1; len <= 3; ++len) {
        CMessage m;
        EXPECT_FALSE(m.Create(9, bytes, len)) << len;
        // A refused Create leaves the message empty, so its length reads -1. That read records a
        // failed check of its own, which is why the count below names the condition instead of
        // counting the recorded checks together.
        EXPECT_EQ(-1, m.GetLength());
    }
    EXPECT_EQ(3u, recorder.CountChecks("iBufLen >= 4"));
    CMessage ok;
    EXPECT_TRUE(ok.Create(9, bytes, 4));
}

TEST(CMessageTest, AMessageIsFilledOnlyOnce) {
    Recorder recorder;
    CMessage m;
    ASSERT_TRUE(m.CreateReadyMsg(1));
    // The refused second call must leave the first content alone: the message still answers as
    // ready, not as start.
    EXPECT_FALSE(m.CreateStartMsg(1));
    EXPECT_TRUE(m.IsReadyMessage());
    EXPECT_EQ(1u, recorder.CountChecks("m_pMessageBuf == 0"));
}

TEST(CMessageTest, AnEmptyMessageReportsEveryRead) {
    Recorder recorder;
    CMessage m;
    EXPECT_EQ(-1, m.GetLength());
    EXPECT_EQ(nullptr, m.GetBuffer());
    EXPECT_EQ(2u, recorder.CountChecks("m_pMessageBuf != 0"));
}

// A system message has no sending player. Asking for one gives 0 and records a failed check, and
// so does asking for its non-system type. The tests of its kind before that record none of these.
TEST(CMessageTest, SystemMessagesAnswerTheirTestsAndDuplicateAsPlain) {
    Recorder recorder;
    unsigned char added[48] = {};
    added[0] = DPSYS_CREATEPLAYERORGROUP;
    added[8] = 0x2a;
    CMessage m;
    ASSERT_TRUE(m.CreateSystemMessage(added, sizeof added));
    EXPECT_TRUE(m.IsSystemMessage());
    EXPECT_TRUE(m.IsPlayerAddedMsg());
    EXPECT_FALSE(m.IsPlayerDeletedMsg());
    EXPECT_EQ(uint32_t(DPSYS_CREATEPLAYERORGROUP), m.GetSystemType());
    EXPECT_EQ(0u, m.FromPlayerId());
    EXPECT_EQ(1u, recorder.CountChecks("!IsSystemMessage()"));
    // The return value is dropped on purpose; what counts is the failed check that the call
    // records.
    m.GetNonSystemType();
    EXPECT_EQ(1u, recorder.CountChecks("IsNonSystemMessage()"));

    // The copy keeps the 48 bytes but not the system mark, so FromPlayerId answers without a
    // further complaint. The caller owns the copy and deletes it.
    CMessage* copy = m.Duplicate();
    EXPECT_FALSE(copy->IsSystemMessage());
    EXPECT_EQ(48, copy->GetLength());
    EXPECT_EQ(0, std::memcmp(copy->GetBuffer(), added, 48));
    EXPECT_EQ(0u, copy->FromPlayerId());
    delete copy;
}

TEST(CMessageTest, PeerMessagesAreCheckedAgainstTheirLayouts) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // Builds a message of the given size from the fill byte and then writes the type over its
    // start, low byte first. The bound on size lets it make messages shorter than a type word.
    auto typed = [](uint32_t type, size_t size, uint8_t fill = 0) {
        std::vector<uint8_t> b(size, fill);
        for (size_t i = 0; i < 4 && i < size; ++i)
            b[i] = uint8_t(type >> (8 * i));
        return b;
    };
    auto special = typed(SPECIALCHAT_MSG, kSpecialChatMsgSize, 'a');
    // With 'a' everywhere else, this zero in the last byte of the text field is the one
    // terminator. The name runs on without an end, so the message must fail for the name alone.
    special[kSpecialChatTextOffset + 999] = 0; // text ends, name does not
    // Types the library does not know need just their type word, while known ones must fit their
    // layout. A game action of 19 bytes is shorter than its 20-byte header; one of 25 zero bytes
    // passes here, although its message number 0 would fail in ReadGameAction.
    const Case cases[] = {
        {{}, false},
        {{1, 0, 0}, false},
        {typed(12, 4), true},              // the program's own: type word only
        {typed(0, 8), true},
        {typed(CHAT_MSG, kChatMsgSize), true},
        {typed(CHAT_MSG, kChatMsgSize, 'x'), false}, // no terminator
        {typed(CHAT_MSG, 20), false},
        {typed(READY_MSG, 4), true},
        {typed(START_MSG, 8), false},
        {typed(GAMEACTION_MSG, 19), false},
        {typed(GAMEACTION_MSG, 25), true},
        {typed(RESENDREQUEST_MSG, 12), true},
        {typed(RESENDREQUEST_MSG, 16), false},
        {typed(SPECIALCHAT_MSG, kSpecialChatMsgSize), true},
        {special, false},
    };
    for (const Case& c : cases) {
        const char* why = nullptr;
        EXPECT_EQ(c.accepted, ensem::CheckPeerMessage(c.bytes.data(), c.bytes.size(), &why))
            << "size " << c.bytes.size() << (why ? why : "");
        // The reason is set exactly when the message is refused. It starts as null for each case,
        // so an accepted message must leave it untouched.
        EXPECT_EQ(c.accepted, why == nullptr);
    }
}

} // namespace
