// What a frame of the Combat game costs the processor: the program itself
// (build/meridane, started in a copy of the sample game directory) runs its
// render loop for a few seconds. Without a display (the melee drawn on the
// software device at 640x480 and presented to the headless presenter) with
// the frame rate capped at 30 and uncapped, the software device drawing on
// one thread and on its default threads; and as a player starts it (player_start):
// windowed on a virtual X server of its own, splash screen and every other
// setting as they come, Combat mode, the window presented as SDL chooses
// (Mesa's software GL on a machine without a graphics card). Counters:
// cpu_ms, the processor time of all its threads per frame drawn (the
// simulation's share included); cores, the share of one core the program
// took; fps, the frames it drew a second; llvmpipe_threads, the software
// GL's own threads in the running program. Needs meridane and gamedir built
// in the build tree beside bench/, and Xvfb for the player's start.
#include <benchmark/benchmark.h>

#include "tests/fakes/ProcessThreads.h"
#include "tests/fakes/VirtualXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 6;

fs::path BuildDirectory() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// User and system time of the process, in clock ticks.
long long Ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')'); // the name may hold blanks
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

bool Contains(const fs::path& file, const std::string& text) {
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
}

// The seconds of its render loop and the frames drawn in them, from the
// summary the program writes at its end; false without one.
bool Summary(const fs::path& dump, double* seconds, int* frames) {
    std::ifstream in(dump);
    std::string line;
    bool found = false;
    const std::regex summary(R"(^Meridane ran ([0-9.]+) s .* (\d+) frames drawn)");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, summary)) {
            *seconds = std::stod(m[1]);
            *frames = std::stoi(m[2]);
            found = true;
        }
    }
    return found;
}

void CombatFrame(benchmark::State& state) {
    const fs::path build = BuildDirectory();
    const fs::path program = build / "meridane";
    if (!fs::exists(program) || !fs::is_directory(build / "game")) {
        state.SkipWithError("build meridane and gamedir first");
        return;
    }
    const bool capped = state.range(0) != 0;
    const bool oneThread = state.range(1) != 0;
    const bool playerStart = state.range(2) != 0;
    std::unique_ptr<VirtualXServer> x;
    if (playerStart) {
        x = std::make_unique<VirtualXServer>();
        if (x->Display().empty()) {
            state.SkipWithError("no Xvfb for the player's start");
            return;
        }
    }
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    double cpuSeconds = 0, wallSeconds = 0;
    long long frames = 0;
    int llvmpipe = 0;
    for (auto _ : state) {
        const fs::path work = fs::temp_directory_path() / ("meridane-frame-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        for (const auto& entry : fs::directory_iterator(build / "game")) {
            const std::string name = entry.path().filename().string();
            if (name != "Meridane.ini" && name != "dump")
                fs::create_symlink(entry.path(), work / name);
        }
        // The player's start keeps every setting as it comes but the
        // dialog, which nobody here answers, and the mode.
        if (playerStart)
            std::ofstream(work / "Meridane.ini") << "[Application]\r\nShowSettingsDialog=0\r\nMode=Combat\r\n";
        else
            std::ofstream(work / "Meridane.ini") << "[Video]\r\nCapFrameRate=" << (capped ? 1 : 0)
                                                 << "\r\n[Application]\r\nShowSettingsDialog=0\r\nMode=Combat\r\n"
                                                    "SplashScreen=0\r\n";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(work.c_str()) != 0)
                _exit(127);
            const std::string out = (work / "out.txt").string();
            if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr))
                _exit(127);
            if (playerStart) {
                setenv("DISPLAY", x->Display().c_str(), 1);
                unsetenv("WAYLAND_DISPLAY");
                unsetenv("MERIDANE_HEADLESS");
                unsetenv("SDL_VIDEODRIVER");
                unsetenv("SDL_RENDER_DRIVER");
                unsetenv("LP_NUM_THREADS");
            } else {
                setenv("MERIDANE_HEADLESS", "1", 1);
            }
            setenv("MERIDANE_DEBUG_TRACE", "1", 1);
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
            if (oneThread)
                setenv("MERIDANE_RASTER_THREADS", "1", 1);
            execl(program.c_str(), "meridane", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Timed from a second after the render loop starts, past the first frames' loading.
        bool started = false;
        for (int i = 0; i < 600 && !started; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            started = Contains(work / "out.txt", "APP: starting render loop");
        }
        if (!started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            state.SkipWithError("the program did not reach its render loop");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long long before = Ticks(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        const long long after = Ticks(pid);
        llvmpipe = ThreadsNamed(pid, "llvmpipe");
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // The loop's frame rate over the whole run, for the timed part.
        double runSeconds = 0;
        int drawn = 0;
        const bool summed = Summary(work / "dump" / "dump.log", &runSeconds, &drawn);
        fs::remove_all(work);
        if (!summed || drawn <= 0 || runSeconds <= 0) {
            state.SkipWithError("no summary of the run");
            break;
        }
        cpuSeconds += double(after - before) * tick;
        wallSeconds += wall;
        frames += (long long)(double(drawn) * wall / runSeconds);
        state.SetIterationTime(wall);
    }
    if (frames > 0) {
        state.counters["cpu_ms"] = cpuSeconds * 1000.0 / double(frames);
        state.counters["cores"] = cpuSeconds / wallSeconds;
        state.counters["fps"] = double(frames) / wallSeconds;
        state.counters["llvmpipe_threads"] = llvmpipe;
    }
}

BENCHMARK(CombatFrame)
    ->ArgNames({"capped", "one_thread", "player_start"})
    ->Args({1, 0, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
