/*
 * Drives program chunks, bank files and exported program files through the engine and its preset
 * manager, inside a scratch data folder. World builds the baseline once: the same rack in a float
 * and a double engine, and bank 0 on disk, with copies of both kept in memory. Each entry feeds
 * its input, checks that a refusal changed nothing, and puts the baseline back after an accepted
 * one. The next input relies on that, so a new path through an entry must restore whatever it
 * touches. The seeds are drawn from the same baseline.
 */
#include "tests/fuzz/programs_fuzz.h"
#include "tests/fuzz/fuzzCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/core/qvxAppPaths.h"
#include "storage/fileselector/qvxHeadlessFileSelector.h"
#include "storage/programs/qvxPresetManager.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/message/qvxMessage.h"
#include "tests/support/qvxTestModules.h"
#include "base/message/qvxPathReports.h"
#include "tests/support/qvxWritableBanks.h"


namespace {

using Bytes = std::string;

// An engine with the test module kinds, reading "KZ2a" and "KZ3a".
template <typename T, int Q>
class FuzzEngine : public qvxcGenericNative<T, Q> {
public:
    // The module kinds must be registered before a rack is built or loaded, since buildRack looks
    // them up by name.
    FuzzEngine() : qvxcGenericNative<T, Q>(nullptr) { qvxTestModules::registerTestModules(this->getModuleCores()); }
    qvxGUISize getModuleHeight() override { return qvxGUISize{}; }
    std::string getLibraryCredits() override { return std::string(); }
    std::string getThanksCredits() override { return std::string(); }
    std::string getUserGuideName() override { return std::string(); }
    void OnOpenAbout(qvxWindowHandle) override {}
    std::string getProgramTypeName() override { return "Tvqprogram"; }
    qvxGUISink* OnCreateGUI(qvxWindowHandle) override { return nullptr; }
    void OnDestroyGUI() override {}
    void OnRefreshGUI() override {}
    const char* getChunkMagic() override { return "KZ2a"; }
    // Reads four bytes without knowing the length, so the caller must have at least that many.
    // Both marks are read, while getChunkMagic names only "KZ2a" for writing.
    bool isKnownChunkMagic(const uint8_t* data) override
    {
        return std::memcmp(data, "KZ2a", 4) == 0 || std::memcmp(data, "KZ3a", 4) == 0;
    }
    void LoadModuleCoreCategories() override {}
    void LoadModuleCoreList() override {}

    // getPreset hands over an array made with new[]; it is copied and freed here, so callers own
    // nothing.
    Bytes chunk()
    {
        uint8_t* data = nullptr;
        int32_t length = 0;
        FUZZ_CHECK(this->getPreset(&data, &length));
        Bytes out(reinterpret_cast<const char*>(data), size_t(length));
        delete[] data;
        return out;
    }
    bool load(const uint8_t* data, size_t size, bool fromBank = false)
    {
        return this->setPreset(data, int32_t(size), fromBank);
    }
    bool load(const Bytes& b) { return load(reinterpret_cast<const uint8_t*>(b.data()), b.size()); }
    // Sets the two numbers directly and loads nothing, so the rack in the engine stays as it is.
    void setCurrent(int32_t bank, int32_t program)
    {
        this->m_programBank.iCurrentBank = bank;
        this->m_programBank.iCurrentProgram = program;
    }
};

// Answers each message with the default for its flags, so no dialog can hold up a run.
int32_t silent(int32_t flags, const char*, const char*, bool, wxWindow*)
{
    return qvxMessageDefaultAnswer(flags);
}

// A missing file and an empty one both give an empty string.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

// Sorted because directory_iterator gives no fixed order, and the result is compared with an
// expected list.
std::vector<std::string> listFolder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The process's data folder, its bank 0 and two engines, made once.
struct World {
    std::string root;     // the data folder
    std::string banks;    // its bank folder
    std::string outside;  // files to import live here
    std::unique_ptr<qvxTest::WritableBanks> writable;   // the rack is stored in bank 0
    std::unique_ptr<FuzzEngine<float, 0>> single;
    std::unique_ptr<FuzzEngine<double, 1>> quality;
    Bytes rackChunk;      // the rack both engines hold between inputs
    Bytes bank0;          // bank 0 as it must stay

    // The order matters: the folders and the registry file exist and QVX_REGISTRY names it before
    // the path calls run, and those run before the engines are made.
    World()
    {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/qvxprograms-fuzz.XXXXXX";
        root = mkdtemp(pattern.data());
        banks = root + "/banks";
        outside = root + "/outside";
        mkdir(banks.c_str(), 0777);
        mkdir(outside.c_str(), 0777);
        const std::string registry = root + "/registry.ini";
        const std::string ini =
            "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + root + "\n";
        writeFile(registry, ini.data(), ini.size());
        setenv("QVX_REGISTRY", registry.c_str(), 1);
        qvxMessageSetPresenter(&silent);
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");

        writable = std::make_unique<qvxTest::WritableBanks>();
        single = std::make_unique<FuzzEngine<float, 0>>();
        quality = std::make_unique<FuzzEngine<double, 1>>();
        FUZZ_CHECK(single->newBank() == 0);
        buildRack(*single);
        rackChunk = single->chunk();
        FUZZ_CHECK(single->saveProgram("Bank zero", 0, "Rack", 0) == 0);
        // A fresh engine without modules supplies an empty rack for slot 3. Slots 1 and 2 are not
        // filled here, so the bank also covers a gap between programs.
        const Bytes empty = FuzzEngine<float, 0>().chunk();
        FUZZ_CHECK(single->getPresetManager()->savePresetToBank(
                       "", 0, "Empty", 3, reinterpret_cast<const uint8_t*>(empty.data()), int32_t(empty.size())) == 3);
        // The double engine takes the chunk the float engine wrote, so one rackChunk can be the
        // reference for both.
        FUZZ_CHECK(quality->load(rackChunk));
        // Read only after both programs are saved; anything setup adds to bank 0 later would make
        // checkBanksKept fail.
        bank0 = readFile(banks + "/0.bank");
        // The World object is never deleted, so its root is still readable at exit. The error_code
        // form keeps a failed removal from throwing there.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(world().root, ec);
        });
    }

    static World& world();

    template <typename E>
    static void buildRack(E& e)
    {
        using namespace qvxTestModules;
        e.insertModuleLast(e.findModuleCore("test_stereo"));
        e.insertModuleLast(e.findModuleCore("test_mono"));
        e.insertModuleLast(e.findModuleCore("test_all"));
        // Chain positions follow the order of insertion: 0 is test_stereo and 2 is test_all. The
        // values set here give the chunk parameters, a MIDI map entry and an output level to
        // carry.
        e.getChain()[0]->setParameterFloat(PARAM_GAIN, 0.5f);
        e.getChain()[2]->setParameterBool(PARAM_INVERT, true);
        e.addMidiMapEntry(1, PARAM_FACTOR, 0xB0, 11);
        e.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, -3.0f);
    }

    // Bank 0 and the bank folder as they must be between inputs.
    void checkBanksKept()
    {
        FUZZ_CHECK(readFile(banks + "/0.bank") == bank0);
        // Also catches a stray file, such as a new bank left behind by an import that was then
        // refused.
        FUZZ_CHECK(listFolder(banks) == std::vector<std::string>{"0.bank"});
    }
    // Drops every file but 0.bank and rewrites that one from memory. The cache is rebuilt last, as
    // the files were changed behind the preset manager's back and its list would still name the
    // removed banks.
    void restoreBanks()
    {
        for (const std::string& name : listFolder(banks))
            if (name != "0.bank")
                std::filesystem::remove(banks + "/" + name);
        writeFile(banks + "/0.bank", bank0.data(), bank0.size());
        single->getPresetManager()->buildCache();
    }
};

World& World::world()
{
    static World* w = new World;
    return *w;
}

// The engine must hold rack on entry, and holds it again on return by either path. The outcome is
// noted once for each engine.
template <typename E>
void chunkThroughEngine(E& engine, const uint8_t* data, size_t size, const Bytes& rack)
{
    engine.setCurrent(0, 0);
    const bool accepted = engine.load(data, size);
    qvxFuzzNote(accepted);
    if (!accepted) {
        // Refused: nothing of the rack changed, the current program neither.
        FUZZ_CHECK(engine.chunk() == rack);
        FUZZ_CHECK(engine.getCurrentProgramID() == 0);
        FUZZ_CHECK(engine.getSkipCounter() == 0);
        return;
    }
    // Accepted: what is written now reads back to itself.
    const Bytes again = engine.chunk();
    // The input itself may be laid out differently from what the engine writes, so the rule is
    // tested on the engine's own output: load it, write again, and the bytes must match.
    FUZZ_CHECK(engine.load(again));
    FUZZ_CHECK(engine.chunk() == again);
    FUZZ_CHECK(engine.load(rack));
    FUZZ_CHECK(engine.getSkipCounter() == 0);
}

}  // namespace

void qvxFuzzProgramChunk(const uint8_t* data, size_t size)
{
    World& w = World::world();
    if (size > 1 << 20)
        return;
    chunkThroughEngine(*w.single, data, size, w.rackChunk);
    chunkThroughEngine(*w.quality, data, size, w.rackChunk);
}

// Takes the same bytes by three routes: as bank 5 lying in the bank folder, as the target of a
// save, and as a file imported from outside.
void qvxFuzzBankFile(const uint8_t* data, size_t size)
{
    World& w = World::world();
    qvxPresetManager& m = *w.single->getPresetManager();

    // As a bank of the bank folder: listed or not, every program read.
    const std::string inFolder = w.banks + "/5.bank";
    writeFile(inFolder, data, size);
    // The file was written directly, so the manager learns of bank 5 only through this rebuild.
    m.buildCache();
    for (const qvxCachedPresetName& p : m.getCachedPresetNames(5)) {
        std::vector<uint8_t> program;
        if (m.getPresetContent(5, p.index, program, nullptr))
            FUZZ_CHECK(!program.empty());
    }
    qvxBankHeader header;
    qvxBankPresetList records;
    // A bank that reads successfully has at most 128 records, and each holds exactly as many bytes
    // as its head states. A refused bank is fine and skips these checks.
    if (m.readBank(inFolder, header, &records)) {
        FUZZ_CHECK(records.size() <= 128);
        for (const qvxBankPreset& r : records)
            FUZZ_CHECK(r.data.size() == size_t(r.head.size));
    }
    std::vector<uint8_t> image;
    if (m.getBankContent(5, image))
        FUZZ_CHECK(image.size() == size);
    // Single programs may fail to load, so loadProgram's answer is ignored. Whatever they left in
    // the engine is replaced by bank 0 and the rack.
    if (m.checkBankID(5) && w.single->selectBank(5)) {
        for (const qvxCachedPresetName& p : m.getCachedPresetNames(5))
            w.single->loadProgram(p.index);
        FUZZ_CHECK(w.single->selectBank(0));
        FUZZ_CHECK(w.single->load(w.rackChunk));
    }
    // A program saved into it: refused without a change to the file.
    const uint8_t one[] = {1};
    // Only a refusal, a negative answer, is held to leaving the file alone; a successful save may
    // change it, and it is deleted next anyway.
    if (m.savePresetToBank("", 5, "p", -1, one, 1) < 0)
        FUZZ_CHECK(readFile(inFolder) == Bytes(reinterpret_cast<const char*>(data), size));
    // Bank 5 has to be gone before the import, or checkBanksKept would find it beside 0.bank.
    std::filesystem::remove(inFolder);
    m.buildCache();

    // Imported from outside the bank folder.
    const std::string source = w.outside + "/in.bank";
    writeFile(source, data, size);
    const int32_t id = m.importBank(source);
    qvxFuzzNote(id >= 0);
    if (id < 0) {
        w.checkBanksKept();
    } else {
        FUZZ_CHECK(m.checkBankID(id));
        w.restoreBanks();
    }
    // Holds for both outcomes: an import may read its source but not alter it.
    FUZZ_CHECK(readFile(source) == Bytes(reinterpret_cast<const char*>(data), size));
}

void qvxFuzzProgramFile(const uint8_t* data, size_t size)
{
    World& w = World::world();
    const std::string source = w.outside + "/in.Tvqprogram";
    writeFile(source, data, size);
    // Bank 0 is made current because the imported program is looked up there below, by the id the
    // import returns.
    w.single->setCurrent(0, -1);
    // The import gets its path from the headless file selector. Old answers are cleared first so
    // that this source is the one it receives.
    qvxHeadlessFileSelector::clearAnswers();
    qvxHeadlessFileSelector::queueAnswer(source);
    const int32_t id = w.single->importProgram("Tvqprogram");
    qvxHeadlessFileSelector::clearRequests();
    qvxFuzzNote(id >= 0);
    if (id < 0) {
        w.checkBanksKept();
    } else {
        // What was taken in loads.
        std::vector<uint8_t> program;
        FUZZ_CHECK(w.single->getPresetManager()->getPresetContent(0, id, program, nullptr));
        // The bytes now come out of a bank, so they are loaded with fromBank set, unlike the chunk
        // inputs.
        FUZZ_CHECK(w.single->load(program.data(), program.size(), true));
        FUZZ_CHECK(w.single->load(w.rackChunk));
        w.restoreBanks();
    }
    FUZZ_CHECK(readFile(source) == Bytes(reinterpret_cast<const char*>(data), size));
}

std::string qvxFuzzSeedChunk()
{
    return World::world().rackChunk;
}

std::string qvxFuzzSeedBank()
{
    World& w = World::world();
    return w.bank0;
}

// Exports the rack saved as program 0 of bank 0. The file passes through the outside folder, so
// the bank folder keeps its single file.
std::string qvxFuzzSeedProgramFile()
{
    World& w = World::world();
    const std::string path = w.outside + "/seed.Tvqprogram";
    FUZZ_CHECK(w.single->getPresetManager()->exportPreset(0, 0, path));
    const Bytes file = readFile(path);
    std::filesystem::remove(path);
    return file;
}

// Any name other than "chunk" or "bank" selects the program file. "chunk" is written as
// seed-chunk, into a folder that must already exist.
void qvxFuzzWriteSeeds(const std::string& folder, const std::string& which)
{
    const Bytes seed = which == "chunk"  ? qvxFuzzSeedChunk()
                       : which == "bank" ? qvxFuzzSeedBank()
                                         : qvxFuzzSeedProgramFile();
    writeFile(folder + "/seed-" + which, seed.data(), seed.size());
}
