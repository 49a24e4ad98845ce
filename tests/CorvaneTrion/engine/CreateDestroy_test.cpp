// The engine factory: "qualitymode" chooses the engine, the engine becomes
// current in channel 0, teardown clears the table; and the session log of a
// whole run with splitter modules shows its scope traces, properly nested.
#include <gtest/gtest.h>


#include "CorvaneTrion/engine/CreateDestroy.h"
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "storage/programs/qvxOptions.h"
#include "storage/programs/qvxPresetManager.h"
#include "engine/core/utl_splitter.h"
#include "base/message/qvxLog.h"
#include "tests/engine/core/qvxEngineTestSupport.h"

using namespace qvxEngineTest;

namespace {

// A data folder named by the registry, holding the options given (none when
// the text is empty).
struct DataFolder {
    explicit DataFolder(const std::string& options)
    {
        qvxTest::useRegistry(dir, dir.path());
        if (!options.empty())
            qvxTest::writeFile(dir.file("options.ini"), "[options]\n" + options);
    }
    qvxTest::TempDir dir;
};

// Runs blocks of a constant signal through the wrapper.
void runBlocks(qvxFormatWrapper& wrapper, int count)
{
    std::vector<float> l(512, 0.25f), r(512, -0.25f);
    float* io[3] = {l.data(), r.data(), nullptr};
    for (int k = 0; k < count; ++k)
        wrapper.processHostBlock(io, io, 512);
}

template <typename T, int Q>
void insertSplitterGroup(qvxcGenericNative<T, Q>* engine)
{
    // The merge brings splitters A and B in front of it.
    engine->insertModuleAt(new utl_splitter_merge<T, Q>(engine), 0);
    for (Xi_miscCoreAccess* m : engine->getChain())
        m->resetProcessChannels();
}

// The scope depth a row shows in its tooltip ("... {depth} Thrd ...") for
// the first row with that message; -1 when there is none.
int depthOf(const std::string& page, const std::string& message)
{
    const size_t at = page.find(">" + message);
    if (at == std::string::npos)
        return -1;
    const size_t open = page.rfind('{', at);
    return open == std::string::npos ? -1 : std::atoi(page.c_str() + open + 1);
}

}  // namespace

TEST(EngineFactory, QualityModeChoosesTheEngine)
{
    struct Case {
        const char* options;
        bool wantDouble;
    };
    const Case cases[] = {
        {"", false},   // no options file
        {"log = false\n", false},   // no key
        {"qualitymode = true\n", true},
        {"qualitymode = Yes\n", true},
        {"qualitymode = on\n", true},
        {"qualitymode = YES\n", true},
        {"qualitymode = nan\n", false},
        {"qualitymode = 1\n", false},
        {"qualitymode = false\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        DataFolder data(c.options);
        TestWrapper wrapper;
        createOurNativePlug(&wrapper);
        EXPECT_STREQ(qvxMessageCaption(), "Corvane Trion");
        Xi_miscNativeAccess* chosen = c.wantDouble ? static_cast<Xi_miscNativeAccess*>(wrapper.getDoubleEngine(0))
                                                   : static_cast<Xi_miscNativeAccess*>(wrapper.getFloatEngine(0));
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(c.wantDouble ? static_cast<Xi_miscNativeAccess*>(wrapper.getFloatEngine(0))
                               : static_cast<Xi_miscNativeAccess*>(wrapper.getDoubleEngine(0)),
                  nullptr);
        EXPECT_EQ(wrapper.getCurrentEngine(), chosen);
        EXPECT_EQ(wrapper.isOversampling(), false);   // the wrapper's own answer
        EXPECT_EQ(chosen->isOversampling(), c.wantDouble);
        EXPECT_TRUE(wrapper.isProductEngine());
        EXPECT_EQ(wrapper.getProductName(), "Corvane Trion");

        destroyOurNativePlug(&wrapper);
        EXPECT_EQ(wrapper.getCurrentEngine(), nullptr);
        EXPECT_EQ(wrapper.getFloatEngine(0), nullptr);
        EXPECT_EQ(wrapper.getDoubleEngine(0), nullptr);
    }
}

TEST(EngineFactory, WrapperDestroysWhatTheFactoryMade)
{
    DataFolder data("qualitymode = on\n");
    const int32_t references = qvxPresetManagerReferences();
    {
        TestWrapper wrapper;
        createOurNativePlug(&wrapper);
        EXPECT_EQ(qvxPresetManagerReferences(), references + 1);
        insertSplitterGroup(wrapper.getDoubleEngine(0));
    }
    // No destroyOurNativePlug: the wrapper's own teardown released the engine.
    EXPECT_EQ(qvxPresetManagerReferences(), references);
}

TEST(EngineFactory, SessionLogShowsTheScopesOfARunInBothEngines)
{
    ASSERT_FALSE(qvxPBlogCreated()) << "the session log is made once per process";
    DataFolder data("log once = true\n");
    {
        TestWrapper wrapper;
        createOurNativePlug(&wrapper);
        ASSERT_NE(wrapper.getFloatEngine(0), nullptr);
        insertSplitterGroup(wrapper.getFloatEngine(0));
        runBlocks(wrapper, 4);
        destroyOurNativePlug(&wrapper);
    }
    // "log once" was written back; the log of this process goes on anyway.
    EXPECT_FALSE(qvxOptions::getOptionBool("log once", true));
    qvxTest::writeFile(data.dir.file("options.ini"), "[options]\nqualitymode = on\n");
    {
        TestWrapper wrapper;
        createOurNativePlug(&wrapper);
        ASSERT_NE(wrapper.getDoubleEngine(0), nullptr);
        insertSplitterGroup(wrapper.getDoubleEngine(0));
        runBlocks(wrapper, 4);
        destroyOurNativePlug(&wrapper);
    }
    qvxStopSessionLog();

    const std::string page = qvxTest::readFile(data.dir.file("Session.htm"));
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("<title>doZiderev session log</title>"), std::string::npos);
    for (const char* args : {"float, 0", "double, 1"}) {
        SCOPED_TRACE(args);
        const std::string t = std::string("&lt;") + args + ">";
        for (const std::string& scope :
             {"CvxNative" + t + "::CvxNative", "CvxNative_regular" + t + "::CvxNative_regular",
              "qvxcGenericNative" + t + "::postCtor", "qvxcModuleCore" + t + "::prepare",
              "utl_splitter_a" + t + "::OnPrepare", "qvxcModuleCore" + t + "::destroyGUI",
              "qvxcModuleCore" + t + "::unprepare", "qvxcGenericNative" + t + "::deleteCurrentModules",
              "CvxNative_regular" + t + "::~CvxNative_regular", "qvxcGenericNative" + t + "::~qvxcGenericNative"}) {
            EXPECT_NE(page.find("-> Entering scope \"" + scope + "\""), std::string::npos) << scope;
            EXPECT_NE(page.find("&lt;- Leaving scope \"" + scope + "\""), std::string::npos) << scope;
        }
        // The module's own preparation runs one scope deeper than the base's.
        const int outer = depthOf(page, "-> Entering scope \"qvxcModuleCore" + t + "::prepare\"");
        ASSERT_GE(outer, 0);
        EXPECT_EQ(depthOf(page, "-> Entering scope \"utl_splitter_a" + t + "::OnPrepare\""), outer + 1);
    }
    EXPECT_NE(page.find("createOurNativePlug"), std::string::npos);
    EXPECT_NE(page.find("Our critical thread id is"), std::string::npos);
    EXPECT_NE(page.find("doSkipProcessing = 1"), std::string::npos);
    EXPECT_NE(page.find("dontSkipProcessing = 0"), std::string::npos);
    EXPECT_NE(page.find("We are a Test Host"), std::string::npos);

    // Each engine offered its 33 parameters, in host order.
    const std::string offered = "Making internal parameter ";
    std::vector<size_t> rows;
    for (size_t at = page.find(offered); at != std::string::npos; at = page.find(offered, at + 1))
        rows.push_back(at);
    ASSERT_EQ(rows.size(), 66u);
    const std::string first = offered + "234 (Ped Gain) automatable. Automatable parameter is 0<";
    const std::string last = offered + "250 (Drive) automatable. Automatable parameter is 32<";
    EXPECT_EQ(page.substr(rows[0], first.size()), first);
    EXPECT_EQ(page.substr(rows[32], last.size()), last);
}
