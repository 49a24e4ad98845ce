// fx_auto_swell on the module bench: its record, the factors it derives, the
// trigger delay's two paths, the duck and rise of the swell gain against the
// per-sample factors 0.9 and 1.0001^(attack + 1), and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/dynamics/fx_auto_swell.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

template <typename E>
class AutoSwell : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Kind = fx_auto_swell<T, Q>;
    Bench<T, Q> bench;

    // The rate is the one the module runs at inside, so tests can count samples with it directly.
    // It has to be set before the preparation, as the per-sample factors and delay lengths are
    // worked out from it.
    typename Bench<T, Q>::Owned prepared(float rate = 44100)
    {
        auto m = bench.create("fx_auto_swell");
        // The 64-bit engine (Q of 1) runs at four times the bench's rate, so it is given a
        // quarter: 44100 becomes 11025 and comes back as 44100 inside. The check below holds both
        // engines to that.
        bench.setRate(Q == 1 ? rate / 4 : rate);
        bench.prepare(*m);
        EXPECT_EQ(bench.internalRate(), rate);
        return m;
    }
    static Kind& kind(typename Bench<T, Q>::Module& m) { return dynamic_cast<Kind&>(m); }
};
TYPED_TEST_SUITE(AutoSwell, Engines);

// A 20 ms burst of 1 kHz after 50 ms of silence, then silence: one onset.
std::vector<double> burst(size_t n, double fs)
{
    std::vector<double> x(n, 0.0);
    // At 44.1 kHz the tone fills samples 2205 to 3086. Its phase counts from the start sample, so
    // it begins at zero without a jump.
    const size_t start = size_t(0.05 * fs);
    for (size_t i = start; i < start + size_t(0.02 * fs) && i < n; ++i)
        x[i] = 0.5 * std::sin(2 * M_PI * 1000 * double(i - start) / fs);
    return x;
}

}  // namespace

TEST(AutoSwellRecord, DefaultsAndRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("fx_auto_swell");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 112);
    EXPECT_EQ(m->getCategory(), 5);
    Image golden(112);
    golden.putFloat(0, 6).putFloat(4, 3.5f).putFloat(8, -7).putFloat(12, 650).putFloat(16, 0);
    golden.putFloat(20, 0.35f).putFloat(24, 0).putInt(28, 1);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);
    Image other(112);
    // As 11 is odd, the 112 bytes all differ, so a word dropped or swapped in the round trip
    // shows. Many make no sensible knob value, yet loading has to keep them as they are.
    for (size_t k = 0; k < 112; ++k)
        other.bytes[k] = uint8_t(k * 11 + 5);
    EXPECT_EQ(bench.load(*m, other.bytes), 1);
    EXPECT_EQ(bench.record(*m), other.bytes);

    RecordingBoard board;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    ASSERT_EQ(board.m_entries.size(), 1u);
    EXPECT_EQ(board.m_entries[0].label, "Modulation filter");
    EXPECT_EQ(board.m_column, 1);
}

TYPED_TEST(AutoSwell, DerivedFactors)
{
    for (float fs : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(fs);
        auto m = this->prepared(fs);
        auto& k = this->kind(*m);
        // Each factor is raised to r so that its effect per second stays the same. At 96 kHz r is
        // 0.459, and the duck of 0.9 a sample becomes about 0.953.
        const double r = 44100.0 / fs;
        EXPECT_NEAR(double(k.m_detectionGain), 7.0, 1e-6);
        EXPECT_NEAR(double(k.m_riseFactor), std::pow(1.0001, 4.5 * r), 1e-7);
        EXPECT_NEAR(double(k.m_duckFactor), std::pow(double(0.9f), r), 1e-6);
        EXPECT_NEAR(double(k.m_colourRise), std::pow(double(1.01f), r), 1e-6);
        EXPECT_NEAR(double(k.m_colourFall), std::pow(0.99995, 4.5 * r), 1e-7);
        EXPECT_NEAR(double(k.m_triggerDecay), std::pow(double(0.9999f), r), 1e-7);
        // This is exp(-30 / 8.656), the decibel divisor used here. The exact 20 / ln 10 would give
        // 0.0316, well outside the tolerance.
        EXPECT_NEAR(double(k.m_onsetThreshold), 0.0312479, 1e-6);
        EXPECT_EQ(k.m_maximum[0].m_window, int32_t(fs / 10));
    }
    auto m = this->prepared();
    this->bench.setFloat(*m, fx_auto_swellIds::kSensitivity, 10.0f);
    EXPECT_NEAR(double(this->kind(*m).m_detectionGain), 11.0, 1e-6);
    // NaN is replaced by 0.5 rather than ignored, which would have left the 10 set before. The
    // gain follows at once, without another preparation.
    this->bench.setFloat(*m, fx_auto_swellIds::kSensitivity, kNaN);
    EXPECT_EQ(this->bench.getFloat(*m, fx_auto_swellIds::kSensitivity), 0.5f);
    EXPECT_NEAR(double(this->kind(*m).m_detectionGain), 1.5, 1e-6);
}

TYPED_TEST(AutoSwell, TriggerDelayPicksThePath)
{
    struct Row {
        float ms;
        int32_t dry, detection;
    };
    auto m = this->prepared();
    auto& k = this->kind(*m);
    // The sign picks the path: a negative time delays the dry signal, a positive one the
    // detection. 7 ms is 308.7 samples, cut to 308, and the huge value stops at 882, which is 20
    // ms. One module takes all the rows in turn, so each also shows that the path used before goes
    // back to 0.
    for (const Row& r : {Row{-7, 308, 0}, Row{7, 0, 308}, Row{0, 0, 0}, Row{-1e30f, 882, 0}}) {
        this->bench.setFloat(*m, fx_auto_swellIds::kTriggerDelay, r.ms);
        EXPECT_EQ(k.m_dryDelay[1].m_length, r.dry) << r.ms;
        EXPECT_EQ(k.m_detectionDelay[1].m_length, r.detection) << r.ms;
    }
    // Below the onset threshold the output is the dry signal 308 samples
    // late, with the 0.0001 share of the (neutral) colour filter.
    auto quiet = this->prepared();
    // With the default detection gain of 7 the detector sees about 0.007, far below the threshold
    // of 0.0312, so no onset can fire.
    std::vector<double> x(4000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.001 * std::sin(2 * M_PI * 440 * double(i) / 44100);
    const std::vector<double> y = this->bench.render(*quiet, x, 256);
    for (size_t i = 0; i < 308; ++i)
        ASSERT_EQ(y[i], 0.0) << i;
    for (size_t i = 308; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i - 308], 1e-9) << i;
    EXPECT_EQ(double(this->kind(*quiet).m_swell[0]), 1.0);
}

TYPED_TEST(AutoSwell, GainDucksAndRisesAtItsFactors)
{
    // Ducking: 0.9 per sample reaches 0.001 after ceil(ln 0.001 / ln 0.9) = 66
    // samples; rising: 1.0001^4.5 per sample climbs back in ln 1000 / (4.5 ln 1.0001).
    const double duck = std::ceil(std::log(0.001) / std::log(double(0.9f)));
    const double rise = std::log(1000.0) / (4.5 * std::log(1.0001));
    EXPECT_EQ(duck, 66);
    EXPECT_NEAR(rise, 15350, 10);
    auto m = this->prepared();
    auto& k = this->kind(*m);
    const std::vector<double> x = burst(30000, 44100);
    long onset = -1, floor = -1, back = -1;
    for (size_t i = 0; i < x.size(); ++i) {
        // Blocks of one sample let the gain be read after every step; the module carries its state
        // from call to call.
        this->bench.render(*m, {x[i]}, 1);
        const double s = double(k.m_swell[0]);
        if (onset < 0 && s < 1)
            onset = long(i);
        // The small margin above 0.001 allows for rounding in the float engine. The three marks
        // are taken in order, since a gain of 1 means a finished rise only once the floor has been
        // reached.
        if (onset >= 0 && floor < 0 && s <= 0.0010001)
            floor = long(i);
        if (floor >= 0 && back < 0 && s >= 1)
            back = long(i);
    }
    ASSERT_GE(onset, 0);
    ASSERT_GE(back, 0) << onset << " " << floor << " " << double(k.m_swell[0]);
    // The onset sample already carries the first factor, so the floor comes 65 samples later, not
    // 66.
    EXPECT_NEAR(double(floor - onset), duck - 1, 2);
    // The rise has to start from 0.001 itself. From the unclamped 0.9^66, about 0.00096, it would
    // take some 102 samples more and miss the tolerance.
    EXPECT_NEAR(double(back - floor), rise, 3);
}

// The swell takes the same time at every rate: the float engine's 44.1 kHz
// and the 64-bit engine's fourfold rate rise from 0.001 back to 1 in the
// same seconds (0.348 s with the default attack, the 44.1 kHz figure).
TYPED_TEST(AutoSwell, TheSwellTakesTheSameTimeAtEveryRate)
{
    // Both engines run at both rates. The duck and the rise end about 0.4 s in, so 0.6 s of input
    // is enough, and the loop stops once the gain is back at 1.
    for (float fs : {44100.0f, 176400.0f}) {
        SCOPED_TRACE(fs);
        auto m = this->prepared(fs);
        auto& k = this->kind(*m);
        const std::vector<double> x = burst(size_t(0.6 * fs), fs);
        long floor = -1, back = -1;
        for (size_t i = 0; i < x.size() && back < 0; ++i) {
            this->bench.render(*m, {x[i]}, 1);
            const double s = double(k.m_swell[0]);
            if (floor < 0 && s <= 0.0010001)
                floor = long(i);
            if (floor >= 0 && back < 0 && s >= 1)
                back = long(i);
        }
        ASSERT_GE(back, 0);
        const double seconds = double(back - floor) / fs;
        EXPECT_NEAR(seconds, std::log(1000.0) / (4.5 * std::log(1.0001)) / 44100.0, 0.002);
    }
}

TYPED_TEST(AutoSwell, BlocksChannelsAndBadInput)
{
    const std::vector<double> x = pluck(20000, 44100, 0.8);
    const std::vector<double> reference =
        qvxPowerAmpBench::sameOutputForEveryBlockSize(this->bench, [&] { return this->prepared(); }, x);
    auto m = this->prepared();
    std::vector<double> a = x, b = x, c = x;
    double* ch[3] = {a.data(), b.data(), c.data()};
    m->processDoubleBuffers(ch, int32_t(x.size()), 3);
    // The buffers are processed in place. The first two channels must each match the mono render
    // bit for bit, and the third must come back untouched.
    EXPECT_EQ(a, reference);
    EXPECT_EQ(b, reference);
    EXPECT_EQ(c, x);

    // The attack is an exponent, so 1e30 would carry 1.0001^(attack + 1) to infinity if it were
    // used unbounded.
    qvxPowerAmpBench::expectFiniteWithBadKnobs(
        this->bench, [&] { return this->prepared(); },
        {{fx_auto_swellIds::kSensitivity, kNaN}, {fx_auto_swellIds::kSensitivity, 1e30f},
         {fx_auto_swellIds::kAttack, kInf}, {fx_auto_swellIds::kAttack, -1e30f}, {fx_auto_swellIds::kAttack, 1e30f},
         {fx_auto_swellIds::kTriggerDelay, kNaN}, {fx_auto_swellIds::kTriggerDelay, 1e30f},
         {fx_auto_swellIds::kFilterColoring, kInf}, {fx_auto_swellIds::kFilterColoring, -1e30f}},
        x);
    auto nan = this->prepared();
    // NaN stays in a recursive filter once it is in. Exact equality with the reference after the
    // new preparation shows that nothing of it, nor of any other earlier state, is left.
    this->bench.render(*nan, std::vector<double>(512, std::numeric_limits<double>::quiet_NaN()), 256);
    this->bench.prepare(*nan);
    EXPECT_EQ(this->bench.render(*nan, x, 256), reference);
}

TEST(AutoSwellEngines, AgreeAtOneRate)
{
    Bench<float, 0> floats;
    floats.setRate(48000);
    Bench<double, 1> doubles;
    // Four times 12000 is 48000, so both engines run at one internal rate and their outputs can be
    // compared sample by sample.
    doubles.setRate(12000);
    const std::vector<double> x = pluck(20000, 48000, 0.8);
    auto f = floats.create("fx_auto_swell");
    floats.prepare(*f);
    auto d = doubles.create("fx_auto_swell");
    doubles.prepare(*d);
    const std::vector<double> yf = floats.render(*f, x, 256), yd = doubles.render(*d, x, 256);
    double err = 0, ref = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        err += (yf[i] - yd[i]) * (yf[i] - yd[i]);
        ref += yd[i] * yd[i];
    }
    // Two silent outputs would agree without proving anything, and the ratio below needs a divisor
    // above zero. Its limit of 1e-3 puts the difference 60 dB under the signal.
    EXPECT_GT(ref, 0.0);
    EXPECT_LT(std::sqrt(err / ref), 1e-3);
}
