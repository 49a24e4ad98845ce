// Missing skin images gathered while a GUI is built: one message naming
// each file once, grouped by folder and wrapped, with how to install whole;
// nothing gathered (and nothing said) outside a collection or on another
// thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "base/message/qvxMessage.h"
#include "tests/support/qvxTestSupport.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMissingSkinFiles.h"

namespace {

const std::string ADVICE =
    "The skin images are made by the build. Install the whole data folder\n"
    "of a finished build (its \"CorvaneTrion\" folder, with every skin image),\n"
    "not the source's data folder alone.";

struct Shown {
    int32_t flags;
    std::string text;
};

std::vector<Shown>& shown()
{
    static std::vector<Shown> s;
    return s;
}

int32_t record(int32_t flags, const char* text, const char*, bool, wxWindow*)
{
    shown().push_back({flags, text});
    return QVX_MSG_OK;
}

class MissingSkinFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown().clear();
        qvxMessageSetPresenter(&record);
    }
    void TearDown() override { qvxMessageSetPresenter(nullptr); }
};

}  // namespace

TEST_F(MissingSkinFiles, TextNamesEachFileByFolder)
{
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::string text;
    };
    const Case cases[] = {
        {"none", {}, ""},
        // One file reads as the single box always did, then the advice.
        {"one", {"/d/skins/knob.png"}, "Could not load file:\n\"/d/skins/knob.png\"\n\n" + ADVICE},
        {"two folders, in the order met",
         {"/d/skins/a.png", "/d/skins/panels/b.jpg", "/d/skins/c.png"},
         "Could not load 3 files:\nin \"/d/skins\":\na.png, c.png\nin \"/d/skins/panels\":\nb.jpg\n\n" + ADVICE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qvxMissingSkinFilesText(c.paths), c.text);
    }

    // Many names wrap to lines of at most 72 characters, each name once;
    // those a message box cannot carry (1023 characters) are counted, and
    // the advice stays whole.
    for (const int files : {20, 40, 400}) {
        SCOPED_TRACE(files);
        std::vector<std::string> many;
        for (int i = 0; i < files; ++i)
            many.push_back("/d/skins/image_number_" + std::to_string(i) + ".png");
        many.push_back("/d/skins/panels/last.jpg");
        const std::string text = qvxMissingSkinFilesText(many);
        EXPECT_LE(text.size(), 1023u);
        EXPECT_EQ(text.rfind("Could not load " + std::to_string(files + 1) + " files:\nin \"/d/skins\":\n", 0), 0u);
        EXPECT_EQ(text.substr(text.size() - ADVICE.size() - 2), "\n\n" + ADVICE);
        std::istringstream lines(text.substr(0, text.find("\n\n")));
        int shown = 0;
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 72u) << line;
        for (int i = 0; i < files; ++i) {
            const size_t n = qvxTest::occurrences(text, "image_number_" + std::to_string(i) + ".png");
            EXPECT_LE(n, 1u) << i;
            shown += int(n);
        }
        const int last = int(qvxTest::occurrences(text, "last.jpg"));
        const int left = files + 1 - shown - last;
        if (left == 0)
            EXPECT_EQ(text.find(" more, each named in the log"), std::string::npos);
        else
            EXPECT_NE(text.find("\nand " + std::to_string(left) + " more, each named in the log\n"), std::string::npos)
                << text;
        EXPECT_EQ(left == 0, files == 20) << text;
        EXPECT_EQ(text.find(",\nand"), std::string::npos) << "no comma before the count";
    }
}

TEST_F(MissingSkinFiles, OneMessageWhenTheOutermostCollectionEnds)
{
    qvxTest::TempDir dir;
    EXPECT_FALSE(qvxCollectMissingSkinFile("/d/skins/alone.png")) << "no collection: the caller says it";
    {
        qvxMissingSkinFiles outer;
        {
            qvxMissingSkinFiles inner;
            EXPECT_TRUE(qvxCollectMissingSkinFile("/d/skins/a.png"));
            EXPECT_TRUE(qvxCollectMissingSkinFile("/d/skins/b.png"));
            EXPECT_TRUE(qvxCollectMissingSkinFile("/d/skins/a.png"));
        }
        EXPECT_TRUE(shown().empty()) << "an inner collection says nothing";
        // A shared image the skin lacks is named too.
        EXPECT_EQ(qvxBitmap::getSharedBitmap(dir.file("strip.png")), nullptr);
        // Another thread has no collection open.
        bool other = true;
        std::thread([&] { other = qvxCollectMissingSkinFile("/d/skins/elsewhere.png"); }).join();
        EXPECT_FALSE(other);
    }
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].flags, QVX_MSG_OK | QVX_MSG_ICON_ERROR);
    EXPECT_EQ(shown()[0].text,
              qvxMissingSkinFilesText({"/d/skins/a.png", "/d/skins/b.png", dir.file("strip.png")}));

    // The next collection starts empty; one without misses says nothing.
    { qvxMissingSkinFiles clean; }
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(qvxBitmap::getSharedBitmap(dir.file("strip.png")), nullptr);
    EXPECT_EQ(shown().size(), 1u) << "outside a collection a shared image stays quiet, as before";
}

// An image that is there but does not load is damaged, not missing: it is
// named apart with advice of its own, after the missing ones, and both fit
// in one box.
TEST_F(MissingSkinFiles, DamagedImagesAreNamedApartFromMissingOnes)
{
    qvxTest::TempDir dir;
    const std::string damaged = dir.file("knob_back_1.png");
    qvxTest::writeFile(damaged, "\x89PNG\r\n\x1a\n and then nothing an image needs");
    const std::string missing = dir.file("knob_rotate_1.png");
    {
        qvxMissingSkinFiles building;
        EXPECT_EQ(qvxBitmap::getSharedBitmap(wxString::FromUTF8(damaged)), nullptr);
        EXPECT_EQ(qvxBitmap::getSharedBitmap(wxString::FromUTF8(missing)), nullptr);
    }
    ASSERT_EQ(shown().size(), 1u);
    const std::string text = shown()[0].text;
    EXPECT_EQ(text, qvxSkinFilesText({missing}, {damaged}));
    EXPECT_EQ(text.rfind("Could not load file:\n\"" + missing + "\"\n\n" + ADVICE + "\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("Could not read the damaged skin image:\n\"" + damaged + "\"\n\nThe file is there, but it is "
                        "damaged: it cannot be read as an image."),
              std::string::npos)
        << text;
    EXPECT_EQ(qvxUnloadableSkinFileText(damaged), qvxSkinFilesText({}, {damaged}));
    EXPECT_EQ(qvxUnloadableSkinFileText(missing), qvxMissingSkinFilesText({missing}));

    // Many of both: each kind counts what it cannot name, the box stays whole.
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i)
        many.push_back("/d/skins/image_number_" + std::to_string(i) + ".png");
    const std::string both = qvxSkinFilesText(many, many);
    EXPECT_LE(both.size(), 1023u);
    EXPECT_EQ(qvxTest::occurrences(both, " more, each named in the log"), 2u) << both;
    EXPECT_EQ(both.rfind("Could not load 300 files:", 0), 0u);
    EXPECT_NE(both.find("Could not read 300 damaged skin images:"), std::string::npos);
    EXPECT_NE(both.find("install that whole folder again."), std::string::npos);
}
