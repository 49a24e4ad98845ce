// The audio road in both engines: ramps after construction and after each
// kind of skip, the limiter, meters and their decay, the silence gate,
// absurd input, normalising, mono mixing, splitter routing, host channel
// layouts, buffer growth without allocation afterwards, flush-to-zero on the
// audio thread, bad input, and block-size invariance.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "platform/qvxFlushDenormals.h"
#include "engine/core/utl_splitter.h"
#include "tests/engine/core/qvxEngineTestSupport.h"

#include "tests/support/qvxAllocationCounter.h"

using namespace qvxEngineTest;

namespace {

const double SILENCE_THRESHOLD = std::exp(-80.0 / 8.656);

// The engine with its scratch buffers and limiter state within reach, and
// an optional record of what the chain was given.
template <typename T, int Q>
class RoadEngine : public TestEngine<T, Q> {
public:
    using Base = TestEngine<T, Q>;
    using Base::Base;

    // One block straight through processBlock, as the host entry hands it
    // over (at the internal rate); right null for one channel.
    void runChain(std::vector<T>& left, std::vector<T>* right)
    {
        const int32_t n = int32_t(left.size());
        const int32_t factor = Q == 1 ? 4 : 1;
        this->reserveHostBlock((n + factor - 1) / factor);
        this->m_iChannels.store(right ? 2 : 1);
        std::copy(left.begin(), left.end(), this->m_scratch[0].data());
        if (right)
            std::copy(right->begin(), right->end(), this->m_scratch[1].data());
        this->processBlock(n);
        std::copy_n(this->m_scratch[0].data(), n, left.begin());
        if (right)
            std::copy_n(this->m_scratch[1].data(), n, right->begin());
    }
    bool processBlock(int32_t n) override
    {
        if (recording)
            seen.insert(seen.end(), this->m_scratch[0].data(), this->m_scratch[0].data() + n);
        return Base::processBlock(n);
    }

    T limiterGain() const { return this->m_limiterGain; }
    T decay() const { return this->m_decay; }
    T inputMeter() const { return this->m_inputMeter.load(); }
    T gainedInputMeter() const { return this->m_inputMeterAfterGain.load(); }
    T outputMeter() const { return this->m_outputMeter.load(); }
    void setOutputMeter(T v) { this->m_outputMeter.store(v); }
    T heldInputPeak() const { return this->m_heldInputPeak.load(); }
    T inputLevelDb() const { return this->m_inputLevelDb; }
    T inputGain() const { return this->m_inputGain; }
    const qvxcSampleBuffer<T>& scratch(int c) const { return this->m_scratch[c]; }
    const qvxcSampleBuffer<T>& noise() const { return this->m_noise; }

    bool recording = false;
    std::vector<T> seen;   // channel 0 as processBlock received it
};

// A module that notes the processor's flush modes while it runs.
template <typename T, int Q>
class mxcsrModule : public testModule<T, Q> {
public:
    using testModule<T, Q>::testModule;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        csr = _mm_getcsr();
        testModule<T, Q>::process(buffers, count, channelCount);
    }
    uint32_t csr = 0;
};

// A module that changes the engine's channel count while a block runs, as a
// host thread may through the wrapper.
template <typename T, int Q>
class channelSwitchModule : public testModule<T, Q> {
public:
    using testModule<T, Q>::testModule;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        this->getEngine()->setChannels(1);
        testModule<T, Q>::process(buffers, count, channelCount);
    }
};

// A module as loud as its sample type holds: finite, so its own check
// passes, while the mono mix of its two channels overflows.
template <typename T, int Q>
class loudestModule : public testModule<T, Q> {
public:
    using testModule<T, Q>::testModule;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        for (int32_t c = 0; c < channelCount; ++c)
            std::fill_n(buffers[c].data(), count, std::numeric_limits<T>::max());
    }
};

// A module that plays each block one block late, as a delay line does: a bad
// sample it takes in reaches no output check in its own block, only the
// check of its input sees it in time.
template <typename T, int Q>
class blockDelayModule : public testModule<T, Q> {
public:
    blockDelayModule(qvxcGenericNative<T, Q>* engine, bool guarded, int32_t channels)
        : testModule<T, Q>(engine, guarded, channels)
    {
        for (std::vector<T>& h : held)
            h.assign(1 << 16, T(0));
    }
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        for (int32_t c = 0; c < channelCount; ++c)
            std::swap_ranges(buffers[c].data(), buffers[c].data() + count, held[size_t(c)].begin());
    }
    void OnRest() override
    {
        ++rests;
        for (std::vector<T>& h : held)
            std::fill(h.begin(), h.end(), T(0));
    }
    std::vector<T> held[2];
    int rests = 0;
};

// A tone rich in harmonics, plucked anew every 11025 samples.
float guitarLike(int32_t i, double phase = 0.0)
{
    const double t = (i % 11025) / 44100.0;
    const double f = 110.0 * (1 + (i / 11025) % 3);
    double x = 0;
    for (int h = 1; h <= 6; ++h)
        x += std::sin(2 * 3.14159265358979 * f * h * t + phase * h) / h;
    return float(0.3 * x * std::exp(-3.0 * t) + 0.02);
}

template <typename P>
class AudioRoadTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    static constexpr int32_t FACTOR = Q == 1 ? 4 : 1;
    using Engine = RoadEngine<T, Q>;
    using Module = typename P::Module;

    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        engine = std::make_unique<Engine>(&host);
    }
    void TearDown() override { installSink(nullptr); }

    Module* appendGain(Engine& e, float gain, int32_t channels = 2)
    {
        return insertGain(e, gain, e.getModuleCount(), channels);
    }
    Module* insertGain(Engine& e, float gain, int32_t position, int32_t channels = 2)
    {
        auto* m = new Module(&e, false, channels);
        m->resetProcessChannels();
        m->setParameterFloat(0, gain);
        e.insertModuleAt(m, position);
        return m;
    }
    template <template <typename, int> class Kind>
    Kind<T, Q>* append(Engine& e)
    {
        auto* m = new Kind<T, Q>(&e);
        m->resetProcessChannels();
        e.append(m);
        return m;
    }
    utl_splitter_merge<T, Q>* appendMerge(Engine& e, float mix)
    {
        auto* m = append<utl_splitter_merge>(e);
        m->setParameterFloat(UTL_PARAM_DRY_WET, mix);
        return m;
    }

    // The host entry over a whole signal in blocks of `block` frames;
    // right null runs one channel. The outputs replace the inputs.
    static void runHost(Xi_miscNativeAccess& e, std::vector<float>& left, std::vector<float>* right, int32_t block)
    {
        for (size_t done = 0; done < left.size(); done += size_t(block)) {
            const int32_t n = int32_t(std::min(left.size() - done, size_t(block)));
            float* io[2] = {left.data() + done, right ? right->data() + done : nullptr};
            e.processHostBlock(io, io, n);
        }
    }
    // Constant blocks through the host entry until every ramp has settled.
    static void settle(Xi_miscNativeAccess& e, float value, bool stereo = true)
    {
        std::vector<float> l(30000, value), r(30000, value);
        runHost(e, l, stereo ? &r : nullptr, 1024);
    }
    // Blocks straight through processBlock until the modules' start ramps
    // (100 ms at the internal rate) have run out.
    static void settleChain(Engine& e, T value)
    {
        for (int k = 0; k < 12 * FACTOR; ++k) {
            std::vector<T> l(4096, value), r(4096, value);
            e.runChain(l, &r);
        }
    }

    TestWrapper host;
    std::unique_ptr<Engine> engine;
};
TYPED_TEST_SUITE(AudioRoadTest, EngineTypes);

}  // namespace

// ---------------------------------------------------------------- ramps

TYPED_TEST(AudioRoadTest, NewEngineIsSilentForTenThousandSamplesThenFadesInOverTenThousand)
{
    auto& e = *this->engine;
    const int32_t F = TestFixture::FACTOR;
    std::vector<float> out(24000, 1.0f);
    TestFixture::runHost(e, out, nullptr, 512);
    // Counted in host samples by both engines; the 64-bit engine's low-pass
    // adds a delay of about three.
    const int32_t tolerance = F == 1 ? 3 : 6;
    const auto firstSound = std::find_if(out.begin(), out.end(), [](float v) { return v > 1e-6f; }) - out.begin();
    const auto firstFull = std::find_if(out.begin(), out.end(), [](float v) { return v >= 0.9999f; }) - out.begin();
    EXPECT_NEAR(double(firstSound), 10000.0, tolerance);
    EXPECT_NEAR(double(firstFull), 20000.0, tolerance);
    EXPECT_NEAR(out[15000], 0.5, 0.003);
    EXPECT_EQ(e.getOutputRamp(), 1);
    EXPECT_EQ(e.getInputRamp(), 1);
}

TYPED_TEST(AudioRoadTest, InputRampScalesTheFirstThousandSamplesAfterAResume)
{
    auto& e = *this->engine;
    e.doSkipProcessing(false, false);
    TestFixture::settle(e, 1.0f, false);   // silenced; the 64-bit resampler settles on 1
    e.recording = true;
    e.dontSkipProcessing();
    std::vector<float> out(2048, 1.0f);
    TestFixture::runHost(e, out, nullptr, 512);
    // A thousand host samples long in both engines: the chain sees it at its
    // own rate.
    const int32_t F = TestFixture::FACTOR;
    const auto& seen = e.seen;
    ASSERT_GE(seen.size(), size_t(1200 * F));
    for (int i : {0, 1, 250, 500, 999})
        EXPECT_NEAR(double(seen[size_t(i * F)]), i * 0.001, 1e-5) << i;
    const auto full = std::find_if(seen.begin(), seen.end(), [](auto v) { return v >= 1 - 1e-7; }) - seen.begin();
    EXPECT_NEAR(double(full), 1000.0 * F, 1.0);
    EXPECT_NEAR(double(seen[size_t(1100 * F)]), 1.0, 1e-7);
}

TYPED_TEST(AudioRoadTest, OutputRampAfterEachKindOfSkip)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    struct Case {
        bool fast, noDelay;
        int32_t silent, fade;   // host samples
    };
    for (const Case& c : {Case{false, false, 10000, 10000}, Case{true, false, 20, 20}, Case{false, true, 0, 10000}}) {
        typename TestFixture::Engine e(&this->host);
        TestFixture::settle(e, 1.0f, false);
        e.doSkipProcessing(c.fast, c.noDelay);
        std::vector<float> skipped(512, 1.0f);
        TestFixture::runHost(e, skipped, nullptr, 512);
        e.dontSkipProcessing();
        const int32_t frames = 24000;
        std::vector<float> out(size_t(frames), 1.0f);
        TestFixture::runHost(e, out, nullptr, 500);
        EXPECT_FALSE(e.isFastRamp());
        EXPECT_FALSE(e.isNoDelay());

        // What leaves the chain at the internal rate: the input ramp times the
        // output ramp, max(0, ramp) from -1 or 0, both stepping per host
        // sample.
        const int32_t internal = frames * TestFixture::FACTOR;
        const double start = c.noDelay ? 0.0 : -1.0;
        const double step = (1.0 - start) / (c.silent + c.fade) / TestFixture::FACTOR;
        std::vector<T> expected(static_cast<size_t>(internal));
        for (int32_t i = 0; i < internal; ++i)
            expected[size_t(i)] = T(std::min(1.0, 0.001 / TestFixture::FACTOR * i) *
                                    std::clamp(start + step * i, 0.0, 1.0));
        if (Q == 0) {
            // Silent while the ramp is at or below 0 (the input ramp makes
            // sample 0 silent in any case).
            const auto silent =
                std::find_if(out.begin(), out.end(), [](float v) { return std::fabs(v) > 1e-9f; }) - out.begin();
            EXPECT_NEAR(double(silent), std::max(c.silent, 1), 2);
        } else {
            // Through the down-sampler, whose history holds the settled 1.0
            // and the silenced block.
            qvxcOversampler<T, Q> down;
            std::vector<T> history(4 * 30000, T(1));
            down.downsample(history.data(), 30000, 0);
            std::vector<T> zeros(4 * 512, T(0));
            down.downsample(zeros.data(), 512, 0);
            down.downsample(expected.data(), frames, 0);
            expected.resize(size_t(frames));
        }
        for (int32_t i = 0; i < frames; ++i)
            ASSERT_NEAR(double(out[size_t(i)]), double(expected[size_t(i)]), 1e-3)
                << "fast " << c.fast << " noDelay " << c.noDelay << " sample " << i;
    }
}

// ---------------------------------------------------------------- processBlock

TYPED_TEST(AudioRoadTest, LimiterBringsAPeakOf1_5AtSample10DownTo0_75)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    e.setLimiter(true);
    std::vector<T> l(64, T(0.2)), r(64, T(-0.3));
    l[10] = T(1.5);
    l[30] = T(-1.5);   // the same magnitude again: the first one counts
    const std::vector<T> inL = l, inR = r;
    e.runChain(l, &r);
    for (int i = 0; i < 10; ++i) {
        const double y = (std::cos(3.1415 / 10 * i) + 1) * 0.5;
        const double gain = y * 1.0 + (1 - y) * 0.5;
        EXPECT_NEAR(double(l[size_t(i)]), double(inL[size_t(i)]) * gain, 1e-6) << i;
        EXPECT_NEAR(double(r[size_t(i)]), double(inR[size_t(i)]) * gain, 1e-6) << i;
    }
    EXPECT_NEAR(double(l[10]), 0.75, 1e-6);
    for (int i = 11; i < 64; ++i)
        EXPECT_NEAR(double(r[size_t(i)]), double(inR[size_t(i)]) * 0.5, 1e-6) << i;
    EXPECT_EQ(e.getLimiterLamp(), 1.0f);
    EXPECT_NEAR(double(e.limiterGain()), 0.5, 1e-7);

    // Quiet blocks: the lamp decays by 0.99^(n / 64 + 1) per block and the
    // gain recovers towards 1 without passing it.
    T lastGain = e.limiterGain();
    double lamp = 1.0;
    for (int32_t n : {64, 63, 128, 64}) {
        std::vector<T> ql(size_t(n), T(0.2)), qr(size_t(n), T(0.2));
        e.runChain(ql, &qr);
        lamp *= std::pow(0.99, n / 64 + 1);
        EXPECT_NEAR(double(e.decay()), std::pow(0.99, n / 64 + 1), 1e-7) << n;
        EXPECT_NEAR(e.getLimiterLamp(), lamp, 1e-6) << n;
        EXPECT_GE(e.limiterGain(), lastGain);
        EXPECT_LE(e.limiterGain(), T(1));
        lastGain = e.limiterGain();
    }
    // 1 / gain moves a fraction d of the way towards 0.7425 / 0.75 per block,
    // so the gain comes back to 1 (and stays there) within a few hundred.
    for (int k = 0; k < 1000; ++k) {
        std::vector<T> ql(64, T(0.2)), qr(64, T(0.2));
        e.runChain(ql, &qr);
    }
    EXPECT_EQ(e.limiterGain(), T(1));

    e.setLimiter(false);
    std::vector<T> ol(64, T(2)), orr(64, T(2));
    e.runChain(ol, &orr);
    EXPECT_EQ(e.getLimiterLamp(), 0.0f);
    EXPECT_EQ(e.limiterGain(), T(1));
    EXPECT_EQ(ol[5], T(2));
}

TYPED_TEST(AudioRoadTest, LimiterHalfCosineStaysOnTheCurveOverALongBlock)
{
    // A peak late in a long block (the 64-bit engine's blocks are four times
    // the host's): every gain before it on the half-cosine, to within 1e-6.
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    e.setLimiter(true);
    for (const int32_t k : {1, 7, 4000, 60000}) {
        SCOPED_TRACE(k);
        // A quiet block first brings the limiter gain back to 1.
        while (e.limiterGain() < T(1)) {
            std::vector<T> q(64, T(0.1));
            e.runChain(q, nullptr);
        }
        std::vector<T> x(size_t(k) + 64, T(0.5));
        x[size_t(k)] = T(1.5);
        e.runChain(x, nullptr);
        double worst = 0.0;
        for (int32_t i = 0; i < k; ++i) {
            const double y = (std::cos(3.1415 * i / k) + 1) * 0.5;
            worst = std::max(worst, std::fabs(double(x[size_t(i)]) - 0.5 * (y + (1 - y) * 0.5)));
        }
        EXPECT_LT(worst, 1e-6);
        EXPECT_NEAR(double(x[size_t(k)]), 0.75, 1e-6);
    }
}

TYPED_TEST(AudioRoadTest, AModuleThatBlowsUpIsSilencedForItsBlockAndTheRackPlaysOn)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    auto* m = this->appendGain(e, 1.0f);
    TestFixture::settleChain(e, T(0.25));
    e.setLimiter(true);
    // One block in which a module blows up: the block check zeroes what it
    // gives, so nothing infinite reaches the limiter, and the rack must not
    // stay silent for good.
    m->setParameterFloat(0, std::numeric_limits<float>::infinity());
    std::vector<T> l(4096, T(0.25)), r(4096, T(0.25));
    e.runChain(l, &r);
    EXPECT_EQ(e.getLimiterLamp(), 0.0f);
    EXPECT_EQ(l.back(), T(0));
    EXPECT_EQ(r.back(), T(0));
    m->setParameterFloat(0, 1.0f);
    for (int k = 0; k < 60; ++k) {
        std::vector<T> ql(4096, T(0.25)), qr(4096, T(0.25));
        e.runChain(ql, &qr);
        l = ql;
    }
    EXPECT_EQ(e.limiterGain(), T(1));
    EXPECT_EQ(l.back(), T(0.25));
}

// The module after another takes its input as that module's check passed
// it, unless the road changed it since: a mono mix of two loud channels can
// overflow, and the delay behind it must see that in its own block.
TYPED_TEST(AudioRoadTest, AnInputTheRoadChangedAfterTheLastCheckIsCheckedAgain)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const struct {
        int32_t delayChannels;
        int restsPerBlock;
    } cases[] = {{1, 1}, {2, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.delayChannels);
        this->engine = std::make_unique<typename TestFixture::Engine>(&this->host);
        auto& e = *this->engine;
        auto* loud = new loudestModule<T, Q>(&e);
        loud->resetProcessChannels();
        e.append(loud);
        auto* delay = new blockDelayModule<T, Q>(&e, false, k.delayChannels);
        delay->resetProcessChannels();
        e.append(delay);
        TestFixture::settleChain(e, T(0.25));
        const int before = delay->rests;
        for (int b = 0; b < 3; ++b) {
            std::vector<T> l(4096, T(0.25)), r(4096, T(0.25));
            e.runChain(l, &r);
            for (T v : l)
                ASSERT_TRUE(std::isfinite(double(v)));
        }
        EXPECT_EQ(delay->rests - before, 3 * k.restsPerBlock);
    }
}

// The output's pass trusts a block the last module passed finite, and still
// silences what lies beyond the loudest output, before or after the output
// level raises it past the range.
TYPED_TEST(AudioRoadTest, ALoudChainOutputIsSilencedWhateverTheOutputLevel)
{
    using T = typename TestFixture::T;
    for (float level : {0.0f, 20.0f}) {
        SCOPED_TRACE(level);
        this->engine = std::make_unique<typename TestFixture::Engine>(&this->host);
        auto& e = *this->engine;
        auto* loud = new loudestModule<T, TestFixture::Q>(&e);
        loud->resetProcessChannels();
        e.append(loud);
        ASSERT_TRUE(e.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, level));
        TestFixture::settleChain(e, T(0.25));
        std::vector<T> l(4096, T(0.25)), r(4096, T(0.25));
        e.runChain(l, &r);
        for (size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(l[i], T(0)) << i;
            ASSERT_EQ(r[i], T(0)) << i;
        }
    }
}

TYPED_TEST(AudioRoadTest, MetersSmoothTheBlockPeaks)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    ASSERT_TRUE(e.setParameterFloat(QVX_PARAM_INPUT_LEVEL, 6.0f));
    const double gain = std::exp(6.0 / 8.656);
    std::vector<T> l(100, T(0.1)), r(100, T(-0.1));
    r[40] = T(-0.5);
    e.setOutputMeter(T(std::nan("")));   // a meter gone bad starts again from 0
    e.runChain(l, &r);
    EXPECT_NEAR(double(e.inputMeter()), 0.05, 1e-7);
    EXPECT_NEAR(double(e.gainedInputMeter()), 0.05 * gain, 1e-6);
    EXPECT_NEAR(double(e.outputMeter()), 0.05 * gain, 1e-6);
    EXPECT_NEAR(e.getInputLevelDb(), 8.656 * std::log(0.05), 1e-4);
    std::vector<T> l2(100, T(0.5)), r2(100, T(0));
    e.runChain(l2, &r2);
    EXPECT_NEAR(double(e.inputMeter()), 0.05 + 0.9 * 0.05, 1e-7);
}

TYPED_TEST(AudioRoadTest, SilenceGateLeavesTheChainUnrunBelowMinus80dB)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    auto* m = this->appendGain(e, 2.0f);
    // Past the module's start ramps, which keep the chain running.
    TestFixture::settleChain(e, T(0.25));
    for (const auto& [factor, runs] : {std::pair{0.99, false}, std::pair{1.01, true}}) {
        const int before = m->processCalls;
        std::vector<T> l(64, T(SILENCE_THRESHOLD * factor)), r(64, T(0));
        e.setOutputMeter(T(0));
        e.runChain(l, &r);
        EXPECT_EQ(m->processCalls > before, runs) << factor;
    }
    // A loud output meter keeps the chain running on quiet input until it
    // has decayed below the threshold; it is not updated while skipped.
    e.setOutputMeter(T(SILENCE_THRESHOLD * 1.1));
    int runs = 0;
    for (int k = 0; k < 5; ++k) {
        const int before = m->processCalls;
        std::vector<T> l(64, T(0)), r(64, T(0));
        e.runChain(l, &r);
        runs += m->processCalls > before;
    }
    EXPECT_EQ(runs, 1);
    // The input gain counts: a quiet input raised above the threshold runs it.
    e.setParameterFloat(QVX_PARAM_INPUT_LEVEL, 8.656f);
    const int before = m->processCalls;
    std::vector<T> l(64, T(SILENCE_THRESHOLD * 0.5)), r(64, T(0));
    e.runChain(l, &r);
    EXPECT_GT(m->processCalls, before);
}

TYPED_TEST(AudioRoadTest, InputAbove100LeavesAsSilenceAndChangesNothing)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    auto* m = this->appendGain(e, 1.0f);
    e.setInputAutoLevel(true);
    e.setParameterFloat(QVX_PARAM_INPUT_LEVEL, 16.0f);
    std::vector<T> l(64, T(0.5)), r(64, T(0.5));
    r[20] = T(-101);
    const int calls = m->processCalls;
    e.runChain(l, &r);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(l[size_t(i)], T(0)) << i;
        EXPECT_EQ(r[size_t(i)], T(0)) << i;
    }
    EXPECT_EQ(m->processCalls, calls);
    EXPECT_EQ(e.heldInputPeak(), T(0));
    EXPECT_EQ(e.inputMeter(), T(0));
    float level = 0;
    e.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
    EXPECT_EQ(level, 16.0f);

    // 100 itself is still audio.
    e.setInputAutoLevel(false);
    std::vector<T> edge(64, T(100)), other(64, T(0));
    e.runChain(edge, &other);
    EXPECT_GT(m->processCalls, calls);
    EXPECT_NE(edge[3], T(0));
}

TYPED_TEST(AudioRoadTest, AbsurdHostBlockIsSilentAndTheNextOneSoundsAgain)
{
    auto& e = *this->engine;
    TestFixture::settle(e, 0.0f);
    std::vector<float> l(256, 0.5f), r(256, 0.5f);
    l[100] = 400.0f;
    TestFixture::runHost(e, l, &r, 256);
    // Exactly 0 in the 32-bit engine; the 64-bit engine's low-pass still
    // rings with the anti-denormal noise of the blocks before.
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_NEAR(l[i], 0.0f, 1e-15f) << i;
        ASSERT_NEAR(r[i], 0.0f, 1e-15f) << i;
    }
    std::vector<float> next(512, 0.5f), nextR(512, 0.5f);
    TestFixture::runHost(e, next, &nextR, 512);
    EXPECT_NEAR(next[500], 0.5f, 1e-5f);
    EXPECT_NEAR(nextR[500], 0.5f, 1e-5f);
}

TYPED_TEST(AudioRoadTest, NormalisingMovesTheLevelTowardsMinus3dBAndNeverAbove16)
{
    using T = typename TestFixture::T;
    struct Case {
        double peak;
        double level;   // where the level settles
    };
    const Case cases[] = {
        {0.5, -3.0 - 8.656 * std::log(0.5)},
        {2.0, -3.0 - 8.656 * std::log(2.0)},
        {0.01, 16.0},   // -3 - 8.656 ln 0.01 = 36.9: capped
        {1e-5, 0.0},    // too quiet to count: the level stays
    };
    for (bool output : {false, true}) {
        for (const Case& c : cases) {
            RecordingSink rack;
            installSink(&rack);
            typename TestFixture::Engine e(&this->host);
            e.createGUI(nullptr);
            rack.chainHeaderReflects.clear();
            if (output)
                e.setOutputAutoLevel(true);
            else
                e.setInputAutoLevel(true);
            for (int k = 0; k < 300; ++k) {
                std::vector<T> l(64, T(c.peak)), r(64, T(-c.peak));
                e.runChain(l, &r);
            }
            float level = -1;
            e.getParameterFloat(output ? QVX_PARAM_OUTPUT_LEVEL : QVX_PARAM_INPUT_LEVEL, &level);
            EXPECT_NEAR(level, c.level, 1e-3) << "peak " << c.peak << " output " << output;
            const bool moved = c.level != 0.0;
            EXPECT_EQ(!rack.chainHeaderReflects.empty(), moved) << c.peak;
            for (bool now : rack.chainHeaderReflects)
                EXPECT_FALSE(now);   // posted, never run on the audio thread
            installSink(nullptr);
        }
    }
}

TYPED_TEST(AudioRoadTest, NormalisingKeepsTheLevelInTheEnginesSampleType)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    e.setInputAutoLevel(true);
    const T peakDb = std::log(T(0.5)) * T(4.328) * T(2);
    T level = T(0);
    for (int k = 0; k < 3; ++k) {
        std::vector<T> l(64, T(0.5)), r(64, T(-0.5));
        e.runChain(l, &r);
        level = std::min(T(0.1) * (T(-3) - peakDb) + T(0.9) * level, T(16));
        ASSERT_EQ(e.inputLevelDb(), level) << k;
        ASSERT_EQ(e.inputGain(), T(std::exp(level / T(8.656)))) << k;
    }
}

TYPED_TEST(AudioRoadTest, MonoSettingMixesTheTwoInputsIntoBothOutputs)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    e.setMono(true);
    std::vector<T> l(64, T(0.6)), r(64, T(-0.2));
    e.runChain(l, &r);
    EXPECT_NEAR(double(l[7]), 0.2, 1e-7);
    EXPECT_NEAR(double(r[7]), 0.2, 1e-7);
    // One channel: the second buffer is left as it was.
    std::vector<T> one(64, T(0.6));
    e.runChain(one, nullptr);
    EXPECT_NEAR(double(one[7]), 0.6, 1e-7);
}

TYPED_TEST(AudioRoadTest, AChannelCountSetDuringABlockWaitsForTheNextBlock)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    auto* sw = new channelSwitchModule<T, TestFixture::Q>(&e);
    sw->resetProcessChannels();
    e.append(sw);
    auto* after = this->appendGain(e, 1.0f);
    TestFixture::settleChain(e, T(0.25));
    std::vector<T> l(64, T(0.6)), r(64, T(-0.2));
    e.runChain(l, &r);
    // The block began with two channels: the modules after the change still
    // run stereo, and both sides keep their own signal.
    EXPECT_EQ(after->lastChannelCount, 2);
    EXPECT_NEAR(double(l[7]), 0.6, 1e-6);
    EXPECT_NEAR(double(r[7]), -0.2, 1e-6);
}

TYPED_TEST(AudioRoadTest, AChannelCountSetDuringAHostBlockStillBringsBothChannelsBack)
{
    auto& e = *this->engine;
    // The module asks for one channel in the middle of every block; the block
    // began with two, so both leave the 64-bit engine's resampler at the host
    // rate and the same tone on both sides comes out the same.
    auto* sw = new channelSwitchModule<typename TestFixture::T, TestFixture::Q>(&e);
    sw->resetProcessChannels();
    e.append(sw);
    std::vector<float> l(256), r(256);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {l.data(), r.data()};
    for (int32_t block = 0; block < 120; ++block) {
        for (int32_t i = 0; i < 256; ++i)
            l[size_t(i)] = r[size_t(i)] = 0.3f * float(std::sin(0.05 * (block * 256 + i)));
        e.processHostBlock(in, out, 256);
    }
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_NEAR(r[size_t(i)], l[size_t(i)], 1e-6f) << i;
    EXPECT_GT(*std::max_element(l.begin(), l.end()), 0.2f);
}

TYPED_TEST(AudioRoadTest, SplitterRoutesThroughChainsAAndBIntoTheMerge)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    // [A, x2, x3 | B, x5 | merge at mix 25]: chain B starts from the input as
    // it stood at the split, so 0.75 x 6 + 0.25 x 5 = 5.75 times the input.
    // The merge brings its splitters A and B; the gains go in between.
    this->appendMerge(e, 25.0f);
    ASSERT_EQ(e.getModuleCount(), 3);
    this->insertGain(e, 2.0f, 1);
    this->insertGain(e, 3.0f, 2);
    auto* b = this->insertGain(e, 5.0f, 4, 1);
    ASSERT_EQ(e.getModuleSplitterRole(0), QVX_SPLITTER_A);
    ASSERT_EQ(e.getModuleSplitterRole(3), QVX_SPLITTER_B);
    ASSERT_EQ(e.getModuleSplitterRole(5), QVX_SPLITTER_MERGE);
    TestFixture::settleChain(e, T(0.01));
    std::vector<T> l(64, T(0.01)), r(64, T(-0.02));
    e.runChain(l, &r);
    EXPECT_EQ(b->lastChannelCount, 1);
    // Chain B is mono: (L + R) / 2 on both sides before the merge.
    EXPECT_NEAR(double(l[9]), 0.75 * 6 * 0.01 + 0.25 * 5 * -0.005, 1e-7);
    EXPECT_NEAR(double(r[9]), 0.75 * 6 * -0.02 + 0.25 * 5 * -0.005, 1e-7);
}

TYPED_TEST(AudioRoadTest, WithoutAMergeTheOutputIsTheBlockAsItStoodAtTheSplit)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    // A mono module before the split makes the main block one channel: both
    // outputs carry it, not the unprocessed right input.
    this->appendGain(e, 2.0f, 1);
    this->template append<utl_splitter_a>(e);
    this->appendGain(e, 3.0f);
    TestFixture::settleChain(e, T(0.01));
    std::vector<T> l(64, T(0.01)), r(64, T(0.03));
    e.runChain(l, &r);
    EXPECT_NEAR(double(l[9]), 0.04, 1e-7);
    EXPECT_NEAR(double(r[9]), 0.04, 1e-7);
}

// ---------------------------------------------------------------- host entry

TYPED_TEST(AudioRoadTest, HostChannelLayouts)
{
    auto& e = *this->engine;
    this->appendGain(e, 2.0f);
    TestFixture::settle(e, 0.1f);
    std::vector<float> l(256, 0.1f), r(256, 0.2f), third(256, 7.0f);
    // Three entries: the first two are processed, the third is not written.
    float* in[3] = {l.data(), r.data(), third.data()};
    float* out[3] = {l.data(), r.data(), third.data()};
    e.processHostBlock(in, out, 256);
    EXPECT_NEAR(l[200], 0.2f, 1e-5f);
    EXPECT_NEAR(r[200], 0.4f, 1e-5f);
    EXPECT_EQ(third[200], 7.0f);
    // A missing first channel beside a present second one counts as silence.
    std::vector<float> onlyRight(256, 0.3f), outL(256, 9.0f), outR(256, 9.0f);
    float* in2[2] = {nullptr, onlyRight.data()};
    float* out2[2] = {outL.data(), outR.data()};
    for (int k = 0; k < 4; ++k)
        e.processHostBlock(in2, out2, 256);
    EXPECT_NEAR(outL[200], 0.0f, 1e-5f);
    EXPECT_NEAR(outR[200], 0.6f, 1e-5f);
    // Nonsense lengths and arrays write nothing.
    e.processHostBlock(in, out, 0);
    e.processHostBlock(in, out, -5);
    e.processHostBlock(nullptr, out, 10);
    e.processHostBlockInterleaved(nullptr, 10, 2);
    e.processHostBlockInterleaved(l.data(), 10, 0);
}

TYPED_TEST(AudioRoadTest, ABlockLongerThanTheRoomRunsInPiecesAndAllocatesNothing)
{
    // Two racks alike: one gets 5000-frame host blocks, the other the same
    // samples in blocks of the room (1024 frames). Limiter, normalising and
    // meters work per block, so equal samples show the pieces.
    const int32_t F = TestFixture::FACTOR;
    std::vector<float> out[2][2];
    for (int k = 0; k < 2; ++k) {
        // Alike down to the anti-denormal noise, which can tip a rounding.
        std::srand(7);
        typename TestFixture::Engine e(&this->host);
        this->template append<utl_splitter_a>(e);
        this->appendGain(e, 2.0f);
        this->template append<utl_splitter_b>(e);
        this->appendGain(e, 1.0f, 1);
        this->appendMerge(e, 50.0f);
        e.setLimiter(true);
        e.setInputAutoLevel(true);
        e.setOutputAutoLevel(true);
        EXPECT_EQ(e.getHostPiece(), 1024);
        EXPECT_EQ(e.noise().capacity(), 1024 * F);
        const auto* s0 = e.scratch(0).data();
        long allocations = 0;
        for (int block = 0; block < 4; ++block) {
            std::vector<float> l(5000), r(5000);
            for (int32_t i = 0; i < 5000; ++i) {
                l[size_t(i)] = guitarLike(block * 5000 + i);
                r[size_t(i)] = -0.5f * l[size_t(i)];
            }
            for (int32_t at = 0; at < 5000; at += k == 0 ? 5000 : 1024) {
                const int32_t n = std::min(5000 - at, k == 0 ? 5000 : 1024);
                float* io[2] = {l.data() + at, r.data() + at};
                const long mark = g_allocations.load();
                e.processHostBlock(io, io, n);
                allocations += g_allocations.load() - mark;
            }
            out[k][0].insert(out[k][0].end(), l.begin(), l.end());
            out[k][1].insert(out[k][1].end(), r.begin(), r.end());
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(e.scratch(0).data(), s0);
        EXPECT_EQ(e.scratch(0).capacity(), 1024 * F);
    }
    EXPECT_EQ(out[0][0], out[1][0]);
    EXPECT_EQ(out[0][1], out[1][1]);
}

// A host that knows its longest block makes room before its stream starts:
// from the very first block nothing allocates, blocks up to the room run
// whole (the samples of a rack with more room), and the room never shrinks.
TYPED_TEST(AudioRoadTest, ReservedRoomLetsTheFirstBlocksAllocateNothing)
{
    using Engine = typename TestFixture::Engine;
    const int32_t F = TestFixture::FACTOR;
    std::vector<float> roomier[2], reserved[2];
    for (bool reserve : {false, true}) {
        Engine e(&this->host);
        this->template append<utl_splitter_a>(e);
        this->appendGain(e, 2.0f);
        this->template append<utl_splitter_b>(e);
        this->appendGain(e, 1.0f, 1);
        this->appendMerge(e, 50.0f);
        e.setLimiter(true);
        if (reserve) {
            e.reserveHostBlock(2048);
            EXPECT_EQ(e.scratch(0).capacity(), 2048 * F);
            EXPECT_EQ(e.scratch(1).capacity(), 2048 * F);
            EXPECT_EQ(e.noise().capacity(), 2048 * F);
            e.reserveHostBlock(64);   // never shrinks
            EXPECT_EQ(e.scratch(0).capacity(), 2048 * F);
            EXPECT_EQ(e.getHostPiece(), 2048);
        } else {
            e.reserveHostBlock(8192);
        }
        std::vector<float>* out = reserve ? reserved : roomier;
        for (int32_t n : {256, 2048, 1, 333, 2048}) {
            std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                // Loud enough for the limiter, which works per block.
                l[size_t(i)] = 3.0f * guitarLike(int32_t(out[0].size()) + i);
                r[size_t(i)] = -0.5f * l[size_t(i)];
            }
            const long mark = g_allocations.load();
            float* io[2] = {l.data(), r.data()};
            e.processHostBlock(io, io, n);
            EXPECT_EQ(g_allocations.load(), mark) << "a block of " << n;
            out[0].insert(out[0].end(), l.begin(), l.end());
            out[1].insert(out[1].end(), r.begin(), r.end());
        }
    }
    EXPECT_EQ(reserved[0], roomier[0]);
    EXPECT_EQ(reserved[1], roomier[1]);

    // Nonsense lengths: at least one frame, at most one piece of a huge block.
    Engine e(&this->host);
    e.reserveHostBlock(-5);
    EXPECT_GE(e.scratch(0).capacity(), F);
    e.reserveHostBlock(INT32_MAX);
    EXPECT_EQ(e.scratch(0).capacity(), (1 << 16) * F);
}

// What a module loaded while a stream runs plans its blocks for: the room
// before any block, then the longest block the stream has sent (in a piece
// at most), and the room again once a new stream reserves it.
TYPED_TEST(AudioRoadTest, ModulesPlanForTheBlocksTheStreamSends)
{
    typename TestFixture::Engine e(&this->host);
    this->appendGain(e, 1.0f);
    e.reserveHostBlock(8192);
    EXPECT_EQ(e.getExpectedHostPiece(), 8192);
    const struct {
        int32_t frames;
        int32_t expected;
    } blocks[] = {{256, 256}, {128, 256}, {1000, 1000}, {20000, 8192}, {64, 8192}};
    for (const auto& b : blocks) {
        std::vector<float> l(size_t(b.frames), 0.1f), r(size_t(b.frames), 0.1f);
        float* io[2] = {l.data(), r.data()};
        e.processHostBlock(io, io, b.frames);
        EXPECT_EQ(e.getExpectedHostPiece(), b.expected) << "after a block of " << b.frames;
    }
    e.reserveHostBlock(512);   // a new stream: room kept, its blocks not yet seen
    EXPECT_EQ(e.getExpectedHostPiece(), 8192);
}

TYPED_TEST(AudioRoadTest, HugeHostBlockIsTakenInPiecesOfBoundedSize)
{
    auto& e = *this->engine;
    TestFixture::settle(e, 0.25f, false);
    std::vector<float> l(70000, 0.25f);
    float* io[2] = {l.data(), nullptr};
    e.processHostBlock(io, io, int32_t(l.size()));
    for (size_t i = 0; i < l.size(); i += 97)
        ASSERT_NEAR(l[i], 0.25f, 1e-6f) << i;
    EXPECT_LE(e.scratch(0).capacity(), 65536 * TestFixture::FACTOR);
}

TYPED_TEST(AudioRoadTest, ASkippedBlockClearsOnlyItsOwnSamples)
{
    // After one huge block the scratch buffers are long; a short skipped
    // block silences its own samples and leaves the rest alone (clearing the
    // whole capacity would cost megabytes of writes per block).
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    const int32_t F = TestFixture::FACTOR;
    e.reserveHostBlock(65536);
    TestFixture::settle(e, 0.25f);
    std::vector<float> l(65536, 0.25f), r(65536, 0.25f);
    TestFixture::runHost(e, l, &r, 65536);
    e.doSkipProcessing(false, false);
    std::vector<float> sl(64, 0.25f), sr(64, 0.25f);
    TestFixture::runHost(e, sl, &sr, 64);
    e.dontSkipProcessing();
    // The 64-bit engine's down-sampler still rings with the block before.
    for (size_t i = 0; i < sl.size() && F == 1; ++i) {
        EXPECT_EQ(sl[i], 0.0f) << i;
        EXPECT_EQ(sr[i], 0.0f) << i;
    }
    for (int c = 0; c < 2; ++c) {
        const T* x = e.scratch(c).data();
        EXPECT_NE(x[64 * F], T(0)) << c;
        EXPECT_NE(x[65536 * F - 1], T(0)) << c;
    }
}

TYPED_TEST(AudioRoadTest, AudioThreadRunsWithFlushToZeroAndGivesItBack)
{
    auto& e = *this->engine;
    auto* m = new mxcsrModule<typename TestFixture::T, TestFixture::Q>(&e);
    m->resetProcessChannels();
    e.append(m);
    const uint32_t before = _mm_getcsr();
    ASSERT_EQ(before & (QVX_MXCSR_FTZ | QVX_MXCSR_DAZ), 0u);
    std::vector<float> l(64, 0.5f), r(64, 0.5f);
    TestFixture::runHost(e, l, &r, 64);
    EXPECT_EQ(m->csr & (QVX_MXCSR_FTZ | QVX_MXCSR_DAZ), QVX_MXCSR_FTZ | QVX_MXCSR_DAZ);
    EXPECT_EQ(_mm_getcsr(), before);
}

TYPED_TEST(AudioRoadTest, NaNInfinitiesDenormalsAndHugeValuesNeverReachTheOutput)
{
    const float bad[] = {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY, 1e-40f, -1e-45f,
                         1e30f, -1e30f, FLT_MAX, -FLT_MAX, 101.0f};
    for (bool splitter : {false, true}) {
        for (bool guarded : {false, true}) {
            typename TestFixture::Engine e(&this->host);
            if (splitter) {
                this->template append<utl_splitter_a>(e);
                this->appendGain(e, 3.0f);
                this->template append<utl_splitter_b>(e);
                this->appendMerge(e, 30.0f);
            }
            e.setLimiter(guarded);
            e.setInputAutoLevel(guarded);
            e.setOutputAutoLevel(guarded);
            std::vector<float> warm(30000), warmR(30000);
            for (int32_t i = 0; i < 30000; ++i)
                warm[size_t(i)] = warmR[size_t(i)] = guitarLike(i);
            TestFixture::runHost(e, warm, &warmR, 512);

            std::vector<float> l(8192), r(8192);
            for (int32_t i = 0; i < 8192; ++i) {
                l[size_t(i)] = guitarLike(i);
                r[size_t(i)] = i % 13 == 0 ? bad[size_t(i / 13) % std::size(bad)] : guitarLike(i);
                if (i % 29 == 0)
                    l[size_t(i)] = bad[size_t(i / 29) % std::size(bad)];
            }
            TestFixture::runHost(e, l, &r, 256);
            for (size_t i = 0; i < l.size(); ++i) {
                ASSERT_TRUE(std::isfinite(l[i])) << i << " splitter " << splitter << " guarded " << guarded;
                ASSERT_TRUE(std::isfinite(r[i])) << i << " splitter " << splitter << " guarded " << guarded;
            }

            // Clean input afterwards sounds as before.
            std::vector<float> clean(4096), cleanR(4096);
            for (int32_t i = 0; i < 4096; ++i)
                clean[size_t(i)] = cleanR[size_t(i)] = guitarLike(i);
            TestFixture::runHost(e, clean, &cleanR, 256);
            if (!splitter && !guarded) {
                std::vector<float> reference(4096), referenceR(4096);
                typename TestFixture::Engine fresh(&this->host);
                std::vector<float> w(30000), wR(30000);
                for (int32_t i = 0; i < 30000; ++i)
                    w[size_t(i)] = wR[size_t(i)] = guitarLike(i);
                TestFixture::runHost(fresh, w, &wR, 512);
                for (int32_t i = 0; i < 4096; ++i)
                    reference[size_t(i)] = referenceR[size_t(i)] = guitarLike(i);
                TestFixture::runHost(fresh, reference, &referenceR, 256);
                // After the filters' memory of the bad stretch has faded.
                for (size_t i = 1024; i < clean.size(); ++i)
                    ASSERT_NEAR(clean[i], reference[i], 1e-5f) << i;
            }
        }
    }
}

TYPED_TEST(AudioRoadTest, BlocksOf1_64_333And4096GiveTheSameOutput)
{
    constexpr int32_t WARM = 6 * 4096, MEASURED = 26000, RESUME_AT = 4000;
    auto run = [&](int32_t block, bool interleaved) {
        typename TestFixture::Engine e(&this->host);
        this->template append<utl_splitter_a>(e);
        this->appendGain(e, 2.0f);
        this->template append<utl_splitter_b>(e);
        this->appendGain(e, 0.5f, 1);
        this->appendMerge(e, 40.0f);
        std::vector<float> l(WARM + MEASURED), r(WARM + MEASURED);
        for (int32_t i = 0; i < WARM + MEASURED; ++i) {
            l[size_t(i)] = guitarLike(i);
            r[size_t(i)] = guitarLike(i, 0.7);
        }
        std::vector<float> warmL(l.begin(), l.begin() + WARM), warmR(r.begin(), r.begin() + WARM);
        TestFixture::runHost(e, warmL, &warmR, 4096);
        // Blocks of `block` frames, cut where the rack skips and resumes.
        std::vector<float> frames(2 * MEASURED);
        for (int32_t i = 0; i < MEASURED; ++i) {
            frames[2 * size_t(i)] = l[size_t(WARM + i)];
            frames[2 * size_t(i) + 1] = r[size_t(WARM + i)];
        }
        for (int32_t done = 0; done < MEASURED;) {
            if (done == RESUME_AT) {
                e.doSkipProcessing(false, false);
                e.dontSkipProcessing();
            }
            const int32_t limit = done < RESUME_AT ? RESUME_AT : MEASURED;
            const int32_t n = std::min(block, limit - done);
            if (interleaved) {
                e.processHostBlockInterleaved(frames.data() + 2 * size_t(done), n, 2);
            } else {
                std::vector<float> bl(static_cast<size_t>(n)), br(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) {
                    bl[size_t(i)] = frames[2 * size_t(done + i)];
                    br[size_t(i)] = frames[2 * size_t(done + i) + 1];
                }
                float* io[2] = {bl.data(), br.data()};
                e.processHostBlock(io, io, n);
                for (int32_t i = 0; i < n; ++i) {
                    frames[2 * size_t(done + i)] = bl[size_t(i)];
                    frames[2 * size_t(done + i) + 1] = br[size_t(i)];
                }
            }
            done += n;
        }
        return frames;
    };
    const std::vector<float> whole = run(4096, false);
    double energy = 0;
    for (float v : whole)
        energy += double(v) * v;
    ASSERT_GT(energy, 100.0);   // the comparison is of sound, not silence
    for (const auto& [block, interleaved] : {std::pair{1, false}, std::pair{64, false}, std::pair{333, false},
                                             std::pair{333, true}}) {
        const std::vector<float> pieces = run(block, interleaved);
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(pieces[i], whole[i], 1e-6f) << "block " << block << " value " << i;
    }
}
