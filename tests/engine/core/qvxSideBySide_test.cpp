// A program's modules prepared side by side: the runner hands every piece
// out once and starts its helpers as the caller stands (the floating-point
// control word, whether a message box may wait), a piece's failure reaches
// the caller; a module's random draws follow from the rack's order and the
// shared seed alone, whichever thread prepares it; and a program load does
// prepare its modules at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <xmmintrin.h>

#include "base/core/qvxPreparationDraws.h"
#include "base/message/qvxMessage.h"
#include "engine/core/qvxSideBySide.h"
#include "tests/engine/core/programTestSupport.h"

using namespace qvxProgramTest;
using namespace qvxTestModules;

namespace {

uint32_t lcgStep(uint32_t s) { return s * 1103515245u + 12345u; }

TEST(SideBySide, EveryPieceRunsOnceWhateverTheCount)
{
    for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(200)}) {
        std::vector<std::atomic<int>> runs(count);
        qvxRunSideBySide(count, [&](size_t i) { runs[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "piece " << i << " of " << count;
    }
}

TEST(SideBySide, HelpersStartAsTheCallerStands)
{
    // Denormals flushed and read as zero, rounding towards zero: what a
    // host's audio thread may have set before it asks for a program.
    const unsigned int saved = _mm_getcsr();
    const unsigned int wanted = (saved | 0x8040u | 0x6000u);
    _mm_setcsr(wanted);
    std::mutex lock;
    std::vector<unsigned int> seen;
    std::vector<bool> mayWait;
    std::vector<std::thread::id> threads;
    {
        qvxMessageNoWaitZone noWait;
        qvxRunSideBySide(64, [&](size_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> hold(lock);
            seen.push_back(_mm_getcsr() & ~0x3Fu);   // less the sticky exception flags
            mayWait.push_back(qvxMessageMayWait());
            threads.push_back(std::this_thread::get_id());
        });
    }
    _mm_setcsr(saved);
    ASSERT_EQ(seen.size(), 64u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], wanted & ~0x3Fu) << "piece " << i;
        EXPECT_FALSE(mayWait[i]) << "piece " << i;
    }
    // The helpers leave no zone behind on the caller, and none was theirs.
    EXPECT_TRUE(qvxMessageMayWait());
    std::sort(threads.begin(), threads.end());
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(std::unique(threads.begin(), threads.end()) - threads.begin(), 1);
    }
}

TEST(SideBySide, APieceThatThrowsReachesTheCallerOnceAllHaveRun)
{
    std::atomic<int> ran{0};
    EXPECT_THROW(qvxRunSideBySide(32,
                                  [&](size_t i) {
                                      ran.fetch_add(1);
                                      if (i == 3)
                                          throw std::runtime_error("no memory for it");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 32);
}

TEST(PreparationDraws, APieceDrawsItsOwnSequenceAndLeavesTheSharedOne)
{
    qvxSeedPreparationDraws(77);
    const uint32_t firstShared = lcgStep(77);
    {
        qvxPreparationDraws own(5);
        EXPECT_EQ(qvxDrawForPreparation(), lcgStep(5));
        {
            qvxPreparationDraws inner(9);
            EXPECT_EQ(qvxDrawForPreparation(), lcgStep(9));
        }
        // Back on the outer piece's sequence where it stood.
        EXPECT_EQ(qvxDrawForPreparation(), lcgStep(lcgStep(5)));
    }
    EXPECT_EQ(qvxDrawForPreparation(), firstShared);
}

// ---------------------------------------------------------------- a program's modules

// Each prepare records its first draw and how many prepares ran at once;
// asked to, it waits (a while at most) until two have been in flight.
std::mutex g_lock;
std::condition_variable g_joined;
int g_inFlight = 0;
int g_mostInFlight = 0;
bool g_waitForCompany = false;
std::map<const void*, uint32_t> g_draws;

template <typename T, int Q>
class test_drawprep : public testModuleBase<T, Q> {
public:
    explicit test_drawprep(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_drawprep", 1, 2, HAS_GAIN) {}
    void OnPrepare() override
    {
        const uint32_t draw = qvxDrawForPreparation();
        std::unique_lock<std::mutex> hold(g_lock);
        g_draws[this] = draw;
        g_mostInFlight = std::max(g_mostInFlight, ++g_inFlight);
        g_joined.notify_all();
        if (g_waitForCompany)
            g_joined.wait_for(hold, std::chrono::seconds(5), [] { return g_mostInFlight > 1; });
        --g_inFlight;
        hold.unlock();
        testModuleBase<T, Q>::OnPrepare();
    }
};

template <typename P>
class SideBySidePrepareTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;

    void SetUp() override
    {
        qvxBankTest::Messages::install();
        engine = std::make_unique<Engine>();
        engine->getModuleCores().push_back(
            MODULE_CORE_INFO("test_drawprep", QVX_CATEGORY_EFFECTS, THE_MODULE_ALLOCATORS(test_drawprep)));
        engine->setExternalSampleRate(44100.0f);
        for (int i = 0; i < 6; ++i)
            engine->add("test_drawprep");
        rack = engine->chunk();
        engine->clearPreset(false);
    }
    void TearDown() override
    {
        g_waitForCompany = false;
        engine.reset();
    }
    // The first draw of each module's prepare, in the rack's order, as a
    // load of the rack from the shared seed gives them.
    std::vector<uint32_t> drawsOfLoad(uint32_t seed)
    {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_draws.clear();
        }
        qvxSeedPreparationDraws(seed);
        EXPECT_TRUE(engine->load(rack));
        std::vector<uint32_t> draws;
        std::lock_guard<std::mutex> hold(g_lock);
        for (Xi_miscCoreAccess* m : engine->getChain())
            draws.push_back(g_draws.at(static_cast<const void*>(asTestModule<typename P::Sample, P::Quality>(m))));
        return draws;
    }

    std::unique_ptr<Engine> engine;
    Bytes rack;
};

using ProgramEngineTypes = ::testing::Types<ProgramEngineType<float, 0>, ProgramEngineType<double, 1>>;
TYPED_TEST_SUITE(SideBySidePrepareTest, ProgramEngineTypes);

TYPED_TEST(SideBySidePrepareTest, EachModuleDrawsFromTheSeedItsPlaceInTheRackGives)
{
    // The shared sequence hands module k the k-th seed after the shared
    // one; module k's first draw is that seed's next value.
    std::vector<uint32_t> expected;
    uint32_t shared = 2024;
    for (int k = 0; k < 6; ++k)
        expected.push_back(lcgStep(shared = lcgStep(shared)));
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(this->drawsOfLoad(2024), expected) << "load " << round;
}

TYPED_TEST(SideBySidePrepareTest, AProgramsModulesArePreparedAtTheSameTime)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: the modules are prepared one after another";
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_mostInFlight = 0;
        g_waitForCompany = true;
    }
    EXPECT_TRUE(this->engine->load(this->rack));
    std::lock_guard<std::mutex> hold(g_lock);
    EXPECT_GE(g_mostInFlight, 2);
    EXPECT_EQ(this->engine->getModuleCount(), 6);
}

}  // namespace
