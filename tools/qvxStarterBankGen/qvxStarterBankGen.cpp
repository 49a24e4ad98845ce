// Makes the starter bank, "Starter", that a first run finds in the bank list:
// each program is a rack built through the product engine (modules inserted
// as the rack inserts them, knobs set through their parameter ids, the
// cabinet loaded from the amplifier's default as the rack loads it) and
// stored through the engine's own save path into a bank the engine's bank
// manager creates. No byte of the file is written here. Before it is
// stored, each rack plays four ways of playing (qvxGuitarRiff's riff, single
// plucks, strummed chords and held notes) in both engines, each at its
// -12 dBFS peak and at full scale, and its output level is set so that on
// every one it comes out nearest the bank's integrated loudness
// (qvxLoudness) on that playing, no playing at full scale peaking above
// kFullScaleCeilingDb in either engine; the table of what each program got
// is printed.
//
// Usage: qvxStarterBankGen <data folder> <bank file>
//   <data folder>  holds impulses/ and reverbs/, which the racks' cabinets
//                  and reverbs name (the source tree's data/)
//   <bank file>    replaced with the bank (written beside it and renamed)
//
// The engine works in a scratch data folder of its own that sees the data
// folder's impulses and reverbs through links; where the bank then goes, and
// that it never replaces a user's bank, is the build's and the installer's
// business (placeBank.cmake).
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "engine/core/qvxcModuleCore.h"
#include "platform/qvxFlushDenormals.h"
#include "storage/programs/qvxPresetManager.h"
#include "tools/qvxStarterBankGen/qvxGuitarRiff.h"
#include "tools/qvxStarterBankGen/qvxLoudness.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One knob or switch of a module, by its parameter id.
struct Setting {
    int32_t id;
    float value;
    bool isSwitch = false;   // sent as a bool: on when value is not 0
};

// A module of a rack. kCabinet stands for the convolver holding the default
// cabinet of the amplifier before it.
struct Unit {
    const char* kind;
    std::vector<Setting> settings;
};
constexpr const char* kCabinet = "cabinet";

// The rack's output level is not set here: levelling finds it.
struct Program {
    const char* name;
    std::vector<Unit> rack;
    float inputDb = 0.0f;   // the rack's input level: less keeps a hot first stage clean
};

Setting on(int32_t id) { return {id, 1.0f, true}; }
Setting off(int32_t id) { return {id, 0.0f, true}; }

// A reverb of `lengthMs` at `amount` (0..10) and a delay of `ms` at `mix`
// percent wet with `feedback` (0..10): the tails the racks share.
Unit reverb(float lengthMs, float amount) { return {"reverb_2", {{24, lengthMs}, {162, amount}}}; }
Unit delay(float ms, float mix, float feedback) { return {"delay", {{190, ms}, {141, mix}, {142, feedback}}}; }

// The bank, in program order. Clean, crunch and lead sounds across the
// amplifier kinds, a bass sound, and two clean amplifiers into a chorus,
// echoes and reverb. Every rack plays through an amplifier and its cabinet:
// a guitar straight into effects sounds thin and buzzing to a guitarist.
// Where a knob is not where the name suggests:
// - Surf Tremolo: the amplifier's tremolo channel distorts a hot input at
//   any volume of its own, so the rack's input sits 18 dB down, the clean
//   channels carry the sound and the tremolo channel adds its pulse at full
//   depth.
// - Warm Jazz: the channel's volume passes treble around its pot at low
//   settings; full up with the treble off and the input 10 dB down it is
//   dark and still clean.
// - Classic Crunch and Edge of Breakup: the triode path and the gain up
//   far enough that they break up at a moderate pick.
// - Little Combo and Ambient Wash: the small amplifier's gain at 5, where
//   it rounds a hard pick's first peak a little; at 3 its peaks stood so far
//   above its loudness that, kept under full scale, they played up to 4 LU
//   softer than the bank. Its treble, and Lush Chorus Echo's, down to 3 and
//   2: both amplifiers lift 3 kHz some 13 dB over 200 Hz, so a bright pick
//   played them far louder than the rest, and near full scale.
// clang-format off
const std::vector<Program> kPrograms = {
    {"Clean Chime", {{"amp_09", {{106, 3}, {107, 0}, {108, 3}, {3, 6}, {28, 5.5f}}}, {kCabinet, {}}, reverb(900, 3)}},
    {"Surf Tremolo", {{"amp_09", {{106, 4}, {107, 3}, {108, 4}, {166, 10}, {167, 6}, {28, 20}}}, {kCabinet, {}},
                      reverb(1600, 6)}, -18},
    {"Brilliant Crunch", {{"amp_09", {{106, 6}, {107, 0}, {108, 10}, {199, 3}, {28, -4}}}, {kCabinet, {}}}},
    {"Round Bass", {{"amp_08", {off(4), on(19), {106, 6}, {1, 10}, {2, 2}, {3, 2}, {28, 8.5f}}}, {kCabinet, {}}}},
    {"Sweet Clean", {{"amp_08", {{106, 5}, {3, 6}, {23, 6}, {28, 8.5f}}}, {kCabinet, {}}, reverb(800, 3)}},
    {"Dusty Crunch", {{"amp_08", {{106, 10}, {23, 10}, {28, -9.5f}}}, {kCabinet, {}}}},
    {"Warm Jazz", {{"amp_06", {{106, 10}, {107, 0}, {23, 3}, {1, 7}, {2, 5}, {3, 0}, {199, 0}, {28, 6}}},
                   {kCabinet, {}}, reverb(700, 2)}, -10},
    {"Smoky Blues", {{"ped_screamer", {{234, 3}, {240, 5}}}, {"amp_06", {{106, 7}, {107, 4}, {28, -5}}},
                     {kCabinet, {}}, reverb(900, 2)}},
    {"Thick Crunch", {{"amp_07", {on(182), {106, 6}, {23, 6}, {28, 3.5f}}}, {kCabinet, {}}}},
    {"Searing Lead", {{"amp_07", {on(198), {106, 9}, {23, 7}, {28, 1.5f}}}, {kCabinet, {}}, delay(380, 20, 3)}},
    {"Bright Rhythm", {{"amp_03", {{106, 5}, {28, 7}}}, {kCabinet, {}}}},
    {"Classic Crunch", {{"amp_01", {{122, 0}, {124, 10}, {108, 10}, {28, -11}}}, {kCabinet, {}}}},
    {"Singing Lead", {{"amp_10", {{106, 8}, {28, -1}}}, {kCabinet, {}}, delay(420, 25, 4)}},
    {"Edge of Breakup", {{"amp_05", {{106, 8.5f}, {28, -9}}}, {kCabinet, {}}, reverb(800, 2)}},
    {"Little Combo", {{"amp_04", {{106, 5}, {3, 3}, {28, 0}}}, {kCabinet, {}}, reverb(1000, 3)}},
    {"Spring Clean", {{"amp_tolvikRostan", {on(4), {106, 2}, {248, -2.5f}}}, {kCabinet, {}}}},
    {"Heavy Rhythm", {{"fx_noisegate", {}}, {"amp_tolvikJorx", {on(180)}}, {kCabinet, {}}}},
    {"Soaring Lead", {{"amp_tolvikHexanplus", {off(180), {28, -3.5f}}}, {kCabinet, {}}, delay(450, 25, 4)}},
    {"Lush Chorus Echo", {{"amp_03", {{106, 4}, {3, 2}, {28, 7}}}, {kCabinet, {}}, {"chorus", {}}, delay(350, 30, 3),
                          reverb(1200, 4)}},
    {"Ambient Wash", {{"amp_04", {{106, 5}, {3, 3}, {28, 0}}}, {kCabinet, {}}, delay(520, 35, 6), reverb(2800, 7)}},
};
// clang-format on

using Engine = CvxNative_regular<float, 0>;
using Engine64 = CvxNative_regular<double, 1>;

// Levelling: the playings at 48 kHz in blocks of 256, as a host plays them.
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;
// The riff's loudness. A clean rack passes a guitar's peaks, some 16 dB
// above its loudness, as they come: played at full scale it stays under
// kFullScaleCeilingDb only this far below EBU R 128's -23 LUFS, and the
// clean racks held lowest by their peaks stay near the others.
constexpr double kTargetLufs = -28.0;
// A guitar whose pickups drive the input to full scale still leaves the
// rack with a decibel to spare.
constexpr double kFullScaleCeilingDb = -1.0;
constexpr float kMeasuringDb = -20.0f;   // the output level while measuring: far below the output limiter
constexpr float kStepDb = 0.5f;          // output levels a player reads as set by hand
constexpr float kLevelRangeDb = 32.0f;   // the output knob's reach either way

bool build(Engine& engine, const Program& program)
{
    engine.clearPreset(true);
    engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, kMeasuringDb);
    engine.setParameterFloat(QVX_PARAM_INPUT_LEVEL, program.inputDb);
    Xi_miscCoreAccess* amplifier = nullptr;
    for (const Unit& unit : program.rack) {
        const bool cabinet = std::string(unit.kind) == kCabinet;
        const int32_t kind = engine.findModuleCore(cabinet ? "convolver" : unit.kind);
        const int32_t before = engine.getModuleCount();
        engine.insertModuleLast(kind);
        if (kind < 0 || engine.getModuleCount() != before + 1) {
            std::fprintf(stderr, "qvxStarterBankGen: %s: cannot insert %s\n", program.name, unit.kind);
            return false;
        }
        Xi_miscCoreAccess* module = engine.getChain().back();
        if (cabinet) {
            const std::string file = amplifier ? amplifier->getDefaultCabinet() : std::string();
            if (file.empty() || !module->acceptsDefaultCabinet()) {
                std::fprintf(stderr, "qvxStarterBankGen: %s: no amplifier names a cabinet\n", program.name);
                return false;
            }
            module->loadDefaultCabinet(file);
        } else if (!module->getDefaultCabinet().empty()) {
            amplifier = module;
        }
        for (const Setting& s : unit.settings) {
            const bool taken = s.isSwitch ? module->setParameterBool(s.id, s.value != 0.0f)
                                          : module->setParameterFloat(s.id, s.value);
            if (!taken) {
                std::fprintf(stderr, "qvxStarterBankGen: %s: %s takes no parameter %d\n", program.name, unit.kind,
                             int(s.id));
                return false;
            }
        }
    }
    return true;
}

// What a rack gave one way of playing in one engine, at the measuring level:
// its loudness and peak at the playing's own -12 dBFS peak, and its peak
// with the same playing at full scale.
struct Heard {
    double lufs = NAN, peakDb = NAN, fullScalePeakDb = NAN;
};
constexpr size_t kPlayings = std::size(qvxGuitarRiff::kLevellingSet);
// Every playing (in kLevellingSet's order) in the float and the 64-bit engine.
using Profile = std::array<std::array<Heard, 2>, kPlayings>;

double peakDb(const std::vector<float>& left, const std::vector<float>& right)
{
    float peak = 0;
    for (const std::vector<float>* channel : {&left, &right})
        for (float v : *channel)
            peak = std::max(peak, std::fabs(v));
    return 20.0 * std::log10(std::max(double(peak), 1e-12));
}

// `input` in both channels through `chunk`'s rack freshly loaded (no tail of
// an earlier playing), once its modules' and the engine's start ramps are
// done; both channels as they come out.
template <typename T, int Q>
bool play(CvxNative_regular<T, Q>& engine, const std::vector<uint8_t>& chunk, std::vector<float>& left,
          std::vector<float>& right)
{
    if (!engine.setPreset(chunk.data(), int32_t(chunk.size()), true))
        return false;
    auto rampsRun = [&engine] {
        for (Xi_miscCoreAccess* entry : engine.getChain())
            if (entry->isActive() && static_cast<qvxcModuleCore<T, Q>*>(entry)->areStartRampsActive())
                return true;
        return engine.getInputRamp() < 1 || engine.getOutputRamp() < 1;
    };
    std::vector<float> l(kBlock), r(kBlock);
    for (int32_t done = 0; done < int32_t(kRate / 10) || rampsRun(); done += kBlock) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        float* io[2] = {l.data(), r.data()};
        engine.processHostBlock(io, io, kBlock);
    }
    for (size_t done = 0; done < left.size(); done += kBlock) {
        float* io[2] = {left.data() + done, right.data() + done};
        engine.processHostBlock(io, io, int32_t(std::min<size_t>(kBlock, left.size() - done)));
    }
    return true;
}

template <typename T, int Q>
bool listen(CvxNative_regular<T, Q>& engine, const std::vector<uint8_t>& chunk, const std::vector<float>& playing,
            Heard& heard)
{
    std::vector<float> left = playing, right = playing;
    if (!play(engine, chunk, left, right))
        return false;
    heard.lufs = qvxLoudness::integrated({left, right}, kRate);
    heard.peakDb = peakDb(left, right);
    const float toFullScale = std::pow(10.0f, float(-qvxGuitarRiff::kPeakDbfs) / 20.0f);
    for (size_t i = 0; i < playing.size(); ++i)
        left[i] = right[i] = playing[i] * toFullScale;
    if (!play(engine, chunk, left, right))
        return false;
    heard.fullScalePeakDb = peakDb(left, right);
    return true;
}

// The rack as built, as the bank stores it and a player's engine loads it.
std::vector<uint8_t> chunkOf(Engine& engine)
{
    uint8_t* data = nullptr;
    int32_t length = 0;
    if (!engine.getPreset(&data, &length))
        return {};
    std::vector<uint8_t> chunk(data, data + std::max(length, 0));
    delete[] data;
    return chunk;
}

// How much louder each playing comes out of the bank than the riff, the
// median over the programs of their two engines' mean: a high-gain rack
// plays a single string nearly as loud as a chord, a clean one several LU
// softer, and each playing's loudness lies between the two kinds.
std::array<double, kPlayings> playingOffsets(const std::vector<Profile>& bank)
{
    std::array<double, kPlayings> offsets{};
    for (size_t s = 0; s < kPlayings; ++s) {
        std::vector<double> v;
        for (const Profile& p : bank)
            v.push_back(0.5 * (p[s][0].lufs - p[0][0].lufs + p[s][1].lufs - p[0][1].lufs));
        std::sort(v.begin(), v.end());
        offsets[s] = v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    }
    return offsets;
}

// The output level that puts the rack nearest the bank's loudness on every
// playing in both engines at once (the middle of its farthest misses either
// way), in steps of kStepDb, lowered where a playing at full scale would
// peak above kFullScaleCeilingDb (and said); NaN for a rack that stays
// silent or needs more than the knob gives.
float levelFor(const Program& program, const Profile& heard, const std::array<double, kPlayings>& offsets)
{
    double low = INFINITY, high = -INFINITY, peak = -INFINITY;
    for (size_t s = 0; s < kPlayings; ++s)
        for (const Heard& h : heard[s]) {
            const double miss = h.lufs - (kTargetLufs + offsets[s]);
            low = std::min(low, miss);
            high = std::max(high, miss);
            peak = std::max(peak, h.fullScalePeakDb);
        }
    float level = kMeasuringDb - float(0.5 * (low + high));
    level = std::round(level / kStepDb) * kStepDb + 0.0f;   // never a stored -0
    const double over = peak + (level - kMeasuringDb) - kFullScaleCeilingDb;
    if (over > 0) {
        level -= std::ceil(float(over) / kStepDb) * kStepDb;
        std::printf("%s: lowered %.1f dB, or a playing at full scale would peak above %.1f dBFS\n", program.name,
                    std::ceil(over / kStepDb) * kStepDb, kFullScaleCeilingDb);
    }
    return std::isfinite(level) && std::fabs(level) <= kLevelRangeDb ? level : NAN;
}

// Measuring takes most of the generator's time, so racks are measured side
// by side, each listener with an engine pair of its own, as a host runs
// instances of the plug-in on threads of its own.
constexpr unsigned kListeners = 4;
struct Listener {
    Engine engine{nullptr};
    Engine64 engine64{nullptr};

    bool prepare()
    {
        engine.LoadModuleCoreCategories();
        engine.LoadModuleCoreList();
        engine64.LoadModuleCoreCategories();
        engine64.LoadModuleCoreList();
        engine.setExternalSampleRate(float(kRate));
        engine64.setExternalSampleRate(float(kRate));
        return engine.prepareProcessing() && engine64.prepareProcessing();
    }
    bool measure(const Program& program, const std::vector<std::vector<float>>& playings, Profile& heard)
    {
        const std::vector<uint8_t> chunk = build(engine, program) ? chunkOf(engine) : std::vector<uint8_t>();
        for (size_t s = 0; s < kPlayings; ++s)
            if (chunk.empty() || !listen(engine, chunk, playings[s], heard[s][0]) ||
                !listen(engine64, chunk, playings[s], heard[s][1]))
                return false;
        return true;
    }
    ~Listener()
    {
        engine.unprepareProcessing();
        engine64.unprepareProcessing();
    }
};

// The scratch data folder: a bank folder of its own, and links to the data
// folder's impulses and reverbs.
bool makeScratch(const fs::path& scratch, const fs::path& data)
{
    std::error_code error;
    fs::create_directories(scratch / "banks", error);
    for (const char* folder : {"impulses", "reverbs"})
        if (!error && fs::exists(data / folder))
            fs::create_directory_symlink(fs::absolute(data / folder), scratch / folder, error);
    return !error;
}

int run(const fs::path& data, const fs::path& out, const fs::path& scratch)
{
    if (!makeScratch(scratch, data)) {
        std::fprintf(stderr, "qvxStarterBankGen: cannot lay out %s\n", scratch.c_str());
        return 1;
    }
    // The engine finds its data folder through the registry: one naming the scratch folder.
    const std::string registry = (scratch / "registry.ini").string();
    std::ofstream(registry) << "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" << scratch.string()
                            << "\n";
    setenv("QVX_REGISTRY", registry.c_str(), 1);
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");

    int failed = 0;
    // Bank 0 is a factory bank that every engine refuses to write. This tool
    // is its one writer: it makes the shared bank manager itself, with every
    // bank writable, before the engine takes its reference to it.
    qvxPresetManager* const maker = createPresetManager(0);
    {
        qvxScopedFlushDenormals flushDenormals;
        Engine engine(nullptr);
        engine.LoadModuleCoreCategories();
        engine.LoadModuleCoreList();
        engine.setExternalSampleRate(float(kRate));
        const int32_t bank = engine.newBank();
        if (bank != 0) {
            std::fprintf(stderr, "qvxStarterBankGen: the bank manager made bank %d, not 0\n", int(bank));
            return 1;
        }
        std::vector<std::unique_ptr<Listener>> listeners;
        for (unsigned k = 0; k < std::clamp(std::thread::hardware_concurrency(), 1u, kListeners); ++k)
            listeners.push_back(std::make_unique<Listener>());
        bool prepared = engine.prepareProcessing();
        for (const std::unique_ptr<Listener>& l : listeners)
            prepared = l->prepare() && prepared;
        if (!prepared) {
            std::fprintf(stderr, "qvxStarterBankGen: the engines cannot prepare at %.0f Hz\n", kRate);
            return 1;
        }
        std::vector<std::vector<float>> playings;
        for (const qvxGuitarRiff::Playing& playing : qvxGuitarRiff::kLevellingSet)
            playings.push_back(playing.render(kRate));
        // First every rack on every playing in both engines, since where
        // each playing's loudness lies is the bank's, not one rack's.
        std::vector<Profile> heard(kPrograms.size());
        std::atomic<size_t> next{0};
        std::atomic<bool> refused{false};
        std::vector<std::thread> threads;
        for (const std::unique_ptr<Listener>& l : listeners)
            threads.emplace_back([&, listener = l.get()] {
                qvxScopedFlushDenormals flushDenormals;   // as every audio thread: the same samples on each
                for (size_t k = next++; k < kPrograms.size() && !refused; k = next++)
                    if (!listener->measure(kPrograms[k], playings, heard[k]))
                        refused = true;
            });
        for (std::thread& t : threads)
            t.join();
        listeners.clear();
        if (refused)
            failed = 1;
        const std::array<double, kPlayings> offsets = playingOffsets(heard);
        std::printf("%-26s", "LUFS float/64-bit:");
        for (size_t s = 0; s < kPlayings; ++s)
            std::printf(" %11s %5.1f", qvxGuitarRiff::kLevellingSet[s].name, kTargetLufs + offsets[s]);
        std::printf(" %8s %8s\n", "0 dBFS in", "level dB");
        for (size_t k = 0; k < kPrograms.size() && failed == 0; ++k) {
            const Program& p = kPrograms[k];
            const float level = levelFor(p, heard[k], offsets);
            if (std::isnan(level))
                std::fprintf(stderr, "qvxStarterBankGen: %s cannot be levelled\n", p.name);
            if (std::isnan(level) || !build(engine, p) || !engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, level) ||
                engine.saveProgram("Starter", bank, p.name, int32_t(k)) != int32_t(k))
                failed = 1;
            const double gain = level - kMeasuringDb;
            double peak = -INFINITY;
            std::printf("%s %2d %-16s", failed ? "FAILED" : "stored", int(k), p.name);
            for (const std::array<Heard, 2>& h : heard[k]) {
                std::printf(" %8.1f/%-8.1f", h[0].lufs + gain, h[1].lufs + gain);
                peak = std::max({peak, h[0].fullScalePeakDb, h[1].fullScalePeakDb});
            }
            std::printf(" %8.1f %+8.1f\n", peak + gain, level);
        }
        engine.unprepareProcessing();
        if (failed == 0 && engine.getPresetManager()->getPresetsInBank(bank) != int32_t(kPrograms.size()))
            failed = 1;
    }
    releasePresetManager(maker);
    if (failed != 0)
        return 1;

    // Written beside the destination and renamed over it: a reader never
    // sees half a bank.
    std::error_code error;
    const fs::path part = out.string() + ".part";
    fs::create_directories(out.parent_path(), error);
    fs::copy_file(scratch / "banks" / "0.bank", part, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(part, out, error);
    if (error) {
        std::fprintf(stderr, "qvxStarterBankGen: cannot write %s: %s\n", out.c_str(), error.message().c_str());
        fs::remove(part, error);
        return 1;
    }
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvxStarterBankGen <data folder> <bank file>\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "qvxStarterBankGen.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "qvxStarterBankGen: cannot make a scratch folder\n");
        return 1;
    }
    const fs::path scratch = pattern;
    const int result = run(fs::absolute(argv[1]), fs::absolute(argv[2]), scratch);
    std::error_code error;
    fs::remove_all(scratch, error);   // the links go, not what they point at
    return result;
}
