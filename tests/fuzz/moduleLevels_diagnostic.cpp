// Which module of a kept fuzz input makes an absurd sound. Every kept input
// of the named targets is loaded as its target loads it (a program chunk
// into both product engines, a preset blob into a module of its kind), then
// a 1 kHz sine at 0 dBFS and silence are played through it, module by module
// as the engine walks its chain, and the first module whose output peaks
// above the bound is named with its position, its kind and the peak.
//
//   moduleLevels_diagnostic [--bound 1e6] [--seconds 0.5] [--all] [--bisect] target...
//
// Targets: productChunk, pluginChunk, rtasChunk (the chunk behind the
// shell's header), modulePreset, hostedRecord (the record's own levels; the
// plug-in it names is not present). --all prints every module's peak.
// --bisect takes the named module's record (its long blob) and puts back,
// one 32-bit word at a time, the word of the kind's defaults: each word whose
// default alone makes the module sane is printed, with its offset in the
// record after the header, as stored (integer and float) and as default.
// --defaults KIND FILE writes a modulePreset input of the kind's defaults
// (its long blob), to change by hand. QVX_LEVELS_SEEDS names another folder of target folders (inputs made by
// hand). Without the plug-in library and the shell around them, an input they
// would refuse may be taken here: a finding is checked in its target.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "platform/qvxFlushDenormals.h"
#include "tests/fuzz/switchesInMemory.h"
#include "tests/support/qvxTestModules.h"

namespace {

using Bytes = std::string;

// Frames in each processing call. Every buffer of a Block is allocated to this length and every
// loop here works on whole blocks, so a run is rounded up to full blocks.
constexpr int32_t kBlock = 256;
constexpr size_t kShellHeader = 56;   // the shell's chunk header before the program

struct Options {
    // Linear sample value, with 1.0 as full scale: the default 1e6 is 120 dB above the 0 dBFS sine
    // that goes in.
    double bound = 1e6;
    double seconds = 0.5;
    bool all = false;
    bool bisect = false;
};

// Stands in for message windows: each question gets its default answer from the flags, so a run
// never waits for a user.
int32_t silent(int32_t flags, const char*, const char*, bool, wxWindow*)
{
    return qvxMessageDefaultAnswer(flags);
}

// A file that cannot be opened gives an empty string, which is then treated as an input of no
// bytes.
Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// An empty data folder of our own, as the fuzz targets run with.
void makeDataFolder()
{
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
    std::string pattern = "/tmp/qvxlevels.XXXXXX";
    const std::string root = mkdtemp(pattern.data());
    mkdir((root + "/banks").c_str(), 0777);
    // The unnamed stream is destroyed at the end of this statement, so the registry file is
    // written and closed before its path goes into the environment below.
    std::ofstream(root + "/registry.ini")
        << "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" << root << "\n";
    setenv("QVX_REGISTRY", (root + "/registry.ini").c_str(), 1);
    // Set before the path calls, so that a message raised by them already meets the silent
    // presenter.
    qvxMessageSetPresenter(&silent);
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
}

// A product engine that can be built without a shell. T is the sample type and Q picks the
// matching module allocator: 0 goes with float, 1 with double.
template <typename T, int Q>
class Product : public qvxSwitchesInMemory<CvxNative_regular<T, Q>> {
public:
    Product() : qvxSwitchesInMemory<CvxNative_regular<T, Q>>(nullptr)
    {
        // Runs in the constructor's body, when the base engine is complete, and before the sample
        // rate is set.
        this->postCtor(-1, -1);
        this->setExternalSampleRate(48000.0f);
    }
    // Tells whether the engine took the program; the caller measures the rack only after a true
    // answer.
    bool load(const Bytes& b)
    {
        return this->setPreset(reinterpret_cast<const uint8_t*>(b.data()), int32_t(b.size()), false);
    }
};

// The loudest sample each module of a rack gave, in chain order.
struct Level {
    // Index in the engine's chain, counting inactive modules too; 0 for a module measured alone.
    int32_t position;
    std::string kind;
    double peak;
};

// Two channel buffers and the number of them that carry signal. With channels at 1 the second
// buffer holds leftovers, which peakOf ignores and toChannels overwrites before they can be heard.
template <typename T>
struct Block {
    qvxcSampleBuffer<T> buffers[2];
    int32_t channels = 2;
    Block()
    {
        buffers[0].allocate(kBlock);
        buffers[1].allocate(kBlock);
    }
};

template <typename T>
double peakOf(Block<T>& b)
{
    double peak = 0.0;
    for (int32_t c = 0; c < b.channels; ++c)
        for (int32_t i = 0; i < kBlock; ++i) {
            const double x = std::fabs(double(b.buffers[c].data()[i]));
            // NaN becomes infinity, because a comparison with NaN is false and the sample would
            // vanish from the maximum. Infinity then stays the peak whatever follows, and it
            // exceeds any finite bound.
            peak = std::isnan(x) ? HUGE_VAL : std::max(peak, x);
        }
    return peak;
}

// Brings a block to the channel count a module works in. Stereo to mono takes the mean, so 0.8 and
// 0.4 give 0.6; mono to stereo copies the first channel. An equal count changes nothing.
template <typename T>
void toChannels(Block<T>& b, int32_t ch)
{
    if (ch == 1 && b.channels == 2)
        for (int32_t i = 0; i < kBlock; ++i)
            b.buffers[0].data()[i] = (b.buffers[0].data()[i] + b.buffers[1].data()[i]) * T(0.5);
    else if (ch == 2 && b.channels == 1)
        std::copy_n(b.buffers[0].data(), kBlock, b.buffers[1].data());
    b.channels = ch;
}

template <typename T, int Q>
void runModule(qvxcModuleCore<T, Q>* m, Block<T>& b)
{
    // Held to 1 or 2, since a Block has just two buffers.
    const int32_t ch = std::clamp(m->getProcessChannels(), int32_t(1), int32_t(2));
    toChannels(b, ch);
    // The start ramps enclose the processing: the call with true comes before it, the one with
    // false after it, both on the same frames and channel count.
    m->applyStartRamps(b.buffers, kBlock, ch, true);
    m->processChecked(b.buffers, kBlock, ch);
    m->applyStartRamps(b.buffers, kBlock, ch, false);
}

// The position counts from the start of the run, not of the block, to keep the sine unbroken. At
// 48000 Hz a cycle is 48 samples and a block of 256 holds 5.33 cycles, so starting anew in each
// block would put a click at every border.
template <typename T>
void fillInput(Block<T>& b, bool sine, double rate, int64_t at)
{
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < kBlock; ++i)
            b.buffers[c].data()[i] = sine ? T(std::sin(2.0 * M_PI * 1000.0 * double(at + i) / rate)) : T(0);
    b.channels = 2;
}

// The engine's walk through its chain (splitter chains A and B, the merge),
// without its levels, meters and limiter, each module's peak kept.
template <typename T, int Q>
std::vector<Level> rackLevels(Product<T, Q>& e, bool sine, const Options& o)
{
    using Module = qvxcModuleCore<T, Q>;
    // The chain hands out base pointers. The cast holds because an engine's modules have its own
    // sample type and quality.
    std::vector<Module*> modules;
    for (Xi_miscCoreAccess* entry : e.getChain())
        modules.push_back(static_cast<Module*>(entry));
    std::vector<Level> levels;
    // One entry for each module, active or not, so that an index into the levels is also an index
    // into the chain. A module that is skipped keeps the peak 0.
    for (size_t k = 0; k < modules.size(); ++k)
        levels.push_back({int32_t(k), modules[k]->getModuleName(), 0.0});
    const double rate = e.getInternalSampleRate();
    Block<T> main, a, b;
    // Half a second at 48000 Hz is 24000 samples; the loop runs 94 blocks, 24064 samples, as the
    // last block is played whole.
    const int64_t length = int64_t(o.seconds * rate);
    for (int64_t at = 0; at < length; at += kBlock) {
        fillInput(main, sine, rate, at);
        // Each block starts on the main path again, even when the block before ended inside a
        // splitter chain.
        Block<T>* current = &main;
        for (size_t k = 0; k < modules.size(); ++k) {
            Module* m = modules[k];
            if (!m->isActive())
                continue;
            const int32_t role = m->getSplitterRole();
            // Both splitters copy from main, which stays untouched while chain A is processed, so
            // chain B starts from the same signal. The modules that follow work on the copy
            // through current until the other splitter or the merge switches it.
            if (role == QVX_SPLITTER_A || role == QVX_SPLITTER_B) {
                Block<T>& chain = role == QVX_SPLITTER_A ? a : b;
                chain.channels = main.channels;
                for (int32_t c = 0; c < 2; ++c)
                    std::copy_n(main.buffers[c].data(), kBlock, chain.buffers[c].data());
                current = &chain;
                runModule(m, chain);
            } else if (role == QVX_SPLITTER_MERGE) {
                // Either chain may have ended in mono, and the merge is asked for two channels, so
                // both are widened first.
                toChannels(a, 2);
                toChannels(b, 2);
                m->processMerge(a.buffers, b.buffers, main.buffers, kBlock, 2);
                main.channels = 2;
                current = &main;
            } else {
                runModule(m, *current);
            }
            // Taken right behind the module, before the next one changes the block in place. An
            // absurd signal travels on down the chain, which is why the first module above the
            // bound is the one to look at.
            levels[k].peak = std::max(levels[k].peak, peakOf(role == QVX_SPLITTER_MERGE ? main : *current));
        }
    }
    return levels;
}

// One module alone, as the preset target runs it.
template <typename T, int Q>
std::vector<Level> moduleLevels(qvxcModuleCore<T, Q>* m, double rate, bool sine, const Options& o)
{
    std::vector<Level> levels{{0, m->getModuleName(), 0.0}};
    // The module stands outside an engine's chain here, so the run itself is enclosed by prepare
    // and unprepare.
    m->prepare();
    Block<T> block, other, out;
    const int64_t length = int64_t(o.seconds * rate);
    for (int64_t at = 0; at < length; at += kBlock) {
        fillInput(block, sine, rate, at);
        // The second input of a merge runs 37 samples ahead, about 278 degrees of the sine at
        // 48000 Hz, so that the two inputs differ. For other roles it is not used.
        fillInput(other, sine, rate, at + 37);
        if (m->getSplitterRole() == QVX_SPLITTER_MERGE) {
            m->processMerge(block.buffers, other.buffers, out.buffers, kBlock, 2);
            out.channels = 2;
            levels[0].peak = std::max(levels[0].peak, peakOf(out));
        } else {
            runModule(m, block);
            levels[0].peak = std::max(levels[0].peak, peakOf(block));
        }
    }
    m->unprepare();
    return levels;
}

// Plays the sine through a new module of the same kind, loaded with the given long blob. A new
// module for each call keeps filter states and tails of one trial out of the next. The answer is
// -1 when the kind is not found or the blob is refused, which no real peak can be, as peaks start
// at 0.
template <typename T, int Q>
double alonePeak(Product<T, Q>& e, Xi_miscCoreAccess* like, const Bytes& blob, const Options& o)
{
    using Module = qvxcModuleCore<T, Q>;
    for (const MODULE_CORE_INFO& info : e.getModuleCores()) {
        if (std::string(info.sname) != like->getModuleName())
            continue;
        const qvxModuleAllocator alloc = Q ? info.allocDouble : info.allocFloat;
        std::unique_ptr<Module> m(static_cast<Module*>(alloc(&e)));
        m->resetProcessChannels();
        if (!m->setPreset(reinterpret_cast<const uint8_t*>(blob.data()), int32_t(blob.size()), QVX_BLOB_LONG))
            return -1.0;
        return moduleLevels(m.get(), e.getInternalSampleRate(), true, o)[0].peak;
    }
    return -1.0;
}

// Tries, for each word that differs from the defaults, whether putting back that one word brings
// the peak within the bound.
template <typename T, int Q>
void bisectModule(Product<T, Q>& e, Xi_miscCoreAccess* m, const Options& o)
{
    // The blob comes as an array that the caller has to free, hence the owning pointer.
    std::unique_ptr<uint8_t[]> stored(m->getPresetBlob(QVX_BLOB_LONG));
    const Bytes blob(reinterpret_cast<const char*>(stored.get()), size_t(m->getPresetBlobSize(QVX_BLOB_LONG)));
    Bytes defaults;
    for (const MODULE_CORE_INFO& info : e.getModuleCores()) {
        if (std::string(info.sname) != m->getModuleName())
            continue;
        using Module = qvxcModuleCore<T, Q>;
        // A module that has had no preset loaded gives the defaults as its long blob, in the
        // layout of the stored one.
        std::unique_ptr<Module> fresh(static_cast<Module*>((Q ? info.allocDouble : info.allocFloat)(&e)));
        fresh->resetProcessChannels();
        std::unique_ptr<uint8_t[]> d(fresh->getPresetBlob(QVX_BLOB_LONG));
        defaults.assign(reinterpret_cast<const char*>(d.get()), size_t(fresh->getPresetBlobSize(QVX_BLOB_LONG)));
    }
    // Shows the module on a plain sine. In a rack its input was the output of the modules before
    // it, so the two peaks can differ.
    const double whole = alonePeak(e, m, blob, o);
    std::printf("  BISECT %s alone: peak %.3g (record %zu bytes)\n", m->getModuleName(), whole,
                blob.size() - QVX_BLOB_LONG_HEADER_SIZE);
    // Blobs of different length cannot be compared word by word. This also ends the search when no
    // kind matched and the defaults stayed empty.
    if (defaults.size() != blob.size())
        return;
    // The header is stepped over, so the trial blobs keep the stored one and the printed offsets
    // count from the record's start.
    for (size_t at = QVX_BLOB_LONG_HEADER_SIZE; at + 4 <= blob.size(); at += 4) {
        if (blob.compare(at, 4, defaults, at, 4) == 0)
            continue;
        // Copied afresh from the stored blob, so exactly one word differs in each trial. When two
        // words are each enough to make the module absurd, mending either one leaves the other at
        // work and neither is printed.
        Bytes mended = blob;
        mended.replace(at, 4, defaults, at, 4);
        const double peak = alonePeak(e, m, mended, o);
        int32_t word = 0, fallback = 0;
        float real = 0.0f, fallbackReal = 0.0f;
        // The same four bytes are read both ways, as the record does not tell a word's type: the
        // bits of 1.0f print as 1065353216 / 1. Copying avoids an unaligned or wrongly typed read.
        std::memcpy(&word, blob.data() + at, 4);
        std::memcpy(&real, blob.data() + at, 4);
        std::memcpy(&fallback, defaults.data() + at, 4);
        std::memcpy(&fallbackReal, defaults.data() + at, 4);
        // A refused trial answers -1 and must not pass for a sane peak.
        if (peak >= 0.0 && peak <= o.bound)
            std::printf("  BISECT %s offset %zu: stored %d / %g, default %d / %g -> peak %.3g\n",
                        m->getModuleName(), at - QVX_BLOB_LONG_HEADER_SIZE, word, double(real), fallback,
                        double(fallbackReal), peak);
    }
}

struct Counts {
    // An input counts as taken, or as absurd, once, however many of its engine and signal runs say
    // so.
    size_t inputs = 0, taken = 0, absurd = 0;
    std::map<std::string, size_t> byKind;
};

// Answers the position of the first absurd module, or -1.
int32_t report(const std::string& name, const char* engine, bool sine, const std::vector<Level>& levels,
               const Options& o, bool& absurd, std::map<std::string, size_t>& kinds)
{
    for (const Level& l : levels) {
        if (o.all)
            std::printf("%s %s %s %d %s %.3g\n", name.c_str(), engine, sine ? "sine" : "silence", l.position,
                        l.kind.c_str(), l.peak);
        if (l.peak > o.bound) {
            if (!o.all)
                std::printf("ABSURD %s %s %s module %d %s peak %.3g\n", name.c_str(), engine,
                            sine ? "sine" : "silence", l.position, l.kind.c_str(), l.peak);
            // The flag lasts over all runs of one input, so the input is counted under one kind.
            // If the float engine names a flanger and the double engine then a chorus, just the
            // flanger's count rises.
            if (!absurd)
                ++kinds[l.kind];
            absurd = true;
            return l.position;
        }
    }
    return -1;
}

struct Kinds {
    std::vector<MODULE_CORE_INFO> cores;
    // Taken before the test kinds are added behind the product's, so an index below it means a
    // product kind.
    size_t productKinds = 0;
    std::vector<size_t> usable;   // indices with both allocators, as the preset target counts them
};

Kinds kindsAsTheTargetLists()
{
    Kinds k;
    CvxLoadModuleCores(k.cores);
    k.productKinds = k.cores.size();
    qvxTestModules::registerTestModules(k.cores);
    // The order matters as much as the choice: an input's first byte picks from this list, and a
    // different order would make the same byte mean another kind.
    for (size_t i = 0; i < k.cores.size(); ++i)
        if (k.cores[i].allocFloat && k.cores[i].allocDouble)
            k.usable.push_back(i);
    return k;
}

// Answers false, with the levels left as they were, when the module refuses the blob. The module
// is new for each call and gone on return.
template <typename T, int Q>
bool presetLevels(Product<T, Q>& e, qvxModuleAllocator alloc, const Bytes& blob, int32_t type, bool sine,
                  const Options& o, std::vector<Level>& levels)
{
    using Module = qvxcModuleCore<T, Q>;
    std::unique_ptr<Module> m(static_cast<Module*>(alloc(&e)));
    m->resetProcessChannels();
    if (!m->setPreset(reinterpret_cast<const uint8_t*>(blob.data()), int32_t(blob.size()), type))
        return false;
    levels = moduleLevels(m.get(), e.getInternalSampleRate(), sine, o);
    return true;
}

void runTarget(const std::string& target, const Options& o)
{
    // Built at the first call and not at program start, because main has to set up the data folder
    // first. They then serve all inputs and targets.
    static Product<float, 0> single;
    static Product<double, 1> quality;
    static const Kinds kinds = kindsAsTheTargetLists();
    const char* seeds = std::getenv("QVX_LEVELS_SEEDS");
    const std::filesystem::path folder = std::filesystem::path(seeds ? seeds : QVX_FUZZ_SEED_DIR) / target;
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(folder))
        files.push_back(f.path());
    // A directory is listed in no fixed order; sorting makes two runs report alike.
    std::sort(files.begin(), files.end());
    Counts counts;
    for (const auto& path : files) {
        Bytes input = readFile(path);
        const std::string name = target + "/" + path.filename().string();
        ++counts.inputs;
        bool absurd = false, taken = false;
        // Silence comes second and shows modules that sound without any input. Programs and
        // modules are loaded anew for each signal.
        for (bool sine : {true, false}) {
            std::vector<Level> levels;
            if (target == "productChunk" || target == "pluginChunk" || target == "rtasChunk") {
                // A 100-byte input leaves a program of 44 bytes; one of 56 bytes or fewer leaves
                // an empty program.
                const Bytes program = target == "rtasChunk" ? (input.size() > kShellHeader ? input.substr(kShellHeader)
                                                                                             : Bytes())
                                                            : input;
                if (single.load(program)) {
                    taken = true;
                    const int32_t at = report(name, "float", sine, rackLevels(single, sine, o), o, absurd,
                                              counts.byKind);
                    // Done for the sine alone, as the trials always play the sine.
                    if (o.bisect && sine && at >= 0)
                        bisectModule(single, single.getChain()[size_t(at)], o);
                }
                // Loaded and judged apart from the float engine; either one taking the program
                // makes the input count as taken.
                if (quality.load(program)) {
                    taken = true;
                    report(name, "double", sine, rackLevels(quality, sine, o), o, absurd, counts.byKind);
                }
            } else if (target == "modulePreset" || target == "hostedRecord") {
                size_t kind = 0;
                Bytes blob;
                int32_t type = 0;
                if (target == "modulePreset") {
                    // Too short for the kind and type bytes. The input still counts among the
                    // inputs, but not as taken.
                    if (input.size() < 2)
                        continue;
                    // Read as unsigned, since a plain char may be negative and would spoil the
                    // index. With 40 usable kinds, byte 85 picks entry 5.
                    kind = kinds.usable[uint8_t(input[0]) % kinds.usable.size()];
                    type = (input[1] & 1) ? QVX_BLOB_LONG : QVX_BLOB_SHORT;
                    blob = input.substr(2);
                } else {
                    if (input.size() < 1)
                        continue;
                    for (size_t i : kinds.usable)
                        if (std::string(kinds.cores[i].sname) == "vsthost")
                            kind = i;
                    type = (input[0] & 1) ? QVX_BLOB_LONG : QVX_BLOB_SHORT;
                    // These inputs carry no kind byte, so the blob starts one byte earlier than in
                    // a modulePreset input.
                    blob = input.substr(1);
                }
                if (kind >= kinds.productKinds)
                    continue;   // test kinds store their gain raw
                if (presetLevels(single, kinds.cores[kind].allocFloat, blob, type, sine, o, levels)) {
                    taken = true;
                    // The measured module is already gone, so an equal one is built from the same
                    // blob. bisectModule reads its record back in the long form, which works for
                    // inputs stored in the short form too.
                    if (report(name, "float", sine, levels, o, absurd, counts.byKind) >= 0 && o.bisect && sine) {
                        using Module = qvxcModuleCore<float, 0>;
                        std::unique_ptr<Module> m(static_cast<Module*>(kinds.cores[kind].allocFloat(&single)));
                        m->resetProcessChannels();
                        m->setPreset(reinterpret_cast<const uint8_t*>(blob.data()), int32_t(blob.size()), type);
                        bisectModule(single, m.get(), o);
                    }
                }
                if (presetLevels(quality, kinds.cores[kind].allocDouble, blob, type, sine, o, levels)) {
                    taken = true;
                    report(name, "double", sine, levels, o, absurd, counts.byKind);
                }
            } else {
                std::fprintf(stderr, "unknown target %s\n", target.c_str());
                std::exit(2);
            }
        }
        counts.taken += taken;
        counts.absurd += absurd;
        // Written out after each input, so the findings so far survive if a later input ends the
        // process.
        std::fflush(stdout);
    }
    std::printf("SUMMARY %s: %zu inputs, %zu taken, %zu with absurd module output (bound %.3g)\n", target.c_str(),
                counts.inputs, counts.taken, counts.absurd, o.bound);
    for (const auto& [kind, n] : counts.byKind)
        std::printf("SUMMARY %s   first absurd module %s: %zu\n", target.c_str(), kind.c_str(), n);
}

void writeDefaults(const std::string& kind, const std::string& file)
{
    const Kinds kinds = kindsAsTheTargetLists();
    Product<float, 0> e;
    // Counts positions in the usable list and not in the cores, because that is how the first byte
    // of an input is read back.
    for (size_t u = 0; u < kinds.usable.size(); ++u) {
        const MODULE_CORE_INFO& info = kinds.cores[kinds.usable[u]];
        if (kind != info.sname)
            continue;
        using Module = qvxcModuleCore<float, 0>;
        std::unique_ptr<Module> m(static_cast<Module*>(info.allocFloat(&e)));
        m->resetProcessChannels();
        std::unique_ptr<uint8_t[]> blob(m->getPresetBlob(QVX_BLOB_LONG));
        std::ofstream out(file, std::ios::binary);
        // The two leading bytes of a modulePreset input: the kind, then an odd type byte for the
        // long form. The kind at position 3 gives the bytes 3 and 1, and the blob follows.
        out << char(u) << char(1);
        out.write(reinterpret_cast<const char*>(blob.get()), m->getPresetBlobSize(QVX_BLOB_LONG));
        return;
    }
    std::fprintf(stderr, "no kind %s\n", kind.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    std::vector<std::string> targets;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--bound" && i + 1 < argc)
            o.bound = std::atof(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            o.seconds = std::atof(argv[++i]);
        else if (a == "--all")
            o.all = true;
        else if (a == "--bisect")
            o.bisect = true;
        else if (a == "--defaults" && i + 2 < argc) {
            // Needed here as well, since writeDefaults builds an engine. The program then ends
            // without reading further arguments.
            makeDataFolder();
            writeDefaults(argv[i + 1], argv[i + 2]);
            return 0;
        }
        else
            targets.push_back(a);
    }
    // Stays in force until main returns and so covers every target. Tails that fade out in the
    // silence runs reach denormal values, which are slow to compute.
    qvxScopedFlushDenormals flushDenormals;
    // Has to come before the first runTarget, which builds the engines.
    makeDataFolder();
    for (const std::string& t : targets)
        runTarget(t, o);
    return 0;
}
