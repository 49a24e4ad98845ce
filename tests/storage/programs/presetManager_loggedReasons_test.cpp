// The reasons the bank manager's boxes give while the session log is on, as
// a player runs it when support asks for the log: every scope the failed
// write leaves writes a row, and the box must still name the write's own
// error, not what the log's file calls left behind. The log's page is made
// a folder under it, so each of its rows fails with an error of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "base/message/qvxLog.h"
#include "storage/programs/qvxPresetManager.h"
#include "tests/engine/core/bankTestSupport.h"

using namespace qvxBankTest;

TEST(PresetManagerLogged, BoxesNameTheWritesOwnErrorWithTheSessionLogOn)
{
    DataFolder folder;
    Messages::install();
    ASSERT_TRUE(qvxStartSessionLog("reasons"));
    ASSERT_TRUE(qvxLogIsOn());
    std::filesystem::remove(folder.file("Session.htm"));
    std::filesystem::create_directory(folder.file("Session.htm"));

    // Programs larger than the file size limit, the log's page well below it.
    const Bytes big = pattern(60000, 1);
    const Bytes old = bankBytes(1, "kept", {{0, "zero", big}});
    const auto* bytes = reinterpret_cast<const uint8_t*>(big.data());
    struct Case {
        const char* what;
        int32_t bankNamed;   // the file the message names
        std::function<bool(qvxPresetManager&)> fails;
    };
    const Case cases[] = {
        {"The program was not saved", 1,
         [&](qvxPresetManager& m) { return m.savePresetToBank("", 1, "one", 1, bytes, int32_t(big.size())) == -1; }},
        {"The bank was not renamed", 1, [](qvxPresetManager& m) { return !m.renameBank(1, "renamed"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeBank(1, old);
        qvxPresetManager m(0);
        Messages::texts().clear();
        bool failed;
        {
            FileSizeLimit full(40000);
            failed = c.fails(m);
        }
        EXPECT_TRUE(failed);
        ASSERT_EQ(Messages::texts().size(), 1u);
        EXPECT_EQ(Messages::texts()[0], std::string(c.what) + ":\nthe bank file\n" + folder.bank(c.bankNamed) +
                                            "\ncould not be written (" + std::strerror(EFBIG) +
                                            ").\n\nThe bank is kept as it was.");
        EXPECT_EQ(folder.readBank(1), old);
    }

    // A file where the bank folder should be.
    std::filesystem::remove_all(folder.banks());
    qvxTest::writeFile(folder.banks(), "not a folder");
    qvxPresetManager m(0);
    Messages::texts().clear();
    EXPECT_EQ(m.newBank(), -1);
    ASSERT_EQ(Messages::texts().size(), 1u);
    EXPECT_NE(Messages::texts()[0].find(std::string("(") + std::strerror(ENOTDIR) + ")"), std::string::npos)
        << Messages::texts()[0];
    qvxStopSessionLog();
    qvxMessageSetPresenter(nullptr);
}
