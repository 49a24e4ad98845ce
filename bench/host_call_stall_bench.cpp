// host_call_stall_bench: the longest block while a host calls into the
// engine from another thread, on a program a host may well hand over: 128
// eq8 modules and a parameter map of --entries entries, most of them naming
// modules the rack does not have and the rest repeating entries it has
// (100,000 and 1,000,000 unless told). The engine's block call runs on a
// thread of its own as a host's audio thread runs it (real-time scheduling
// where the system grants it, --frames frames at 48 kHz paced by the clock,
// a sine in), while another thread makes one kind of host call after
// another, each kind for --seconds (at least once) with a millisecond
// between calls:
//
//   getChunk         the host saves (getPreset)
//   setChunk         the host restores the program (setPreset)
//   parameter set    every automatable parameter set in turn (setHostAutomation)
//   parameter get    and read back (getHostAutomationFloat_0_1_Now)
//   program change   the bank's programs loaded in turn (loadProgram), last,
//                    since they replace the rack
//
// For each it prints the calls made and the longest, the longest block that
// began while calls of that kind ran against the bound (a quarter of the
// block's period), and the blocks the chain did not run in (skipped:
// silence, then the ramps), of them those a host call kept the lock from
// for longer than a block waits. The line before them is the same blocks
// with no host call.
//
//   host_call_stall_bench [--quality] [--entries N] [--frames N] [--seconds S]
//
// Run from the build tree (build/bin): it reads the installation folder
// through the registry.ini beside it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "bench/vst_realtime_sched.h"
#include "base/core/qvxAppPaths.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "base/message/qvxPathReports.h"
#include "storage/programs/qvxProgramChunk.h"
#include "bench/qvxSilentHost.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kRate = 48000.0f;
constexpr int32_t kModules = 128;

template <typename T, int Q>
class Engine : public CvxNative_regular<T, Q> {
public:
    explicit Engine(qvxFormatWrapper* host) : CvxNative_regular<T, Q>(host) {}
    // Automation on whatever the options say: the host's road is measured.
    void takeAutomation() { this->m_bAutomationEnabled = true; }
};

struct Options {
    std::vector<int64_t> entries{100000, 1000000};
    int32_t frames = 256;
    double seconds = 1.0;
};

// The rack's own chunk with its map replaced by entries entries: nine in
// ten name a module past the rack's last, the tenth repeats one of the
// rack's own entries.
std::vector<uint8_t> swollenChunk(const uint8_t* chunk, int32_t length, int64_t entries)
{
    qvxProgramChunk read;
    std::string why;
    if (!qvxReadProgramChunk(chunk, length, read, why) || read.map.empty())
        return {};
    const std::vector<qvxMidiMapEntry> live(read.map.begin(), read.map.end());
    qvxParamMap map;
    for (int64_t i = 0; i < entries; ++i) {
        if (i % 10 == 9)
            map.push_back(live[size_t(i / 10) % live.size()]);
        else
            map.push_back(qvxMidiMapEntry{kModules + int32_t(i % 4096), int32_t(i % 300), 0xb0, int32_t(i % 128)});
    }
    std::vector<qvxChunkModuleBlob> blobs;
    for (const qvxChunkModule& m : read.modules)
        blobs.push_back(qvxChunkModuleBlob{m.name, m.data, m.storedSize});
    const std::string magic(reinterpret_cast<const char*>(chunk), 4);
    int32_t size = 0;
    uint8_t* written =
        qvxWriteProgramChunk(magic.c_str(), read.inputLevelDb, read.outputLevelDb, read.mono, map, blobs, size);
    if (!written)
        return {};
    std::vector<uint8_t> bytes(written, written + size);
    delete[] written;
    return bytes;
}

struct PhaseFigures {
    double longestCallUs = 0.0;
    int64_t calls = 0;
    uint32_t hostCallSkips = 0;
    std::atomic<int64_t> longestBlockNs{0};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> skipped{0};
};

template <typename T, int Q>
int run(const Options& o, int64_t entries)
{
    qvxSilentHost host;
    Engine<T, Q> engine(&host);
    engine.postCtor(-1, -1);
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(kRate);
    engine.reserveHostBlock(o.frames);
    engine.takeAutomation();
    const int32_t eq8 = engine.findModuleCore("eq8");
    for (int32_t k = 0; k < kModules; ++k)
        engine.insertModuleLast(eq8);
    uint8_t* own = nullptr;
    int32_t ownLength = 0;
    if (engine.getModuleCount() != kModules || !engine.getPreset(&own, &ownLength)) {
        std::fprintf(stderr, "host_call_stall_bench: the rack of %d eq8 could not be built\n", kModules);
        return 1;
    }
    const std::vector<uint8_t> chunk = swollenChunk(own, ownLength, entries);
    delete[] own;
    if (chunk.empty() || !engine.setPreset(chunk.data(), int32_t(chunk.size()), false)) {
        std::fprintf(stderr, "host_call_stall_bench: the program could not be made or loaded\n");
        return 1;
    }

    const size_t kept = engine.getParamMap().size();
    const double periodUs = 1e6 * o.frames / kRate;
    std::printf("host_call_stall_bench: %s engine, %d eq8, %lld map entries (a %.1f MB chunk), %d-frame blocks at "
                "48 kHz (period %.0f us, bound %.0f us); the map loaded holds %zu entries\n",
                Q ? "64-bit" : "32-bit", kModules, static_cast<long long>(entries), double(chunk.size()) / 1e6,
                o.frames, periodUs, periodUs / 4.0, kept);

    const int32_t automatable = engine.getAutomatableCount();
    const int32_t programs = std::max(engine.getPresetsInBank(), int32_t(1));
    int32_t counter = 0;
    struct Phase {
        const char* name;
        std::function<void()> call;
    };
    const Phase phases[] = {
        {"no host call", [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }},
        {"getChunk",
         [&] {
             uint8_t* saved = nullptr;
             int32_t length = 0;
             engine.getPreset(&saved, &length);
             delete[] saved;
         }},
        {"setChunk", [&] { engine.setPreset(chunk.data(), int32_t(chunk.size()), false); }},
        {"parameter set",
         [&] {
             for (int32_t i = 0; i < automatable; ++i)
                 engine.setHostAutomation(i, float((counter + i) % 11) / 10.0f);
             ++counter;
         }},
        {"parameter get",
         [&] {
             for (int32_t i = 0; i < automatable; ++i)
                 (void)engine.getHostAutomationFloat_0_1_Now(i);
         }},
        {"program change", [&] { engine.loadProgram(counter++ % programs); }},
    };
    constexpr int32_t kIdle = -1;
    std::vector<PhaseFigures> figures(std::size(phases));
    std::atomic<int32_t> phase{kIdle};
    std::atomic<bool> stop{false};
    std::string scheduling;
    std::thread audio([&] {
        scheduling = benchAudioThreadScheduling();
        std::vector<float> l(size_t(o.frames)), r(size_t(o.frames));
        float* io[2] = {l.data(), r.data()};
        const auto period = std::chrono::nanoseconds(int64_t(1e3 * periodUs));
        auto next = Clock::now();
        double angle = 0.0;
        while (!stop.load()) {
            for (size_t i = 0; i < l.size(); ++i) {
                l[i] = r[i] = float(0.25 * std::sin(angle));
                angle = std::fmod(angle + 2.0 * 3.14159265358979 * 110.0 / kRate, 2.0 * 3.14159265358979);
            }
            const int32_t at = phase.load();
            const auto t0 = Clock::now();
            engine.processHostBlock(io, io, o.frames);
            const int64_t took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
            if (at != kIdle) {
                PhaseFigures& f = figures[size_t(at)];
                f.longestBlockNs.store(std::max(f.longestBlockNs.load(), took));
                f.blocks.fetch_add(1);
                if (!engine.didLastBlockRunChain())
                    f.skipped.fetch_add(1);
            }
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    // Past the ramps of the load before the first phase.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (size_t k = 0; k < std::size(phases); ++k) {
        const uint32_t skipsBefore = engine.getHostCallSkips();
        phase.store(int32_t(k));
        const auto end = Clock::now() + std::chrono::duration<double>(o.seconds);
        do {
            const auto t0 = Clock::now();
            phases[k].call();
            figures[k].longestCallUs =
                std::max(figures[k].longestCallUs, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            ++figures[k].calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (Clock::now() < end);
        phase.store(kIdle);
        figures[k].hostCallSkips = engine.getHostCallSkips() - skipsBefore;
        // The ramps after a skip are heard, not measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    stop.store(true);
    audio.join();
    std::printf("  audio thread: %s\n", scheduling.c_str());
    for (size_t k = 0; k < std::size(phases); ++k) {
        const PhaseFigures& f = figures[k];
        const double longest = double(f.longestBlockNs.load()) / 1e3;
        std::printf("  %-15s %6lld calls, longest %10.1f us; longest block %8.1f us (%s); %lld of %lld blocks "
                    "skipped, %u for a host call\n",
                    phases[k].name, static_cast<long long>(k == 0 ? 0 : f.calls), k == 0 ? 0.0 : f.longestCallUs,
                    longest, longest <= periodUs / 4.0 ? "within" : "OVER", static_cast<long long>(f.skipped.load()),
                    static_cast<long long>(f.blocks.load()), f.hostCallSkips);
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    bool quality = false;
    bool entriesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quality") {
            quality = true;
        } else if (arg == "--entries" && i + 1 < argc) {
            if (!entriesGiven)
                o.entries.clear();
            entriesGiven = true;
            o.entries.push_back(std::max(0LL, std::atoll(argv[++i])));
        } else if (arg == "--frames" && i + 1 < argc) {
            o.frames = std::clamp(std::atoi(argv[++i]), 16, 8192);
        } else if (arg == "--seconds" && i + 1 < argc) {
            o.seconds = std::clamp(std::atof(argv[++i]), 0.0, 600.0);
        } else {
            std::fprintf(stderr,
                         "usage: host_call_stall_bench [--quality] [--entries N] [--frames N] [--seconds S]\n");
            return 2;
        }
    }
    // The data folder as a host settles it before making an engine.
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    for (const int64_t entries : o.entries) {
        const int status = quality ? run<double, 1>(o, entries) : run<float, 0>(o, entries);
        if (status != 0)
            return status;
    }
    return 0;
}
