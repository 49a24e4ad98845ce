// A host's setParameter on the audio thread (the one that runs
// processReplacing) never waits for the engine lock and allocates nothing:
// the value is recorded, answered by getParameter at once and reaches the
// module at the start of the next block. From any other thread the value is
// set at once. Its own executable: the counting allocator replaces operator
// new for the whole process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "CorvaneVst/qvxVSTWrapper.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "engine/core/qvxcGenericNative.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/support/qvxAllocationCounter.h"

namespace {

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// Automatable index 18 is the output level, id 28, -32 to 32 dB: the level
// tool takes it.
constexpr int32_t kIndex = 18;
constexpr int32_t kId = 28;

class SetParameterOnAudioThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        Xi_miscNativeAccess* engine = wrapper.getCurrentEngine();
        engine->insertModuleLast(engine->findModuleCore("utl_levels"));
        ASSERT_EQ(engine->getModuleCount(), 1);
        module = engine->findModuleByName("utl_levels");
        ASSERT_NE(module, nullptr);
        AEffect* e = wrapper.getAeffect();
        qvxVst2Dispatch(e, effOpen, 0, 0, nullptr, 0.0f);
        qvxVst2Dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        qvxVst2Dispatch(e, effSetBlockSize, 0, 256, nullptr, 0.0f);
        qvxVst2Dispatch(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        block();   // this thread runs the blocks from now on
    }
    void block()
    {
        float* io[2] = {left.data(), right.data()};
        wrapper.processReplacing(io, io, 256);
    }
    float moduleLevel()
    {
        float f = std::numeric_limits<float>::quiet_NaN();
        std::lock_guard<std::recursive_mutex> lock(*wrapper.getCurrentEngine()->getLock());
        module->getParameterFloat(kId, &f);
        return f;
    }

    cvxTest::DataFolder folder;
    qvxVSTWrapper wrapper{&host};
    Xi_miscCoreAccess* module = nullptr;
    std::vector<float> left = std::vector<float>(256, 0.1f), right = std::vector<float>(256, 0.1f);
};

}  // namespace

// Another thread holds the engine lock (an edit): the audio thread's
// setParameter and getParameter still return, with nothing allocated, and
// the next block sets the last value recorded.
TEST_F(SetParameterOnAudioThread, RecordsWithoutWaitingAndTheNextBlockSetsIt)
{
    std::atomic<bool> holding{false}, done{false}, timedOut{false};
    std::thread edit([&] {
        std::lock_guard<std::recursive_mutex> lock(*wrapper.getCurrentEngine()->getLock());
        holding.store(true);
        // A generous deadline: a setter that waited would hold this test
        // here, and is told apart from one that did not.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done.load()) {
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut.store(true);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (!holding.load())
        std::this_thread::yield();

    const long before = t_allocations;
    AEffect* e = wrapper.getAeffect();
    e->setParameter(e, kIndex, 0.25f);
    e->setParameter(e, kIndex, std::numeric_limits<float>::quiet_NaN());   // refused
    e->setParameter(e, kIndex, 0.75f);                                       // the last one wins
    e->setParameter(e, 999, 0.5f);                                           // no such parameter
    const float answered = e->getParameter(e, kIndex);
    const long allocated = t_allocations - before;
    done.store(true);
    edit.join();
    EXPECT_FALSE(timedOut.load()) << "setParameter waited for the engine lock";
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(answered, 0.75f);

    EXPECT_NE(moduleLevel(), 16.0f) << "set before the block";
    const long beforeBlock = t_allocations;
    block();
    EXPECT_EQ(t_allocations - beforeBlock, 0);
    EXPECT_EQ(moduleLevel(), 16.0f);   // -32 + 0.75 x 64
    EXPECT_NEAR(e->getParameter(e, kIndex), 0.75f, 1e-6);
}

// Off the audio thread the value is set before setParameter returns, and it
// wins over an older one the audio thread recorded.
TEST_F(SetParameterOnAudioThread, OtherThreadsSetAtOnce)
{
    AEffect* e = wrapper.getAeffect();
    e->setParameter(e, kIndex, 0.25f);   // recorded on the audio thread
    std::thread host([&] { e->setParameter(e, kIndex, 0.625f); });
    host.join();
    EXPECT_EQ(moduleLevel(), 8.0f);      // -32 + 0.625 x 64
    EXPECT_NEAR(e->getParameter(e, kIndex), 0.625f, 1e-6);
    block();
    EXPECT_EQ(moduleLevel(), 8.0f);
    // A suspend sets what was recorded; the host thread that resumes is not
    // the audio thread until it runs a block.
    e->setParameter(e, kIndex, 0.5f);
    qvxVst2Dispatch(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(moduleLevel(), 0.0f);
}
