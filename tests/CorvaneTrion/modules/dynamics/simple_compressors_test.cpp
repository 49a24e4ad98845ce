// compressor_simple and limiter, the two kinds on the shared peak-compressor
// kernel: records, the static curve Th + ln(1 + R (x - Th)) / R worked out
// here, make-up and output gains, the detector's one-pole step response, the
// meter, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/dynamics/compressor_simple.h"
#include "CorvaneTrion/modules/dynamics/limiter.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"
#include "tests/support/qvxRackRender.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The static curve's gain at level x: output / input.
double curveGain(double x, double thresholdDb, double ratio)
{
    const double th = std::exp(thresholdDb / 8.656);
    return x <= th ? 1.0 : (th + std::log(1 + ratio * (x - th)) / ratio) / x;
}

struct KindInfo {
    const char* name;
    int32_t outputId;
    float threshold, ratio, attack;
};
const KindInfo kKinds[] = {{"compressor_simple", 113, -48, 500, 100}, {"limiter", 229, -16, 5000, 50}};

template <typename E>
class SimpleCompressors : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned prepared(const char* kind)
    {
        auto m = bench.create(kind);
        bench.setRate(12000);
        bench.prepare(*m);
        return m;
    }
    simpleCompressorPair<T, Q>& pair(typename Bench<T, Q>::Module& m)
    {
        if (auto* c = dynamic_cast<compressor_simple<T, Q>*>(&m))
            return c->m_pair;
        return dynamic_cast<limiter<T, Q>&>(m).m_pair;
    }
    // The output/input ratio of a settled constant level.
    double settledGain(typename Bench<T, Q>::Module& m, double level)
    {
        const std::vector<double> y =
            bench.render(m, std::vector<double>(size_t(bench.internalRate()), level), 256);
        return y.back() / level;
    }
};
TYPED_TEST_SUITE(SimpleCompressors, Engines);

}  // namespace

TEST(SimpleCompressorRecords, DefaultsRoundTripAndParameters)
{
    Bench<float, 0> bench;
    for (const KindInfo& k : kKinds) {
        SCOPED_TRACE(k.name);
        auto m = bench.create(k.name);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->getStateSize(), 80);
        EXPECT_EQ(m->getCategory(), 5);
        Image golden(80);
        golden.putFloat(0, k.threshold).putFloat(4, k.ratio).putFloat(8, k.attack).putFloat(44, 0);
        EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);

        // The meter reads 0 before the first preparation, and never answers.
        bool answered = true;
        EXPECT_EQ(bench.getFloat(*m, simpleCompressorIds::kGainReduction, &answered), 0.0f);
        EXPECT_FALSE(answered);

        Image other(80);
        for (size_t b = 0; b < 80; ++b)
            other.bytes[b] = uint8_t(b * 5 + 2);
        other.putFloat(4, 0.25f);  // a stored ratio below 1 is used as it stands
        EXPECT_EQ(bench.load(*m, other.bytes), 1);
        EXPECT_EQ(bench.record(*m), other.bytes);
        EXPECT_FLOAT_EQ(bench.getFloat(*m, simpleCompressorIds::kCompression), 0.0025f);

        bench.setRate(48000);
        bench.prepare(*m);
        // Ratio = max(100 x knob, 1).
        struct Row {
            float knob, stored;
        };
        for (const Row& r : {Row{0, 1}, Row{0.005f, 1}, Row{10, 1000}, Row{-3, 1}, Row{2.5f, 250}}) {
            bench.setFloat(*m, simpleCompressorIds::kCompression, r.knob);
            Image rec(80);
            rec.bytes = bench.record(*m);
            EXPECT_EQ(rec.floatAt(4), r.stored) << r.knob;
            EXPECT_FLOAT_EQ(bench.getFloat(*m, simpleCompressorIds::kCompression), r.stored / 100) << r.knob;
        }
        // The other kind's output id is not this one's.
        const int32_t otherOutputId = k.outputId == compressor_simpleIds::kOutputLevel
                                          ? limiterIds::kOutputLevel
                                          : compressor_simpleIds::kOutputLevel;
        EXPECT_FALSE(bench.setFloat(*m, otherOutputId, 3.0f));
        EXPECT_TRUE(bench.setFloat(*m, k.outputId, kNaN));
        EXPECT_EQ(bench.getFloat(*m, k.outputId), 0.5f);
    }
}

// A damaged level word through new curves: compressor_simple keeps it as
// the record holds it; the limiter sends it to its own setter again, which
// stores it sanitised. Either way a program saved afterwards holds what it
// always held.
TEST(SimpleCompressorRecords, ALevelWordThroughNewCurves)
{
    Bench<float, 0> bench;
    for (const KindInfo& k : kKinds) {
        SCOPED_TRACE(k.name);
        auto m = bench.create(k.name);
        Image damaged(80);
        damaged.bytes = bench.record(*m);
        damaged.putFloat(44, kNaN);
        ASSERT_EQ(bench.load(*m, damaged.bytes), 1);
        const bool resends = k.outputId == limiterIds::kOutputLevel;
        for (int step = 0; step < 2; ++step) {
            if (step == 0)
                bench.prepare(*m);
            else
                bench.setFloat(*m, simpleCompressorIds::kThreshold, -20.0f);
            Image now(80);
            now.bytes = bench.record(*m);
            if (resends) {
                EXPECT_EQ(now.floatAt(44), 0.5f) << step;
            } else {
                EXPECT_TRUE(std::isnan(now.floatAt(44))) << step;
            }
            EXPECT_EQ(bench.getFloat(*m, k.outputId), 0.5f) << step;
        }
    }
}

TYPED_TEST(SimpleCompressors, MakeUpGainFollowsTheCurveAtAnEighth)
{
    auto m = this->prepared("compressor_simple");
    auto& c = dynamic_cast<compressor_simple<typename TestFixture::T, TestFixture::Q>&>(*m);
    const double expected = 1.0 / curveGain(0.125, -48, 500);
    EXPECT_NEAR(double(c.m_outputGain), expected, 0.005 * expected);
    EXPECT_NEAR(double(c.m_outputGain), 10.28, 0.02);
    // A settled 0.125 leaves at the output level, whatever the curve.
    struct Row {
        float threshold, knob, outputDb;
    };
    for (const Row& r : {Row{-48, 5, 0}, Row{-30, 1, 6}, Row{-12, 10, -6}, Row{-3.4028235e38f, 0.5f, 0}}) {
        SCOPED_TRACE(testing::Message() << r.threshold << " " << r.knob << " " << r.outputDb);
        this->bench.setFloat(*m, compressor_simpleIds::kThreshold, r.threshold);
        this->bench.setFloat(*m, compressor_simpleIds::kCompression, r.knob);
        this->bench.setFloat(*m, compressor_simpleIds::kOutputLevel, r.outputDb);
        EXPECT_NEAR(0.125 * this->settledGain(*m, 0.125), 0.125 * std::exp(r.outputDb / 8.656), 1e-3);
    }
}

TYPED_TEST(SimpleCompressors, LimiterHoldsHalfLevelNearItsThreshold)
{
    auto m = this->prepared("limiter");
    const double expected = curveGain(0.5, -16, 5000);
    EXPECT_NEAR(expected, 0.318, 1e-3);
    EXPECT_NEAR(this->settledGain(*m, 0.5), expected, 2e-3);
    EXPECT_NEAR(this->bench.getFloat(*m, limiterIds::kGainReduction), 8.656 * std::log(expected), 0.05);
    EXPECT_NEAR(this->bench.getFloat(*m, limiterIds::kGainReduction), -9.92, 0.05);
    // Well below the threshold: gain 1, meter 0.
    auto quiet = this->prepared("limiter");
    EXPECT_NEAR(this->settledGain(*quiet, 0.05), 1.0, 1e-6);
    EXPECT_NEAR(this->bench.getFloat(*quiet, limiterIds::kGainReduction), 0.0, 1e-4);
    // Output level 6 dB doubles; the silence level silences.
    this->bench.setFloat(*quiet, limiterIds::kOutputLevel, 6.0f);
    EXPECT_NEAR(this->settledGain(*quiet, 0.05), std::exp(6 / 8.656), 1e-5);
    this->bench.setFloat(*quiet, limiterIds::kOutputLevel, -3.4028235e38f);
    EXPECT_EQ(this->settledGain(*quiet, 0.05), 0.0);
}

TYPED_TEST(SimpleCompressors, DetectorIsTheOnePoleAtTheAttackCorner)
{
    // From rest the level climbs with the input to its first peak; after
    // that, after a step, the level's distance to the input shrinks by
    // b1 = exp(-6.283 f / fs) per sample, f = 1000 / attack (attack 0: 10 ms).
    for (const KindInfo& k : kKinds) {
        for (float attack : {20.0f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << k.name << " attack " << attack);
            auto m = this->prepared(k.name);
            this->bench.setFloat(*m, simpleCompressorIds::kAttack, attack);
            const double fs = this->bench.internalRate();
            const double f = 1000.0 / (attack > 0 ? attack : 10.0);
            const double b1 = std::exp(-6.283 * f / fs);
            auto& blocks = this->pair(*m).blocks;
            this->bench.render(*m, std::vector<double>(10, 1.0), 10);
            EXPECT_EQ(double(blocks[0].getLevel()), 1.0);
            this->bench.render(*m, std::vector<double>(100, 0.25), 100);
            const double e1 = double(blocks[0].getLevel()) - 0.25;
            this->bench.render(*m, std::vector<double>(50, 0.25), 50);
            const double e2 = double(blocks[0].getLevel()) - 0.25;
            EXPECT_NEAR(e2 / e1, std::pow(b1, 50), 1e-4);
            // A one-channel block leaves block 1 alone.
            EXPECT_EQ(double(blocks[1].getLevel()), 0.0);
        }
    }
}

TYPED_TEST(SimpleCompressors, LoudInputsDriveTheDetectorWithTheCeiling)
{
    auto m = this->prepared("limiter");
    this->bench.render(*m, std::vector<double>(size_t(this->bench.internalRate()), 300.0), 256);
    EXPECT_NEAR(double(this->pair(*m).blocks[0].getLevel()), 20.0, 1e-3);
}

TYPED_TEST(SimpleCompressors, BlocksChannelsAndBadInput)
{
    const std::vector<double> x = pluck(9000, 48000, 0.9);
    for (const KindInfo& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::vector<double> reference =
            qvxPowerAmpBench::sameOutputForEveryBlockSize(this->bench, [&] { return this->prepared(k.name); }, x);
        // Stereo: each channel on its own block; a third channel untouched.
        auto m = this->prepared(k.name);
        std::vector<double> a = x, b(x.size(), 0.01), c = x;
        double* ch[3] = {a.data(), b.data(), c.data()};
        m->processDoubleBuffers(ch, int32_t(x.size()), 3);
        EXPECT_EQ(a, reference);
        EXPECT_EQ(c, x);

        qvxPowerAmpBench::expectFiniteWithBadKnobs(
            this->bench, [&] { return this->prepared(k.name); },
            {{simpleCompressorIds::kCompression, kNaN}, {simpleCompressorIds::kCompression, kInf},
             {simpleCompressorIds::kThreshold, -1e30f}, {simpleCompressorIds::kThreshold, kNaN},
             {simpleCompressorIds::kAttack, 0}, {simpleCompressorIds::kAttack, kNaN},
             {simpleCompressorIds::kAttack, -kInf}, {k.outputId, kInf}, {k.outputId, 1e30f}},
            x);
        auto nan = this->prepared(k.name);
        this->bench.render(*nan, std::vector<double>(512, std::numeric_limits<double>::quiet_NaN()), 256);
        this->bench.prepare(*nan);
        EXPECT_EQ(this->bench.render(*nan, x, 256), reference);
    }
}

TEST(SimpleCompressorEngines, AgreeAtOneRate)
{
    Bench<float, 0> floats;
    floats.setRate(48000);
    Bench<double, 1> doubles;
    doubles.setRate(12000);
    const std::vector<double> x = pluck(9600, 48000, 0.8);
    for (const KindInfo& k : kKinds) {
        auto f = floats.create(k.name);
        floats.prepare(*f);
        auto d = doubles.create(k.name);
        doubles.prepare(*d);
        const std::vector<double> yf = floats.render(*f, x, 256), yd = doubles.render(*d, x, 256);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(yf[i], yd[i], 1e-4) << k.name << " " << i;
    }
}

// From silence to a 0 dBFS 1 kHz tone: the level starts at the tone's first
// peak, so no sample of the onset leaves louder than the settled tone (it
// peaked at 7.4 against 0.25, the make-up gain on a level still near zero).
TYPED_TEST(SimpleCompressors, AnOnsetIsNoLouderThanTheSettledTone)
{
    for (const KindInfo& k : kKinds) {
        SCOPED_TRACE(k.name);
        auto m = this->prepared(k.name);
        const double fs = this->bench.internalRate();
        std::vector<double> x(size_t(0.6 * fs));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(2 * M_PI * 1000 * double(i) / fs);
        const std::vector<double> y = this->bench.render(*m, x, 256);
        double onset = 0, settled = 0;
        for (size_t i = 0; i < y.size(); ++i)
            (i < size_t(0.1 * fs) ? onset : settled) = std::max(i < size_t(0.1 * fs) ? onset : settled, std::fabs(y[i]));
        EXPECT_GT(settled, 0.01);
        EXPECT_LT(onset, 1.01 * settled);
    }
}

// The same through the rack, where the engine's anti-denormal noise and a
// player's hiss never let the detector rest at zero: notes after silence
// and after releases from 3 ms to 3 s, over no hiss and hiss at -90 and
// -60 dBFS. Each note's first 100 ms stay within 1 dB of its settled peak
// (compressor_simple's first peak was +19 dB, and every note after a gap
// of 50 ms or more left as loud).
TYPED_TEST(SimpleCompressors, OnsetsHoldThroughTheRackAfterAnyRelease)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    using namespace qvxRackRender;
    struct Tone {
        double frequency, amplitude;
    };
    for (const KindInfo& k : kKinds)
        for (const Tone& tone : {Tone{220, 0.25}, Tone{1000, 1.0}})
            for (double hiss : {0.0, -90.0, -60.0}) {
                SCOPED_TRACE(testing::Message() << k.name << ", " << tone.frequency << " Hz at " << tone.amplitude
                                                << ", hiss " << hiss << " dBFS");
                std::vector<Note> places;
                std::vector<float> x = notes(tone.frequency, tone.amplitude, 0.4, {0.5, 0.003, 0.005, 0.01, 0.05, 0.2, 0.9, 3.0}, places);
                addHiss(x, hiss);
                const std::vector<float> y = render<T, Q>({k.name}, x);
                ASSERT_EQ(y.size(), x.size());
                for (const Note& n : places) {
                    const size_t tenth = size_t(0.1 * kRate);
                    const double onset = peakOf(y, n.start, n.start + tenth);
                    const double settled = peakOf(y, n.start + n.length - tenth, n.start + n.length);
                    EXPECT_GT(settled, 0.01);
                    EXPECT_LT(onset, 1.122 * settled) << "note at " << double(n.start) / kRate << " s";
                }
            }
}
