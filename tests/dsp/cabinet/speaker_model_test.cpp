// speaker_model's files: the shipped layout, the conversion of an old file
// (against a converted copy written by hand), and every way a file can fail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "dsp/cabinet/speaker_model.h"
#include "tests/support/qvxTestSupport.h"

namespace {

// Holds the texts record() was given. The list is a static inside the function, so it exists from
// the first call on; SetUp clears it, since the tests share it.
std::vector<std::string>& messages()
{
    static std::vector<std::string> m;
    return m;
}
// Stands in for the message window: it keeps the text and answers at once with the default for the
// flags, so no test waits for a user. A null text is kept as an empty string, because building a
// std::string from null is undefined.
int32_t record(int32_t flags, const char* text, const char*, bool, wxWindow*)
{
    messages().push_back(text ? text : "");
    return qvxMessageDefaultAnswer(flags);
}

// All tests of the suite share one temporary folder, its speakers subfolder and one Session.htm. A
// model number is therefore a shared file too, and a test must write or remove its own before
// relying on it.
class SpeakerModel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new qvxTest::TempDir();
        qvxTest::removeAtExit(s_dir->path());
        std::filesystem::create_directory(s_dir->file("speakers"));
        // Mode 0777 lets a process without the owner's rights reach the folder, which
        // ReadOnlyFolderKeepsTheOldFile needs for its child.
        chmod(s_dir->path().c_str(), 0777);
        qvxTest::useRegistry(*s_dir, s_dir->path());
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        qvxStartSessionLog("speaker model");
    }
    void SetUp() override
    {
        messages().clear();
        qvxMessageSetPresenter(&record);
        // The log page carries over from test to test, so its present size marks where this test's
        // rows begin.
        m_mark = qvxTest::readFile(s_dir->file("Session.htm")).size();
    }
    // Returns what was added to the page since m_mark. The page may only grow in between: substr
    // throws if the mark lies past the end.
    std::string newLog() const { return qvxTest::readFile(s_dir->file("Session.htm")).substr(m_mark); }
    static std::string modelFile(int n) { return s_dir->file("speakers/model_" + std::to_string(n) + ".eq8"); }
    static std::string fixture(const char* name) { return qvxTest::readFile(std::string(QVX_TEST_FIXTURES) + "/cabs/" + name); }

    static qvxTest::TempDir* s_dir;
    size_t m_mark = 0;
};
qvxTest::TempDir* SpeakerModel::s_dir = nullptr;

TEST_F(SpeakerModel, OldFileIsReadAndRewrittenInTheCurrentLayout)
{
    qvxTest::writeFile(modelFile(12), fixture("model_old.eq8"));
    speaker_model<double, 1> model;
    EXPECT_EQ(model.load(44100, 12), 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(qvxTest::readFile(modelFile(12)), fixture("model_old_converted.eq8"));
    // Only 2006 switches a band on (1 and 2005 don't).
    const bool on[8] = {true, true, false, false, true, false, true, false};
    const bool second[8] = {true, false, true, true, false, true, false, true};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(model.m_bandOn[i], on[i]) << i;
        EXPECT_EQ(model.m_secondOrder[i], second[i]) << i;
    }
    EXPECT_NEAR(model.m_bands[1].m_frequency, 100.0, 1e-9);
    EXPECT_NEAR(model.m_bands[1].m_bandGainDb, 4.0, 1e-9);

    // The converted file reads the same and stays as it is.
    speaker_model<float, 0> again;
    // The other engine reads the file the first one wrote, so a rewrite that only its own writer
    // understands would show here.
    EXPECT_EQ(again.load(44100, 12), 1);
    EXPECT_EQ(qvxTest::readFile(modelFile(12)), fixture("model_old_converted.eq8"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(again.m_bandOn[i], on[i]) << i;
}

TEST_F(SpeakerModel, BadFilesBypassTheBandsAndSaySo)
{
    qvxTest::writeFile(modelFile(3), fixture("model_old_converted.eq8"));
    const std::string good = fixture("model_old_converted.eq8");
    // Empty, cut to 383 bytes, and one byte too long. The fixture must be longer than 383 bytes,
    // or the second case would be the good file itself.
    for (const std::string& bytes : {std::string(), good.substr(0, 383), good + '\0'}) {
        speaker_model<float, 0> model;
        qvxTest::writeFile(modelFile(3), good);
        // The good file is loaded first so that the same object has a band switched on and a
        // frequency set; otherwise the checks after the bad load would prove nothing.
        ASSERT_EQ(model.load(48000, 3), 1);
        ASSERT_TRUE(model.m_bandOn[0]);
        const double frequency = model.m_bands[0].m_frequency;

        qvxTest::writeFile(modelFile(3), bytes);
        messages().clear();
        // The mark moves on in every round. Without this, newLog() would still find the row of the
        // round before, and a missing report would pass.
        m_mark = qvxTest::readFile(s_dir->file("Session.htm")).size();
        EXPECT_EQ(model.load(48000, 3), 0) << bytes.size();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0],
                  "The speaker model you selected could not be loaded.\nA file is either out of date or corrupt.");
        EXPECT_NE(newLog().find("Could not load speaker model 3."), std::string::npos) << newLog();
        EXPECT_NE(newLog().find("Error"), std::string::npos);
        for (bool on : model.m_bandOn)
            EXPECT_FALSE(on);
        EXPECT_EQ(model.m_bands[0].m_frequency, frequency);   // settings kept, only bypassed
        EXPECT_EQ(qvxTest::readFile(modelFile(3)), bytes);    // a bad file is never rewritten
    }

    speaker_model<double, 1> missing;
    EXPECT_EQ(missing.load(44100, 77), 0);
    // The post filters are set in every case; 0.49 x 16 kHz is below 10 kHz.
    speaker_model<double, 1> slow;
    slow.load(16000, 77);
    EXPECT_NEAR(slow.m_post2.m_frequency, 7840.0, 1e-3);
    // At 44.1 kHz the bound is 0.49 x 44100 = 21609 Hz, above 10 kHz, so the filter keeps its 10
    // kHz.
    EXPECT_NEAR(missing.m_post2.m_frequency, 10000.0, 1e-9);
}

// A FIFO at a model's file is refused like a damaged file, at once; it is
// left where it stands.
TEST_F(SpeakerModel, AFifoAtAModelFileIsRefusedAtOnce)
{
    // ReadOnlyFolderKeepsTheOldFile uses number 5 as well, and mkfifo fails if anything already
    // has that name.
    std::remove(modelFile(5).c_str());
    ASSERT_EQ(mkfifo(modelFile(5).c_str(), 0600), 0);
    // A plain open for reading on a FIFO blocks until a writer comes, and none does here. The time
    // limit turns such a wait into kHung, so the suite goes on.
    const int loaded = qvxTest::endsWithin(10000, [] {
        speaker_model<float, 0> model;
        return model.load(48000, 5);
    });
    EXPECT_EQ(loaded, 0) << (loaded == qvxTest::kHung ? "the load waited on the FIFO" : "");
    struct stat status {};
    // lstat looks at the entry without opening it, so this check can't block either.
    ASSERT_EQ(lstat(modelFile(5).c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // A FIFO left here would make a later write to model 5 wait for a reader.
    std::remove(modelFile(5).c_str());
}

// A folder the user may not write: the old file serves, is kept, and a
// Warning tells why it wasn't converted.
TEST_F(SpeakerModel, ReadOnlyFolderKeepsTheOldFile)
{
    const std::string folder = s_dir->file("speakers");
    qvxTest::writeFile(modelFile(5), fixture("model_old.eq8"));
    chmod(modelFile(5).c_str(), 0444);
    // Mode 0555 still lets the child enter the folder and read the file, but not create, rename or
    // delete entries. The log page is opened to all, as the child must add its Warning there.
    chmod(folder.c_str(), 0555);
    chmod(s_dir->file("Session.htm").c_str(), 0666);
    // Root ignores these mode bits, so the load has to run in a child without its rights. Only an
    // int comes back, hence both conditions are folded into 0 or 1.
    const int result = qvxTest::runUnprivileged([] {
        speaker_model<float, 0> model;
        const bool served = model.load(44100, 5) == 1 && model.m_bandOn[0];
        qvxStopSessionLog();   // the child's rows reach the page
        return served ? 0 : 1;
    });
    // Restored before anything can leave the test: GTEST_SKIP returns at once, and later tests
    // need to write here.
    chmod(folder.c_str(), 0777);
    if (result == qvxTest::kCannotDropRights)
        GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qvxTest::readFile(modelFile(5)), fixture("model_old.eq8"));
    EXPECT_NE(newLog().find("Could not rewrite speaker model"), std::string::npos) << newLog();
}

// Every shipped type loads; type 0 has every band off.
TEST_F(SpeakerModel, ShippedFilesLoad)
{
    for (int n = 0; n <= 8; ++n) {
        // Files from the tests above may still stand under these numbers, and copy_file fails on
        // an existing target without this option.
        std::filesystem::copy_file(std::string(QVX_SOURCE_DIR) + "/data/speakers/model_" + std::to_string(n) + ".eq8",
                                   modelFile(n), std::filesystem::copy_options::overwrite_existing);
        speaker_model<double, 1> model;
        EXPECT_EQ(model.load(44100, n), 1) << n;
        int bands = 0;
        for (bool on : model.m_bandOn)
            bands += on;
        EXPECT_EQ(bands, n == 0 ? 0 : 8) << n;
    }
    EXPECT_TRUE(messages().empty());
}

}  // namespace
