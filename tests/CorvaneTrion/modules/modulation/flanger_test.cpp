// The flanger module: stage B's block derived from stage A's, the read-backs
// and the stages' derived values, the output low pass against the cookbook's,
// and the block and engine invariances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/modulation/flanger.h"
#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"

using namespace qvxModuleHarness;
using namespace modulationTest;

namespace {

// Runs the flanger through a test bench and checks it at three levels: the bytes of its 724-byte
// record, the values its stages derive from the controls, and the sound it renders. The typed
// tests run once per engine; each gets a module from make, changes it through setFloat or by
// editing a record and loading it back, and calls prepare before rendering so that the lines and
// filters start afresh. Stage A sits at byte 0 of the record, stage B at 352 and the output level
// at 704. Two plain tests build their own benches, for the default record and for float against
// double.
template <typename E>
class FlangerModuleTest : public ::testing::Test {
public:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    // GoogleTest builds a new fixture for each test, so no rate or setting carries over from one
    // test to the next.
    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned make(double rate = 44100)
    {
        setInternalRate(bench, rate);
        auto m = bench.create("flanger");
        // An ASSERT cannot stand here because it returns void and this function returns the
        // module.
        EXPECT_TRUE(m);
        return m;
    }
    // Reaches the concrete class so that tests can read the stages' internals; a module of another
    // type would throw std::bad_cast here.
    static flanger<T, Q>& kind(qvxcModuleCore<T, Q>& m) { return dynamic_cast<flanger<T, Q>&>(m); }
};
TYPED_TEST_SUITE(FlangerModuleTest, Engines);

// Writes one stage's fields at their byte offsets from the stage's start. The parameters are the
// values that differ between the two stages; the literals in the body are the same for both.
void putStage(Image& image, size_t at, float speed, float depth, float feedback, float delay, float mix,
              float bass, float mid, float treble, int32_t model)
{
    image.putFloat(at, speed).putFloat(at + 4, depth).putFloat(at + 8, feedback).putFloat(at + 12, delay);
    image.putFloat(at + 16, 200.0f).putFloat(at + 20, 9.0f).putFloat(at + 24, mix).putFloat(at + 28, 5.0f);
    image.putFloat(at + 32, 278.0f).putFloat(at + 40, 0.5f).putInt(at + 48, 2);
    image.putFloat(at + 68, 1678.0f).putFloat(at + 76, 0.5f).putInt(at + 84, 3);
    image.putFloat(at + 104, 5678.0f).putFloat(at + 112, 0.7f).putInt(at + 120, 3);
    image.putFloat(at + 140, bass).putFloat(at + 144, mid).putFloat(at + 148, treble).putFloat(at + 152, 5.0f);
    image.putInt(at + 156, model);
}

TEST(FlangerRecord, DefaultsDeriveStageBFromStageA)
{
    Bench<float, 0> bench;
    auto m = bench.create("flanger");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 724);
    EXPECT_EQ(m->getDefaultProcessChannels(), 1);
    Image golden(724);
    putStage(golden, 0, 0.1f, 6.0f, 6.0f, 5.0f, 100.0f, 7.0f, 4.0f, 8.0f, 1);
    // Stage B's speed, depth, feedback and delay are stage A's times fixed factors: 0.271, 4.02,
    // -5.1 and 1.95. The products stay written out so that float rounding gives the same bits as
    // the module, since the comparison below is byte for byte. Mix, tone and model are B's own.
    putStage(golden, 352, 0.1f * 2.71f, 6.0f * 0.67f, 6.0f * -0.85f, 5.0f * 0.39f, 45.0f, 2.0f, 10.0f, 5.0f, 0);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);
    // These two check the expected image itself against values worked out by hand, not the module.
    EXPECT_FLOAT_EQ(golden.floatAt(352 + 4), 4.02f);
    EXPECT_FLOAT_EQ(golden.floatAt(352 + 8), -5.1f);

    std::vector<uint8_t> stored(724);
    // A step of 3 repeats only after 256 bytes, so a field dropped or swapped with a near
    // neighbour shows up. The words make no musical sense, yet must come back unchanged.
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = uint8_t(k * 3 + 17);
    ASSERT_EQ(bench.load(*m, stored), 1);
    EXPECT_EQ(firstDifference(bench.record(*m), stored), -1);
}

TYPED_TEST(FlangerModuleTest, ReadBacksAndTheStagesDerivedValues)
{
    using namespace flangerIds;
    auto m = this->make();
    auto& f = this->kind(*m);
    // Some controls are scaled on their way into the record: feedback is stored as 0.9 of the
    // control, so the default 6 reads back as 6.6667, and speed as a fifth, so 0.1 reads back as
    // 0.5.
    const std::pair<int32_t, float> fresh[] = {{kOutputLevel, 0.0f}, {kDelay, 5.0f},        {kMix, 100.0f},
                                               {kFeedback, 6.6667f}, {kSpeed, 0.5f},        {kDepth, 6.0f},
                                               {kStereoWidth, 9.0f}, {kFilterColoring, 5.0f}, {kMix2, 45.0f}};
    for (auto [id, v] : fresh)
        EXPECT_NEAR(this->bench.getFloat(*m, id), v, 1e-4) << id;

    this->bench.prepare(*m);
    ASSERT_TRUE(this->bench.setFloat(*m, kFeedback, 10.0f));
    EXPECT_FLOAT_EQ(this->bench.getFloat(*m, kFeedback), 10.0f);
    // The control's 10 is stored as 9, and 9 x 0.095 gives 0.855; stage B takes that times -0.85,
    // which is -0.72675.
    EXPECT_NEAR(f.m_stageA[0].m_feedback, 0.855, 1e-6);
    EXPECT_NEAR(f.m_stageB[1].m_feedback, -0.72675, 1e-6);

    ASSERT_TRUE(this->bench.setFloat(*m, kSpeed, 10.0f));
    // 10 is stored as 2, and stage B follows at once with 2 x 2.71 = 5.42.
    EXPECT_FLOAT_EQ(f.state().stageA.speed, 2.0f);
    EXPECT_FLOAT_EQ(f.state().stageB.speed, 5.42f);
    // Turns the step per sample into cycles per second, a cycle being 256 steps. The two rates
    // keep the 2.71 ratio of the stored speeds.
    EXPECT_NEAR(double(f.m_stageA[0].m_increment) * 44100 / 256, 1.55, 0.01);
    EXPECT_NEAR(double(f.m_stageB[0].m_increment) * 44100 / 256, 4.20, 0.01);

    // The width moves the second stage-A voice only.
    const double before = double(f.m_stageB[1].m_phase);
    this->bench.setFloat(*m, kStereoWidth, 0.0f);
    EXPECT_NEAR(double(f.m_stageA[1].m_phase), double(f.m_stageA[0].m_phase), 1e-3);
    EXPECT_EQ(double(f.m_stageB[1].m_phase), before);

    this->bench.setFloat(*m, kOutputLevel, 3.0f);
    // The gain is exp((level - 3) / 8.656), so a level of 3 is unity and 16 gives exp(13 / 8.656)
    // = 4.490.
    EXPECT_NEAR(double(f.m_outputGain), 1.0, 1e-6);
    this->bench.setFloat(*m, kOutputLevel, 16.0f);
    EXPECT_NEAR(double(f.m_outputGain), 4.490, 1e-3);

    std::vector<uint8_t> r = this->bench.record(*m);
    // A level that is not a number is replaced by 0.5 once loaded and prepared, in the record as
    // well as in the gain.
    qvxPutLEFloat(r.data() + 704, std::numeric_limits<float>::quiet_NaN());
    this->bench.load(*m, r);
    this->bench.prepare(*m);
    EXPECT_FLOAT_EQ(qvxGetLEFloat(this->bench.record(*m).data() + 704), 0.5f);
    EXPECT_NEAR(double(f.m_outputGain), std::exp(-2.5 / 8.656), 1e-6);

    // the ids either side of the run of controls and of the second mix
    for (int32_t id : {kDelay - 1, kFilterColoring + 1, kMix2 - 1, kMix2 + 1}) {
        EXPECT_FALSE(this->bench.setFloat(*m, id, 1.0f)) << id;
    }
}

// With both lines empty the module is its output low pass at the gain:
// 5500 Hz, or 0.49 of the rate below 11224.5 Hz, Q 0.5.
TYPED_TEST(FlangerModuleTest, EmptyLinesLeaveTheOutputLowPass)
{
    for (auto [rate, corner] : {std::pair{8000.0, 3920.0}, std::pair{44100.0, 5500.0}}) {
        // The 64-bit engine runs at four times a host rate of 8 kHz or more:
        // its modules never see a rate below 11224.5 Hz.
        if (TestFixture::Q == 1 && rate < 32000.0)
            continue;
        auto m = this->make(rate);
        std::vector<uint8_t> r = this->bench.record(*m);
        // The word at 16 is the stage's line length in milliseconds; zero in both stages leaves no
        // delayed signal. The level of 3 set below is unity gain, so the output can be compared
        // with the filter directly.
        qvxPutLEFloat(r.data() + 16, 0.0f);
        qvxPutLEFloat(r.data() + 352 + 16, 0.0f);
        qvxPutLEFloat(r.data() + 704, 3.0f);
        this->bench.load(*m, r);
        this->bench.prepare(*m);
        const std::vector<double> out = this->bench.render(*m, click(2000), 256);
        Biquad lp = Biquad::lowPass(rate, corner, 0.5);
        double worst = 0;
        // The reference filter is fed the same click, one 1 and then zeros, so this compares two
        // impulse responses sample by sample.
        for (size_t n = 0; n < out.size(); ++n)
            worst = std::max(worst, std::fabs(out[n] - lp(n == 0 ? 1.0 : 0.0)));
        // the filters design with the system's 6.283 for 2 pi
        EXPECT_LT(worst, 2e-4) << rate;
    }
}

TYPED_TEST(FlangerModuleTest, BlocksDamagedValuesAndRecovery)
{
    using namespace flangerIds;
    auto m = this->make(48000);
    this->bench.setFloat(*m, kSpeed, 5.0f);
    this->bench.prepare(*m);
    const std::vector<double> in = sine(12000, 196, 48000);
    const std::vector<double> whole = this->bench.render(*m, in, 4096);
    EXPECT_TRUE(allFinite(whole));
    EXPECT_GT(peakAbs(whole), 0.05);
    for (int32_t block : {1, 7, 256}) {
        // Each pass must start from the same state as the first, or the exact comparison would
        // fail on leftover line contents and oscillator phase, whatever the block size.
        this->bench.prepare(*m);
        EXPECT_EQ(this->bench.render(*m, in, block), whole) << block;
    }
    for (int32_t id : {kOutputLevel, kDelay, kMix, kFeedback, kSpeed, kDepth, kStereoWidth, kFilterColoring, kMix2})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY})
            this->bench.setFloat(*m, id, bad);
    this->bench.setFloat(*m, kDelay, 1e6f);
    EXPECT_TRUE(allFinite(this->bench.render(*m, in, 256)));
    // NaN input may lodge in the lines and filters through the feedback. The output is not checked
    // here; the point is that the load and prepare below must clear it.
    this->bench.render(*m, std::vector<double>(300, std::numeric_limits<double>::quiet_NaN()), 64);
    std::vector<uint8_t> r = this->bench.record(*m);
    qvxPutLEFloat(r.data() + 704, 1e30f);
    this->bench.load(*m, r);
    this->bench.prepare(*m);
    const std::vector<double> after = this->bench.render(*m, in, 256);
    EXPECT_TRUE(allFinite(after));
    // Finite output alone would also be met by a module that had gone silent.
    EXPECT_GT(peakAbs(after), 0.05);
}

// A record may ask for lines of any length; each stage gets no more than the
// controls can reach, and the longest delay with the deepest swing sounds the
// same as in a line of the default length: nothing that is heard is cut.
TYPED_TEST(FlangerModuleTest, LinesAreNoLongerThanTheControlsReach)
{
    using namespace flangerIds;
    const double rate = 48000;
    auto m = this->make(rate);
    // Longest delay, deepest swing and fastest speed together reach furthest back into the line,
    // so a line cut too short would change the reference render.
    this->bench.setFloat(*m, kDelay, 100.0f);
    this->bench.setFloat(*m, kDepth, 10.0f);
    this->bench.setFloat(*m, kSpeed, 10.0f);
    this->bench.prepare(*m);
    const std::vector<double> in = sine(6000, 330, rate);
    const std::vector<double> reference = this->bench.render(*m, in, 256);
    const std::vector<uint8_t> asked = this->bench.record(*m);
    // The limit in samples, worked out in float from the module's own constant: each millisecond
    // is 48 samples at 48 kHz.
    const int32_t longest = int32_t(flanger<typename TestFixture::T, TestFixture::Q>::kLongestLineMs *
                                    float(m->getSampleRate()) / 1000.0f);
    // Covers lengths far too large for a sample count, a negative one, infinity, and 250 ms, just
    // past the default 200.
    for (float length : {1e9f, -1e9f, 3.4e38f, std::numeric_limits<float>::infinity(), 250.0f}) {
        std::vector<uint8_t> r = asked;
        qvxPutLEFloat(r.data() + 16, length);
        qvxPutLEFloat(r.data() + 352 + 16, length);
        ASSERT_EQ(this->bench.load(*m, r), 1);
        this->bench.prepare(*m);
        for (int k = 0; k < 2; ++k) {
            EXPECT_LE(this->kind(*m).m_stageA[k].m_length, longest) << length;
            EXPECT_LE(this->kind(*m).m_stageB[k].m_length, longest) << length;
        }
        EXPECT_EQ(this->bench.record(*m), r) << length;   // the record keeps what it holds
        // The magnitude counts, so -1e9 must sound like the reference too. Infinity is held to the
        // length limit and the unchanged record only.
        if (std::isfinite(length) && std::fabs(length) >= 200.0f) {
            EXPECT_EQ(this->bench.render(*m, in, 256), reference) << length;
        }
    }
}

}  // namespace

TEST(FlangerEngines, FloatAndDoubleAgree)
{
    Bench<float, 0> f;
    Bench<double, 1> d;
    // Both engines are set to the same internal rate, otherwise their outputs could not be
    // compared sample for sample.
    setInternalRate(f, 44100);
    setInternalRate(d, 44100);
    auto a = f.create("flanger");
    auto b = d.create("flanger");
    f.prepare(*a);
    d.prepare(*b);
    const std::vector<double> in = sine(20000, 330, 44100);
    const std::vector<double> x = f.render(*a, in, 256), y = d.render(*b, in, 256);
    double worst = 0;
    for (size_t k = 0; k < in.size(); ++k)
        worst = std::max(worst, std::fabs(x[k] - y[k]));
    EXPECT_LT(worst, 2e-3);
    // Two silent renders would agree perfectly, so the signal must also be there.
    EXPECT_GT(peakAbs(x), 0.1);
}
