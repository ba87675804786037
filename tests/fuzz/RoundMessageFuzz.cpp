// Whatever a peer sends the round messenger: a game-action message or a
// resend request is read whole or refused with a reason, and a messenger
// fed the bytes (as two players' traffic) never reads past them.
// fuzz-sources: ensemMgr/RoundMessenger.cpp ensemMgr/Message.cpp ensemMgr/MultiPlayer.cpp ensemMgr/Check.cpp platform/dplay/Diagnostics.cpp platform/sys/Log.cpp platform/sys/Clock.cpp
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ensemMgr/Message.h"
#include "ensemMgr/MultiPlayer.h"
#include "ensemMgr/RoundMessenger.h"
#include "platform/sys/MessageBox.h"

// No boxes here; the library's checks only trace.
plat::MessageAnswer plat::MessageBox(const std::string&, const std::string&, plat::MessageButtons) {
    return plat::MessageAnswer::Ok;
}

namespace {

// Player 1's transport that receives the input once from player 2.
class OneMessage : public Qev_MultiPlayer {
public:
    OneMessage() {
        local.Init(1, "a", TRUE);
        remote.Init(2, "b", TRUE);
    }
    BOOL Init() override { return TRUE; }
    void Reset() override {}
    void SendMsg(CMessage*) override {}
    void SendMsgToPlayer(CMessage*, DPID) override {}
    BOOL ReceiveMsg(CMessage** out, BOOL) override {
        if (!pending)
            return FALSE;
        *out = pending;
        pending = nullptr;
        return TRUE;
    }
    void SendGuaranteedMsg(CMessage*) override {}
    void SendGuaranteedMsgToPlayer(CMessage*, DPID) override {}
    SessionPlayer* GetLocalPlayer() override { return &local; }
    BOOL PlayerIsHost() override { return TRUE; }
    int RemotePlayerCount() override { return 1; }
    SessionPlayer* GetRemotePlayer(int) override { return &remote; }
    const char* GetPlayerName(DPID) override { return "b"; }
    int GetLatency() override { return 0; }
    BOOL LeaveGame() override { return TRUE; }
    BOOL SetGameNoJoin() override { return TRUE; }
    void SetGameState(int, int) override {}

    SessionPlayer local, remote;
    CMessage* pending = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* why = nullptr;
    ensem::GameActionHeader head;
    if (ensem::ReadGameAction(data, size, &head, &why)) {
        std::vector<std::pair<const uint8_t*, int32_t>> parts;
        if (!ensem::SplitSubMessages(head.payload, head.byteSize, &parts))
            __builtin_trap();
        for (const auto& [p, n] : parts)
            if (p < data || p + n > data + size)
                __builtin_trap();
    } else if (!why) {
        __builtin_trap();
    }
    int32_t round = 0;
    uint8_t num = 0;
    (void)ensem::ReadResendRequest(data, size, &round, &num, &why);

    if (size < 4 || size > 0x10000)
        return 0;
    OneMessage transport;
    RoundMessenger rm;
    rm.Init(&transport, 100);
    rm.SendRound();
    transport.pending = new CMessage;
    transport.pending->Create(2, data, int(size));
    if (rm.ProcessIncoming()) {
        const void* buf = nullptr;
        int n = 0;
        DPID sender = 0;
        while (rm.GetNextSubMessage(&buf, &n, &sender))
            if (n <= 0 || sender != 2)
                __builtin_trap();
    }
    CMessage* other = nullptr;
    while (rm.GetNextOtherMessage(&other))
        delete other;
    return 0;
}
