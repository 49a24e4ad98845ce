// Makes the starter bank, "Starter", that a first run finds in the bank list:
// each program is a rack built through the product engine (modules inserted
// as the rack inserts them, knobs set through their parameter ids, the
// cabinet loaded from the amplifier's default as the rack loads it) and
// stored through the engine's own save path into a bank the engine's bank
// manager creates. No byte of the file is written here. Before it is
// stored, each rack plays a guitarist's riff (qvxGuitarRiff) in both engines
// and its output level is set so that the riff comes out at one integrated
// loudness (qvxLoudness) between the two, its peak below kPeakCeilingDb in
// either; the table of what each program measured and got is printed.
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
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
    {"Little Combo", {{"amp_04", {{106, 3}, {28, 0}}}, {kCabinet, {}}, reverb(1000, 3)}},
    {"Spring Clean", {{"amp_tolvikRostan", {on(4), {106, 2}, {248, -2.5f}}}, {kCabinet, {}}}},
    {"Heavy Rhythm", {{"fx_noisegate", {}}, {"amp_tolvikJorx", {on(180)}}, {kCabinet, {}}}},
    {"Soaring Lead", {{"amp_tolvikHexanplus", {off(180), {28, -3.5f}}}, {kCabinet, {}}, delay(450, 25, 4)}},
    {"Lush Chorus Echo", {{"amp_03", {{106, 4}, {28, 7}}}, {kCabinet, {}}, {"chorus", {}}, delay(350, 30, 3),
                          reverb(1200, 4)}},
    {"Ambient Wash", {{"amp_04", {{106, 3}, {28, 0}}}, {kCabinet, {}}, delay(520, 35, 6), reverb(2800, 7)}},
};
// clang-format on

using Engine = CvxNative_regular<float, 0>;
using Engine64 = CvxNative_regular<double, 1>;

// Levelling: the riff at 48 kHz in blocks of 256, as a host plays it.
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;
// The loudness of EBU R 128: a clean rack's riff then peaks near -7 dBFS.
constexpr double kTargetLufs = -23.0;
// Well under the -3 dBFS a player needs above the peak: a pick 6 dB harder
// than the riff's, or a low string alone at that pick, stays 1.5 dB under
// full scale on the clean racks.
constexpr double kPeakCeilingDb = -7.5;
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

struct Heard {
    double lufs, peakDb;
};

// The riff in both channels through the engine's rack, once its modules'
// and the engine's start ramps are done; the loudness and peak of what
// comes out.
template <typename T, int Q>
Heard listen(CvxNative_regular<T, Q>& engine, const std::vector<float>& riff)
{
    auto rampsRun = [&engine] {
        for (Xi_miscCoreAccess* entry : engine.getChain())
            if (entry->isActive() && static_cast<qvxcModuleCore<T, Q>*>(entry)->areStartRampsActive())
                return true;
        return engine.getInputRamp() < 1 || engine.getOutputRamp() < 1;
    };
    std::vector<float> left(kBlock), right(kBlock);
    for (int32_t done = 0; done < int32_t(kRate / 10) || rampsRun(); done += kBlock) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        float* io[2] = {left.data(), right.data()};
        engine.processHostBlock(io, io, kBlock);
    }
    left = riff;
    right = riff;
    for (size_t done = 0; done < riff.size(); done += kBlock) {
        float* io[2] = {left.data() + done, right.data() + done};
        engine.processHostBlock(io, io, int32_t(std::min<size_t>(kBlock, riff.size() - done)));
    }
    float peak = 0;
    for (const std::vector<float>* channel : {&left, &right})
        for (float v : *channel)
            peak = std::max(peak, std::fabs(v));
    return {qvxLoudness::integrated({left, right}, kRate), 20.0 * std::log10(std::max(double(peak), 1e-12))};
}

// The float engine's rack, as built, in the 64-bit engine: its program
// chunk loaded as a bank's program is.
bool copyRack(Engine& from, Engine64& to)
{
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    if (!from.getPreset(&chunk, &length))
        return false;
    const bool loaded = to.setPreset(chunk, length, true);
    delete[] chunk;
    return loaded;
}

// The output level that puts the riff at the target loudness, in steps of
// kStepDb, lowered where the peak would pass the ceiling (and said); NaN
// for a rack that stays silent or needs more than the knob gives.
float levelFor(const Program& program, const Heard& heard)
{
    float level = kMeasuringDb + float(kTargetLufs - heard.lufs);
    level = std::round(level / kStepDb) * kStepDb + 0.0f;   // never a stored -0
    const double over = heard.peakDb + (level - kMeasuringDb) - kPeakCeilingDb;
    if (over > 0) {
        level -= std::ceil(float(over) / kStepDb) * kStepDb;
        std::printf("%s: %.1f dB under the others' loudness, or its peak would pass %.1f dBFS\n", program.name,
                    kTargetLufs - (heard.lufs + (level - kMeasuringDb)), kPeakCeilingDb);
    }
    return std::isfinite(level) && std::fabs(level) <= kLevelRangeDb ? level : NAN;
}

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
        Engine64 engine64(nullptr);
        engine.LoadModuleCoreCategories();
        engine.LoadModuleCoreList();
        engine64.LoadModuleCoreCategories();
        engine64.LoadModuleCoreList();
        engine.setExternalSampleRate(float(kRate));
        engine64.setExternalSampleRate(float(kRate));
        const int32_t bank = engine.newBank();
        if (bank != 0) {
            std::fprintf(stderr, "qvxStarterBankGen: the bank manager made bank %d, not 0\n", int(bank));
            return 1;
        }
        if (!engine.prepareProcessing() || !engine64.prepareProcessing()) {
            std::fprintf(stderr, "qvxStarterBankGen: the engines cannot prepare at %.0f Hz\n", kRate);
            return 1;
        }
        const std::vector<float> riff = qvxGuitarRiff::full(kRate);
        std::printf("%-26s %9s %9s %8s %8s\n", "", "LUFS", "(64-bit)", "peak dB", "level dB");
        for (size_t k = 0; k < kPrograms.size() && failed == 0; ++k) {
            const Program& p = kPrograms[k];
            Heard heard{NAN, NAN}, heard64{NAN, NAN};
            float level = NAN;
            if (build(engine, p) && copyRack(engine, engine64)) {
                heard = listen(engine, riff);
                heard64 = listen(engine64, riff);
                // The engines differ by up to a few dB on some racks: the
                // level lies between them, the peak is the higher one's.
                level = levelFor(p, {0.5 * (heard.lufs + heard64.lufs), std::max(heard.peakDb, heard64.peakDb)});
                if (std::isnan(level))
                    std::fprintf(stderr, "qvxStarterBankGen: %s: %.1f LUFS cannot be levelled\n", p.name, heard.lufs);
            }
            if (std::isnan(level) || !engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, level) ||
                engine.saveProgram("Starter", bank, p.name, int32_t(k)) != int32_t(k))
                failed = 1;
            const double gain = level - kMeasuringDb;
            std::printf("%s %2d %-16s %9.1f %9.1f %8.1f %+8.1f\n", failed ? "FAILED" : "stored", int(k), p.name,
                        heard.lufs + gain, heard64.lufs + gain, std::max(heard.peakDb, heard64.peakDb) + gain, level);
        }
        engine.unprepareProcessing();
        engine64.unprepareProcessing();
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
