#pragma once
// What the session tests share: free loopback ports, recorders for the
// layer's trace lines, boxes and the library's checks, and short bounded
// polling for what arrives over the network.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dplay/Session.h"

namespace sessiontest {

// A UDP port that nothing on this machine holds right now, below the ports
// the kernel hands out by itself.
uint16_t FreeUdpPort();

// A layer configuration that scans loopback only, on a free port, with
// short timeouts.
dplay::Config LoopbackConfig(uint16_t scanPort);

// Polls `done` every millisecond or two until it holds or `ms` pass.
bool WaitFor(const std::function<bool()>& done, uint32_t ms = 3000);

// Records trace lines, boxes and failed checks while it lives (one at a time).
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<std::string> Traces() const;
    std::vector<std::string> Boxes() const;
    std::vector<std::string> Checks() const;
    size_t CountTraces(const std::string& part) const;
    size_t CountChecks(const std::string& condition) const;
    void Clear();
};

// A scanned session of `application` named `name`, polling the scan.
bool ScanFor(dplay::Session& scanner, const dplay::Guid& application, const std::string& name,
             dplay::ScannedSession* found, uint32_t ms = 3000);

dplay::Guid TestApplication();

} // namespace sessiontest
