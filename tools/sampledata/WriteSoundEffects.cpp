// The sound effects of the sample game: a wave file for each of the ten
// cockpit sounds and the nineteen positional sound types, synthesised here
// (hums for the cockpits, roar for the jets, beeps for the lock warnings,
// falling zaps for the cannons, rumbling bursts for the explosions, sweeps
// for the vortex and the flashes), and the two files that describe them,
// "soundinfo.txt" and "sound3dinfo.txt".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/sampledata/SampleData.h"

namespace sampledata {

namespace {

namespace fs = std::filesystem;

// Samples per second. Sizes and envelopes are computed from it and the wave header states it, so
// pitch and length stay right only while both use this one value.
constexpr int RATE = 22050;
constexpr double TAU = 6.283185307179586;

// The sample's own noise: the same bytes on every run.
class Noise {
public:
    // Zero is replaced because shifts and exclusive-ors of zero give zero again, and the noise
    // would stay at -1.
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    // One xorshift step; the 32-bit state drops the bits shifted out, which the sequence depends
    // on. Seed 1 moves the state to 270369.
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the non-zero state to a value above -1 and below 1; 270369 gives about -0.99987.
        return double(state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state;
};

using Signal = std::vector<double>;

// A tone whose frequency and loudness follow the time in seconds; `shape`
// from 0 (sine) to 1 (a buzzing, square-ish wave).
Signal Tone(double seconds, const std::function<double(double)>& hz, const std::function<double(double)>& amp,
            double shape = 0) {
    // The length is truncated to whole samples: 0.35 s is 7717.5, so 7717.
    Signal s(size_t(seconds * RATE));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / RATE;
        // The phase is summed sample by sample so that a changing frequency is heard as given.
        // Computing sin(TAU * hz(t) * t) instead would make a 200 to 1200 Hz sweep end near 2200
        // Hz, and a sudden change of pitch would jump in phase.
        phase += TAU * hz(t) / RATE;
        const double sine = std::sin(phase);
        // tanh flattens the tops of the sine: 0.5 becomes about 0.96 and 1 about 0.9993, so the
        // result stays within -1 to 1.
        const double buzz = std::tanh(4 * sine);
        s[i] = amp(t) * ((1 - shape) * sine + shape * buzz);
    }
    return s;
}

// Noise through a one-pole low-pass whose cut-off (Hz) follows the time.
Signal Rumble(double seconds, uint32_t seed, const std::function<double(double)>& cutoff,
              const std::function<double(double)>& amp) {
    Signal s(size_t(seconds * RATE));
    Noise noise(seed);
    double y = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / RATE;
        // The share of the gap to the new noise value that is closed per sample. A cut-off of 300
        // Hz gives about 0.08, a dull rumble; 6000 Hz gives about 0.82, nearly raw noise. A
        // positive cut-off keeps it between 0 and 1, so the filter cannot run away.
        const double a = 1 - std::exp(-TAU * cutoff(t) / RATE);
        y += a * (noise.Next() - y);
        // Smoothing lowers the noise level, and the factor 2.5 raises it again relative to tones
        // it is mixed with. Values may pass 1 here, as WaveBytes rescales the finished signal.
        s[i] = amp(t) * y * 2.5;
    }
    return s;
}

// The result is as long as the longest part; shorter parts count as silence after their end. The
// sum is not limited here.
Signal Mix(std::initializer_list<Signal> parts) {
    size_t n = 0;
    for (const Signal& p : parts)
        n = std::max(n, p.size());
    Signal s(n, 0.0);
    for (const Signal& p : parts)
        for (size_t i = 0; i < p.size(); ++i)
            s[i] += p[i];
    return s;
}

// A loop that joins without a click: the extra tail fades into the head.
Signal Looped(const Signal& s, double fadeSeconds) {
    // 0.1 s is 2205 samples, so a signal of 2.1 s (46305 samples) comes out as 44100 samples, 2.0
    // s.
    const size_t fade = size_t(fadeSeconds * RATE);
    // A signal too short for separate head and tail is returned unchanged; this also keeps the
    // subtractions below from wrapping.
    if (s.size() <= 2 * fade)
        return s;
    Signal out(s.begin(), s.end() - fade);
    for (size_t i = 0; i < fade; ++i) {
        const double w = double(i) / fade;
        // At i = 0 the output is purely the first tail sample, the one that followed the last
        // sample kept, so the wrap from end to start continues the original signal. The weight
        // then moves over to the head.
        out[i] = out[i] * w + s[s.size() - fade + i] * (1 - w);
    }
    return out;
}

auto Decay(double rate) {
    // Captured by value, as the returned function outlives this call; the other envelope makers do
    // the same.
    return [rate](double t) { return std::exp(-rate * t); };
}
auto Constant(double v) {
    return [v](double) { return v; };
}
// Rises over `attack` seconds, then falls as exp(-rate t).
auto Burst(double attack, double rate) {
    // With an attack of 0 the first branch is not taken for t from 0 up, so nothing is divided by
    // zero.
    return [=](double t) { return t < attack ? t / attack : std::exp(-rate * (t - attack)); };
}
// Linear from a to b over `seconds`.
auto Sweep(double a, double b, double seconds) {
    // Holds b once the time is up: Sweep(2000, 400, 0.4) in a 1 s tone stays at 400 Hz for the
    // last 0.6 s. The duration must be above zero.
    return [=](double t) { return a + (b - a) * std::min(1.0, t / seconds); };
}

// Builds a complete 16-bit mono wave file in memory, scaled so that the loudest sample reaches
// `peak` of full scale. Absolute levels in a signal therefore do not matter, only the balance
// between its parts.
std::vector<uint8_t> WaveBytes(const Signal& s, double peak) {
    // The tiny starting value avoids a division by zero for a silent signal.
    double max = 1e-9;
    for (double v : s)
        max = std::max(max, std::fabs(v));
    const uint32_t dataBytes = uint32_t(s.size() * 2);
    std::vector<uint8_t> out;
    // Bytes are pushed lowest first, so the file is little-endian whatever the machine's own
    // order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(t[i]));
    };
    tag("RIFF");
    // The size excludes the eight bytes up to and including this field. One second of sound has
    // 44100 data bytes, so this holds 44136 and the file is 44144 bytes long.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(RATE);
    // Bytes per second, then bytes per frame and bits per sample: these must change together with
    // the sample size or channel count.
    u32(RATE * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    // The peak must not exceed 1, or the cast to int16_t would wrap. At 0.8 the loudest sample is
    // 26214.
    for (double v : s)
        u16(uint16_t(int16_t(std::lround(v / max * peak * 32767))));
    return out;
}

// One row describes both the wave file and its entry in the text file. The sound is held as a
// function, so listing the names synthesises nothing.
struct Effect {
    const char* name;   // the name the look-up table holds
    const char* file;   // the wave file
    bool loop;          // 2D: plays looping
    int volume;         // percent
    // The 2D rows leave these at 0, and they are not written to "soundinfo.txt".
    int minDist, maxDist; // 3D: full loudness up to, silent beyond
    std::function<Signal()> make;
};

// Lays a wavering hum, its octave and low noise over each other. The loop lasts 2.0 s, so pitches
// and wobbles that are multiples of 0.5 Hz complete whole cycles and meet themselves in the
// cross-fade; other values would blend out of step.
Signal Cockpit(double hz, double wobble, uint32_t seed) {
    return Looped(Mix({Tone(2.1, Constant(hz), [=](double t) { return 0.5 + 0.15 * std::sin(TAU * wobble * t); }),
                       Tone(2.1, Constant(hz * 2), Constant(0.2), 0.3),
                       Rumble(2.1, seed, Constant(300), Constant(0.35))}),
                  0.1);
}

// The pitch switches each quarter second, during the gap between beeps. The signal starts at zero
// loudness and ends in silence, so it can repeat without Looped.
Signal Warning(double high, double low) {
    // Two beeps a second, high then low.
    return Tone(1.0, [=](double t) { return std::fmod(t, 0.5) < 0.25 ? high : low; },
                [](double t) {
                    const double u = std::fmod(t, 0.25);
                    // Each beep lasts 0.16 s with 5 ms ramps at both ends: at u = 0.002 the gain
                    // is 0.4. The product of the ramps avoids clicks.
                    return u < 0.16 ? std::min(1.0, u * 200) * std::min(1.0, (0.16 - u) * 200) : 0.0;
                },
                0.6);
}

// The decay rates are divided by the length, so a shot of any length fades equally far: the tone
// to e^-9 and the noise, which dies away sooner, to e^-14.
Signal Cannon(double from, double to, double length, uint32_t seed) {
    return Mix({Tone(length, Sweep(from, to, length), Decay(9 / length), 0.5),
                Rumble(length, seed, Sweep(6000, 800, length), Decay(14 / length))});
}

// The noise darkens to a sixth of its cut-off while the thump drops an octave over the first 60
// percent. With length 1.4, cut-off 3000 and thump 70, that is 3000 to 500 Hz, and 70 to 35 Hz
// within 0.84 s.
Signal Explosion(double length, double cutoff, double thump, uint32_t seed) {
    return Mix({Rumble(length, seed, Sweep(cutoff, cutoff / 6, length), Burst(0.01, 4.5 / length)),
                Tone(length * 0.6, Sweep(thump, thump * 0.5, length * 0.6), Burst(0.005, 7 / length))});
}

// Volumes: the wave manager takes a percentage as 20 ln(v/100) dB, and the
// positional sounds reach it scaled by the master volume (45 by default), so
// the cockpit's steady sounds sit well under the guns and explosions.
std::vector<Effect> Effects2D() {
    // By the formula above, volume 30 is about -24 dB and the warnings' 55 about -12 dB. Rows
    // marked as looping must join end to start, through Looped or through silence at the join as
    // in Warning.
    return {
        {"SD2_DROVAN_COCKPIT", "drovancockpit.wav", true, 30, 0, 0, [] { return Cockpit(55, 0.5, 11); }},
        {"SD2_QUELVAR_COCKPIT", "quelvarcockpit.wav", true, 30, 0, 0, [] { return Cockpit(70, 2, 12); }},
        {"SD2_VANE_COCKPIT", "vanecockpit.wav", true, 30, 0, 0, [] { return Cockpit(48, 1, 13); }},
        {"SD2_STORMVANE_COCKPIT", "stormvanecockpit.wav", true, 30, 0, 0, [] { return Cockpit(62, 1.5, 14); }},
        {"SD2_SKYVANE_JET", "skyvanejet.wav", true, 30, 0, 0,
         [] {
             return Looped(Mix({Rumble(2.1, 21, Constant(1800), Constant(0.6)), Tone(2.1, Constant(180), Constant(0.15))}),
                           0.1);
         }},
        {"SD2_VANE_JETS_INITIALIZE", "vanejetsinit.wav", false, 40, 0, 0,
         [] {
             // The attack takes 1.2 of the 1.5 s, so this swells for most of its length and then
             // drops quickly.
             return Mix({Tone(1.5, Sweep(200, 1200, 1.5), Burst(1.2, 8), 0.2),
                         Rumble(1.5, 22, Sweep(200, 3000, 1.5), Burst(1.3, 10))});
         }},
        {"SD2_VANE_TARGET_WARNING", "vanewarning.wav", true, 55, 0, 0, [] { return Warning(1400, 1000); }},
        {"SD2_DROVAN_TARGET_WARNING", "drovanwarning.wav", true, 55, 0, 0, [] { return Warning(1100, 800); }},
        {"SD2_QUELVAR_TARGET_WARNING", "quelvarwarning.wav", true, 55, 0, 0, [] { return Warning(1600, 1200); }},
        {"SD2_STORMVANE_TARGET_WARNING", "stormvanewarning.wav", true, 55, 0, 0, [] { return Warning(900, 650); }},
    };
}

std::vector<Effect> Effects3D() {
    // Each noise layer has its own seed, so no two effects share the same noise. Bigger explosions
    // are longer, duller and carry farther.
    return {
        {"SDE_SKYVANE_CANNONS", "skyvanecannon.wav", false, 100, 200, 6000, [] { return Cannon(1800, 300, 0.3, 31); }},
        {"SDE_DROVAN_CANNONS", "drovancannon.wav", false, 100, 200, 6000, [] { return Cannon(1200, 200, 0.35, 32); }},
        {"SDE_STORMVANE_CANNONS", "stormvanecannon.wav", false, 100, 200, 6000, [] { return Cannon(2400, 500, 0.25, 33); }},
        {"SDE_QUELVAR_CANNONS", "quelvarcannon.wav", false, 100, 200, 6000, [] { return Cannon(900, 150, 0.4, 34); }},
        {"SDE_EXPLOSION1", "explosion1.wav", false, 100, 600, 20000, [] { return Explosion(1.4, 3000, 70, 41); }},
        {"SDE_EXPLOSION2", "explosion2.wav", false, 100, 600, 20000, [] { return Explosion(1.8, 2400, 60, 42); }},
        {"SDE_EXPLOSION3", "explosion3.wav", false, 100, 800, 24000, [] { return Explosion(2.2, 2000, 50, 43); }},
        {"SDE_EXPLOSION4", "explosion4.wav", false, 100, 1000, 28000, [] { return Explosion(2.6, 1600, 45, 44); }},
        {"SDE_EXPLOSION5", "explosion5.wav", false, 100, 1200, 32000, [] { return Explosion(3.0, 1200, 40, 45); }},
        {"SDE_CRASH", "crash.wav", false, 90, 300, 8000,
         [] {
             // The three pitches are not whole multiples of one another, which sounds like struck
             // metal. Higher tones die sooner, and the noise is only the first impact.
             return Mix({Tone(0.6, Constant(320), Decay(8)), Tone(0.6, Constant(853), Decay(11)),
                         Tone(0.6, Constant(1370), Decay(15)), Rumble(0.6, 51, Constant(4000), Decay(30))});
         }},
        {"SDE_VORTEX_OPEN", "vortexopen.wav", false, 100, 1000, 30000,
         [] {
             // The loudness flutters between 0.2 and 1 six times a second, under a ramp that is
             // complete after half a second.
             return Mix({Tone(2.0, Sweep(80, 600, 2.0), [](double t) { return (0.6 + 0.4 * std::sin(TAU * 6 * t)) * std::min(1.0, t * 2); }, 0.3),
                         Rumble(2.0, 52, Sweep(300, 2500, 2.0), Burst(1.5, 4))});
         }},
        {"SDE_VORTEX_CLOSE", "vortexclose.wav", false, 100, 1000, 30000,
         [] {
             return Mix({Tone(1.5, Sweep(600, 60, 1.5), [](double t) { return (0.6 + 0.4 * std::sin(TAU * 6 * t)) * std::exp(-1.5 * t); }, 0.3),
                         Rumble(1.5, 53, Sweep(2500, 200, 1.5), Decay(2.5))});
         }},
        {"SDE_VORTEX_RUN", "vortexrun.wav", false, 90, 1000, 30000,
         [] {
             return Looped(Mix({Tone(2.1, Constant(90), [](double t) { return 0.5 + 0.2 * std::sin(TAU * 1.5 * t); }, 0.2),
                                Tone(2.1, Constant(135), Constant(0.2)), Rumble(2.1, 54, Constant(500), Constant(0.3))}),
                           0.1);
         }},
        {"SDE_GATE_FLASH", "gateflash.wav", false, 100, 1000, 30000,
         [] {
             return Mix({Tone(1.0, Sweep(2000, 400, 0.4), Decay(5), 0.4), Tone(1.0, Constant(3100), Decay(4)),
                         Rumble(1.0, 55, Constant(6000), Decay(6))});
         }},
        {"SDE_HYPER_FLASH", "hyperflash.wav", false, 100, 2000, 40000,
         [] {
             // Cut-off and loudness follow the same half sine: both peak at 0.6 s, where the
             // cut-off is 4300 Hz, and the loudness returns to nearly zero at the end.
             return Rumble(1.2, 56, [](double t) { return 300 + 4000 * std::sin(3.14159 * t / 1.2); },
                           [](double t) { return std::sin(3.14159 * t / 1.2); });
         }},
        {"SDE_BEAM_START_SOUND", "beamstart.wav", false, 90, 300, 10000,
         [] { return Tone(0.6, Sweep(100, 400, 0.6), Burst(0.05, 3), 0.8); }},
        {"SDE_BEAM_LOOP_SOUND", "beamloop.wav", false, 80, 300, 10000,
         [] {
             // The loop is 1.0 s long, so 220 and 330 Hz both fit whole cycles into it.
             return Looped(Mix({Tone(1.1, Constant(220), Constant(0.5), 0.8), Tone(1.1, Constant(330), Constant(0.25), 0.5)}), 0.1);
         }},
        {"SDE_BASTIDE_CANNON_FIRE", "bastidecannon.wav", false, 100, 500, 15000,
         [] {
             return Mix({Tone(0.8, Sweep(70, 35, 0.8), Burst(0.005, 5)), Rumble(0.8, 57, Sweep(2500, 300, 0.8), Burst(0.005, 7))});
         }},
        {"SDE_VANE_MISSILE_LAUNCH", "missilelaunch.wav", false, 90, 300, 8000,
         [] { return Rumble(1.2, 58, Sweep(800, 5000, 0.3), Burst(0.08, 2.5)); }},
    };
}

// Replaces an existing file. A failed open also makes the write fail, so the single check below
// covers both; the directory must already exist.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// Names come in table order, the order in which the entries of "soundinfo.txt" are written.
std::vector<std::string> Sound2DNames() {
    std::vector<std::string> names;
    for (const Effect& e : Effects2D())
        names.push_back(e.name);
    return names;
}

std::vector<std::string> Sound3DNames() {
    std::vector<std::string> names;
    for (const Effect& e : Effects3D())
        names.push_back(e.name);
    return names;
}

// Writes the waves first and each description file after the waves it lists, so a throw while
// making a wave leaves that list unwritten or as it was before.
void WriteSoundEffects(const fs::path& wavDirectory) {
    fs::create_directories(wavDirectory);
    std::string info;
    for (const Effect& e : Effects2D()) {
        // Synthesis happens here, through make. Each wave is scaled to the same peak, which leaves
        // the relative loudness to the volume in the text file.
        WriteBytes(wavDirectory / e.file, WaveBytes(e.make(), 0.8));
        info += std::string("# ") + e.name + "\nSoundID: " + e.name + "\nSoundFileName: " + e.file +
                "\nIsLooping: " + (e.loop ? "1" : "0") + "\nPan: 0\nVolume: " + std::to_string(e.volume) + "\n";
    }
    WriteBytes(wavDirectory / "soundinfo.txt", std::vector<uint8_t>(info.begin(), info.end()));
    std::string info3d;
    for (const Effect& e : Effects3D()) {
        WriteBytes(wavDirectory / e.file, WaveBytes(e.make(), 0.9));
        // Positional entries state the two distances where the 2D entries have loop and pan lines.
        info3d += std::string("# ") + e.name + "\nSoundID: " + e.name + "\nSoundFileName: " + e.file +
                  "\nVolume: " + std::to_string(e.volume) + "\nMinDist: " + std::to_string(e.minDist) +
                  "\nMaxDist: " + std::to_string(e.maxDist) + "\n";
    }
    WriteBytes(wavDirectory / "sound3dinfo.txt", std::vector<uint8_t>(info3d.begin(), info3d.end()));
}

} // namespace sampledata
