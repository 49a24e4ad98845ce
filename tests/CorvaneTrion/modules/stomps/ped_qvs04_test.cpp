// The diode feedback pedal: its record, the level that compensates the two
// gains, the loop's rate normalisation, and its signal path on the bench.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/stomps/ped_qvs04.h"
#include "tests/CorvaneTrion/modules/stomps/stompTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;
using namespace stompTestSupport;

namespace {

// Not a number and infinity stand for unusable knob values; the level test below expects both to
// read back as 0.5.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each typed test runs once per engine, with a fresh bench and module, so no setting or filter
// state carries from one test to the next.
template <typename E>
class PedQvs04 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Pedal = ped_qvs04<T, Q>;
    // The bench must stay declared above the module: members initialise in order and the module's
    // initialiser calls the bench, and on destruction the module goes first.
    Bench<T, Q> bench;
    typename Bench<T, Q>::Owned module = bench.create("ped_qvs04");

    // The bench hands out a general module; the cast reaches the derived gains and the loop's
    // parts, which the tests compare directly.
    Pedal& pedal() { return *dynamic_cast<Pedal*>(module.get()); }
    void prepare(float rate = 48000)
    {
        // The rate goes in before prepare, which derives the loop's rate ratio and decay from it.
        bench.setRate(rate);
        bench.prepare(*module);
    }
};
TYPED_TEST_SUITE(PedQvs04, Engines);

}  // namespace

// The record is five floats in its first 20 bytes and 128 further bytes that the pedal must carry
// through unchanged.
TYPED_TEST(PedQvs04, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 148);
    EXPECT_EQ(this->module->getDefaultProcessChannels(), 1);
    Image image(148);
    image.putFloat(0, 3.0f).putFloat(4, 3.0f).putFloat(8, 100.0f).putFloat(12, 0.0f).putFloat(16, -0.5f);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);

    Image program(148);
    // An odd step of 29 gives 148 different bytes (7, 36, 65 and so on, modulo 256), so a byte
    // moved or dropped in the copy shows. The first 20 are then overwritten with usable knob
    // values.
    for (size_t at = 0; at < 148; ++at)
        program.bytes[at] = uint8_t(at * 29 + 7);
    program.putFloat(0, 8.0f).putFloat(4, 1.0f).putFloat(8, 70.0f).putFloat(12, -6.0f).putFloat(16, 0.25f);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepare();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    this->module->resetPreset();
    // A reset restores the five knobs only. The expected image therefore takes its bytes from 20
    // on from the loaded program, not from the zeros of a new record.
    std::copy(program.bytes.begin() + 20, program.bytes.end(), image.bytes.begin() + 20);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);

    Bench<double, 1> doubles;
    auto d = doubles.create("ped_qvs04");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
    EXPECT_FLOAT_EQ(doubles.getFloat(*d, ped_qvs04Ids::kFeedback), 0.25f);
}

// The level gain is exp((4 + level - (pre + post) / 2) / 8.656). At the defaults of 3, 3 and 0
// that is exp(1 / 8.656), or 1.1225.
TYPED_TEST(PedQvs04, TheLevelCompensatesBothGains)
{
    this->prepare();
    auto& p = this->pedal();
    EXPECT_NEAR(double(p.m_levelGain), 1.1225, 5e-5);   // exp(1 / 8.656)
    EXPECT_NEAR(double(p.m_preGain), 0.3, 1e-7);
    EXPECT_NEAR(double(p.m_feedback), -0.5, 1e-7);
    struct Case {
        // Settings accumulate down the table: after pre 9 and post 5 the mean is 7, and a NaN pre
        // gain counts as 0.5, so the next mean is (0.5 + 5) / 2 = 2.75. The last row's -1e9 only
        // marks a gain of exactly zero.
        int32_t id;
        float value;
        double level;   // dB the level gain stands for afterwards
    };
    // Each row builds on the one before.
    const Case cases[] = {{ped_qvs04Ids::kPreGain, 9.0f, 4 - 6.0}, {ped_qvs04Ids::kPostGain, 5.0f, 4 - 7.0},
                          {ped_qvs04Ids::kLevel, 6.0f, 10 - 7.0}, {ped_qvs04Ids::kPreGain, kNaN, 10 - 2.75},
                          {ped_qvs04Ids::kPostGain, kInf, 10 - 0.5}, {ped_qvs04Ids::kLevel, -3.4028235e38f, -1e9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " = " << c.value);
        EXPECT_TRUE(this->bench.setFloat(*this->module, c.id, c.value));
        const double expected = c.level < -1e8 ? 0.0 : std::exp(c.level / double(8.656f));
        // The tolerance is relative, so for the silent row it shrinks to nothing and the gain has
        // to be 0 itself.
        EXPECT_NEAR(double(p.m_levelGain), expected, 1e-6 * expected);
    }
    // The record keeps the NaN as it was set; the substitution by 0.5 happens on reading.
    EXPECT_TRUE(std::isnan(p.state().preGain));
    EXPECT_EQ(this->bench.getFloat(*this->module, ped_qvs04Ids::kPreGain), 0.5f);
    EXPECT_EQ(this->bench.getFloat(*this->module, ped_qvs04Ids::kPostGain), 0.5f);
    this->bench.setFloat(*this->module, ped_qvs04Ids::kMix, 1e-40f);   // a denormal acts as 0
    EXPECT_EQ(double(p.m_wetGain), 0.0);
    EXPECT_EQ(double(p.m_dryGain), 1.0);
    for (int32_t id : {0, 149, 232, 237, 999}) {
        // Starts true so that a getFloat which leaves the flag alone for a foreign id fails the
        // test.
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(PedQvs04, TheLoopIsNormalisedToTheReferenceRate)
{
    // The double engine runs at four times the host rate.
    const float host = TypeParam::kQ == 0 ? 44100.0f : 11025.0f;
    this->prepare(host);
    // A reference into the module, so the values of the second prepare are seen through it as
    // well.
    const auto& di = this->pedal().m_diffint;
    EXPECT_NEAR(double(di.m_ratio), 1.0, 1e-7);
    EXPECT_NEAR(double(di.m_inverseRatio), 1.0, 1e-7);
    EXPECT_NEAR(double(di.m_secondDecay), 0.999, 1e-7);
    // At 96 kHz the ratio is 2.177 and the leak per sample 0.999 to the power 0.459, about
    // 0.99954. The integrator then loses as much per second as it does at 44.1 kHz.
    this->prepare(96000.0f / (TypeParam::kQ == 0 ? 1 : 4));
    EXPECT_NEAR(double(di.m_ratio), 96000.0 / 44100, 1e-6);
    EXPECT_NEAR(double(di.m_secondDecay), std::pow(0.999, 44100.0 / 96000), 1e-7);
    EXPECT_EQ(di.m_highPass.m_type, 5);
    EXPECT_NEAR(double(di.m_highPass.m_frequency), 420.0, 1e-3);
    EXPECT_NEAR(double(di.m_lowPass.m_frequency), 16000.0, 1e-2);
    EXPECT_NEAR(double(this->pedal().m_diodeC.m_knee), 0.48, 1e-7);
    EXPECT_NEAR(double(this->pedal().m_diodeA.m_knee), 0.5, 1e-7);
}

TYPED_TEST(PedQvs04, MixZeroIsTwiceTheDryInputAndFeedbackZeroOpensTheLoop)
{
    this->prepare();
    this->bench.setFloat(*this->module, ped_qvs04Ids::kMix, 0.0f);
    const double level = std::exp(1.0 / 8.656);
    const std::vector<double> x = pluck(2000, 48000, 0.7);
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    // the output capacitor: a first-order high pass with its zero at DC and
    // unit gain at half the rate
    const double pole = std::exp(-2 * M_PI * double(TestFixture::Pedal::kOutputCouplingHz) / this->bench.internalRate());
    double x1 = 0, y1 = 0;
    // With the wet gain at zero only the output coupling has memory, so this recursion, started
    // from rest like the prepared module, must match sample by sample.
    for (size_t i = 0; i < x.size(); ++i) {
        const double in = 2.0 * x[i] * level;
        y1 = (1 + pole) / 2 * (in - x1) + pole * y1;
        x1 = in;
        ASSERT_NEAR(y[i], y1, 2e-5) << i;   // float rounding of a 1.5 peak
    }
    // The loop goes on running while the mix is 0; only its contribution to the output is muted.
    EXPECT_NE(double(this->pedal().m_feedbackMemory[0]), 0.0);

    this->bench.setFloat(*this->module, ped_qvs04Ids::kFeedback, 0.0f);
    // One sample is enough: at zero feedback the memory must become exactly 0 at once, not fade
    // from what the pluck left.
    this->bench.render(*this->module, std::vector<double>(1, 0.5), 1);
    EXPECT_EQ(double(this->pedal().m_feedbackMemory[0]), 0.0);
}

// The two diodes clip the halves unlike each other; the DC that leaves stays
// behind the output's coupling, and the band passes as it did.
TYPED_TEST(PedQvs04, AFullScaleToneLeavesNoDcAndTheBandPasses)
{
    this->prepare();
    const double rate = this->bench.internalRate();
    auto tone = [rate](double hz, double seconds, double amplitude) {
        std::vector<double> x(size_t(seconds * rate));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = amplitude * std::sin(2 * M_PI * hz * double(i) / rate);
        return x;
    };
    const std::vector<double> y = this->bench.render(*this->module, tone(1000, 1.5, 1.0), 256);
    double mean = 0;
    // The first half second lets the couplings settle. What remains is one second, a whole number
    // of 1000 Hz cycles, so the tone adds nothing to the mean.
    for (size_t i = size_t(0.5 * rate); i < y.size(); ++i)
        mean += y[i];
    mean /= double(y.size() - size_t(0.5 * rate));
    EXPECT_LT(std::fabs(mean), 1e-3);
    // Without this bound a silent output would pass the DC check.
    EXPECT_GT(peak(y, size_t(0.5 * rate)), 0.3);

    // dry only: twice the input at the level, from the bottom of the band to its top
    this->bench.setFloat(*this->module, ped_qvs04Ids::kMix, 0.0f);
    const double level = 2.0 * std::exp(1.0 / 8.656);
    // The mix of 0 survives each prepare. At 20 Hz the 2 Hz coupling costs about 0.04 dB, inside
    // the 0.1 allowed. At 48 kHz a 20 kHz tone steps 150 degrees a sample and meets its crest at
    // sample 3, so the sampled peak is the true one.
    for (double hz : {20.0, 40.0, 1000.0, 20000.0}) {
        SCOPED_TRACE(hz);
        this->prepare();
        const std::vector<double> z = this->bench.render(*this->module, tone(hz, 1.0, 0.1), 256);
        const double db = 20 * std::log10(peak(z, size_t(0.5 * rate)) / (0.1 * level));
        EXPECT_LT(std::fabs(db), 0.1);
    }
}

TYPED_TEST(PedQvs04, BlocksAndChannelsDoNotChangeASample)
{
    const std::vector<double> x = pluck(9000, 48000, 0.5);
    const std::vector<double> z = pluck(9000, 30000, 0.2);
    std::vector<double> reference;
    // The sizes must agree bit for bit. Neither 4096 nor 7 divides 9000, so a short last block is
    // covered too.
    for (int32_t block : {4096, 1, 7, 256}) {
        SCOPED_TRACE(block);
        const std::vector<double> y = renderFresh(this->bench, "ped_qvs04", x, block);
        EXPECT_TRUE(allFinite(y));
        EXPECT_GT(peak(y), 0.01);
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference);
    }
    // The right channel gets a different signal, so any state shared between the channels would
    // change one of the two results.
    const StereoRun run = renderMonoAndStereo(this->bench, "ped_qvs04", x, z);
    EXPECT_EQ(run.left, reference);
    EXPECT_EQ(run.right, run.rightAlone);
}

TYPED_TEST(PedQvs04, AbsurdSettingsStayFinite)
{
    const std::vector<double> x = pluck(4000, 48000, 0.9);
    struct Knob {
        int32_t id;
        float value;
    };
    const Knob knobs[] = {{ped_qvs04Ids::kPreGain, 1e30f}, {ped_qvs04Ids::kPreGain, -1e30f},
                          {ped_qvs04Ids::kPostGain, 1e30f}, {ped_qvs04Ids::kLevel, 1e30f},
                          {ped_qvs04Ids::kLevel, -1e30f}, {ped_qvs04Ids::kMix, 1e30f}, {ped_qvs04Ids::kFeedback, 1e30f},
                          {ped_qvs04Ids::kFeedback, -1e30f}, {ped_qvs04Ids::kFeedback, 1.5f}};
    for (const Knob& k : knobs) {
        SCOPED_TRACE(testing::Message() << k.id << " = " << k.value);
        // Reset and prepare come first, so each row has one absurd knob on default settings and no
        // filter state from the row before.
        this->module->resetPreset();
        this->prepare();
        this->bench.setFloat(*this->module, k.id, k.value);
        EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
    }
}

TEST(PedQvs04Engines, TheTwoEnginesAgreeAtOneRate)
{
    const auto [err, ref] = floatAgainstDoubleAtOneRate("ped_qvs04");
    // Guards the division below and rules out agreement between two silent renders.
    EXPECT_GT(ref, 0.0);
    // The root of the error's share of the reference energy: 1e-3 is 60 dB down. Float rounding
    // grows in the loop's leaky sum.
    EXPECT_LT(std::sqrt(err / ref), 1e-3);
}
