// vst_longest_call_bench: the longest audio call of CorvaneVst among several
// effects of one host, and what the effect did around it. One audio thread
// runs every effect's processReplacing each 256-frame period at 48 kHz,
// paced by the clock (real-time scheduling where the system grants it); a
// host thread sets a parameter of one effect after another every 0.5 ms,
// and another changes each effect's program once a second (the effects in
// turn, so a change comes every 1/N s), between two programs of an amp with
// its spring, a cabinet's impulse, a room and an echo. Optionally beside
// busy threads of normal priority, the machine's other work.
//
// For every call it takes the audio thread's own CPU time and the page
// faults the thread took in it (getrusage), and for the longest call of
// each effect prints those with how long before it that effect's program
// was asked for and its load told as finished (the host's display update,
// which comes once the new rack has joined and the old one is gone). It
// also counts the calls that took page faults, and prints the longest call
// among those made while the effect's change was under way (from its
// request until 50 ms after its notice: the build beside the rack, the
// fades, the swap and the new rack's first blocks), and among all the
// others, so the two can be told apart.
//
//   vst_longest_call_bench [--quality] [--effects N] [--seconds S] [--load T]
//
// Run from the build tree (build/bin): the plug-in beside it is copied into
// a folder of its own with a data folder made by the engine's code.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "bench/qvxSilentHost.h"
#include "bench/qvxPluginScratch.h"
#include "bench/vst_realtime_sched.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "storage/programs/qvxPresetManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t BLOCK = 256;
constexpr size_t MOST_EFFECTS = 32;

// Bank 0 is the product's factory bank: the bank manager made here holds
// it writable for as long as the engine stores into it.
bool storeInto(CvxNative_regular<float, 0>& engine)
{
    engine.postCtor(-1, -1);
    for (const char* kind : {"ped_screamer", "amp_tolvikRostan", "convolver", "reverb_3", "delay"})
        engine.insertModuleLast(engine.findModuleCore(kind));
    if (engine.getModuleCount() != 5)
        return false;
    engine.setParameterFloat(28, -6.0f);
    if (engine.saveProgram("Rack", 0, "Rack quiet", 1) != 1)
        return false;
    engine.setParameterFloat(28, 0.0f);
    return engine.saveProgram("Rack", 0, "Rack", 2) == 2;
}

bool storePrograms()
{
    qvxPresetManager* banks = createPresetManager(0);
    bool stored = false;
    {
        qvxSilentHost host;
        CvxNative_regular<float, 0> engine(&host);
        stored = storeInto(engine);
    }
    releasePresetManager(banks);
    return stored;
}

double nowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Per effect, as the host saw it: when its program was last asked for and
// its load last told as finished (ms on the steady clock; 0: never).
struct Seen {
    AEffect* effect = nullptr;
    std::atomic<double> asked{0.0};
    std::atomic<double> told{0.0};
};
Seen g_seen[MOST_EFFECTS];
size_t g_effects = 0;

intptr_t host(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterGetSampleRate)
        return 48000;
    if (opcode == audioMasterUpdateDisplay) {
        for (size_t e = 0; e < g_effects; ++e)
            if (g_seen[e].effect == effect)
                g_seen[e].told.store(nowMs());
        return 1;
    }
    return 0;
}

// One call's figures.
struct Call {
    double cpuUs = 0, wallUs = 0;
    long minorFaults = 0, majorFaults = 0;
    double sinceAskedMs = -1, sinceToldMs = -1;   // -1: not yet
};

void print(const char* what, const Call& c)
{
    std::printf("  %-34s CPU %8.1f us, clock %8.1f us, page faults %ld minor %ld major", what, c.cpuUs, c.wallUs,
                c.minorFaults, c.majorFaults);
    if (c.sinceAskedMs >= 0)
        std::printf(", %.1f ms after its program was asked for", c.sinceAskedMs);
    if (c.sinceToldMs >= 0)
        std::printf(", %.1f ms after its last load was told", c.sinceToldMs);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    bool quality = false;
    size_t effects = 8;
    double seconds = 60.0;
    int load = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quality")
            quality = true;
        else if (arg == "--effects" && i + 1 < argc)
            effects = std::clamp<size_t>(size_t(std::atoi(argv[++i])), 1, MOST_EFFECTS);
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(2.0, std::atof(argv[++i]));
        else if (arg == "--load" && i + 1 < argc)
            load = std::max(0, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: vst_longest_call_bench [--quality] [--effects N] [--seconds S] [--load T]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    const auto scratch = qvxMakePluginScratch("vst_longest_call_bench", {"impulses", "reverbs", "speakers"},
                                              quality ? "qualitymode=true\n" : "");
    if (!scratch)
        return 2;
    const fs::path& folder = scratch->folder;
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    if (!storePrograms()) {
        std::fprintf(stderr, "vst_longest_call_bench: the programs could not be stored\n");
        return 1;
    }
    unsetenv("QVX_REGISTRY");

    {
        qvxVst2Loader loader((folder / "CorvaneVst.so").string());
        g_effects = effects;
        for (size_t e = 0; e < effects; ++e) {
            AEffect* effect = loader.createEffect(&host);
            if (!effect) {
                std::fprintf(stderr, "vst_longest_call_bench: no effect\n");
                return 1;
            }
            g_seen[e].effect = effect;
            qvxVst2Dispatch(effect, effOpen);
            qvxVst2Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
            qvxVst2Dispatch(effect, effSetBlockSize, 0, BLOCK);
            qvxVst2Dispatch(effect, effSetProgram, 0, 2);
            qvxVst2Dispatch(effect, effMainsChanged, 0, 1);
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> busy;
        for (int t = 0; t < load; ++t)
            busy.emplace_back([&] {
                volatile double x = 1.0;
                while (!stop.load(std::memory_order_relaxed))
                    x = std::sqrt(x + 1.0);
            });
        std::thread parameters([&] {
            for (uint64_t k = 0; !stop.load(); ++k) {
                AEffect* effect = g_seen[k % effects].effect;
                effect->setParameter(effect, int32_t(k / effects % 4), float(k % 10) / 10.0f);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        std::thread programs([&] {
            const auto step = std::chrono::duration<double>(1.0 / double(effects));
            auto next = Clock::now() + std::chrono::milliseconds(500);
            for (uint64_t k = 0; !stop.load(); ++k) {
                std::this_thread::sleep_until(next);
                next += std::chrono::duration_cast<Clock::duration>(step);
                Seen& s = g_seen[k % effects];
                s.asked.store(nowMs());
                qvxVst2Dispatch(s.effect, effSetProgram, 0, intptr_t(1 + k / effects % 2));
            }
        });

        std::vector<Call> longest(effects);
        Call duringChange, otherwise;
        int64_t changingCalls = 0, calls = 0, faultingCalls = 0, faults = 0;
        std::string scheduling;
        std::thread audio([&] {
            scheduling = benchAudioThreadScheduling();
            std::vector<float> l(BLOCK), r(BLOCK);
            float* io[2] = {l.data(), r.data()};
            const int64_t blocks = int64_t(seconds * 48000.0 / BLOCK);
            const auto period = std::chrono::nanoseconds(int64_t(1e9 * BLOCK / 48000.0));
            auto next = Clock::now();
            double phase = 0.0;
            for (int64_t k = 0; k < blocks; ++k) {
                for (size_t e = 0; e < effects; ++e) {
                    for (int32_t i = 0; i < BLOCK; ++i)
                        l[size_t(i)] = r[size_t(i)] = float(0.25 * std::sin(phase + double(i) * 0.0144));
                    AEffect* effect = g_seen[e].effect;
                    const double told = g_seen[e].told.load();
                    rusage before{}, after{};
                    getrusage(RUSAGE_THREAD, &before);
                    const auto c0 = threadCpu();
                    const auto t0 = Clock::now();
                    effect->processReplacing(effect, io, io, BLOCK);
                    const auto t1 = Clock::now();
                    const auto c1 = threadCpu();
                    getrusage(RUSAGE_THREAD, &after);
                    Call c;
                    c.cpuUs = std::chrono::duration<double, std::micro>(c1 - c0).count();
                    c.wallUs = std::chrono::duration<double, std::micro>(t1 - t0).count();
                    c.minorFaults = after.ru_minflt - before.ru_minflt;
                    c.majorFaults = after.ru_majflt - before.ru_majflt;
                    const double now = nowMs();
                    const double asked = g_seen[e].asked.load();
                    c.sinceAskedMs = asked > 0 ? now - asked : -1;
                    c.sinceToldMs = told > 0 ? now - told : -1;
                    if (c.cpuUs > longest[e].cpuUs)
                        longest[e] = c;
                    ++calls;
                    faultingCalls += c.minorFaults + c.majorFaults > 0;
                    faults += c.minorFaults + c.majorFaults;
                    const bool changing = asked > 0 && (told < asked || now - told < 50.0);
                    Call& kind = changing ? duringChange : otherwise;
                    changingCalls += changing;
                    if (c.cpuUs > kind.cpuUs)
                        kind = c;
                }
                phase += double(BLOCK) * 0.0144;
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
        audio.join();
        stop.store(true);
        programs.join();
        parameters.join();
        for (std::thread& t : busy)
            t.join();

        std::printf("vst_longest_call_bench: %s engine, %zu effects, %.0f s of 256-frame blocks at 48 kHz (a block "
                    "lasts 5333 us), %d busy threads beside\n",
                    quality ? "64-bit" : "32-bit", effects, seconds, load);
        std::printf("  audio thread: %s\n", scheduling.c_str());
        for (size_t e = 0; e < effects; ++e) {
            const std::string what = "effect " + std::to_string(e) + ", its longest call:";
            print(what.c_str(), longest[e]);
        }
        std::printf("  %lld calls, %lld of them with page faults (%lld faults in all); %lld made while their "
                    "effect's change was under way\n",
                    static_cast<long long>(calls), static_cast<long long>(faultingCalls),
                    static_cast<long long>(faults), static_cast<long long>(changingCalls));
        print("the longest of those:", duringChange);
        print("the longest of the other calls:", otherwise);
        for (size_t e = 0; e < effects; ++e) {
            qvxVst2Dispatch(g_seen[e].effect, effMainsChanged, 0, 0);
            qvxVst2Dispatch(g_seen[e].effect, effClose);
        }
    }
    fs::remove_all(folder);
    return 0;
}
