// chain_bench: a chain of named module kinds through one engine, for
// measuring. Either times a generated guitar-like signal or renders a WAVE
// file through the chain; both print the real-time factor of the whole road
// (resampler, ramps, levels, chain) and each module's own cost.
//
//   chain_bench [--quality] [--chain kind,kind,...] [--block N] [--seconds S] [--rate R] [--channels 1|2]
//   chain_bench [--quality] [--chain kind,kind,...] [--block N] --in in.wav --out out.wav
//
// --quality takes the 64-bit engine, whose chain runs at four times the rate.
// --channels 1 feeds the generated signal as mono (as single-channel peers
// are measured); the default is stereo. Beside the wall time the whole road's
// CPU time of the process is printed: on a shared machine it is the figure
// the scheduler cannot inflate.
// A rendered file keeps the input's rate and channel count (one or two) and is
// written as 32-bit float. Before the measured signal the engine runs on
// silence until its own and the modules' start ramps are done, so the output
// begins at full level.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <wx/string.h>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "bench/chain_bench_kinds.h"
#include "platform/qvxFlushDenormals.h"
#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxHost/qvxFormatWrapper.h"
#include "primitives/qvxMessage/qvxMessage.h"
#include "primitives/qvxmmFileHandling/qvxmmFileHandling.h"
#include "primitives/qvxMessage/qvxPathReports.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    bool quality = false;
    std::vector<std::string> chain;   // kind names, in order
    int32_t block = 256;              // host frames per block
    double seconds = 10.0;            // generated signal
    double rate = 44100.0;            // generated signal
    int32_t channels = 2;             // generated signal: 1 or 2
    std::string in, out;              // render mode when both are set
};

// The host the engine reports to: nobody listens.
class BenchHost : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "chain_bench"; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
};

// Plucked strings (Karplus-Strong): open-string notes, a new one every half
// second, each decaying like a guitar's; the right channel hears it a little
// later and softer.
void generateGuitar(double rate, int32_t frames, std::vector<float>& left, std::vector<float>& right)
{
    const double notes[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    left.assign(size_t(frames), 0.0f);
    right.assign(size_t(frames), 0.0f);
    const int32_t period = std::max(int32_t(rate / 2), int32_t(1));
    uint32_t seed = 12345;
    std::vector<double> line;
    size_t at = 0;
    for (int32_t i = 0; i < frames; ++i) {
        if (i % period == 0) {
            const double f = notes[size_t(i / period) % std::size(notes)];
            line.assign(std::max(size_t(rate / f), size_t(2)), 0.0);
            for (double& v : line) {
                seed = seed * 1664525u + 1013904223u;
                v = 0.5 * (double(seed >> 8) / double(1u << 24) - 0.5);
            }
            at = 0;
        }
        const size_t next = (at + 1) % line.size();
        const double y = line[at];
        line[at] = 0.498 * (line[at] + line[next]);
        at = next;
        left[size_t(i)] = float(y);
        if (i >= 7)
            right[size_t(i)] = 0.8f * left[size_t(i - 7)];
    }
}

bool readWave(const std::string& path, std::vector<float>& left, std::vector<float>& right, int32_t& channels,
              double& rate)
{
    qvxmmFileHandling file(wxString::FromUTF8(path.c_str()), qvxmmFileHandling::MODE_RIFF, false);
    if (!file.isOpen()) {
        std::fprintf(stderr, "chain_bench: cannot read %s\n", path.c_str());
        return false;
    }
    channels = file.getChannels();
    rate = file.getSampleRate();
    const int64_t frames = file.getDataSize();
    if (channels < 1 || channels > 2 || rate <= 0 || frames < 0 || frames > (1 << 28)) {
        std::fprintf(stderr, "chain_bench: %s is not a mono or stereo WAVE file chain_bench can take\n",
                     path.c_str());
        return false;
    }
    int read = 0;
    float* data = file.readData(int(frames), &read, qvxmmFileHandling::CHUNK_DATA);
    if (!data) {
        std::fprintf(stderr, "chain_bench: cannot read the samples of %s\n", path.c_str());
        return false;
    }
    left.resize(size_t(read));
    right.assign(size_t(read), 0.0f);
    for (int k = 0; k < read; ++k) {
        left[size_t(k)] = data[size_t(k) * size_t(channels)];
        if (channels == 2)
            right[size_t(k)] = data[size_t(k) * 2 + 1];
    }
    delete[] data;
    return true;
}

bool writeWave(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
               int32_t channels, double rate)
{
    std::vector<float> frames(left.size() * size_t(channels));
    for (size_t k = 0; k < left.size(); ++k) {
        frames[k * size_t(channels)] = left[k];
        if (channels == 2)
            frames[k * 2 + 1] = right[k];
    }
    qvxmmFileHandling file(wxString::FromUTF8(path.c_str()), qvxmmFileHandling::MODE_RIFF, true);
    if (!file.isOpen() || !file.writeWave(frames.data(), int(left.size()), channels, int(std::lround(rate)))) {
        std::fprintf(stderr, "chain_bench: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

double processCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

template <typename T, int Q>
int run(const Options& o)
{
    std::vector<float> left, right;
    int32_t channels = o.channels;
    double rate = o.rate;
    if (!o.in.empty()) {
        if (!readWave(o.in, left, right, channels, rate))
            return 1;
    } else {
        generateGuitar(rate, int32_t(o.seconds * rate), left, right);
    }
    const int32_t frames = int32_t(left.size());
    const std::vector<float> inputL = left, inputR = right;

    BenchHost host;
    CvxNative_regular<T, Q> engine(&host);
    engine.LoadModuleCoreCategories();
    engine.LoadModuleCoreList();
    for (const MODULE_CORE_INFO& kind : chainBenchKinds())
        if (engine.findModuleCore(kind.sname.c_str()) < 0)
            engine.getModuleCores().push_back(kind);
    engine.setExternalSampleRate(float(rate));
    engine.setChannels(channels);
    for (const std::string& name : o.chain) {
        Xi_miscCoreAccess* module = engine.createNewModule(name.c_str());
        if (!module) {
            std::fprintf(stderr, "chain_bench: unknown module kind \"%s\"; known kinds:", name.c_str());
            for (const MODULE_CORE_INFO& kind : engine.getModuleCores())
                if (!kind.sname.empty())
                    std::fprintf(stderr, " %s", kind.sname.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
        engine.insertModuleAt(module, engine.getModuleCount());
    }

    auto processBlock = [&](float* l, float* r, int32_t n) {
        float* io[2] = {l, channels == 2 ? r : nullptr};
        engine.processHostBlock(io, io, n);
    };
    // Silence until every start ramp is done (the modules' take 100 ms).
    std::vector<float> zl(size_t(o.block)), zr(size_t(o.block));
    for (int32_t done = 0; done < int32_t(rate / 10) || engine.getInputRamp() < 1 || engine.getOutputRamp() < 1;
         done += o.block) {
        std::fill(zl.begin(), zl.end(), 0.0f);
        std::fill(zr.begin(), zr.end(), 0.0f);
        processBlock(zl.data(), zr.data(), o.block);
    }

    const Clock::time_point start = Clock::now();
    const double cpuStart = processCpuSeconds();
    for (int32_t done = 0; done < frames; done += o.block)
        processBlock(left.data() + done, right.data() + done, std::min(o.block, frames - done));
    const double cpu = processCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    // Each module on its own, at the internal rate, on the input signal.
    const int32_t factor = Q != 0 ? 4 : 1;
    const int32_t n = o.block * factor;
    qvxcSampleBuffer<T> a[2], b[2], out[2];
    for (int c = 0; c < 2; ++c) {
        a[c].allocate(n);
        b[c].allocate(n);
        out[c].allocate(n);
    }
    std::vector<double> moduleSeconds;
    for (Xi_miscCoreAccess* entry : engine.getChain()) {
        auto* module = static_cast<qvxcModuleCore<T, Q>*>(entry);
        const bool merge = module->getSplitterRole() == 3;
        const int32_t ch = merge ? channels : std::clamp(module->getProcessChannels(), int32_t(1), channels);
        Clock::duration spent{};
        for (int64_t done = 0; done < int64_t(frames) * factor; done += n) {
            const int32_t m = int32_t(std::min(int64_t(n), int64_t(frames) * factor - done));
            for (int32_t i = 0; i < m; ++i) {
                const size_t k = size_t((done + i) / factor);
                a[0][i] = b[1][i] = T(inputL[k]);
                a[1][i] = b[0][i] = T(inputR[k]);
            }
            const Clock::time_point t0 = Clock::now();
            if (merge)
                module->processMerge(a, b, out, m, ch);
            else
                module->process(a, m, ch);
            spent += Clock::now() - t0;
        }
        moduleSeconds.push_back(std::chrono::duration<double>(spent).count());
    }

    std::printf("chain_bench: %s engine (chain at %.0f Hz), host rate %.0f Hz, blocks of %d, %d channel%s\n",
                Q != 0 ? "64-bit" : "32-bit", rate * factor, rate, o.block, channels, channels == 2 ? "s" : "");
    std::printf("chain:");
    if (o.chain.empty())
        std::printf(" (empty)");
    for (size_t k = 0; k < o.chain.size(); ++k)
        std::printf("%s %s", k ? "," : "", o.chain[k].c_str());
    std::printf("\n");
    const double audio = frames / rate;
    std::printf("whole chain: %.3f s of audio in %.4f s: real-time factor %.1f, %.4f us per sample\n", audio, wall,
                wall > 0 ? audio / wall : 0.0, frames > 0 ? wall / frames * 1e6 : 0.0);
    std::printf("whole chain CPU: %.4f s: real-time factor %.1f, %.4f us per sample\n", cpu,
                cpu > 0 ? audio / cpu : 0.0, frames > 0 ? cpu / frames * 1e6 : 0.0);
    for (size_t k = 0; k < moduleSeconds.size(); ++k)
        std::printf("  %-24s %.4f us per sample\n", engine.getChain()[k]->getModuleName(),
                    frames > 0 ? moduleSeconds[k] / frames * 1e6 : 0.0);

    if (!o.out.empty() && !writeWave(o.out, left, right, channels, rate))
        return 1;
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: chain_bench [--quality] [--chain kind,kind,...] [--block N] [--seconds S] [--rate R]"
                 " [--channels 1|2]\n"
                 "       chain_bench [--quality] [--chain kind,kind,...] [--block N] --in in.wav --out out.wav\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--quality") {
            o.quality = true;
        } else if (arg == "--chain" && hasValue) {
            const std::string list = argv[++i];
            for (size_t from = 0; from <= list.size();) {
                const size_t comma = std::min(list.find(',', from), list.size());
                if (comma > from)
                    o.chain.push_back(list.substr(from, comma - from));
                from = comma + 1;
            }
        } else if (arg == "--block" && hasValue) {
            o.block = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && hasValue) {
            o.seconds = std::atof(argv[++i]);
        } else if (arg == "--rate" && hasValue) {
            o.rate = std::atof(argv[++i]);
        } else if (arg == "--channels" && hasValue) {
            o.channels = std::atoi(argv[++i]);
        } else if (arg == "--in" && hasValue) {
            o.in = argv[++i];
        } else if (arg == "--out" && hasValue) {
            o.out = argv[++i];
        } else {
            return usage();
        }
    }
    if (o.in.empty() != o.out.empty() || o.channels < 1 || o.channels > 2 || o.block < 1 || o.block > 65536 || !(o.seconds > 0) ||
        !(o.seconds < 3600) || !(o.rate >= 1000) || !(o.rate <= 768000))
        return usage();
    // The data folder as a host settles it before making an engine.
    qvxMessageSetCaption("chain_bench");
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    // The audio thread's flush modes, for the engine and the module timings alike.
    qvxScopedFlushDenormals flushDenormals;
    return o.quality ? run<double, 1>(o) : run<float, 0>(o);
}
