// The module base: locked parameters and the on/off switch, preset blobs and
// their refusals, guard words, preparation, start ramps, the processing
// entries and the panel bookkeeping, in both engines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "tests/engine/core/qvxEngineTestSupport.h"

using namespace qvxEngineTest;

template <typename P>
class ModuleCoreTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    using Engine = typename P::Engine;
    using Module = typename P::Module;

    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        engine = std::make_unique<Engine>();
    }
    void TearDown() override { installSink(nullptr); }

    // A module as the engine makes it: default process channels set.
    Module* make(bool guarded = false, int32_t channels = 2)
    {
        auto* m = new Module(engine.get(), guarded, channels);
        m->resetProcessChannels();
        owned.emplace_back(m);
        return m;
    }
    std::vector<uint8_t> blob(Module* m, int32_t type)
    {
        std::unique_ptr<uint8_t[]> b(m->getPresetBlob(type));
        return std::vector<uint8_t>(b.get(), b.get() + m->getPresetBlobSize(type));
    }

    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<Module>> owned;
};
TYPED_TEST_SUITE(ModuleCoreTest, EngineTypes);

TYPED_TEST(ModuleCoreTest, TypedSettersTakeTheirFieldAndAnswerWhatTheModuleAnswers)
{
    auto* m = this->make();
    EXPECT_TRUE(m->setParameterFloat(0, 0.25f));
    EXPECT_TRUE(m->setParameterInt(1, 7));
    EXPECT_TRUE(m->setParameterBool(2, true));
    EXPECT_FALSE(m->setParameterFloat(99, 1.0f));
    ASSERT_EQ(m->calls.size(), 4u);
    EXPECT_EQ(m->calls[0].f, 0.25f);
    EXPECT_EQ(m->calls[0].i, 0);
    EXPECT_FALSE(m->calls[0].b);
    EXPECT_EQ(m->calls[1].f, 0.0f);
    EXPECT_EQ(m->calls[1].i, 7);
    EXPECT_TRUE(m->calls[2].b);

    float f = 0;
    int32_t i = 0;
    bool b = false;
    EXPECT_TRUE(m->getParameterFloat(0, &f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(m->getParameterBool(2, &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(m->getParameterInt(1, &i));
    EXPECT_EQ(i, QVX_SWITCH_ON);
    EXPECT_FALSE(m->getParameterInt(99, &i));
}

TYPED_TEST(ModuleCoreTest, EnableSwitchIsTheBasesOwnAndRestartsTheRampsFast)
{
    auto* m = this->make();
    m->prepare();
    ASSERT_TRUE(m->isActive());
    const int32_t skips = this->engine->getSkipCounter();

    EXPECT_TRUE(m->setParameterBool(QVX_PARAM_MODULE_ENABLE, false));
    EXPECT_FALSE(m->isActive());
    EXPECT_TRUE(m->calls.empty());   // the module's own setter is never asked
    EXPECT_EQ(this->engine->getSkipCounter(), skips);   // skipped and resumed at once
    EXPECT_TRUE(this->engine->isFastRamp());
    EXPECT_EQ(this->engine->getOutputRamp(), -1);

    bool on = true;
    EXPECT_TRUE(m->getParameterBool(QVX_PARAM_MODULE_ENABLE, &on));
    EXPECT_FALSE(on);
    m->setParameterBool(QVX_PARAM_MODULE_ENABLE, true);
    EXPECT_TRUE(m->isActive());
}

TYPED_TEST(ModuleCoreTest, BlobsOfBothTypesFrameTheStateBehindTheirHeaders)
{
    auto* m = this->make(false, 1);
    m->setParameterFloat(0, 0.5f);
    m->setParameterInt(1, -3);
    EXPECT_EQ(m->getPresetBlobSize(QVX_BLOB_SHORT), 24);
    EXPECT_EQ(m->getPresetBlobSize(QVX_BLOB_LONG), 60);
    EXPECT_EQ(m->getPresetBlobSize(12), 0);
    EXPECT_EQ(m->getPresetBlob(12), nullptr);

    const std::vector<uint8_t> state = {0xfa, 0xfe, 0xfd, 0xcc, 0x00, 0x00, 0x00, 0x3f,
                                        0xfa, 0xfe, 0xfd, 0xcc, 0xfd, 0xff, 0xff, 0xff};
    std::vector<uint8_t> shortBlob = {0xd6, 0x07, 0, 0, 0xd6, 0x07, 0, 0};   // enabled, one channel
    shortBlob.insert(shortBlob.end(), state.begin(), state.end());
    EXPECT_EQ(this->blob(m, QVX_BLOB_SHORT), shortBlob);

    std::vector<uint8_t> longBlob = {0xd6, 0x07, 0, 0, 0xd6, 0x07, 0, 0};
    longBlob.resize(44, 0);   // float 0.0 and eight reserved words
    longBlob.insert(longBlob.end(), state.begin(), state.end());
    EXPECT_EQ(this->blob(m, QVX_BLOB_LONG), longBlob);

    m->setParameterBool(QVX_PARAM_MODULE_ENABLE, false);
    m->setProcessChannels(2);
    const std::vector<uint8_t> off = this->blob(m, QVX_BLOB_SHORT);
    EXPECT_EQ(qvxGetLEInt32(off.data() + QVX_BLOB_ENABLED_OFFSET), 0);
    EXPECT_EQ(qvxGetLEInt32(off.data() + QVX_BLOB_CHANNELS_OFFSET), 0);
}

TYPED_TEST(ModuleCoreTest, ExactBlobLoadsHeaderAndState)
{
    auto* source = this->make();
    source->setParameterFloat(0, 3.0f);
    source->setParameterInt(1, 11);
    source->setProcessChannels(1);
    for (int32_t type : {QVX_BLOB_SHORT, QVX_BLOB_LONG}) {
        auto* m = this->make();
        m->setParameterBool(QVX_PARAM_MODULE_ENABLE, false);
        const std::vector<uint8_t> b = this->blob(source, type);
        EXPECT_EQ(m->setPreset(b.data(), int32_t(b.size()), type), 1);
        EXPECT_EQ(m->state.gain, 3.0f);
        EXPECT_EQ(m->state.flag, 11);
        EXPECT_EQ(m->getProcessChannels(), 1);
        bool on = false;
        m->getParameterBool(QVX_PARAM_MODULE_ENABLE, &on);
        EXPECT_TRUE(on);
        EXPECT_EQ(this->blob(m, type), b);
    }
}

TYPED_TEST(ModuleCoreTest, RefusedBlobsReportFailureAndLeaveTheModuleAsItWas)
{
    auto* source = this->make();
    source->setParameterFloat(0, 9.0f);
    const std::vector<uint8_t> good = this->blob(source, QVX_BLOB_SHORT);

    auto* m = this->make();
    m->setParameterFloat(0, 0.75f);
    m->setParameterBool(QVX_PARAM_MODULE_ENABLE, false);
    m->setProcessChannels(1);
    const std::vector<uint8_t> before = this->blob(m, QVX_BLOB_LONG);
    const int loadsBefore = m->setPresetCalls;

    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 4, 0x55);
    struct Case {
        const char* what;
        const uint8_t* data;
        int32_t length;
        int32_t type;
    };
    const Case cases[] = {
        {"four bytes short", good.data(), int32_t(good.size()) - 4, QVX_BLOB_SHORT},
        {"four bytes long", longer.data(), int32_t(longer.size()), QVX_BLOB_SHORT},
        {"shorter than its header", good.data(), 7, QVX_BLOB_SHORT},
        {"header only of a long blob", good.data(), 20, QVX_BLOB_LONG},
        {"empty", good.data(), 0, QVX_BLOB_SHORT},
        {"negative length", good.data(), -1, QVX_BLOB_SHORT},
        {"null", nullptr, 24, QVX_BLOB_SHORT},
        {"unknown type", good.data(), int32_t(good.size()), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m->setPreset(c.data, c.length, c.type), 0);
        EXPECT_EQ(this->blob(m, QVX_BLOB_LONG), before);
        EXPECT_EQ(m->setPresetCalls, loadsBefore);
    }

    // Garbage of every other length is refused the same way.
    std::mt19937 random(7);
    std::vector<uint8_t> garbage(200);
    for (uint8_t& byte : garbage)
        byte = uint8_t(random());
    for (int32_t length = 0; length <= 200; ++length) {
        if (length == 24 || length == 60)
            continue;
        EXPECT_EQ(m->setPreset(garbage.data(), length, QVX_BLOB_SHORT), 0);
        EXPECT_EQ(m->setPreset(garbage.data(), length, QVX_BLOB_LONG), 0);
    }
    EXPECT_EQ(this->blob(m, QVX_BLOB_LONG), before);
}

TYPED_TEST(ModuleCoreTest, ModuleThatAcceptsOlderPresetsLoadsAShortStateOverItsDefaults)
{
    auto* m = this->make();
    m->acceptOlder = true;
    m->setParameterFloat(0, 5.0f);
    m->setParameterInt(1, 42);
    // Header, then only the first guard word and the gain of an older layout.
    std::vector<uint8_t> older = {0, 0, 0, 0, 0xd6, 0x07, 0, 0, 0xfa, 0xfe, 0xfd, 0xcc, 0, 0, 0, 0x40};
    EXPECT_EQ(m->setPreset(older.data(), int32_t(older.size()), QVX_BLOB_SHORT), 1);
    EXPECT_EQ(m->state.gain, 2.0f);
    EXPECT_EQ(m->state.flag, 0);   // the default, not the 42 from before
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_FALSE(m->isActive());
    EXPECT_TRUE(MessageLog::texts().empty());
}

TYPED_TEST(ModuleCoreTest, ResetPresetLoadsDefaultsAndKeepsTheChannels)
{
    auto* m = this->make();
    m->setParameterFloat(0, 4.0f);
    m->setParameterBool(QVX_PARAM_MODULE_ENABLE, false);
    m->setProcessChannels(1);
    EXPECT_EQ(m->resetPreset(), 1);
    EXPECT_EQ(m->state.gain, 1.0f);
    bool on = false;
    m->getParameterBool(QVX_PARAM_MODULE_ENABLE, &on);
    EXPECT_TRUE(on);
    EXPECT_EQ(m->getProcessChannels(), 1);
}

TYPED_TEST(ModuleCoreTest, DamagedGuardWordsGiveOneMessageBoxPerCheck)
{
    auto* m = this->make(true);
    std::vector<uint8_t> b = this->blob(m, QVX_BLOB_SHORT);
    b[QVX_BLOB_SHORT_HEADER_SIZE] = 0;   // first guard word, the state's first
    EXPECT_EQ(m->setPreset(b.data(), int32_t(b.size()), QVX_BLOB_SHORT), 1);
    ASSERT_EQ(MessageLog::texts().size(), 1u);
    EXPECT_EQ(MessageLog::texts()[0],
              "Error - Please contact Tolvik\nthat the following error has occured:\nWhen loading preset, "
              "\"test_module\" has corrupt guard bytes");

    b[QVX_BLOB_SHORT_HEADER_SIZE + 8] = 0;   // both words bad: still one box
    m->setPreset(b.data(), int32_t(b.size()), QVX_BLOB_SHORT);
    EXPECT_EQ(MessageLog::texts().size(), 2u);

    // The words are not repaired: the next check finds them again.
    m->prepare();
    ASSERT_EQ(MessageLog::texts().size(), 3u);
    EXPECT_NE(MessageLog::texts()[2].find("When preparing stream,"), std::string::npos);
    m->unprepare();
    EXPECT_NE(MessageLog::texts()[3].find("When unpreparing stream,"), std::string::npos);
    m->resetPreset();   // defaults restore the words
    EXPECT_EQ(MessageLog::texts().size(), 4u);
    EXPECT_TRUE(m->checkGuardBytes("testing"));
}

TYPED_TEST(ModuleCoreTest, ModuleWithoutGuardPointersNeverComplains)
{
    auto* m = this->make(false);
    std::vector<uint8_t> b = this->blob(m, QVX_BLOB_SHORT);
    std::fill(b.begin() + QVX_BLOB_SHORT_HEADER_SIZE, b.end(), 0x11);
    m->setPreset(b.data(), int32_t(b.size()), QVX_BLOB_SHORT);
    m->prepare();
    m->unprepare();
    EXPECT_TRUE(MessageLog::texts().empty());
}

TYPED_TEST(ModuleCoreTest, PrepareAndUnprepareRunOnceUnderASkipAndRearmTheRamps)
{
    auto* m = this->make();
    EXPECT_FALSE(m->isPrepared());
    EXPECT_FALSE(m->isActive());
    m->prepare();
    EXPECT_TRUE(m->isPrepared());
    EXPECT_EQ(m->prepareCalls, 1);
    EXPECT_EQ(this->engine->getSkipCounter(), 0);
    EXPECT_EQ(this->engine->getOutputRamp(), -1);   // the skip reset the engine's ramp

    this->engine->doSkipProcessing(false, true);   // a second prepare must not touch the counter
    m->prepare();
    EXPECT_EQ(m->prepareCalls, 1);
    EXPECT_EQ(this->engine->getSkipCounter(), 1);
    this->engine->dontSkipProcessing();

    m->unprepare();
    m->unprepare();
    EXPECT_EQ(m->unprepareCalls, 1);
    EXPECT_FALSE(m->isPrepared());
}

// A test module that sees the engine's skip from inside its preparation.
template <typename T, int Q>
class SkipWatcher : public testModule<T, Q> {
public:
    using testModule<T, Q>::testModule;
    void OnPrepare() override { skipWhilePrepared = this->getEngine()->getSkipCounter(); }
    void OnUnprepare() override { skipWhileUnprepared = this->getEngine()->getSkipCounter(); }
    int32_t skipWhilePrepared = -1;
    int32_t skipWhileUnprepared = -1;
};

// Blocks reach the chain's modules only. A module in the chain is prepared
// and unprepared with the blocks skipped; one made outside any rack (as the
// snapshot and CPU-load commands make every kind) or beside it leaves the
// rack's sound alone.
TYPED_TEST(ModuleCoreTest, OnlyAModuleInTheChainSkipsTheBlocksWhileItIsPrepared)
{
    using Watcher = SkipWatcher<typename TestFixture::T, TypeParam::Quality>;
    const struct {
        const char* where;
        bool inChain;
        bool markedOffRack;
        int32_t skip;
    } cases[] = {
        {"in the chain", true, false, 1},
        {"outside any rack", false, false, 0},
        {"built beside the rack", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        auto* m = new Watcher(this->engine.get());
        m->resetProcessChannels();
        std::unique_ptr<Watcher> outside;
        if (c.inChain)
            this->engine->append(m);   // the engine owns it
        else
            outside.reset(m);
        m->setOffRack(c.markedOffRack);
        m->prepare();
        EXPECT_EQ(m->skipWhilePrepared, c.skip);
        m->unprepare();
        EXPECT_EQ(m->skipWhileUnprepared, c.skip);
        EXPECT_EQ(this->engine->getSkipCounter(), 0);
    }
}

TYPED_TEST(ModuleCoreTest, StartRampRisesLinearlyToOneOverATenthOfASecond)
{
    using T = typename TestFixture::T;
    qvxcSampleBuffer<T> buffers[2];
    buffers[0].allocate(6000);
    buffers[1].allocate(6000);
    typename TestFixture::Module* m = nullptr;
    for (const float rate : {48000.0f, 44100.0f}) {
        SCOPED_TRACE(rate);
        // The 64-bit engine runs its chain at four times the host rate.
        this->engine->setExternalSampleRate(TypeParam::Quality == 0 ? rate : rate / 4);
        ASSERT_EQ(this->engine->getInternalSampleRate(), rate);
        m = this->make();
        m->prepare();
        std::fill_n(buffers[0].data(), 6000, T(1));
        std::fill_n(buffers[1].data(), 6000, T(2));
        m->applyStartRamps(buffers, 6000, 1, true);

        // A straight line from 0 that reaches 1 after 0.1 s, give or take a
        // sample, and stays there.
        const double length = rate / 10;
        const T* x = buffers[0].data();
        const int32_t reached = int32_t(std::find(x, x + 6000, T(1)) - x);
        EXPECT_NEAR(double(reached), length, 1.0);
        // Within one sample of the line (float sums drift a little).
        for (int32_t i = 0; i < 6000; ++i) {
            ASSERT_NEAR(double(x[i]), std::min(i / length, 1.0), 1.0 / length + 1e-4) << i;
            if (i > 0) {
                ASSERT_GE(x[i], x[i - 1]) << i;
            }
        }
        EXPECT_EQ(buffers[1].data()[0], T(2));   // one channel: buffer 1 untouched
        EXPECT_FALSE(m->inputRampActive());
        EXPECT_TRUE(m->outputRampActive());
    }

    // A finished ramp changes nothing; prepare re-arms both at gain 0.
    m->applyStartRamps(buffers, 5000, 2, true);
    EXPECT_EQ(buffers[1].data()[0], T(2));
    m->unprepare();
    m->prepare();
    EXPECT_TRUE(m->inputRampActive());
    EXPECT_EQ(m->inputRampGain(), T(0));

    // Channel count 0 moves the gain on without touching a sample.
    std::fill_n(buffers[0].data(), 5000, T(1));
    m->applyStartRamps(buffers, 100, 0, true);
    EXPECT_EQ(buffers[0].data()[0], T(1));
    EXPECT_NEAR(double(m->inputRampGain()), 100 * 10.0 / 44100, 1e-6);
}

TYPED_TEST(ModuleCoreTest, ProcessingEntriesRunTheModuleInItsOwnTypeOnGrowingBuffers)
{
    using T = typename TestFixture::T;
    auto* m = this->make();
    m->setParameterFloat(0, 1.0f / 3.0f);
    std::vector<float> left(1024), right(1024);
    for (int k = 0; k < 1024; ++k) {
        left[size_t(k)] = float(k) + 0.1f;
        right[size_t(k)] = -float(k);
    }
    std::vector<float> l = left, r = right;
    float* channels[2] = {l.data(), r.data()};
    m->processFloatBuffers(channels, 512, 2);
    EXPECT_EQ(m->channelBuffer(0).capacity(), 512);
    EXPECT_EQ(m->channelBuffer(1).capacity(), 512);
    for (int k = 0; k < 512; ++k) {
        EXPECT_EQ(l[size_t(k)], float(T(left[size_t(k)]) * T(1.0f / 3.0f)));
        EXPECT_EQ(r[size_t(k)], float(T(right[size_t(k)]) * T(1.0f / 3.0f)));
    }
    EXPECT_EQ(l[512], left[512]);   // beyond the count nothing is written

    const T* before = m->channelBuffer(0).data();
    m->processFloatBuffers(channels, 256, 1);
    EXPECT_EQ(m->channelBuffer(0).data(), before);
    EXPECT_EQ(m->lastChannelCount, 1);

    // Growing keeps what the buffer held.
    std::vector<T> kept(m->channelBuffer(0).data(), m->channelBuffer(0).data() + 512);
    std::vector<double> d(1024, 1.0);
    double* dchannels[2] = {d.data(), d.data()};
    m->processDoubleBuffers(dchannels, 1024, 0);
    EXPECT_EQ(m->channelBuffer(0).capacity(), 1024);
    EXPECT_EQ(std::vector<T>(m->channelBuffer(0).data(), m->channelBuffer(0).data() + 512), kept);
    EXPECT_EQ(uintptr_t(m->channelBuffer(0).data()) % 32, 0u);
}

TYPED_TEST(ModuleCoreTest, PanelIsMadeOnceThroughTheRackAndForgottenOrDestroyed)
{
    RecordingSink rack;
    installSink(&rack);
    auto* m = this->make();
    EXPECT_EQ(m->getGUI(nullptr, nullptr), nullptr);   // no rack yet

    ASSERT_EQ(this->engine->createGUI(nullptr), &rack);
    qvxPanelHandle panel = m->getGUI(nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m->getGUI(nullptr, nullptr), panel);
    ASSERT_EQ(rack.panelsMadeFor.size(), 1u);
    EXPECT_EQ(rack.panelsMadeFor[0], m);

    m->forgetGUI();
    EXPECT_EQ(m->getPanel(), nullptr);
    EXPECT_TRUE(rack.destroyedPanels.empty());

    panel = m->getGUI(nullptr, nullptr);
    m->destroyGUI();
    EXPECT_EQ(m->getPanel(), nullptr);
    EXPECT_EQ(rack.destroyedPanels, std::vector<qvxPanelHandle>{panel});
}

TEST(SampleBuffer, GrowsAlignedKeepsContentAndNeverGrowsAView)
{
    qvxcSampleBuffer<double> b;
    EXPECT_TRUE(b.ownsMemory());
    EXPECT_EQ(b.capacity(), 0);
    EXPECT_TRUE(b.grow(10));
    EXPECT_EQ(uintptr_t(b.data()) % 32, 0u);
    for (int i = 0; i < 10; ++i)
        b.data()[i] = i;
    EXPECT_FALSE(b.grow(5));
    EXPECT_TRUE(b.grow(100));
    EXPECT_EQ(b.data()[9], 9.0);
    EXPECT_EQ(b.data()[10], 0.0);
    EXPECT_EQ(b.data()[99 + qvxcSampleBuffer<double>::SPARE], 0.0);   // the spare is there and zeroed

    double other[8] = {};
    b.view(other, 8);
    EXPECT_FALSE(b.ownsMemory());
    EXPECT_FALSE(b.grow(16));
    EXPECT_EQ(b.data(), other);
    b.release();
    EXPECT_TRUE(b.ownsMemory());
    EXPECT_EQ(b.data(), nullptr);
}

// The rack finds a marked module at its next tick: refreshGUI, from any
// thread, only marks. Marks in between are shown once, a take clears the
// mark, and a module marked while it has no panel stays marked for the
// panel made later.
TYPED_TEST(ModuleCoreTest, RefreshGUIOnlyMarksAndATakeClearsTheMark)
{
    RecordingSink rack;
    installSink(&rack);
    auto* m = this->make();
    EXPECT_FALSE(m->takeGUIMark());
    m->refreshGUI();   // no rack, no panel
    ASSERT_EQ(this->engine->createGUI(nullptr), &rack);
    ASSERT_NE(m->getGUI(nullptr, nullptr), nullptr);
    EXPECT_TRUE(m->takeGUIMark());
    EXPECT_FALSE(m->takeGUIMark());

    std::thread audio([m] {
        for (int k = 0; k < 3; ++k)
            m->refreshGUI();
    });
    audio.join();
    m->prepare();   // a prepared module shows its state again
    EXPECT_TRUE(m->takeGUIMark());
    EXPECT_FALSE(m->takeGUIMark());
    // The rack is never called for it: it may be a window the caller's thread
    // must not touch.
    EXPECT_TRUE(rack.reflects.empty());
}
