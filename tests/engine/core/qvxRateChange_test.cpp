// A host changes the sample rate while its audio thread delivers blocks: no
// module may ever run unprepared or at another rate than it was prepared
// for, and the chain ends prepared for the last rate. Built for the
// ThreadSanitizer run as well (a separate build with -fsanitize=thread).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/engine/core/qvxChainTestSupport.h"

using namespace qvxEngineTest;
using namespace qvxChainTest;
using namespace qvxTestModules;

namespace {

template <typename P>
class RateChangeTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Engine = typename P::Engine;

    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
    }
};
TYPED_TEST_SUITE(RateChangeTest, ChainTypes);

}  // namespace

TYPED_TEST(RateChangeTest, BlocksNeverMeetAModuleUnpreparedOrAtTheOldRate)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    typename TestFixture::Engine e;
    for (const char* kind : {"test_stereo", "test_mono", "utl_splitter_merge", "test_all"})
        e.insertModuleLast(e.kind(kind));
    // One module in each splitter chain.
    e.insertModuleAfter(e.getChain()[2], e.kind("test_switch"));
    e.insertModuleAfter(e.getChain()[4], e.kind("test_stereo"));
    ASSERT_EQ(e.getModuleCount(), 8);
    std::vector<testModuleBase<T, Q>*> modules;
    for (Xi_miscCoreAccess* m : e.getChain())
        if (auto* t = asTestModule<T, Q>(m))
            modules.push_back(t);
    ASSERT_EQ(modules.size(), 5u);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> l(64), r(64);
        float* io[2] = {l.data(), r.data()};
        while (!stop.load()) {
            std::fill(l.begin(), l.end(), 0.25f);
            std::fill(r.begin(), r.end(), -0.25f);
            e.processHostBlock(io, io, 64);
            ++blocks;
        }
    });
    // Let blocks run before and between the changes.
    auto waitBlocks = [&](int n) {
        const int target = blocks.load() + n;
        while (blocks.load() < target)
            std::this_thread::yield();
    };
    waitBlocks(5);
    const float rates[] = {48000.0f, 44100.0f, 96000.0f, 22050.0f};
    for (int k = 0; k < 40; ++k) {
        e.setExternalSampleRate(rates[k % 4]);
        waitBlocks(2);
    }
    stop.store(true);
    audio.join();

    for (auto* m : modules) {
        EXPECT_GT(m->processCalls, 0) << m->getModuleName();
        EXPECT_EQ(m->unpreparedProcessCalls, 0) << m->getModuleName();
        EXPECT_EQ(m->wrongRateProcessCalls, 0) << m->getModuleName();
        EXPECT_EQ(m->prepareCalls, 41) << m->getModuleName();
        EXPECT_EQ(m->preparedRate, e.getInternalSampleRate());
    }
    for (Xi_miscCoreAccess* m : e.getChain())
        EXPECT_TRUE(m->isPrepared());
    EXPECT_EQ(e.getSampleRate(), 22050.0f);
    EXPECT_EQ(e.getSkipCounter(), 0);
}
