/*
 * Carries a game over the online service by calling entry points looked up in its library and by
 * turning its callbacks into queued messages. Init checks that both libraries are complete,
 * Connect validates and starts the service, and CheckConnectStatus is polled until the service
 * settles; only then are the player list built and the remaining callbacks registered. The
 * callbacks find the object through m_pThis, change the player list and add to the queue under
 * m_critSection, and ReceiveMsg empties that queue under the same lock. LeaveGame ends the
 * callbacks, and Reset frees players and messages.
 */
#include "ensemMgr/Gavot.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include <unistd.h>

#include "ensemMgr/Check.h"
#include "ensemMgr/EnsemMgrApp.h"
#include "platform/dplay/Diagnostics.h"

namespace {

using Lock = std::lock_guard<plat::CriticalSection>;

constexpr const char* kInvalidVersion =
    "Encountered an invalid version of Gavot. Please verify your installation was correct.";
constexpr const char* kNoServiceLib = "Unable to locate Galdrinet.dll.  Please verify your installation was correct";

// Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
// The image must already reach offset + 4, as nothing here enlarges it.
void PutWord(std::vector<uint8_t>& image, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        image[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

// A name from the outside library, cut to what a player name holds.
std::string BoundedName(const char* buf, size_t bufSize) {
    size_t n = 0;
    // The bounds are tested before the byte is read, so a buffer without a terminator is not read
    // past its end. One place is kept back for the terminator.
    while (n < bufSize && n < size_t(kSpecialChatNameSize) - 1 && buf[n])
        ++n;
    return std::string(buf, n);
}

} // namespace

// The service's callbacks bring no object of ours along, so they find it here. The constructor
// sets it and the callbacks check it for null first.
Qev_Gavot* Qev_Gavot::m_pThis = nullptr;

Qev_Gavot::Qev_Gavot() { m_pThis = this; }

// CloseDLL has to run while the service library is still loaded, since the pointer leads into it.
// m_pThis is cleared only if it still names this object, so a transport made later keeps its
// callbacks.
Qev_Gavot::~Qev_Gavot() {
    Reset();
    m_bInited = FALSE;
    if (m_gavotLib.IsOpen()) {
        if (lpfnCloseDLL)
            lpfnCloseDLL();
        m_gavotLib.Close();
    }
    m_validateLib.Close();
    lpfnVeskValidate = nullptr;
    lpfnInitializeDLL = nullptr;
    if (m_pThis == this)
        m_pThis = nullptr;
}

void Qev_Gavot::InvalidVersion() { dplay::Box("EnsemMgr", kInvalidVersion); }

// A trial run: the service library is loaded, its entry points are looked up, and it is closed
// again, so an incomplete installation shows up before anyone connects. Only the validation
// library stays open, because Connect needs it. Each failure path closes what was opened and
// leaves m_bInited FALSE; a second Init after a success stops at the first check.
BOOL Qev_Gavot::Init() {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_bInited == FALSE, FALSE);
    if (!ensem::OpenServiceLibrary(m_validateLib, ensem::kValidationLibrary)) {
        dplay::Box("EnsemMgr", "Unable to locate VeskValid.dll.  Please verify your installation was correct");
        return FALSE;
    }
    lpfnVeskValidate = m_validateLib.Function<PFN_VeskValidate>("VeskValidate");
    if (!lpfnVeskValidate) {
        dplay::Trace("Unable to locate entry point of VeskValidate\n");
        m_validateLib.Close();
        InvalidVersion();
        return FALSE;
    }
    if (!ensem::OpenServiceLibrary(m_gavotLib, ensem::kServiceLibrary)) {
        m_validateLib.Close();
        dplay::Box("EnsemMgr", kNoServiceLib);
        return FALSE;
    }
    lpfnInitializeDLL = m_gavotLib.Function<PFN_InitializeDLL>("InitializeDLL");
    if (!lpfnInitializeDLL) {
        dplay::Trace("Unable to locate entry point of InitializeDLL\n");
        m_gavotLib.Close();
        m_validateLib.Close();
        InvalidVersion();
        return FALSE;
    }
    if (!ResolveEntryPoints())
        return FALSE;
    m_bInited = TRUE;
    // Loaded again by Connect, after validation.
    m_gavotLib.Close();
    return TRUE;
}

// Needs m_gavotLib open, and is used by both Init and Connect. On failure it closes the libraries
// and shows the message itself, so its callers only return. InitializeDLL is not looked up here;
// both callers fetch it beforehand.
BOOL Qev_Gavot::ResolveEntryPoints() {
    ENSEM_CHECK_OR(m_gavotLib.IsOpen(), FALSE);
    bool missing = false;
    // The function type is taken from the member passed in, so the declaration in the class
    // decides the signature with which an entry point is called. A miss is noted and the search
    // goes on, so that one run traces every missing name.
    auto find = [&](auto& fn, const char* name) {
        fn = m_gavotLib.Function<std::remove_reference_t<decltype(fn)>>(name);
        if (!fn) {
            dplay::Trace("Unable to locate entry point of %s\n", name);
            missing = true;
        }
    };
    find(lpfnCloseDLL, "CloseDLL");
    find(lpfnTellMeGameConnected, "TellMeGameConnected");
    find(lpfnHideGatheringPlace, "HideGatheringPlace");
    find(lpfnShowGatheringPlace, "ShowGatheringPlace");
    find(lpfnHideGameChat, "HideGameChat");
    find(lpfnShowGameChat, "ShowGameChat");
    find(lpfnRecvUDPMessage, "RecvUDPMessage");
    find(lpfnGetMyPlayerNumber, "GetMyPlayerNumber");
    find(lpfnTellMeGameMessReceived, "TellMeGameMessReceived");
    find(lpfnTellMeSpecialChatReceived, "TellMeSpecialChatReceived");
    find(lpfnTellMeUDPReceived, "TellMeUDPReceived");
    find(lpfnFreeGameMessageBuffer, "FreeGameMessageBuffer");
    find(lpfnGetNumberOfPlayers, "GetNumberOfPlayers");
    find(lpfnGetPlayerXName, "GetPlayerXName");
    find(lpfnTellMePlayerLeftGame, "TellMePlayerLeftGame");
    find(lpfnTellMePlayerJoined, "TellMePlayerJoined");
    find(lpfnGetNewPlayersIndex, "GetNewPlayersIndex");
    find(lpfnActivateNewPlayerX, "ActivateNewPlayerX");
    find(lpfnTellMeUserDisconnected, "TellMeUserDisconnected");
    find(lpfnCheckGameConnectStatus, "CheckGameConnectStatus");
    find(lpfnGameClose, "GameClose");
    find(lpfnSendTCPMessage, "SendTCPMessage");
    find(lpfnSendTCPPointMessage, "SendTCPPointMessage");
    find(lpfnSendUDPMessage, "SendUDPMessage");
    find(lpfnSendUDPPointMessage, "SendUDPPointMessage");
    find(lpfnSetGameState, "SetGameState");
    find(lpfnGetUDPPlayerData, "GetUDPPlayerData");
    if (missing) {
        m_gavotLib.Close();
        m_validateLib.Close();
        InvalidVersion();
        return FALSE;
    }
    return TRUE;
}

// Needs a successful Init. Validation comes first, and only its result 0 leads on to loading and
// starting the service. TRUE means that the start was accepted, not that the game is joined;
// CheckConnectStatus has to be polled for that.
BOOL Qev_Gavot::Connect(int* iReason) {
    ENSEM_CHECK_OR(iReason != 0, FALSE);
    ENSEM_CHECK_OR(m_bInited == TRUE, FALSE);
    ENSEM_CHECK_OR(m_validateLib.IsOpen(), FALSE);
    ENSEM_CHECK_OR(lpfnVeskValidate != 0, FALSE);
    const std::string server = TheEnsemMgrApp().GetProfileString("Gavot", "Server", "");
    if (server.empty()) {
        dplay::Box("EnsemMgr", "Cannot find the name of the Gavot server to connect to in the ENSEMMGR.INI file.  "
                               "Aborting connection.");
        *iReason = 0;
        return FALSE;
    }
    const std::string restartParms = TheEnsemMgrApp().GetProfileString("Gavot", "RestartParms", "");
    const std::string dir = ensem::ProgramDirectory();
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // The command line handed to the validation library for a restart: "/opt/game/run" with
    // RestartParms "-x" gives "/opt/game/run -x". The length comes from readlink, so no terminator
    // is needed.
    std::string restart = n > 0 ? std::string(exe, size_t(n)) : std::string();
    if (!restartParms.empty())
        restart += " " + restartParms;
    // The block and the two values passed here go on unchanged to InitializeDLL below, which is
    // why they are members and not constants of the call.
    const int valid = lpfnVeskValidate(server.c_str(), m_connectBlock, &m_connectValue1, &m_connectValue2, dir.c_str(),
                                       restart.c_str(), nullptr);
    // Validation is used once per Init: with the library closed and the pointer cleared, a further
    // Connect on this object stops at the checks above.
    m_validateLib.Close();
    lpfnVeskValidate = nullptr;
    // Validation's -2 becomes reason 1, the restart, and its -1 becomes reason 0.
    if (valid == -2)
        *iReason = 1;
    else if (valid == -1)
        *iReason = 0;
    if (valid != 0) {
        dplay::Trace("Did not get DLL_EXIT_CONTINUE_TO_CONNECT from Gavot, you should be checking the reason code and "
                     "responding appropriately. Internal return code = %d\n",
                     valid);
        return FALSE;
    }
    if (!ensem::OpenServiceLibrary(m_gavotLib, ensem::kServiceLibrary)) {
        *iReason = 0;
        dplay::Box("EnsemMgr", kNoServiceLib);
        return FALSE;
    }
    // Init closed the library it had looked into, so this pointer and those of ResolveEntryPoints
    // are fetched anew from the library just loaded.
    lpfnInitializeDLL = m_gavotLib.Function<PFN_InitializeDLL>("InitializeDLL");
    if (!lpfnInitializeDLL) {
        dplay::Trace("Unable to locate entry point of InitializeDLL\n");
        m_gavotLib.Close();
        InvalidVersion();
        *iReason = 0;
        return FALSE;
    }
    if (!ResolveEntryPoints()) {
        dplay::Trace("Unable to init all entry points\n");
        *iReason = 0;
        return FALSE;
    }
    // Here 0 means refusal, unlike the registration calls, where 0 is the expected answer.
    const int started = lpfnInitializeDLL(m_connectBlock, m_connectValue1, m_connectValue2);
    if (started == 0) {
        *iReason = 2;
        lpfnCloseDLL();
    } else {
        // UDP traffic is accepted from here on, before the player list exists. It shares
        // OnGameMessage with the guaranteed traffic, so both kinds end up in one queue.
        ENSEM_CHECK(lpfnTellMeUDPReceived(1, &OnGameMessage, 0, 0, 0) == 0);
    }
    return started != 0 ? TRUE : FALSE;
}

// The return value says whether the matter is settled and bConnected how: status 1 gives TRUE and
// TRUE, -1 gives TRUE and FALSE, 0 gives FALSE and the caller polls again. Stop polling after
// TRUE, since another status 1 would rebuild the player list and delete the SessionPlayer objects
// already handed out.
BOOL Qev_Gavot::CheckConnectStatus(BOOL* bConnected) {
    ENSEM_CHECK_OR(bConnected, FALSE);
    ENSEM_CHECK_OR(lpfnCheckGameConnectStatus, FALSE);
    *bConnected = FALSE;
    const int status = lpfnCheckGameConnectStatus();
    if (status == 1) {
        // The list must stand before the callbacks are registered: building it empties the array,
        // which would lose a player added by OnPlayerJoined, and OnSpecialChat requires the local
        // player.
        BuildPlayerList();
        ENSEM_CHECK(lpfnTellMePlayerLeftGame(1, &OnPlayerLeft, 0, 0) == 0);
        ENSEM_CHECK(lpfnTellMePlayerJoined(1, &OnPlayerJoined, 0, 0) == 0);
        ENSEM_CHECK(lpfnTellMeGameMessReceived(1, &OnGameMessage, 0, 0) == 0);
        ENSEM_CHECK(lpfnTellMeSpecialChatReceived(1, &OnSpecialChat, 0, 0) == 0);
        // Without it a player the service drops would wait on a session
        // that no longer carries anything.
        ENSEM_CHECK(lpfnTellMeUserDisconnected(1, &OnLocalPlayerDisconnected, 0, 0) == 0);
        lpfnHideGameChat();
        lpfnHideGatheringPlace();
        *bConnected = TRUE;
        return TRUE;
    }
    if (status == -1) {
        lpfnCloseDLL();
        return TRUE;
    }
    ENSEM_CHECK(status == 0);
    return FALSE;
}

// Replaces the local player and the whole remote list with what the service reports now. Pointers
// from GetLocalPlayer and GetRemotePlayer are dead afterwards.
void Qev_Gavot::BuildPlayerList() {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(lpfnGetMyPlayerNumber && lpfnGetNumberOfPlayers && lpfnGetPlayerXName, );
    delete m_pLocalPlayer;
    m_pLocalPlayer = nullptr;
    const int me = lpfnGetMyPlayerNumber();
    ENSEM_CHECK_OR(me >= 0, );
    char name[32] = {};
    ENSEM_CHECK(lpfnGetPlayerXName(name, int(sizeof name), int16_t(me)) != 0);
    m_pLocalPlayer = new SessionPlayer;
    // The service's player number is used directly as the player id, which is what lets
    // PlayerIsHost compare it with 0.
    m_pLocalPlayer->Init(DPID(me), BoundedName(name, sizeof name).c_str(), TRUE);
    for (SessionPlayer* p : m_remotePlayerArray)
        delete p;
    m_remotePlayerArray.clear();
    char highestText[12] = {};
    // The service answers twice: the number of players as the return value, and the highest player
    // number as text in the buffer.
    const int total = lpfnGetNumberOfPlayers(highestText, int(sizeof highestText));
    // Ends the text in case the service filled the whole buffer, as strtol reads up to a
    // terminator or a non-digit.
    highestText[sizeof highestText - 1] = 0;
    // The highest number bounds the walk; a service that names more players
    // than a game can hold is not believed past that.
    const long highest = std::min(std::strtol(highestText, nullptr, 10), 255L);
    // Numbers may have gaps, so each one up to the highest is asked for, and one without a name is
    // passed over. With players 0, 2 and 5, and 2 being ours, the text is "5": the walk adds 0 and
    // 5, and the total of 3 matches the two remote players plus one.
    for (long i = 0; i <= highest; ++i) {
        if (i == me)
            continue;
        char other[32] = {};
        if (lpfnGetPlayerXName(other, int(sizeof other), int16_t(i))) {
            SessionPlayer* p = new SessionPlayer;
            p->Init(DPID(i), BoundedName(other, sizeof other).c_str(), TRUE);
            m_remotePlayerArray.push_back(p);
        }
    }
    ENSEM_CHECK(total == int(m_remotePlayerArray.size()) + 1);
}

// Clears only this side; LeaveGame is what tells the service. Without a local player, sending,
// receiving and name lookups are refused until BuildPlayerList has run again.
void Qev_Gavot::Reset() {
    Lock lock(m_critSection);
    // DeleteAll gives the number of messages it removed, and one line is traced for each.
    for (size_t left = m_messageQueue.DeleteAll(); left > 0; --left)
        dplay::Trace("Qev_Gavot - Message left in queue\n");
    for (SessionPlayer* p : m_remotePlayerArray)
        delete p;
    m_remotePlayerArray.clear();
    delete m_pLocalPlayer;
    m_pLocalPlayer = nullptr;
}

// A negative toPlayer means everyone, as player numbers start at 0. Guaranteed messages take the
// TCP entry points, the others UDP. The message is not deleted here and stays the caller's.
void Qev_Gavot::Send(CMessage* pMessage, int toPlayer, bool guaranteed) {
    ENSEM_CHECK_OR(m_pLocalPlayer, );
    ENSEM_CHECK_OR(pMessage, );
    Lock lock(m_critSection);
    int ok = 0;
    if (toPlayer < 0) {
        PFN_Send fn = guaranteed ? lpfnSendTCPMessage : lpfnSendUDPMessage;
        ENSEM_CHECK_OR(fn, );
        ok = fn(pMessage->GetBuffer(), pMessage->GetLength());
    } else {
        PFN_SendPoint fn = guaranteed ? lpfnSendTCPPointMessage : lpfnSendUDPPointMessage;
        ENSEM_CHECK_OR(fn, );
        ok = fn(toPlayer, pMessage->GetBuffer(), pMessage->GetLength());
    }
    ENSEM_CHECK(ok != 0);
}

void Qev_Gavot::SendMsg(CMessage* m) { Send(m, -1, false); }
// An id of 0 reaches player number 0 here; it is the -1 of SendMsg and SendGuaranteedMsg that
// addresses everyone.
void Qev_Gavot::SendMsgToPlayer(CMessage* m, DPID to) { Send(m, int(to), false); }
void Qev_Gavot::SendGuaranteedMsg(CMessage* m) { Send(m, -1, true); }
void Qev_Gavot::SendGuaranteedMsgToPlayer(CMessage* m, DPID to) { Send(m, int(to), true); }

// Nothing is given out before the local player exists, so UDP messages that arrive during
// connecting wait in the queue until then. With an empty queue the result is FALSE and *pMessage
// keeps its value.
BOOL Qev_Gavot::ReceiveMsg(CMessage** pMessage, BOOL peekOnly) {
    ENSEM_CHECK_OR(pMessage, FALSE);
    ENSEM_CHECK_OR(m_pLocalPlayer, FALSE);
    ENSEM_CHECK(peekOnly == TRUE || peekOnly == FALSE);
    Lock lock(m_critSection);
    // Only exactly TRUE counts as peeking; a value such as 2 would take the message off the queue,
    // hence the check above.
    CMessage* next = m_messageQueue.Next(peekOnly == TRUE);
    if (!next)
        return FALSE;
    *pMessage = next;
    return TRUE;
}

size_t Qev_Gavot::QueuedCount() {
    Lock lock(m_critSection);
    return m_messageQueue.Size();
}

// The host is the player with number 0. Before the player list is built the answer is FALSE.
BOOL Qev_Gavot::PlayerIsHost() { return m_pLocalPlayer && m_pLocalPlayer->DpId() == 0; }

// Leaves out the local player: a game of three gives 2.
int Qev_Gavot::RemotePlayerCount() {
    ENSEM_CHECK_OR(m_pLocalPlayer, 0);
    return int(m_remotePlayerArray.size());
}

// i is a position from 0 to RemotePlayerCount() - 1, not a player id. Positions move down when
// OnPlayerLeft removes an earlier entry, and the object is deleted when its player leaves, so
// neither should be kept.
SessionPlayer* Qev_Gavot::GetRemotePlayer(int i) {
    ENSEM_CHECK_OR(i >= 0 && i < int(m_remotePlayerArray.size()), nullptr);
    return m_remotePlayerArray[size_t(i)];
}

// Looks at the local player first, then at the remote ones, and gives null for an unknown id. The
// name belongs to a SessionPlayer that OnPlayerLeft or Reset may delete.
const char* Qev_Gavot::GetPlayerName(DPID id) {
    ENSEM_CHECK_OR(m_pLocalPlayer, nullptr);
    Lock lock(m_critSection);
    if (m_pLocalPlayer->DpId() == id)
        return m_pLocalPlayer->GetName();
    for (SessionPlayer* p : m_remotePlayerArray)
        if (p->DpId() == id)
            return p->GetName();
    dplay::Trace("No player with id %d found\n", int(id));
    return nullptr;
}

// Registering 0 with a null function undoes the registrations made in Connect and
// CheckConnectStatus. That comes before GameClose, so that closing brings no more callbacks. The
// gathering place hidden on connecting is then shown again. Players and queued messages remain
// until Reset.
BOOL Qev_Gavot::LeaveGame() {
    ENSEM_CHECK_OR(lpfnTellMeGameMessReceived && lpfnGameClose && lpfnShowGatheringPlace, FALSE);
    ENSEM_CHECK(lpfnTellMeGameMessReceived(0, nullptr, 0, 0) == 0);
    ENSEM_CHECK(lpfnTellMeSpecialChatReceived(0, nullptr, 0, 0) == 0);
    ENSEM_CHECK(lpfnTellMePlayerLeftGame(0, nullptr, 0, 0) == 0);
    ENSEM_CHECK(lpfnTellMePlayerJoined(0, nullptr, 0, 0) == 0);
    ENSEM_CHECK(lpfnTellMeUDPReceived(0, nullptr, 0, 0, 0) == 0);
    ENSEM_CHECK(lpfnTellMeUserDisconnected(0, nullptr, 0, 0) == 0);
    ENSEM_CHECK(lpfnGameClose() != 0);
    lpfnShowGatheringPlace(0);
    return TRUE;
}

// TRUE says that the request was passed on; the service's own answer is not looked at.
BOOL Qev_Gavot::SetGameNoJoin() {
    ENSEM_CHECK_OR(m_bInited == TRUE, FALSE);
    ENSEM_CHECK_OR(lpfnSetGameState != 0, FALSE);
    lpfnSetGameState(1, 1);
    return TRUE;
}

void Qev_Gavot::SetGameState(int state, int value) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(lpfnSetGameState, );
    lpfnSetGameState(state, value);
}

// Asks for the record of player 0, the host. The first four bytes are copied as they lie, without
// a change of byte order, and *pIPAddress is left alone when there is no record.
BOOL Qev_Gavot::GetHostIPAddress(uint32_t* pIPAddress) {
    ENSEM_CHECK_OR(pIPAddress != 0, FALSE);
    ENSEM_CHECK_OR(lpfnGetUDPPlayerData, FALSE);
    uint8_t record[40] = {};
    const int found = lpfnGetUDPPlayerData(0, record);
    if (found) {
        std::memcpy(pIPAddress, record, 4);
        record[39] = 0;
        // The name starts at byte 12 and may fill the remaining 28 of the 40 bytes; the zero put
        // in the last byte ends it in any case.
        dplay::Trace("Host player name %s\n", BoundedName(reinterpret_cast<const char*>(record + 12), 28).c_str());
    }
    return found ? TRUE : FALSE;
}

// Takes no lock itself: the callbacks that use it already hold m_critSection. The message then
// belongs to the queue, so callers delete only those they did not queue.
void Qev_Gavot::Queue(CMessage* pMessage) { m_messageQueue.Add(pMessage); }

// Receives both the guaranteed and the UDP messages. The sender is checked for its sign before it
// becomes an unsigned id, as -1 would turn into 4294967295.
void Qev_Gavot::OnGameMessage(const void* bytes, int sender, int length) {
    Qev_Gavot* self = m_pThis;
    ENSEM_CHECK_OR(self != 0, );
    ENSEM_CHECK_OR(self->lpfnFreeGameMessageBuffer != 0, );
    Lock lock(self->m_critSection);
    if (!bytes) {
        dplay::Trace("Qev_Gavot - Received null pointer for buffer in receive callback\n");
        return;
    }
    CMessage* m = new CMessage;
    // Create refuses what no message can be (too short); that is dropped.
    if (length > 0 && sender >= 0 && m->Create(DPID(sender), bytes, length))
        self->Queue(m);
    else
        delete m;
    // Comes last because Create still reads from the service's buffer.
    self->lpfnFreeGameMessageBuffer();
}

// The text is measured only up to the limit, so a longer one is cut and not refused. If either
// text or name is empty, no message is queued.
void Qev_Gavot::OnSpecialChat(const char* text, GavotName name, int value) {
    Qev_Gavot* self = m_pThis;
    ENSEM_CHECK_OR(self != 0, );
    Lock lock(self->m_critSection);
    ENSEM_CHECK_OR(self->m_pLocalPlayer != 0, );
    if (!text) {
        dplay::Trace("Qev_Gavot - Received null pointer for buffer in special chat callback\n");
        return;
    }
    dplay::Trace("Qev_Gavot - special chat message received\n");
    // The service's text and name are cut to what the message holds.
    size_t n = 0;
    while (n < size_t(kSpecialChatTextSize) - 1 && text[n])
        ++n;
    const std::string chat(text, n);
    const std::string who = BoundedName(name.text, sizeof name.text);
    if (chat.empty() || who.empty()) {
        dplay::Trace("Qev_Gavot - special chat without text or name dropped\n");
        return;
    }
    CMessage* m = new CMessage;
    if (m->CreateSpecialChatMsg(chat.c_str(), who.c_str(), value))
        self->Queue(m);
    else
        delete m;
    dplay::Trace("Number of messages in message list = %d\n", int(self->m_messageQueue.Size()));
}

// Adds the player to the list, queues the notification, and only then activates the player with
// the service, so the list already knows the player by that time.
void Qev_Gavot::OnPlayerJoined() {
    Qev_Gavot* self = m_pThis;
    ENSEM_CHECK_OR(self != 0, );
    ENSEM_CHECK_OR(self->lpfnActivateNewPlayerX && self->lpfnGetNewPlayersIndex && self->lpfnGetPlayerXName, );
    Lock lock(self->m_critSection);
    dplay::Trace("Qev_Gavot - Player Joined Notification received!\n");
    const int index = self->lpfnGetNewPlayersIndex();
    ENSEM_CHECK_OR(index >= 0, );
    char name[32] = {};
    self->lpfnGetPlayerXName(name, int(sizeof name), int16_t(index));
    const std::string who = BoundedName(name, sizeof name);
    SessionPlayer* p = new SessionPlayer;
    p->Init(DPID(index), who.c_str(), TRUE);
    self->m_remotePlayerArray.push_back(p);
    // The player-added notification; its name pointer is the offset of the
    // name, which follows the record.
    std::vector<uint8_t> image(48, 0);
    PutWord(image, 0, DPSYS_CREATEPLAYERORGROUP);
    PutWord(image, 4, 1);
    PutWord(image, 8, uint32_t(index));
    // The number of players now in the game: the remote ones, including the one just added, plus
    // the local player.
    PutWord(image, 12, uint32_t(self->m_remotePlayerArray.size() + 1));
    PutWord(image, 24, uint32_t(who.size()));
    // Must be read before the name is appended, while the size is still 48, the offset at which
    // the name will start. For "Ann" the length field holds 3, the offset 48, and the finished
    // image has 48 + 3 + 1 = 52 bytes.
    PutWord(image, 32, uint32_t(image.size()));
    image.insert(image.end(), who.begin(), who.end());
    image.push_back(0);
    CMessage* m = new CMessage;
    if (m->CreateSystemMessage(image.data(), int(image.size())))
        self->Queue(m);
    else
        delete m;
    ENSEM_CHECK(self->lpfnActivateNewPlayerX(index) == 0);
}

// Deletes the player and queues a notification carrying the number, since the SessionPlayer no
// longer exists when the program reads it. The return after the removal matters, as erase has
// moved the later entries under the loop's index.
void Qev_Gavot::OnPlayerLeft(int player) {
    Qev_Gavot* self = m_pThis;
    ENSEM_CHECK_OR(self != 0, );
    Lock lock(self->m_critSection);
    dplay::Trace("Qev_Gavot - Player Left Notification received!\n");
    for (size_t i = 0; i < self->m_remotePlayerArray.size(); ++i) {
        if (int(self->m_remotePlayerArray[i]->DpId()) != player)
            continue;
        delete self->m_remotePlayerArray[i];
        self->m_remotePlayerArray.erase(self->m_remotePlayerArray.begin() + ptrdiff_t(i));
        std::vector<uint8_t> image(52, 0);
        PutWord(image, 0, DPSYS_DESTROYPLAYERORGROUP);
        PutWord(image, 4, 1);
        PutWord(image, 8, uint32_t(player));
        CMessage* m = new CMessage;
        if (m->CreateSystemMessage(image.data(), int(image.size())))
            self->Queue(m);
        else
            delete m;
        return;
    }
    // The service may speak of a player it never announced: nothing to do.
    dplay::Trace("Unexpected condition, exiting player should have been found but was not\n");
}

// Queues a message made of the type word alone; the player number is only traced. Players and
// earlier messages stay, so the program still reads those first and then learns of the loss
// through ReceiveMsg.
void Qev_Gavot::OnLocalPlayerDisconnected(int player) {
    Qev_Gavot* self = m_pThis;
    ENSEM_CHECK_OR(self != 0, );
    Lock lock(self->m_critSection);
    dplay::Trace("Qev_Gavot - Local Player Disconnected Notification received, player inex = %d!\n", player);
    std::vector<uint8_t> image(4, 0);
    PutWord(image, 0, DPSYS_SESSIONLOST);
    CMessage* m = new CMessage;
    if (m->CreateSystemMessage(image.data(), int(image.size())))
        self->Queue(m);
    else
        delete m;
}
