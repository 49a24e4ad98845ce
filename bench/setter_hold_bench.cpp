// setter_hold_bench: how long each parameter setter of each module kind
// holds the engine lock, as a block waiting for it would see it. A probe
// thread tries the lock without pause and times every stretch in which it
// is held; the setters are called one at a time with pauses between, each
// id of the stock table with its minimum, middle and maximum through the
// typed setter its stock type selects (a float, an int and a bool for ids
// without a type), each call --rounds times: its shortest hold is what the
// setter itself costs (a longer one is the machine taking the thread away),
// and a setter's hold is the longest of those over its values. Stretches
// held while the skip counter was up are counted apart: blocks leave silent
// then instead of waiting. Prints one line per
// kind (its longest hold, the id, and the longest of the skipping setters)
// and, with --all, every id above --over microseconds; beside it the tail
// (ms) and the delay (internal samples) the kind reports at its defaults.
//
// With --hammer it runs blocks instead, as a host's audio thread does: 256
// frames at 48 kHz paced by the clock through a rack of an amp, a cabinet, a
// reverb, a delay, a wah and a limiter (or the kinds --rack lists, a wah and
// a limiter added when missing), --seconds long, once alone and once
// while a thread of its own sets the wah's frequency and range and the
// limiter's threshold and release (setters that derive tables) through
// their typed setters, one call every --pause microseconds. Prints the
// worst, the 99.9th percentile and the median block, on the clock and in the
// audio thread's own CPU time (the difference is a wait, or time the machine
// gave to others); the mark for every block is 1 ms. The audio thread asks
// for real-time scheduling, as hosts' audio threads run. --setter-fifo runs
// the setting thread with real-time scheduling too, below the audio thread:
// a block that waits for a setter's short hold of the engine lock then no
// longer waits for the machine to give the setter back the processor.
//
// --panel calls every setter the way a module panel does (qvxCallModuleOffLock)
// instead of straight through the module's typed setter.
//
//   setter_hold_bench [--quality] [--panel] [--all] [--over US] [--kind NAME] [--rounds N]
//   setter_hold_bench --hammer [--quality] [--panel] [--seconds S] [--pause US] [--rack KIND,KIND...] [--setter-fifo]
//
// Run from the build tree (build/bin): it reads the installation folder
// through the registry.ini beside it. Both engines with and without --quality.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "bench/vst_realtime_sched.h"
#include "base/core/qvxAppPaths.h"
#include "engine/core/qvxOffLockCall.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "base/message/qvxPathReports.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchHost : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "Bench"; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
};

template <typename T, int Q>
class Engine : public CvxNative_regular<T, Q> {
public:
    explicit Engine(qvxFormatWrapper* host) : CvxNative_regular<T, Q>(host) {}
    const AutomatableParameter& stock(int32_t id) const { return this->m_automatable[size_t(id)]; }
};

// Spins on try_lock and keeps the longest stretch the lock was held, apart
// for stretches during which the skip counter was up.
template <typename E>
class Probe {
public:
    explicit Probe(E& engine) : m_engine(engine), m_thread([this] { run(); }) {}
    ~Probe()
    {
        m_stop.store(true);
        m_thread.join();
    }
    void reset()
    {
        m_longest.store(0);
        m_longestSkipping.store(0);
    }
    int64_t longestNs() const { return m_longest.load(); }
    int64_t longestSkippingNs() const { return m_longestSkipping.load(); }

private:
    void run()
    {
        std::recursive_mutex& lock = *m_engine.getLock();
        while (!m_stop.load()) {
            if (lock.try_lock()) {
                lock.unlock();
                continue;
            }
            const Clock::time_point begin = Clock::now();
            bool skipping = m_engine.getSkipCounter() > 0;
            while (!lock.try_lock())
                skipping = skipping || m_engine.getSkipCounter() > 0;
            lock.unlock();
            const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
            std::atomic<int64_t>& into = skipping ? m_longestSkipping : m_longest;
            if (ns > into.load())
                into.store(ns);
        }
    }

    E& m_engine;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_longest{0};
    std::atomic<int64_t> m_longestSkipping{0};
    std::thread m_thread;
};

struct Options {
    bool all = false;
    double overUs = 50.0;
    std::string kind;
    int rounds = 3;
    double seconds = 20.0;
    int pauseUs = 200;
    std::string rack = "amp_04,speaker_01,reverb_2,delay,wah,limiter";
    bool setterFifo = false;
    bool panel = false;   // setters called the way a module panel calls them
};

// Calls set(module) directly, as the host's typed setters reach a module, or
// with --panel the way a module panel does.
template <typename F>
void callSetter(const Options& o, Xi_miscNativeAccess* engine, Xi_miscCoreAccess* module, F&& set)
{
    static const std::atomic<bool> present{false};
    if (o.panel)
        qvxCallModuleOffLock(engine, module, present, set);
    else
        set(module);
}

// The stock ids the hammer sets and the ranges it sweeps them over.
struct Hammered {
    const char* kind;
    int32_t id;
    float low, high;
};
constexpr Hammered kHammered[] = {
    {"wah", 11, 350.0f, 2200.0f}, {"wah", 13, 0.5f, 9.5f}, {"limiter", 110, 0.0f, 10.0f}, {"limiter", 111, -40.0f, 0.0f}};

template <typename T, int Q>
int runHammer(const Options& o)
{
    BenchHost host;
    Engine<T, Q> engine(&host);
    engine.postCtor(-1, -1);
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(48000.0f);
    constexpr int32_t block = 256;
    engine.reserveHostBlock(block);
    std::vector<std::string> rack;
    for (size_t at = 0; at <= o.rack.size();) {
        const size_t end = std::min(o.rack.find(',', at), o.rack.size());
        if (end > at)
            rack.push_back(o.rack.substr(at, end - at));
        at = end + 1;
    }
    for (const char* needed : {"wah", "limiter"})
        if (std::find(rack.begin(), rack.end(), needed) == rack.end())
            rack.push_back(needed);
    std::string names;
    for (const std::string& kind : rack) {
        engine.insertModuleLast(engine.findModuleCore(kind.c_str()));
        names += (names.empty() ? "" : ", ") + kind;
    }
    if (engine.getModuleCount() != int32_t(rack.size())) {
        std::fprintf(stderr, "setter_hold_bench: the rack could not be built\n");
        return 1;
    }
    Xi_miscCoreAccess* targets[std::size(kHammered)] = {};
    for (size_t k = 0; k < std::size(kHammered); ++k)
        targets[k] = engine.findModuleByName(kHammered[k].kind);
    std::printf("setter_hold_bench --hammer: %s engine, %.0f s of 256-frame blocks at 48 kHz through %s; a setter "
                "every %d us%s\n",
                Q ? "64-bit" : "32-bit", o.seconds, names.c_str(), o.pauseUs, o.panel ? ", the panel's path" : "");
    for (bool hammer : {false, true}) {
        Figures wall, cpu, setting;
        const int64_t blocks = int64_t(o.seconds * 48000.0 / block);
        wall.times.reserve(size_t(blocks));
        cpu.times.reserve(size_t(blocks));
        setting.times.reserve(size_t(o.seconds * 1e6 / std::max(o.pauseUs, 20)) + 16);
        std::atomic<bool> done{false};
        std::string setterScheduling = "normal scheduling";
        std::thread setter;
        if (hammer)
            setter = std::thread([&] {
                if (o.setterFifo)
                    setterScheduling = benchAudioThreadScheduling(60);
                for (size_t k = 0; !done.load(); ++k) {
                    const Hammered& h = kHammered[k % std::size(kHammered)];
                    // Up and down the range in 64 steps.
                    const size_t step = (k / std::size(kHammered)) % 128;
                    const float f = float(step < 64 ? step : 127 - step) / 63.0f;
                    const auto t0 = Clock::now();
                    const float value = h.low + f * (h.high - h.low);
                    callSetter(o, &engine, targets[k % std::size(kHammered)],
                               [&](Xi_miscCoreAccess* m) { m->setParameterFloat(h.id, value); });
                    if (setting.times.size() < setting.times.capacity())
                        setting.add(Clock::now() - t0);
                    std::this_thread::sleep_for(std::chrono::microseconds(o.pauseUs));
                }
            });
        std::string scheduling;
        std::thread audio([&] {
            scheduling = benchAudioThreadScheduling();
            std::vector<float> l(block), r(block);
            float* io[2] = {l.data(), r.data()};
            const auto period = std::chrono::nanoseconds(int64_t(1e9 * block / 48000.0));
            auto next = Clock::now();
            double phase = 0.0;
            for (int64_t k = 0; k < blocks; ++k) {
                for (int32_t i = 0; i < block; ++i) {
                    l[size_t(i)] = r[size_t(i)] = float(0.25 * std::sin(phase));
                    phase += 2.0 * 3.14159265358979 * 110.0 / 48000.0;
                }
                const auto c0 = threadCpu();
                const auto t0 = Clock::now();
                engine.processHostBlock(io, io, block);
                wall.add(Clock::now() - t0);
                cpu.add(threadCpu() - c0);
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
        audio.join();
        done.store(true);
        if (setter.joinable())
            setter.join();
        std::printf("%s (audio thread: %s)\n", hammer ? "with the setters hammered:" : "alone:", scheduling.c_str());
        std::printf("  block: worst %.1f us, 99.9%% %.1f us, median %.1f us over %zu blocks; %zu above 1 ms\n",
                    wall.worst(), wall.percentile(0.999), wall.percentile(0.5), wall.times.size(), wall.above(1000.0));
        std::printf("  block, the thread's CPU time: worst %.1f us, 99.9%% %.1f us, median %.1f us; %zu above 1 ms\n",
                    cpu.worst(), cpu.percentile(0.999), cpu.percentile(0.5), cpu.above(1000.0));
        if (hammer)
            std::printf("  setter calls (%s): worst %.1f us, 99.9%% %.1f us, median %.1f us over %zu calls\n",
                        setterScheduling.c_str(), setting.worst(), setting.percentile(0.999), setting.percentile(0.5),
                        setting.times.size());
        std::fflush(stdout);
    }
    return 0;
}

template <typename E>
void emptyChain(E& engine)
{
    for (int32_t n = engine.getModuleCount(); n > 0; --n)
        engine.deleteModule(engine.getChain().back());
}

template <typename T, int Q>
int runBench(const Options& o)
{
    BenchHost host;
    Engine<T, Q> engine(&host);
    engine.postCtor(-1, -1);
    // Whatever program start-up loaded goes: each kind is alone in the rack.
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(48000.0f);
    Probe<Engine<T, Q>> probe(engine);
    std::printf("setter_hold_bench: %s engine, %s, holds of the engine lock in microseconds\n",
                Q ? "64-bit" : "32-bit", o.panel ? "the panel's path" : "the typed setters");
    std::printf("%-24s %10s %6s %12s %10s %8s\n", "kind", "longest", "id", "skipping", "tail ms", "latency");
    double worstOverall = 0.0;
    const auto kinds = engine.getModuleCores();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const std::string name = kinds[k].sname;
        if (name.empty() || (!o.kind.empty() && name != o.kind))
            continue;
        // Each kind alone: a kind that brings a group (the splitters) leaves
        // it all behind when only its own module is deleted.
        emptyChain(engine);
        engine.insertModuleLast(int32_t(k));
        // Kinds not built have no allocator.
        Xi_miscCoreAccess* module = engine.findModuleByName(name.c_str());
        if (!module)
            continue;
        // The tail and the delay it reports at its defaults, at the internal rate.
        double tailMs = 0.0;
        int32_t latency = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(*engine.getLock());
            auto* core = static_cast<qvxcModuleCore<T, Q>*>(module);
            tailMs = 1000.0 * double(core->getTailSamples()) / double(engine.getInternalSampleRate());
            latency = core->getLatencySamples();
        }
        double longest = 0.0, longestSkipping = 0.0;
        int32_t longestId = -1;
        for (int32_t id = 0; id < QVX_STOCK_PARAMETERS; ++id) {
            const AutomatableParameter& r = engine.stock(id);
            const bool typed = r.name != nullptr;
            const float values[3] = {typed ? r.minimum : 0.0f, typed ? 0.5f * (r.minimum + r.maximum) : 0.5f,
                                     typed ? r.maximum : 1.0f};
            double worst = 0.0;
            for (float v : values) {
                for (int form = 0; form < 3; ++form) {
                    if (typed && form != (r.type == bIsFloat ? 0 : r.type == bIsInt ? 1 : 2))
                        continue;
                    // The on/off switch restarts the ramps on purpose.
                    if (id == 114)
                        continue;
                    double shortest = 1e30, shortestSkipping = 1e30;
                    for (int round = 0; round < o.rounds; ++round) {
                        probe.reset();
                        callSetter(o, &engine, module, [&](Xi_miscCoreAccess* m) {
                            if (form == 0)
                                m->setParameterFloat(id, v);
                            else if (form == 1)
                                m->setParameterInt(id, int32_t(v));
                            else
                                m->setParameterBool(id, v > 0.5f);
                        });
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                        shortest = std::min(shortest, double(probe.longestNs()) / 1000.0);
                        shortestSkipping = std::min(shortestSkipping, double(probe.longestSkippingNs()) / 1000.0);
                    }
                    worst = std::max(worst, shortest);
                    longestSkipping = std::max(longestSkipping, shortestSkipping);
                }
            }
            if (worst > longest) {
                longest = worst;
                longestId = id;
            }
            if (o.all && worst > o.overUs)
                std::printf("  %-22s id %3d: %8.1f\n", name.c_str(), id, worst);
        }
        std::printf("%-24s %10.1f %6d %12.1f %10.1f %8d\n", name.c_str(), longest, longestId, longestSkipping, tailMs,
                    latency);
        std::fflush(stdout);
        worstOverall = std::max(worstOverall, longest);
        emptyChain(engine);
    }
    std::printf("longest hold of any setter: %.1f us\n", worstOverall);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    bool quality = false;
    bool hammer = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quality")
            quality = true;
        else if (arg == "--all")
            o.all = true;
        else if (arg == "--over" && i + 1 < argc)
            o.overUs = std::atof(argv[++i]);
        else if (arg == "--kind" && i + 1 < argc)
            o.kind = argv[++i];
        else if (arg == "--rounds" && i + 1 < argc)
            o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--hammer")
            hammer = true;
        else if (arg == "--seconds" && i + 1 < argc)
            o.seconds = std::max(1.0, std::atof(argv[++i]));
        else if (arg == "--pause" && i + 1 < argc)
            o.pauseUs = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--rack" && i + 1 < argc)
            o.rack = argv[++i];
        else if (arg == "--setter-fifo")
            o.setterFifo = true;
        else if (arg == "--panel")
            o.panel = true;
        else {
            std::fprintf(stderr, "usage: setter_hold_bench [--quality] [--panel] [--all] [--over US] [--kind NAME] "
                                 "[--rounds N]\n"
                                 "       setter_hold_bench --hammer [--quality] [--panel] [--seconds S] [--pause US] "
                                 "[--rack KIND,KIND...] [--setter-fifo]\n");
            return 2;
        }
    }
    // The data folder as a host settles it before making an engine.
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    if (hammer)
        return quality ? runHammer<double, 1>(o) : runHammer<float, 0>(o);
    return quality ? runBench<double, 1>(o) : runBench<float, 0>(o);
}
