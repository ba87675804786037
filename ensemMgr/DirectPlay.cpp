/*
 * Runs a multiplayer session over the dplay layer: it lists connection types, finds, creates or
 * joins a session, and carries messages to and from the other players. Init makes the transport
 * object and InitializeConnection gives it a connection; DoScan, DoCreate and DoJoin then work on
 * it, and DetachSession or Reset takes things down. Creating the local player starts a receive
 * thread, which updates the player and session records from system notices and queues messages for
 * ReceiveMsg. m_critSection guards the records and the queue shared with that thread, so teardown
 * must join the thread before it takes the lock.
 */
#include "ensemMgr/DirectPlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ensemMgr/Check.h"
#include "ensemMgr/EnsemMgr.h"
#include "ensemMgr/EnsemMgrApp.h"
#include "platform/dplay/Diagnostics.h"
#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

using dplay::Trace;

GUID Qev_DirectPlay::m_appGUID{};
std::atomic<DWORD> Qev_DirectPlay::m_appVersion{0};

namespace {

using Lock = std::lock_guard<plat::CriticalSection>;

// One choice in a serial settings list: the text to show and the number that goes into the
// address.
struct SerialRow {
    const char* text;
    DWORD value;
};
// GetSerialSetting picks rows by index, and the count methods below repeat the table lengths as
// plain numbers. A row added here stays out of reach until its count is raised too.
const SerialRow kComPorts[] = {{"COM1", 1}, {"COM2", 2}, {"COM3", 3}, {"COM4", 4}};
const SerialRow kBaudRates[] = {{"9600 baud", 9600},     {"14400 baud", 14400},   {"19200 baud", 19200},
                                {"38400 baud", 38400},   {"56000 baud", 56000},   {"57600 baud", 57600},
                                {"115200 baud", 115200}, {"128000 baud", 128000}, {"256000 baud", 256000}};
const SerialRow kStopBits[] = {{"1 bit", 0}, {"1.5 bits", 1}, {"2 bits", 2}};
// The row index is not the value: index 1 is Even Parity with value 2, and index 2 is Odd Parity
// with value 1.
const SerialRow kParity[] = {{"No Parity", 0}, {"Even Parity", 2}, {"Odd Parity", 1}, {"Mark Parity", 3}};
const SerialRow kFlowControl[] = {{"None", 0}, {"Xon/Xoff", 1}, {"RTS", 2}, {"DTR", 3}, {"RTS/DTR", 4}};

// Address elements: a 16-byte type id, a 32-bit size, the data. Every
// connection's address begins with its provider element.
dplay::Guid ElementType(const char* tag) {
    // Ten prefix bytes and up to six tag bytes fill the 16-byte id. Tags must therefore differ
    // within their first six characters; the longest in use, modem and phone, have five.
    dplay::Guid g;
    std::memcpy(g.bytes.data(), "MRDN-ADDR-", 10);
    std::memcpy(g.bytes.data() + 10, tag, std::min<size_t>(6, std::strlen(tag)));
    return g;
}
const dplay::Guid kProviderElement = ElementType("prov");
const dplay::Guid kModemElement = ElementType("modem");
const dplay::Guid kPhoneElement = ElementType("phone");
const dplay::Guid kINetElement = ElementType("inet");
const dplay::Guid kComPortElement = ElementType("com");
// 16 bytes of type id and 4 of size, so an element's data starts at offset 20.
constexpr size_t kElementHeader = 20;
constexpr size_t kProviderElementSize = kElementHeader + 16;

// The size goes out lowest byte first and counts the data without the header. A size of 16 becomes
// the bytes 16, 0, 0, 0, the pattern InitializeConnection tests for.
void AppendElement(std::vector<uint8_t>& out, const dplay::Guid& type, const void* data, uint32_t size) {
    out.insert(out.end(), type.bytes.begin(), type.bytes.end());
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(size >> (8 * i)));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Gives the 36 bytes that open an address: a 20-byte header and the 16-byte provider id. Further
// elements are appended behind them.
std::vector<uint8_t> ProviderAddress(const dplay::Guid& provider) {
    std::vector<uint8_t> out;
    AppendElement(out, kProviderElement, provider.bytes.data(), 16);
    return out;
}

// Hands built address bytes to the caller, who frees them with FreeConnection.
BOOL HandOver(const std::vector<uint8_t>& bytes, void** ppConnection) {
    // The nothrow form turns a lack of memory into a FALSE return, with *ppConnection left as it
    // was. The array must stay a uint8_t array, because FreeConnection deletes it as one.
    uint8_t* storage = new (std::nothrow) uint8_t[bytes.size()];
    if (!storage) {
        Trace("Qev_DirectPlay - unable to acquire memory for compound address\n");
        return FALSE;
    }
    std::memcpy(storage, bytes.data(), bytes.size());
    *ppConnection = storage;
    return TRUE;
}

// Both id types are handled as the same 16 raw bytes, with no reordering. That lets an id go to
// the layer and back unchanged, and lets sessions be compared with memcmp.
dplay::Guid ToLayer(const GUID& g) {
    dplay::Guid out;
    std::memcpy(out.bytes.data(), &g, 16);
    return out;
}

GUID FromLayer(const dplay::Guid& g) {
    GUID out;
    std::memcpy(&out, g.bytes.data(), 16);
    return out;
}

// Overwrites four bytes in place, lowest first; the image must already reach to offset + 4.
void PutWord(std::vector<uint8_t>& image, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        image[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

// The session's notifications as the program reads them: the 32-bit layout
// of the original's system messages. Where that layout holds a pointer, the
// image holds the offset of the bytes it points to, which follow the
// structure in the same buffer (0 when there are none).
std::vector<uint8_t> SystemImage(const dplay::Incoming& in) {
    // A case first sizes the fixed part with zeros, then appends the variable bytes, writing the
    // image's current size as the offset just before an append. A PlayerAdded notice with 4 data
    // bytes gets data offset 48 and name offset 52. Appending before the offset is written would
    // make it point past the bytes.
    std::vector<uint8_t> image;
    const uint32_t code = uint32_t(in.system);
    switch (in.system) {
    case dplay::SystemKind::PlayerAdded: {
        image.assign(48, 0);
        PutWord(image, 0, code);
        PutWord(image, 4, 1); // a player, not a group
        PutWord(image, 8, in.player.id);
        PutWord(image, 12, uint32_t(in.currentPlayers));
        PutWord(image, 20, uint32_t(in.player.data.size()));
        PutWord(image, 24, 16); // the name record's size
        if (!in.player.data.empty()) {
            PutWord(image, 16, uint32_t(image.size()));
            image.insert(image.end(), in.player.data.begin(), in.player.data.end());
        }
        // Written for an empty name as well; the offset then points at the terminating zero.
        PutWord(image, 32, uint32_t(image.size()));
        image.insert(image.end(), in.player.name.begin(), in.player.name.end());
        image.push_back(0);
        break;
    }
    case dplay::SystemKind::PlayerGone:
        // The fixed part is 52 bytes, so the name starts at offset 52. Words not set here stay
        // zero.
        image.assign(52, 0);
        PutWord(image, 0, code);
        PutWord(image, 4, 1);
        PutWord(image, 8, in.player.id);
        PutWord(image, 28, 16);
        PutWord(image, 36, uint32_t(image.size()));
        image.insert(image.end(), in.player.name.begin(), in.player.name.end());
        image.push_back(0);
        break;
    case dplay::SystemKind::SessionChanged: {
        // The size word says 80 because it leaves out the 4-byte code in front, while the name
        // offset counts from the start of the image and is 84. The image carries no password.
        image.assign(84, 0);
        PutWord(image, 0, code);
        PutWord(image, 4, 80);
        PutWord(image, 8, in.desc.flags);
        std::memcpy(&image[12], in.desc.instance.bytes.data(), 16);
        std::memcpy(&image[28], in.desc.application.bytes.data(), 16);
        PutWord(image, 44, uint32_t(in.desc.maxPlayers));
        PutWord(image, 48, uint32_t(in.desc.currentPlayers));
        PutWord(image, 52, uint32_t(image.size()));
        image.insert(image.end(), in.desc.name.begin(), in.desc.name.end());
        image.push_back(0);
        break;
    }
    default:
        // Notices such as SessionLost and Host are passed on as their 4-byte code alone.
        image.assign(4, 0);
        PutWord(image, 0, code);
        break;
    }
    return image;
}

// Ends the receive thread's record once it is gone.
std::atomic<uint32_t> receiveThreadSystemId{0};

// An ended thread is forgotten, unless a later one has taken its place.
void ForgetReceiveThread(uint32_t id) { receiveThreadSystemId.compare_exchange_strong(id, 0); }

} // namespace

// Returns 0 when no receive thread is recorded. The id is stored before StartReceiveThread
// returns, and the thread clears it on its way out.
uint32_t EnsemReceiveThreadId() { return receiveThreadSystemId.load(); }

// Returns string literals, so the result needs no freeing and stays valid. A value outside the
// list falls through the switch to UNKNOWN instead of a null pointer.
const char* Qev_DirectPlay::ErrorName(dplay::Error error) {
    using E = dplay::Error;
    switch (error) {
    case E::Ok: return "DP_OK";
    case E::BufferTooSmall: return "DPERR_BUFFERTOOSMALL";
    case E::NoMessages: return "DPERR_NOMESSAGES";
    case E::InvalidParams: return "DPERR_INVALIDPARAMS";
    case E::InvalidPassword: return "DPERR_INVALIDPASSWORD";
    case E::NoSessions: return "DPERR_NOSESSIONS";
    case E::NoConnection: return "DPERR_NOCONNECTION";
    case E::NoNewPlayers: return "DPERR_NONEWPLAYERS";
    case E::SessionLost: return "DPERR_SESSIONLOST";
    case E::Timeout: return "DPERR_TIMEOUT";
    case E::Generic: return "DPERR_GENERIC";
    case E::Unavailable: return "DPERR_UNAVAILABLE";
    case E::InvalidPlayer: return "DPERR_INVALIDPLAYER";
    case E::SendTooBig: return "DPERR_SENDTOOBIG";
    case E::Uninitialized: return "DPERR_UNINITIALIZED";
    case E::AlreadyInitialized: return "DPERR_ALREADYINITIALIZED";
    case E::AccessDenied: return "DPERR_ACCESSDENIED";
    case E::CantCreatePlayer: return "DPERR_CANTCREATEPLAYER";
    case E::OtherVersion: return "DPERR_OTHERVERSION";
    }
    return "UNKNOWN";
}

// Ok returns silently. Other errors go to the trace output when traceOnly is set, or else to a
// message box with file and line.
void Qev_DirectPlay::DisplayDPError(dplay::Error error, const char* file, int line, bool traceOnly) {
    if (error == dplay::Error::Ok)
        return;
    // Formatted per call: two threads may report at once.
    const char* name = ErrorName(error);
    if (traceOnly) {
        Trace("Qev_DirectPlay - DPLAY error = %s\n", name);
        return;
    }
    // A long file path is cut to fit the buffer by snprintf.
    char text[512];
    std::snprintf(text, sizeof text, "Error:  %s\nFile:  %s\nLine:  %lu", name, file, static_cast<unsigned long>(line));
    dplay::Box("Direct Play Error", text);
}

// Macros, so that __FILE__ and __LINE__ are those of the place that reports. The box form is used
// where destroying a player or closing a session fails.
#define REPORT(err) DisplayDPError((err), __FILE__, __LINE__, true)
#define REPORT_BOX(err) DisplayDPError((err), __FILE__, __LINE__, false)

Qev_DirectPlay::Qev_DirectPlay() = default;

// Reset comes first because it joins the receive thread, which works on this object's members. The
// provider records are not part of Reset and are freed here.
Qev_DirectPlay::~Qev_DirectPlay() {
    Reset();
    for (ServiceProvider* p : m_serviceProviderArray)
        delete p;
    m_serviceProviderArray.clear();
    m_bInited = FALSE;
}

// Looks at the first three fields alone, so an id that differs from zero just in its last eight
// bytes counts as not set. DoScan and DoCreate refuse to run without an id.
bool Qev_DirectPlay::AppGuidSet() const {
    return m_appGUID.Data1 != 0 || m_appGUID.Data2 != 0 || m_appGUID.Data3 != 0;
}

// Starts from the layer's defaults and lets profile settings replace them when they lie in range;
// a value out of range is ignored. It is read when Init or ResetConnection makes a transport, so a
// changed setting takes effect then.
dplay::Config Qev_DirectPlay::LayerConfig() const {
    const CEnsemMgrApp& app = TheEnsemMgrApp();
    dplay::Config config;
    config.applicationVersion = m_appVersion;
    const int port = app.GetProfileInt("DPLAY", "ScanPort", config.scanPort);
    if (port > 0 && port < 65536)
        config.scanPort = uint16_t(port);
    const std::string addresses = app.GetProfileString("DPLAY", "ScanAddress", "");
    if (!addresses.empty()) {
        config.scanAddresses.clear();
        size_t start = 0;
        // Splits the list at commas and leaves out blank parts: "a, b,,c" gives a, b and c. Going
        // on while start equals the size handles a trailing comma, whose last part is empty and is
        // skipped.
        while (start <= addresses.size()) {
            size_t comma = addresses.find(',', start);
            if (comma == std::string::npos)
                comma = addresses.size();
            std::string one = addresses.substr(start, comma - start);
            // For a part made of spaces the search returns npos, which erases the whole part. On
            // the next line npos + 1 wraps to 0, and erasing from 0 in an empty string does no
            // harm.
            one.erase(0, one.find_first_not_of(' '));
            one.erase(one.find_last_not_of(' ') + 1);
            if (!one.empty())
                config.scanAddresses.push_back(one);
            start = comma + 1;
        }
    }
    const int timeout = app.GetProfileInt("DPLAY", "PlayerTimeout", int(config.peerTimeoutMs));
    if (timeout >= 200)
        config.peerTimeoutMs = uint32_t(timeout);
    // Keeps the ping interval to a fifth of the timeout, but not below 50 ms, so that several
    // pings fit in before a silent peer is given up. A timeout of 1000 allows at most 200; a
    // timeout of 200 would give 40 and is raised to 50. The timeout must be settled before this
    // line.
    config.pingIntervalMs = std::min(config.pingIntervalMs, std::max<uint32_t>(50, config.peerTimeoutMs / 5));
    const int hello = app.GetProfileInt("DPLAY", "HelloTimeout", int(config.helloTimeoutMs));
    if (hello >= 200 && hello <= 60000)
        config.helloTimeoutMs = uint32_t(hello);
    const int drop = app.GetProfileInt("DPLAY", "DropPerThousand", 0);
    // Accepts 1 to 999 per thousand; 0 or a value outside that range leaves the layer's default.
    if (drop > 0 && drop < 1000)
        config.dropPerMille = uint32_t(drop);
    return config;
}

// Makes the transport and lists the providers. It refuses to run while a transport exists, so a
// second call needs a Reset before it.
BOOL Qev_DirectPlay::Init() {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_dp3A == NULL, FALSE);
    m_dp3A = std::make_unique<dplay::Session>(LayerConfig());
    // A second Init after Reset lists the providers afresh instead of twice.
    for (ServiceProvider* p : m_serviceProviderArray)
        delete p;
    m_serviceProviderArray.clear();
    for (const dplay::Connection& c : dplay::EnumConnections()) {
        // Other kinds of connection are traced and left out of the list. A supported one that is
        // not available at the moment is still listed, with its flag FALSE.
        const bool supported = c.provider == dplay::kLanProvider || c.provider == dplay::kTcpIpProvider ||
                               c.provider == dplay::kModemProvider || c.provider == dplay::kSerialProvider;
        if (!supported) {
            Trace("Detected a service provider:  %s, that is not currently supported, it will be ignored\n",
                  c.name.c_str());
            continue;
        }
        auto* provider = new ServiceProvider;
        const GUID guid = FromLayer(c.provider);
        // This bare provider address is what InitServiceProvider later hands to
        // InitializeConnection.
        const std::vector<uint8_t> address = ProviderAddress(c.provider);
        provider->Init(c.name.c_str(), &guid, c.available ? TRUE : FALSE, address.data(), DWORD(address.size()));
        m_serviceProviderArray.push_back(provider);
    }
    m_bInited = TRUE;
    return TRUE;
}

int Qev_DirectPlay::ServiceProviderCount() {
    Lock lock(m_critSection);
    // Reports a call made before Init but does not stop it; the list is then empty and the count
    // is 0.
    ENSEM_CHECK(m_bInited);
    return int(m_serviceProviderArray.size());
}

// The record stays the property of this object: a later Init or the destructor deletes it, so the
// pointer must not be kept beyond that.
ServiceProvider* Qev_DirectPlay::GetServiceProvider(int i) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(i >= 0 && i < int(m_serviceProviderArray.size()), nullptr);
    return m_serviceProviderArray[size_t(i)];
}

// Takes the lock here because InitializeConnection itself takes none.
BOOL Qev_DirectPlay::InitServiceProvider(ServiceProvider* pProvider) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(pProvider, FALSE);
    Trace("Attepting to init %s\n", pProvider->GetName());
    return InitializeConnection(pProvider->GetConnection());
}

// Compares names exactly, including case, and takes the first match. With no match it returns
// FALSE and leaves the connection state alone.
BOOL Qev_DirectPlay::InitServiceProviderByName(const char* strName) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(strName, FALSE);
    for (ServiceProvider* p : m_serviceProviderArray) {
        if (std::strcmp(p->GetName(), strName) == 0) {
            Trace("Attempting to init %s\n", strName);
            return InitializeConnection(p->GetConnection());
        }
    }
    return FALSE;
}

BOOL Qev_DirectPlay::InitializeConnection(const void* pConnection) {
    ENSEM_CHECK_OR(m_bInited, FALSE);
    ENSEM_CHECK_OR(m_dp3A, FALSE);
    ENSEM_CHECK_OR(pConnection != 0, FALSE);
    ENSEM_CHECK_OR(m_bConnectionEstablished == FALSE, FALSE);
    // The provider element leads every address.
    const uint8_t* p = static_cast<const uint8_t*>(pConnection);
    dplay::Error error = dplay::Error::InvalidParams;
    // Accepts just an element of the provider type with size 16, which is 16, 0, 0, 0 in the
    // address. Otherwise error keeps its starting value, InvalidParams, and the transport is not
    // called.
    if (std::memcmp(p, kProviderElement.bytes.data(), 16) == 0 && p[16] == 16 && p[17] == 0 && p[18] == 0 &&
        p[19] == 0)
        error = m_dp3A->InitializeConnection(p + kElementHeader, 16);
    if (error != dplay::Error::Ok) {
        Trace("Failed to initialize connection\n");
        REPORT(error);
        return FALSE;
    }
    m_bConnectionEstablished = TRUE;
    const dplay::Caps caps = m_dp3A->GetCaps();
    // Kept for GetLatency, which therefore returns the figure from the time of connecting and not
    // a fresh measurement.
    m_iLatency = int(caps.latencyMs);
    Trace("Max msg size = %d, Latency = %d Header Length = %d\n", int(caps.maxBufferSize), int(caps.latencyMs),
          int(caps.headerLength));
    return TRUE;
}

BOOL Qev_DirectPlay::IsConnectionEstablished() { return m_bConnectionEstablished; }

// Replaces the transport so that another connection can be chosen; the provider list is kept. An
// attached session is refused, because its receive thread and player depend on the transport that
// would be destroyed.
BOOL Qev_DirectPlay::ResetConnection() {
    ENSEM_CHECK_OR(m_bInited, FALSE);
    ENSEM_CHECK_OR(m_dp3A, FALSE);
    ENSEM_CHECK_OR(m_bConnectionEstablished == TRUE, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession == 0, FALSE);
    // One session object takes one connection in its life.
    m_dp3A = std::make_unique<dplay::Session>(LayerConfig());
    m_bConnectionEstablished = FALSE;
    return TRUE;
}

// Copies one row of a serial table to the caller; parity with index 1 gives "Even Parity" and 2.
// The longest texts have 11 characters, so strDataString must have room for 12 bytes. On failure
// neither output is written.
BOOL Qev_DirectPlay::GetSerialSetting(int iIndex, int iKind, char* strDataString, DWORD* dwDataValue) {
    ENSEM_CHECK_OR(iIndex >= 0, FALSE);
    ENSEM_CHECK_OR(strDataString != 0, FALSE);
    ENSEM_CHECK_OR(dwDataValue != 0, FALSE);
    const SerialRow* row = nullptr;
    switch (iKind) {
    case SERIAL_COMPORT:
        ENSEM_CHECK_OR(iIndex < ComPortsCount(), FALSE);
        row = &kComPorts[iIndex];
        break;
    case SERIAL_BAUDRATE:
        ENSEM_CHECK_OR(iIndex < BaudRateCount(), FALSE);
        row = &kBaudRates[iIndex];
        break;
    case SERIAL_STOPBITS:
        ENSEM_CHECK_OR(iIndex < StopBitsCount(), FALSE);
        row = &kStopBits[iIndex];
        break;
    case SERIAL_PARITY:
        ENSEM_CHECK_OR(iIndex < ParityCount(), FALSE);
        row = &kParity[iIndex];
        break;
    case SERIAL_FLOWCONTROL:
        ENSEM_CHECK_OR(iIndex < FlowControlCount(), FALSE);
        row = &kFlowControl[iIndex];
        break;
    default:
        ENSEM_FAIL("Unknown type!");
        return FALSE;
    }
    std::strcpy(strDataString, row->text);
    *dwDataValue = row->value;
    return TRUE;
}

// These counts bound the index into the tables above and must equal their lengths; a larger number
// would let GetSerialSetting read past the end.
int Qev_DirectPlay::ComPortsCount() { return 4; }
int Qev_DirectPlay::BaudRateCount() { return 9; }
int Qev_DirectPlay::StopBitsCount() { return 3; }
int Qev_DirectPlay::ParityCount() { return 4; }
int Qev_DirectPlay::FlowControlCount() { return 5; }

BOOL Qev_DirectPlay::LoadModemStrings() {
    ENSEM_CHECK_OR(m_bInited, FALSE);
    ENSEM_CHECK_OR(m_dp3A != 0, FALSE);
    // A temporary session object opened on the modem connection lists the
    // modems; this machine has none, so the opening fails.
    dplay::Session probe;
    void* connection = nullptr;
    if (!CreateModemConnection(&connection, nullptr, nullptr))
        return FALSE;
    const uint8_t* p = static_cast<const uint8_t*>(connection);
    const dplay::Error error = probe.InitializeConnection(p + kElementHeader, 16);
    // Freed before the error is looked at, so that both ways out release the address.
    FreeConnection(connection);
    if (error != dplay::Error::Ok) {
        Trace("Qev_DirectPlay - Failed on call to InitializeConnection()\n");
        REPORT(error);
        return FALSE;
    }
    m_modemStringArray.clear();
    return TRUE;
}

int Qev_DirectPlay::ModemStringCount() { return int(m_modemStringArray.size()); }

// The text belongs to the list, and a later LoadModemStrings that succeeds clears it.
const char* Qev_DirectPlay::GetModemString(int i) {
    ENSEM_CHECK_OR(i >= 0 && i < int(m_modemStringArray.size()), nullptr);
    return m_modemStringArray[size_t(i)].c_str();
}

// The modem element is optional, but the phone element is written even for a null number, as an
// empty string. Sizes include the terminating zero: with neither argument the address is 36 + 20 +
// 1 = 57 bytes. The caller frees it with FreeConnection.
BOOL Qev_DirectPlay::CreateModemConnection(void** ppConnection, const char* strModem, const char* strPhone) {
    ENSEM_CHECK_OR(ppConnection, FALSE);
    std::vector<uint8_t> bytes = ProviderAddress(dplay::kModemProvider);
    if (strModem)
        AppendElement(bytes, kModemElement, strModem, uint32_t(std::strlen(strModem) + 1));
    const char* phone = strPhone ? strPhone : "";
    AppendElement(bytes, kPhoneElement, phone, uint32_t(std::strlen(phone) + 1));
    return HandOver(bytes, ppConnection);
}

// A null address leaves just the 36-byte provider element. "abc" adds 20 bytes of header and 4 of
// text, which makes 60.
BOOL Qev_DirectPlay::CreateTCPIPConnection(void** ppConnection, const char* strAddress) {
    ENSEM_CHECK_OR(ppConnection, FALSE);
    std::vector<uint8_t> bytes = ProviderAddress(dplay::kTcpIpProvider);
    if (strAddress)
        AppendElement(bytes, kINetElement, strAddress, uint32_t(std::strlen(strAddress) + 1));
    return HandOver(bytes, ppConnection);
}

BOOL Qev_DirectPlay::CreateSerialConnection(void** ppConnection, const EnsemComPortAddress* pAddress) {
    ENSEM_CHECK_OR(ppConnection, FALSE);
    ENSEM_CHECK_OR(pAddress, FALSE);
    std::vector<uint8_t> bytes = ProviderAddress(dplay::kSerialProvider);
    uint8_t port[20];
    // The order of these five values is the layout of the element, whatever the order of fields in
    // the caller's structure.
    const DWORD values[5] = {pAddress->port, pAddress->baudRate, pAddress->stopBits, pAddress->parity,
                             pAddress->flowControl};
    // Writes the values lowest byte first whatever the machine's byte order: 9600 baud becomes
    // 128, 37, 0, 0. Five values of four bytes fill the 20 bytes of port exactly.
    for (int v = 0; v < 5; ++v)
        for (int i = 0; i < 4; ++i)
            port[v * 4 + i] = uint8_t(values[v] >> (8 * i));
    AppendElement(bytes, kComPortElement, port, sizeof port);
    return HandOver(bytes, ppConnection);
}

void Qev_DirectPlay::FreeConnection(void* pConnection) {
    // The empty second argument makes the macro expand to a plain return, as a void method needs.
    ENSEM_CHECK_OR(pConnection, );
    delete[] static_cast<uint8_t*>(pConnection);
}

// ---- sessions ------------------------------------------------------------

int Qev_DirectPlay::SessionCount() {
    Lock lock(m_critSection);
    return int(m_sessionArray.size());
}

// The list keeps ownership. The next scan deletes these records, so a pointer from here must not
// outlive it.
Session* Qev_DirectPlay::GetSession(int i) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(i >= 0 && i < int(m_sessionArray.size()), nullptr);
    return m_sessionArray[size_t(i)];
}

// Searches the scanned sessions by the 16 raw bytes of the id. A joined session has been moved out
// of this list and is not found here; a null id gives null.
Session* Qev_DirectPlay::FindSession(const GUID* pSessionGUID) {
    Lock lock(m_critSection);
    if (!pSessionGUID)
        return nullptr;
    for (Session* s : m_sessionArray)
        if (s->GetGUID() && std::memcmp(s->GetGUID(), pSessionGUID, 16) == 0)
            return s;
    return nullptr;
}

// With no session attached this reports the check and still returns null, so callers must test the
// result.
Session* Qev_DirectPlay::GetAttachedSession() {
    Lock lock(m_critSection);
    ENSEM_CHECK(m_pAttachedSession);
    return m_pAttachedSession;
}

void Qev_DirectPlay::DeleteScannedSessions() {
    for (Session* s : m_sessionArray)
        delete s;
    m_sessionArray.clear();
}

// Frees the records of present players and of those who left, which ends the life of pointers
// given out by GetRemotePlayer.
void Qev_DirectPlay::DeleteRemotePlayers() {
    for (SessionPlayer* p : m_remotePlayerArray)
        delete p;
    m_remotePlayerArray.clear();
    for (SessionPlayer* p : m_goneRemotePlayers)
        delete p;
    m_goneRemotePlayers.clear();
}

void Qev_DirectPlay::DeleteQueue() {
    for (size_t left = m_messageQueue.DeleteAll(); left > 0; --left)
        Trace("Qev_DirectPlay - Message left in queue\n");
}

// Replaces the session list with a fresh scan. The old list is deleted before the layer is asked,
// so a failed scan leaves it empty. pResult receives the layer's error on success and failure
// alike, but is not written when one of the opening checks refuses the call.
BOOL Qev_DirectPlay::DoScan(BOOL* pbUserCancelled, DWORD* pResult) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_dp3A != NULL, FALSE);
    ENSEM_CHECK_OR(AppGuidSet(), FALSE);
    if (m_pAttachedSession) {
        Trace("Qev_DirectPlay - You cannot be attached to a session and attempt to scan sessions.  Call "
              "DetachSession() first\n");
        dplay::Box("EnsemMgr", "You cannot be attached to a session and attempt to scan sessions.  Call "
                               "DetachSession() first\n");
        return FALSE;
    }
    DeleteScannedSessions();
    // Read at each use: the program may set it after the transport is made.
    const DWORD version = m_appVersion;
    m_dp3A->SetApplicationVersion(version);
    std::vector<dplay::ScannedSession> found;
    const dplay::Error error = m_dp3A->EnumSessions(ToLayer(m_appGUID), &found);
    // This scan cannot be cancelled, so the answer is a plain FALSE.
    if (pbUserCancelled)
        *pbUserCancelled = FALSE;
    if (pResult)
        *pResult = DWORD(error);
    if (error != dplay::Error::Ok) {
        REPORT(error);
        return FALSE;
    }
    for (const dplay::ScannedSession& s : found) {
        const dplay::SessionDesc& d = s.desc;
        BOOL available = TRUE;
        // A closed or full session, say 4 players of at most 4, is marked unavailable but still
        // goes into the list.
        if ((d.flags & (dplay::kJoinDisabled | dplay::kNewPlayersDisabled)) != 0 ||
            d.currentPlayers >= d.maxPlayers) {
            available = FALSE;
            Trace("Qev_DirectPlay - Enumerated session that is not available\n");
        }
        Trace("Qev_DirectPlay - Found a session\n");
        const BOOL password = (d.flags & dplay::kPasswordRequired) != 0 ? TRUE : FALSE;
        if (password)
            Trace("Session is password protected\n");
        // Listed, so that its player learns why it cannot join.
        const bool otherVersion = d.version != version;
        if (otherVersion) {
            available = FALSE;
            Trace("Qev_DirectPlay - Enumerated a session of another version (%u, not %u)\n", unsigned(d.version),
                  unsigned(version));
        }
        auto* record = new Session;
        const GUID guid = FromLayer(d.instance);
        // A record that cannot be filled is dropped alone, and the rest of the scan is kept.
        if (!record->Init(&guid, d.name.c_str(), d.maxPlayers, d.currentPlayers, available, password)) {
            delete record;
            continue;
        }
        record->SetOtherVersion(otherVersion ? TRUE : FALSE);
        m_sessionArray.push_back(record);
    }
    return TRUE;
}

BOOL Qev_DirectPlay::ScanSessions(BOOL* pbUserCancelled) { return DoScan(pbUserCancelled, nullptr); }

BOOL Qev_DirectPlay::ScanSessionsEx(DWORD* pResult) { return DoScan(nullptr, pResult); }

BOOL Qev_DirectPlay::CreateNewSession(const char* strSessionName, int iMaxPlayers, const char* strLocalPlayerName,
                                      BOOL bAutoReady, const char* strPassword) {
    return DoCreate(nullptr, strSessionName, iMaxPlayers, strLocalPlayerName, bAutoReady, strPassword);
}

BOOL Qev_DirectPlay::CreateNewSessionEx(DWORD* pResult, const char* strSessionName, int iMaxPlayers,
                                        const char* strLocalPlayerName, BOOL bAutoReady, const char* strPassword) {
    BOOL ok = DoCreate(pResult, strSessionName, iMaxPlayers, strLocalPlayerName, bAutoReady, strPassword);
    if (ok)
        Trace("Connected\n");
    return ok;
}

// Creates the session in the layer, attaches a record built from what the layer made, then creates
// the local player, with a failed step undoing the ones before it. Names must not be empty and
// iMaxPlayers must lie from 2 to 16. pResult is written once the layer's Create has been tried, so
// a refused argument leaves it untouched.
BOOL Qev_DirectPlay::DoCreate(DWORD* pResult, const char* strSessionName, int iMaxPlayers,
                              const char* strLocalPlayerName, BOOL bAutoReady, const char* strPassword) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_dp3A != NULL, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession == 0, FALSE);
    ENSEM_CHECK_OR(strSessionName, FALSE);
    ENSEM_CHECK_OR(strlen(strSessionName), FALSE);
    ENSEM_CHECK_OR(iMaxPlayers >= 2 && iMaxPlayers <= 16, FALSE);
    ENSEM_CHECK_OR(strLocalPlayerName, FALSE);
    ENSEM_CHECK_OR(strlen(strLocalPlayerName), FALSE);
    // Other TRUE-like values are refused because the flag travels as one byte of player data, and
    // the reading side accepts just 0 or 1.
    ENSEM_CHECK_OR(bAutoReady == TRUE || bAutoReady == FALSE, FALSE);
    ENSEM_CHECK_OR(AppGuidSet(), FALSE);
    DeleteScannedSessions();
    dplay::SessionDesc desc;
    if (TheEnsemMgrApp().GetProfileInt("DPLAY", "DPlaySessionKeepAlive", 1) != 0) {
        desc.flags = dplay::kKeepAlive | dplay::kMigrateHost;
        Trace("Qev_DirectPlay - session created with Keep Alive ON\n");
    } else {
        desc.flags = dplay::kMigrateHost;
        Trace("Qev_DirectPlay - session created with Keep Alive OFF\n");
    }
    desc.application = ToLayer(m_appGUID);
    m_dp3A->SetApplicationVersion(m_appVersion);
    desc.maxPlayers = iMaxPlayers;
    desc.name = strSessionName;
    if (strPassword)
        desc.password = strPassword;
    // Cleared before the new session starts, or SessionIsLost would go on reporting the loss of an
    // earlier one.
    m_bSessionLost = false;
    const dplay::Error error = m_dp3A->Create(desc);
    if (pResult)
        *pResult = DWORD(error);
    if (error != dplay::Error::Ok) {
        REPORT(error);
        return FALSE;
    }
    // Read back because the record needs the instance id of the session just made, which is not
    // among the values filled in above.
    dplay::SessionDesc made;
    if (m_dp3A->GetSessionDesc(&made) != dplay::Error::Ok) {
        Trace("Qev_DirectPlay - Unable to retrieve session desc after create\n");
        m_dp3A->Close();
        return FALSE;
    }
    // Must be set before CreateLocalPlayer, which refuses to run without an attached session.
    m_pAttachedSession = new Session;
    const GUID guid = FromLayer(made.instance);
    m_pAttachedSession->Init(&guid, made.name.c_str(), made.maxPlayers, made.currentPlayers, TRUE,
                             (made.flags & dplay::kPasswordRequired) != 0 ? TRUE : FALSE);
    m_bIsHost = TRUE;
    DeleteRemotePlayers();
    if (!CreateLocalPlayer(strLocalPlayerName, bAutoReady)) {
        delete m_pAttachedSession;
        m_pAttachedSession = nullptr;
        m_bIsHost = FALSE;
        // No one can use a session without its host's player.
        m_dp3A->Close();
        Trace("Qev_DirectPlay - Unable to create the local player for the new session\n");
        return FALSE;
    }
    return TRUE;
}

BOOL Qev_DirectPlay::JoinSession(const GUID* pSessionGUID, const char* strLocalPlayerName, BOOL bAutoReady) {
    return DoJoin(pSessionGUID, nullptr, strLocalPlayerName, bAutoReady,
                  "Qev_DirectPlay - failed in attempt join existing session",
                  "Qev_DirectPlay - Unable to create the local player for the existing session\n");
}

// A private join insists on a password that is not empty; JoinSession passes none, which DoJoin
// turns into an empty string.
BOOL Qev_DirectPlay::JoinPrivateSession(const GUID* pSessionGUID, const char* strPassword,
                                        const char* strLocalPlayerName, BOOL bAutoReady) {
    ENSEM_CHECK_OR(strPassword, FALSE);
    ENSEM_CHECK_OR(strlen(strPassword), FALSE);
    return DoJoin(pSessionGUID, strPassword, strLocalPlayerName, bAutoReady,
                  "Qev_DirectPlay - failed in attempt join private session",
                  "Qev_DirectPlay - Unable to create the local player for the private session\n");
}

// Joins in the layer, attaches a session record, lists the players already there and then creates
// the local player. The layer's result is kept in m_lastJoinError. The two text arguments serve
// the traces alone, so the public and private joins share this code.
BOOL Qev_DirectPlay::DoJoin(const GUID* pSessionGUID, const char* strPassword, const char* strLocalPlayerName,
                            BOOL bAutoReady, const char* joinFailed, const char* playerFailed) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_dp3A != NULL, FALSE);
    ENSEM_CHECK_OR(!m_pAttachedSession, FALSE);
    ENSEM_CHECK_OR(pSessionGUID, FALSE);
    ENSEM_CHECK_OR(strLocalPlayerName, FALSE);
    ENSEM_CHECK_OR(strlen(strLocalPlayerName), FALSE);
    ENSEM_CHECK_OR(bAutoReady == TRUE || bAutoReady == FALSE, FALSE);
    m_bSessionLost = false;
    m_dp3A->SetApplicationVersion(m_appVersion);
    const dplay::Error error = m_dp3A->Join(ToLayer(*pSessionGUID), strPassword ? strPassword : "");
    m_lastJoinError = error;
    if (error != dplay::Error::Ok) {
        REPORT(error);
        Trace("%s\n", joinFailed);
        return FALSE;
    }
    auto it = std::find_if(m_sessionArray.begin(), m_sessionArray.end(), [&](Session* s) {
        return s->GetGUID() && std::memcmp(s->GetGUID(), pSessionGUID, 16) == 0;
    });
    // The scanned record changes owner: it leaves the list as it becomes the attached session. If
    // it stayed in both places, DeleteScannedSessions below would delete the session in use.
    if (it != m_sessionArray.end()) {
        m_pAttachedSession = *it;
        m_sessionArray.erase(it);
    } else {
        // Joined from an older scan: the record comes from the session itself.
        dplay::SessionDesc desc;
        m_dp3A->GetSessionDesc(&desc);
        m_pAttachedSession = new Session;
        m_pAttachedSession->Init(pSessionGUID, desc.name.c_str(), desc.maxPlayers, desc.currentPlayers, TRUE,
                                 (desc.flags & dplay::kPasswordRequired) != 0 ? TRUE : FALSE);
    }
    ENSEM_CHECK(m_pAttachedSession);
    m_bIsHost = FALSE;
    // Done before the local player is created, so that the list holds the other players and not
    // this one. Players who come in later are added by HandleSystemMessage.
    if (!RefreshPlayers()) {
        Trace("Qev_DirectPlay - failed in attempt to query players for existing session");
        return FALSE;
    }
    if (!CreateLocalPlayer(strLocalPlayerName, bAutoReady)) {
        delete m_pAttachedSession;
        m_pAttachedSession = nullptr;
        m_bIsHost = FALSE;
        DeleteRemotePlayers();
        m_dp3A->Close();
        Trace("%s", playerFailed);
        return FALSE;
    }
    DeleteScannedSessions();
    return TRUE;
}

// Makes the event, the player and the receive thread, in that order. The event must be null on
// entry, which means that an earlier receive thread has been ended with StopReceiveThread.
BOOL Qev_DirectPlay::CreateLocalPlayer(const char* strLocalPlayerName, BOOL bAutoReady) {
    ENSEM_CHECK_OR(strLocalPlayerName != NULL, FALSE);
    ENSEM_CHECK_OR(m_dp3A != NULL, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession, FALSE);
    ENSEM_CHECK_OR(m_pDirectPlayEvent == 0, FALSE);
    ENSEM_CHECK_OR(bAutoReady == TRUE || bAutoReady == FALSE, FALSE);
    if (m_pLocalPlayer) {
        // A player left from before is removed from the layer before its record goes, since the
        // record holds the id the layer needs.
        const dplay::Error error = m_dp3A->DestroyPlayer(m_pLocalPlayer->DpId());
        if (error != dplay::Error::Ok)
            REPORT_BOX(error);
        delete m_pLocalPlayer;
        m_pLocalPlayer = nullptr;
    }
    // Auto-reset: a wait uses up the signal, so ReceiveThread has to empty the layer's queue after
    // waking.
    m_pDirectPlayEvent = new plat::Event(plat::Event::Reset::Auto);
    // The ready flag goes to the other machines as four bytes: 1, 0, 0, 0 when ready and four
    // zeros when not. RefreshPlayers and HandleSystemMessage check for exactly this form.
    const std::vector<uint8_t> data = {uint8_t(bAutoReady), 0, 0, 0};
    dplay::PlayerId id = 0;
    const dplay::Error error = m_dp3A->CreatePlayer(strLocalPlayerName, data, m_pDirectPlayEvent, &id);
    if (error != dplay::Error::Ok) {
        Trace("Qev_DirectPlay - Failed to create player\n");
        REPORT(error);
        // Set back to null as well as deleted, or the check at the top would refuse the next
        // attempt.
        delete m_pDirectPlayEvent;
        m_pDirectPlayEvent = nullptr;
        return FALSE;
    }
    m_pLocalPlayer = new SessionPlayer;
    m_pLocalPlayer->Init(id, strLocalPlayerName, bAutoReady);
    // Comes last because the thread needs the event, the player and the session in place, and
    // StartReceiveThread checks for them.
    StartReceiveThread();
    return TRUE;
}

// Rebuilds the remote player list from the layer. The old records are deleted first, so pointers
// taken from GetRemotePlayer before this call are no longer valid.
BOOL Qev_DirectPlay::RefreshPlayers() {
    ENSEM_CHECK_OR(m_dp3A != NULL, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession, FALSE);
    DeleteRemotePlayers();
    std::vector<dplay::PlayerInfo> players;
    const dplay::Error error = m_dp3A->EnumPlayers(&players);
    if (error != dplay::Error::Ok) {
        Trace("Qev_DirectPlay - EnumPlayers called failed\n");
        REPORT(error);
        return FALSE;
    }
    for (const dplay::PlayerInfo& p : players) {
        // Data of 1, 0, 0, 0 gives ready; 2, 0, 0, 0 or a different length leaves the player
        // listed as not ready.
        BOOL ready = FALSE;
        // The ready flag is the player's own 4-byte data, from its machine.
        if (p.data.size() == 4 && p.data[1] == 0 && p.data[2] == 0 && p.data[3] == 0 && p.data[0] <= 1)
            ready = p.data[0];
        else
            Trace("Qev_DirectPlay - player %u has no ready flag in its data; taken as not ready\n", p.id);
        auto* record = new SessionPlayer;
        if (!record->Init(p.id, p.name.c_str(), ready)) {
            delete record;
            continue;
        }
        m_remotePlayerArray.push_back(record);
    }
    return TRUE;
}

// Expects the receive thread to be stopped and the lock to be held, as DetachSession and Reset
// arrange. The player is destroyed while the session is still open, and the session is closed
// after it.
void Qev_DirectPlay::DestroyLocalPlayerAndClose() {
    if (m_pLocalPlayer) {
        const dplay::Error error = m_dp3A->DestroyPlayer(m_pLocalPlayer->DpId());
        if (error != dplay::Error::Ok)
            REPORT_BOX(error);
        delete m_pLocalPlayer;
        m_pLocalPlayer = nullptr;
    }
    m_bIsHost = FALSE;
    const dplay::Error error = m_dp3A->Close();
    // NoConnection is not reported here, since a session that has already gone needs no closing.
    if (error != dplay::Error::Ok && error != dplay::Error::NoConnection)
        REPORT_BOX(error);
    delete m_pAttachedSession;
    m_pAttachedSession = nullptr;
}

// Leaves the session but keeps the transport and its connection, so another scan or session can
// follow. Messages still in the queue are thrown away.
void Qev_DirectPlay::DetachSession() {
    ENSEM_CHECK(m_pAttachedSession);
    ENSEM_CHECK(m_pLocalPlayer);
    // Must come before the lock: the receive thread takes m_critSection for a message it handles,
    // and joining it with the lock held could wait forever. For the same reason a caller must not
    // hold the lock here.
    StopReceiveThread();
    Lock lock(m_critSection);
    DeleteQueue();
    DeleteRemotePlayers();
    if (m_dp3A && m_pAttachedSession)
        DestroyLocalPlayerAndClose();
}

// Takes everything down to the transport itself, after which Init may be called again. It also
// works with no session or no transport, as the destructor needs. As in DetachSession, the thread
// is joined before the lock is taken.
void Qev_DirectPlay::Reset() {
    StopReceiveThread();
    Lock lock(m_critSection);
    DeleteQueue();
    DeleteScannedSessions();
    DeleteRemotePlayers();
    m_receiveBuf.clear();
    if (m_dp3A) {
        if (m_pAttachedSession)
            DestroyLocalPlayerAndClose();
        m_dp3A.reset();
    }
    // Catches records that remain when there was no transport. After DestroyLocalPlayerAndClose
    // both pointers are null, and these deletes do nothing.
    delete m_pAttachedSession;
    m_pAttachedSession = nullptr;
    delete m_pLocalPlayer;
    m_pLocalPlayer = nullptr;
    m_bIsHost = FALSE;
    m_bConnectionEstablished = FALSE;
    m_bStopReceive = false;
}

// Closes the session to new players by reading its description, adding the three closing flags and
// writing it back. Reading first keeps the other settings, such as keep alive and host migration.
BOOL Qev_DirectPlay::SetGameNoJoin() {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_dp3A != 0, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession, FALSE);
    dplay::SessionDesc desc;
    dplay::Error error = m_dp3A->GetSessionDesc(&desc);
    if (error != dplay::Error::Ok) {
        REPORT(error);
        Trace("Qev_DirectPlay - Unable to retrieve session desc\n");
        return FALSE;
    }
    desc.flags |= dplay::kNewPlayersDisabled | dplay::kJoinDisabled | dplay::kPrivate;
    // Up to here just a local copy has changed, so a player who is not the host leaves the session
    // as it was.
    if (!m_bIsHost) {
        ENSEM_FAIL("Only the host on the session can make the session closed\n");
        return FALSE;
    }
    error = m_dp3A->SetSessionDesc(desc);
    if (error != dplay::Error::Ok) {
        Trace("Failed when trying to change the session description\n");
        REPORT(error);
        return FALSE;
    }
    return TRUE;
}

// The reverse of SetGameNoJoin, again for the host alone. It clears the same three flags; a flag
// added to one method must be added to the other.
BOOL Qev_DirectPlay::SetGameJoinable() {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_dp3A != 0, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession, FALSE);
    if (!m_bIsHost) {
        ENSEM_FAIL("Only the host on the session can open the session\n");
        return FALSE;
    }
    dplay::SessionDesc desc;
    dplay::Error error = m_dp3A->GetSessionDesc(&desc);
    if (error == dplay::Error::Ok) {
        // Masks out the closing flags and keeps the rest, so a session made with keep alive still
        // has it.
        desc.flags &= ~uint32_t(dplay::kNewPlayersDisabled | dplay::kJoinDisabled | dplay::kPrivate);
        error = m_dp3A->SetSessionDesc(desc);
    }
    if (error != dplay::Error::Ok) {
        Trace("Failed when trying to open the session again\n");
        REPORT(error);
        return FALSE;
    }
    m_pAttachedSession->SetAvailableToJoin(TRUE);
    return TRUE;
}

// Asks the layer to drop the player and leaves the record in place. Records are taken out of the
// list by the PlayerGone case of HandleSystemMessage.
BOOL Qev_DirectPlay::DropRemotePlayer(DPID id) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_dp3A != 0, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession, FALSE);
    ENSEM_CHECK_OR(m_bIsHost, FALSE);
    const dplay::Error error = m_dp3A->DropPlayer(id);
    if (error != dplay::Error::Ok) {
        REPORT(error);
        return FALSE;
    }
    return TRUE;
}

// Once set by the receive thread, this stays TRUE until the next DoCreate or DoJoin gets past its
// argument checks.
BOOL Qev_DirectPlay::SessionIsLost() { return m_bSessionLost ? TRUE : FALSE; }

// ---- players -------------------------------------------------------------

SessionPlayer* Qev_DirectPlay::GetLocalPlayer() {
    Lock lock(m_critSection);
    ENSEM_CHECK(m_pLocalPlayer != 0);
    return m_pLocalPlayer;
}

BOOL Qev_DirectPlay::PlayerIsHost() {
    Lock lock(m_critSection);
    return m_bIsHost;
}

int Qev_DirectPlay::RemotePlayerCount() {
    Lock lock(m_critSection);
    ENSEM_CHECK(m_dp3A != NULL);
    ENSEM_CHECK(m_pAttachedSession);
    // Counts neither the local player nor those who have left.
    return int(m_remotePlayerArray.size());
}

SessionPlayer* Qev_DirectPlay::GetRemotePlayer(int i) {
    Lock lock(m_critSection);
    // The list can shrink between RemotePlayerCount and this call, because the receive thread
    // removes players who leave. An index that was valid a moment ago may thus give null, or
    // another player.
    ENSEM_CHECK_OR(i >= 0 && i < int(m_remotePlayerArray.size()), nullptr);
    return m_remotePlayerArray[size_t(i)];
}

// The text belongs to the player's record and must not be freed. Players who have left are no
// longer searched, so their ids give null.
const char* Qev_DirectPlay::GetPlayerName(DPID id) {
    Lock lock(m_critSection);
    if (m_pLocalPlayer && m_pLocalPlayer->DpId() == id)
        return m_pLocalPlayer->GetName();
    for (SessionPlayer* p : m_remotePlayerArray)
        if (p->DpId() == id)
            return p->GetName();
    Trace("No player with id %d found\n", int(id));
    return nullptr;
}

int Qev_DirectPlay::GetLatency() {
    ENSEM_CHECK(m_iLatency >= 0);
    return m_iLatency;
}

// Takes no lock of its own, because DetachSession must join the receive thread before the lock is
// held.
BOOL Qev_DirectPlay::LeaveGame() {
    ENSEM_CHECK_OR(m_dp3A != NULL, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession != 0, FALSE);
    DetachSession();
    return TRUE;
}

void Qev_DirectPlay::SetGameState(int, int) { Trace("This method is unimplemented for DirectPlay at this time\n"); }

BOOL Qev_DirectPlay::AllRemotePlayersReady() {
    Lock lock(m_critSection);
    // With nobody else present the answer is FALSE, so a lone host does not count as a group that
    // is ready. The local player's own flag plays no part in the result.
    if (m_remotePlayerArray.empty())
        return FALSE;
    for (SessionPlayer* p : m_remotePlayerArray)
        if (!p->IsReady())
            return FALSE;
    return TRUE;
}

// Changes the flag in this machine's record and sends nothing to the others. An unknown id returns
// FALSE.
BOOL Qev_DirectPlay::SetPlayerReady(DPID id, BOOL bReady) {
    Lock lock(m_critSection);
    if (m_pLocalPlayer && m_pLocalPlayer->DpId() == id) {
        m_pLocalPlayer->SetReady(bReady);
        return TRUE;
    }
    for (SessionPlayer* p : m_remotePlayerArray) {
        if (p->DpId() == id) {
            p->SetReady(bReady);
            return TRUE;
        }
    }
    return FALSE;
}

// ---- sending ---------------------------------------------------------------

void Qev_DirectPlay::Send(CMessage* pMessage, DPID to, bool guaranteed) {
    Lock lock(m_critSection);
    ENSEM_CHECK_OR(m_dp3A != NULL, );
    ENSEM_CHECK_OR(m_pAttachedSession, );
    ENSEM_CHECK_OR(m_pLocalPlayer, );
    ENSEM_CHECK_OR(pMessage, );
    const unsigned char* buffer = pMessage->GetBuffer();
    const int len = pMessage->GetLength();
    ENSEM_CHECK_OR(buffer != NULL, );
    ENSEM_CHECK_OR(len > 0, );
    // A failure is traced and not returned, so the four public send methods give their callers no
    // sign of it.
    const dplay::Error error = m_dp3A->Send(m_pLocalPlayer->DpId(), to, guaranteed, buffer, size_t(len));
    if (error != dplay::Error::Ok)
        REPORT(error);
}

// The four forms differ in two choices: to the whole session or one player, and with or without
// guaranteed delivery.
void Qev_DirectPlay::SendMsg(CMessage* pMessage) { Send(pMessage, dplay::kAllPlayers, false); }
void Qev_DirectPlay::SendMsgToPlayer(CMessage* pMessage, DPID to) { Send(pMessage, to, false); }
void Qev_DirectPlay::SendGuaranteedMsg(CMessage* pMessage) { Send(pMessage, dplay::kAllPlayers, true); }
void Qev_DirectPlay::SendGuaranteedMsgToPlayer(CMessage* pMessage, DPID to) { Send(pMessage, to, true); }

// ---- receiving -------------------------------------------------------------

BOOL Qev_DirectPlay::ReceiveMsg(CMessage** pMessage, BOOL peekOnly) {
    ENSEM_CHECK_OR(m_dp3A != NULL, FALSE);
    ENSEM_CHECK_OR(m_pAttachedSession, FALSE);
    ENSEM_CHECK_OR(pMessage, FALSE);
    ENSEM_CHECK_OR(m_pLocalPlayer, FALSE);
    ENSEM_CHECK(peekOnly == TRUE || peekOnly == FALSE);
    Lock lock(m_critSection);
    // Does not wait: an empty queue returns FALSE and leaves *pMessage unwritten. System notices
    // come out of the same queue as player messages, in the form SystemImage built.
    CMessage* next = m_messageQueue.Next(peekOnly == TRUE);
    if (!next)
        return FALSE;
    *pMessage = next;
    return TRUE;
}

size_t Qev_DirectPlay::QueuedCount() {
    Lock lock(m_critSection);
    return m_messageQueue.Size();
}

// Called by CreateLocalPlayer, with the lock already held by DoCreate or DoJoin. A thread that was
// started before must have gone through StopReceiveThread.
void Qev_DirectPlay::StartReceiveThread() {
    ENSEM_CHECK_OR(m_dp3A != NULL, );
    ENSEM_CHECK_OR(m_pLocalPlayer, );
    ENSEM_CHECK_OR(m_pDirectPlayEvent, );
    ENSEM_CHECK_OR(m_pAttachedSession, );
    m_bStopReceive = false;
    ENSEM_CHECK_OR(m_pStopReceiveEvent == 0, );
    // Besides being signalled when the thread ends, this pointer marks that a thread was started;
    // StopReceiveThread does nothing while it is null.
    m_pStopReceiveEvent = new plat::Event(plat::Event::Reset::Manual);
    // Lives on this stack and is captured by reference, so the method has to wait for it before
    // returning.
    plat::Event started(plat::Event::Reset::Manual);
    m_receiveThread = std::make_unique<plat::Thread>(
        [this, &started] {
            // The id is stored before the signal, so that EnsemReceiveThreadId is right once the
            // caller goes on. The signal must come before ReceiveThread, which needs the lock that
            // the waiting caller holds.
            receiveThreadSystemId = plat::CurrentSystemThreadId();
            started.Set();
            ReceiveThread();
        },
        plat::Thread::Start::Running, plat::ThreadPriority::Highest);
    // The caller may register the thread as soon as it has been created.
    started.Wait();
}

// Ends and joins the receive thread, then frees both events. Without a started thread it returns
// at once, so Reset may call it at any time. The calling thread must not be the receive thread
// itself, which would wait for its own end.
void Qev_DirectPlay::StopReceiveThread() {
    if (!m_pStopReceiveEvent)
        return;
    // Set before the event: a thread woken first could find the flag still false and go back to
    // waiting.
    m_bStopReceive = true;
    if (m_pDirectPlayEvent)
        m_pDirectPlayEvent->Set();
    Trace("Qev_DirectPlay - Waiting for the receive thread to end...");
    // The thread signals its stop event on every way out, and joining it
    // (rather than the event alone) also covers a thread that ended early.
    m_receiveThread.reset();
    Trace("Qev_DirectPlay - Done");
    delete m_pStopReceiveEvent;
    m_pStopReceiveEvent = nullptr;
    // The layer sets the event from its own thread: it lets go of it first.
    if (m_dp3A)
        m_dp3A->SetReceiveEvent(nullptr);
    delete m_pDirectPlayEvent;
    m_pDirectPlayEvent = nullptr;
    m_receiveBuf.clear();
}

// Waits for the layer's event, then takes messages until none are left. One signal may stand for
// several arrivals, so stopping after the first would leave the others lying until the next
// signal. The stop flag is tested between waits, so what has already arrived is still handled
// before the thread ends.
void Qev_DirectPlay::ReceiveThread() {
    Trace("Qev_DirectPlay - Creating the recieve thread...\n");
    const uint32_t self = plat::CurrentSystemThreadId();
    m_receiveBuf.assign(1, 0);
    while (!m_bStopReceive) {
        m_pDirectPlayEvent->Wait();
        for (;;) {
            dplay::Incoming incoming;
            // Called without the lock, so that the program's own calls are not held up by it.
            const dplay::Error error = m_dp3A->Receive(&incoming);
            if (error == dplay::Error::NoMessages)
                break;
            // An unexpected error ends the thread for good. The stop event stays allocated, so
            // StopReceiveThread still has to be called to join the thread and free the events.
            if (error != dplay::Error::Ok) {
                REPORT(error);
                dplay::Box("EnsemMgr", "Unexpected error from receive");
                ForgetReceiveThread(self);
                m_pStopReceiveEvent->Set();
                return;
            }
            // The buffer that would have held the message, grown only when
            // a message needs more.
            const size_t need = std::max<size_t>(incoming.bytes.size(), 1);
            if (m_receiveBuf.size() < need)
                m_receiveBuf.assign(need, 0);
            // Held from here to the end of the round, so that a change to the records and the
            // queueing of its notice appear to other threads as one step.
            Lock lock(m_critSection);
            auto* pMessage = new CMessage;
            if (incoming.system != dplay::SystemKind::None) {
                const std::vector<uint8_t> image = SystemImage(incoming);
                pMessage->CreateSystemMessage(image.data(), int(image.size()));
                ENSEM_CHECK(pMessage->IsSystemMessage());
                // A false result marks a notice for a player already recorded; it is deleted here
                // and does not reach the program.
                if (!HandleSystemMessage(*pMessage, incoming)) {
                    delete pMessage;
                    continue;
                }
            } else {
                const char* why = nullptr;
                // A peer's message must not carry the session's own sender id. Other messages go
                // through CheckPeerMessage, and a reason left in why means the message is dropped
                // while the thread goes on with the next.
                if (incoming.from == dplay::kSystemSender) {
                    why = "a message claiming to come from the session";
                } else {
                    ensem::CheckPeerMessage(incoming.bytes.data(), incoming.bytes.size(), &why);
                }
                if (why) {
                    Trace("Qev_DirectPlay - dropped a message from player %u: %s\n", incoming.from, why);
                    delete pMessage;
                    continue;
                }
                pMessage->Create(incoming.from, incoming.bytes.data(), int(incoming.bytes.size()));
            }
            // From here the queue holds the message; DeleteQueue clears what the program has not
            // fetched when the session is left.
            m_messageQueue.Add(pMessage);
        }
    }
    ForgetReceiveThread(self);
    m_pStopReceiveEvent->Set();
}

// Brings the player and session records up to date from a notice. It runs on the receive thread
// with the lock held, before the message is queued, so a program that reads the notice finds the
// records already changed. The result says whether to queue the message.
bool Qev_DirectPlay::HandleSystemMessage(CMessage& message, const dplay::Incoming& in) {
    ENSEM_CHECK(message.IsSystemMessage());
    ENSEM_CHECK_OR(m_pAttachedSession, true);
    switch (in.system) {
    case dplay::SystemKind::PlayerAdded: {
        Trace("Qev_DirectPlay - DPSYS_CreatePlayerOrGroup message received!\n");
        // A joiner lists the session's players after the layer has taken
        // them in, and the notice of one who came in meanwhile still waits
        // behind that list: it names a player already recorded.
        const bool known = std::any_of(m_remotePlayerArray.begin(), m_remotePlayerArray.end(),
                                       [&](SessionPlayer* p) { return p->DpId() == in.player.id; });
        if (known || (m_pLocalPlayer && m_pLocalPlayer->DpId() == in.player.id)) {
            Trace("Qev_DirectPlay - player %u is already recorded\n", in.player.id);
            return false;
        }
        // The local player takes a place too: with a maximum of 4, three remote players and the
        // local one leave no room. The newcomer is then not recorded, though the notice is still
        // queued.
        const int players = int(m_remotePlayerArray.size()) + (m_pLocalPlayer ? 1 : 0);
        if (players < m_pAttachedSession->GetMaxPlayers()) {
            BOOL ready = FALSE;
            if (in.player.data.size() == 4 && in.player.data[0] <= 1 && in.player.data[1] == 0 &&
                in.player.data[2] == 0 && in.player.data[3] == 0)
                ready = in.player.data[0];
            else
                Trace("Qev_DirectPlay - player %u has no ready flag in its data; taken as not ready\n", in.player.id);
            auto* record = new SessionPlayer;
            if (record->Init(in.player.id, in.player.name.c_str(), ready))
                m_remotePlayerArray.push_back(record);
            else
                delete record;
            // The count comes from the layer's notice and is held to 0 to 16, where 16 is also the
            // most DoCreate allows.
            m_pAttachedSession->SetCurrentPlayers(std::clamp(in.currentPlayers, 0, 16));
        } else {
            Trace("A player was added when there should not have been an opportunity to do so!\n");
            dplay::Box("EnsemMgr", "A player was added when there should not have been an opportunity to do so!");
        }
        break;
    }
    case dplay::SystemKind::PlayerGone: {
        Trace("Qev_DirectPlay - DPSYS_DestroyPlayerOrGroup message received!\n");
        auto it = std::find_if(m_remotePlayerArray.begin(), m_remotePlayerArray.end(),
                               [&](SessionPlayer* p) { return p->DpId() == in.player.id; });
        // An unknown id changes nothing in the records, and the program still receives the notice.
        if (it == m_remotePlayerArray.end()) {
            Trace("Qev_DirectPlay - no player %u was recorded\n", in.player.id);
        } else {
            // The program may still hold the record (GetRemotePlayer): it
            // is kept until the session is left.
            m_goneRemotePlayers.push_back(*it);
            m_remotePlayerArray.erase(it);
            m_pAttachedSession->SetCurrentPlayers(std::clamp(in.currentPlayers, 0, 16));
        }
        break;
    }
    case dplay::SystemKind::SessionLost:
        // Sets the flag and leaves the teardown to the program. Reset cannot be called from here,
        // since it would join the very thread this runs on.
        m_bSessionLost = true;
        Trace("Qev_DirectPlay - DPSYS_SessionLost message received!\n");
        Trace("The current session has been terminated.  On receipt of this message\n");
        Trace("you should gracefully recover and exit from the application.\n");
        Trace("Call Reset() to do thread cleanup and to prevent memory leaks\n");
        break;
    case dplay::SystemKind::Host:
        Trace("Qev_DirectPlay - DPSYS_Host message received!\n");
        // With the setting at 0 the flag stays as it was, so SetGameNoJoin, SetGameJoinable and
        // DropRemotePlayer go on refusing.
        if (TheEnsemMgrApp().GetProfileInt("DPLAY", "CanBecomeHost", 1) != 0) {
            Trace("Qev_DirectPlay - The original host left, this machine/player is now the host.\n");
            m_bIsHost = TRUE;
        }
        break;
    case dplay::SystemKind::SessionChanged: {
        Trace("Qev_DirectPlay - DPSYS_SetSessionDesc message received!\n");
        const GUID* mine = m_pAttachedSession->GetGUID();
        // A description whose instance id differs from the attached session's is not applied,
        // although the notice still reaches the queue.
        if (!mine || std::memcmp(mine, in.desc.instance.bytes.data(), 16) != 0) {
            Trace("Qev_DirectPlay - Got a DPSYS_SETSESSIONDESC for a session which is not the current session\n");
            break;
        }
        m_pAttachedSession->SetMaxPlayers(std::clamp(in.desc.maxPlayers, 0, 16));
        m_pAttachedSession->SetCurrentPlayers(std::clamp(in.desc.currentPlayers, 0, 16));
        m_pAttachedSession->SetPasswordRequired((in.desc.flags & dplay::kPasswordRequired) != 0 ? TRUE : FALSE);
        // An empty name in the notice keeps the name already recorded.
        if (!in.desc.name.empty())
            m_pAttachedSession->SetName(in.desc.name.c_str());
        // The host may open its session again as well as close it.
        m_pAttachedSession->SetAvailableToJoin(
            (in.desc.flags & (dplay::kJoinDisabled | dplay::kNewPlayersDisabled | dplay::kPrivate)) != 0 ? FALSE
                                                                                                        : TRUE);
        break;
    }
    default:
        Trace("Qev_DirectPlay - Unknown DPSYS message received!\n");
        dplay::Box("EnsemMgr", "Qev_DirectPlay - Unknown DPSYS message received!");
        break;
    }
    return true;
}
