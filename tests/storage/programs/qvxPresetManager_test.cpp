// The bank manager: bank file layout (sizes, names against iconv), reading
// damaged banks, the cache, saving, new and deleted banks, writes that fail
// at any byte, export and import, and the shared instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "storage/programs/qvxPresetManager.h"
#include "tests/engine/core/bankTestSupport.h"

using namespace qvxBankTest;

namespace {

// The fixture gives each test a data folder of its own and a message presenter that collects box
// texts. The tests write raw bank files with the helpers, drive a manager built on that folder,
// and compare the bytes on disk, the cached lists and the collected texts. A manager reads the
// folder when it is constructed, so a test that changes files behind its back must call buildCache
// or make a new manager before it looks at the lists. A number after the manager's name is the
// count of low bank ids treated as factory banks: with 1, bank 0 cannot be changed.
class PresetManager : public ::testing::Test {
protected:
    void SetUp() override { Messages::install(); }
    // The presenter is process-wide state, so it is taken off again, or a later test without this
    // fixture would still feed the collected texts.
    void TearDown() override { qvxMessageSetPresenter(nullptr); }

    // Program indices in the order the cache lists them. The order is part of what the tests
    // check, so it is not sorted here.
    std::vector<int32_t> indices(qvxPresetManager& m, int32_t bank)
    {
        std::vector<int32_t> out;
        for (const qvxCachedPresetName& p : m.getCachedPresetNames(bank))
            out.push_back(p.index);
        return out;
    }
    // Bank ids in the cache's order, unsorted for the same reason as in indices().
    std::vector<int32_t> bankIds(qvxPresetManager& m)
    {
        std::vector<int32_t> out;
        for (const qvxCachedBank& b : m.getCachedBankNames())
            out.push_back(b.id);
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so banks left by one test are not seen
    // by the next. The member exists before the test body runs, and so before the body's managers
    // read the folder.
    DataFolder folder;
};

// ---------------------------------------------------------------- sizes and names

TEST_F(PresetManager, NewBankIsA1032ByteHeaderUnderTheFirstFreeId)
{
    // Ids 0 to 3 are taken without a gap, so the first free id is 4.
    for (int id = 0; id < 4; ++id)
        folder.writeBank(id, bankBytes(id, "b" + std::to_string(id), {}));
    qvxPresetManager m(0);
    EXPECT_EQ(m.newBank(), 4);
    const Bytes file = folder.readBank(4);
    ASSERT_EQ(file.size(), 1032u);
    EXPECT_EQ(getLE32(file, 0), 2);
    EXPECT_EQ(getLE32(file, 4), 4);
    // The name field is 512 bytes of UTF-32BE. "Empty bank" has 10 characters of 4 bytes, so 40
    // bytes of text are followed by 472 zero bytes. The other 512 bytes, from offset 520, are
    // reserved and start as zeros: 8 + 512 + 512 = 1032.
    EXPECT_EQ(file.substr(8, 512),
              qvxTest::iconvFromUtf8("Empty bank", "UTF-32BE", folder.file("scratch")) + Bytes(512 - 40, '\0'));
    EXPECT_EQ(file.substr(520), Bytes(512, '\0'));
    EXPECT_TRUE(m.checkBankID(4));
    EXPECT_EQ(m.getCachedBankNames().back().name, "Empty bank");
}

TEST_F(PresetManager, BankOfTwoProgramsIs2372BytesAndItsContentIsTheFile)
{
    qvxPresetManager m(0);
    ASSERT_EQ(m.newBank(), 0);
    // Index 1 is saved before index 0, so the comparison with the expected file also shows that a
    // save puts the records in index order. The temporary from pattern() lives until the end of
    // the full expression, so the pointer holds for the call.
    EXPECT_EQ(m.savePresetToBank("", 0, "two", 1, reinterpret_cast<const uint8_t*>(pattern(200, 2).data()), 200), 1);
    EXPECT_EQ(m.savePresetToBank("", 0, "one", 0, reinterpret_cast<const uint8_t*>(pattern(100, 1).data()), 100), 0);
    const Bytes expected = bankBytes(0, "Empty bank", {{0, "one", pattern(100, 1)}, {1, "two", pattern(200, 2)}});
    // A header of 1032 bytes, then two records with a 520-byte head each: 1032 + (520 + 100) +
    // (520 + 200) = 2372.
    ASSERT_EQ(expected.size(), 2372u);
    EXPECT_EQ(folder.readBank(0), expected);

    std::vector<uint8_t> content;
    EXPECT_TRUE(m.getBankContent(0, content));
    EXPECT_EQ(Bytes(content.begin(), content.end()), expected);
    // A failed read must also empty the caller's buffer, which still holds bank 0 here, so stale
    // bytes cannot pass for the missing bank's content.
    EXPECT_FALSE(m.getBankContent(9, content));
    EXPECT_TRUE(content.empty());
}

TEST_F(PresetManager, ExportedProgramOf2000BytesIs2520BytesBeginningWithFormat1)
{
    folder.writeBank(2, bankBytes(2, "b", {{1, "x", "a"}, {37, "Lead", pattern(2000, 5)}}));
    qvxPresetManager m(0);
    const std::string out = folder.file("lead.Tvqprogram");
    ASSERT_TRUE(m.exportPreset(2, 37, out));
    const Bytes file = qvxTest::readFile(out);
    ASSERT_EQ(file.size(), 2520u);
    // An exported program has the same field offsets as a record in a bank, but its first four
    // bytes hold the format number 1 where the record has its index. The index 37 is therefore not
    // in the file: 4 + 512 + 4 + 2000 = 2520.
    EXPECT_EQ(getLE32(file, 0), 1);
    EXPECT_EQ(file.substr(4, 512), nameField("Lead"));
    EXPECT_EQ(getLE32(file, 516), 2000);
    EXPECT_EQ(file.substr(520), pattern(2000, 5));

    // No such program: false and no file.
    EXPECT_FALSE(m.exportPreset(2, 99, folder.file("none.Tvqprogram")));
    EXPECT_FALSE(qvxTest::fileExists(folder.file("none.Tvqprogram")));
}

TEST_F(PresetManager, NamesAreUtf32BigEndianAsIconvMakesThemAndCutAt127Characters)
{
    qvxPresetManager m(0);
    ASSERT_EQ(m.newBank(), 0);
    // Accented letters, a character outside the 16-bit range, a name too long for the field and an
    // empty name. The field has room for 512 / 4 = 128 characters, and the last place stays zero
    // as the end mark, which leaves 127.
    const std::string names[] = {"Crème brûlée", "Ωμέγα 🎸 lead", std::string(200, 'n'), ""};
    const uint8_t data[] = {1, 2, 3};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(m.savePresetToBank(i == 0 ? names[1] : "", 0, names[i], i, data, 3), i);
    const Bytes file = folder.readBank(0);
    const std::string cut = std::string(127, 'n');
    const std::string expected[] = {names[0], names[1], cut, ""};
    for (int i = 0; i < 4; ++i) {
        const Bytes iconv = qvxTest::iconvFromUtf8(expected[i], "UTF-32BE", folder.file("scratch"));
        // Each record is 520 bytes of head plus 3 of data, and its name starts 4 bytes in, after
        // the index. For i = 2 that is 1032 + 2 * 523 + 4 = 2082.
        const size_t at = 1032 + size_t(i) * 523 + 4;
        EXPECT_EQ(file.substr(at, 512), iconv + Bytes(512 - iconv.size(), '\0')) << i;
        // The name must also come back to UTF-8 unchanged, apart from the cut to 127 characters.
        EXPECT_EQ(m.getPresetName(0, i), expected[i]) << i;
    }
    const Bytes bankName = qvxTest::iconvFromUtf8(names[1], "UTF-32BE", folder.file("scratch"));
    EXPECT_EQ(file.substr(8, 512), bankName + Bytes(512 - bankName.size(), '\0'));
    EXPECT_EQ(m.getCachedBankNames().front().name, names[1]);
}

// ---------------------------------------------------------------- reading damaged banks

TEST_F(PresetManager, ReadBankTakesWhatIsWholeAndNeverTrustsASize)
{
    std::vector<Program> full;
    for (int i = 0; i < 128; ++i)
        full.push_back({i, "p" + std::to_string(i), pattern(3, i)});
    // The 300 extra bytes are fewer than the 520 of a record head, so no third record can be read
    // from them.
    Bytes twoAndCutHead = bankBytes(1, "b", {{0, "a", "xy"}, {1, "b", "z"}}) + Bytes(300, '\x01');
    Bytes lastShort = bankBytes(1, "b", {{0, "a", "xy"}});
    // The head is whole and claims 1000 bytes of data, but 10 follow it.
    lastShort += programRecord({1, "b", pattern(1000, 1)}).substr(0, 520 + 10);
    // Builds a bank whose second record really has 10 bytes of data while the size field, at
    // offset 516 of its head, says whatever is asked. The first record stays sound, so a reader
    // that stops at the bad size returns one record.
    auto withSize = [](int32_t size) {
        Bytes b = bankBytes(1, "b", {{0, "a", "xy"}});
        Bytes r = programRecord({1, "b", "0123456789"});
        Bytes s;
        putLE32(s, size);
        r.replace(516, 4, s);
        return b + r;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool readable;
        size_t records;
    } cases[] = {
        {"128 programs and more bytes", bankBytes(1, "b", full) + programRecord({200, "x", "y"}), true, 128},
        {"ends inside a record head", twoAndCutHead, true, 2},
        {"last data block short", lastShort, true, 1},
        {"negative size", withSize(-1), true, 1},
        {"size past the end", withSize(0x7fffffff), true, 1},
        {"size of the rest plus one", withSize(11), true, 1},
        {"version 1", bankBytes(1, "b", {{0, "a", "xy"}}, 1), false, 0},
        {"version 3", bankBytes(1, "b", {}, 3), false, 0},
        {"1031 bytes", bankBytes(1, "b", {}).substr(0, 1031), false, 0},
        {"empty file", "", false, 0},
    };
    qvxPresetManager m(0);
    for (const Case& c : cases) {
        folder.writeBank(1, c.file);
        qvxBankHeader header;
        qvxBankPresetList records;
        EXPECT_EQ(m.readBank(folder.bank(1), header, &records), c.readable) << c.what;
        EXPECT_EQ(records.size(), c.records) << c.what;
        // The file was replaced after the manager read the folder, so the lists are rebuilt before
        // they are compared with what readBank returned.
        m.buildCache();
        EXPECT_EQ(m.checkBankID(1), c.readable) << c.what;
        EXPECT_EQ(m.getPresetsInBank(1), int32_t(c.records)) << c.what;
        // Data length and the size in the head must agree for each record that is handed out,
        // since callers may rely on either.
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].data.size(), size_t(records[i].head.size)) << c.what;
    }
    qvxBankHeader header;
    EXPECT_FALSE(m.readBank(folder.bank(77), header, nullptr));
}

TEST_F(PresetManager, GetPresetContentReadsOneProgramAndRefusesADamagedOne)
{
    Bytes bank = bankBytes(3, "b", {{4, "four", pattern(64, 4)}, {9, "nine", pattern(32, 9)}});
    folder.writeBank(3, bank);
    // The copy still carries id 3 in its header, but it is asked for as bank 4 below and found:
    // the file's name decides the id, not the header field.
    folder.writeBank(4, bank.substr(0, bank.size() - 1));   // nine's data one byte short
    qvxPresetManager m(0);
    std::vector<uint8_t> data;
    qvxBankPresetHead head{};
    ASSERT_TRUE(m.getPresetContent(3, 9, data, &head));
    EXPECT_EQ(Bytes(data.begin(), data.end()), pattern(32, 9));
    EXPECT_EQ(head.index, 9);
    EXPECT_EQ(head.size, 32);
    EXPECT_FALSE(m.getPresetContent(3, 5, data, nullptr));
    // The buffer held the 32 bytes of the program read before. A failure empties it, so a caller
    // that ignores the result gets nothing rather than the wrong program.
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(m.getPresetContent(4, 9, data, nullptr));
    EXPECT_TRUE(data.empty());
    // Damage in the last record does not hide the sound one before it: program 4 can still be
    // loaded from the file that refuses program 9.
    EXPECT_TRUE(m.getPresetContent(4, 4, data, nullptr));
    EXPECT_FALSE(m.getPresetContent(-1, 4, data, nullptr));
    EXPECT_FALSE(m.getPresetContent(12, 4, data, nullptr));
}

// ---------------------------------------------------------------- the cache

TEST_F(PresetManager, CacheListsValidBanksInIdOrder)
{
    // The program with index 2 comes first in the file and has an empty name. Both matter below:
    // the list keeps the file's order, and an empty name must differ from a missing program.
    folder.writeBank(8, bankBytes(8, "eight", {{2, "", "x"}, {0, "zero", "y"}}));
    folder.writeBank(1, bankBytes(1, "one", {}));
    folder.writeBank(3, bankBytes(3, "three", {{5, "five", "z"}}));
    // Version 1 is not readable, so this bank is left out of the list, though its file goes on
    // occupying id 5.
    folder.writeBank(5, bankBytes(5, "old", {}, 1));
    // Only "<id>.bank" names a bank, for ids 0 to 255; a link to a bank is one.
    folder.writeBank(255, bankBytes(255, "last", {}));
    // Near misses of a bank's name: a leading zero, capitals, a further suffix, a sign, and an id
    // one past 255. A loose number parser would accept some of them and then list two files under
    // one id, or a bank it cannot find again by its id.
    for (const char* name : {"07.bank", "2.BANK", "4.bank.old", "+6.bank", "256.bank"})
        qvxTest::writeFile(folder.banks() + "/" + name, bankBytes(7, "not a bank's name", {}));
    // The link's target says id 3 in its header, yet the bank is listed as 9, after the name of
    // the link.
    ASSERT_EQ(symlink(folder.bank(3).c_str(), folder.bank(9).c_str()), 0);
    qvxPresetManager m(0);
    EXPECT_EQ(bankIds(m), (std::vector<int32_t>{1, 3, 8, 9, 255}));
    EXPECT_EQ(m.getCachedBankNames()[1].name, "three");
    // The value is the first bank in the list, not the first free id, which would be 0 here.
    EXPECT_EQ(m.getFirstAvailableBankID(), 1);
    EXPECT_FALSE(m.checkBankID(2));
    EXPECT_FALSE(m.checkBankID(-1));
    EXPECT_FALSE(m.checkBankID(5));
    EXPECT_EQ(indices(m, 8), (std::vector<int32_t>{2, 0}));   // file order
    EXPECT_EQ(m.getPresetName(8, 2), "");
    EXPECT_EQ(m.getPresetName(8, 0), "zero");
    // A missing program gives the placeholder, while program 2, which exists without a name, gives
    // the empty string.
    EXPECT_EQ(m.getPresetName(8, 1), "<EMPTY>");
    EXPECT_EQ(m.getPresetsInBank(8), 2);
    EXPECT_EQ(m.getPresetsInBank(2), 0);
    EXPECT_TRUE(m.getCachedPresetNames(2).empty());
    // The outdated bank's id stays taken.
    EXPECT_EQ(m.newBank(), 0);
    // Ids 1, 3 and 5 are occupied, so the new banks go 0, 2, 4, 6. Taking 5 would overwrite the
    // outdated bank, which is on disk but not in the list.
    EXPECT_EQ(m.newBank(), 2);
    EXPECT_EQ(m.newBank(), 4);
    EXPECT_EQ(m.newBank(), 6);
}

TEST_F(PresetManager, WithNoBankThereIsNoFirstBankAndNothingToDelete)
{
    qvxPresetManager m(0);
    EXPECT_EQ(m.getFirstAvailableBankID(), -1);
    // Deleting the last bank normally leaves an empty one in its place, but with no bank there is
    // nothing to replace, and no file may appear.
    EXPECT_EQ(m.deleteBank(0), -1);
    EXPECT_TRUE(folder.bankFolder().empty());
}

TEST_F(PresetManager, NewBankCreatesTheBankFolderAndRefusesWhenEveryIdIsTaken)
{
    // The folder itself is missing, so newBank has to make it before it can write bank 0.
    std::filesystem::remove_all(folder.banks());
    qvxPresetManager m(0);
    EXPECT_EQ(m.newBank(), 0);
    // Empty files are no readable banks, but they hold their ids. The search for a free id must
    // therefore look at the files and not at the list, which has one bank.
    for (int id = 1; id <= 255; ++id)
        qvxTest::writeFile(folder.bank(id), "");
    Messages::texts().clear();
    EXPECT_EQ(m.newBank(), -1);
    // The source is the sound bank 0, so the lack of a free id is the one reason left to refuse
    // the import.
    EXPECT_EQ(m.importBank(folder.bank(0)), -1);
    EXPECT_EQ(Messages::texts(),
              (std::vector<std::string>{
                  "No new bank was made: all 256 bank numbers are in use.\nDelete a bank you no longer need first.",
                  "The bank was not imported: all 256 bank numbers are in use.\nDelete a bank you no longer need "
                  "first."}));
}

// Where a write fails, the player is told what was not done, which file and
// why, and every bank on disk and in the lists stays as it was: on a full
// disk, and where a file stands in place of the bank folder.
TEST_F(PresetManager, EveryFailedWriteSaysWhatAndWhereAndChangesNothing)
{
    // The file is 1032 + 520 + 700 + 520 + 90 = 2862 bytes. The smallest write among the cases, an
    // empty bank, is still 1032 bytes, so a limit of 600 stops each of them partway.
    const Bytes old = bankBytes(0, "kept", {{0, "zero", pattern(700, 1)}, {2, "two", pattern(90, 2)}});
    const Bytes data = pattern(500, 3);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    struct Case {
        const char* what;
        int32_t bankNamed;   // the file the message names
        std::function<bool(qvxPresetManager&)> fails;
    };
    const Case cases[] = {
        {"The program was not saved", 0,
         [&](qvxPresetManager& m) { return m.savePresetToBank("", 0, "one", 1, bytes, int32_t(data.size())) == -1; }},
        {"The program was not deleted", 0,
         [](qvxPresetManager& m) { return m.savePresetToBank("", 0, "", 2, nullptr, 0) == -1; }},
        {"The bank was not renamed", 0, [](qvxPresetManager& m) { return !m.renameBank(0, "renamed"); }},
        {"No new bank was made", 1, [](qvxPresetManager& m) { return m.newBank() == -1; }},
        {"The bank was not imported", 1,
         [this](qvxPresetManager& m) { return m.importBank(folder.bank(0)) == -1; }},
        {"The bank was not emptied", 0, [](qvxPresetManager& m) { return m.deleteBank(0) == -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeBank(0, old);
        // A new manager in each pass reads the bank just restored, so no case depends on what the
        // one before it left in the cache.
        qvxPresetManager m(0);
        Messages::texts().clear();
        bool failed;
        {
            // The limit is held in a scope of its own. It has to end before the next pass writes
            // the 2862-byte bank again.
            FileSizeLimit full(600);
            failed = c.fails(m);
        }
        EXPECT_TRUE(failed);
        ASSERT_EQ(Messages::texts().size(), 1u);
        // The system's error text comes from the write itself. Cleaning up the unfinished copy
        // must not replace the error number before the message is made.
        EXPECT_EQ(Messages::texts()[0], std::string(c.what) + ":\nthe bank file\n" + folder.bank(c.bankNamed) +
                                            "\ncould not be written (" + std::strerror(EFBIG) +
                                            ").\n\nThe bank is kept as it was.");
        EXPECT_EQ(folder.readBank(0), old);
        // The folder holds the bank alone: the unfinished copy is gone, and the cases that aimed
        // at bank 1 left no file there.
        EXPECT_EQ(folder.bankFolder(), std::vector<std::string>{"0.bank"});
        // The cache must not run ahead of the disk. It may take over the new name or program only
        // once the write has succeeded.
        EXPECT_EQ(bankIds(m), std::vector<int32_t>{0});
        EXPECT_EQ(m.getCachedBankNames().front().name, "kept");
        EXPECT_EQ(indices(m, 0), (std::vector<int32_t>{0, 2}));
    }

    // A file where the bank folder should be: root's rights do not help.
    std::filesystem::remove_all(folder.banks());
    qvxTest::writeFile(folder.banks(), "not a folder");
    qvxPresetManager m(0);
    Messages::texts().clear();
    EXPECT_EQ(m.newBank(), -1);
    ASSERT_EQ(Messages::texts().size(), 1u);
    EXPECT_EQ(Messages::texts()[0], "No new bank was made:\nthe bank file\n" + folder.bank(0) +
                                        "\ncould not be written (" + std::strerror(ENOTDIR) +
                                        ").\n\nThe bank is kept as it was.");
    EXPECT_TRUE(m.getCachedBankNames().empty());
    // The file in the folder's place must not be removed to make way for a bank folder.
    EXPECT_EQ(qvxTest::readFile(folder.banks()), "not a folder");
}

// A program is loaded by its index, so the list shows each index of 0..127
// once: a second program under an index, or one outside the range, is left
// out of the list (and so can never be chosen and fail to load) but stays in
// the file through every rewrite.
TEST_F(PresetManager, ProgramsThatShareAnIndexOrLieOutsideTheRangeAreNotListed)
{
    // Five records, of which two can be listed: the first under index 1 and the one under 3. The
    // second under 1 is a duplicate, and 128 and -1 lie just outside the range on either side.
    folder.writeBank(4, bankBytes(4, "mixed",
                                  {{1, "first", "one"}, {1, "second", "two"}, {128, "high", "hi"}, {-1, "low", "lo"},
                                   {3, "third", "three"}}));
    qvxPresetManager m(0);
    EXPECT_EQ(indices(m, 4), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(m.getPresetName(4, 1), "first");
    EXPECT_EQ(m.getPresetsInBank(4), 2);
    // Loading by index 1 must give "one", the data of the record the list names "first". If list
    // and loader chose different duplicates, the player would get another program than the one
    // picked.
    for (const auto& [index, content] : {std::pair{1, "one"}, {3, "three"}}) {
        std::vector<uint8_t> data;
        ASSERT_TRUE(m.getPresetContent(4, index, data, nullptr));
        EXPECT_EQ(Bytes(data.begin(), data.end()), content);
    }

    // Found by its bytes only where the list shows it.
    const auto find = [&m](const char* data) {
        return m.findProgram(reinterpret_cast<const uint8_t*>(data), int32_t(std::strlen(data)), -1);
    };
    EXPECT_EQ(find("three"), std::make_pair(4, 3));
    EXPECT_EQ(find("one"), std::make_pair(4, 1));
    // "two", "hi" and "lo" are in the file but not listed. "thre" is the start of a listed
    // program's data, so a match needs equal length as well as equal bytes.
    for (const char* unlisted : {"two", "hi", "lo", "thre"})
        EXPECT_EQ(find(unlisted), std::make_pair(-1, -1)) << unlisted;

    // Index 0 is the lowest free one in the range, so the record with index -1 has no part in the
    // choice.
    EXPECT_EQ(m.savePresetToBank("", 4, "new", -1, reinterpret_cast<const uint8_t*>("n"), 1), 0);
    EXPECT_EQ(indices(m, 4), (std::vector<int32_t>{0, 1, 3}));
    qvxBankHeader header;
    qvxBankPresetList records;
    ASSERT_TRUE(m.readBank(folder.bank(4), header, &records));
    std::vector<std::string> kept;
    for (const qvxBankPreset& r : records)
        kept.push_back(qvxStringFromFixedBuffer(r.head.name, QVX_BANK_NAME_SIZE));
    // The rewrite sorts by index, -1, 0, 1, 1, 3, 128, and keeps records with equal indices in
    // their old order. If "second" moved before "first", the list would show the other duplicate
    // after a save.
    EXPECT_EQ(kept, (std::vector<std::string>{"low", "new", "first", "second", "third", "high"}));
}

// A write killed between its copy and the rename leaves the copy; the next
// start removes those whose writer is gone, and no other file.
TEST_F(PresetManager, HalfWrittenCopiesOfWritersThatAreGoneGoAtStart)
{
    // A child that exits at once gives a process id that was real and is no longer in use. _exit
    // skips the exit handlers and the flushing of output buffers copied from the test process.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    // Until it is waited for, an ended child remains as a zombie and its process id still exists,
    // so the copies below would not yet count as left by a writer that is gone.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    const Bytes bank = bankBytes(3, "kept", {{0, "zero", "a"}});
    folder.writeBank(3, bank);
    // A copy is named after its bank file, then ".tmp", the writer's process id, a dot and a
    // number. Both the id and the number may have several digits, and bank 17 need not exist for
    // its copy to be removed.
    const std::vector<std::string> stale = {"3.bank.tmp" + dead + ".0", "17.bank.tmp" + dead + ".12"};
    const std::vector<std::string> kept = {
        "3.bank",
        "3.bank.tmp" + alive + ".4",   // a writer still running
        "3.bank.tmp" + dead,           // not a copy's name
        "x.bank.tmp" + dead + ".1",
        "3.bank.tmp" + dead + ".1x",
        "notes.txt",
    };
    for (const std::string& name : stale)
        qvxTest::writeFile(folder.banks() + "/" + name, "half");
    for (const std::string& name : kept)
        if (name != "3.bank")
            qvxTest::writeFile(folder.banks() + "/" + name, "other");
    // The same writer's copies of the data folder's own files.
    const std::vector<std::string> staleData = {"live_preset.dat.tmp" + dead + ".0",
                                                "preferences.dat.tmp" + dead + ".3", "options.ini.tmp" + dead + ".1"};
    const std::vector<std::string> keptData = {
        "banks",
        "live_preset.dat",
        "live_preset.dat.tmp" + alive + ".2",   // a writer still running
        "Session.htm.tmp" + dead + ".1",        // not a file this writer serves
        "options.ini.tmp" + dead,
        "registry.ini",   // the test's own
    };
    for (const std::string& name : staleData)
        qvxTest::writeFile(folder.file(name), "half");
    for (const std::string& name : keptData)
        if (name != "banks" && name != "registry.ini")
            qvxTest::writeFile(folder.file(name), "other");
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    const auto dataFolder = [this] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The constructor does the clearing, so the files have to be in place before this line.
    qvxPresetManager m(0);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.bankFolder(), expected);
    EXPECT_EQ(folder.readBank(3), bank);
    EXPECT_EQ(bankIds(m), std::vector<int32_t>{3});
    std::vector<std::string> expectedData = keptData;
    std::sort(expectedData.begin(), expectedData.end());
    EXPECT_EQ(dataFolder(), expectedData);
}

// ---------------------------------------------------------------- saving

TEST_F(PresetManager, SavePresetToBank)
{
    const uint8_t data[] = {9, 8, 7};
    qvxPresetManager m(0);
    // The manager was built on an empty folder, hence the buildCache below. The records lie out of
    // order, 3, 0, 1, so the first save has to find the gap at 2 and sort the file as well.
    folder.writeBank(0, bankBytes(0, "b", {{3, "three", "c"}, {0, "zero", "a"}, {1, "one", "b"}}));
    m.buildCache();

    // A free index fills the first gap; the file is sorted.
    EXPECT_EQ(m.savePresetToBank("", 0, "new", -1, data, 3), 2);
    EXPECT_EQ(folder.readBank(0), bankBytes(0, "b", {{0, "zero", "a"}, {1, "one", "b"}, {2, "new", "\x09\x08\x07"},
                                                     {3, "three", "c"}}));
    EXPECT_EQ(indices(m, 0), (std::vector<int32_t>{0, 1, 2, 3}));

    // Replacing keeps the place; an empty name replaces the old one.
    EXPECT_EQ(m.savePresetToBank("", 0, "", 1, data, 2), 1);
    EXPECT_EQ(m.getPresetName(0, 1), "");

    // No data deletes; a bank name renames. Deleting what is not there rewrites the file unchanged.
    EXPECT_EQ(m.savePresetToBank("renamed", 0, "", 3, nullptr, 0), 3);
    EXPECT_EQ(m.getCachedBankNames().front().name, "renamed");
    EXPECT_EQ(indices(m, 0), (std::vector<int32_t>{0, 1, 2}));
    const Bytes before = folder.readBank(0);
    // The result is the index asked for, even though no program 5 exists, so callers cannot tell
    // from it whether something was removed.
    EXPECT_EQ(m.savePresetToBank("", 0, "", 5, nullptr, 0), 5);
    EXPECT_EQ(folder.readBank(0), before);

    // Refused without a write: a missing bank, an index beyond 127, a negative size.
    EXPECT_EQ(m.savePresetToBank("", 7, "x", 0, data, 3), -1);
    EXPECT_FALSE(qvxTest::fileExists(folder.bank(7)));
    EXPECT_EQ(m.savePresetToBank("", 0, "x", 128, data, 3), -1);
    EXPECT_EQ(m.savePresetToBank("", 0, "x", 4, data, -3), -1);
    EXPECT_EQ(folder.readBank(0), before);
    // These refusals give -1 without a box, unlike a full, damaged or factory bank or a failed
    // write.
    EXPECT_TRUE(Messages::texts().empty());
}

TEST_F(PresetManager, RenameBankChangesTheNameFieldAndNoOtherByte)
{
    // Program names with bytes past their end that a rewrite must carry.
    Bytes odd = bankBytes(0, "old", {{0, "zero", pattern(40, 1)}, {5, "five", "x"}});
    // Byte 300 of the first record's name field. "zero" fills 16 bytes, so this one lies beyond
    // the text, and decoding the name and encoding it again would lose it.
    odd[1032 + 4 + 300] = '\x7f';
    odd[520 + 17] = '\x01';   // a reserved byte of the header
    folder.writeBank(0, odd);
    qvxPresetManager m(0);
    EXPECT_TRUE(m.renameBank(0, "Rhythm guitar"));
    const Bytes after = folder.readBank(0);
    ASSERT_EQ(after.size(), odd.size());
    EXPECT_EQ(after.substr(0, 8), odd.substr(0, 8));
    EXPECT_EQ(after.substr(8, 512), nameField("Rhythm guitar"));
    // Everything after the header's name field is compared, which takes in both odd bytes, the
    // reserved one at 537 and the one in the name field at 1336.
    EXPECT_EQ(after.substr(520), odd.substr(520));
    EXPECT_EQ(m.getCachedBankNames().front().name, "Rhythm guitar");
    EXPECT_EQ(indices(m, 0), (std::vector<int32_t>{0, 5}));

    // Refused, file untouched: an empty name, a missing bank, a damaged one.
    EXPECT_FALSE(m.renameBank(0, ""));
    EXPECT_FALSE(m.renameBank(3, "x"));
    EXPECT_FALSE(qvxTest::fileExists(folder.bank(3)));
    EXPECT_EQ(folder.readBank(0), after);
    EXPECT_TRUE(Messages::texts().empty());
    Bytes damaged = after;
    // This drops the single data byte of program 5. The bank still reads as its sound front and
    // stays listed, so the rename must check for damage itself: rewriting the front would lose
    // program 5.
    damaged.resize(damaged.size() - 1);
    folder.writeBank(0, damaged);
    m.buildCache();
    EXPECT_FALSE(m.renameBank(0, "y"));
    EXPECT_EQ(folder.readBank(0), damaged);
    ASSERT_EQ(Messages::texts().size(), 1u);
    EXPECT_EQ(Messages::texts()[0], "Bank 0 is damaged, so it was not renamed.\nThe bank file is left as it is.");

    // A factory bank keeps its name.
    qvxPresetManager factory(1);
    // The file is still damaged at this point, so the text also shows that the factory check comes
    // before the damage check.
    EXPECT_FALSE(factory.renameBank(0, "z"));
    EXPECT_EQ(Messages::texts().back(), "The bank you tried to rename is a factory bank,\nand cannot be changed.\n"
                                        "Only a bank you have created yourself can be renamed.");
    EXPECT_EQ(folder.readBank(0), damaged);
}

TEST_F(PresetManager, AFullBankRefusesANewProgramAndStaysUntouched)
{
    std::vector<Program> full;
    for (int i = 0; i < 128; ++i)
        full.push_back({i, "p", "d"});
    folder.writeBank(0, bankBytes(0, "full", full));
    // A hand-made bank of 128 records with a duplicate index has a free index
    // but no room: a 129th record would be lost on the next read.
    full[5].index = 4;
    folder.writeBank(1, bankBytes(1, "dup", full));
    const Bytes before0 = folder.readBank(0);
    const Bytes before1 = folder.readBank(1);
    qvxPresetManager m(0);
    const uint8_t data[] = {1};
    // Each refusal says why, naming the bank.
    for (int32_t bank : {0, 1}) {
        Messages::texts().clear();
        EXPECT_EQ(m.savePresetToBank("", bank, "x", -1, data, 1), -1);
        EXPECT_EQ(Messages::texts(), std::vector<std::string>{"The program was not saved:\nbank " +
                                                              std::to_string(bank) +
                                                              " is full, it holds 128 programs.\n\n"
                                                              "Delete a program of it first, or choose another bank."});
    }
    EXPECT_EQ(folder.readBank(0), before0);
    EXPECT_EQ(folder.readBank(1), before1);
    Messages::texts().clear();
    // Replacing index 127 keeps the count at 128, so a full bank must not be refused before it is
    // known whether the index exists.
    EXPECT_EQ(m.savePresetToBank("", 0, "x", 127, data, 1), 127);   // replacing still works
    EXPECT_TRUE(Messages::texts().empty());
}

TEST_F(PresetManager, ADamagedBankRefusesTheSaveWithItsMessageAndKeepsEveryByte)
{
    // Each bank reads as its sound front; a rewrite would drop what follows.
    const Bytes whole = bankBytes(0, "b", {{0, "a", "xy"}, {1, "b", pattern(50, 1)}, {2, "c", "z"}});
    Bytes runsPast = whole;   // the last record's data ends early
    runsPast.resize(runsPast.size() - 1);
    Bytes negative = whole;   // the second record's size is negative
    // The second record starts after the header and a first record with 2 bytes of data, at 1554.
    // Its size field is 516 further on, at 2070, and four 0xff bytes there read as -1.
    const size_t second = 1032 + 520 + 2;
    negative.replace(second + 516, 4, Bytes("\xff\xff\xff\xff", 4));
    Bytes tornHead = whole;   // half a record head after the last record
    tornHead += programRecord({3, "d", "w"}).substr(0, 300);
    const uint8_t data[] = {1, 2, 3};
    for (const Bytes& damaged : {runsPast, negative, tornHead}) {
        folder.writeBank(0, damaged);
        qvxPresetManager m(0);
        Messages::texts().clear();
        EXPECT_EQ(m.savePresetToBank("", 0, "new", -1, data, 3), -1);
        // A delete rewrites the file just as a save does, so it is refused too. It adds the second
        // of the two messages counted below.
        EXPECT_EQ(m.savePresetToBank("", 0, "", 0, nullptr, 0), -1);
        EXPECT_EQ(folder.readBank(0), damaged);
        ASSERT_EQ(Messages::texts().size(), 2u);
        EXPECT_NE(Messages::texts()[0].find("Bank 0 is damaged, so the program was not saved."), std::string::npos);
    }
    // The whole bank still saves.
    folder.writeBank(0, whole);
    qvxPresetManager m(0);
    EXPECT_EQ(m.savePresetToBank("", 0, "new", -1, data, 3), 3);
}

TEST_F(PresetManager, FactoryBanksAreRefusedWithTheirMessage)
{
    folder.writeBank(0, bankBytes(0, "factory", {{0, "p", "d"}}));
    folder.writeBank(1, bankBytes(1, "user", {}));
    const Bytes before = folder.readBank(0);
    {
        qvxPresetManager m(1);
        const uint8_t data[] = {1};
        EXPECT_EQ(m.savePresetToBank("", 0, "x", 1, data, 1), -1);
        EXPECT_EQ(m.savePresetToBank("", 0, "", 0, nullptr, 0), -1);
        EXPECT_EQ(m.deleteBank(0), -1);
        EXPECT_EQ(m.deleteBank(-1), -1);
        // Asking whether a bank is writable is not silent: the refusal for bank 0 shows the
        // factory message, the last of the five expected below. The call for bank 1 adds none.
        EXPECT_FALSE(m.isBankWritable(0));
        EXPECT_TRUE(m.isBankWritable(1));
        EXPECT_EQ(m.newBank(), 2);
        // A factory bank may serve as the source of an import, because it is only read. The copy
        // gets the free id 3 and can be changed like a user's bank.
        EXPECT_EQ(m.importBank(folder.bank(0)), 3);
    }
    // Each refusal in the words of what was refused.
    EXPECT_EQ(Messages::texts(),
              (std::vector<std::string>{
                  kFactoryBankMessage,
                  "The program you tried to delete is in a factory bank,\nwhich cannot be changed.\n"
                  "Only the programs of a bank you have created yourself can be deleted.",
                  "The bank you tried to delete is a factory bank,\nand cannot be deleted.\n"
                  "Only a bank you have created yourself can be deleted.",
                  "No bank is selected, so none was deleted.",
                  kFactoryBankMessage}));
    EXPECT_EQ(folder.readBank(0), before);

    qvxPresetManager m(0);
    // Installing again starts an empty list, so the count of three below covers the calls with -1
    // and not the five texts checked above. A manager without factory banks still refuses -1, with
    // a box each time.
    Messages::install();
    const uint8_t data[] = {1};
    EXPECT_EQ(m.savePresetToBank("", -1, "x", 0, data, 1), -1);
    EXPECT_EQ(m.deleteBank(-1), -1);
    EXPECT_FALSE(m.isBankWritable(-1));
    EXPECT_EQ(Messages::texts().size(), 3u);
}

TEST_F(PresetManager, ThreadsSavingAtOnceEachGetTheirOwnProgram)
{
    qvxPresetManager m(0);
    ASSERT_EQ(m.newBank(), 0);
    std::vector<std::thread> threads;
    // One list for each thread, made before the threads start, so they share the manager and no
    // container of the test.
    std::vector<std::vector<int32_t>> got(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&m, &got, t] {
            const uint8_t data[] = {uint8_t(t)};
            for (int k = 0; k < 8; ++k)
                got[size_t(t)].push_back(m.savePresetToBank("", 0, "t", -1, data, 1));
        });
    for (std::thread& t : threads)
        t.join();
    std::vector<int32_t> all;
    for (const auto& g : got)
        all.insert(all.end(), g.begin(), g.end());
    std::sort(all.begin(), all.end());
    std::vector<int32_t> expected(32);
    for (int i = 0; i < 32; ++i)
        expected[size_t(i)] = i;
    // Choosing a free index and writing the bank have to be one step under a lock. If two threads
    // read the same bank state, they would both get one index and the later write would drop the
    // other's program. The 4 * 8 results, sorted, must be 0 to 31 without a gap or repeat.
    EXPECT_EQ(all, expected);
    EXPECT_EQ(m.getPresetsInBank(0), 32);
}

// ---------------------------------------------------------------- failed writes

TEST_F(PresetManager, ABankSurvivesAWriteThatFailsAtAnyByte)
{
    const Bytes old = bankBytes(0, "kept", {{0, "zero", pattern(700, 1)}, {2, "two", pattern(90, 2)}});
    folder.writeBank(0, old);
    qvxPresetManager m(0);
    const Bytes data = pattern(500, 3);
    // The changed bank needs 2862 + 520 + 500 = 3882 bytes. The new bank name adds nothing, since
    // its field has a fixed size.
    const size_t newSize = old.size() + 520 + data.size();
    // Limits up to 1100 go byte by byte, through the header and into the first record's head. From
    // there steps of 37 keep the run short while still landing at varied places in heads and data,
    // the last at 3875.
    for (size_t limit = 0; limit < newSize; limit += (limit < 1100 ? 1 : 37)) {
        int32_t result;
        {
            FileSizeLimit full(limit);
            result = m.savePresetToBank("other", 0, "one", 1, reinterpret_cast<const uint8_t*>(data.data()),
                                        int32_t(data.size()));
        }
        ASSERT_EQ(result, -1) << limit;
        // The old file must be whole after each failure, which requires writing to a copy and
        // renaming it over the bank once it is complete.
        ASSERT_EQ(folder.readBank(0), old) << limit;
        ASSERT_EQ(folder.bankFolder(), std::vector<std::string>{"0.bank"}) << limit;
    }
    EXPECT_EQ(m.getCachedBankNames().front().name, "kept");
    EXPECT_EQ(indices(m, 0), (std::vector<int32_t>{0, 2}));
    {
        // A limit of exactly the new size lets the same call succeed. This shows that the limit
        // caused the failures above and that the manager is still usable after them.
        FileSizeLimit roomy(newSize);
        EXPECT_EQ(m.savePresetToBank("other", 0, "one", 1, reinterpret_cast<const uint8_t*>(data.data()),
                                     int32_t(data.size())),
                  1);
    }
    EXPECT_EQ(folder.readBank(0).size(), newSize);

    // New banks, emptied banks and imports fail the same way, leaving no bank behind.
    {
        // Even an empty bank needs 1032 bytes, so 100 stops both calls. Reading the import's
        // source is not affected by a limit on file size.
        FileSizeLimit full(100);
        EXPECT_EQ(m.newBank(), -1);
        EXPECT_EQ(m.importBank(folder.bank(0)), -1);
    }
    EXPECT_EQ(folder.bankFolder(), std::vector<std::string>{"0.bank"});
    EXPECT_EQ(bankIds(m), std::vector<int32_t>{0});
}

// ---------------------------------------------------------------- deleting banks

TEST_F(PresetManager, DeleteBankRemovesThatBankOnly)
{
    for (int id : {1, 3, 8})
        folder.writeBank(id, bankBytes(id, "b", {{0, "p", "d"}}));
    qvxPresetManager m(0);
    // The result is the first bank that remains, for the caller to select next: 1 after deleting 3
    // from 1, 3 and 8, and 8 after deleting 1.
    EXPECT_EQ(m.deleteBank(3), 1);
    EXPECT_EQ(folder.bankFolder(), (std::vector<std::string>{"1.bank", "8.bank"}));
    EXPECT_EQ(bankIds(m), (std::vector<int32_t>{1, 8}));
    // An id without a file changes nothing.
    EXPECT_EQ(m.deleteBank(5), 1);
    EXPECT_EQ(folder.bankFolder(), (std::vector<std::string>{"1.bank", "8.bank"}));
    EXPECT_EQ(m.deleteBank(1), 8);

    // The last bank is emptied, not removed, and only when it is the one asked for.
    const Bytes last = folder.readBank(8);
    // One bank is left and another id is asked for. Emptying whatever remains would wipe bank 8,
    // so the id has to match first.
    EXPECT_EQ(m.deleteBank(5), 8);
    EXPECT_EQ(folder.readBank(8), last);
    EXPECT_EQ(m.deleteBank(8), 8);
    // The emptied bank keeps its id but loses its old name along with its programs, so it equals
    // what newBank writes.
    EXPECT_EQ(folder.readBank(8), bankBytes(8, "Empty bank", {}));
    EXPECT_EQ(m.getPresetsInBank(8), 0);
}

TEST_F(PresetManager, DeletingTheLastBankWhenItIsUnreadableLeavesAnEmptyBank)
{
    // The file is too short to be a bank, so it is not in the list, but it counts as the last bank
    // file. Deleting it replaces it with an empty bank and so leaves the player one that works.
    folder.writeBank(5, "rubbish");
    qvxPresetManager m(0);
    EXPECT_EQ(m.deleteBank(5), 5);
    EXPECT_EQ(folder.readBank(5), bankBytes(5, "Empty bank", {}));
    EXPECT_TRUE(m.checkBankID(5));
}

// ---------------------------------------------------------------- export and import

TEST_F(PresetManager, ExportedBankIsTheFileAndImportingItChangesOnlyTheId)
{
    folder.writeBank(0, bankBytes(0, "zero", {}));
    const Bytes original = bankBytes(4, "Live", {{3, "Clean", pattern(40, 3)}, {1, "Drive", pattern(60, 1)}});
    Bytes withReserved = original;
    // Offset 600 lies in the reserved half of the header, 520 to 1031.
    withReserved[600] = 'R';   // carried unchanged
    folder.writeBank(4, withReserved);
    qvxPresetManager m(0);
    const std::string out = folder.file("Live.bank");
    // The target already exists, and its old content must be replaced entirely.
    qvxTest::writeFile(out, "an older export");
    ASSERT_TRUE(m.exportBank(4, out));
    EXPECT_EQ(qvxTest::readFile(out), withReserved);
    EXPECT_FALSE(m.exportBank(9, folder.file("none.bank")));
    EXPECT_FALSE(qvxTest::fileExists(folder.file("none.bank")));

    EXPECT_EQ(m.importBank(out), 1);
    Bytes expected = withReserved;
    // The id field at offset 4 is little-endian. Ids 0 and 4 are taken, so the copy becomes bank 1
    // and its first id byte changes from 4 to 1.
    expected.replace(4, 4, Bytes("\x01\x00\x00\x00", 4));
    EXPECT_EQ(folder.readBank(1), expected);
    // An import does not sort the records as a save does.
    EXPECT_EQ(indices(m, 1), (std::vector<int32_t>{3, 1}));   // source order
    EXPECT_EQ(m.getCachedBankNames()[1].name, "Live");
}

TEST_F(PresetManager, ImportBankRefusesWhatIsNoBankAndWritesNothing)
{
    folder.writeBank(0, bankBytes(0, "zero", {}));
    qvxPresetManager m(0);
    const std::string v1 = folder.file("old.bank");
    qvxTest::writeFile(v1, bankBytes(0, "old", {{0, "a", "b"}}, 1));
    EXPECT_EQ(m.importBank(v1), -1);
    EXPECT_EQ(m.importBank(folder.file("missing.bank")), -1);
    EXPECT_EQ(folder.bankFolder(), std::vector<std::string>{"0.bank"});

    // A damaged source brings the records before the damage.
    Bytes damaged = bankBytes(9, "d", {{0, "a", "xy"}, {1, "b", pattern(50, 1)}});
    // The second record claims 50 bytes and has 45 left, so the import takes the first record
    // alone. A save into a damaged bank is refused, but here the source file is not rewritten and
    // loses nothing.
    damaged.resize(damaged.size() - 5);
    const std::string d = folder.file("damaged.bank");
    qvxTest::writeFile(d, damaged);
    EXPECT_EQ(m.importBank(d), 1);
    EXPECT_EQ(folder.readBank(1), bankBytes(1, "d", {{0, "a", "xy"}}));
}

TEST_F(PresetManager, ProgramsOfABankAreExportedUnderSafeNamesInsideTheChosenFolder)
{
    // Names with path separators, a tab and runs of dots, one of the full 127 characters, and
    // indices of one and three digits.
    folder.writeBank(0, bankBytes(0, "b", {{7, "Clean", "c"},
                                           {100, "Lead", "l"},
                                           {3, "../../escape", "e"},
                                           {4, "a/b\\c", "s"},
                                           {5, "tab\there", "t"},
                                           {6, "Vol. 2...", "v"},
                                           {8, std::string(127, 'x'), "x"}}));
    folder.writeBank(1, bankBytes(1, "empty", {}));
    const std::string out = folder.file("out");
    std::filesystem::create_directory(out);
    qvxPresetManager m(0);
    // A bank without programs is a success with no files, not an error.
    EXPECT_TRUE(m.exportPresetsInBank(1, out + "/Empty_", "Tvqprogram"));
    EXPECT_TRUE(std::filesystem::is_empty(out));

    EXPECT_TRUE(m.exportPresetsInBank(0, out + "/Live_", "Tvqprogram"));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The prefix is followed by the index, with at least two digits, and the cleaned name.
    // "../../escape" turns into six underscores and "escape", one for each dot or slash. In "Vol.
    // 2..." the single dot stays and the run of three is replaced.
    EXPECT_EQ(names, (std::vector<std::string>{"Live_03_______escape.Tvqprogram", "Live_04_a_b_c.Tvqprogram",
                                               "Live_05_tab_here.Tvqprogram", "Live_06_Vol. 2___.Tvqprogram",
                                               "Live_07_Clean.Tvqprogram",
                                               "Live_08_" + std::string(127, 'x') + ".Tvqprogram",
                                               "Live_100_Lead.Tvqprogram"}));
    const Bytes clean = qvxTest::readFile(out + "/Live_07_Clean.Tvqprogram");
    EXPECT_EQ(getLE32(clean, 0), 1);
    EXPECT_EQ(clean.substr(520), "c");
    EXPECT_FALSE(qvxTest::fileExists(folder.path() + "/escape.Tvqprogram"));
}

// The function works on strings alone, so this test needs neither the data folder nor the
// presenter.
TEST(SafeFileNamePart, CutsLongNamesAtACharacterBoundary)
{
    EXPECT_EQ(qvxSafeFileNamePart("abcdef", 4), "abcd");
    // The limit counts bytes. Three bytes would end in the middle of é, so the whole character is
    // dropped and two bytes remain. The literal is split because a hex escape would otherwise take
    // the following "cd" as more digits.
    EXPECT_EQ(qvxSafeFileNamePart("ab\xc3\xa9" "cd", 3), "ab");   // é is two bytes
    EXPECT_EQ(qvxSafeFileNamePart("a..b.c", 10), "a__b.c");
    EXPECT_EQ(qvxSafeFileNamePart("..", 10), "__");
}

// ---------------------------------------------------------------- the shared instance

TEST_F(PresetManager, OneSharedInstanceCountedByItsUsers)
{
    // The count is compared with its value at the start, since the instance is shared by the whole
    // process and may already have users.
    const int32_t before = qvxPresetManagerReferences();
    qvxPresetManager* a = createPresetManager(0);
    qvxPresetManager* b = createPresetManager(5);   // the argument counts only at creation
    EXPECT_EQ(a, b);
    EXPECT_EQ(qvxPresetManagerReferences(), before + 2);
    releasePresetManager(a);
    EXPECT_EQ(qvxPresetManagerReferences(), before + 1);
    // Releasing null must not take away a reference that another user still holds.
    releasePresetManager(nullptr);
    EXPECT_EQ(qvxPresetManagerReferences(), before + 1);
    releasePresetManager(b);
    EXPECT_EQ(qvxPresetManagerReferences(), before);
    // The instance goes away with its last user. If others still held it, the call below would
    // return the old one, whose cache does not know the bank written here.
    if (before == 0) {
        // A new instance reads the disk anew.
        folder.writeBank(6, bankBytes(6, "six", {}));
        qvxPresetManager* c = createPresetManager(0);
        EXPECT_TRUE(c->checkBankID(6));
        releasePresetManager(c);
    }
}

}  // namespace
