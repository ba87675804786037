// What each program of a network game sends and receives: 2, 4, 8 and 15
// players' network layers and exchanges in one process, joined by a loopback
// hub, trade one minute of game (960 cycles at 16 a second). Each player
// sends a packet every cycle: a flying player's controls (about 40 bytes of
// actions) on most cycles, nothing on the others. The counters give the
// bytes a second of one program as the network layer counts them (message
// plus the transport's overhead); the goal at 15 players is under 40 kbit/s
// down per program.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Timer.h"
#include "net/NetworkExchange.h"
#include "net/NetworkIO.h"
#include "tests/fakes/LoopbackNetwork.h"

namespace {

constexpr int kCycles = 960;
constexpr int kDelay = 8;
constexpr double kCyclesPerSecond = 16.0;

void NetworkExchangeTraffic(benchmark::State& state) {
    const int players = int(state.range(0));
    double downBytes = 0, upBytes = 0;
    for (auto _ : state) {
        LoopbackHub hub;
        std::vector<std::unique_ptr<Qev_NetworkIO_NoJIP>> layers;
        std::vector<std::unique_ptr<NetworkExchange>> exchanges;
        for (int i = 0; i < players; ++i)
            hub.Add(DPID(i + 1), "p" + std::to_string(i));
        for (int i = 0; i < players; ++i) {
            layers.push_back(std::make_unique<Qev_NetworkIO_NoJIP>(*hub.Members()[size_t(i)]));
            layers.back()->StartGame();
            exchanges.push_back(std::make_unique<NetworkExchange>(*layers.back(), players, kDelay));
            LoopbackHub* h = &hub;
            exchanges.back()->SetRemoteCounter([h, i] { return h->Members()[size_t(i)]->RemotePlayerCount(); });
        }
        std::vector<uint8_t> controls(40, 0x11), got;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            for (int i = 0; i < players; ++i)
                exchanges[size_t(i)]->SubmitLocalPacket(i, cycle, cycle % 4 == 3 ? std::vector<uint8_t>() : controls);
            if (cycle < kDelay)
                continue;
            for (int i = 0; i < players; ++i)
                for (int o = 0; o < players; ++o)
                    if (o != i)
                        exchanges[size_t(i)]->ReceivePacket(o, cycle - kDelay, &got);
        }
        downBytes = double(layers[0]->TotalBytesReceived());
        upBytes = double(layers[0]->TotalBytesSent());
    }
    const double seconds = kCycles / kCyclesPerSecond;
    state.counters["down kbit/s"] = downBytes * 8 / 1000 / seconds;
    state.counters["up kbit/s"] = upBytes * 8 / 1000 / seconds;
}

BENCHMARK(NetworkExchangeTraffic)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
