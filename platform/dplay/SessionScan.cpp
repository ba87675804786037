/*
 * Finds game sessions on the network by asking and answering over UDP, on two sockets apart from
 * the ENet host's own. EnumSessions sends questions from the query socket and returns the sessions
 * heard of so far. ServiceScanSockets reads both sockets: it answers questions that arrive on the
 * answer socket while this end hosts an open session, and files answers from the query socket in
 * scanned_. The token and the application id tie an answer to what was asked, and entries not
 * heard of again within the scan lifetime drop out at the next EnumSessions.
 */
#include "platform/dplay/Session.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/dplay/Diagnostics.h"
#include "platform/dplay/SessionStrangers.h"

namespace dplay {

void Session::ServiceScanSockets() {
    uint8_t buffer[2048];
    long n = 0;
    ENetAddress from{};
    bool known = false;
    // Judges the datagram just received by its reported length, before DecodeScan gets it: 2048
    // bytes pass, while 2049 or a negative length is traced and skipped. The sender is named only
    // if ReceiveFrom knew it.
    auto unread = [&] {
        if (n >= 0 && size_t(n) <= sizeof buffer)
            return false;
        TraceScanDrop(known ? AddressText(from).c_str() : "an unknown address",
                      n < 0 ? "unreadable" : "longer than a scan datagram");
        return true;
    };
    if (answerSocket_ >= 0) {
        // At most 64 datagrams are taken per pass, skipped ones included, so a flood cannot hold
        // the caller here. The rest wait for the next pass.
        for (int guard = 0; guard < 64; ++guard) {
            if (!ReceiveFrom(answerSocket_, buffer, sizeof buffer, 0, &n, &from, &known))
                break;
            if (unread())
                continue;
            ScanPacket query;
            const char* why = nullptr;
            if (!DecodeScan(buffer, size_t(n), &query, &why) || query.reply) {
                TraceScanDrop(AddressText(from).c_str(), why ? why : "an answer where a question belongs");
                continue;
            }
            // Programs from before versions were carried ask in the old
            // layout: they would list this session and try to join it.
            if (!open_ || !isHost_ || !host_ || !(query.application == desc_.application) ||
                query.layout != kScanVersion)
                continue;
            ScanPacket reply;
            reply.reply = true;
            reply.application = desc_.application;
            // The asker drops an answer that does not carry its own token back.
            reply.token = query.token;
            // The port to join is the ENet host's, not the scan port this answer leaves from.
            reply.port = host_->address.port;
            reply.desc = desc_;
            const std::vector<uint8_t> bytes = EncodeScan(reply);
            ENetBuffer out{const_cast<uint8_t*>(bytes.data()), bytes.size()};
            enet_socket_send(answerSocket_, &from, &out, 1);
        }
    }
    if (querySocket_ >= 0) {
        for (int guard = 0; guard < 64; ++guard) {
            if (!ReceiveFrom(querySocket_, buffer, sizeof buffer, 0, &n, &from, &known))
                break;
            if (unread())
                continue;
            ScanPacket reply;
            const char* why = nullptr;
            if (!DecodeScan(buffer, size_t(n), &reply, &why) || !reply.reply) {
                TraceScanDrop(AddressText(from).c_str(), why ? why : "a question where an answer belongs");
                continue;
            }
            // An answer to a question about an earlier application may come after EnumSessions has
            // switched; it must not get into the list that was cleared for the new one.
            if (reply.token != scanToken_ || !(reply.application == scanApplication_))
                continue;
            char hostText[64] = "";
            enet_address_get_host_ip(&from, hostText, sizeof hostText);
            const auto now = std::chrono::steady_clock::now();
            // The instance identifies a session, so a host that answers on two addresses, or
            // answers repeated questions, is listed once.
            auto it = std::find_if(scanned_.begin(), scanned_.end(),
                                   [&](const Scanned& s) { return s.session.desc.instance == reply.desc.instance; });
            if (it == scanned_.end()) {
                scanned_.push_back({ScannedSession{reply.desc, hostText, reply.port}, now});
            } else {
                // The first address that answered stays; the description is the latest.
                it->session.desc = reply.desc;
                it->heard = now;
            }
        }
    }
}

// Counts every drop, whether or not the limited trace prints it. Well-formed datagrams passed over
// for another application or token are not counted.
void Session::TraceScanDrop(const char* from, const char* why) {
    // Anyone on the network can send to the scan port.
    droppedScans_ += 1;
    TraceLimited(scanDropTraces_, "scan datagrams", "a scan datagram", from, why);
}

// Never waits for answers: the list returned holds what earlier questions brought in, so a caller
// has to call repeatedly to see sessions appear and to keep them from expiring.
Error Session::EnumSessions(const Guid& application, std::vector<ScannedSession>* out) {
    if (!out)
        return Error::InvalidParams;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connectionInitialized_)
        return Error::Uninitialized;
    if (querySocket_ < 0) {
        querySocket_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (querySocket_ < 0)
            return Error::Generic;
        enet_socket_set_option(querySocket_, ENET_SOCKOPT_NONBLOCK, 1);
        // Answers come from every host at once, and anyone can send here.
        enet_socket_set_option(querySocket_, ENET_SOCKOPT_RCVBUF, kReceiveBufferBytes);
        enet_socket_set_option(querySocket_, ENET_SOCKOPT_BROADCAST, 1);
        // Port 0 lets the system choose a free port. Hosts answer to the address a question came
        // from, so the port needs no agreement; QueryPort reads it back.
        ENetAddress any{ENET_HOST_ANY, 0};
        enet_socket_bind(querySocket_, &any);
    }
    if (!(application == scanApplication_)) {
        scanned_.clear();
        scanApplication_ = application;
    }
    ScanPacket query;
    query.application = application;
    query.token = scanToken_;
    // Asked in both layouts: hosts from before versions were carried answer
    // the old one only, and are listed as of another version.
    std::vector<std::vector<uint8_t>> questions;
    for (uint8_t layout : {kScanVersion, kScanVersionWithoutVersions}) {
        query.layout = layout;
        questions.push_back(EncodeScan(query));
    }
    for (const std::string& target : config_.scanAddresses) {
        // Targets must be numeric addresses: no name is looked up, and one that does not parse is
        // skipped while the others are still asked.
        ENetAddress address{};
        if (enet_address_set_host_ip(&address, target.c_str()) != 0)
            continue;
        address.port = config_.scanPort;
        for (const std::vector<uint8_t>& bytes : questions) {
            ENetBuffer buffer{const_cast<uint8_t*>(bytes.data()), bytes.size()};
            enet_socket_send(querySocket_, &address, &buffer, 1);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    // Each answer renews heard, so only silent hosts go. With a lifetime of 3000 ms, an entry
    // heard exactly 3000 ms ago stays and an older one is erased.
    std::erase_if(scanned_, [&](const Scanned& s) {
        return now - s.heard > std::chrono::milliseconds(config_.scanLifetimeMs);
    });
    out->clear();
    for (const Scanned& s : scanned_)
        out->push_back(s.session);
    EnsureThread();
    return Error::Ok;
}

// Failure here is not reported to the caller: answerSocket_ is left negative, and
// ServiceScanSockets then skips the answering half.
void Session::OpenAnswerSocket() {
    answerSocket_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (answerSocket_ < 0)
        return;
    enet_socket_set_option(answerSocket_, ENET_SOCKOPT_NONBLOCK, 1);
    // Address reuse has to be set before the bind to have an effect on it.
    enet_socket_set_option(answerSocket_, ENET_SOCKOPT_REUSEADDR, 1);
    enet_socket_set_option(answerSocket_, ENET_SOCKOPT_BROADCAST, 1);
    enet_socket_set_option(answerSocket_, ENET_SOCKOPT_RCVBUF, kReceiveBufferBytes);
    ENetAddress scan{ENET_HOST_ANY, config_.scanPort};
    if (enet_socket_bind(answerSocket_, &scan) != 0) {
        Trace("dplay: the scan port %u is taken; this session cannot be found by scans\n",
              unsigned(config_.scanPort));
        enet_socket_destroy(answerSocket_);
        answerSocket_ = -1;
    }
}

// Returns 0 until the first EnumSessions has opened the query socket.
uint16_t Session::QueryPort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    ENetAddress address{};
    if (querySocket_ < 0 || enet_socket_get_address(querySocket_, &address) != 0)
        return 0;
    return address.port;
}

uint64_t Session::DroppedScanCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return droppedScans_;
}

} // namespace dplay
