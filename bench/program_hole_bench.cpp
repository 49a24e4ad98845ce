// program_hole_bench: the hole a rack change leaves in the sound, as a
// player hears it. The engine's block call runs on a thread of its own,
// paced by the clock as a host's audio thread runs it (real-time scheduling
// where the system grants it, 64-frame blocks at 48 kHz, a 1 kHz tone at
// -12 dBFS in); another thread makes the change:
//
//   program change   a stored program loaded (loadProgram: the host's
//                    program change and the chain header's list)
//   program request  the same through the worker (requestProgram: a host
//                    setting its program on its audio thread)
//   setChunk         the program set as a host's chunk (setPreset)
//   MIDI             a program change handed over on the audio thread
//   insert <kind>    a module of that kind inserted at the end of program 0
//   replace <kind>   program 0's first module replaced by one of that kind
//   delete           program 0's last module deleted
//   move             program 0's last module moved to the front
//
// Before each change, the rack it leaves behind is rendered alone from a
// fresh start the same way (a host's resume: every module prepared afresh,
// the sound back through the fast ramp, and here without the modules' own
// start ramps, which a swapped-in rack skips too): a delay's echoes that
// build up, a reverb that fills or a tremolo that swings keep a rack from
// its steady level for longer than any change does, and that is the rack's
// own sound, no hole.
//
// For each change, from its call on, it prints how long the output takes to
// be within 1 dB of that render for good: the end of the last 10 ms window,
// taken every millisecond, whose RMS lies more than 1 dB under the quietest
// 10 ms of the render from the same time on, counted from the new rack's
// start (the end of the faded-out stretch, where the fade in begins; the
// event itself when there is none). The quietest from then on, rather than
// the render at that time: the modules an edit keeps go on with what they
// hold, and a reverb's or a chorus's swing on a steady tone lies elsewhere
// than in the render. The render's first 25 ms are left out of that: they
// carry a resume's own ramps (the engine's input ramp takes 21 ms), which
// the fade in stands for in a swap, and would excuse the fade in. Then the
// same against the rack's steady level (the RMS of the last half second,
// 1.5 s on), which counts a rack's own build-up as hole. Beside them: how
// long the old rack played on
// after the call (the first 1 ms window more than 1 dB under its level: the
// new rack's build and prepare, and the first milliseconds of the fade), and
// how long in all the output lies more than 20 dB under the steady level
// (windows of 1 ms). For each kind it also prints how long making and
// preparing one module of it beside the rack takes, the median of five.
//
//   program_hole_bench [--quality] [--pairs a:b,c:d,...] [--kinds k1,k2,...] [--builds] [--cold]
//
// --cold forgets the impulses read so far before every change and build, so
// that each reads its files as the first use of them in a process does.
//
// --builds prints only the build times, with no stream running: of each
// kind's module, and of each pair's second program as a load builds it
// (loaded from the first, the median of five): the run to give valgrind
// --tool=callgrind, which shows where a build's instructions go.
//
// Run from the build tree (build/bin): it reads the installation folder
// through the registry.ini beside it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "dsp/convolver/qvxImpulseCache.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxcModuleCore.h"
#include "bench/qvxSilentHost.h"
#include "bench/vst_realtime_sched.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr int32_t kFrames = 64;
constexpr double kTone = 1000.0;
constexpr double kAmplitude = 0.25;
// Recorded after each change.
constexpr double kRecordSeconds = 2.0;
constexpr double kSteadyFrom = 1.5;

struct Options {
    bool buildsOnly = false;
    bool cold = false;
    std::vector<std::pair<int32_t, int32_t>> pairs{{1, 2}, {4, 9}, {12, 3}, {3, 0}};
    std::vector<std::string> kinds{"eq8", "amp_tolvikRostan", "reverb_3"};
};

// The audio thread: paced blocks of the tone, the left output recorded
// into room made beforehand from the moment it is asked.
template <typename T, int Q>
class PacedAudio {
public:
    explicit PacedAudio(CvxNative_regular<T, Q>& engine) : m_engine(engine), m_out(size_t(kRate * 30), 0.0f)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~PacedAudio()
    {
        m_stop.store(true);
        m_thread.join();
    }
    // Starts a recording; answers nothing until the change is made.
    void record()
    {
        m_written.store(0);
        m_recording.store(true);
    }
    size_t written() const { return m_written.load(); }
    void sendProgramChange(int32_t program) { m_midi.store(program); }
    // After written() passed n.
    const std::vector<float>& output() const { return m_out; }
    void stopRecording() { m_recording.store(false); }
    const std::string& scheduling() const { return m_scheduling; }

private:
    void run()
    {
        m_scheduling = benchAudioThreadScheduling();
        std::vector<float> l(kFrames), r(kFrames);
        float* io[2] = {l.data(), r.data()};
        const auto period = std::chrono::nanoseconds(int64_t(1e9 * kFrames / kRate));
        auto next = Clock::now();
        uint64_t frame = 0;
        while (!m_stop.load()) {
            if (const int32_t program = m_midi.exchange(-1); program >= 0)
                m_engine.onMidiMessage(0xc0, program, 0);
            for (int32_t i = 0; i < kFrames; ++i, ++frame)
                l[size_t(i)] = r[size_t(i)] =
                    float(kAmplitude * std::sin(2.0 * 3.14159265358979 * kTone * double(frame % 48000) / kRate));
            m_engine.processHostBlock(io, io, kFrames);
            if (m_recording.load()) {
                const size_t at = m_written.load();
                if (at + kFrames <= m_out.size()) {
                    std::copy(l.begin(), l.end(), m_out.begin() + std::ptrdiff_t(at));
                    m_written.store(at + kFrames);
                }
            }
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    CvxNative_regular<T, Q>& m_engine;
    std::vector<float> m_out;
    std::atomic<size_t> m_written{0};
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int32_t> m_midi{-1};
    std::string m_scheduling;
    std::thread m_thread;
};

double rms(const std::vector<float>& x, size_t from, size_t n)
{
    double sum = 0.0;
    for (size_t i = from; i < from + n; ++i)
        sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(std::max(n, size_t(1))));
}

struct Hole {
    double withinOwnStartMs = -1.0;  // from the event until within 1 dB of the rack's own start for good
    double withinOneDbMs = 0.0;      // from the event until within 1 dB of the steady level for good
    double oldKeptMs = 0.0;          // the old rack's level held after the event
    double underTwentyDbMs = 0.0;    // time more than 20 dB under
    double steadyDbfs = 0.0;         // the new rack's level
};

constexpr size_t kMs = size_t(kRate / 1000.0);
const double kOneDb = std::pow(10.0, -1.0 / 20.0);

// The end of the last 10 ms window, every millisecond from `from` up to the
// steady part, whose RMS lies more than 1 dB under floor(at) (at: the
// window's start).
template <typename F>
double lastUnderMs(const std::vector<float>& x, size_t from, F floor)
{
    const size_t window = 10 * kMs;
    const size_t steadyFrom = size_t(kSteadyFrom * kRate);
    size_t lastUnder = from;
    for (size_t at = from; at + window <= steadyFrom; at += kMs)
        if (rms(x, at, window) < floor(at, window) * kOneDb)
            lastUnder = at + window;
    return double(lastUnder) / double(kMs);
}

// Where the new rack starts: the end of the longest stretch of 1 ms windows
// more than 40 dB under the old level, less the 1.3 ms the half-cosine fade
// in takes to climb out of it; 0 when there is none.
size_t rackStart(const std::vector<float>& x, double old)
{
    const size_t steadyFrom = size_t(kSteadyFrom * kRate);
    size_t best = 0, bestEnd = 0, run = 0;
    for (size_t at = 0; at + kMs <= steadyFrom; at += kMs) {
        run = rms(x, at, kMs) < old * 0.01 ? run + 1 : 0;
        if (run > best) {
            best = run;
            bestEnd = at + kMs;
        }
    }
    const size_t climb = size_t(0.0013 * kRate);
    return best == 0 ? 0 : bestEnd - std::min(bestEnd, climb);
}

// reference: the rack left behind rendered alone from a fresh start (empty
// for that render itself).
Hole measureHole(const std::vector<float>& x, size_t n, const std::vector<float>& reference)
{
    Hole h;
    const size_t steadyFrom = size_t(kSteadyFrom * kRate);
    const double steady = rms(x, steadyFrom, n - steadyFrom);
    h.steadyDbfs = 20.0 * std::log10(std::max(steady, 1e-12));
    h.withinOneDbMs = lastUnderMs(x, 0, [&](size_t, size_t) { return steady; });
    // The first 2 ms are the old rack's whatever the change.
    const double old = rms(x, 0, 2 * kMs);
    if (reference.size() >= n) {
        const size_t start = rackStart(x, old);
        // The quietest 10 ms of the render from each millisecond on, past
        // its resume's ramps.
        const size_t window = 10 * kMs;
        const size_t ramps = 25;
        std::vector<double> quietest((n - window) / kMs + 1);
        for (size_t k = quietest.size(); k-- > 0;) {
            quietest[k] = rms(reference, k * kMs, window);
            if (k + 1 < quietest.size())
                quietest[k] = std::min(quietest[k], quietest[k + 1]);
        }
        h.withinOwnStartMs = lastUnderMs(x, start, [&](size_t at, size_t) {
            return quietest[std::clamp((at - start) / kMs, ramps, quietest.size() - 1)];
        });
    }
    size_t kept = 0;
    while (kept + kMs <= steadyFrom && rms(x, kept, kMs) >= old * kOneDb)
        kept += kMs;
    h.oldKeptMs = double(kept) / double(kMs);
    size_t under = 0;
    for (size_t at = 0; at + kMs <= steadyFrom; at += kMs)
        under += rms(x, at, kMs) < steady * 0.1;
    h.underTwentyDbMs = double(under);
    return h;
}

// Making and preparing one module of kind beside the rack, as an insert
// does before its fade: the median of five, in ms.
template <typename T, int Q>
double buildMs(CvxNative_regular<T, Q>& engine, int32_t kind, bool cold)
{
    std::vector<double> took;
    for (int i = 0; i < 5; ++i) {
        if (cold)
            qvxImpulseCache<T, Q>::clear();
        const auto begin = Clock::now();
        Xi_miscCoreAccess* made = engine.createNewModule(uint32_t(kind), true);
        if (!made)
            return -1.0;
        engine.keepOffRack(made);
        engine.prepareModule(made);
        took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        std::vector<Xi_miscCoreAccess*> gone{made};
        engine.retireOffLock(gone);
    }
    std::sort(took.begin(), took.end());
    return took[took.size() / 2];
}

template <typename T, int Q>
int run(const Options& o)
{
    qvxSilentHost host;
    CvxNative_regular<T, Q> engine(&host);
    engine.postCtor(-1, -1);
    engine.setExternalSampleRate(float(kRate));
    engine.reserveHostBlock(kFrames);
    const int32_t programs = engine.getPresetsInBank();
    if (programs < 2) {
        std::fprintf(stderr, "program_hole_bench: the bank holds %d programs\n", programs);
        return 1;
    }
    if (o.buildsOnly) {
        for (const std::string& kind : o.kinds)
            if (const int32_t k = engine.findModuleCore(kind.c_str()); k >= 0)
                std::printf("%s: made and prepared in %.1f ms\n", kind.c_str(), buildMs(engine, k, o.cold));
        for (const auto& [from, to] : o.pairs) {
            std::vector<double> took;
            for (int i = 0; i < 5; ++i) {
                engine.loadProgram(from % programs);
                if (o.cold)
                    qvxImpulseCache<T, Q>::clear();
                const auto begin = Clock::now();
                engine.loadProgram(to % programs);
                took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            }
            std::sort(took.begin(), took.end());
            std::printf("program %d: loaded in %.1f ms\n", to % programs, took[took.size() / 2]);
        }
        return 0;
    }
    PacedAudio<T, Q> audio(engine);
    std::printf("program_hole_bench: %s engine, %d-frame blocks at 48 kHz, a 1 kHz tone at -12 dBFS\n",
                Q ? "64-bit" : "32-bit", kFrames);

    // Answers the recording, from the change on.
    const auto measure = [&](const std::string& what, const std::function<void()>& prepare,
                             const std::function<void()>& change, const std::vector<float>& reference) {
        prepare();
        if (o.cold)
            qvxImpulseCache<T, Q>::clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        audio.record();
        change();
        const size_t n = size_t(kRecordSeconds * kRate);
        while (audio.written() < n)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        audio.stopRecording();
        std::vector<float> out(audio.output().begin(), audio.output().begin() + std::ptrdiff_t(n));
        const Hole h = measureHole(out, n, reference);
        // A render of its own has neither its own start to compare with nor an old rack.
        char own[32] = "      -";
        char kept[32] = "    -";
        if (h.withinOwnStartMs >= 0.0) {
            std::snprintf(own, sizeof own, "%7.1f", h.withinOwnStartMs);
            std::snprintf(kept, sizeof kept, "%5.1f", h.oldKeptMs);
        }
        std::printf("  %-40s within 1 dB: %s ms of its own start, %6.1f ms of its level; old kept %s ms, "
                    "%5.1f ms more than 20 dB under (new level %6.1f dBFS)\n",
                    what.c_str(), own, h.withinOneDbMs, kept, h.underTwentyDbMs, h.steadyDbfs);
        std::fflush(stdout);
        return out;
    };
    const std::vector<float> none;
    // The rack that build() leaves, rendered alone from a fresh start.
    const auto ownStart = [&](const std::string& what, const std::function<void()>& build) {
        return measure("fresh start of " + what, build,
                       [&] {
                           // The blocks wait for the lock meanwhile.
                           qvxEngineLock lock(*engine.getLock());
                           engine.OnStartStream();
                           for (Xi_miscCoreAccess* m : engine.getChain())
                               static_cast<qvxcModuleCore<T, Q>*>(m)->skipStartRamps();
                       },
                       none);
    };
    for (const auto& [from0, to0] : o.pairs) {
        const int32_t from = from0 % programs, to = to0 % programs;
        const std::string pair = std::to_string(from) + " -> " + std::to_string(to);
        std::string kinds;
        engine.loadProgram(to);
        for (Xi_miscCoreAccess* m : engine.getChain())
            kinds += std::string(kinds.empty() ? "" : " ") + m->getModuleName();
        std::printf("  program %d \"%s\": %s\n", to, engine.getPresetNameIndexed(to), kinds.c_str());
        uint8_t* bytes = nullptr;
        int32_t length = 0;
        engine.loadProgram(to);
        engine.getPreset(&bytes, &length);
        const std::vector<uint8_t> chunk(bytes, bytes + (bytes ? length : 0));
        delete[] bytes;
        // The new rack's own build-up (an empty reverb filling, a tremolo's
        // swing) from a fresh start: a host's resume, the sound back at once.
        const std::vector<float> reference = ownStart(std::to_string(to), [&] { engine.loadProgram(to); });
        const auto start = [&] { engine.loadProgram(from); };
        measure("program change " + pair, start, [&] { engine.loadProgram(to); }, reference);
        measure("program request " + pair, start, [&] { engine.requestProgram(to); }, reference);
        measure("setChunk " + pair, start,
                [&] { engine.setPreset(chunk.data(), int32_t(chunk.size()), false); }, reference);
        measure("MIDI " + pair, start, [&] { audio.sendProgramChange(to); }, reference);
    }
    const auto first = [&] { return engine.getChain().front(); };
    const auto last = [&] { return engine.getChain().back(); };
    const auto program0 = [&] { engine.loadProgram(0); };
    for (const std::string& kind : o.kinds) {
        const int32_t k = engine.findModuleCore(kind.c_str());
        if (k < 0) {
            std::printf("  %s: no such kind\n", kind.c_str());
            continue;
        }
        std::printf("  %s: made and prepared beside the rack in %.1f ms\n", kind.c_str(), buildMs(engine, k, o.cold));
        const std::function<void()> insert = [&] { engine.insertModuleLast(k); };
        const std::function<void()> replace = [&] { engine.replaceModule(first(), k); };
        for (const auto& [what, edit] : {std::pair{"insert " + kind + " after program 0", insert},
                                         std::pair{"replace program 0's first by " + kind, replace}}) {
            const std::vector<float> reference = ownStart(what, [&] {
                program0();
                edit();
            });
            measure(what, program0, edit, reference);
        }
    }
    if (engine.loadProgram(0); engine.getModuleCount() >= 2) {
        const std::function<void()> remove = [&] { engine.deleteModule(last()); };
        const std::function<void()> move = [&] { engine.moveModule(engine.getModuleCount() - 1, 0); };
        for (const auto& [what, edit] : {std::pair{std::string("delete program 0's last"), remove},
                                         std::pair{std::string("move program 0's last to the front"), move}}) {
            const std::vector<float> reference = ownStart(what, [&] {
                program0();
                edit();
            });
            measure(what, program0, edit, reference);
        }
    }
    std::printf("  audio thread: %s\n", audio.scheduling().c_str());
    return 0;
}

template <typename F>
void splitList(const std::string& text, F each)
{
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            each(item);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    bool quality = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quality") {
            quality = true;
        } else if (arg == "--builds") {
            o.buildsOnly = true;
        } else if (arg == "--cold") {
            o.cold = true;
        } else if (arg == "--pairs" && i + 1 < argc) {
            o.pairs.clear();
            splitList(argv[++i], [&](const std::string& p) {
                const size_t colon = p.find(':');
                if (colon != std::string::npos)
                    o.pairs.emplace_back(std::max(0, std::atoi(p.substr(0, colon).c_str())),
                                         std::max(0, std::atoi(p.substr(colon + 1).c_str())));
            });
        } else if (arg == "--kinds" && i + 1 < argc) {
            o.kinds.clear();
            splitList(argv[++i], [&](const std::string& k) { o.kinds.push_back(k); });
        } else {
            std::fprintf(stderr, "usage: program_hole_bench [--quality] [--pairs a:b,c:d,...] [--kinds k1,k2,...] "
                                 "[--builds] [--cold]\n");
            return 2;
        }
    }
    // The data folder as a host settles it before making an engine.
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    return quality ? run<double, 1>(o) : run<float, 0>(o);
}
