// The test module kinds other tests build on: creation through their
// registry records in the engine of the right type only, parameters of every
// type, state blobs, mono and stereo processing, hook counters.
#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxTestModules.h"

using namespace qvxEngineTest;
using namespace qvxTestModules;

namespace {

// Each test gets a fresh engine that serves as registry and sample-rate source. The modules are
// made from its records but not inserted into its chain, so the tests call prepare, process and
// unprepare themselves and can count on exact hook counters.
template <typename P>
class TestModulesTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        engine = std::make_unique<typename P::Engine>();
        // The order of these two calls fixes the record indexes: the test kinds come first, from
        // index 0, and the splitter records follow. The registry test below reads the records by
        // position.
        registerTestModules(engine->getModuleCores());
        registerSplitterModules(engine->getModuleCores());
    }
    // A module of the named kind made by its registry record.
    std::unique_ptr<testModuleBase<T, Q>> make(const char* name)
    {
        const int32_t kind = engine->findModuleCore(name);
        EXPECT_GE(kind, 0) << name;
        const MODULE_CORE_INFO& info = engine->getModuleCores()[size_t(kind)];
        // The quality picks the allocator that matches the engine's sample type, as the other one
        // would answer null for this engine.
        Xi_miscCoreAccess* m = (Q == 0 ? info.allocFloat : info.allocDouble)(engine.get());
        m->resetProcessChannels();
        // The caller owns the module, since no chain holds it.
        return std::unique_ptr<testModuleBase<T, Q>>(asTestModule<T, Q>(m));
    }

    // Modules held as locals of a test body are destroyed before this fixture member, so the
    // engine they were built with outlives them.
    std::unique_ptr<typename P::Engine> engine;
};
TYPED_TEST_SUITE(TestModulesTest, EngineTypes);

}  // namespace

TYPED_TEST(TestModulesTest, RecordsInOrderAndAllocatorsOfTheirOwnEngineTypeOnly)
{
    const std::vector<MODULE_CORE_INFO>& cores = this->engine->getModuleCores();
    ASSERT_EQ(cores.size(), 9u);
    // One entry per test kind, in registration order. The loop below is bounded by
    // testKindNames(), so a new kind needs its category here too.
    const int32_t categories[] = {QVX_CATEGORY_EFFECTS, QVX_CATEGORY_EFFECTS, QVX_CATEGORY_STOMP_BOXES,
                                  QVX_CATEGORY_TOOLS,   QVX_CATEGORY_AMPS,    QVX_CATEGORY_SPEAKERS};
    for (size_t k = 0; k < testKindNames().size(); ++k) {
        EXPECT_EQ(cores[k].sname, testKindNames()[k]);
        EXPECT_EQ(cores[k].category, categories[k]);
        EXPECT_TRUE(cores[k].bShowInChooser);
    }
    // Past the test kinds come the splitter records: the two at 6 and 7 are hidden from the
    // chooser, the one at 8 is offered there.
    EXPECT_FALSE(cores[6].bShowInChooser);
    EXPECT_FALSE(cores[7].bShowInChooser);
    EXPECT_TRUE(cores[8].bShowInChooser);

    // An allocator refuses an engine of the other sample type.
    TestEngine<float, 0> f;
    TestEngine<double, 1> d;
    // Taken before any allocation. The pairs made in the loop die at the end of each round, so the
    // count must return to this value; a refused call that left a module behind would raise it.
    const int live = liveModules();
    for (const MODULE_CORE_INFO& info : cores) {
        EXPECT_EQ(info.allocFloat(&d), nullptr) << info.sname;
        EXPECT_EQ(info.allocDouble(&f), nullptr) << info.sname;
        std::unique_ptr<Xi_miscCoreAccess> a(info.allocFloat(&f)), b(info.allocDouble(&d));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(info.sname, a->getModuleName());
        EXPECT_EQ(info.sname, b->getModuleName());
    }
    EXPECT_EQ(liveModules(), live);
}

TYPED_TEST(TestModulesTest, ParametersOfEveryTypeThroughTheTypedCalls)
{
    auto all = this->make("test_all");
    float f = 0;
    int32_t i = 0;
    // Starts as the opposite of the expected default, so a getter that reports success without
    // writing is caught. The zeros in f and i serve the same purpose against 1.0 and 1.
    bool b = true;
    EXPECT_TRUE(all->getParameterFloat(PARAM_GAIN, &f));
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(all->getParameterFloat(PARAM_BASS, &f));
    EXPECT_EQ(f, 5.0f);
    EXPECT_TRUE(all->getParameterInt(PARAM_FACTOR, &i));
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(all->getParameterBool(PARAM_INVERT, &b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(all->setParameterFloat(PARAM_GAIN, 0.5f));
    EXPECT_TRUE(all->setParameterInt(PARAM_FACTOR, 3));
    EXPECT_TRUE(all->setParameterBool(PARAM_INVERT, true));
    // The bool parameter is kept in the state as a switch value, not as a bool.
    EXPECT_EQ(all->state.invert, QVX_SWITCH_ON);
    EXPECT_FALSE(all->setParameterFloat(2, 1.0f));

    // Each single-parameter kind answers its own id only.
    const struct {
        const char* kind;
        int32_t id;
    } only[] = {{"test_stereo", PARAM_GAIN}, {"test_mono", PARAM_FACTOR}, {"test_switch", PARAM_INVERT},
                {"test_amp", PARAM_GAIN}, {"test_cabinet", -1}};
    for (const auto& c : only) {
        auto m = this->make(c.kind);
        for (int32_t id : {PARAM_GAIN, PARAM_BASS, PARAM_FACTOR, PARAM_INVERT})
            EXPECT_EQ(m->answers(id), id == c.id) << c.kind << " " << id;
    }
}

TYPED_TEST(TestModulesTest, StateBlobsRoundTripAndOlderBlobsOnlyWhereAccepted)
{
    auto all = this->make("test_all");
    all->setParameterFloat(PARAM_GAIN, 2.5f);
    all->setParameterBool(PARAM_INVERT, true);
    // The blob is a new array that the caller has to free.
    std::unique_ptr<uint8_t[]> blob(all->getPresetBlob(QVX_BLOB_SHORT));
    const int32_t size = QVX_BLOB_SHORT_HEADER_SIZE + testModuleState::SIZE;
    ASSERT_EQ(all->getPresetBlobSize(QVX_BLOB_SHORT), size);

    auto other = this->make("test_all");
    EXPECT_EQ(other->setPreset(blob.get(), size, QVX_BLOB_SHORT), 1);
    EXPECT_EQ(other->state.gain, 2.5f);
    EXPECT_EQ(other->state.invert, QVX_SWITCH_ON);
    // An older, shorter blob loads over the defaults in test_all ...
    EXPECT_EQ(other->setPreset(blob.get(), QVX_BLOB_SHORT_HEADER_SIZE + 8, QVX_BLOB_SHORT), 1);
    EXPECT_EQ(other->state.gain, 2.5f);
    // Only the first 8 bytes of state were handed over. Gain lies within them and comes back as
    // 2.5, while invert lies beyond and drops from on to its default, 0: the rest is reset, not
    // left from the previous load.
    EXPECT_EQ(other->state.invert, 0);
    // ... and is refused by the others, which stay as they were.
    auto stereo = this->make("test_stereo");
    // A value other than the blob's 2.5, so that a partly applied load would show.
    stereo->setParameterFloat(PARAM_GAIN, 4.0f);
    EXPECT_EQ(stereo->setPreset(blob.get(), QVX_BLOB_SHORT_HEADER_SIZE + 8, QVX_BLOB_SHORT), 0);
    EXPECT_EQ(stereo->state.gain, 4.0f);

    // Guard words are tested in test_all only.
    MessageLog::record();
    other->state.guard1 = 0;
    EXPECT_FALSE(other->checkGuardBytes("testing"));
    stereo->state.guard1 = 0;
    EXPECT_TRUE(stereo->checkGuardBytes("testing"));
    // The single message comes from test_all; the damaged guard in test_stereo passes without one.
    EXPECT_EQ(MessageLog::texts().size(), 1u);
}

TYPED_TEST(TestModulesTest, MonoAndStereoProcessingWithCounters)
{
    using T = typename TestFixture::T;
    auto mono = this->make("test_mono");
    auto all = this->make("test_all");
    EXPECT_EQ(mono->getProcessChannels(), 1);
    EXPECT_EQ(all->getProcessChannels(), 2);
    mono->setParameterInt(PARAM_FACTOR, 3);
    all->setParameterFloat(PARAM_GAIN, 0.5f);
    all->setParameterInt(PARAM_FACTOR, 2);
    all->setParameterBool(PARAM_INVERT, true);

    qvxcSampleBuffer<T> buffers[2];
    // Both channels hold 1, 2, 3, 4, so a channel that was skipped can be told from one that was
    // processed.
    for (auto& b : buffers) {
        b.allocate(4);
        for (int k = 0; k < 4; ++k)
            b.data()[k] = T(k + 1);
    }
    // With one channel only the first buffer is tripled: its last sample goes from 4 to 12, and
    // the second buffer keeps its 4.
    mono->process(buffers, 4, 1);
    EXPECT_EQ(buffers[0].data()[3], T(12));
    EXPECT_EQ(buffers[1].data()[3], T(4));
    // Gain 0.5, factor 2 and the inversion multiply to -1, so the last samples 12 and 4 become -12
    // and -4. The module processes even though it is unprepared, and merely counts that.
    all->process(buffers, 4, 2);
    EXPECT_EQ(buffers[0].data()[3], T(-12));
    EXPECT_EQ(buffers[1].data()[3], T(-4));
    EXPECT_EQ(mono->lastChannelCount, 1);
    EXPECT_EQ(all->lastChannelCount, 2);
    // Neither was prepared.
    EXPECT_EQ(all->unpreparedProcessCalls, 1);

    all->prepare();
    all->process(buffers, 4, 2);
    EXPECT_EQ(all->prepareCalls, 1);
    EXPECT_EQ(all->preparedRate, this->engine->getInternalSampleRate());
    EXPECT_EQ(all->unpreparedProcessCalls, 1);
    // This one count stems from the first, unprepared call; the call after prepare() ran at the
    // prepared rate and added none.
    EXPECT_EQ(all->wrongRateProcessCalls, 1);
    all->unprepare();
    EXPECT_EQ(all->unprepareCalls, 1);
}

TYPED_TEST(TestModulesTest, AmplifierAsksForItsCabinetAndTheCabinetLoadsIt)
{
    auto amp = this->make("test_amp");
    auto cab = this->make("test_cabinet");
    EXPECT_EQ(amp->getDefaultCabinet(), TEST_CABINET);
    EXPECT_FALSE(amp->acceptsDefaultCabinet());
    EXPECT_EQ(cab->getDefaultCabinet(), "");
    EXPECT_TRUE(cab->acceptsDefaultCabinet());
    // The test passes the name on by hand; the amplifier and the cabinet are not connected to each
    // other here.
    cab->loadDefaultCabinet(TEST_CABINET);
    EXPECT_EQ(cab->loadedCabinet, TEST_CABINET);
}
