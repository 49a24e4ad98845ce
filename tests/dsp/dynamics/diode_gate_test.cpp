/*
 * Checks a level-dependent one-pole low-pass whose 500 coefficient sets come from a circuit of
 * resistor, pot, diode and capacitor. Calling prepare turns a parameter record into the table;
 * processSample then moves a per-channel envelope, in millivolts, whose value selects the set. The
 * table tests compare two independent routes: expectedStep solves the circuit, while measured
 * recovers corner and level from a stored set. The remaining tests push samples through the gate
 * and read envelope and index, which depend on what earlier samples left behind.
 */
#include "dsp/dynamics/qvxcDiodeGate.h"

#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

// Pins the byte layout of the record: inserting, resizing or reordering a field stops the build
// here instead of shifting values silently.
static_assert(offsetof(qvxcDiodeGateParams, resistance) == 0 && offsetof(qvxcDiodeGateParams, potSetting) == 8 &&
              offsetof(qvxcDiodeGateParams, capacitance) == 12 && offsetof(qvxcDiodeGateParams, inputGainDb) == 16 &&
              offsetof(qvxcDiodeGateParams, attackHz) == 20 && offsetof(qvxcDiodeGateParams, releaseHz) == 24 &&
              offsetof(qvxcDiodeGateParams, dividerGainDb) == 28 && offsetof(qvxcDiodeGateParams, reserved) == 32);

namespace
{
template <typename E>
class DiodeGateTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(DiodeGateTest, Engines);

qvxcDiodeGateParams defaults()
{
    // Zeroed first, so a field that loadDefaults does not write still has a defined value.
    qvxcDiodeGateParams p{};
    qvxcDiodeGate<double, 1>::loadDefaults(&p);
    return p;
}

// The circuit, worked out independently: R parallel to the pot leg and the
// diode, then the divider Rs / (Rt + Rs).
struct Step
{
    double corner; // Hz, before the limit of 0.49 fs
    // Linear DC gain, not dB.
    double level;
};

double diodeOhms(double v)
{
    const double x[] = {0.04, 0.06, 0.1, 0.2, 0.3, 0.45};
    const double r[] = {12e6, 8e6, 4.5e6, 1e6, 150000, 10000};
    if (v <= x[0])
        return r[0];
    for (int i = 1; i < 6; ++i)
        if (v <= x[i])
            return r[i - 1] + (v - x[i - 1]) / (x[i] - x[i - 1]) * (r[i] - r[i - 1]);
    return r[5];
}

// The pot leg is exponential in the position: setting 0 leaves 0.0025 of 1 Mohm = 2500 ohms,
// setting 5 leaves 0.05 of it = 50000. In parallel with 1.68 Mohm these become 2496.3 and 48555
// ohms.
double parallelOhms(const qvxcDiodeGateParams& p)
{
    const double pos = std::clamp(p.potSetting * 0.1, 0.0, 1.0);
    const double leg = p.potResistance * std::pow(0.0025, 1 - pos);
    return 1 / (1 / double(p.resistance) + 1 / leg);
}

// Step i stands for i millivolts across the diode. The corner is returned unlimited, so a caller
// comparing it with a stored set must apply the 0.49 fs limit itself. The floor on the capacitance
// keeps the division finite at 0 F.
Step expectedStep(const qvxcDiodeGateParams& p, int i)
{
    const double rt = 1 / (1 / parallelOhms(p) + 1 / diodeOhms(i * 0.001));
    const double rs = p.resistance * std::exp(p.dividerGainDb / 8.656);
    return {1 / (std::max(double(p.capacitance), 1e-12) * 6.283185 * rt), rs / (rt + rs)};
}

// What a stored set says about its filter: corner and DC level.
template <typename Set>
Step measured(const Set& s, double fs)
{
    // Inverts a1 = exp(-6.283 * corner / fs). With b1 = 0.12 * b0 the gain at DC is (b0 + b1) / (1
    // - a1), hence the factor 1.12.
    return {-std::log(double(s.a1)) * fs / 6.283, double(s.b0) * 1.12 / (1 - double(s.a1))};
}

// Counts samples until the envelope of channel 0 crosses the target, starting from whatever state
// g is in. The audio input stays 0 because the level is passed separately. Returns -1 if the
// target is not reached, which then fails the caller's comparison.
template <typename T, int Q>
int stepTime(qvxcDiodeGate<T, Q>& g, T level, double target, bool rising)
{
    for (int i = 1; i < 1000000; ++i)
    {
        g.processSample(T(0), level, 0);
        if (rising ? g.envelope(0) >= target : g.envelope(0) <= target)
            return i;
    }
    return -1;
}
} // namespace

TYPED_TEST(DiodeGateTest, DefaultsAreNearlyTransparent)
{
    using T = typename TypeParam::Sample;
    const qvxcDiodeGateParams p = defaults();
    EXPECT_EQ(p.resistance, 1680000.0f);
    EXPECT_EQ(p.potResistance, 1000000.0f);
    EXPECT_EQ(p.potSetting, 0.0f);
    EXPECT_EQ(p.capacitance, 1e-9f);
    EXPECT_EQ(p.attackHz, 1000.0f);
    EXPECT_EQ(p.releaseHz, 10.0f);
    EXPECT_NEAR(parallelOhms(p), 2496.3, 0.05);

    qvxcDiodeGate<T, TypeParam::kQ> g;
    EXPECT_EQ(g.prepare(44100.0f, &p), 499);
    const double limit = 0.49 * 44100;
    // The diode's resistance falls as the step rises, so step 0 has the lowest corner. Even that
    // is far above the limit of 21609 Hz.
    EXPECT_NEAR(expectedStep(p, 0).corner, 63.8e3, 0.1e3);
    EXPECT_NEAR(expectedStep(p, 450).corner, 79.7e3, 0.1e3);
    for (int i = 0; i < 500; ++i)
    {
        const Step s = measured(g.coefficients(i), 44100);
        ASSERT_NEAR(s.corner, limit, 0.05) << i; // every corner is above the limit
        ASSERT_NEAR(s.level, expectedStep(p, i).level, 1e-5) << i;
    }
    EXPECT_NEAR(measured(g.coefficients(0), 44100).level, 0.99852, 1e-5);
    EXPECT_NEAR(measured(g.coefficients(499), 44100).level, 0.99881, 1e-5);
}

TYPED_TEST(DiodeGateTest, PotFiveDarkensQuietSignals)
{
    using T = typename TypeParam::Sample;
    qvxcDiodeGateParams p = defaults();
    p.potSetting = 5;
    p.dividerGainDb = -3.5f;
    EXPECT_NEAR(parallelOhms(p), 48555, 1);
    qvxcDiodeGate<T, TypeParam::kQ> g;
    g.prepare(44100.0f, &p);
    const Step quiet = measured(g.coefficients(0), 44100);
    EXPECT_NEAR(quiet.corner, 3291, 1);
    EXPECT_NEAR(quiet.level, 0.9587, 1e-4);
    // From 0.45 V the diode stays at 10000 ohms, so the last 50 sets are equal. Their 19193 Hz is
    // still below the limit and shows the circuit's own corner.
    for (int i = 450; i < 500; ++i)
    {
        const Step loud = measured(g.coefficients(i), 44100);
        EXPECT_NEAR(loud.corner, 19193, 1) << i;
        EXPECT_NEAR(loud.level, 0.9927, 1e-4) << i;
    }
}

TYPED_TEST(DiodeGateTest, TableMatchesTheCircuit)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        float pot, divider, capacitance;
        double fs;
    };
    // The first case crosses the corner limit within its table: at pot 3 the circuit goes from
    // about 10.7 kHz at step 0 to about 26.6 kHz at the top, against a limit of 21609 Hz.
    const Case cases[] = {{3, 0, 1e-9f, 44100},  {5, -3.5f, 1e-9f, 44100}, {10, 0, 1e-9f, 96000},
                          {7, 2, 4.7e-9f, 48000}, {0, -6, 2.2e-8f, 176400}};
    for (const Case& k : cases)
    {
        qvxcDiodeGateParams p = defaults();
        p.potSetting = k.pot;
        p.dividerGainDb = k.divider;
        p.capacitance = k.capacitance;
        qvxcDiodeGate<T, TypeParam::kQ> g;
        g.prepare(float(k.fs), &p);
        for (int i = 0; i < 500; i += 7)
        {
            const Step want = expectedStep(p, i);
            const double corner = std::min(want.corner, double(0.49f) * k.fs);
            const double pole = std::exp(-6.283 * corner / k.fs);
            const auto& s = g.coefficients(i);
            ASSERT_NEAR(s.a1, pole, 2e-6) << k.pot << " step " << i;
            // Dividing by 1.12 makes up for the zero's share b1, so the set passes DC at exactly
            // the divider's level.
            ASSERT_NEAR(s.b0, want.level * (1 - pole) / 1.12, 2e-6) << k.pot << " step " << i;
            ASSERT_NEAR(s.b1, 0.12 * s.b0, 1e-7);
        }
    }
}

TYPED_TEST(DiodeGateTest, PotOutsideItsRangeAndNoiseControl)
{
    using T = typename TypeParam::Sample;
    auto sets = [](float pot) {
        qvxcDiodeGateParams p = defaults();
        p.potSetting = pot;
        auto g = std::make_unique<qvxcDiodeGate<T, TypeParam::kQ>>();
        g->prepare(44100.0f, &p);
        return g;
    };
    auto same = [](const qvxcDiodeGate<T, TypeParam::kQ>& a, const qvxcDiodeGate<T, TypeParam::kQ>& b) {
        for (int i = 0; i < 500; ++i)
            if (a.coefficients(i).a1 != b.coefficients(i).a1 || a.coefficients(i).b0 != b.coefficients(i).b0)
                return false;
        return true;
    };
    EXPECT_TRUE(same(*sets(14), *sets(10)));
    EXPECT_TRUE(same(*sets(-3), *sets(0)));
    // Without this check a table that ignored the pot would pass the two comparisons above.
    EXPECT_FALSE(same(*sets(5), *sets(0)));

    // Changing the control after prepare must give the same table as preparing with that setting,
    // and must leave both channels at the index they started from.
    auto moved = sets(0);
    moved->setNoiseControl(5);
    EXPECT_TRUE(same(*moved, *sets(5)));
    EXPECT_EQ(moved->index(0), 499);
    EXPECT_EQ(moved->index(1), 499);
}

TYPED_TEST(DiodeGateTest, DegenerateRecords)
{
    using T = typename TypeParam::Sample;
    // Capacitance 0 acts as 1e-12 F: every corner is limited, every set keeps its divider level.
    qvxcDiodeGateParams p = defaults();
    p.capacitance = 0;
    p.potSetting = 5;
    qvxcDiodeGate<T, TypeParam::kQ> g;
    g.prepare(44100.0f, &p);
    for (int i : {0, 250, 499})
    {
        EXPECT_NEAR(measured(g.coefficients(i), 44100).corner, 0.49 * 44100, 0.05);
        EXPECT_NEAR(measured(g.coefficients(i), 44100).level, expectedStep(p, i).level, 1e-5);
    }
    // A NaN capacitance reads as 0.5 F: corners far below 1 Hz.
    p.capacitance = std::numeric_limits<float>::quiet_NaN();
    g.prepare(44100.0f, &p);
    // The circuit's corner is near 7e-6 Hz, where a1 is so close to 1 that float rounding
    // dominates, so only an upper bound is checked.
    EXPECT_LT(measured(g.coefficients(0), 44100).corner, 0.01);
    // Zero or negative resistances fall back to 1 ohm and still give usable sets.
    p = defaults();
    p.resistance = -5;
    p.potResistance = 0;
    g.prepare(44100.0f, &p);
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(std::isfinite(g.coefficients(i).b0) && std::isfinite(g.coefficients(i).a1));
    // Silence as the input gain: the envelope never moves, the darkest set is used for good.
    p = defaults();
    p.inputGainDb = qvxSilenceDb;
    g.prepare(44100.0f, &p);
    EXPECT_EQ(g.inputScale(), 0.0f);
    for (int i = 0; i < 1000; ++i)
        g.processSample(T(0.9), 0);
    EXPECT_EQ(g.envelope(0), T(0));
    EXPECT_EQ(g.index(0), 0);
}

TYPED_TEST(DiodeGateTest, EnvelopeRisesFastAndFallsSlowly)
{
    using T = typename TypeParam::Sample;
    const qvxcDiodeGateParams p = defaults();
    qvxcDiodeGate<T, TypeParam::kQ> g;
    g.prepare(44100.0f, &p);
    // One pole with its zero at -0.12: the step reaches 1 - 1/e after ln(1.12 / (e (p + 0.12))) / ln p samples.
    auto samplesFor = [](double hz) {
        // The step response is 1 - (p + 0.12) / 1.12 * p^n; setting the remainder to 1/e gives the
        // formula. For 1000 Hz it yields about 6.1 samples, for 10 Hz about 701.
        const double pole = std::exp(-6.283 * hz / 44100);
        return std::log(1.12 / (std::exp(1.0) * (pole + 0.12))) / std::log(pole);
    };
    const T level = T(0.3); // 300 mV
    const int rise = stepTime(g, level, 300 * (1 - std::exp(-1.0)), true);
    // Settles the envelope fully, since the fall below is measured from 300 mV.
    for (int i = 0; i < 1000; ++i)
        g.processSample(T(0), level, 0);
    EXPECT_NEAR(g.envelope(0), 300, 1e-3);
    // The envelope is within 0.001 of 300 yet the index is 299, so the index must not be rounded
    // to the nearest step.
    EXPECT_EQ(g.index(0), 299);
    const int fall = stepTime(g, T(0), 300 * std::exp(-1.0), false);
    // The first processed sample is step 0 of the response.
    EXPECT_NEAR(rise - 1, samplesFor(1000) + 0.5, 0.5);
    // Adding 0.5 with a tolerance of 0.5 accepts the first whole sample after the computed time.
    // The slow release gets 0.1 % more for rounding in a pole close to 1.
    EXPECT_NEAR(fall - 1, samplesFor(10) + 0.5, 0.5 + 1e-3 * samplesFor(10));
}

TYPED_TEST(DiodeGateTest, QuietAndLoudSignalsPassAtTheirStepsLevel)
{
    using T = typename TypeParam::Sample;
    qvxcDiodeGateParams p = defaults();
    p.potSetting = 5;
    p.dividerGainDb = -3.5f;
    qvxcDiodeGate<T, TypeParam::kQ> g;
    g.prepare(44100.0f, &p);
    struct Case
    {
        double x;
        int step;
    };
    // Covers 0.2 mV at the bottom, levels clamped at the top, and a negative input, which is
    // measured by its magnitude. State carries over between cases; one second is over 60 release
    // time constants, enough to come down from 50 V.
    for (const Case& k : {Case{0.0002, 0}, Case{0.7, 499}, Case{50.0, 499}, Case{-0.25, 250}})
    {
        T y = 0;
        for (int i = 0; i < 44100; ++i)
            y = g.processSample(static_cast<T>(k.x), 1);
        EXPECT_EQ(g.index(1), k.step) << k.x;
        EXPECT_NEAR(y / k.x, expectedStep(p, k.step).level, 1e-4) << k.x; // DC passes at the divider's level
    }
    EXPECT_EQ(g.index(0), 499); // channel 0 untouched since prepare
    EXPECT_EQ(g.envelope(0), T(0));
}

TYPED_TEST(DiodeGateTest, BadInputsNeverLeaveTheTable)
{
    using T = typename TypeParam::Sample;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    const T big = std::numeric_limits<T>::max();
    struct Case
    {
        float attackHz, releaseHz;
    };
    // Negative corners make the envelope's pole exceed 1, so it runs away below zero.
    for (const Case& k : {Case{1000, 10}, Case{-1000, 10}, Case{1000, -10}, Case{0, 0}})
    {
        qvxcDiodeGateParams p = defaults();
        p.attackHz = k.attackHz;
        p.releaseHz = k.releaseHz;
        p.potSetting = 5;
        qvxcDiodeGate<T, TypeParam::kQ> g;
        g.prepare(44100.0f, &p);
        const T inputs[] = {nan, inf, -inf, big, -big, T(1e30), T(0.5), T(-0.001), T(0)};
        // State is kept across all 81 input pairs, so each bad value is followed by ordinary ones
        // that would expose a poisoned filter or envelope. Rounds alternate between the two
        // channels.
        for (int round = 0; round < 300; ++round)
            for (T x : inputs)
                for (T level : inputs)
                {
                    const T y = g.processSample(x, level, round & 1);
                    ASSERT_TRUE(std::isfinite(y));
                    ASSERT_GE(g.index(round & 1), 0);
                    ASSERT_LE(g.index(round & 1), 499);
                    ASSERT_TRUE(std::isfinite(g.envelope(round & 1)));
                }
        // Afterwards an ordinary signal is processed normally again.
        if (k.attackHz > 0 && k.releaseHz > 0)
        {
            T y = 0;
            // Two seconds let the release bring the envelope down from the huge levels before the
            // gain is read.
            for (int i = 0; i < 44100 * 2; ++i)
                y = g.processSample(T(0.2), 0);
            // Neighbouring steps differ in level by only about 4e-5 here, so landing on 199
            // instead of 200 still passes.
            EXPECT_NEAR(y / T(0.2), expectedStep(p, 200).level, 1e-3);
        }
    }
}
