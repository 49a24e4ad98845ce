// chain_bench: a chain of named module kinds through one engine, for
// measuring. Either times a generated guitar-like signal or renders a WAVE
// file through the chain; both print the real-time factor of the whole road
// (resampler, ramps, levels, chain) and, on request, each module's own cost.
//
//   chain_bench [--quality] [--chain kind,kind,... | --program FILE] [--set POSITION:ID=VALUE ...]
//               [--block N] [--seconds S] [--rate R] [--channels 1|2] [--in in.wav --out out.wav]
//               [--repeat N] [--modules] [--live]
//   chain_bench [--quality] --help
//
// --quality takes the 64-bit engine, whose chain runs at four times the rate.
// --channels 1 feeds the generated signal as mono (as single-channel peers
// are measured); the default is stereo. Beside the wall time the whole road's
// CPU time of the process is printed: on a shared machine it is the figure
// the scheduler cannot inflate. --program loads a program chunk as the
// engine's set-preset takes it (chain, module settings, levels); --set then
// sets one parameter of the module at a chain position, by its id.
//
// Only the engine's own path is timed unless --modules asks for a second,
// ungated pass of each module alone, so `time chain_bench` measures what the
// product runs. --repeat N times the engine pass N times over the same input
// (a render keeps the first) and prints each run and the median, the figure
// that holds still on a loaded machine. --live builds the chain as a player
// loads a program while the standalone program plays: room reserved for the
// longest blocks a device may ask for, and the stream's blocks already
// running when the chain loads.
//
// A rendered file keeps the input's rate and channel count (one or two) and is
// written as 32-bit float. What its start holds: before the input the engine
// runs on silence until its own input and output ramps and every module's
// start ramp are done (the engine runs the chain on silence while a module's
// start ramp runs), so the input's first sound leaves at full level; what a
// module settles into after its prepare stays in that lead-in.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <wx/string.h>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/engine/CvxStockParameters.h"
#include "bench/chain_bench_kinds.h"
#include "platform/qvxFlushDenormals.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxRecordIO.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "dsp/filters/qvxNonFinite.h"
#include "storage/programs/qvxProgramChunk.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"
#include "bench/qvxSilentHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// A message box while the chain is built or set (an impulse file missing or
// unusable, a program refused) means the chain does not run as asked: the
// text goes to standard error as it would without a presenter, and the run
// fails rather than render or time a chain that is not the one asked for.
std::atomic<int> g_messageBoxes{0};

int32_t reportMessageBox(int32_t flags, const char* text, const char* caption, bool, wxWindow*)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    g_messageBoxes.fetch_add(1);
    return qvxMessageDefaultAnswer(flags);
}

bool chainBuiltAsAsked()
{
    if (g_messageBoxes.load() == 0)
        return true;
    std::fprintf(stderr, "chain_bench: the chain does not run as asked (see the message above)\n");
    return false;
}

// One --set: the module at a chain position, a parameter id and its value
// as typed.
struct Setting {
    std::string text;   // POSITION:ID=VALUE as given, for messages
    int32_t position = 0;
    int32_t id = 0;
    std::string value;
};

struct Options {
    bool quality = false;
    bool help = false;
    std::vector<std::string> chain;   // kind names, in order
    std::string program;              // program chunk file; brings its own chain
    std::vector<Setting> settings;    // applied in order, after the chain is built
    int32_t block = 256;              // host frames per block
    double seconds = 10.0;            // generated signal
    double rate = 44100.0;            // generated signal
    int32_t channels = 2;             // generated signal: 1 or 2
    std::string in, out;              // render mode when both are set
    int32_t repeat = 1;               // timed engine passes; the median is printed
    bool modules = false;             // time each module alone after the engine pass
    bool live = false;                // chain loaded while a live stream runs
};

// The room the standalone program reserves before its stream starts.
constexpr int32_t kLiveReservedFrames = 8192;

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

// 32-bit float WAVE in the form readers expect of a non-PCM file: an
// 18-byte "fmt " chunk (IEEE float, cbSize 0) and a "fact" chunk with the
// frame count before the samples. (The shared RIFF writer keeps the plain
// 16-byte form: the impulse files the system saves are defined byte for byte.)
bool writeWave(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
               int32_t channels, double rate)
{
    const uint64_t frames = left.size();
    const uint64_t dataBytes = frames * uint64_t(channels) * 4;
    constexpr uint32_t kHeaderBytes = 58;   // RIFF, fmt, fact and data headers with their payloads
    if (dataBytes > uint64_t(UINT32_MAX) - kHeaderBytes) {
        std::fprintf(stderr, "chain_bench: %s would be too long for a WAVE file\n", path.c_str());
        return false;
    }
    const uint32_t sampleRate = uint32_t(std::lround(rate));
    const uint16_t blockAlign = uint16_t(channels * 4);
    std::vector<uint8_t> bytes(kHeaderBytes + dataBytes);
    uint8_t* p = bytes.data();
    auto tag = [&](const char* id) {
        std::memcpy(p, id, 4);
        p += 4;
    };
    auto word = [&](uint32_t v) {
        qvxPutLE32(p, v);
        p += 4;
    };
    auto half = [&](uint16_t v) {
        qvxPutLE16(p, v);
        p += 2;
    };
    tag("RIFF");
    word(uint32_t(kHeaderBytes - 8 + dataBytes));
    tag("WAVE");
    tag("fmt ");
    word(18);
    half(3);   // WAVE_FORMAT_IEEE_FLOAT
    half(uint16_t(channels));
    word(sampleRate);
    word(sampleRate * blockAlign);
    half(blockAlign);
    half(32);
    half(0);   // cbSize: no extension
    tag("fact");
    word(4);
    word(uint32_t(frames));
    tag("data");
    word(uint32_t(dataBytes));
    for (uint64_t k = 0; k < frames; ++k) {
        qvxPutLEFloat(p, left[k]);
        p += 4;
        if (channels == 2) {
            qvxPutLEFloat(p, right[k]);
            p += 4;
        }
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) {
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

const char* engineName(int q) { return q != 0 ? "64-bit" : "32-bit"; }

template <typename T, int Q>
bool creatable(const MODULE_CORE_INFO& kind)
{
    return !kind.sname.empty() && (Q != 0 ? kind.allocDouble : kind.allocFloat) != nullptr;
}

// The product's registry and, beside it, the kinds chain_bench adds.
template <typename T, int Q>
void loadKinds(CvxNative_regular<T, Q>& engine)
{
    engine.LoadModuleCoreCategories();
    engine.LoadModuleCoreList();
    for (const MODULE_CORE_INFO& kind : chainBenchKinds())
        if (engine.findModuleCore(kind.sname.c_str()) < 0)
            engine.getModuleCores().push_back(kind);
}

// The kinds the engine can create (registered kinds that are not built are
// left out), wrapped into indented lines.
template <typename T, int Q>
void printKinds(std::FILE* to, CvxNative_regular<T, Q>& engine)
{
    size_t column = 0;
    for (const MODULE_CORE_INFO& kind : engine.getModuleCores()) {
        if (!creatable<T, Q>(kind))
            continue;
        if (column > 0 && column + 1 + kind.sname.size() > 78) {
            std::fprintf(to, "\n");
            column = 0;
        }
        column += size_t(std::fprintf(to, column == 0 ? "  %s" : " %s", kind.sname.c_str()));
    }
    std::fprintf(to, "\n");
}

template <typename T, int Q>
bool buildChain(const Options& o, CvxNative_regular<T, Q>& engine)
{
    for (const std::string& name : o.chain) {
        const int32_t index = engine.findModuleCore(name.c_str());
        Xi_miscCoreAccess* module = index >= 0 ? engine.createNewModule(name.c_str()) : nullptr;
        if (!module) {
            if (index >= 0)
                std::fprintf(stderr, "chain_bench: module kind \"%s\" is registered but not built for the %s engine",
                             name.c_str(), engineName(Q));
            else
                std::fprintf(stderr, "chain_bench: unknown module kind \"%s\"", name.c_str());
            std::fprintf(stderr, "; the %s engine can create:\n", engineName(Q));
            printKinds(stderr, engine);
            return false;
        }
        engine.insertModuleAt(module, engine.getModuleCount());
    }
    return true;
}

// The chunk is checked by the engine's own reader first, so a damaged file
// is named with its fault; kinds the engine cannot create would silently
// leave the chain, so they are refused too.
template <typename T, int Q>
bool loadProgram(const std::string& path, CvxNative_regular<T, Q>& engine)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > (uintmax_t(1) << 28)) {
        std::fprintf(stderr, "chain_bench: cannot read the program %s: %s\n", path.c_str(),
                     error ? error.message().c_str() : size == 0 ? "the file is empty" : "the file is too large");
        return false;
    }
    std::vector<uint8_t> bytes(size_t(size), 0);
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "chain_bench: cannot read the program %s\n", path.c_str());
        return false;
    }
    qvxProgramChunk chunk;
    std::string why;
    if (!qvxReadProgramChunk(bytes.data(), int32_t(bytes.size()), chunk, why)) {
        std::fprintf(stderr, "chain_bench: %s is not a program chunk: %s\n", path.c_str(), why.c_str());
        return false;
    }
    std::string missing;
    for (const qvxChunkModule& entry : chunk.modules) {
        const int32_t index = engine.findModuleCore(entry.name.c_str());
        if (index < 0 || !creatable<T, Q>(engine.getModuleCores()[size_t(index)]))
            missing += " \"" + entry.name + "\"";
    }
    if (!missing.empty()) {
        std::fprintf(stderr, "chain_bench: the program %s holds module kinds the %s engine cannot create:%s\n",
                     path.c_str(), engineName(Q), missing.c_str());
        return false;
    }
    if (!engine.setPreset(bytes.data(), int32_t(bytes.size()), false)) {
        std::fprintf(stderr,
                     "chain_bench: %s is not a program of this product (its magic is not one the engine reads)\n",
                     path.c_str());
        return false;
    }
    return true;
}

const CvxStockParameter* stockParameter(int32_t id)
{
    for (const CvxStockParameter& p : cvxStockParameters())
        if (p.id == id)
            return &p;
    return nullptr;
}

bool parseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// A number goes to a stock id through the setter of its stock type; to an
// id of the module's own in all three forms at once, since only the module
// knows which it reads. Anything else is text (an impulse name).
template <typename T, int Q>
bool applySetting(CvxNative_regular<T, Q>& engine, const Setting& s)
{
    const int32_t count = engine.getModuleCount();
    if (s.position >= count) {
        if (count == 0)
            std::fprintf(stderr, "chain_bench: --set %s: the chain is empty\n", s.text.c_str());
        else
            std::fprintf(stderr, "chain_bench: --set %s: no module at position %d; the chain's positions are 0 to %d\n",
                         s.text.c_str(), int(s.position), int(count - 1));
        return false;
    }
    Xi_miscCoreAccess* module = engine.getChain()[size_t(s.position)];
    double v = 0.0;
    bool taken = false;
    const bool number = parseNumber(s.value, v);
    if (number) {
        const float f = float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
        const int32_t i = int32_t(std::lround(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
        const CvxStockParameter* stock = stockParameter(s.id);
        const int32_t type = stock ? stock->type : 0;
        if (type == bIsBool) {
            taken = module->setParameterBool(s.id, v != 0.0);
        } else if (type == bIsInt) {
            taken = module->setParameterInt(s.id, i);
        } else if (type == bIsFloat) {
            taken = module->setParameterFloat(s.id, f);
        } else {
            qvxModuleLock lock(module);
            taken = module->setParameter(s.id, f, i, v != 0.0);
        }
    } else {
        taken = module->setParameterTextLocked(s.id, s.value);
    }
    if (!taken) {
        std::fprintf(stderr, "chain_bench: --set %s: %s at position %d has no parameter %d that takes %s\n",
                     s.text.c_str(), module->getModuleName(), int(s.position), int(s.id), number ? "a number" : "text");
        return false;
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Whether an active module of the chain still fades in after its prepare.
// The engine never runs a merge's ramps (it mixes two chains that ramped), so
// a merge's flags stay raised and are not waited for.
template <typename T, int Q>
bool startRampsRun(CvxNative_regular<T, Q>& engine)
{
    for (Xi_miscCoreAccess* entry : engine.getChain()) {
        auto* module = static_cast<qvxcModuleCore<T, Q>*>(entry);
        if (entry->isActive() && module->getSplitterRole() != QVX_SPLITTER_MERGE && module->areStartRampsActive())
            return true;
    }
    return false;
}

// Each module on its own, at the internal rate, on the input signal, without
// the engine's silence gate: seconds spent per module.
template <typename T, int Q>
std::vector<double> timeModulesAlone(CvxNative_regular<T, Q>& engine, const std::vector<float>& inputL,
                                     const std::vector<float>& inputR, int32_t frames, int32_t channels, int32_t n,
                                     int32_t factor)
{
    qvxcSampleBuffer<T> a[2], b[2], out[2];
    for (int c = 0; c < 2; ++c) {
        a[c].allocate(n);
        b[c].allocate(n);
        out[c].allocate(n);
    }
    std::vector<double> moduleSeconds;
    for (Xi_miscCoreAccess* entry : engine.getChain()) {
        auto* module = static_cast<qvxcModuleCore<T, Q>*>(entry);
        const bool merge = module->getSplitterRole() == QVX_SPLITTER_MERGE;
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
    return moduleSeconds;
}

template <typename T, int Q>
int run(const Options& o)
{
    std::vector<float> left, right;
    int32_t channels = o.channels;
    double rate = o.rate;
    if (!o.in.empty()) {
        if (!readWave(o.in, left, right, channels, rate))
            return 2;
    } else {
        generateGuitar(rate, int32_t(o.seconds * rate), left, right);
    }
    const int32_t frames = int32_t(left.size());
    const std::vector<float> inputL = left, inputR = right;

    qvxSilentHost host{"chain_bench"};
    CvxNative_regular<T, Q> engine(&host);
    loadKinds(engine);
    engine.setExternalSampleRate(float(rate));
    engine.setChannels(channels);
    if (o.live) {
        engine.reserveHostBlock(kLiveReservedFrames);
        std::vector<float> l(size_t(o.block)), r(size_t(o.block));
        float* io[2] = {l.data(), channels == 2 ? r.data() : nullptr};
        engine.processHostBlock(io, io, o.block);
    }
    if (!(o.program.empty() ? buildChain(o, engine) : loadProgram(o.program, engine)))
        return 2;
    for (const Setting& s : o.settings)
        if (!applySetting(engine, s))
            return 2;
    if (!chainBuiltAsAsked())
        return 2;

    auto processBlock = [&](float* l, float* r, int32_t n) {
        float* io[2] = {l, channels == 2 ? r : nullptr};
        engine.processHostBlock(io, io, n);
    };
    // Silence until the engine's own input and output ramps and the modules'
    // start ramps are done, so no fade reaches the input's first sound.
    std::vector<float> zl(size_t(o.block)), zr(size_t(o.block));
    for (int32_t done = 0; done < int32_t(rate / 10) || engine.getInputRamp() < 1 || engine.getOutputRamp() < 1 ||
                           startRampsRun(engine);
         done += o.block) {
        std::fill(zl.begin(), zl.end(), 0.0f);
        std::fill(zr.begin(), zr.end(), 0.0f);
        processBlock(zl.data(), zr.data(), o.block);
    }

    // The timed passes: each on a fresh copy of the input, the engine going on
    // from where the last one left it. A render keeps the first pass.
    std::vector<double> walls, cpus;
    std::vector<float> outL, outR;
    for (int32_t run = 0; run < o.repeat; ++run) {
        left = inputL;
        right = inputR;
        const Clock::time_point start = Clock::now();
        const double cpuStart = processCpuSeconds();
        for (int32_t done = 0; done < frames; done += o.block)
            processBlock(left.data() + done, right.data() + done, std::min(o.block, frames - done));
        cpus.push_back(processCpuSeconds() - cpuStart);
        walls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (run == 0) {
            outL = left;
            outR = right;
        }
    }
    const double wall = median(walls);
    const double cpu = median(cpus);

    const int32_t factor = Q != 0 ? 4 : 1;
    std::vector<double> moduleSeconds;
    if (o.modules)
        moduleSeconds = timeModulesAlone(engine, inputL, inputR, frames, channels, o.block * factor, factor);

    std::printf("chain_bench: %s engine (chain at %.0f Hz), host rate %.0f Hz, blocks of %d, %d channel%s\n",
                engineName(Q), rate * factor, rate, o.block, channels, channels == 2 ? "s" : "");
    std::printf("chain:");
    const auto& chain = engine.getChain();
    if (chain.empty())
        std::printf(" (empty)");
    for (size_t k = 0; k < chain.size(); ++k)
        std::printf("%s %s", k ? "," : "", chain[k]->getModuleName());
    std::printf("\n");
    for (const Setting& s : o.settings)
        std::printf("set: %s at position %d, parameter %d = %s\n", chain[size_t(s.position)]->getModuleName(),
                    int(s.position), int(s.id), s.value.c_str());
    const double audio = frames / rate;
    if (o.repeat > 1) {
        std::printf("runs (wall s / CPU s):");
        for (size_t k = 0; k < walls.size(); ++k)
            std::printf(" %.4f/%.4f", walls[k], cpus[k]);
        std::printf("\nmedian of %d runs:\n", int(o.repeat));
    }
    std::printf("whole chain: %.3f s of audio in %.4f s: real-time factor %.1f, %.4f us per sample\n", audio, wall,
                wall > 0 ? audio / wall : 0.0, frames > 0 ? wall / frames * 1e6 : 0.0);
    std::printf("whole chain CPU: %.4f s: real-time factor %.1f, %.4f us per sample\n", cpu,
                cpu > 0 ? audio / cpu : 0.0, frames > 0 ? cpu / frames * 1e6 : 0.0);
    for (size_t k = 0; k < moduleSeconds.size(); ++k)
        std::printf("  %-24s %.4f us per sample\n", engine.getChain()[k]->getModuleName(),
                    frames > 0 ? moduleSeconds[k] / frames * 1e6 : 0.0);

    // Off the audio path now: states the NaN rule returned to rest, logged once.
    if (const int64_t resets = qvxReportNonFiniteResets(); resets > 0)
        std::printf("non-finite states returned to rest: %lld\n", static_cast<long long>(resets));

    if (!o.out.empty() && !writeWave(o.out, outL, outR, channels, rate))
        return 2;
    return 0;
}

const char* const kUsage =
    "usage: chain_bench [--quality] [--chain kind,kind,... | --program FILE] [--set POSITION:ID=VALUE ...]\n"
    "                   [--block N] [--seconds S] [--rate R] [--channels 1|2] [--in in.wav --out out.wav]\n"
    "                   [--repeat N] [--modules] [--live]\n"
    "       chain_bench [--quality] --help\n";

int usage()
{
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

template <typename T, int Q>
int help()
{
    std::printf("%s", kUsage);
    std::printf(
        "\n"
        "Runs a chain of module kinds through the 32-bit engine (the 64-bit one with\n"
        "--quality) and prints the real-time factor of the whole road (resampler, ramps,\n"
        "levels, chain), its CPU time, and with --modules each module's own cost per sample.\n"
        "\n"
        "  --chain kind,...    the chain, in order (default: empty); a merge brings its\n"
        "                      two splitters\n"
        "  --program FILE      load a program chunk as the engine's set-preset takes it:\n"
        "                      its chain, the modules' settings and the levels (not with\n"
        "                      --chain)\n"
        "  --set POS:ID=VALUE  set parameter ID of the module at chain position POS\n"
        "                      (from 0, as the chain: line lists them) to VALUE once the\n"
        "                      chain is built or the program loaded; repeatable, applied\n"
        "                      in order. A number (0 or 1 for a switch) or, for a text\n"
        "                      parameter, text such as an impulse name\n"
        "  --quality           the 64-bit engine, whose chain runs at four times the rate\n"
        "  --block N           host frames per block, 1 to 65536 (default 256)\n"
        "  --seconds S         length of the generated signal (default 10)\n"
        "  --rate R            rate of the generated signal, Hz (default 44100)\n"
        "  --channels 1|2      channels of the generated signal (default 2)\n"
        "  --in A --out B      render the mono or stereo WAVE file A through the chain\n"
        "                      into B, 32-bit float at A's rate and channels\n"
        "  --repeat N          time the engine pass N times (1 to 1000) and print the\n"
        "                      median; a render keeps the first pass\n"
        "  --modules           also time each module alone, ungated, after the engine\n"
        "                      pass (off by default, so the run measures the engine)\n"
        "  --live              load the chain as a player loads a program while the\n"
        "                      standalone program plays: room for 8192 frames\n"
        "                      reserved, blocks of N already running\n"
        "  --help              this text\n"
        "\n"
        "The start of a render: before the input the engine runs on silence until its\n"
        "own input and output ramps and every module's start ramp (100 ms after each\n"
        "prepare) are done, so nothing fades in: the input's first sound leaves at full\n"
        "level.\n"
        "\n"
        "Errors (bad arguments, unknown kinds, bad positions or ids, files that cannot\n"
        "be read or written, a message while the chain is built or set, such as an\n"
        "impulse file that cannot be used) exit with 2.\n"
        "\n"
        "Module kinds the %s engine can create:\n",
        engineName(Q));
    qvxSilentHost host{"chain_bench"};
    CvxNative_regular<T, Q> engine(&host);
    loadKinds(engine);
    printKinds(stdout, engine);
    return 0;
}

// POSITION:ID=VALUE, position and id as whole numbers, a value of any text.
bool parseSetting(const std::string& text, Setting& s)
{
    const size_t colon = text.find(':');
    const size_t equals = colon == std::string::npos ? std::string::npos : text.find('=', colon + 1);
    auto whole = [](const std::string& t, int32_t& v) {
        if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
            return false;
        v = int32_t(std::stol(t));
        return true;
    };
    s.text = text;
    if (equals == std::string::npos || !whole(text.substr(0, colon), s.position) ||
        !whole(text.substr(colon + 1, equals - colon - 1), s.id))
        return false;
    s.value = text.substr(equals + 1);
    return !s.value.empty();
}

}

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--quality") {
            o.quality = true;
        } else if (arg == "--chain" && hasValue) {
            const std::string list = argv[++i];
            for (size_t from = 0; from <= list.size();) {
                const size_t comma = std::min(list.find(',', from), list.size());
                if (comma > from)
                    o.chain.push_back(list.substr(from, comma - from));
                from = comma + 1;
            }
        } else if (arg == "--program" && hasValue) {
            o.program = argv[++i];
        } else if (arg == "--set" && hasValue) {
            Setting s;
            if (!parseSetting(argv[++i], s)) {
                std::fprintf(stderr,
                             "chain_bench: --set wants POSITION:ID=VALUE (position and id whole numbers), not \"%s\"\n",
                             argv[i]);
                return 2;
            }
            o.settings.push_back(s);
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
        } else if (arg == "--repeat" && hasValue) {
            o.repeat = std::atoi(argv[++i]);
        } else if (arg == "--modules") {
            o.modules = true;
        } else if (arg == "--live") {
            o.live = true;
        } else {
            return usage();
        }
    }
    if (!o.help) {
        if (!o.program.empty() && !o.chain.empty()) {
            std::fprintf(stderr, "chain_bench: --program brings its own chain: give it or --chain, not both\n");
            return 2;
        }
        if (o.in.empty() != o.out.empty() || o.channels < 1 || o.channels > 2 || o.block < 1 || o.block > 65536 ||
            o.repeat < 1 || o.repeat > 1000 ||
            !(o.seconds > 0) || !(o.seconds < 3600) || !(o.rate >= 1000) || !(o.rate <= 768000))
            return usage();
    }
    // The data folder as a host settles it before making an engine.
    qvxMessageSetCaption("chain_bench");
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    if (o.help)
        return o.quality ? help<double, 1>() : help<float, 0>();
    // The audio thread's flush modes, for the engine and the module timings alike.
    qvxScopedFlushDenormals flushDenormals;
    qvxMessageSetPresenter(reportMessageBox);
    return o.quality ? run<double, 1>(o) : run<float, 0>(o);
}
