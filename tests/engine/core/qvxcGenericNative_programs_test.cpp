// Programs and banks at the engine, in both engines: loading, saving and
// clearing programs, selecting, creating and deleting banks, export and
// import through the headless file selector, and bank data for a host.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "storage/fileselector/qvxHeadlessFileSelector.h"
#include "storage/programs/qvxPresetManager.h"
#include "base/message/qvxLog.h"
#include "tests/engine/core/programTestSupport.h"
#include "tests/support/qvxWritableBanks.h"

using namespace qvxProgramTest;
using namespace qvxTestModules;
using qvxBankTest::DataFolder;
using qvxBankTest::Messages;
using qvxBankTest::bankBytes;
using qvxBankTest::pattern;
using Selector = qvxHeadlessFileSelector;

namespace {

// Stands in for the shift key. The probe is a plain function pointer without context, so the state
// it reports has to live at namespace scope; SetUp puts it back to false so that a test that sets
// it leaves nothing behind for the next.
bool g_shift = false;
bool shiftProbe()
{
    return g_shift;
}

// Runs the tests once for each engine type in ProgramEngineTypes, with P::Engine naming the engine
// under test. The base class depends on the template parameter, which is why the test bodies reach
// the members through this->.
template <typename P>
class ProgramsTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;

    void SetUp() override
    {
        // The message presenter, the selector's queues and the shift probe are process-wide, so
        // they are put into a known state before the engine exists. Messages raised from its
        // constructor on are then recorded too.
        Messages::install();
        Selector::clearAnswers();
        Selector::clearRequests();
        g_shift = false;
        qvxSetShiftKeyProbe(&shiftProbe);
        engine = std::make_unique<Engine>();
    }
    void TearDown() override
    {
        // The engine goes first, while the probe and the presenter are still installed, so that
        // nothing it does while being destroyed meets them already taken away.
        engine.reset();
        qvxSetShiftKeyProbe(nullptr);
        qvxMessageSetPresenter(nullptr);
    }

    // Bank 0 selected, holding the rack "Lead" (test_stereo at 0.25, test_mono)
    // as program 0; the rack stays.
    Bytes bankWithLead()
    {
        // Holds because the data folder starts without banks: the first new bank gets id 0 and
        // becomes the current one. Calling this helper twice in one test would fail here.
        EXPECT_EQ(engine->newBank(), 0);
        engine->add("test_stereo")->setParameterFloat(PARAM_GAIN, 0.25f);
        engine->add("test_mono");
        // The last argument is the program id to save under; -1 asks for a free one, which in the
        // new bank is 0. The return value is the id used, and that program becomes the current
        // one.
        EXPECT_EQ(engine->saveProgram("", 0, "Lead", -1), 0);
        return engine->chunk();
    }
    qvxPresetManager& manager() { return *engine->getPresetManager(); }

    DataFolder folder;   // before the engine: its bank manager reads this folder
    qvxTest::WritableBanks banks;
    // Held by pointer so that SetUp can create it after the global hooks are installed and
    // TearDown can destroy it before they are removed.
    std::unique_ptr<Engine> engine;
};
TYPED_TEST_SUITE(ProgramsTest, ProgramEngineTypes);

}  // namespace

// ---------------------------------------------------------------- programs

TYPED_TEST(ProgramsTest, SavedProgramsLoadBackAndEmptySlotsEmptyTheRack)
{
    const Bytes lead = this->bankWithLead();
    EXPECT_EQ(this->engine->getCurrentProgramID(), 0);
    ASSERT_TRUE(this->engine->clearPreset(true));   // the rack only
    EXPECT_EQ(this->engine->getModuleCount(), 0);
    // Clearing with true empties the rack but leaves the bank's stored program, which the load
    // below depends on.
    EXPECT_EQ(this->manager().getPresetsInBank(0), 1);

    EXPECT_TRUE(this->engine->loadProgram(0));
    // Comparing whole chunks covers the modules, their order and the gain of 0.25 in one step.
    EXPECT_EQ(this->engine->chunk(), lead);
    EXPECT_EQ(this->engine->getProgramNameString(), "Lead");
    EXPECT_EQ(this->engine->getCurrentProgramID(), 0);

    // -1 changes nothing.
    EXPECT_TRUE(this->engine->loadProgram(-1));
    EXPECT_EQ(this->engine->chunk(), lead);

    // An empty slot empties the rack and keeps the current program.
    EXPECT_TRUE(this->engine->loadProgram(5));
    // The call returned true although slot 5 holds nothing, so a true result does not mean that a
    // program is now in the rack.
    EXPECT_EQ(this->engine->getModuleCount(), 0);
    EXPECT_EQ(this->engine->getCurrentProgramID(), 0);
    EXPECT_EQ(this->engine->getProgramNameString(), "Lead");

    // Saving again under the current id replaces; a new program takes the next id.
    this->engine->add("test_switch");
    EXPECT_EQ(this->engine->saveProgram("Live", 0, "Lead 2", 0), 0);
    // Slot 0 is taken, so -1 resolves to 1 here. The save above passed id 0 explicitly and
    // therefore replaced "Lead" instead of adding a program.
    EXPECT_EQ(this->engine->saveProgram("", 0, "New program", -1), 1);
    EXPECT_EQ(this->engine->getCurrentProgramID(), 1);
    EXPECT_EQ(this->manager().getCachedBankNames().front().name, "Live");
    EXPECT_EQ(this->manager().getPresetName(0, 0), "Lead 2");
}

TYPED_TEST(ProgramsTest, AStoredProgramThatCannotBeReadLeavesRackAndProgramAsTheyWere)
{
    const Bytes lead = this->bankWithLead();
    // The chunk is stored with its last 3 bytes missing. The bank manager takes it and returns id
    // 2, so damage of this kind comes to light when the program is loaded, not when it is saved.
    ASSERT_EQ(this->manager().savePresetToBank("", 0, "Broken", 2, reinterpret_cast<const uint8_t*>(lead.data()),
                                               int32_t(lead.size()) - 3),
              2);
    // Returns true even though nothing was loaded; the unchanged chunk, id and name below are what
    // show that the load was given up.
    EXPECT_TRUE(this->engine->loadProgram(2));
    EXPECT_EQ(this->engine->chunk(), lead);
    EXPECT_EQ(this->engine->getCurrentProgramID(), 0);
    EXPECT_EQ(this->engine->getProgramNameString(), "Lead");
}

TYPED_TEST(ProgramsTest, ClearPreset)
{
    this->bankWithLead();
    // No current program: the rack is emptied, nothing deleted.
    this->engine->setCurrent(0, -1);
    this->engine->add("test_stereo");
    // False although the rack was emptied: with program id -1 there was no stored program to
    // delete. A caller cannot read false as nothing having happened.
    EXPECT_FALSE(this->engine->clearPreset(false));
    EXPECT_EQ(this->engine->getModuleCount(), 0);
    EXPECT_EQ(this->manager().getPresetsInBank(0), 1);

    this->engine->setCurrent(0, 0);
    this->engine->add("test_stereo");
    EXPECT_TRUE(this->engine->clearPreset(false));
    EXPECT_EQ(this->engine->getModuleCount(), 0);
    EXPECT_EQ(this->manager().getPresetsInBank(0), 0);
    // The deleted program was the current one, so the id falls back to -1 and does not point at an
    // empty slot.
    EXPECT_EQ(this->engine->getCurrentProgramID(), -1);
}

// ---------------------------------------------------------------- banks

TYPED_TEST(ProgramsTest, SelectNewAndDeleteBanks)
{
    EXPECT_FALSE(this->engine->selectBank(0));
    EXPECT_FALSE(this->engine->selectBank(-1));
    this->bankWithLead();
    EXPECT_TRUE(this->engine->selectBank(0));   // the same bank keeps the program
    EXPECT_EQ(this->engine->getCurrentProgramID(), 0);

    // The new bank takes the next id and is selected at once, without a current program.
    EXPECT_EQ(this->engine->newBank(), 1);
    EXPECT_EQ(this->engine->getCurrentBank(), 1);
    EXPECT_EQ(this->engine->getCurrentProgramID(), -1);
    EXPECT_TRUE(this->engine->selectBank(0));
    // Selecting bank 0 left no current program, so one is set by hand. Without this the -1
    // expected after the switch to bank 1 would hold even if the switch did not reset it.
    this->engine->setCurrent(0, 0);
    EXPECT_TRUE(this->engine->selectBank(1));
    EXPECT_EQ(this->engine->getCurrentProgramID(), -1);

    // Deleting takes the current bank, whatever the argument says.
    this->engine->deleteBank(0);
    EXPECT_EQ(this->folder.bankFolder(), std::vector<std::string>{"0.bank"});
    EXPECT_EQ(this->engine->getCurrentBank(), 0);
    EXPECT_EQ(this->engine->getCurrentProgramID(), -1);
    EXPECT_EQ(this->manager().getPresetsInBank(0), 1);

    // With no bank selected the bank manager refuses with its message.
    this->engine->setCurrent(-1, 3);
    this->engine->deleteBank(0);
    EXPECT_EQ(this->engine->getCurrentBank(), -1);
    EXPECT_EQ(this->engine->getCurrentProgramID(), 3);
    // The list holds everything since SetUp, so a single entry also shows that the failed
    // selections and the successful deletion above raised no message.
    EXPECT_EQ(Messages::texts(), std::vector<std::string>{"No bank is selected, so none was deleted."});
    EXPECT_EQ(this->folder.bankFolder(), std::vector<std::string>{"0.bank"});
}

// ---------------------------------------------------------------- export and import of programs

TYPED_TEST(ProgramsTest, ExportProgramWritesTheProgramFileUnderTheForcedExtension)
{
    EXPECT_FALSE(this->engine->exportProgram("Tvqprogram"));
    ASSERT_EQ(Messages::texts().size(), 1u);
    // rfind with position 0 can match at the very start only, so this tests for a prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(Messages::texts()[0].rfind("The export function saves the preset currently selected\n", 0), 0u);
    EXPECT_TRUE(Selector::requests().empty());

    const Bytes lead = this->bankWithLead();
    // The answer ends in .bank on purpose: the export has to swap the extension for the one it was
    // given, so the file appears as mine.Tvqprogram.
    Selector::queueAnswer(this->folder.file("mine.bank"));
    EXPECT_TRUE(this->engine->exportProgram("Tvqprogram"));
    const Bytes file = qvxTest::readFile(this->folder.file("mine.Tvqprogram"));
    // The head is 520 bytes: a 4-byte format number at 0, the 512-byte name field at 4 and the
    // 4-byte data size at 516. The chunk follows without padding.
    ASSERT_EQ(file.size(), 520 + lead.size());
    EXPECT_EQ(getLE32(file, 0), 1);
    EXPECT_EQ(file.substr(4, 512), qvxBankTest::nameField("Lead"));
    EXPECT_EQ(file.substr(520), lead);

    // One request for two calls, since the first export was refused before the selector was
    // opened.
    const std::vector<Selector::Request> asked = Selector::requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].open);
    EXPECT_EQ(asked[0].title, "File Selector");
    EXPECT_EQ(asked[0].extensions, std::vector<std::string>{"Tvqprogram"});
    EXPECT_EQ(asked[0].caption, "Exporting program ID 0...");
    EXPECT_FALSE(asked[0].startFolder.empty());

    // Cancelled: nothing written.
    EXPECT_FALSE(this->engine->exportProgram("Tvqprogram"));
}

TYPED_TEST(ProgramsTest, ImportProgramAsNewOrOverTheCurrentOne)
{
    const Bytes lead = this->bankWithLead();
    const std::string file = this->folder.file("lead.Tvqprogram");
    // Written through the manager, so neither the selector nor its record of requests is involved
    // before the import.
    ASSERT_TRUE(this->manager().exportPreset(0, 0, file));

    // No (also the answer when nobody can be asked): a new position.
    Selector::queueAnswer(file);
    EXPECT_EQ(this->engine->importProgram("Tvqprogram"), 1);
    EXPECT_EQ(Messages::texts(), std::vector<std::string>{"Replace current preset?\n\nPress No to import preset into "
                                                          "an empty position,\nor Yes to replace the current preset."});
    // The caption shows -1 because the selector opens before the bank has assigned a position; the
    // id that was given, 1, comes back as the return value.
    EXPECT_EQ(Selector::requests().back().caption, "Importing program as new ID -1...");
    EXPECT_TRUE(Selector::requests().back().open);
    EXPECT_EQ(this->manager().getPresetName(0, 1), "Lead");

    // Yes: over the current program.
    this->engine->setCurrent(0, 1);
    // Slot 1 is overwritten with an empty rack under another name. It held "Lead" already, so
    // without this step the import over it could not be told from an import that did nothing.
    this->engine->setPreset(nullptr, 0, true);
    ASSERT_TRUE(this->engine->saveProgram("", 0, "Empty", 1) == 1);
    // Installing again sets the answer to Yes and starts the message list afresh.
    Messages::install(QVX_MSG_YES);
    Selector::queueAnswer(file);
    EXPECT_EQ(this->engine->importProgram("Tvqprogram"), 1);
    EXPECT_EQ(Selector::requests().back().caption, "Importing program as new ID 1...");
    // Loads from the bank so that the chunk and name checked next are the stored ones.
    EXPECT_TRUE(this->engine->loadProgram(1));
    EXPECT_EQ(this->engine->chunk(), lead);
    EXPECT_EQ(this->engine->getProgramNameString(), "Lead");

    // Cancelled.
    EXPECT_EQ(this->engine->importProgram("Tvqprogram"), -1);
}

TYPED_TEST(ProgramsTest, ImportProgramRefusesWhatItCannotStoreWithoutTouchingTheBank)
{
    const Bytes lead = this->bankWithLead();
    // With no current program the import has nothing to offer for replacement and does not ask, so
    // the message lists below hold the refusal alone.
    this->engine->setCurrent(0, -1);
    const Bytes bank = this->folder.readBank(0);
    // The size field is passed separately from the data so that the two can disagree; the head is
    // otherwise well formed.
    auto programFile = [](int32_t format, int32_t size, const Bytes& data) {
        Bytes b;
        putLE32(b, format);
        b += qvxBankTest::nameField("X");
        putLE32(b, size);
        return b + data;
    };
    // Each case spoils one thing. "short head" is 519 bytes, one less than the 520-byte head, and
    // is refused silently. "size past the end" claims one byte more than follows. In "damaged
    // chunk" the size agrees with the file but the chunk lacks its last byte, so the size check
    // passes and the chunk itself has to be found unreadable.
    struct Case {
        const char* what;
        Bytes file;
        const char* message;   // null: silent
    } cases[] = {
        {"short head", programFile(1, int32_t(lead.size()), lead).substr(0, 519), nullptr},
        {"format 2", programFile(2, int32_t(lead.size()), lead), "Wrong file format version."},
        {"size 0", programFile(1, 0, ""), "File is corrupt."},
        {"negative size", programFile(1, -5, lead), "File is corrupt."},
        {"size past the end", programFile(1, int32_t(lead.size()) + 1, lead), "File is corrupt."},
        {"huge size", programFile(1, 0x7fffffff, lead), "File is corrupt."},
        {"not a chunk", programFile(1, 100, pattern(100, 1)), "File is corrupt."},
        {"damaged chunk", programFile(1, int32_t(lead.size()) - 1, lead.substr(0, lead.size() - 1)),
         "File is corrupt."},
    };
    for (const Case& c : cases) {
        // Starts an empty message list for each case; otherwise the exact comparison below would
        // also see the messages of earlier cases.
        Messages::install();
        const std::string path = this->folder.file("in.Tvqprogram");
        qvxTest::writeFile(path, c.file);
        Selector::queueAnswer(path);
        EXPECT_EQ(this->engine->importProgram("Tvqprogram"), -1) << c.what;
        EXPECT_EQ(Messages::texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.what;
        // Compares the bank file byte for byte, so a refused import may not leave even an empty
        // program behind.
        EXPECT_EQ(this->folder.readBank(0), bank) << c.what;
    }
    // The file itself, whole, is taken.
    qvxTest::writeFile(this->folder.file("in.Tvqprogram"), programFile(1, int32_t(lead.size()), lead));
    Selector::queueAnswer(this->folder.file("in.Tvqprogram"));
    // Position 1 is still the next free one, and the same builder yields an accepted file, so the
    // refusals above came from what each case changed.
    EXPECT_EQ(this->engine->importProgram("Tvqprogram"), 1);
}

TYPED_TEST(ProgramsTest, ImportProgramIntoNoBankOpensNoSelector)
{
    // The file exists and the answer is queued, so the missing bank is what stops the import. The
    // empty request list then shows that the check comes before the selector opens.
    qvxTest::writeFile(this->folder.file("x.Tvqprogram"), "anything");
    Selector::queueAnswer(this->folder.file("x.Tvqprogram"));
    EXPECT_EQ(this->engine->importProgram("Tvqprogram"), -1);
    EXPECT_EQ(Messages::texts(), std::vector<std::string>{qvxBankTest::kFactoryBankMessage});
    EXPECT_TRUE(Selector::requests().empty());
}

// ---------------------------------------------------------------- export and import of banks

TYPED_TEST(ProgramsTest, ExportBankAsOneFileOrWithShiftAsProgramFiles)
{
    EXPECT_FALSE(this->engine->exportBank());
    EXPECT_EQ(Messages::texts(), std::vector<std::string>{"The export function saves the bank currently selected\nin "
                                                          "the drop down list, and currently there is none."});
    const Bytes lead = this->bankWithLead();
    // Id 7 leaves a gap after 0 and the name contains a slash, which cannot stand in a file name;
    // both matter for the program files exported below.
    ASSERT_EQ(this->engine->saveProgram("", 0, "Cle/an", 7), 7);

    Selector::queueAnswer(this->folder.file("Live.xyz"));
    EXPECT_TRUE(this->engine->exportBank());
    // The single-file export is a byte copy of the bank's own file, under the extension .bank in
    // place of the chosen .xyz.
    EXPECT_EQ(qvxTest::readFile(this->folder.file("Live.bank")), this->folder.readBank(0));
    EXPECT_FALSE(qvxTest::fileExists(this->folder.file("Live.xyz")));
    EXPECT_EQ(Selector::requests().back().caption, "Exporting bank ID 0...");
    EXPECT_EQ(Selector::requests().back().extensions, std::vector<std::string>{"bank"});

    // From here shiftProbe reports the key as held, which switches exportBank to one file per
    // program.
    g_shift = true;
    const std::string out = this->folder.file("out");
    // A folder of its own, so that the listing below contains the exported files and nothing else.
    std::filesystem::create_directory(out);
    Selector::queueAnswer(out + "/Set.bank");
    EXPECT_TRUE(this->engine->exportBank());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    // Each is the chosen name without its extension, the id in two digits and the program name
    // with the slash replaced: Set, 07, Cle_an.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Set_00_Lead.Tvqprogram", "Set_07_Cle_an.Tvqprogram"}));
    EXPECT_EQ(qvxTest::readFile(out + "/Set_00_Lead.Tvqprogram").substr(520), lead);

    // Cancelled: true, nothing written.
    EXPECT_TRUE(this->engine->exportBank());
}

TYPED_TEST(ProgramsTest, ImportBankSelectsTheNewBankAndReportsAFileThatIsNoBank)
{
    this->bankWithLead();
    const std::string exported = this->folder.file("Live.bank");
    ASSERT_TRUE(this->manager().exportBank(0, exported));

    Selector::queueAnswer(exported);
    // The import adds a bank next to the existing one, under id 1, and selects it.
    EXPECT_TRUE(this->engine->importBank());
    EXPECT_EQ(this->engine->getCurrentBank(), 1);
    EXPECT_EQ(this->manager().getPresetName(1, 0), "Lead");
    EXPECT_EQ(Selector::requests().back().caption, "Importing bank");
    EXPECT_TRUE(Selector::requests().back().open);

    qvxTest::writeFile(this->folder.file("not.bank"), "not a bank");
    Selector::queueAnswer(this->folder.file("not.bank"));
    EXPECT_FALSE(this->engine->importBank());
    EXPECT_EQ(this->engine->getCurrentBank(), 1);
    // No 2.bank: the rejected file left no half-made bank behind, and the selection stayed on bank
    // 1.
    EXPECT_EQ(this->folder.bankFolder(), (std::vector<std::string>{"0.bank", "1.bank"}));

    // Cancelling returns true while a file that is no bank returned false, so false stands for a
    // failure and not for the user's choice.
    EXPECT_TRUE(this->engine->importBank());   // cancelled
}

// ---------------------------------------------------------------- bank data for a host

TYPED_TEST(ProgramsTest, GetBankHandsOverTheBankFile)
{
    // Both outputs start with values that getBank would not produce, so the null and 0 below prove
    // that it writes them even when no bank is selected.
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    int32_t length = -1;
    EXPECT_TRUE(this->engine->getBank(&data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);

    this->bankWithLead();
    EXPECT_TRUE(this->engine->getBank(&data, &length));
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(data), size_t(length)), this->folder.readBank(0));
    // The buffer belongs to the caller and is an array, so it has to be released with delete[].
    delete[] data;
}

TYPED_TEST(ProgramsTest, SetBankChecksWritesAndReadsBackWithoutChangingTheBanks)
{
    this->bankWithLead();
    const Bytes bank = this->folder.readBank(0);
    auto set = [this](const Bytes& b) {
        return this->engine->setBank(reinterpret_cast<const uint8_t*>(b.data()), int32_t(b.size()));
    };
    // 1031 bytes is one short of the smallest length accepted; the first 1032 bytes of the same
    // bank pass below, without the rest of the file.
    EXPECT_FALSE(set(bank.substr(0, 1031)));
    EXPECT_FALSE(set(bankBytes(0, "old", {}, 1)));
    EXPECT_FALSE(this->engine->setBank(nullptr, 2000));
    EXPECT_TRUE(set(bank.substr(0, 1032)));
    EXPECT_TRUE(set(bank));
    {
        // The limit object lives just within these braces. With file sizes capped the data cannot
        // be written out in full, and setBank has to report that although the same bytes were
        // accepted a moment ago.
        qvxBankTest::FileSizeLimit full(1500);
        EXPECT_FALSE(set(bank));
    }
    // Success means that the data could be written and read back. It adds no bank and replaces
    // none, in the folder or in the cached list.
    EXPECT_EQ(this->folder.bankFolder(), std::vector<std::string>{"0.bank"});
    EXPECT_EQ(this->folder.readBank(0), bank);
    EXPECT_EQ(this->manager().getCachedBankNames().size(), 1u);
}

TYPED_TEST(ProgramsTest, TheHostsBankDataMovesWhileTheEngineLockIsHeld)
{
    // A host saving or restoring its session while an edit holds the engine
    // lock: the bank file is read and written without that lock, which the
    // audio thread may be waiting for.
    this->bankWithLead();
    const Bytes bank = this->folder.readBank(0);
    std::atomic<bool> release{false}, held{false}, done{false};
    // The lock is recursive, so a thread that already owns it would pass straight through. Holder
    // and host are therefore separate threads, and a wait for the lock in the host's calls would
    // really block.
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        held.store(true);
        while (!release.load())
            std::this_thread::yield();
    });
    // The host may start only once the lock is held; otherwise it could finish first and the test
    // would pass without showing anything.
    while (!held.load())
        std::this_thread::yield();
    uint8_t* data = nullptr;
    int32_t length = 0;
    bool got = false, set = false;
    // data, length, got and set are plain variables written by this thread. They are read after
    // host.join(), which makes that access ordered; done is atomic because it is polled while the
    // thread runs.
    std::thread host([&] {
        got = this->engine->getBank(&data, &length);
        set = this->engine->setBank(reinterpret_cast<const uint8_t*>(bank.data()), int32_t(bank.size()));
        done.store(true);
    });
    // Generous: this is about not waiting for the lock, not about speed.
    for (int k = 0; k < 1000 && !done.load(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above gives up after 1000 rounds of 10 ms, about 10 seconds. This is an EXPECT
    // because an ASSERT would return with both threads still joinable, and their destructors would
    // end the whole test program.
    EXPECT_TRUE(done.load());
    // Has to come before the joins: the holder spins until it is set, and a host stuck on the lock
    // could go on only after the holder lets go.
    release.store(true);
    holder.join();
    host.join();
    EXPECT_TRUE(got);
    EXPECT_TRUE(set);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(data), size_t(length)), bank);
    delete[] data;
}
