/*
 * Checks a transformer model against closed formulas, once in float and once in double. The usual
 * path is to take the default parameter record for a matching value, change a field, call prepare,
 * and then either read what prepare worked out or run samples through processSample. prepare has
 * to come first because the level, saturation table, leak and filters that processSample relies on
 * are set there. The signal tests measure gain with a settled sine or compare two instances sample
 * by sample. Other cases feed NaN, infinite, denormal and out-of-range fields to pin down what
 * each one turns into.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>

#include "dsp/circuit/qvxcTransformer.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;
using cplx = std::complex<double>;

template <typename T>
class TransformerTest : public ::testing::Test
{
};
using Engines = ::testing::Types<qvxcTransformer<float, 0>, qvxcTransformer<double, 1>>;
// Every TYPED_TEST below runs once per engine, so a tolerance must suit float as well, or be
// chosen by sizeof(T) where the two differ too much.
TYPED_TEST_SUITE(TransformerTest, Engines);

// The float engine fills the record for both engines, since they share one record type. The record
// is uninitialised until loadDefaults writes it.
qvxcTransformerParams defaults(int matching)
{
    qvxcTransformerParams p;
    qvxcTransformer<float, 0>::loadDefaults(matching, &p);
    return p;
}

// The filter adds its feedback term, y = b0 x + b1 x1 + a1 y1, so a1 is subtracted in the
// denominator here.
template <typename F>
cplx firstOrder(const F& f, cplx zInv)
{
    return (double(f.m_foB0) + double(f.m_foB1) * zInv) / (1.0 - double(f.m_foA1) * zInv);
}

// Here the feedback coefficients have the opposite sign to the first-order filter's, so they are
// added in the denominator. Mixing up the two conventions would give a wrong expected response.
template <typename F>
cplx secondOrder(const F& f, cplx zInv)
{
    const auto& p = f.m_proc;
    return (double(p.b0) + double(p.b1) * zInv + double(p.b2) * zInv * zInv) /
           (1.0 + double(p.a1) * zInv + double(p.a2) * zInv * zInv);
}

// Amplitude of a sine through the transformer, by projection on sine and
// cosine over whole periods after it has settled.
template <typename X>
double sineGain(X& transformer, double hz, double rate, double amplitude, double supplyLevel = 1.0)
{
    using T = decltype(transformer.m_level);
    // One second to settle and one to measure. A window of int(rate) samples holds whole periods
    // only for a whole number of hertz at a whole-number rate; otherwise the projection picks up
    // an error.
    const int settle = int(rate), window = int(rate);
    double si = 0.0, co = 0.0;
    T pre = T(0);
    for (int n = 0; n < settle + window; ++n)
    {
        const double phase = 2.0 * kPi * hz * n / rate;
        const T y = transformer.processSample(T(amplitude * std::sin(phase)), 0, T(supplyLevel), &pre);
        if (n >= settle)
        {
            si += double(y) * std::sin(phase);
            co += double(y) * std::cos(phase);
        }
    }
    // For an output A sin(phase + d) the two sums are A cos(d) and A sin(d) times window / 2, so
    // hypot removes the unknown phase shift. Harmonics made by saturation contribute practically
    // nothing, which means this is the gain of the fundamental alone.
    return 2.0 / window * std::hypot(si, co) / amplitude;
}
}

TEST(TransformerRecord, DefaultBytes)
{
    qvxcTransformerParams p;
    // Filling with a non-zero pattern first makes any byte that loadDefaults leaves unwritten show
    // up in the comparison.
    std::memset(&p, 0xab, sizeof(p));
    qvxcTransformer<double, 1>::loadDefaults(5, &p);
    unsigned char expected[24];
    const unsigned char words[6][4] = {{0x05, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x20, 0x41}, {0x00, 0x80, 0x3b, 0x46},
                                       {0xcd, 0xcc, 0x4c, 0x3d}, {0x00, 0x00, 0x80, 0xbf}, {0x52, 0x49, 0x9d, 0x39}};
    std::memcpy(expected, words, 24); // 5, 10 Hz, 12000 Hz, 0.05, -1, 0.0003
    EXPECT_EQ(std::memcmp(&p, expected, 24), 0);
}

TYPED_TEST(TransformerTest, LevelRules)
{
    struct Case
    {
        int matching;
        float coefficient;
        bool boost;
        double level;
    };
    // Each matching step is worth 3000, and boost multiplies by 20: 5 gives 15000, or 300000
    // boosted. A coefficient above 0 replaces that with 9000 exp(6 (c - 0.5)), so 0.1 gives an
    // exponent of -2.4 and 1.0 gives 3.
    const Case cases[] = {
        {5, -1.0f, false, 15000.0},
        {5, -1.0f, true, 300000.0},
        {-1, 0.5f, false, 9000.0},
        {-1, 0.1f, false, 9000.0 * std::exp(-2.4)},
        {-1, 1.0f, false, 9000.0 * std::exp(3.0)},
        {2, 0.0f, false, 6000.0}, // 0 is not above 0: the matching integer holds
        {-2, -1.0f, false, -6000.0},
    };
    EXPECT_NEAR(9000.0 * std::exp(-2.4), 816.5, 0.05);
    EXPECT_NEAR(9000.0 * std::exp(3.0), 180769.8, 0.05);
    for (const Case& c : cases)
    {
        qvxcTransformerParams p = defaults(c.matching);
        p.matchingCoefficient = c.coefficient;
        TypeParam t;
        t.prepare(44100, &p, c.boost, 0.0f);
        EXPECT_NEAR(double(t.m_level), c.level, 1e-6 * std::fabs(c.level)) << c.matching << " " << c.coefficient;
        EXPECT_NEAR(double(t.m_inverseLevel), 1.0 / c.level, 1e-6 / std::fabs(c.level));
        EXPECT_FALSE(t.m_bypass);
        // the table samples level x atan(flux / level) over [0, 8 level)
        // until a value passes 190000, and continues that line from there
        const double step = 8.0 * c.level / 2048;
        const auto* entries = t.m_lut.tables[0];
        for (int i = 0; i < 2048; ++i)
        {
            // With the boosted level of 300000 the step is 1171.875 and the curve first passes
            // 190000 at entry 188; from there each difference must repeat the one before. A
            // negative level makes both step and curve negative, so it never reaches the limit.
            const double curve = c.level * std::atan(i * step / c.level);
            if (curve <= 190000.0)
                ASSERT_NEAR(double(entries[i]), curve, 1e-5 * std::fabs(c.level)) << i;
            else
                ASSERT_NEAR(double(entries[i] - entries[i - 1]), double(entries[i - 1] - entries[i - 2]),
                            1e-6 * std::fabs(c.level)) << i;
        }
    }
}

TYPED_TEST(TransformerTest, LeakFactor)
{
    struct Case
    {
        float leak;
        double rate;
        double k;
    };
    // The factor is (1 - leak) raised to 44100 / rate, so the decay per second does not depend on
    // the rate. A leak of 0, or a denormal, counts as 0.0003: 0.9997 at 44100 and its square root
    // at 88200. NaN and infinity act as a leak of 0.5.
    const Case cases[] = {
        {0.0f, 44100, 0.9997},          {1e-42f, 44100, 0.9997},
        {0.0f, 88200, std::sqrt(0.9997)}, {0.001f, 44100, 0.999},
        {std::numeric_limits<float>::quiet_NaN(), 44100, 0.5},
        {std::numeric_limits<float>::infinity(), 44100, 0.5},
        // A damaged record's leak: below 0 as none stored, above 1 as all.
        {-131073.0f, 44100, 0.9997},    {-0.01f, 48000, std::pow(0.9997, 44100.0 / 48000)},
        {1.5f, 48000, 0.0},             {3e38f, 48000, 0.0},
    };
    for (const Case& c : cases)
    {
        qvxcTransformerParams p = defaults(5);
        p.fluxLeakage = c.leak;
        TypeParam t;
        t.prepare(c.rate, &p, false, 0.0f);
        EXPECT_NEAR(double(t.m_core.m_leak), c.k, 1e-7) << c.leak << " " << c.rate;
    }
}

// The direct share as stored, within the tweak page's 0.25; a damaged
// record's share outside 0 .. 0.25 runs as the nearest end.
TYPED_TEST(TransformerTest, DirectContribution)
{
    // A denormal counts as 0, while NaN ends at the upper limit of 0.25, not at 0.
    const struct
    {
        float stored;
        double used;
    } cases[] = {
        {0.05f, 0.05},  {0.0f, 0.0},    {0.25f, 0.25}, {1e-42f, 0.0},
        {std::numeric_limits<float>::quiet_NaN(), 0.25},
        {4.3e24f, 0.25}, {380.0f, 0.25}, {-3.0f, 0.0}, {-1.3e21f, 0.0},
    };
    for (const auto& c : cases)
    {
        qvxcTransformerParams p = defaults(5);
        p.directContribution = c.stored;
        TypeParam t;
        t.prepare(44100, &p, false, 0.0f);
        EXPECT_NEAR(double(t.m_directContribution), c.used, 1e-7) << c.stored;
    }
}

TYPED_TEST(TransformerTest, BypassIsATwentyHertzHighPass)
{
    using T = decltype(TypeParam::m_level);
    // Matching 0 takes precedence over the coefficient: with matching -1 the same 0.5 gives a
    // level of 9000 and no bypass.
    qvxcTransformerParams p = defaults(0);
    p.matchingCoefficient = 0.5f;
    TypeParam t;
    t.prepare(44100, &p, false, 1.0f);
    EXPECT_TRUE(t.m_bypass);
    qvxcGenfilter<T, sizeof(T) == 4 ? 0 : 1> reference;
    reference.setupHP(T(44100), T(20), T(0.5f));
    // An arbitrary marker: bypass must leave the caller's pre-filter value untouched. The supply
    // level of 0.2 at full influence must not scale the signal either, hence the exact comparison
    // with the reference filter.
    T pre = T(-7);
    for (int n = 0; n < 2000; ++n)
    {
        const T x = T(std::sin(n * 0.01) + 0.3);
        EXPECT_EQ(t.processSample(x, 1, T(0.2), &pre), reference.processFirstOrder(x, 1));
    }
    EXPECT_EQ(pre, T(-7));
}

// Well below the level the core is linear: the flux integrator and the
// differentiator cancel up to the leak, k (1 - z^-1) / (1 - k z^-1), and the
// direct part adds 0.05; both ride on the primary high pass and end in the
// secondary low pass.
TYPED_TEST(TransformerTest, SmallSignalFollowsTheLinearisedChain)
{
    for (double rate : {44100.0, 96000.0})
    {
        qvxcTransformerParams p = defaults(5);
        TypeParam t;
        t.prepare(rate, &p, false, 0.1f);
        // The leak is read back from the core, so this test checks the signal chain only and does
        // not depend on how the factor was derived.
        const double k = double(t.m_core.m_leak);
        for (double hz : {40.0, 1000.0, 9000.0})
        {
            const cplx zInv = std::polar(1.0, -2.0 * kPi * hz / rate);
            const cplx expected = firstOrder(t.m_primaryFilter, zInv) *
                                  (0.05 + k * (1.0 - zInv) / (1.0 - k * zInv)) * secondOrder(t.m_secondaryFilter, zInv);
            EXPECT_NEAR(sineGain(t, hz, rate, 0.01), std::abs(expected), 1e-4 * std::abs(expected)) << rate << " " << hz;
        }
        // about 1.05 times the secondary low pass at 1 kHz
        const cplx zInv = std::polar(1.0, -2.0 * kPi * 1000.0 / rate);
        // At 1 kHz the primary high pass and the flux path are both close to 1, which leaves 1
        // plus the direct 0.05.
        EXPECT_NEAR(sineGain(t, 1000.0, rate, 0.01) / std::abs(secondOrder(t.m_secondaryFilter, zInv)), 1.05, 0.002);
    }
}

TYPED_TEST(TransformerTest, SupplySagScalesTheInput)
{
    using T = decltype(TypeParam::m_level);
    qvxcTransformerParams p = defaults(5);
    TypeParam sagged, scaled;
    sagged.prepare(44100, &p, false, 0.1f);
    scaled.prepare(44100, &p, false, 0.1f);
    T pre1 = T(0), pre2 = T(0);
    for (int n = 0; n < 4410; ++n)
    {
        // Influence 0.1 at supply 0.5 gives 1 - 0.1 (1 - 0.5) = 0.95. The sine drives the flux to
        // roughly 420000 against a level of 15000, so scaling the output instead of the input
        // would not match.
        const double x = 3000.0 * std::sin(2.0 * kPi * 50.0 * n / 44100);
        const T a = sagged.processSample(T(x), 0, T(0.5), &pre1);
        const T b = scaled.processSample(T(x * 0.95), 0, T(1), &pre2);
        // the float core differentiates fluxes of order 1e5, so its last bits
        // show up as a few hundredths in the output
        ASSERT_NEAR(double(a), double(b), (sizeof(T) == 4 ? 1e-4 : 1e-9) * (500.0 + std::fabs(double(b))));
    }
    // no influence: the supply level has no effect
    TypeParam free1, free2;
    free1.prepare(44100, &p, false, 0.0f);
    free2.prepare(44100, &p, false, 0.0f);
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ(free1.processSample(T(n), 1, T(0.2), &pre1), free2.processSample(T(n), 1, T(1), &pre2));
}

TYPED_TEST(TransformerTest, LargeLowSineSaturatesTheCore)
{
    using T = decltype(TypeParam::m_level);
    qvxcTransformerParams p = defaults(1); // level 3000
    p.directContribution = 0.0f;
    TypeParam t;
    t.prepare(44100, &p, false, 0.0f);
    // At 30 Hz and 44100 the integrator multiplies the amplitude by about 234. An input of 1
    // therefore stays far below the level of 3000, while 2000 would reach a flux near 467000.
    const double small = sineGain(t, 30.0, 44100, 1.0);
    t.prepare(44100, &p, false, 0.0f);
    const double large = sineGain(t, 30.0, 44100, 2000.0);
    EXPECT_LT(large, 0.5 * small);
    // the pre-filter signal is stored for the owner's feedback
    T pre = T(0);
    const T y = t.processSample(T(100), 0, T(1), &pre);
    EXPECT_NE(pre, T(0));
    EXPECT_TRUE(std::isfinite(double(y)));
}

TYPED_TEST(TransformerTest, FluxBeyondTheTableContinuesWithoutAJump)
{
    using T = decltype(TypeParam::m_level);
    qvxcTransformerParams p = defaults(5);
    TypeParam t;
    t.prepare(44100, &p, false, 0.0f);
    // This is the flux of the last table entry, 119941.4 for level 15000. Equal small steps to
    // either side must change the result equally, so the lookup has to carry on with the slope of
    // the last segment rather than clamp.
    const T edge = T(8) * t.m_level * T(2047) / T(2048);
    const T below = t.m_lut.lookup(edge * T(0.9999), 0);
    const T at = t.m_lut.lookup(edge, 0);
    const T above = t.m_lut.lookup(edge * T(1.0001), 0);
    EXPECT_NEAR(double(at), 15000.0 * std::atan(8.0 * 2047 / 2048), 0.05);
    EXPECT_NEAR(double(above - at), double(at - below), 1e-3);
}

TYPED_TEST(TransformerTest, NegativeLevelPassesTheFluxAlmostLinearly)
{
    using T = decltype(TypeParam::m_level);
    // Matching -3 gives level -9000. Since atan is odd, level x atan(flux / level) does not depend
    // on the sign of the level, and a small flux comes back nearly unchanged.
    qvxcTransformerParams p = defaults(-3);
    TypeParam t;
    t.prepare(44100, &p, false, 0.0f);
    EXPECT_LT(double(t.m_level), 0.0);
    EXPECT_NEAR(double(t.m_lut.lookup(T(100), 0)), 100.0, 0.1);
    EXPECT_NEAR(sineGain(t, 1000.0, 44100, 0.5), sineGain(t, 1000.0, 44100, 0.001), 1e-3);
}

TYPED_TEST(TransformerTest, ReprepareAtAnotherRate)
{
    qvxcTransformerParams p = defaults(5);
    TypeParam t;
    t.prepare(44100, &p, false, 0.0f);
    const auto level = t.m_level;
    // Preparing the same instance again must refresh everything tied to the rate while the level
    // stays put. The ratio is rate / 44100, here 2, and the leak factor becomes 0.9997 to the
    // power 0.5.
    t.prepare(88200, &p, false, 0.0f);
    EXPECT_EQ(t.m_level, level);
    EXPECT_NEAR(double(t.m_core.m_ratio), 2.0, 1e-12);
    EXPECT_NEAR(double(t.m_core.m_inverseRatio), 0.5, 1e-12);
    EXPECT_NEAR(double(t.m_core.m_leak), std::pow(0.9997, 0.5), 1e-7);
}

TYPED_TEST(TransformerTest, RecordFieldsWithoutMeaningGiveNoNaN)
{
    using T = decltype(TypeParam::m_level);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {nan, inf, -inf, 1e-42f, 3e38f, -3e38f, 100.0f, -100.0f};
    // Word 0 is the integer matching, so the loop covers only the five float words after it. A
    // field added to the record needs this bound raised.
    for (int field = 1; field < 6; ++field)
        for (float v : odd)
            for (bool boost : {false, true})
                for (double rate : {44100.0, 48000.0})
                {
                    qvxcTransformerParams p = defaults(5);
                    float* f = reinterpret_cast<float*>(&p) + field;
                    *f = v;
                    TypeParam t;
                    t.prepare(T(rate), &p, boost, 0.1f);
                    T pre = T(0);
                    for (int n = 0; n < 256; ++n)
                    {
                        const T y = t.processSample(T(std::sin(n * 0.05)), n & 1, T(0.7), &pre);
                        ASSERT_TRUE(std::isfinite(double(y))) << field << " " << v << " " << boost << " " << rate;
                    }
                }
}

TYPED_TEST(TransformerTest, TransferIsTheSaturationCurve)
{
    qvxcTransformerParams p = defaults(5);
    TypeParam t;
    t.prepare(44100, &p, false, 0.0f);
    // Unlike the table lookup, which runs on in a straight line past its end, transfer follows the
    // arctangent for any input: 1e9 gives about 15000 pi / 2 = 23562.
    for (double x : {0.0, 1.0, 15000.0, -40000.0, 1e9})
        EXPECT_NEAR(double(t.transfer(x)), 15000.0 * std::atan(x / 15000.0), 1e-3) << x;
}
