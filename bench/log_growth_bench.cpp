// log_growth_bench: how fast CorvaneVst's session log grows under a busy
// host. Eight effects of one loaded library, the log switched on in the
// options, an audio thread running 256-frame blocks at 48 kHz through all
// of them, and a host thread that sets a parameter of every effect every
// 0.5 ms and every 2 ms reads one parameter, the program and its name of
// each (with --all: every parameter with its name and display instead).
// Prints the page's growth after the effects were made, over the whole run
// and over its last part (after the places' first bursts), and the places
// that wrote the most rows. The mark: under 20 KB/s.
//
//   log_growth_bench [--all] [--seconds S]
//
// Run from the build tree (build/bin): the plug-in beside it is copied into
// a folder of its own with a data folder of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/qvxSilentVstHost.h"
#include "bench/qvxPluginScratch.h"
#include "platform/vst2/qvxVst2Loader.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

uintmax_t sizeOf(const fs::path& file)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    return error ? 0 : size;
}

// Rows by place ("file (Line n)") in the page's part from offset on.
std::vector<std::pair<size_t, std::string>> rowsByPlace(const fs::path& page, uintmax_t offset)
{
    std::ifstream in(page, std::ios::binary);
    in.seekg(std::streamoff(offset));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, size_t> counts;
    const std::string open = "<a title=\"";
    for (size_t at = 0; (at = text.find(open, at)) != std::string::npos;) {
        at += open.size();
        const size_t end = text.find(')', at);
        if (end == std::string::npos)
            break;
        ++counts[text.substr(at, end + 1 - at)];
        at = end;
    }
    std::vector<std::pair<size_t, std::string>> sorted;
    for (const auto& [place, count] : counts)
        sorted.emplace_back(count, place);
    std::sort(sorted.rbegin(), sorted.rend());
    return sorted;
}

}  // namespace

int main(int argc, char** argv)
{
    bool all = false;
    double seconds = 35.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--all")
            all = true;
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(10.0, std::atof(argv[++i]));
        else {
            std::fprintf(stderr, "usage: log_growth_bench [--all] [--seconds S]\n");
            return 2;
        }
    }
    const auto scratch = qvxMakePluginScratch("log_growth_bench", {}, "log = true\n");
    if (!scratch)
        return 2;
    const fs::path& folder = scratch->folder;
    const fs::path& data = scratch->data;
    const fs::path page = data / "Session.htm";

    constexpr int kEffects = 8;
    constexpr int32_t kBlock = 256;
    int status = 0;
    {
        qvxVst2Loader loader((folder / "CorvaneVst.so").string());
        std::vector<AEffect*> effects;
        for (int e = 0; e < kEffects; ++e) {
            AEffect* effect = loader.createEffect(&qvxSilentVstHost);
            if (!effect) {
                std::fprintf(stderr, "log_growth_bench: no effect: %s\n", loader.error().c_str());
                return 1;
            }
            qvxVst2Dispatch(effect, effOpen);
            qvxVst2Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
            qvxVst2Dispatch(effect, effSetBlockSize, 0, kBlock);
            qvxVst2Dispatch(effect, effMainsChanged, 0, 1);
            effects.push_back(effect);
        }
        const int32_t parameters = effects[0]->numParams;
        const uintmax_t atStart = sizeOf(page);
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        // The steady part: after the first ten seconds, when every place has
        // spent its first burst.
        const auto steadyFrom = start + std::chrono::seconds(10);
        std::atomic<uintmax_t> atSteady{0};
        std::atomic<bool> running{true};

        std::thread audio([&] {
            std::vector<float> l(kBlock), r(kBlock);
            float* io[2] = {l.data(), r.data()};
            const auto period = std::chrono::nanoseconds(int64_t(1e9 * kBlock / 48000.0));
            for (auto next = Clock::now(); running.load(); next += period) {
                for (AEffect* effect : effects)
                    effect->processReplacing(effect, io, io, kBlock);
                std::this_thread::sleep_until(next + period);
            }
        });
        int64_t sets = 0, reads = 0;
        char text[256];
        auto next = Clock::now();
        for (int64_t tick = 0; next < end; ++tick) {
            for (AEffect* effect : effects) {
                effect->setParameter(effect, int32_t(tick % parameters), float((tick * 37) % 101) / 100.0f);
                ++sets;
            }
            if (tick % 4 == 0) {
                for (AEffect* effect : effects) {
                    if (all) {
                        for (int32_t p = 0; p < parameters; ++p) {
                            effect->getParameter(effect, p);
                            qvxVst2Dispatch(effect, effGetParamName, p, 0, text);
                            qvxVst2Dispatch(effect, effGetParamDisplay, p, 0, text);
                            reads += 3;
                        }
                    } else {
                        effect->getParameter(effect, int32_t((tick / 4) % parameters));
                        qvxVst2Dispatch(effect, effGetProgram);
                        qvxVst2Dispatch(effect, effGetProgramName, 0, 0, text);
                        reads += 3;
                    }
                }
            }
            if (atSteady.load() == 0 && Clock::now() >= steadyFrom)
                atSteady = std::max<uintmax_t>(sizeOf(page), 1);
            next += std::chrono::microseconds(500);
            std::this_thread::sleep_until(next);
        }
        running = false;
        audio.join();
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        const double steadyTook = std::chrono::duration<double>(Clock::now() - steadyFrom).count();
        const uintmax_t atEnd = sizeOf(page);
        const double whole = double(atEnd - atStart) / 1024.0 / took;
        const double steady = double(atEnd - atSteady.load()) / 1024.0 / steadyTook;
        std::printf("log_growth_bench: %d effects, %.0f s, %s; %lld parameter sets, %lld reads\n", kEffects, took,
                    all ? "every parameter with its name and display read every 2 ms"
                        : "one parameter, the program and its name read every 2 ms",
                    static_cast<long long>(sets), static_cast<long long>(reads));
        std::printf("  Session.htm: %.1f KB when the effects were made, then %.1f KB: %.2f KB/s over the run, "
                    "%.2f KB/s after the first 10 s (mark: under 20 KB/s)\n",
                    double(atStart) / 1024.0, double(atEnd - atStart) / 1024.0, whole, steady);
        std::printf("  rows by place during the run:\n");
        const auto places = rowsByPlace(page, atStart);
        for (size_t i = 0; i < places.size() && i < 12; ++i)
            std::printf("    %6zu  %s\n", places[i].first, places[i].second.c_str());
        for (AEffect* effect : effects) {
            qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
            qvxVst2Dispatch(effect, effClose);
        }
        status = atSteady.load() != 0 && steady < 20.0 && whole < 20.0 ? 0 : 1;
    }
    fs::remove_all(folder);
    return status;
}
