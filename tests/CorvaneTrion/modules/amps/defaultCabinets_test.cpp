// Default cabinets as the rack meets them, in both engines: every registered
// kind that names one asks for it through the engine's GUI seam, and a
// convolver loads that name from the build's installation folder without a
// failed load or a rename. Programs stored with the older microphone names
// still load the shipped files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "base/core/qvxFile.h"
#include "base/message/qvxLog.h"
#include "storage/programs/qvxProgramChunk.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

namespace {

using qvxModuleHarness::Messages;

// The process's data folder reads its impulses from the build's installation
// folder (the files the build lays out, not a copy of the sources), and keeps
// the session log the tests read back.
std::string logPage()
{
    static const std::string page = [] {
        const std::string link = qvxModuleHarness::dataFolder() + "/impulses";
        std::filesystem::remove_all(link);
        std::filesystem::create_directory_symlink(std::string(QVX_INSTALL_DIR) + "/impulses", link);
        qvxStartSessionLog("default cabinets");
        return qvxModuleHarness::dataFolder() + "/Session.htm";
    }();
    return page;
}
size_t logSize() { return qvxTest::readFile(logPage()).size(); }
std::string logSince(size_t mark)
{
    const std::string all = qvxTest::readFile(logPage());
    return mark < all.size() ? all.substr(mark) : std::string();
}

// What a load left behind: any failure shown or logged, any rename tried.
void expectCleanLoad(const std::string& log)
{
    for (const std::string& text : Messages::texts())
        EXPECT_EQ(text.find("Could not load file"), std::string::npos) << text;
    EXPECT_EQ(log.find("Could not"), std::string::npos) << log;
    EXPECT_EQ(log.find("Speaker IR file does not exist"), std::string::npos) << log;
}

template <typename E>
class DefaultCabinets : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    void TearDown() override { qvxEngineTest::installSink(nullptr); }

    int taps(Xi_miscCoreAccess* module)
    {
        auto* c = dynamic_cast<convolver<T, Q>*>(module);
        return c && c->m_pConvolver ? c->m_pConvolver->length() : -1;
    }
    static std::string impulseName(Xi_miscCoreAccess* module)
    {
        std::string name;
        module->getParameterTextLocked(convolverIds::kImpulse, &name);
        return name;
    }
};
TYPED_TEST_SUITE(DefaultCabinets, Engines);

}  // namespace

TYPED_TEST(DefaultCabinets, EveryKindsCabinetLoadsFromTheInstallationFolder)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    qvxEngineTest::RecordingSink rack;   // outlives the engine, which may tell it goodbye
    qvxModuleHarness::Bench<T, Q> bench;
    bench.setRate(44100.0f);
    auto& engine = bench.engine();
    logPage();
    qvxEngineTest::installSink(&rack);
    ASSERT_EQ(engine.createGUI(nullptr), &rack);

    std::set<std::string> asking, amplifiers;
    const std::vector<MODULE_CORE_INFO> kinds = engine.getModuleCores();
    for (size_t k = 0; k < kinds.size(); ++k) {
        if (!(Q == 0 ? kinds[k].allocFloat : kinds[k].allocDouble))
            continue;
        const std::string kind = kinds[k].sname;
        if (kind.rfind("amp_", 0) == 0)
            amplifiers.insert(kind);
        // Made as a chain edit makes it: the engine posts the wish to the rack.
        rack.cabinetRequests.clear();
        std::unique_ptr<Xi_miscCoreAccess> made(engine.createNewModule(uint32_t(k), true));
        ASSERT_TRUE(made) << kind;
        if (rack.cabinetRequests.empty())
            continue;
        ASSERT_EQ(rack.cabinetRequests.size(), 1u) << kind;
        const std::string cabinet = rack.cabinetRequests[0].second;
        SCOPED_TRACE(kind + " asks for \"" + cabinet + "\"");
        asking.insert(kind);

        // The rack's answer: a convolver after it, loading the cabinet.
        auto cab = bench.create("convolver");
        ASSERT_TRUE(cab);
        bench.prepare(*cab);
        const size_t mark = logSize();
        Messages::record();
        cab->loadDefaultCabinet(cabinet);
        expectCleanLoad(logSince(mark));
        EXPECT_GT(this->taps(cab.get()), 100);
        EXPECT_EQ(this->impulseName(cab.get()), cabinet);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(QVX_INSTALL_DIR) + "/impulses/" + cabinet));
    }
    // Every amplifier names a cabinet, and only amplifiers do.
    EXPECT_FALSE(amplifiers.empty());
    EXPECT_EQ(asking, amplifiers);
}

TYPED_TEST(DefaultCabinets, ProgramsNamingAnyFormOfAShippedImpulseLoadIt)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    struct Case {
        const char* stored;
        const char* file;
    };
    std::vector<Case> cases;
    for (const qvxCabinetImpulseName& row : qvxCabinetImpulses) {
        cases.push_back({row.file, row.file});
        if (row.formerly)
            cases.push_back({row.formerly, row.file});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        qvxModuleHarness::Bench<T, Q> bench;
        bench.setRate(44100.0f);
        auto& engine = bench.engine();
        logPage();

        // A stored program: one convolver whose record names the impulse.
        auto made = bench.create("convolver");
        ASSERT_TRUE(made);
        std::vector<uint8_t> blob = bench.blob(*made);
        qvxStringToFixedBuffer(c.stored, blob.data() + 8, 1024);
        int32_t length = 0;
        const std::vector<qvxChunkModuleBlob> modules = {{"convolver", blob.data(), int32_t(blob.size())}};
        std::unique_ptr<uint8_t[]> chunk(
            qvxWriteProgramChunk(engine.getChunkMagic(), 0.0f, 0.0f, false, qvxParamMap(), modules, length));
        ASSERT_TRUE(chunk);

        const size_t mark = logSize();
        Messages::record();
        ASSERT_TRUE(engine.setPreset(chunk.get(), length, false));
        ASSERT_EQ(engine.getModuleCount(), 1);
        Xi_miscCoreAccess* loaded = engine.getChain()[0];
        const std::string log = logSince(mark);
        EXPECT_TRUE(Messages::texts().empty());
        EXPECT_EQ(log.find("Could not"), std::string::npos) << log;
        EXPECT_GT(this->taps(loaded), 100);
        // An older name is stored as the shipped one from now on.
        EXPECT_EQ(this->impulseName(loaded), c.file);
        EXPECT_EQ(log.find("Found file: ") != std::string::npos, std::string(c.stored) != c.file) << log;
    }
}
