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
//
// Before each pair's changes, the new program's own time course from a
// fresh start (a host's resume: every module prepared afresh, the sound back
// through the fast ramp) is measured the same way: a reverb that fills or a
// tremolo that swings keeps a rack from its level for longer than any
// change does, and the change's figure is to be read against it.
//
// For each change, from its call on, it prints how long the output takes to
// be within 1 dB of the new rack's steady level for good (the end of the last
// 10 ms window, taken every millisecond, whose RMS lies more than 1 dB under
// that level; the level is the RMS of the last half second, 1.5 s on) and
// how long in all it lies more than 20 dB under it (windows of 1 ms).
//
//   program_hole_bench [--quality] [--pairs a:b,c:d,...] [--kinds k1,k2,...]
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
    double withinOneDbMs = 0.0;    // from the event until within 1 dB for good
    double underTwentyDbMs = 0.0;  // time more than 20 dB under
    double steadyDbfs = 0.0;       // the new rack's level
};

Hole measureHole(const std::vector<float>& x, size_t n)
{
    Hole h;
    const size_t ms = size_t(kRate / 1000.0);
    const size_t steadyFrom = size_t(kSteadyFrom * kRate);
    const double steady = rms(x, steadyFrom, n - steadyFrom);
    h.steadyDbfs = 20.0 * std::log10(std::max(steady, 1e-12));
    const size_t window = 10 * ms;
    size_t lastUnder = 0;
    for (size_t at = 0; at + window <= steadyFrom; at += ms)
        if (rms(x, at, window) < steady * std::pow(10.0, -1.0 / 20.0))
            lastUnder = at + window;
    h.withinOneDbMs = double(lastUnder) / double(ms);
    size_t under = 0;
    for (size_t at = 0; at + ms <= steadyFrom; at += ms)
        under += rms(x, at, ms) < steady * 0.1;
    h.underTwentyDbMs = double(under);
    return h;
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
    PacedAudio<T, Q> audio(engine);
    std::printf("program_hole_bench: %s engine, %d-frame blocks at 48 kHz, a 1 kHz tone at -12 dBFS\n",
                Q ? "64-bit" : "32-bit", kFrames);

    const auto measure = [&](const std::string& what, const std::function<void()>& prepare,
                             const std::function<void()>& change) {
        prepare();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        audio.record();
        change();
        const size_t n = size_t(kRecordSeconds * kRate);
        while (audio.written() < n)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        audio.stopRecording();
        const Hole h = measureHole(audio.output(), n);
        std::printf("  %-44s within 1 dB after %6.1f ms, %5.1f ms more than 20 dB under (new level %6.1f dBFS)\n",
                    what.c_str(), h.withinOneDbMs, h.underTwentyDbMs, h.steadyDbfs);
        std::fflush(stdout);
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
        measure("fresh start of " + std::to_string(to), [&] { engine.loadProgram(to); },
                [&] { engine.OnStartStream(); });
        const auto start = [&] { engine.loadProgram(from); };
        measure("program change " + pair, start, [&] { engine.loadProgram(to); });
        measure("program request " + pair, start, [&] { engine.requestProgram(to); });
        measure("setChunk " + pair, start,
                [&] { engine.setPreset(chunk.data(), int32_t(chunk.size()), false); });
        measure("MIDI " + pair, start, [&] { audio.sendProgramChange(to); });
    }
    for (const std::string& kind : o.kinds) {
        const int32_t k = engine.findModuleCore(kind.c_str());
        if (k < 0) {
            std::printf("  insert %s: no such kind\n", kind.c_str());
            continue;
        }
        measure("insert " + kind + " after program 0", [&] { engine.loadProgram(0); },
                [&] { engine.insertModuleLast(k); });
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
            std::fprintf(stderr, "usage: program_hole_bench [--quality] [--pairs a:b,c:d,...] [--kinds k1,k2,...]\n");
            return 2;
        }
    }
    // The data folder as a host settles it before making an engine.
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    return quality ? run<double, 1>(o) : run<float, 0>(o);
}
