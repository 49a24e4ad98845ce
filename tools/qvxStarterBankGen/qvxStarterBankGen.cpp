// Makes the starter bank, "Starter", that a first run finds in the bank list:
// each program is a rack built through the product engine (modules inserted
// as the rack inserts them, knobs set through their parameter ids, the
// cabinet loaded from the amplifier's default as the rack loads it) and
// stored through the engine's own save path into a bank the engine's bank
// manager creates. No byte of the file is written here.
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
#include "storage/programs/qvxPresetManager.h"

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

struct Program {
    const char* name;
    std::vector<Unit> rack;
    float outputDb = 0.0f;   // the rack's own output level; a rack without an amplifier has no other
    float inputDb = 0.0f;    // the rack's input level: less keeps a hot first stage clean
};

Setting on(int32_t id) { return {id, 1.0f, true}; }
Setting off(int32_t id) { return {id, 0.0f, true}; }

// A reverb of `lengthMs` at `amount` (0..10) and a delay of `ms` at `mix`
// percent wet with `feedback` (0..10): the tails the racks share.
Unit reverb(float lengthMs, float amount) { return {"reverb_2", {{24, lengthMs}, {162, amount}}}; }
Unit delay(float ms, float mix, float feedback) { return {"delay", {{190, ms}, {141, mix}, {142, feedback}}}; }

// The bank, in program order. Clean, crunch and lead sounds across the
// amplifier kinds, a bass sound and two racks of effects alone. Output
// levels put plucked notes of -12 dBFS peak at -18 dBFS RMS, within 2 dB, in
// either engine, their peaks below -3 dBFS, so switching programs keeps the
// level; where notes ring longer the crunch and lead racks, which hold
// their level, come out a few dB above the clean ones.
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
                      reverb(1600, 6)}, 0, -18},
    {"Brilliant Crunch", {{"amp_09", {{106, 6}, {107, 0}, {108, 10}, {199, 3}, {28, -4}}}, {kCabinet, {}}}},
    {"Round Bass", {{"amp_08", {off(4), on(19), {106, 6}, {1, 10}, {2, 2}, {3, 2}, {28, 8.5f}}}, {kCabinet, {}}}},
    {"Sweet Clean", {{"amp_08", {{106, 5}, {3, 6}, {23, 6}, {28, 8.5f}}}, {kCabinet, {}}, reverb(800, 3)}},
    {"Dusty Crunch", {{"amp_08", {{106, 10}, {23, 10}, {28, -9.5f}}}, {kCabinet, {}}}},
    {"Warm Jazz", {{"amp_06", {{106, 10}, {107, 0}, {23, 3}, {1, 7}, {2, 5}, {3, 0}, {199, 0}, {28, 6}}},
                   {kCabinet, {}}, reverb(700, 2)}, 0, -10},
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
    {"Lush Chorus Echo", {{"chorus", {}}, delay(350, 30, 3), reverb(1200, 4)}, 4},
    {"Ambient Wash", {delay(520, 35, 6), reverb(2800, 7)}, 2},
};
// clang-format on

using Engine = CvxNative_regular<float, 0>;

bool build(Engine& engine, const Program& program)
{
    engine.clearPreset(true);
    engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, program.outputDb);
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
        Engine engine(nullptr);
        engine.LoadModuleCoreCategories();
        engine.LoadModuleCoreList();
        engine.setExternalSampleRate(44100.0f);
        const int32_t bank = engine.newBank();
        if (bank != 0) {
            std::fprintf(stderr, "qvxStarterBankGen: the bank manager made bank %d, not 0\n", int(bank));
            return 1;
        }
        for (size_t k = 0; k < kPrograms.size() && failed == 0; ++k) {
            const Program& p = kPrograms[k];
            if (!build(engine, p) || engine.saveProgram("Starter", bank, p.name, int32_t(k)) != int32_t(k))
                failed = 1;
            std::printf("%s %2d %s\n", failed ? "FAILED" : "stored", int(k), p.name);
        }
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
