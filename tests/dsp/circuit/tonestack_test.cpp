#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "dsp/circuit/qvxcTonestack.h"

namespace
{
using cplx = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
const int kModelIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22};

qvxcTonestackParams record(int modelId, float bass, float mid, float treble)
{
    qvxcTonestackParams p;
    std::memset(&p, 0, sizeof(p));
    p.bass = bass;
    p.mid = mid;
    p.treble = treble;
    p.control4 = 5.0f;
    p.modelId = modelId;
    return p;
}

template <typename F>
cplx firstOrderResponse(const F& filter, double hz, double rate)
{
    const cplx zInv = std::polar(1.0, -2.0 * kPi * hz / rate);
    return (double(filter.m_foB0) + double(filter.m_foB1) * zInv) / (1.0 - double(filter.m_foA1) * zInv);
}

// The tone stack's response worked out from its section coefficients, the
// way the sample step combines the sections.
template <typename Stack>
cplx response(const Stack& stack, double hz)
{
    const double rate = double(stack.sampleRate);
    auto section = [&](int i) {
        cplx h = 1.0;
        if (stack.sections[i].secondActive)
            h *= firstOrderResponse(stack.sections[i].secondFilter, hz, rate);
        if (stack.sections[i].firstActive)
            h *= firstOrderResponse(stack.sections[i].firstFilter, hz, rate);
        return h;
    };
    if (stack.parallelPaths)
    {
        cplx sum = 0.0;
        for (int i = 0; i < stack.sectionCount; ++i)
            sum += section(i);
        return sum;
    }
    cplx rest = 1.0, sum = 0.0;
    for (int i = 0; i < stack.sectionCount; ++i)
    {
        const cplx v = section(i) * rest;
        sum += v * double(stack.bandGain[i]);
        rest -= v;
    }
    return sum + rest * double(stack.bandGain[4]);
}

double dB(cplx h)
{
    return 20.0 * std::log10(std::abs(h));
}

// Steady-state gain of a sine through the tone stack's sample step.
template <typename Stack>
double measuredGain(Stack& stack, double hz, int channel = 0)
{
    using T = decltype(stack.sampleRate);
    const double rate = double(stack.sampleRate);
    const int settle = int(rate / 2), length = int(rate / 5);
    double peak = 0.0;
    for (int n = 0; n < settle + length; ++n)
    {
        const T y = stack.processFilterChainSample(T(std::sin(2.0 * kPi * hz * n / rate)), channel);
        if (n >= settle)
            peak = std::max(peak, std::fabs(double(y)));
    }
    return peak;
}

template <typename T>
class TonestackTest : public ::testing::Test
{
};
using Engines = ::testing::Types<qvxcTonestack<float, 0>, qvxcTonestack<double, 1>>;
TYPED_TEST_SUITE(TonestackTest, Engines);
}

TYPED_TEST(TonestackTest, EveryModelAtEveryCornerSettingIsFinite)
{
    using T = decltype(TypeParam::sampleRate);
    const float settings[] = {0.0f, 5.0f, 10.0f};
    for (int id : kModelIds)
    {
        const int expectedSections = id == 9 ? 1 : (id == 2 || id == 15 || id == 16 || id == 20) ? 4 : 3;
        for (float b : settings)
            for (float m : settings)
                for (float t : settings)
                {
                    TypeParam stack;
                    const qvxcTonestackParams p = record(id, b, m, t);
                    stack.setup(T(44100), &p);
                    ASSERT_EQ(stack.sectionCount, expectedSections) << id;
                    for (double hz : {20.0, 100.0, 440.0, 1000.0, 3000.0, 10000.0, 20000.0})
                    {
                        const double level = std::abs(response(stack, hz));
                        ASSERT_TRUE(std::isfinite(level)) << id << " " << b << m << t << " " << hz;
                        ASSERT_LT(level, 100.0) << id << " " << hz; // a passive network never amplifies much
                    }
                }
    }
}

TYPED_TEST(TonestackTest, SampleStepMatchesTheSectionResponse)
{
    using T = decltype(TypeParam::sampleRate);
    for (int id : {0, 2, 5, 8, 16})
    {
        TypeParam stack;
        const qvxcTonestackParams p = record(id, 3.0f, 6.0f, 8.0f);
        stack.setup(T(44100), &p);
        for (double hz : {150.0, 1000.0, 5000.0})
            EXPECT_NEAR(measuredGain(stack, hz), std::abs(response(stack, hz)), 2e-3 * std::abs(response(stack, hz)) + 1e-6)
                << id << " " << hz;
    }
}

TYPED_TEST(TonestackTest, BandSplitWithUnitGainsReturnsItsInput)
{
    using T = decltype(TypeParam::sampleRate);
    for (int id : {15, 16, 20})
    {
        TypeParam stack;
        const qvxcTonestackParams p = record(id, 2.0f, 7.0f, 4.0f);
        stack.setup(T(48000), &p);
        ASSERT_FALSE(stack.parallelPaths);
        for (T& g : stack.bandGain)
            g = T(1);
        std::mt19937 rng(id);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        const double tolerance = sizeof(T) == 4 ? 1e-5 : 1e-13;
        for (int n = 0; n < 4800; ++n)
        {
            const T x = T(noise(rng));
            ASSERT_NEAR(double(stack.processFilterChainSample(x, n & 1)), double(x), tolerance) << id << " " << n;
        }
    }
}

TYPED_TEST(TonestackTest, NoTonestackIsTheCouplingHighPass)
{
    using T = decltype(TypeParam::sampleRate);
    TypeParam stack;
    const qvxcTonestackParams p = record(9, 1.0f, 9.0f, 3.0f);
    stack.setup(T(44100), &p);
    ASSERT_EQ(stack.sectionCount, 1);
    EXPECT_TRUE(stack.sections[0].firstActive);
    EXPECT_FALSE(stack.sections[0].secondActive);
    const double corner = 1.0 / (2.0 * kPi * 1e6 * 2.2e-8);
    EXPECT_NEAR(corner, 7.23, 0.01);
    EXPECT_NEAR(double(stack.sections[0].firstFilter.m_frequency), corner, 1e-4);
    EXPECT_NEAR(double(stack.sections[0].firstFilter.m_foA1), std::exp(-6.283 * corner / 44100.0), 1e-7);
    EXPECT_NEAR(20.0 * std::log10(measuredGain(stack, 1000.0)), 0.0, 0.001);

    // a constant input decays to nothing
    T y = T(1);
    for (int n = 0; n < 44100 * 3; ++n)
        y = stack.processFilterChainSample(T(1), 1);
    EXPECT_NEAR(double(y), 0.0, 1e-4);
}

TYPED_TEST(TonestackTest, IdWithoutRecipeIsSilent)
{
    using T = decltype(TypeParam::sampleRate);
    for (int id : {21, 23, -1, 1000})
    {
        TypeParam stack;
        const qvxcTonestackParams p = record(id, 5.0f, 5.0f, 5.0f);
        stack.setup(T(44100), &p);
        EXPECT_EQ(stack.sectionCount, 0);
        for (int n = 0; n < 10; ++n)
            EXPECT_EQ(stack.processFilterChainSample(T(0.7), 0), T(0));
    }
}

TYPED_TEST(TonestackTest, KnobsOutsideTheirRangeOrWithoutValueGiveNoNaN)
{
    using T = decltype(TypeParam::sampleRate);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {-1e30f, -3.0f, 11.0f, 12.5f, 100.0f, 1e30f, inf, -inf, nan, 1e-40f};
    for (int id : kModelIds)
        for (float v : odd)
        {
            TypeParam stack;
            const qvxcTonestackParams p = record(id, v, v, v);
            stack.setup(T(44100), &p);
            stack.setMid(5.0f);
            for (int n = 0; n < 64; ++n)
            {
                const T y = stack.processFilterChainSample(T(n % 2 ? 1 : -1), 0);
                ASSERT_TRUE(std::isfinite(double(y))) << id << " " << v;
            }
        }
}

TYPED_TEST(TonestackTest, OutOfRangeKnobsActAsTheEndsOfTheirTravel)
{
    using T = decltype(TypeParam::sampleRate);
    for (int id : {1, 8, 17})
    {
        TypeParam high, top, low, bottom;
        const qvxcTonestackParams pHigh = record(id, 14.0f, 30.0f, 11.0f), pTop = record(id, 10.0f, 10.0f, 10.0f);
        const qvxcTonestackParams pLow = record(id, -4.0f, -1.0f, -9.0f), pBottom = record(id, 0.0f, 0.0f, 0.0f);
        high.setup(T(44100), &pHigh);
        top.setup(T(44100), &pTop);
        low.setup(T(44100), &pLow);
        bottom.setup(T(44100), &pBottom);
        for (double hz : {100.0, 2000.0})
        {
            EXPECT_EQ(std::abs(response(high, hz)), std::abs(response(top, hz))) << id;
            EXPECT_EQ(std::abs(response(low, hz)), std::abs(response(bottom, hz))) << id;
        }
    }
}

TYPED_TEST(TonestackTest, KnobConditioning)
{
    using T = decltype(TypeParam::sampleRate);
    // an infinite knob reads 0.5 on the 0..10 scale, a denormal one 0
    TypeParam infinite, half, denormal, zero;
    const qvxcTonestackParams pInf = record(4, 5.0f, 5.0f, std::numeric_limits<float>::infinity());
    const qvxcTonestackParams pHalf = record(4, 5.0f, 5.0f, 0.5f);
    const qvxcTonestackParams pDen = record(4, 5.0f, 5.0f, 1e-41f);
    const qvxcTonestackParams pZero = record(4, 5.0f, 5.0f, 0.0f);
    infinite.setup(T(44100), &pInf);
    half.setup(T(44100), &pHalf);
    denormal.setup(T(44100), &pDen);
    zero.setup(T(44100), &pZero);
    EXPECT_EQ(infinite.sectionParams[0].level, half.sectionParams[0].level);
    EXPECT_EQ(denormal.sectionParams[0].level, zero.sectionParams[0].level);
    EXPECT_EQ(zero.sectionParams[0].level, 0.0f);
}

TYPED_TEST(TonestackTest, CircuitSwitchesAndLoad)
{
    using T = decltype(TypeParam::sampleRate);
    // model 12: the alternate circuit swaps the treble capacitor and loads the stack
    TypeParam rostan;
    const qvxcTonestackParams p12 = record(12, 5.0f, 5.0f, 5.0f);
    rostan.setup(T(44100), &p12);
    const float bassLevel = rostan.sectionParams[1].level, midLevel = rostan.sectionParams[2].level;
    EXPECT_FLOAT_EQ(rostan.sectionParams[0].c1, 2.7e-10f);
    rostan.alternateCircuit = true;
    rostan.update();
    EXPECT_FLOAT_EQ(rostan.sectionParams[0].c1, 4.7e-8f);
    EXPECT_NEAR(rostan.sectionParams[0].r1, 1.0 / (1.0 / 250000.0 + 1.0 / 152777.78125), 0.05);
    const double correction = std::exp(-3.968 / 8.656);
    EXPECT_NEAR(rostan.sectionParams[1].level / bassLevel, correction, 1e-4);
    EXPECT_NEAR(rostan.sectionParams[2].level / midLevel, correction, 1e-4);

    // model 19: no load given means 500 kOhm; 1 MOhm removes the correction
    TypeParam lead, lead500k, lead1M, lead300k;
    const qvxcTonestackParams p19 = record(19, 6.0f, 4.0f, 7.0f);
    lead.setup(T(44100), &p19);
    lead500k.loadResistance = T(500000);
    lead500k.setup(T(44100), &p19);
    lead1M.loadResistance = T(1e6);
    lead1M.setup(T(44100), &p19);
    lead300k.loadResistance = T(300000);
    lead300k.setup(T(44100), &p19);
    EXPECT_EQ(std::memcmp(lead.sectionParams, lead500k.sectionParams, sizeof(lead.sectionParams)), 0);
    EXPECT_NEAR(lead.sectionParams[0].r1, 250000.0 * 500000.0 / 750000.0, 0.05);
    EXPECT_NEAR(lead1M.sectionParams[0].r1, 200000.0, 0.05);
    EXPECT_EQ(lead1M.sectionParams[2].level, lead.sectionParams[2].level); // no correction from 500k up
    EXPECT_NEAR(lead300k.sectionParams[2].level / lead.sectionParams[2].level,
                std::exp(-200000.0 * 4.0 / 350000.0 / 8.656), 1e-5);

    // model 7: the middle knob has no part; the alternate circuit changes the middle
    TypeParam bassA, bassB;
    const qvxcTonestackParams p7a = record(7, 4.0f, 0.0f, 6.0f), p7b = record(7, 4.0f, 10.0f, 6.0f);
    bassA.setup(T(44100), &p7a);
    bassB.setup(T(44100), &p7b);
    EXPECT_EQ(std::memcmp(bassA.sectionParams, bassB.sectionParams, sizeof(bassA.sectionParams)), 0);
    bassA.alternateCircuit = true;
    bassA.update();
    EXPECT_FLOAT_EQ(bassA.sectionParams[2].c1, 9.4e-8f);
    EXPECT_NEAR(bassA.sectionParams[2].level, 2000.0 / 102000.0 * std::exp(-1 / 8.656), 1e-6);
}

TYPED_TEST(TonestackTest, ModelSpecifics)
{
    using T = decltype(TypeParam::sampleRate);
    // model 4 at bass 0: the bass high pass sits at 1 / (2 pi 90000 2.2e-8)
    TypeParam bluesmaker;
    const qvxcTonestackParams p4 = record(4, 0.0f, 5.0f, 5.0f);
    bluesmaker.setup(T(44100), &p4);
    EXPECT_NEAR(double(bluesmaker.sections[1].firstFilter.m_frequency), 1.0 / (6.283185 * 90000 * 2.2e-8), 0.01);

    // model 2: the treble path at -50 dB and -20 dB before the +6 dB model level
    TypeParam sherff;
    const qvxcTonestackParams p2 = record(2, 5.0f, 5.0f, 0.0f);
    sherff.setup(T(44100), &p2);
    EXPECT_NEAR(sherff.sectionParams[2].level, std::exp(-44.0 / 8.656), 1e-6);
    sherff.setTreble(10.0f);
    EXPECT_NEAR(sherff.sectionParams[2].level, std::exp(-14.0 / 8.656), 1e-5);
    EXPECT_NEAR(double(sherff.sections[0].secondFilter.m_frequency), 350.0, 0.01);
    EXPECT_FALSE(sherff.sections[0].firstActive);

    // band models at all knobs 10: positions 227.5
    TypeParam crunch;
    const qvxcTonestackParams p16 = record(16, 10.0f, 10.0f, 10.0f);
    crunch.setup(T(44100), &p16);
    EXPECT_NEAR(double(crunch.bandGain[0]), std::exp((5.275 - 10.0) / 8.656), 1e-4);
    EXPECT_NEAR(double(crunch.bandGain[0]), 0.58, 0.005);
    for (const T& g : crunch.bandGain)
        EXPECT_LT(double(g), 1.0);

    // model 1 at bass 0: a zero bass resistance puts the corner at the filter's limit
    TypeParam tweed;
    const qvxcTonestackParams p1 = record(1, 0.0f, 5.0f, 5.0f);
    tweed.setup(T(44100), &p1);
    EXPECT_NEAR(double(tweed.sections[1].firstFilter.m_frequency), 0.49 * 44100, 0.01);
}

TYPED_TEST(TonestackTest, SectionRules)
{
    using T = decltype(TypeParam::sampleRate);
    std::remove_reference_t<decltype(std::declval<TypeParam&>().sections[0])> section;
    qvxcTonestackSectionParams r;

    // only c1: the level is the high pass's output gain
    std::memset(&r, 0, sizeof(r));
    r.r1 = 1000.0f;
    r.c1 = 1e-7f;
    r.level = 0.25f;
    section.configure(T(44100), &r);
    EXPECT_TRUE(section.firstActive);
    EXPECT_FALSE(section.secondActive);
    EXPECT_EQ(section.firstFilter.m_type, 5);
    EXPECT_NEAR(double(section.firstFilter.m_gain), 0.25, 1e-7);

    // both: the first filter carries the level, the second has gain 1; a
    // shelf frequency replaces the low pass with a high shelf
    r.r2 = 2000.0f;
    r.c2 = 1e-8f;
    r.shelfFrequency = 3000.0f;
    r.shelfGainDb = -6.0f;
    section.configure(T(44100), &r);
    EXPECT_TRUE(section.secondActive);
    EXPECT_EQ(section.secondFilter.m_type, 9);
    EXPECT_NEAR(double(section.secondFilter.m_gain), 1.0, 1e-7);
    EXPECT_NEAR(double(section.firstFilter.m_gain), 0.25, 1e-7);

    // only c2: the low pass carries the level
    std::memset(&r, 0, sizeof(r));
    r.r2 = 2000.0f;
    r.c2 = 1e-8f;
    r.level = 0.5f;
    section.configure(T(44100), &r);
    EXPECT_FALSE(section.firstActive);
    EXPECT_EQ(section.secondFilter.m_type, 4);
    EXPECT_NEAR(double(section.secondFilter.m_gain), 0.5, 1e-7);

    // a direct frequency makes a band pass and ignores the rest
    r.directFrequency = 800.0f;
    section.configure(T(44100), &r);
    EXPECT_TRUE(section.firstActive);
    EXPECT_FALSE(section.secondActive);
    EXPECT_EQ(section.firstFilter.m_type, 7);

    // nothing used: both filters muted, the section passes its input
    std::memset(&r, 0, sizeof(r));
    section.configure(T(44100), &r);
    EXPECT_FALSE(section.firstActive || section.secondActive);
    EXPECT_EQ(section.process(T(0.3), 0), T(0.3));
    EXPECT_EQ(section.firstFilter.m_gain, T(0));
}

// The classic passive treble, middle and bass stack solved by nodal analysis
// in the s domain: input through the treble cap to the top of the treble pot,
// whose wiper is the output; input through the slope resistor to a node that
// feeds the top of the bass pot (through the bass cap) and the top of the
// middle pot (through the middle cap); bass pot between the two, middle pot to
// ground; the output loaded by Rload.
double classicTmbDb(double hz, double t, double l, double m, double R1, double R2, double R3, double R4, double C1,
                    double C2, double C3, double Rload)
{
    const cplx s(0.0, 2.0 * kPi * hz);
    auto g = [](double r) { return cplx(1.0 / std::max(r, 1e-3), 0.0); };
    // unknowns: 0 treble top, 1 output, 2 slope node, 3 bass top, 4 middle top
    enum { nTop, nOut, nSlope, nBass, nMid, kNodes };
    cplx Y[kNodes][kNodes] = {};
    cplx I[kNodes] = {};
    auto branch = [&](int a, int b, cplx y) {
        Y[a][a] += y;
        Y[b][b] += y;
        Y[a][b] -= y;
        Y[b][a] -= y;
    };
    auto toInput = [&](int a, cplx y) { // input at 1 V
        Y[a][a] += y;
        I[a] += y;
    };
    toInput(nTop, s * C1);
    branch(nTop, nOut, g((1.0 - t) * R1));
    branch(nOut, nBass, g(t * R1));
    toInput(nSlope, g(R4));
    branch(nSlope, nBass, s * C2);
    branch(nSlope, nMid, s * C3);
    branch(nBass, nMid, g(l * R2));
    Y[nMid][nMid] += g(m * R3);
    Y[nOut][nOut] += g(Rload);
    // Gaussian elimination with partial pivoting
    for (int c = 0; c < kNodes; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < kNodes; ++r)
            if (std::abs(Y[r][c]) > std::abs(Y[pivot][c]))
                pivot = r;
        std::swap(Y[c], Y[pivot]);
        std::swap(I[c], I[pivot]);
        for (int r = c + 1; r < kNodes; ++r)
        {
            const cplx f = Y[r][c] / Y[c][c];
            for (int k = c; k < kNodes; ++k)
                Y[r][k] -= f * Y[c][k];
            I[r] -= f * I[c];
        }
    }
    cplx V[kNodes];
    for (int r = kNodes - 1; r >= 0; --r)
    {
        cplx sum = I[r];
        for (int k = r + 1; k < kNodes; ++k)
            sum -= Y[r][k] * V[k];
        V[r] = sum / Y[r][r];
    }
    return dB(V[nOut]);
}

TYPED_TEST(TonestackTest, TmbModelFollowsTheClassicStack)
{
    using T = decltype(TypeParam::sampleRate);
    // Model 5's components: slope 47k, treble 220k, bass 1M, middle 25k,
    // 500 pF, 20 nF, 20 nF, loaded by 1 MOhm; the bass pot with the model's
    // log taper (base 0.3), the others linear. The three-path reduction
    // follows the network closely with every knob up, and in the treble
    // everywhere; below that it keeps the network's direction for each knob.
    auto model = [](float bass, float mid, float treble, double hz) {
        TypeParam stack;
        const qvxcTonestackParams p = record(5, bass, mid, treble);
        stack.setup(T(96000), &p);
        return dB(response(stack, hz));
    };
    auto classic = [](float bass, float mid, float treble, double hz) {
        const double l = std::pow(0.3, 2.0 * (1.0 - bass / 10.0));
        return classicTmbDb(hz, treble / 10.0, l, mid / 10.0, 220000, 1e6, 25000, 47000, 5e-10, 2e-8, 2e-8, 1e6);
    };

    for (double hz = 30.0; hz <= 13000.0; hz *= 1.25)
        EXPECT_NEAR(model(10, 10, 10, hz), classic(10, 10, 10, hz), 3.0) << hz;
    for (double hz = 4000.0; hz <= 13000.0; hz *= 1.25)
        for (float k : {2.0f, 5.0f, 8.0f})
            EXPECT_NEAR(model(k, 10 - k, k, hz), classic(k, 10 - k, k, hz), 3.0) << k << " " << hz;

    struct Knob
    {
        int which;
        double hz;
    };
    const Knob knobs[] = {{0, 60.0}, {1, 700.0}, {2, 8000.0}};
    for (const Knob& k : knobs)
    {
        float low[3] = {5, 5, 5}, high[3] = {5, 5, 5};
        low[k.which] = 2;
        high[k.which] = 8;
        const double modelRise = model(high[0], high[1], high[2], k.hz) - model(low[0], low[1], low[2], k.hz);
        const double classicRise =
            classic(high[0], high[1], high[2], k.hz) - classic(low[0], low[1], low[2], k.hz);
        EXPECT_GT(modelRise, 1.0) << k.which;
        EXPECT_GT(classicRise, 1.0) << k.which;
    }
}
