// The generic engine: values after construction, the skip convention, the
// GUI seam, the internal rate, the switch fades, start-up hooks, teardown,
// and blocks through a chain of splitter, merge and test modules.
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/qvxThread.h"
#include "storage/programs/qvxPresetManager.h"
#include "engine/core/utl_splitter.h"
#include "tests/engine/core/qvxEngineTestSupport.h"

using namespace qvxEngineTest;

namespace {

// Host-side stereo buffers of one block.
struct HostBlock {
    explicit HostBlock(int32_t n, float left, float right) : l(size_t(n), left), r(size_t(n), right) {}
    float* in[3] = {nullptr, nullptr, nullptr};
    float* out[3] = {nullptr, nullptr, nullptr};
    std::vector<float> l, r;
    // In place, as a host may do.
    void run(Xi_miscNativeAccess& engine, bool stereo = true)
    {
        in[0] = out[0] = l.data();
        in[1] = out[1] = stereo ? r.data() : nullptr;
        engine.processHostBlock(in, out, int32_t(l.size()));
    }
};

// Blocks of a constant signal until every ramp has settled (the 64-bit
// engine's modules ramp over a tenth of a second at four times the rate).
void settle(Xi_miscNativeAccess& engine, float left, float right, bool stereo = true)
{
    for (int k = 0; k < 100; ++k) {
        HostBlock b(1024, left, right);
        b.run(engine, stereo);
    }
}

template <typename P>
class EngineTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Engine = typename P::Engine;
    using Module = typename P::Module;

    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        engine = std::make_unique<Engine>(&host);
    }
    void TearDown() override { installSink(nullptr); }

    template <template <typename, int> class Kind>
    Kind<T, Q>* append()
    {
        auto* m = new Kind<T, Q>(engine.get());
        m->resetProcessChannels();
        engine->append(m);
        return m;
    }
    Module* appendGain(float gain, int32_t channels = 2)
    {
        auto* m = new Module(engine.get(), false, channels);
        m->resetProcessChannels();
        m->setParameterFloat(0, gain);
        engine->append(m);
        return m;
    }

    TestWrapper host;
    std::unique_ptr<Engine> engine;
};
TYPED_TEST_SUITE(EngineTest, EngineTypes);

}  // namespace

TYPED_TEST(EngineTest, NewEngineHoldsItsInitialValues)
{
    auto& e = *this->engine;
    EXPECT_EQ(e.getModuleCount(), 0);
    EXPECT_EQ(e.getCurrentBank(), -1);
    EXPECT_EQ(e.getCurrentProgramID(), -1);
    EXPECT_EQ(e.getSampleRate(), 44100.0f);
    EXPECT_EQ(e.getSkipCounter(), 0);
    EXPECT_EQ(e.getCriticalThreadId(), QVX_NO_THREAD);
    EXPECT_EQ(e.getChannels(), -1);
    EXPECT_EQ(e.getInputRamp(), 0);
    EXPECT_EQ(e.getOutputRamp(), -1);
    EXPECT_EQ(e.getChannelCount(), 2);
    EXPECT_EQ(e.getVendorName(), "Tolvik Electronics");
    EXPECT_EQ(e.getVendorAndProductName(), "Tolvik Electronics Sample plug-in");
    EXPECT_EQ(e.isOversampling(), TestFixture::Q == 1);
    EXPECT_TRUE(e.getAuxFlag());
    EXPECT_FALSE(e.getLimiter());
    EXPECT_FALSE(e.isProductEngine());
    EXPECT_EQ(e.getHost(), &this->host);
    ASSERT_NE(e.getControlCallback(), nullptr);
    EXPECT_NE(e.getPresetManager(), nullptr);
    EXPECT_EQ(e.getAutomatableCount(), 0);
    EXPECT_EQ(e.getAutomatableRecord(0), nullptr);
    EXPECT_EQ(e.getGUIPointer(), nullptr);
    float level = 1;
    EXPECT_TRUE(e.getParameterFloat(QVX_PARAM_OUTPUT_LEVEL, &level));
    EXPECT_EQ(level, 0.0f);
    EXPECT_EQ(e.getInputLevelDb(), QVX_DB_SILENCE);
    EXPECT_EQ(e.getLimiterLamp(), 0.0f);
}

TYPED_TEST(EngineTest, SkipCounterSilencesBlocksUntilEverySkipIsResumed)
{
    auto& e = *this->engine;
    e.doSkipProcessing(false, false);
    e.doSkipProcessing(false, false);
    e.dontSkipProcessing();
    EXPECT_EQ(e.getSkipCounter(), 1);
    HostBlock silent(64, 0.5f, 0.5f);
    silent.run(e);
    EXPECT_EQ(silent.l[10], 0.0f);
    EXPECT_EQ(silent.r[63], 0.0f);

    e.dontSkipProcessing();
    settle(e, 0.5f, 0.5f);   // the output ramps up again after the resume
    HostBlock open(64, 0.5f, 0.5f);
    open.run(e);
    EXPECT_NEAR(open.l[10], 0.5f, 1e-6f);   // an empty chain passes the block

    // Not clamped: an unmatched resume counts below zero and blocks still run.
    e.dontSkipProcessing();
    EXPECT_EQ(e.getSkipCounter(), -1);
    e.doSkipProcessing(false, false);
    EXPECT_EQ(e.getSkipCounter(), 0);
}

TYPED_TEST(EngineTest, SkipResetsTheRampsAndRemembersFastAndNoDelay)
{
    auto& e = *this->engine;
    e.doSkipProcessing(false, false);
    EXPECT_EQ(e.getOutputRamp(), -1);
    EXPECT_FALSE(e.isFastRamp());
    e.doSkipProcessing(true, true);
    EXPECT_EQ(e.getOutputRamp(), 0);
    EXPECT_EQ(e.getInputRamp(), 0);
    EXPECT_TRUE(e.isFastRamp());
    EXPECT_TRUE(e.isNoDelay());
    e.dontSkipProcessing();
    e.dontSkipProcessing();
}

// The ramps' reset restarts the output ramp at 0 only when no delay was
// asked for; a fast ramp alone still waits out the silent stretch.
template <typename T, int Q>
class RampResetEngine : public TestEngine<T, Q> {
public:
    using TestEngine<T, Q>::TestEngine;
    using qvxcGenericNative<T, Q>::resetRamps;
};

TYPED_TEST(EngineTest, RampResetStartsTheOutputAtZeroOnlyWithNoDelay)
{
    RampResetEngine<typename TestFixture::T, TestFixture::Q> e(&this->host);
    EXPECT_EQ(e.getOutputRamp(), -1);
    e.doSkipProcessing(true, false);
    e.resetRamps();
    EXPECT_EQ(e.getInputRamp(), 0);
    EXPECT_EQ(e.getOutputRamp(), -1);
    e.doSkipProcessing(false, true);
    e.resetRamps();
    EXPECT_EQ(e.getOutputRamp(), 0);
    e.dontSkipProcessing();
    e.dontSkipProcessing();
}

TYPED_TEST(EngineTest, SixtyFourBitEngineRunsItsChainAtFourTimesTheRate)
{
    this->engine->setExternalSampleRate(48000.0f);
    EXPECT_EQ(this->engine->getSampleRate(), 48000.0f);
    EXPECT_EQ(this->engine->getInternalSampleRate(), TestFixture::Q == 1 ? 192000.0f : 48000.0f);
    // NaN changes nothing.
    this->engine->setExternalSampleRate(std::nanf(""));
    EXPECT_EQ(this->engine->getSampleRate(), 48000.0f);
}

TYPED_TEST(EngineTest, RateSetBeforeAnyChannelCountIsKeptWhenTheChainIsPrepared)
{
    auto& e = *this->engine;
    auto* m = this->appendGain(1.0f);
    ASSERT_EQ(e.getChannels(), -1);
    e.setExternalSampleRate(48000.0f);   // re-prepares the chain, completing the channels
    EXPECT_EQ(e.getSampleRate(), 48000.0f);
    EXPECT_EQ(e.getChannels(), 2);
    EXPECT_TRUE(m->isPrepared());
    EXPECT_EQ(m->getSampleRate(), TestFixture::Q == 1 ? 192000.0f : 48000.0f);
    // Only a rate that is not above zero falls back to 44100 Hz.
    e.setExternalSampleRate(0.0f);
    EXPECT_EQ(e.getSampleRate(), 44100.0f);
}

TYPED_TEST(EngineTest, SwitchFadesShapeOneBlockBeforeAndAfterTheChain)
{
    // The 64-bit engine fades its oversampled block, which its low-pass then
    // delays by about 2.7 host samples.
    const bool exact = TestFixture::Q == 0;
    const float tolerance = exact ? 1e-6f : 0.01f;
    const double delay = exact ? 0.0 : 2.7;
    auto& e = *this->engine;
    settle(e, 1.0f, 1.0f);
    e.setSwitchFade(true);
    EXPECT_TRUE(e.getSwitchFadeIn());
    EXPECT_FALSE(e.getSwitchFadeOut());

    // A silenced block keeps the fades for the next processed one.
    e.doSkipProcessing(false, false);
    HostBlock skipped(100, 1.0f, 1.0f);
    skipped.run(e);
    EXPECT_TRUE(e.getSwitchFadeIn());
    e.dontSkipProcessing();

    // The silenced block ramps the output up again.
    settle(e, 1.0f, 1.0f);
    e.setSwitchFade(true);
    HostBlock in(100, 1.0f, 1.0f);
    in.run(e);
    for (int i : {exact ? 0 : 30, 50, 70, 99}) {
        const double gain = (i - delay) / 100.0;
        EXPECT_NEAR(in.l[size_t(i)], gain * gain, tolerance) << i;
        EXPECT_NEAR(in.r[size_t(i)], gain * gain, tolerance) << i;
    }
    EXPECT_FALSE(e.getSwitchFadeIn());

    HostBlock between(100, 1.0f, 1.0f);
    between.run(e);
    e.setSwitchFade(false);
    HostBlock out(100, 1.0f, 1.0f);
    out.run(e);
    for (int i : {exact ? 0 : 10, 50}) {
        const double gain = 1.0 - (i - delay) / 100.0;
        EXPECT_NEAR(out.l[size_t(i)], gain * gain, tolerance) << i;
    }
    EXPECT_FALSE(e.getSwitchFadeOut());
    HostBlock after(100, 1.0f, 1.0f);
    after.run(e);
    EXPECT_NEAR(after.l[50], 1.0f, 1e-6f);
}

TYPED_TEST(EngineTest, FirstBlockNamesTheCriticalThreadUntilTheStreamRestarts)
{
    auto& e = *this->engine;
    HostBlock b(16, 0, 0);
    b.run(e);
    EXPECT_EQ(e.getCriticalThreadId(), qvxCurrentThreadId());
    EXPECT_EQ(e.getChannels(), 2);
    e.OnStopStream();
    EXPECT_EQ(e.getCriticalThreadId(), QVX_NO_THREAD);
    b.run(e, false);
    EXPECT_EQ(e.getCriticalThreadId(), qvxCurrentThreadId());
    EXPECT_EQ(e.getChannels(), 1);
}

TYPED_TEST(EngineTest, CreateGUIMakesTheMainPanelOnceThroughTheSeam)
{
    auto& e = *this->engine;
    EXPECT_EQ(e.createGUI(nullptr), nullptr);   // no rack installed: no GUI
    EXPECT_EQ(e.getGUIValue(), 0);

    RecordingSink rack;
    rack.guiValue = 7;
    installSink(&rack);
    const int before = e.createGUICalls;
    EXPECT_EQ(e.createGUI(nullptr), &rack);
    EXPECT_EQ(e.createGUI(nullptr), &rack);
    EXPECT_EQ(e.createGUICalls, before + 1);
    EXPECT_EQ(rack.refreshes, 1);
    EXPECT_EQ(e.getGUIValue(), 7);
    e.notifyGUI(3);
    EXPECT_EQ(rack.notified, std::vector<int32_t>{3});

    // Inserting a module asks for the rack to be rebuilt, never synchronously.
    this->appendGain(1.0f);
    ASSERT_FALSE(rack.rebuilds.empty());
    EXPECT_FALSE(rack.rebuilds.back());

    e.OnDestroyGUI();
    EXPECT_EQ(rack.mainPanelDestroyed, 1);
    EXPECT_EQ(e.getGUIPointer(), nullptr);
}

TYPED_TEST(EngineTest, PostCtorAsksTheHostAndFillsTheRegistry)
{
    auto& e = *this->engine;
    e.postCtor(-1, -1);
    EXPECT_EQ(e.loadCategoriesCalls, 1);
    EXPECT_EQ(e.loadListCalls, 1);
    EXPECT_EQ(e.postCtorHookCalls, 1);
}

TYPED_TEST(EngineTest, TeardownDeletesTheRackAndReleasesTheSharedBankManager)
{
    RecordingSink rack;
    installSink(&rack);
    const int32_t references = qvxPresetManagerReferences();
    {
        typename TestFixture::Engine other(&this->host);
        EXPECT_EQ(qvxPresetManagerReferences(), references + 1);
        EXPECT_EQ(other.getPresetManager(), this->engine->getPresetManager());
        other.createGUI(nullptr);
        auto* m = new typename TestFixture::Module(&other);
        other.append(m);
        ASSERT_NE(other.getGUI(0, nullptr, nullptr), nullptr);
        EXPECT_EQ(other.getGUI(1, nullptr, nullptr), nullptr);
    }
    // The module's panel went with it, and one reference was given back.
    EXPECT_EQ(rack.destroyedPanels.size(), 1u);
    EXPECT_EQ(qvxPresetManagerReferences(), references);
    this->engine.reset();
    EXPECT_EQ(qvxPresetManagerReferences(), references - 1);
}

TYPED_TEST(EngineTest, ChainBReceivesTheSignalAsItStoodAtTheSplit)
{
    // [A, x3, B, x5, merge at mix 25]: 0.75 x 3 + 0.25 x 5 = 3.5 times the input.
    // The merge brings splitters A and B; the gains go into chains A and B.
    auto* merge = new utl_splitter_merge<typename TestFixture::T, TestFixture::Q>(this->engine.get());
    merge->resetProcessChannels();
    merge->setParameterFloat(UTL_PARAM_DRY_WET, 25.0f);
    this->engine->append(merge);
    ASSERT_EQ(this->engine->getModuleCount(), 3);
    for (auto [position, gain] : {std::pair{1, 3.0f}, std::pair{3, 5.0f}}) {
        auto* m = new typename TestFixture::Module(this->engine.get());
        m->resetProcessChannels();
        m->setParameterFloat(0, gain);
        this->engine->insertModuleAt(m, position);
    }
    ASSERT_EQ(this->engine->getModuleCount(), 5);
    const int32_t roles[] = {QVX_SPLITTER_A, QVX_SPLITTER_NONE, QVX_SPLITTER_B, QVX_SPLITTER_NONE,
                             QVX_SPLITTER_MERGE};
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(this->engine->getModuleSplitterRole(k), roles[k]);

    settle(*this->engine, 0.5f, -0.25f);
    HostBlock b(256, 0.5f, -0.25f);
    b.run(*this->engine);
    EXPECT_NEAR(b.l[200], 1.75f, 1e-5f);
    EXPECT_NEAR(b.r[200], -0.875f, 1e-5f);

    // Mono: the inputs mixed, every module mono, the merge mono, channel 0
    // copied to channel 1.
    this->engine->setMono(true);
    settle(*this->engine, 0.5f, -0.25f);
    HostBlock m(256, 0.5f, -0.25f);
    m.run(*this->engine);
    EXPECT_NEAR(m.l[200], 3.5f * 0.125f, 1e-5f);
    EXPECT_NEAR(m.r[200], 3.5f * 0.125f, 1e-5f);

    // Switched off, the merge is passed over: the output stays as it was at the split.
    this->engine->setMono(false);
    merge->setParameterBool(QVX_PARAM_MODULE_ENABLE, false);
    settle(*this->engine, 0.5f, -0.25f);
    HostBlock off(256, 0.5f, -0.25f);
    off.run(*this->engine);
    EXPECT_NEAR(off.l[200], 0.5f, 1e-6f);
    EXPECT_NEAR(off.r[200], -0.25f, 1e-6f);
}

TYPED_TEST(EngineTest, ModulesRunMonoOrStereoAsTheBlockAllows)
{
    // A mono module after a stereo block gets (L + R) / 2; a stereo one after
    // it gets channel 0 on both sides.
    auto* mono = this->appendGain(2.0f, 1);
    auto* stereo = this->appendGain(1.0f, 2);
    settle(*this->engine, 0.5f, 0.25f);
    HostBlock b(256, 0.5f, 0.25f);
    b.run(*this->engine);
    EXPECT_EQ(mono->lastChannelCount, 1);
    EXPECT_EQ(stereo->lastChannelCount, 2);
    EXPECT_NEAR(b.l[100], 0.75f, 1e-6f);
    EXPECT_NEAR(b.r[100], 0.75f, 1e-6f);

    // A one-channel host runs every module mono and writes one channel.
    HostBlock one(256, 0.5f, 9.0f);
    one.run(*this->engine, false);
    EXPECT_EQ(stereo->lastChannelCount, 1);
    EXPECT_NEAR(one.l[100], 1.0f, 1e-6f);
    EXPECT_EQ(one.r[100], 9.0f);
}

TYPED_TEST(EngineTest, InterleavedBlockTakesTheSameRoad)
{
    this->appendGain(3.0f);
    settle(*this->engine, 0.1f, 0.1f);
    std::vector<float> frames(2 * 128);
    for (size_t k = 0; k < 128; ++k) {
        frames[2 * k] = 0.1f;
        frames[2 * k + 1] = -0.2f;
    }
    this->engine->processHostBlockInterleaved(frames.data(), 128, 2);
    EXPECT_NEAR(frames[2 * 100], 0.3f, 1e-6f);
    EXPECT_NEAR(frames[2 * 100 + 1], -0.6f, 1e-6f);
}

// A gain module that, once armed, switches another module within its block,
// as a host's automation does from the audio thread.
template <typename T, int Q>
class switchingModule : public testModule<T, Q> {
public:
    using testModule<T, Q>::testModule;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channels) override
    {
        testModule<T, Q>::process(buffers, count, channels);
        if (std::exchange(armed, false))
            target->setParameterBool(QVX_PARAM_MODULE_ENABLE, true);
    }
    bool armed = false;
    Xi_miscCoreAccess* target = nullptr;
};

TYPED_TEST(EngineTest, ARestartWithinABlockWinsOverTheValuesItBeganFrom)
{
    // The block after a restart begins from the restart's own values; a
    // second restart asked for within it (a module switched by automation)
    // must still leave the ramps restarted, not lose itself to the block's
    // write-back of the same values it began from.
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    auto* switcher = this->template append<switchingModule>();
    switcher->target = this->appendGain(1.0f);
    settle(e, 0.5f, 0.5f);
    ASSERT_EQ(e.getOutputRamp(), T(1));
    e.doSkipProcessing(true, false);
    e.dontSkipProcessing();
    switcher->armed = true;
    HostBlock b(64, 0.5f, 0.5f);
    b.run(e);
    ASSERT_FALSE(switcher->armed);
    EXPECT_EQ(e.getInputRamp(), T(0));
    EXPECT_EQ(e.getOutputRamp(), T(-1));
    // And the next block climbs from there: one block's worth of the input
    // ramp, not two.
    HostBlock next(64, 0.5f, 0.5f);
    next.run(e);
    EXPECT_GT(e.getInputRamp(), T(0));
    EXPECT_LT(e.getInputRamp(), T(QVX_INPUT_RAMP_STEP * 65));
}

// Modules inside their preparation, and blocks that ran a module while one
// was (or while it was unprepared), across every engine of the process.
std::atomic<int> g_preparing{0};
std::atomic<int> g_halfPreparedRuns{0};

// A gain module that notes a block meeting a chain part way through an edit.
template <typename T, int Q>
class watchedModule : public testModule<T, Q> {
public:
    using testModule<T, Q>::testModule;
    void OnPrepare() override
    {
        ++g_preparing;
        std::this_thread::yield();   // a preparation takes a while
        testModule<T, Q>::OnPrepare();
        --g_preparing;
    }
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channels) override
    {
        if (g_preparing.load() > 0 || !this->isPrepared())
            ++g_halfPreparedRuns;
        testModule<T, Q>::process(buffers, count, channels);
    }
};

TYPED_TEST(EngineTest, EditsOnAnotherThreadNeverMeetABlockHalfway)
{
    // The audio thread runs blocks while the GUI thread edits the rack. Every
    // block sees a whole chain, nothing non-finite leaves it, and after each
    // edit the sound comes back through the ramps rather than at a jump.
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    auto& e = *this->engine;
    g_preparing.store(0);
    g_halfPreparedRuns.store(0);
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::vector<float> output;
    std::thread audio([&] {
        std::vector<float> l(64), r(64);
        float* io[3] = {l.data(), r.data(), nullptr};
        while (!done.load()) {
            std::fill(l.begin(), l.end(), 0.5f);
            std::fill(r.begin(), r.end(), 0.5f);
            e.processHostBlock(io, io, 64);
            output.insert(output.end(), l.begin(), l.end());
            ++blocks;
        }
    });
    const auto waitBlocks = [&](int n) {
        const int target = blocks.load() + n;
        while (blocks.load() < target)
            std::this_thread::yield();
    };
    for (int k = 0; k < 200; ++k) {
        auto* m = new watchedModule<T, Q>(&e);
        m->resetProcessChannels();
        e.append(m);
        m->setParameterFloat(0, 1.0f);
        m->setParameterBool(QVX_PARAM_MODULE_ENABLE, k % 2 == 0);
        m->unprepare();
        m->prepare();
        if (k % 3 == 0) {
            int32_t last = e.getModuleCount() - 1;
            std::lock_guard<std::recursive_mutex> lock(*e.getLock());
            e.removeModuleAt(last);
        }
        if (k % 20 == 0)
            waitBlocks(2);
    }
    // Until the sound is whole again.
    while (e.getOutputRamp() < T(1) || e.getInputRamp() < T(1))
        std::this_thread::yield();
    waitBlocks(Q == 1 ? 1000 : 200);
    done.store(true);
    audio.join();

    EXPECT_EQ(e.getSkipCounter(), 0);
    EXPECT_EQ(e.getModuleCount(), 200 - 67);
    EXPECT_EQ(g_halfPreparedRuns.load(), 0);
    // Every module passes the signal unchanged, so a step up larger than the
    // engine's gains can climb together is a jump: the fast output ramp, the
    // input ramp and the skip fade's steepest (an edit whose wait for the
    // fade ran out, on a busy machine, may restart the ramps while the fade
    // still comes back). A restart without a ramp climbs 0.5 at once. The
    // 64-bit engine's down-sampler rounds a jump off about as much as it
    // does the fast ramp, so only the 32-bit engine tells them apart.
    const double fadeSteepest = 0.5 * std::acos(-1.0) / (QVX_SKIP_FADE_SECONDS * e.getInternalSampleRate());
    const double largestStep = 0.5 * (QVX_OUTPUT_RAMP_FAST_STEP + QVX_INPUT_RAMP_STEP + fadeSteepest);
    size_t jumps = 0;
    std::string firstJump;
    for (size_t i = 0; i < output.size(); ++i) {
        ASSERT_TRUE(std::isfinite(output[i])) << i;
        if (i > 0 && output[i] - output[i - 1] > largestStep && jumps++ == 0)
            firstJump = "sample " + std::to_string(i) + " climbs from " + std::to_string(output[i - 1]) + " to " +
                        std::to_string(output[i]);
    }
    if (Q == 0) {
        EXPECT_EQ(jumps, 0u) << firstJump;
    }
    EXPECT_NEAR(output.back(), 0.5f, 1e-4f);
}
