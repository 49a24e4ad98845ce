/*
 * Checks how a pot with a capacitor across it is split into a filtered and a direct path. setup()
 * turns the pot resistance, capacitance, position, load, taper and type into mix factors and a
 * first-order filter, and setPosition() moves the wiper afterwards. Most checks compare these
 * derived values with resistor arithmetic. Two tests also run samples: one measures the gain at 10
 * kHz, the other looks for results that are not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "dsp/circuit/qvxcSignalSplit.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

template <typename T>
class SignalSplitTest : public ::testing::Test
{
};
using Engines = ::testing::Types<qvxcSignalSplit<float, 0>, qvxcSignalSplit<double, 1>>;
TYPED_TEST_SUITE(SignalSplitTest, Engines);
}

// A 1 MOhm volume pot at half travel with 180 pF across its upper half: the
// capacitor sees both halves in parallel (250 kOhm).
TYPED_TEST(SignalSplitTest, BrightCapCorner)
{
    using T = decltype(TypeParam::m_mix);
    TypeParam split;
    split.setup(T(44100), T(1e6), T(1.8e-10), T(0.5), T(-1), false, 0);
    // The expected values use 6.283 like the engine. With the full 2 pi the corner would be 0.1 Hz
    // lower, outside the tolerance of 0.01 below.
    const double corner = 1.0 / (250000.0 * 6.283 * 1.8e-10);
    EXPECT_NEAR(corner, 3537.0, 1.0);
    EXPECT_NEAR(double(split.m_filter.m_frequency), corner, 0.01);
    EXPECT_EQ(split.m_filter.m_type, 5);
    EXPECT_NEAR(double(split.m_filter.m_gain), 1.0, 0);
    EXPECT_NEAR(double(split.m_mix), 0.5, 1e-12);
    EXPECT_FALSE(split.m_atMinimum);

    // the step: half the signal, plus the treble of the other half
    const std::complex<double> zInv = std::polar(1.0, -2.0 * kPi * 10000.0 / 44100);
    const std::complex<double> hp =
        (double(split.m_filter.m_foB0) + double(split.m_filter.m_foB1) * zInv) / (1.0 - double(split.m_filter.m_foA1) * zInv);
    // At half travel the output is x / 2 + y / 2, y being the filter's output. The paths differ in
    // phase, so they are added as complex numbers before the magnitude is taken.
    const double expected = std::abs(0.5 + 0.5 * hp);
    double peak = 0.0;
    for (int n = 0; n < 8820; ++n)
    {
        const T y = split.filterSample(T(std::sin(2.0 * kPi * 10000.0 * n / 44100)), 1);
        // The first 0.1 s is left out so that the start of the filter does not count towards the
        // peak.
        if (n > 4410)
            peak = std::max(peak, std::fabs(double(y)));
    }
    EXPECT_NEAR(peak, expected, 2e-3);
    EXPECT_GT(expected, 0.8); // treble mostly around the pot
}

TYPED_TEST(SignalSplitTest, PotEndsAndTapers)
{
    using T = decltype(TypeParam::m_mix);
    TypeParam split;
    split.setup(T(44100), T(1e6), T(1.8e-10), T(1), T(-1), false, 0);
    // The corner that 1 Ohm would give, about 884 MHz. At full travel the expected gain is 0.9 of
    // half the sample rate, 19845 Hz, divided by this, or about 2.24e-5.
    const double f = 1.0 / (6.283 * 1.8e-10);
    EXPECT_NEAR(double(split.m_mix), 1.0, 0);
    EXPECT_NEAR(double(split.m_filter.m_gain), 0.9 * 22050.0 / f, 1e-6 * 0.9 * 22050.0 / f);
    split.setPosition(T(0));
    EXPECT_EQ(split.m_mix, T(0));
    EXPECT_TRUE(split.m_atMinimum);
    // a linear pot beyond its travel acts as its end
    split.setPosition(T(1.2));
    EXPECT_EQ(split.m_mix, T(1));
    EXPECT_NEAR(double(split.m_filter.m_gain), 0.9 * 22050.0 / f, 1e-6 * 0.9 * 22050.0 / f);

    // a log pot (base 0.1) at half travel leaves a tenth below the wiper
    TypeParam logPot;
    logPot.setup(T(44100), T(1e6), T(1.8e-10), T(0.5), T(-1), true, 0);
    EXPECT_NEAR(double(logPot.m_mix), 0.1, 1e-7);
    // The wiper divides 1 MOhm into 100 and 900 kOhm, which are 90 kOhm in parallel, for a corner
    // near 9825 Hz.
    EXPECT_NEAR(double(logPot.m_filter.m_frequency), 1.0 / (90000.0 * 6.283 * 1.8e-10), 0.05);
    logPot.setPosition(T(0));
    // A log pot does not close fully: 0.1^2 = 0.01 remains at position 0, where the linear pot
    // gives 0.
    EXPECT_NEAR(double(logPot.m_mix), 0.01, 1e-7);
}

TYPED_TEST(SignalSplitTest, LoadedMixType)
{
    using T = decltype(TypeParam::m_mix);
    TypeParam split;
    split.setup(T(44100), T(25000), T(1e-8), T(0.5), T(4700), false, 1);
    EXPECT_EQ(split.m_filter.m_type, 4);
    // The filtered share is the lower 12.5 kOhm over pot plus load, 29.7 kOhm, or 0.421. The
    // direct share leaves out the upper half and is 12500 / 17200 = 0.727.
    EXPECT_NEAR(double(split.m_mixFiltered), 12500.0 / 29700.0, 1e-7);
    EXPECT_NEAR(double(split.m_mixDirect), 12500.0 / 17200.0, 1e-7);
    // The capacitor sees the upper half in parallel with the lower half plus load, 7239 Ohm, so
    // the corner is near 2199 Hz.
    const double r = 1.0 / (1.0 / 17200.0 + 1.0 / 12500.0);
    EXPECT_NEAR(double(split.m_filter.m_frequency), 1.0 / (r * 6.283 * 1e-8), 0.01);
}

TYPED_TEST(SignalSplitTest, OtherTypes)
{
    using T = decltype(TypeParam::m_mix);
    TypeParam split;
    split.setupPot(T(44100), T(0.5), false, 1);
    // Kept as the reference for the type 2 setup that follows; its actual value does not matter.
    const T frequency = split.m_filter.m_frequency;
    split.setup(T(44100), T(1e6), T(1e-9), T(0.0005), T(-1), false, 2);
    EXPECT_EQ(split.m_filter.m_frequency, frequency); // type 2 leaves the filter alone
    // The minimum flag is not tied to exactly 0: a position of 0.0005 sets it as well.
    EXPECT_TRUE(split.m_atMinimum);
    split.setup(T(44100), T(1e6), T(1e-9), T(0.25), T(300000), false, 4);
    EXPECT_NEAR(double(split.m_loadParallel), 1.0 / (1.0 / 250000.0 + 1.0 / 300000.0), 0.02);
    split.setup(T(44100), T(1e6), T(1e-9), T(0.25), T(-1), false, 5);
    // Type 5 passes the part above the wiper directly, 1 - 0.25, and its corner of about 159 Hz
    // comes from the whole 1 MOhm whatever the position.
    EXPECT_NEAR(double(split.m_mixDirect), 0.75, 1e-7);
    EXPECT_NEAR(double(split.m_filter.m_frequency), 1.0 / (6.283 * 1e6 * 1e-9), 0.001);
}

TYPED_TEST(SignalSplitTest, FloatSplitterTakesTheTaperBase)
{
    // The other engine discards this branch and checks nothing here.
    if constexpr (std::is_same_v<TypeParam, qvxcSignalSplit<float, 0>>)
    {
        TypeParam split;
        // A float in the taper's place is the base: 0.3^(2 * 0.5) = 0.3 at half travel. The base
        // of -1 below gives a linear pot.
        split.setup(44100.0f, 1e6f, 1.8e-10f, 0.5f, -1.0f, 0.3f, 0);
        EXPECT_NEAR(split.m_mix, 0.3f, 1e-6f);
        split.setup(44100.0f, 1e6f, 1.8e-10f, 0.5f, -1.0f, -1.0f, 0);
        EXPECT_NEAR(split.m_mix, 0.5f, 1e-6f);
    }
}

TYPED_TEST(SignalSplitTest, PositionsWithoutValueGiveNoNaN)
{
    using T = decltype(TypeParam::m_mix);
    const T odd[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                     -std::numeric_limits<T>::infinity(), T(-3), T(7), T(1.188)};
    // Only finite output is required here, not a particular mix.
    for (int type : {0, 1, 5})
        for (bool logTaper : {false, true})
            for (T position : odd)
            {
                TypeParam split;
                split.setup(T(44100), T(25000), T(1e-8), position, T(4700), logTaper, type);
                for (int n = 0; n < 32; ++n)
                {
                    const T x = T(n % 3) - T(1);
                    // The filter is run once per sample because the call advances its state; the
                    // paths are then joined by hand, in one way for type 0 and in another for
                    // types 1 and 5.
                    const T y = split.m_filter.processFirstOrder(x, 0);
                    const T out = type == 0 ? y + (x - y) * split.m_mix : y * split.m_mixFiltered + x * split.m_mixDirect;
                    ASSERT_TRUE(std::isfinite(double(out))) << type << " " << logTaper << " " << position;
                }
            }
}
