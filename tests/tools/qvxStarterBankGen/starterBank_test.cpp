// The starter bank as the build makes it, installed as bank 0 of a data
// folder that holds the build's impulses and reverbs: the engine starts on
// it and lists its programs by name, and every program loads in both
// engines without a log line above Status or a message. The racks keep to
// the bank's plan: stomp or none, the amplifier, its own cabinet, then up
// to three of chorus, delay and reverb; a bass rack. No rack puts a guitar
// into effects without an amplifier and a cabinet.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/message/qvxLog.h"
#include "storage/programs/qvxPresetManager.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxTestDataFolder.h"

namespace {

namespace fs = std::filesystem;

// What a player sees in the program list, in order.
const std::vector<std::string> kNames = {
    "Clean Chime",  "Surf Tremolo",   "Brilliant Crunch", "Round Bass",     "Sweet Clean",
    "Dusty Crunch", "Warm Jazz",      "Smoky Blues",      "Thick Crunch",   "Searing Lead",
    "Bright Rhythm", "Classic Crunch", "Singing Lead",    "Edge of Breakup", "Little Combo",
    "Spring Clean", "Heavy Rhythm",   "Soaring Lead",     "Lush Chorus Echo", "Ambient Wash"};

// The process's data folder with the bank in place and the session log on,
// settled before the first engine (which makes the bank manager).
const std::string& logPage()
{
    static const std::string page = [] {
        const std::string& data = qvxTest::dataFolder();
        for (const char* folder : {"impulses", "reverbs"})
            fs::create_directory_symlink(std::string(QVX_INSTALL_DIR) + "/" + folder, data + "/" + folder);
        fs::create_directories(data + "/banks");
        fs::copy_file(QVX_STARTER_BANK, data + "/banks/0.bank");
        qvxTest::Messages::record();
        qvxStartSessionLog("starter bank");
        return data + "/Session.htm";
    }();
    return page;
}

// "label: message" of every row logged after `mark` whose level lies above
// Status (warnings, errors, broken invariants, wx's own reports). The
// impulses we ship are plain files without the optional encoding chunk, and
// the WAVE reader's search for it warns of nothing.
std::vector<std::string> rowsAboveStatus(size_t mark)
{
    const std::string log = qvxTest::readFile(logPage());
    std::vector<std::string> found;
    const std::string cell = "<td width=\"70\"";
    for (size_t at = log.find(cell, mark); at != std::string::npos; at = log.find(cell, at + 1)) {
        const size_t from = log.find('>', at) + 1;
        const std::string label = log.substr(from, log.find("</td>", from) - from);
        const size_t title = log.find("<a title=\"", from);
        const size_t text = title == std::string::npos ? title : log.find("\">", title);
        const size_t end = text == std::string::npos ? text : log.find("</a>", text);
        const std::string message = end == std::string::npos ? "" : log.substr(text + 2, end - text - 2);
        if (label == "verbose" || label == "Info" || label == "Status")
            continue;
        found.push_back(label + ": " + message);
    }
    return found;
}

bool isAmongst(const std::string& kind, std::initializer_list<const char*> kinds)
{
    for (const char* k : kinds)
        if (kind == k)
            return true;
    return false;
}

template <typename E>
class StarterBank : public ::testing::Test {};
TYPED_TEST_SUITE(StarterBank, Engines);

}  // namespace

TYPED_TEST(StarterBank, TheEngineStartsOnItListsItsNamesAndLoadsEveryProgram)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::kQ;
    logPage();
    CvxNative_regular<T, Q> engine(nullptr);
    engine.postCtor(-1, -1);
    EXPECT_EQ(engine.getCurrentBank(), 0);
    EXPECT_EQ(engine.getCurrentProgramID(), 0);
    const std::vector<qvxCachedBank> banks = engine.getPresetManager()->getCachedBankNames();
    ASSERT_EQ(banks.size(), 1u);
    EXPECT_EQ(banks[0].name, "Starter");
    ASSERT_EQ(engine.getPresetsInBank(), int32_t(kNames.size()));
    for (size_t k = 0; k < kNames.size(); ++k)
        EXPECT_EQ(engine.getPresetNameIndexed(int32_t(k)), kNames[k]) << k;

    engine.setExternalSampleRate(48000.0f);
    ASSERT_TRUE(engine.prepareProcessing());
    std::set<std::string> amplifiers;
    int bassRacks = 0;
    for (size_t k = 0; k < kNames.size(); ++k) {
        SCOPED_TRACE(kNames[k]);
        const size_t mark = qvxTest::readFile(logPage()).size();
        ASSERT_TRUE(engine.loadProgram(int32_t(k)));
        EXPECT_EQ(engine.getCurrentProgramID(), int32_t(k));
        EXPECT_EQ(engine.getProgramNameString(), kNames[k]);
        EXPECT_EQ(rowsAboveStatus(mark), std::vector<std::string>());
        EXPECT_EQ(qvxTest::Messages::texts(), std::vector<std::string>());

        const auto& chain = engine.getChain();
        ASSERT_FALSE(chain.empty());
        size_t amp = chain.size();
        for (size_t m = 0; m < chain.size(); ++m)
            if (chain[m]->getCategory() == 4) {
                EXPECT_EQ(amp, chain.size()) << "a second amplifier";
                amp = m;
            }
        if (amp == chain.size()) {
            ADD_FAILURE() << "no amplifier";
            continue;
        }
        const std::string kind = chain[amp]->getModuleName();
        amplifiers.insert(kind);
        bool channel = true;
        if (kind == "amp_08" && chain[amp]->getParameterBool(4, &channel) && !channel)
            ++bassRacks;
        EXPECT_LE(amp, 1u) << "more than one stomp";
        if (amp == 1) {
            EXPECT_EQ(chain[0]->getCategory(), 5) << chain[0]->getModuleName();
        }
        ASSERT_GT(chain.size(), amp + 1);
        EXPECT_STREQ(chain[amp + 1]->getModuleName(), "convolver");
        std::string impulse;
        EXPECT_TRUE(chain[amp + 1]->getParameterTextLocked(116, &impulse));
        EXPECT_EQ(impulse, chain[amp]->getDefaultCabinet());
        EXPECT_LE(chain.size(), amp + 5);
        for (size_t m = amp + 2; m < chain.size(); ++m) {
            const std::string tail = chain[m]->getModuleName();
            EXPECT_TRUE(isAmongst(tail, {"chorus", "reverb_2", "reverb_3", "delay", "delay2", "stereo_delay"})) << tail;
        }
    }
    engine.unprepareProcessing();
    EXPECT_GE(kNames.size(), 16u);
    EXPECT_GE(amplifiers.size(), 10u);
    EXPECT_EQ(bassRacks, 1);
}
