// The headless file selector plays its scripted user by the selector's
// rules; an installed maker takes its place.
#include <gtest/gtest.h>

#include "storage/fileselector/qvxHeadlessFileSelector.h"
#include "tests/engine/core/bankTestSupport.h"

using qvxBankTest::Messages;
using Selector = qvxHeadlessFileSelector;

namespace {

// Plays a user who answers file dialogs from a queue, and checks which answers the selector
// accepts. This helper makes a selector through the factory, shows it for opening or saving, and
// returns its path, empty when cancelled. Answers and recorded requests are static and shared by
// all selectors, so they are set before the call, read after it, and cleared for each test.
std::string choose(bool open)
{
    std::unique_ptr<qvxFileSelectorInterface> s = qvxMakeFileSelector(nullptr, "File Selector");
    if (open)
        s->showOpen("/", "/home", {"bank"}, "Importing bank");
    else
        s->showSave("/", "/home", {"bank"}, "Exporting bank ID 3...");
    s->ShowModal();
    return s->getPath();
}

class HeadlessSelector : public ::testing::Test {
protected:
    void SetUp() override
    {
        Selector::clearAnswers();
        Selector::clearRequests();
        Messages::install();
        // Only this file is made; the other path stays free, so a save there has nothing to
        // overwrite.
        qvxTest::writeFile(existing, "x");
    }
    void TearDown() override { qvxMessageSetPresenter(nullptr); }

    // Declared before the two paths because their initializers use it.
    qvxTest::TempDir dir;
    const std::string existing = dir.file("there.bank");
    const std::string missing = dir.file("missing.bank");
};

}  // namespace

TEST_F(HeadlessSelector, OpenTakesTheFirstQueuedFileThatExists)
{
    Selector::queueAnswer(missing);
    Selector::queueAnswer(dir.path());   // a folder is no file
    Selector::queueAnswer(existing);
    EXPECT_EQ(choose(true), existing);
    // Skipped answers are used up too, so none of the three is left for this call.
    EXPECT_EQ(choose(true), "");   // nothing left: cancelled
    const auto asked = Selector::requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].open);
    EXPECT_EQ(asked[0].title, "File Selector");
    EXPECT_EQ(asked[0].rootFolder, "/");
    EXPECT_EQ(asked[0].startFolder, "/home");
    EXPECT_EQ(asked[0].extensions, std::vector<std::string>{"bank"});
    EXPECT_EQ(asked[0].caption, "Importing bank");
}

TEST_F(HeadlessSelector, SaveConfirmsAnExistingFile)
{
    Selector::queueAnswer(existing);
    Selector::queueAnswer(missing);
    EXPECT_EQ(choose(false), missing);   // No to "Overwrite file?"
    // Asked once, for the existing file; the missing one is taken without a question.
    EXPECT_EQ(Messages::texts(), std::vector<std::string>{"Overwrite file?"});

    // Replaces the presenter, so the same question now gets a Yes.
    Messages::install(QVX_MSG_YES);
    Selector::queueAnswer(existing);
    EXPECT_EQ(choose(false), existing);
    EXPECT_FALSE(Selector::requests().back().open);
}

TEST_F(HeadlessSelector, AnInstalledMakerTakesItsPlace)
{
    struct Fixed : qvxFileSelectorInterface {
        void showOpen(const std::string&, const std::string&, const std::vector<std::string>&,
                      const std::string&) override {}
        void showSave(const std::string&, const std::string&, const std::vector<std::string>&,
                      const std::string&) override {}
        int32_t ShowModal() override { return 0; }
        std::string getPath() override { return "/chosen"; }
    };
    // The selector made here belongs to the caller; choose() deletes it through its unique_ptr.
    qvxSetFileSelectorMaker([](qvxGUISink*, const std::string&) -> qvxFileSelectorInterface* { return new Fixed; });
    EXPECT_EQ(choose(true), "/chosen");
    // The maker is shared by the whole program, so it must be taken out again or later tests would
    // get it.
    qvxSetFileSelectorMaker(nullptr);
    EXPECT_EQ(choose(true), "");
    // Only the second call reached the headless selector, so only that one was recorded.
    EXPECT_EQ(Selector::requests().size(), 1u);
}
