// Start-up of the product engine: the engine options, the GUI size, the
// second construction phase (registry, CPU figures, first bank and program),
// "performance.ini" as the measuring run writes it and the next start reads
// it. Both engines.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "storage/programs/qvxPresetManager.h"
#include "base/textfile/qvxTextFile.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

using namespace cvxTest;
using namespace qvxTestModules;

namespace {

template <typename P>
class StartupTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;
    void TearDown() override { qvxEngineTest::installSink(nullptr); }

    // The figure of a kind as read at start-up; null when there is none.
    static const CpuFigure* figureOf(const Engine& e, const std::string& name)
    {
        for (const CpuFigure& f : e.cpuFigures())
            if (f.name == name)
                return &f;
        return nullptr;
    }

    DataFolder data;
    RecordingWrapper host;
};
TYPED_TEST_SUITE(StartupTest, ProductTypes);

// The lines of a text file without their CR LF ends; a line end of any
// other form fails the test.
std::vector<std::string> crlfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// "%.04f" of a figure that is not negative: digits, a point, four digits.
bool isFigure(const std::string& text)
{
    const size_t point = text.find('.');
    if (point == std::string::npos || point == 0 || text.size() != point + 5)
        return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (k != point && (text[k] < '0' || text[k] > '9'))
            return false;
    return true;
}

// The engine's program chunk as a host would store it; empty when it gives none.
template <class Engine>
std::string chunkOf(Engine& e)
{
    uint8_t* data = nullptr;
    int32_t length = 0;
    std::string chunk;
    if (e.getPreset(&data, &length))
        chunk.assign(reinterpret_cast<const char*>(data), size_t(length));
    delete[] data;
    return chunk;
}

// What fn returns, run in a child process: the session log it starts and
// the rights it drops stay there.
int inChildProcess(const std::function<int()>& fn)
{
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(fn());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A first start leaves the player an options file to edit; it reads as no
// file did, and a later start keeps it as it is.
TYPED_TEST(StartupTest, AFirstStartWritesTheOptionsAtTheirDefaults)
{
    const std::string path = this->data.dir.file("options.ini");
    typename TestFixture::Engine first(&this->host);
    first.useTestKinds = true;
    const int32_t height = first.moduleHeightOption();
    first.postCtor(-1, -1);
    const std::string bytes = qvxTest::readFile(path);
    ASSERT_EQ(bytes.substr(0, 2), "\xff\xfe");   // UTF-16 little-endian, as every new options file

    qvxTextFile* file = first.openOptions(false);
    std::vector<std::string> keys;
    for (size_t i = 0; i < file->GetLineCount(); ++i)
        keys.push_back(file->GetLine(i).substr(0, file->GetLine(i).find(" =")));
    first.closeOptions(file);
    EXPECT_EQ(keys, (std::vector<std::string>{"[options]", "unit_height", "enable automation", "auto select cabs",
                                               "qualitymode", "log once", "log", "website"}));

    typename TestFixture::Engine next(&this->host);
    next.useTestKinds = true;
    EXPECT_EQ(next.moduleHeightOption(), height);
    EXPECT_TRUE(next.automationEnabled());
    EXPECT_TRUE(next.getOptionBool("auto select cabs", false));
    next.setOptionBool("log", true);
    const std::string edited = qvxTest::readFile(path);
    next.postCtor(-1, -1);
    EXPECT_EQ(qvxTest::readFile(path), edited);
}

// A data folder the player may not write: the start goes on with the
// defaults, and the session log says why there is no options file.
TYPED_TEST(StartupTest, AReadOnlyDataFolderStartsAndSaysWhy)
{
    const std::string folder = this->data.dir.path();
    const std::string path = this->data.dir.file("options.ini");
    // Made the user's own, so that the user can take the write right away.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    const int result = inChildProcess([&] {
        return qvxTest::runUnprivileged([&] {
            // The bank that cannot be made is told too, answered as nobody
            // there would.
            qvxMessageSetPresenter([](int32_t flags, const char*, const char*, bool, wxWindow*) {
                return qvxMessageDefaultAnswer(flags);
            });
            if (!qvxStartSessionLog("read-only data folder"))
                return 10;
            if (chmod(folder.c_str(), 0555) != 0)
                return 11;
            {
                typename TestFixture::Engine e(&this->host);
                e.useTestKinds = true;
                e.postCtor(-1, -1);
                if (!e.automationEnabled() || e.getOptionBool("log", false))
                    return 12;
            }
            const std::string log = qvxTest::readFile(folder + "/Session.htm");
            const std::string why = "Could not create " + path + " (" + std::strerror(EACCES) + ")";
            if (log.find(why) == std::string::npos)
                return 13;
            return qvxTest::fileExists(path) ? 14 : 0;
        });
    });
    chmod(folder.c_str(), 0700);
    if (result == qvxTest::kCannotDropRights)
        GTEST_SKIP() << "running as root and no unprivileged user can be assumed";
    EXPECT_EQ(result, 0);
}

TYPED_TEST(StartupTest, EngineOptionsAndTheScreen)
{
    struct Case {
        const char* options;
        int32_t screen;   // 0: no display
        int32_t units;
    };
    const Case cases[] = {
        {"", 0, 12},   // (1024 - 200) / 64 assumed without a display
        {"", 1024, 12},
        {"", 1080, 13},
        {"", 300, 2},   // 1, held at 2
        {"", 3000, 16},
        {"unit_height = 1\n", 0, 2},
        {"unit_height = 40\n", 0, 16},
        {"unit_height = 3\n", 2000, 3},
        {"unit_height = 0\n", 1080, 13},
        {"unit_height = many\n", 1080, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " screen " + std::to_string(c.screen));
        this->data.setOptions(c.options);
        std::unique_ptr<FakeDisplay> display;
        if (c.screen)
            display = std::make_unique<FakeDisplay>(c.screen, 0);
        typename TestFixture::Engine e(&this->host);
        EXPECT_EQ(e.moduleHeightOption(), c.units);
        EXPECT_EQ(e.loadEngineOptions(), c.units);
        EXPECT_TRUE(e.automationEnabled());
    }
}

TYPED_TEST(StartupTest, GuiSizeIsTheRackWithItsScrollBar)
{
    this->data.setOptions("unit_height = 3\n");
    FakeDisplay display(1200, 15);
    typename TestFixture::Engine e(&this->host);
    EXPECT_EQ(e.getModuleHeightInUse(), 0);
    qvxGUISize size = e.getModuleHeight();
    EXPECT_EQ(size.width, 765);
    EXPECT_EQ(size.height, 192);
    EXPECT_EQ(e.getModuleHeightInUse(), 3);
    // The options are read again each time.
    this->data.setOptions("unit_height = 40\n");
    size = e.getModuleHeight();
    EXPECT_EQ(size.height, 1024);
    EXPECT_EQ(e.getModuleHeightInUse(), 16);
}

TYPED_TEST(StartupTest, PostCtorLoadsTheRegistryAndChoosesBankAndProgram)
{
    struct Case {
        const char* host;
        int32_t bank, program;
        bool bankForced;
        std::vector<int32_t> programs;
    };
    const Case cases[] = {
        {"Test Host", -1, -1, false, {0}},
        {"Test Host", 3, 7, true, {7}},
        {"Test Host", -1, 4, false, {4}},
        {"AU Test", -1, -1, false, {}},   // an AU host gets no program
        {"AU", 3, 7, true, {7}},          // unless one is forced
        {"au test", -1, -1, false, {0}},  // only "AU" in capitals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.bank) + " " + std::to_string(c.program));
        RecordingWrapper host;
        host.formatName = c.host;
        typename TestFixture::Engine e(&host);
        e.postCtor(c.bank, c.program);
        EXPECT_EQ(e.getModuleCores().size(), 78u);
        EXPECT_EQ(e.getModuleCategories().size(), 7u);
        // Bank 1 is the first on disk: the first case made it where a player
        // may write (bank 0 is the starter bank's).
        EXPECT_EQ(e.banksSelected, std::vector<int32_t>{c.bankForced ? c.bank : 1});
        EXPECT_EQ(e.programsLoaded, c.programs);
    }
}

TYPED_TEST(StartupTest, AFirstStartMakesABankAndTheNextStartLoadsProgramZero)
{
    // Bank 0 is the starter bank's, which the build places; without it the
    // first bank made is the first one a player may write.
    const std::string bankFile = this->data.dir.file("banks/1.bank");
    ASSERT_FALSE(qvxTest::fileExists(bankFile));
    {
        typename TestFixture::Engine e(&this->host);
        e.useTestKinds = true;
        e.postCtor(-1, -1);
        EXPECT_TRUE(qvxTest::fileExists(bankFile));
        EXPECT_EQ(e.getCurrentBank(), 1);
        EXPECT_EQ(e.programsLoaded, std::vector<int32_t>{0});
        EXPECT_EQ(e.getCurrentProgramID(), -1);   // the bank is empty
        const auto banks = e.getPresetManager()->getCachedBankNames();
        ASSERT_EQ(banks.size(), 1u);
        EXPECT_EQ(banks[0].name, "Empty bank");
        // Somewhere to save: the rack becomes program 0.
        e.template add<test_all>()->state.gain = 0.25f;
        EXPECT_EQ(e.saveProgram("", 1, "First light", -1), 0);
    }
    typename TestFixture::Engine next(&this->host);
    next.useTestKinds = true;
    next.postCtor(-1, -1);
    EXPECT_EQ(next.getPresetManager()->getCachedBankNames().size(), 1u);   // no second bank
    EXPECT_EQ(next.getCurrentBank(), 1);
    EXPECT_EQ(next.getCurrentProgramID(), 0);
    EXPECT_EQ(next.getProgramNameString(), "First light");
    ASSERT_EQ(next.getModuleCount(), 1);
    auto* m = asTestModule<typename TypeParam::Sample, TypeParam::Quality>(next.getChain()[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->state.gain, 0.25f);
}

TYPED_TEST(StartupTest, CpuFiguresAreReadFromAnySection)
{
    typename TestFixture::Engine none(&this->host);
    none.postCtor(-1, -1);
    EXPECT_TRUE(none.cpuFigures().empty());   // no file, no figures

    qvxTest::writeFile(this->data.dir.file("performance.ini"),
                       "[Processor]\r\nfx_volume mono = 0.5\r\neq8 mono = 0\r\neq8 stereo = 3.0\r\n"
                       "[Elsewhere]\r\nreverb_2 stereo = 0\r\nreverb_2 mono = 2.0\r\nchorus mono = fast\r\n"
                       // No time a module could take: not measured, and never
                       // doubled or halved into the other figure.
                       "[Damaged]\r\namp_03 mono = nan\r\namp_03 stereo = inf\r\namp_05 mono = inf\r\n"
                       "amp_05 stereo = 0\r\namp_06 mono = 0\r\namp_06 stereo = -inf\r\namp_07 mono = -nan\r\n"
                       "amp_08 mono = 1e999\r\namp_08 stereo = 0.25\r\namp_09 mono = -2.5\r\n"
                       "amp_09 stereo = -0.0001\r\n");
    typename TestFixture::Engine e(&this->host);
    e.postCtor(-1, -1);
    ASSERT_EQ(e.cpuFigures().size(), 78u);
    EXPECT_EQ(e.cpuFigures()[1].name, "fx_volume");   // registry order
    struct Case {
        const char* name;
        double mono, stereo;
    };
    for (const Case& c : {Case{"fx_volume", 0.5, -1.0}, Case{"eq8", 1.5, 3.0}, Case{"reverb_2", 2.0, 4.0},
                          Case{"chorus", -1.0, -1.0}, Case{"amp_01", -1.0, -1.0}, Case{"amp_03", -1.0, -1.0},
                          Case{"amp_05", -1.0, 0.0}, Case{"amp_06", 0.0, -1.0}, Case{"amp_07", -1.0, -1.0},
                          Case{"amp_08", -1.0, 0.25}, Case{"amp_09", -1.0, -1.0}}) {
        SCOPED_TRACE(c.name);
        const CpuFigure* f = TestFixture::figureOf(e, c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_DOUBLE_EQ(f->mono, c.mono);
        EXPECT_DOUBLE_EQ(f->stereo, c.stereo);
    }
}

TYPED_TEST(StartupTest, MeasuringRunWritesPerformanceIniAndTheNextStartReadsIt)
{
    ProductSink rack;
    qvxEngineTest::installSink(&rack);
    const int live = liveModules().load();
    typename TestFixture::Engine e(&this->host);
    e.useTestKinds = true;
    e.postCtor(-1, -1);
    // A kind taken out of the stock cannot be measured.
    e.getModuleCores().push_back(MODULE_CORE_INFO("test_gone", QVX_CATEGORY_EFFECTS, nullptr, nullptr));
    e.createGUI(nullptr);
    // The player's rack: a module with its own gain, a MIDI-mapped
    // parameter and the engine's own level.
    auto* player = e.template add<test_stereo>();
    player->setParameterFloat(PARAM_GAIN, 0.25f);
    e.addMidiMapEntry(0, PARAM_GAIN, 0xb0, 7);
    e.setParameterFloat(28, -6.0f);
    const std::string before = chunkOf(e);
    ASSERT_FALSE(before.empty());
    const int withRack = liveModules().load();
    rack.rebuilds.clear();

    e.measureModuleLoad();
    // Measured outside the rack: the chain, its map and the program are the
    // player's as before, and the rack's panels were never rebuilt.
    ASSERT_EQ(e.getModuleCount(), 1);
    EXPECT_EQ(e.getChain().front(), player);
    EXPECT_EQ(chunkOf(e), before);
    EXPECT_TRUE(rack.rebuilds.empty());
    EXPECT_EQ(liveModules().load(), withRack);

    const std::string path = this->data.dir.file("performance.ini");
    const std::vector<std::string> lines = crlfLines(qvxTest::readFile(path));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[Processor]");
    std::map<std::string, double> written;
    int processorKeys = 0, means = 0;
    for (size_t k = 1; k < lines.size(); ++k) {
        const size_t eq = lines[k].find(" = ");
        ASSERT_NE(eq, std::string::npos) << lines[k];
        const std::string key = lines[k].substr(0, eq), value = lines[k].substr(eq + 3);
        const size_t blank = key.rfind(' ');
        const std::string layout = blank == std::string::npos ? std::string() : key.substr(blank + 1);
        if (key == "ProcessorNameString" || key == "Identifier" || key == "Extra2") {
            ++processorKeys;
        } else if (key == "Mean CPU load") {
            EXPECT_TRUE(value.size() > 2 && value.compare(value.size() - 2, 2, " %") == 0 &&
                        isFigure(value.substr(0, value.size() - 2)))
                << value;
            ++means;
        } else if (layout == "mono" || layout == "stereo") {
            EXPECT_TRUE(isFigure(value)) << lines[k];
            written[key] = std::stod(value);
        } else {
            ADD_FAILURE() << "unexpected line: " << lines[k];
        }
    }
    EXPECT_EQ(processorKeys, 3);
    EXPECT_EQ(means, 1);
    EXPECT_EQ(written.size(), 2 * testKindNames().size());
    EXPECT_EQ(written.count("test_gone mono"), 0u);

    // Measured again: the keys are replaced, not repeated.
    e.measureModuleLoad();
    EXPECT_EQ(crlfLines(qvxTest::readFile(path)).size(), lines.size());
    EXPECT_EQ(chunkOf(e), before);
    e.clearPreset(true);
    EXPECT_EQ(liveModules().load(), live);

    typename TestFixture::Engine next(&this->host);
    next.useTestKinds = true;
    next.postCtor(-1, -1);
    qvxTextFile file(path);
    ASSERT_TRUE(file.Open());
    for (const std::string& kind : testKindNames()) {
        SCOPED_TRACE(kind);
        const CpuFigure* f = TestFixture::figureOf(next, kind);
        ASSERT_NE(f, nullptr);
        const double mono = std::stod(file.getValue(kind + " mono", "x"));
        const double stereo = std::stod(file.getValue(kind + " stereo", "x"));
        // A figure measured as 0.0000 takes its value from the other one.
        EXPECT_DOUBLE_EQ(f->mono, mono == 0.0 && stereo > 0.0 ? stereo * 0.5 : mono);
        EXPECT_DOUBLE_EQ(f->stereo, stereo == 0.0 && mono > 0.0 ? 2.0 * mono : stereo);
    }
}
