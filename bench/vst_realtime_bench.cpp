// vst_realtime_bench: CorvaneVst driven as a host drives it, in real time:
// 256-frame blocks at 48 kHz paced by the clock on an audio thread of its
// own, a rack of an amp, a cabinet, a reverb and a delay, and a MIDI program
// change among the events every second, alternating between two programs of
// that rack. Prints the worst, the 99.9th percentile and the median time of
// processReplacing and processEvents, on the clock and in the audio
// thread's own CPU time (the difference is time the machine gave to others,
// or a wait), which blocks were the worst, and how many allocations the
// audio thread made (0 is the mark). The audio thread asks for real-time
// scheduling, as hosts' audio threads run, and says whether it got it.
//
//   vst_realtime_bench [--quality] [--seconds S]
//
// Run from the build tree (build/bin): the plug-in beside it is copied into
// a folder of its own with a data folder made by the engine's code.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "bench/vst_realtime_sched.h"
#include "bench/qvxSilentVstHost.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "base/core/qvxAppPaths.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "base/message/qvxPathReports.h"
#include "bench/qvxSilentHost.h"
#include "bench/qvxPluginScratch.h"

// Every allocation of the process, and the calling thread's own count.
namespace {
thread_local long t_allocations = 0;
}
void* operator new(std::size_t n)
{
    ++t_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;

// Two programs of the rack, told apart by their output level, stored by the
// engine's own code in the folder's data folder.
bool storeRack()
{
    qvxSilentHost host;
    CvxNative_regular<float, 0> engine(&host);
    engine.postCtor(-1, -1);
    for (const char* kind : {"amp_04", "speaker_01", "reverb_2", "delay"})
        engine.insertModuleLast(engine.findModuleCore(kind));
    if (engine.getModuleCount() != 4)
        return false;
    engine.setParameterFloat(28, -6.0f);
    if (engine.saveProgram("Rack", 0, "Rack quiet", 1) != 1)
        return false;
    engine.setParameterFloat(28, 0.0f);
    return engine.saveProgram("Rack", 0, "Rack", 2) == 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool quality = false;
    double seconds = 60.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quality")
            quality = true;
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(1.0, std::atof(argv[++i]));
        else {
            std::fprintf(stderr, "usage: vst_realtime_bench [--quality] [--seconds S]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    const auto scratch = qvxMakePluginScratch("vst_realtime_bench", {"speakers"}, quality ? "qualitymode=true\n" : "");
    if (!scratch)
        return 2;
    const fs::path& folder = scratch->folder;
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    if (!storeRack()) {
        std::fprintf(stderr, "vst_realtime_bench: the rack could not be stored\n");
        return 1;
    }
    unsetenv("QVX_REGISTRY");

    int status = 0;
    {
        qvxVst2Loader loader((folder / "CorvaneVst.so").string());
        AEffect* effect = loader.createEffect(&qvxSilentVstHost);
        if (!effect) {
            std::fprintf(stderr, "vst_realtime_bench: no effect\n");
            return 1;
        }
        auto dispatch = [effect](int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                                 float opt = 0.0f) { return qvxVst2Dispatch(effect, opcode, index, value, ptr, opt); };
        constexpr int32_t block = 256;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
        dispatch(effSetProgram, 0, 2);

        Figures replacing, events, replacingCpu, eventsCpu;
        replacing.times.reserve(size_t(seconds * 48000.0 / block) + 16);
        replacingCpu.times.reserve(replacing.times.capacity());
        events.times.reserve(size_t(seconds) + 16);
        eventsCpu.times.reserve(size_t(seconds) + 16);
        long allocations = 0;
        int changes = 0;
        // The blocks of the longest time and of the most CPU time, and how
        // many blocks after the last program change each ran (-1: before
        // the first).
        int64_t worstBlock[2] = {-1, -1}, worstAfterChange[2] = {-1, -1};
        double worstSoFar[2] = {-1.0, -1.0};
        std::string scheduling;
        std::thread audio([&] {
            scheduling = benchAudioThreadScheduling();
            std::vector<float> l(block), r(block);
            float* io[2] = {l.data(), r.data()};
            VstMidiEvent program{};
            program.type = kVstMidiType;
            program.byteSize = 32;
            program.midiData[0] = 0xc0;
            VstEvents list{};
            list.numEvents = 1;
            list.events[0] = reinterpret_cast<VstEvent*>(&program);
            const int64_t blocks = int64_t(seconds * 48000.0 / block);
            const int64_t perSecond = 48000 / block;
            const auto period = std::chrono::nanoseconds(int64_t(1e9 * block / 48000.0));
            auto next = Clock::now();
            double phase = 0.0;
            int64_t lastChange = -1;
            for (int64_t k = 0; k < blocks; ++k) {
                for (int32_t i = 0; i < block; ++i) {
                    l[size_t(i)] = r[size_t(i)] = float(0.25 * std::sin(phase));
                    phase += 2.0 * 3.14159265358979 * 110.0 / 48000.0;
                }
                if (k % perSecond == perSecond / 2) {
                    program.midiData[1] = uint8_t(changes % 2 == 0 ? 1 : 2);
                    ++changes;
                    lastChange = k;
                    const long before = t_allocations;
                    const auto c0 = threadCpu();
                    const auto t0 = Clock::now();
                    qvxVst2Dispatch(effect, effProcessEvents, 0, 0, &list, 0.0f);
                    const auto took = Clock::now() - t0;
                    const auto cpu = threadCpu() - c0;
                    allocations += t_allocations - before;
                    events.add(took);
                    eventsCpu.add(cpu);
                }
                const long before = t_allocations;
                const auto c0 = threadCpu();
                const auto t0 = Clock::now();
                effect->processReplacing(effect, io, io, block);
                const auto took = Clock::now() - t0;
                const auto cpu = threadCpu() - c0;
                allocations += t_allocations - before;
                replacing.add(took);
                replacingCpu.add(cpu);
                const double spent[2] = {replacing.times.back(), replacingCpu.times.back()};
                for (int f = 0; f < 2; ++f)
                    if (spent[f] > worstSoFar[f]) {
                        worstSoFar[f] = spent[f];
                        worstBlock[f] = k;
                        worstAfterChange[f] = lastChange < 0 ? -1 : k - lastChange;
                    }
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
        audio.join();
        char name[64] = {};
        dispatch(effGetProgramName, 0, 0, name);
        std::printf("vst_realtime_bench: %s engine, %.0f s of 256-frame blocks at 48 kHz, %d program changes "
                    "(last: \"%s\")\n",
                    quality ? "64-bit" : "32-bit", seconds, changes, name);
        std::printf("  audio thread: %s\n", scheduling.c_str());
        std::printf("  processReplacing: worst %.1f us (block %lld, %lld after a program change), 99.9%% %.1f us, median "
                    "%.1f us over %zu blocks (a block lasts 5333 us); %zu above 1 ms\n",
                    replacing.worst(), static_cast<long long>(worstBlock[0]),
                    static_cast<long long>(worstAfterChange[0]), replacing.percentile(0.999),
                    replacing.percentile(0.5), replacing.times.size(),
                    size_t(std::count_if(replacing.times.begin(), replacing.times.end(),
                                         [](double t) { return t > 1000.0; })));
        std::printf("  processReplacing, the thread's CPU time: worst %.1f us (block %lld, %lld after a program "
                    "change), 99.9%% %.1f us, median %.1f us\n",
                    replacingCpu.worst(), static_cast<long long>(worstBlock[1]),
                    static_cast<long long>(worstAfterChange[1]),
                    replacingCpu.percentile(0.999), replacingCpu.percentile(0.5));
        std::printf("  processEvents:    worst %.1f us (CPU %.1f us) over %zu lists\n", events.worst(),
                    eventsCpu.worst(), events.times.size());
        std::printf("  allocations on the audio thread: %ld\n", allocations);
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        status = allocations == 0 ? 0 : 1;
    }
    fs::remove_all(folder);
    return status;
}
