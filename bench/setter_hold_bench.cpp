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
// gave to others), and the waits for the engine lock a watching thread saw
// blocks make (a block waits for a setter's short swap; it never waits long);
// the mark for every block is 1 ms. The audio thread asks
// for real-time scheduling, as hosts' audio threads run. --setter-fifo runs
// the setting thread with real-time scheduling too, below the audio thread:
// a block that waits for a setter's short hold of the engine lock then no
// longer waits for the machine to give the setter back the processor.
//
// --path picks the road the values travel instead of the module's typed
// setter: "panel", the way a module panel calls them (qvxCallModuleOffLock;
// --panel says the same); "host", as host automation (every parameter the
// host is offered, in units; the hammer offers its ids to the host first);
// "midi", as a mapped MIDI controller from a thread that is not the audio
// thread, as the standalone program's MIDI timer sends it (each typed float
// and bool id bound to a controller in turn, sent at 0, 64 and 127).
//
//   setter_hold_bench [--quality] [--path typed|panel|host|midi] [--all] [--over US] [--kind NAME] [--rounds N]
//   setter_hold_bench --hammer [--quality] [--path typed|panel|host|midi] [--seconds S] [--pause US]
//                     [--rack KIND,KIND...] [--setter-fifo]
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
#include "bench/qvxSilentHost.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename T, int Q>
class Engine : public CvxNative_regular<T, Q> {
public:
    explicit Engine(qvxFormatWrapper* host) : CvxNative_regular<T, Q>(host) {}
    const AutomatableParameter& stock(int32_t id) const { return this->m_automatable[size_t(id)]; }
    int32_t stockIdOf(int32_t hostIndex) const { return this->m_automatableIndex[size_t(hostIndex)]; }
    // Automation on whatever the options say: the host path is measured.
    void takeAutomation() { this->m_bAutomationEnabled = true; }
    // Raised while a block waits for a holder of the lock that does not skip.
    bool audioWaitsForLock() const { return this->m_bAudioWaitsForLock.load(); }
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

// Spins on the engine's mark of a block waiting for the lock and counts the
// waits it sees, with the longest. A wait shorter than the spin's turn may
// pass unseen; one that matters does not.
template <typename E>
class WaitWatch {
public:
    explicit WaitWatch(E& engine) : m_engine(engine), m_thread([this] { run(); }) {}
    ~WaitWatch() { stop(); }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int64_t waits() const { return m_waits.load(); }
    double longestUs() const { return double(m_longest.load()) / 1000.0; }

private:
    void run()
    {
        while (!m_stop.load()) {
            if (!m_engine.audioWaitsForLock())
                continue;
            const Clock::time_point begin = Clock::now();
            while (m_engine.audioWaitsForLock() && !m_stop.load()) {
            }
            const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
            m_waits.fetch_add(1);
            if (ns > m_longest.load())
                m_longest.store(ns);
        }
    }

    E& m_engine;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_waits{0};
    std::atomic<int64_t> m_longest{0};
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
    std::string path = "typed";   // the road the values travel
};

const char* const kPaths[] = {"typed", "panel", "host", "midi"};

const char* pathTitle(const std::string& path)
{
    if (path == "panel")
        return "the panel's path";
    if (path == "host")
        return "host automation";
    if (path == "midi")
        return "mapped MIDI controllers";
    return "the typed setters";
}

// Calls set(module) directly, as the host's typed setters reach a module, or
// on the panel's path the way a module panel does.
template <typename F>
void callSetter(const Options& o, Xi_miscNativeAccess* engine, Xi_miscCoreAccess* module, F&& set)
{
    static const std::atomic<bool> present{false};
    if (o.path == "panel")
        qvxCallModuleOffLock(engine, module, present, set);
    else
        set(module);
}

// The controller the MIDI path binds, on channel 1.
constexpr int32_t kController = 0xb0;
constexpr int32_t kFirstControllerNumber = 20;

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
    qvxSilentHost host;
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
    // The roads other than a module's own setter: each hammered id offered
    // to the host (the first module in the chain that takes it moves), or
    // bound to a controller of its own on its module (over the stock range).
    int32_t hostIndex[std::size(kHammered)] = {};
    engine.takeAutomation();
    for (size_t k = 0; k < std::size(kHammered); ++k) {
        if (o.path == "host") {
            engine.makeAutomatable(kHammered[k].id);
            hostIndex[k] = engine.getAutomatableCount() - 1;
        } else if (o.path == "midi") {
            engine.addMidiMapEntry(engine.getModuleIndex(targets[k]), kHammered[k].id, kController,
                                   kFirstControllerNumber + int32_t(k));
        }
    }
    std::printf("setter_hold_bench --hammer: %s engine, %.0f s of 256-frame blocks at 48 kHz through %s; a setter "
                "every %d us, %s\n",
                Q ? "64-bit" : "32-bit", o.seconds, names.c_str(), o.pauseUs, pathTitle(o.path));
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
                    const size_t at = k % std::size(kHammered);
                    if (o.path == "host")
                        engine.setHostAutomationValue(hostIndex[at], value);
                    else if (o.path == "midi")
                        engine.onMidiMessage(kController, kFirstControllerNumber + int32_t(at),
                                             int32_t(std::lround(f * 127.0f)));
                    else
                        callSetter(o, &engine, targets[at],
                                   [&](Xi_miscCoreAccess* m) { m->setParameterFloat(h.id, value); });
                    if (setting.times.size() < setting.times.capacity())
                        setting.add(Clock::now() - t0);
                    std::this_thread::sleep_for(std::chrono::microseconds(o.pauseUs));
                }
            });
        WaitWatch<Engine<T, Q>> waiting(engine);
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
        waiting.stop();
        std::printf("%s (audio thread: %s)\n", hammer ? "with the setters hammered:" : "alone:", scheduling.c_str());
        std::printf("  block: worst %.1f us, 99.9%% %.1f us, median %.1f us over %zu blocks; %zu above 1 ms\n",
                    wall.worst(), wall.percentile(0.999), wall.percentile(0.5), wall.times.size(), wall.above(1000.0));
        std::printf("  block, the thread's CPU time: worst %.1f us, 99.9%% %.1f us, median %.1f us; %zu above 1 ms\n",
                    cpu.worst(), cpu.percentile(0.999), cpu.percentile(0.5), cpu.above(1000.0));
        std::printf("  blocks waiting for the engine lock: %lld waits seen, the longest %.1f us\n",
                    static_cast<long long>(waiting.waits()), waiting.longestUs());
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
    qvxSilentHost host;
    Engine<T, Q> engine(&host);
    engine.postCtor(-1, -1);
    // Whatever program start-up loaded goes: each kind is alone in the rack.
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(48000.0f);
    engine.takeAutomation();
    Probe<Engine<T, Q>> probe(engine);
    std::printf("setter_hold_bench: %s engine, %s, holds of the engine lock in microseconds\n",
                Q ? "64-bit" : "32-bit", pathTitle(o.path));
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
            qvxEngineLock lock(&engine);
            auto* core = static_cast<qvxcModuleCore<T, Q>*>(module);
            tailMs = 1000.0 * double(core->getTailSamples()) / double(engine.getInternalSampleRate());
            latency = core->getLatencySamples();
        }
        double longest = 0.0, longestSkipping = 0.0;
        int32_t longestId = -1;
        // The shortest of --rounds holds of one call: what the call itself
        // costs; the worst of the calls of an id is that id's hold.
        auto measure = [&](double& worst, auto&& call) {
            double shortest = 1e30, shortestSkipping = 1e30;
            for (int round = 0; round < o.rounds; ++round) {
                probe.reset();
                call();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                shortest = std::min(shortest, double(probe.longestNs()) / 1000.0);
                shortestSkipping = std::min(shortestSkipping, double(probe.longestSkippingNs()) / 1000.0);
            }
            worst = std::max(worst, shortest);
            longestSkipping = std::max(longestSkipping, shortestSkipping);
        };
        auto account = [&](int32_t id, double worst) {
            if (worst > longest) {
                longest = worst;
                longestId = id;
            }
            if (o.all && worst > o.overUs)
                std::printf("  %-22s id %3d: %8.1f\n", name.c_str(), id, worst);
        };
        if (o.path == "host") {
            for (int32_t index = 0; index < engine.getAutomatableCount(); ++index) {
                const int32_t id = engine.stockIdOf(index);
                const AutomatableParameter& r = engine.stock(id);
                double worst = 0.0;
                for (float v : {r.minimum, 0.5f * (r.minimum + r.maximum), r.maximum})
                    measure(worst, [&] { engine.setHostAutomationValue(index, v); });
                account(id, worst);
            }
        } else if (o.path == "midi") {
            for (int32_t id = 0; id < QVX_STOCK_PARAMETERS; ++id) {
                const AutomatableParameter& r = engine.stock(id);
                if (!r.name || (r.type != bIsFloat && r.type != bIsBool) || id == 114)
                    continue;
                engine.addMidiMapEntry(0, id, kController, kFirstControllerNumber);
                double worst = 0.0;
                for (int32_t data2 : {0, 64, 127})
                    measure(worst, [&] { engine.onMidiMessage(kController, kFirstControllerNumber, data2); });
                engine.addMidiMapEntry(0, id, -1, -1);
                account(id, worst);
            }
        }
        for (int32_t id = 0; id < QVX_STOCK_PARAMETERS && (o.path == "typed" || o.path == "panel"); ++id) {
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
                    measure(worst, [&] {
                        callSetter(o, &engine, module, [&](Xi_miscCoreAccess* m) {
                            if (form == 0)
                                m->setParameterFloat(id, v);
                            else if (form == 1)
                                m->setParameterInt(id, int32_t(v));
                            else
                                m->setParameterBool(id, v > 0.5f);
                        });
                    });
                }
            }
            account(id, worst);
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
            o.path = "panel";
        else if (arg == "--path" && i + 1 < argc &&
                 std::find(std::begin(kPaths), std::end(kPaths), std::string(argv[i + 1])) != std::end(kPaths))
            o.path = argv[++i];
        else {
            std::fprintf(stderr, "usage: setter_hold_bench [--quality] [--path typed|panel|host|midi] [--all] "
                                 "[--over US] [--kind NAME] [--rounds N]\n"
                                 "       setter_hold_bench --hammer [--quality] [--path typed|panel|host|midi] "
                                 "[--seconds S] [--pause US] [--rack KIND,KIND...] [--setter-fifo]\n");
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
