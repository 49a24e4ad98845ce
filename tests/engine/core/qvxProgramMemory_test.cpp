// A rack that cannot have its memory: a program, module or rate past the
// engine's memory budget, or a module whose prepare finds the heap empty, is
// refused, and the rack before it plays on as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "tests/engine/core/programTestSupport.h"

using namespace qvxProgramTest;
using namespace qvxTestModules;

namespace {

// test_heavy says it needs HEAVY_BYTES_PER_HZ bytes per hertz of the rate it
// is prepared at, and its prepare throws as a failing allocation would at
// the internal rate failAtRate (any rate while it is negative; none at 0).
constexpr int64_t HEAVY_BYTES_PER_HZ = 1000;
float& failAtRate()
{
    static float rate = 0.0f;
    return rate;
}
// How many test_heavy the heap holds prepared at once (0: any number), and
// how many are: a program's modules are prepared side by side, so the count
// is taken as a heap takes its room, whole.
int& heapHolds()
{
    static int n = 0;
    return n;
}
std::atomic<int>& heavyPrepared()
{
    static std::atomic<int> n{0};
    return n;
}

template <typename T, int Q>
class test_heavy : public testModuleBase<T, Q> {
public:
    explicit test_heavy(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_heavy", 1, 2, HAS_GAIN) {}
    void OnPrepare() override
    {
        const float rate = this->getSampleRate();
        if (failAtRate() < 0.0f || failAtRate() == rate)
            throw std::bad_alloc();
        int held = heavyPrepared().load();
        do {
            if (heapHolds() > 0 && held >= heapHolds())
                throw std::bad_alloc();
        } while (!heavyPrepared().compare_exchange_weak(held, held + 1));
        testModuleBase<T, Q>::OnPrepare();
    }
    void OnUnprepare() override
    {
        --heavyPrepared();
        testModuleBase<T, Q>::OnUnprepare();
    }
};

template <typename T, int Q>
Xi_miscCoreAccess* makeHeavy(Xi_miscNativeAccess* engine)
{
    return new test_heavy<T, Q>(static_cast<qvxcGenericNative<T, Q>*>(engine));
}

template <typename T, int Q>
class MemoryEngine : public ProgramEngine<T, Q> {
public:
    MemoryEngine()
    {
        this->getModuleCores().push_back(MODULE_CORE_INFO("test_heavy", 1, makeHeavy<float, 0>, makeHeavy<double, 1>));
        this->setExternalSampleRate(48000.0f);
    }
    int64_t estimateModuleBytes(Xi_miscCoreAccess* module, float internalRate) override
    {
        return std::string(module->getModuleName()) == "test_heavy" ? int64_t(HEAVY_BYTES_PER_HZ * internalRate) : 0;
    }
    // What one test_heavy takes at the rate in use.
    int64_t heavyBytes() { return int64_t(HEAVY_BYTES_PER_HZ * this->getInternalSampleRate()); }
    // Ones through the rack for a second, past every ramp: the last output.
    float play()
    {
        std::vector<float> l(256), r(256);
        float* io[2] = {l.data(), r.data()};
        for (int i = 0; i < 200; ++i) {
            std::fill(l.begin(), l.end(), 1.0f);
            std::fill(r.begin(), r.end(), 1.0f);
            this->processHostBlock(io, io, 256);
        }
        return l.back();
    }
};

template <typename T, int Q>
struct MemoryType {
    using Engine = MemoryEngine<T, Q>;
};
using MemoryTypes = ::testing::Types<MemoryType<float, 0>, MemoryType<double, 1>>;

template <typename P>
class ProgramMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvxEngineTest::dataFolder();
        qvxEngineTest::MessageLog::record();
        failAtRate() = 0.0f;
        heapHolds() = 0;
    }
    void TearDown() override
    {
        failAtRate() = 0.0f;
        heapHolds() = 0;
    }
};
TYPED_TEST_SUITE(ProgramMemoryTest, MemoryTypes);

// The rack a refusal must leave: its modules, each prepared, and its sound.
template <typename E>
void expectRackKept(E& e, const std::vector<Xi_miscCoreAccess*>& rack, float sound)
{
    EXPECT_EQ(e.getChain(), rack);
    for (Xi_miscCoreAccess* m : e.getChain())
        EXPECT_TRUE(m->isPrepared()) << m->getModuleName();
    EXPECT_EQ(e.getSkipCounter(), 0);
    EXPECT_FLOAT_EQ(e.play(), sound);
}

// Whether the player was told of a refusal since the record was cleared.
bool told()
{
    for (const std::string& text : qvxEngineTest::MessageLog::texts())
        if (text.find("rack is kept") != std::string::npos)
            return true;
    return false;
}

// The rack of the named kinds as a chunk, written by e with no budget;
// the engine is left empty.
template <typename E>
Bytes rackOf(E& e, std::initializer_list<const char*> kinds)
{
    const int64_t budget = e.getMemoryBudget();
    e.setMemoryBudget(INT64_MAX);
    e.loadDefaultPreset();
    for (const char* kind : kinds)
        e.add(kind)->state.gain = 0.5f;
    const Bytes chunk = e.chunk();
    e.loadDefaultPreset();
    e.setMemoryBudget(budget);
    return chunk;
}

}  // namespace

TYPED_TEST(ProgramMemoryTest, ARackAtTheBudgetIsTakenAndOneModuleMoreIsRefusedWithTheRackKept)
{
    typename TypeParam::Engine e;
    const Bytes three = rackOf(e, {"test_heavy", "test_heavy", "test_heavy"});
    const Bytes four = rackOf(e, {"test_heavy", "test_stereo", "test_heavy", "test_heavy", "test_heavy"});
    const Bytes light = rackOf(e, {"test_stereo"});
    e.setMemoryBudget(3 * e.heavyBytes());

    ASSERT_TRUE(e.load(light));
    const std::vector<Xi_miscCoreAccess*> lightRack = e.getChain();
    const float lightSound = e.play();
    EXPECT_FLOAT_EQ(lightSound, 0.5f);
    qvxEngineTest::MessageLog::texts().clear();
    EXPECT_FALSE(e.load(four));
    EXPECT_TRUE(told());
    expectRackKept(e, lightRack, lightSound);

    ASSERT_TRUE(e.load(three));
    ASSERT_EQ(e.getModuleCount(), 3);
    const std::vector<Xi_miscCoreAccess*> full = e.getChain();
    const float fullSound = e.play();
    EXPECT_FLOAT_EQ(fullSound, 0.125f);
    qvxEngineTest::MessageLog::texts().clear();
    e.insertModuleLast(e.findModuleCore("test_heavy"));
    e.insertModuleBefore(full[0], e.findModuleCore("test_heavy"));
    EXPECT_TRUE(told());
    expectRackKept(e, full, fullSound);

    // A heavy module in a light one's place fits again; one more does not.
    e.replaceModule(full[1], e.findModuleCore("test_stereo"));
    e.insertModuleAfter(e.getChain()[0], e.findModuleCore("test_heavy"));
    EXPECT_EQ(e.getModuleCount(), 4);
    const std::vector<Xi_miscCoreAccess*> again = e.getChain();
    e.replaceModule(again[2], e.findModuleCore("test_heavy"));
    EXPECT_EQ(e.getChain(), again);
}

TYPED_TEST(ProgramMemoryTest, ARateAtWhichTheRackWouldPassTheBudgetIsRefusedAndTheOldRateKept)
{
    typename TypeParam::Engine e;
    e.setMemoryBudget(2 * e.heavyBytes());
    e.add("test_heavy");
    e.add("test_heavy");
    const std::vector<Xi_miscCoreAccess*> rack = e.getChain();
    const float internal = e.getInternalSampleRate();
    e.setExternalSampleRate(96000.0f);
    EXPECT_EQ(e.getSampleRate(), 48000.0f);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(e.module(i)->preparedRate.load(), internal);
    expectRackKept(e, rack, 1.0f);
    e.setExternalSampleRate(44100.0f);
    EXPECT_EQ(e.getSampleRate(), 44100.0f);
}

TYPED_TEST(ProgramMemoryTest, APrepareThatCannotGetItsMemoryIsCaughtAndRefusedWithTheRackKept)
{
    typename TypeParam::Engine e;
    const Bytes withHeavy = rackOf(e, {"test_stereo", "test_heavy"});
    e.add("test_stereo")->state.gain = 0.25f;
    const std::vector<Xi_miscCoreAccess*> rack = e.getChain();
    const float sound = e.play();
    EXPECT_FLOAT_EQ(sound, 0.25f);

    failAtRate() = -1.0f;
    qvxEngineTest::MessageLog::texts().clear();
    EXPECT_FALSE(e.load(withHeavy));
    EXPECT_TRUE(told());
    expectRackKept(e, rack, sound);
    e.insertModuleLast(e.findModuleCore("test_heavy"));
    e.replaceModule(rack[0], e.findModuleCore("test_heavy"));
    expectRackKept(e, rack, sound);

    // Prepared at this rate, failing at the next: the rate is refused.
    failAtRate() = 0.0f;
    e.add("test_heavy");
    const std::vector<Xi_miscCoreAccess*> both = e.getChain();
    const float oldInternal = e.getInternalSampleRate();
    failAtRate() = 2.0f * oldInternal;
    e.setExternalSampleRate(96000.0f);
    EXPECT_EQ(e.getSampleRate(), 48000.0f);
    EXPECT_EQ(e.module(1)->preparedRate.load(), oldInternal);
    expectRackKept(e, both, sound);

    // A stream's restart prepares every module afresh: one that cannot is
    // left out of the chain's run and the rest plays.
    failAtRate() = -1.0f;
    e.OnStartStream();
    EXPECT_FALSE(both[1]->isPrepared());
    EXPECT_TRUE(both[0]->isPrepared());
    EXPECT_EQ(e.getSkipCounter(), 0);
    EXPECT_FLOAT_EQ(e.play(), sound);
}

TYPED_TEST(ProgramMemoryTest, AProgramThatFitsOnlyOnceTheOldRackLetsGoStillLoads)
{
    // A new rack is prepared beside the old one while that one plays. When
    // both do not fit, by the figures or by what the heap gives, the old one
    // lets go of its memory first, as it did before: a program that fitted
    // then loads now.
    typename TypeParam::Engine e;
    const Bytes three = rackOf(e, {"test_heavy", "test_heavy", "test_heavy"});
    const Bytes other = rackOf(e, {"test_stereo", "test_heavy", "test_heavy", "test_heavy"});
    struct Case {
        const char* name;
        int64_t budget;   // in test_heavy, 0 none
        int heap;         // test_heavy the heap holds, 0 any
    };
    for (const Case c : {Case{"by the figures", 3, 0}, Case{"by the heap", 0, 3}}) {
        SCOPED_TRACE(c.name);
        e.setMemoryBudget(c.budget > 0 ? c.budget * e.heavyBytes() : INT64_MAX);
        heapHolds() = 0;
        ASSERT_TRUE(e.load(three));
        heapHolds() = c.heap;
        qvxEngineTest::MessageLog::texts().clear();
        EXPECT_TRUE(e.load(other));
        EXPECT_FALSE(told());
        ASSERT_EQ(e.kinds(), (std::vector<std::string>{"test_stereo", "test_heavy", "test_heavy", "test_heavy"}));
        for (Xi_miscCoreAccess* m : e.getChain())
            EXPECT_TRUE(m->isPrepared()) << m->getModuleName();
        EXPECT_EQ(heavyPrepared(), 3);
        EXPECT_EQ(e.getSkipCounter(), 0);
        EXPECT_FLOAT_EQ(e.play(), 0.0625f);
    }
    // Where both fit, the new one is prepared beside the old, which lets go
    // only after the swap.
    heapHolds() = 0;
    e.setMemoryBudget(INT64_MAX);
    ASSERT_TRUE(e.load(three));
    EXPECT_TRUE(e.load(other));
    EXPECT_EQ(heavyPrepared(), 3);
    EXPECT_FLOAT_EQ(e.play(), 0.0625f);
    e.loadDefaultPreset();
    EXPECT_EQ(heavyPrepared(), 0);
}
