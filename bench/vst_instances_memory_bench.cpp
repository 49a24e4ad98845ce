// vst_instances_memory_bench: the memory a plug-in instance costs. A small
// host loads CorvaneVst.so once, as a host does, and makes instances of it
// one after another, each started at 48 kHz in blocks of 256, given the same
// rack as a chunk and played for a second; after each it prints the
// process's resident memory (VmRSS) and its heap in use (malloc's in-use
// bytes, mapped blocks included), what the instance added to both, and its
// output's level over that second, which shows the rack playing. The
// second and later instances of the same rack are what a host's further
// tracks of one amp cost.
//
//   vst_instances_memory_bench [--quality] [--instances N] [--chain kind,kind,...] [--plugin PATH]
//
// Run from the build tree (build/bin): the plug-in is copied into a folder
// of its own with the shipped impulses, reverbs and speakers. --plugin takes
// another build's CorvaneVst.so instead (the chunk is always written by this
// build's engine, in a child process, so the measured process holds no
// engine of its own), which compares two trees in one program.
//
// --cpu S then plays, in turn and five times over, the first instance alone
// and all of them block by block, as a host plays its tracks, S seconds of
// audio each, and prints the thread's CPU time per instance and second of
// audio for both and their ratio (medians): what a further instance costs
// beside the others, caches shared, against one alone.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "bench/qvxSilentHost.h"
#include "bench/qvxSilentVstHost.h"
#include "bench/qvxPluginScratch.h"
#include "platform/vst2/qvxVst2Loader.h"

namespace {

namespace fs = std::filesystem;

// The process's resident memory, KiB.
long residentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// malloc's bytes in use, its own mapped blocks included, KiB.
long heapKib()
{
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

std::vector<std::string> kindsOf(const std::string& chain)
{
    std::vector<std::string> kinds;
    size_t at = 0;
    while (at <= chain.size()) {
        const size_t comma = std::min(chain.find(',', at), chain.size());
        if (comma > at)
            kinds.push_back(chain.substr(at, comma - at));
        at = comma + 1;
    }
    return kinds;
}

// The rack's chunk, written by this build's engine in a child process so
// that none of its memory stays in this one; empty when a kind is unknown.
// The 32-bit and the 64-bit engine read the same chunk.
std::vector<uint8_t> rackChunk(const std::vector<std::string>& kinds)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        int status = 1;
        {
            qvxInitModulePaths();
            qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
            qvxGetDataPath("");
            qvxSilentHost host;
            CvxNative_regular<float, 0> engine(&host);
            engine.postCtor(-1, -1);
            bool known = true;
            for (const std::string& kind : kinds) {
                const int32_t k = engine.findModuleCore(kind.c_str());
                known = known && k >= 0;
                if (k >= 0)
                    engine.insertModuleLast(k);
            }
            uint8_t* data = nullptr;
            int32_t length = 0;
            if (known && engine.getPreset(&data, &length)) {
                status = write(pipeFds[1], data, size_t(length)) == length ? 0 : 1;
                delete[] data;
            }
        }
        close(pipeFds[1]);
        _exit(status);
    }
    close(pipeFds[1]);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    close(pipeFds[0]);
    int status = 1;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        bytes.clear();
    return bytes;
}

// CPU seconds of this thread so far.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The first `count` effects, block by block in turn, for `seconds` of audio
// at 48 kHz: CPU seconds per effect and second of audio.
double playTogether(const std::vector<AEffect*>& effects, size_t count, double seconds, int32_t block)
{
    std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
    float* io[2] = {l.data(), r.data()};
    const int blocks = int(seconds * 48000.0 / block);
    double phase = 0.0;
    const double begin = threadSeconds();
    for (int k = 0; k < blocks; ++k)
        for (size_t e = 0; e < count; ++e) {
            for (int32_t i = 0; i < block; ++i) {
                l[size_t(i)] = r[size_t(i)] = float(0.25 * std::sin(phase));
                phase += 2.0 * M_PI * 110.0 / 48000.0;
            }
            effects[e]->processReplacing(effects[e], io, io, block);
        }
    return (threadSeconds() - begin) / (double(count) * seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    bool quality = false;
    int instances = 8;
    std::string chain = "ped_screamer,amp_07,convolver,reverb_3";
    std::string plugin;
    double cpuSeconds = 0.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quality")
            quality = true;
        else if (arg == "--instances" && i + 1 < argc)
            instances = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--chain" && i + 1 < argc)
            chain = argv[++i];
        else if (arg == "--plugin" && i + 1 < argc)
            plugin = argv[++i];
        else if (arg == "--cpu" && i + 1 < argc)
            cpuSeconds = std::clamp(std::atof(argv[++i]), 0.0, 600.0);
        else {
            std::fprintf(stderr, "usage: vst_instances_memory_bench [--quality] [--instances N] "
                                 "[--chain kind,kind,...] [--plugin PATH] [--cpu SECONDS]\n");
            return 2;
        }
    }
    const auto scratch = qvxMakePluginScratch("vst_instances_memory_bench", {"impulses", "reverbs", "speakers"},
                                              quality ? "qualitymode=true\n" : "", plugin);
    if (!scratch)
        return 2;
    const fs::path& folder = scratch->folder;
    if (plugin.empty())
        plugin = (scratch->bin / "CorvaneVst.so").string();
    unsetenv("DISPLAY");
    const std::vector<uint8_t> rack = rackChunk(kindsOf(chain));
    int status = 0;
    if (rack.empty()) {
        std::fprintf(stderr, "vst_instances_memory_bench: no chunk for the chain \"%s\"\n", chain.c_str());
        status = 1;
    } else {
        std::printf("vst_instances_memory_bench: %s engine, %d instances of %s, each \"%s\" played 1 s at 48 kHz\n",
                    quality ? "64-bit" : "32-bit", instances, plugin.c_str(), chain.c_str());
        qvxVst2Loader loader((folder / "CorvaneVst.so").string());
        if (!loader.isOpen()) {
            std::fprintf(stderr, "vst_instances_memory_bench: %s\n", loader.error().c_str());
            fs::remove_all(folder);
            return 1;
        }
        std::printf("%9s %12s %12s %12s %12s %10s\n", "instances", "RSS KiB", "added", "heap KiB", "added",
                    "out dBFS");
        long rss = residentKib(), heap = heapKib();
        std::printf("%9d %12ld %12s %12ld %12s\n", 0, rss, "-", heap, "-");
        constexpr int32_t block = 256;
        std::vector<float> l(block), r(block);
        std::vector<AEffect*> effects;
        for (int n = 1; n <= instances; ++n) {
            AEffect* effect = loader.createEffect(&qvxSilentVstHost);
            if (!effect) {
                std::fprintf(stderr, "vst_instances_memory_bench: no effect: %s\n", loader.error().c_str());
                status = 1;
                break;
            }
            effects.push_back(effect);
            qvxVst2Dispatch(effect, effOpen);
            qvxVst2Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
            qvxVst2Dispatch(effect, effSetBlockSize, 0, block);
            qvxVst2Dispatch(effect, effMainsChanged, 0, 1);
            std::vector<uint8_t> bytes = rack;
            qvxVst2Dispatch(effect, effSetChunk, 1, intptr_t(bytes.size()), bytes.data());
            float* io[2] = {l.data(), r.data()};
            double phase = 0.0, energy = 0.0;
            for (int k = 0; k < 48000 / block; ++k) {
                for (int32_t i = 0; i < block; ++i) {
                    l[size_t(i)] = r[size_t(i)] = float(0.25 * std::sin(phase));
                    phase += 2.0 * M_PI * 110.0 / 48000.0;
                }
                effect->processReplacing(effect, io, io, block);
                for (float v : l)
                    energy += double(v) * v;
            }
            const long rssNow = residentKib(), heapNow = heapKib();
            const double level = 10.0 * std::log10(std::max(energy / double(48000 / block * block), 1e-30));
            std::printf("%9d %12ld %12ld %12ld %12ld %10.1f\n", n, rssNow, rssNow - rss, heapNow, heapNow - heap,
                        level);
            rss = rssNow;
            heap = heapNow;
        }
        if (cpuSeconds > 0.0 && !effects.empty()) {
            std::vector<double> alone, together;
            for (int round = 0; round < 5; ++round) {
                alone.push_back(playTogether(effects, 1, cpuSeconds, block));
                together.push_back(playTogether(effects, effects.size(), cpuSeconds, block));
            }
            const double one = median(alone), each = median(together);
            std::printf("CPU per instance and second of audio: 1 alone %.4f s, each of %zu %.4f s, ratio %.3f\n", one,
                        effects.size(), each, each / one);
        }
        for (AEffect* effect : effects) {
            qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
            qvxVst2Dispatch(effect, effClose);
        }
    }
    fs::remove_all(folder);
    return status;
}
