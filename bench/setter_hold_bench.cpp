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
//   setter_hold_bench [--quality] [--all] [--over US] [--kind NAME] [--rounds N]
//
// Run from the build tree (build/bin): it reads the installation folder
// through the registry.ini beside it. Both engines with and without --quality.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxHost/qvxFormatWrapper.h"
#include "primitives/qvxMessage/qvxPathReports.h"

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
};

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
    std::printf("setter_hold_bench: %s engine, holds of the engine lock in microseconds\n",
                Q ? "64-bit" : "32-bit");
    std::printf("%-24s %10s %6s %12s %10s %8s\n", "kind", "longest", "id", "skipping", "tail ms", "latency");
    double worstOverall = 0.0;
    const auto kinds = engine.getModuleCores();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const std::string name = kinds[k].sname;
        if (name.empty() || (!o.kind.empty() && name != o.kind))
            continue;
        engine.insertModuleLast(int32_t(k));
        // Kinds not built have no allocator.
        if (engine.getModuleCount() != 1)
            continue;
        Xi_miscCoreAccess* module = engine.getChain().back();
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
                        if (form == 0)
                            module->setParameterFloat(id, v);
                        else if (form == 1)
                            module->setParameterInt(id, int32_t(v));
                        else
                            module->setParameterBool(id, v > 0.5f);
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
        engine.deleteModule(module);
    }
    std::printf("longest hold of any setter: %.1f us\n", worstOverall);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    bool quality = false;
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
        else {
            std::fprintf(stderr, "usage: setter_hold_bench [--quality] [--all] [--over US] [--kind NAME] [--rounds N]\n");
            return 2;
        }
    }
    // The data folder as a host settles it before making an engine.
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    return quality ? runBench<double, 1>(o) : runBench<float, 0>(o);
}
