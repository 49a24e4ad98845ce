/*
 * Checks the presence and resonance stage of a power amp's feedback loop against a resistor model
 * worked out in the tests. Network turns the two knob settings into band levels and corner
 * frequencies, fill() loads the same parts into the engine and calls update(), and the tests
 * compare the resulting filters with the model. One test also runs sines through processSample()
 * and compares the measured gain with the filters' computed response. The other tests cover knob
 * settings outside 0 to 10 and a zero resistor A.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "dsp/circuit/qvxcPresence.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The feedback network of the example power amp: A = 4700, B = 39000,
// presence pot 10k with 133 nF, resonance pot 1M with 10 nF.
struct Network
{
    double A = 4700, B = 39000, presencePot = 10000, presenceCap = 1.33e-7, resonancePot = 1e6, resonanceCap = 1e-8;

    static double par(double x, double y) { return x * y / (x + y); }

    // The presence pot (log, base 0.15) shunts A: at presence 10 little of it
    // is left, and the treble fed back falls by the divider ratio.
    double workingPresence(double presence) const
    {
        // Presence 0 leaves the whole 10 kOhm because 0.15^0 = 1; presence 10 leaves 10000 *
        // 0.15^2 = 225 Ohm.
        return presencePot * std::pow(0.15, 2.0 * (presence / 10.0));
    }
    double presenceDb(double presence) const
    {
        // At presence 10 this is 4700 || 225 = 214.7 Ohm over 4700 || 10000 = 3197.3 Ohm, a ratio
        // of 0.0672 or -23.38. At 0 both terms are equal and the result is 0.
        return 8.656 * std::log(par(A, workingPresence(presence)) / par(A, presencePot));
    }
    double presenceHz() const { return 1.0 / (2.0 * kPi * presenceCap * A); }
    // The resonance pot (log, base 0.05) in the lower leg of the divider.
    double workingResonance(double resonance) const
    {
        // This pot runs the other way round: resonance 10 gives the full 1 MOhm, while 0 still
        // leaves 1e6 * 0.05^2 = 2500 Ohm.
        return resonancePot * std::pow(0.05, 2.0 * (1.0 - resonance / 10.0));
    }
    double upperLeg(double presence) const { return par(A, workingPresence(presence)) + B; }
    double resonanceDb(double presence, double resonance) const
    {
        const double F = upperLeg(presence);
        // The upper leg contains the presence pot, so the presence setting shifts the resonance
        // level and corner too.
        return 8.656 * std::log(F / (F + workingResonance(resonance)));
    }
    double resonanceHz(double presence, double resonance) const
    {
        return 1.0 / (2.0 * kPi * resonanceCap * par(upperLeg(presence), workingResonance(resonance)));
    }
};

template <typename P>
void fill(P& p, double rate, double presence, double resonance)
{
    const Network n;
    p.sampleRate = rate;
    p.resistorA = n.A;
    p.resistorB = n.B;
    p.presencePot = n.presencePot;
    p.presenceCap = n.presenceCap;
    p.resonancePot = n.resonancePot;
    p.resonanceCap = n.resonanceCap;
    p.presence = presence;
    p.resonance = resonance;
    // The filters are derived from the fields here, so update() has to come after the last
    // assignment.
    p.update();
}

double bandDb(double level)
{
    // Uses the same 8.656 as Network, so the factor cancels in a comparison and equality means
    // that the band level is the divider ratio itself.
    return 8.656 * std::log(level);
}

template <typename T>
class PresenceTest : public ::testing::Test
{
};
using Engines = ::testing::Types<qvxcPresence<float, 0>, qvxcPresence<double, 1>>;
TYPED_TEST_SUITE(PresenceTest, Engines);
}

TYPED_TEST(PresenceTest, FullPresenceAndResonance)
{
    const Network n;
    // The model is first held to fixed numbers, so that a mistake in Network cannot pass as
    // agreement with the engine.
    EXPECT_NEAR(n.presenceDb(10), -23.38, 0.01);
    EXPECT_NEAR(n.presenceHz(), 254.6, 0.1);
    EXPECT_NEAR(n.resonanceDb(10, 10), -28.37, 0.01);
    EXPECT_NEAR(n.resonanceHz(10, 10), 421.8, 0.1);

    TypeParam p;
    fill(p, 44100, 10, 10);
    EXPECT_EQ(p.presenceFilter.m_type, 10);
    EXPECT_EQ(p.resonanceFilter.m_type, 11);
    EXPECT_NEAR(bandDb(double(p.presenceFilter.m_bandLevel)), n.presenceDb(10), 1e-3);
    EXPECT_NEAR(double(p.presenceFilter.m_frequency), n.presenceHz(), 0.01);
    EXPECT_NEAR(bandDb(double(p.resonanceFilter.m_bandLevel)), n.resonanceDb(10, 10), 1e-3);
    EXPECT_NEAR(double(p.resonanceFilter.m_frequency), n.resonanceHz(10, 10), 0.01);
}

TYPED_TEST(PresenceTest, BothAtZero)
{
    const Network n;
    EXPECT_NEAR(n.presenceDb(0), 0.0, 1e-12);
    // Resonance does not reach 0 dB at its low end: the remaining 2500 Ohm against an upper leg of
    // 42197 Ohm gives a ratio of 0.944.
    EXPECT_NEAR(n.resonanceDb(0, 0), -0.498, 0.001);

    TypeParam p;
    fill(p, 44100, 0, 0);
    EXPECT_NEAR(bandDb(double(p.presenceFilter.m_bandLevel)), 0.0, 1e-5);
    EXPECT_NEAR(bandDb(double(p.resonanceFilter.m_bandLevel)), n.resonanceDb(0, 0), 1e-3);
    EXPECT_NEAR(double(p.resonanceFilter.m_frequency), n.resonanceHz(0, 0), 0.05);
}

TYPED_TEST(PresenceTest, SampleStepScalesTheBandsAroundTheCorners)
{
    using T = decltype(TypeParam::sampleRate);
    TypeParam p;
    fill(p, 48000, 7, 4);
    // the stage's response from the first-order sets: H = L + k (1 - L)
    auto stage = [](const auto& f, double hz, double rate) {
        // The recursion is y = b0 x + b1 x1 + a1 y1, hence the minus sign before a1 in the
        // denominator.
        const std::complex<double> zInv = std::polar(1.0, -2.0 * kPi * hz / rate);
        const std::complex<double> h =
            (double(f.m_foB0) + double(f.m_foB1) * zInv) / (1.0 - double(f.m_foA1) * zInv);
        return h + double(f.m_bandLevel) * (1.0 - h);
    };
    for (double hz : {40.0, 300.0, 3000.0})
    {
        // The two stages run in series, so their complex responses multiply.
        const double expected = std::abs(stage(p.presenceFilter, hz, 48000) * stage(p.resonanceFilter, hz, 48000));
        // amplitude by projection on sine and cosine over whole periods
        double si = 0.0, co = 0.0;
        for (int n = 0; n < 48000; ++n)
        {
            const double phase = 2.0 * kPi * hz * n / 48000;
            const T y = p.processSample(T(std::sin(phase)), 1);
            // The first half second lets the filters settle from the previous frequency, since the
            // engine is shared by the loop. The 24000 samples kept hold 20, 150 and 1500 whole
            // periods.
            if (n >= 24000)
            {
                si += double(y) * std::sin(phase);
                co += double(y) * std::cos(phase);
            }
        }
        // Over whole periods sin^2 sums to half the sample count, hence 2 / 24000; hypot makes the
        // result independent of the phase shift.
        const double peak = 2.0 / 24000 * std::hypot(si, co);
        EXPECT_NEAR(peak, expected, 1e-4 * expected) << hz;
    }
    // far above the presence corner the gain is its band level; far below
    // the resonance corner (but above the first-order low pass's floor) it is
    // the resonance band level
    EXPECT_NEAR(std::abs(stage(p.presenceFilter, 15000, 48000)), double(p.presenceFilter.m_bandLevel), 0.05);
}

TYPED_TEST(PresenceTest, SettingsBeyondTheTravelHoldTheEnds)
{
    TypeParam over, top, under, bottom, nan;
    fill(over, 44100, 14, 25);
    fill(top, 44100, 10, 10);
    fill(under, 44100, -3, -1);
    fill(bottom, 44100, 0, 0);
    // For NaN only a finite band level is required, not a particular end of the travel.
    fill(nan, 44100, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(over.presenceFilter.m_bandLevel, top.presenceFilter.m_bandLevel);
    EXPECT_EQ(over.resonanceFilter.m_bandLevel, top.resonanceFilter.m_bandLevel);
    EXPECT_EQ(under.presenceFilter.m_bandLevel, bottom.presenceFilter.m_bandLevel);
    EXPECT_EQ(under.resonanceFilter.m_bandLevel, bottom.resonanceFilter.m_bandLevel);
    EXPECT_TRUE(std::isfinite(double(nan.presenceFilter.m_bandLevel)));
    EXPECT_TRUE(std::isfinite(double(nan.resonanceFilter.m_bandLevel)));
}

TYPED_TEST(PresenceTest, MissingResistorA)
{
    TypeParam p;
    fill(p, 44100, 10, 5);
    p.resistorA = 0;
    p.update();
    // With A at 0 the model's ratio would be 0 / 0 and its corner infinite; the stage is expected
    // to have level 1 and a corner at 0.49 of the rate, 21609 Hz.
    EXPECT_NEAR(double(p.presenceFilter.m_bandLevel), 1.0, 1e-6);
    EXPECT_NEAR(double(p.presenceFilter.m_frequency), 0.49 * 44100, 0.01);
}
