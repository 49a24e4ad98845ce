/*
 * Checks a two-channel filter that holds a second-order and a first-order coefficient set, both
 * designed from one type, frequency, Q, band gain and output gain. Setters limit and store a value
 * and redesign when it changes; the steps then run on the designed sets with a history for each
 * channel. Responses are measured from impulse responses and compared with the cookbook formulas.
 * Further tests cover the stored limits, settings records, the carried steps that keep a running
 * sum, and tiny or non-finite values. The plain first-order and second-order steps write to the
 * same output history.
 */
#include "dsp/filters/qvxcGenfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

// Ties each sample type to its engine; a type without a specialisation does not compile.
template <typename T>
struct Engine;
template <>
struct Engine<float> { using Filter = qvxcGenfilter<float, 0>; };
template <>
struct Engine<double> { using Filter = qvxcGenfilter<double, 1>; };

template <typename T>
class GenfilterTest : public ::testing::Test
{
public:
    using Filter = typename Engine<T>::Filter;
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(GenfilterTest, SampleTypes);

// Used for measuring. The designs take 6.283 for a full turn, which is about 0.003 % less than 2 *
// kPi, so the two must not be exchanged.
constexpr double kPi = 3.14159265358979323846;

// Audio EQ Cookbook (R. Bristow-Johnson), written from the published text in
// its own form: shelves through 2 sqrt(A) alpha with alpha from the slope S.
// w uses 6.283 like the system; G multiplies the numerator.
struct Biquad
{
    double b0, b1, b2, a0, a1, a2;
};

// Types 8 to 11 share the formulas of types 2 to 5; the narrower Q limits of 10 and 11 are applied
// by the caller.
Biquad cookbook(int type, double fs, double f0, double dbGain, double q, double S, double G)
{
    // The square root of the amplitude gain: 6 dB gives about 1.41, and a peak then reaches A * A,
    // about 2.
    const double A = std::pow(10.0, dbGain / 40.0);
    const double w0 = 6.283 * f0 / fs;
    const double cw = std::cos(w0), sw = std::sin(w0);
    const double alpha = sw / (2.0 * q);
    // With S = 1 the first product vanishes and this becomes sin(w0) / sqrt(2).
    const double shelfAlpha = sw / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt(A) * shelfAlpha;
    Biquad c{};
    switch (type) {
    case 1: // peakingEQ
        c = {1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A};
        break;
    case 2: case 8: // lowShelf
        c = {A * ((A + 1) - (A - 1) * cw + twoSqrtAAlpha), 2 * A * ((A - 1) - (A + 1) * cw),
             A * ((A + 1) - (A - 1) * cw - twoSqrtAAlpha), (A + 1) + (A - 1) * cw + twoSqrtAAlpha,
             -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - twoSqrtAAlpha};
        break;
    case 3: case 9: // highShelf
        c = {A * ((A + 1) + (A - 1) * cw + twoSqrtAAlpha), -2 * A * ((A - 1) + (A + 1) * cw),
             A * ((A + 1) + (A - 1) * cw - twoSqrtAAlpha), (A + 1) - (A - 1) * cw + twoSqrtAAlpha,
             2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - twoSqrtAAlpha};
        break;
    case 4: case 10: // LPF
        c = {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
        break;
    case 5: case 11: // HPF
        c = {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
        break;
    case 6: // notch
        c = {1, -2 * cw, 1, 1 + alpha, -2 * cw, 1 - alpha};
        break;
    case 7: // BPF, constant 0 dB peak gain
        c = {alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha};
        break;
    }
    c.b0 *= G;
    c.b1 *= G;
    c.b2 *= G;
    return c;
}

double magnitude(const Biquad& c, double f, double fs)
{
    // Evaluates the transfer function on the unit circle, z1 standing for z to the power -1. a0
    // stays in the denominator, so the set needs no normalising beforehand.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> num = c.b0 + c.b1 * z1 + c.b2 * z1 * z1;
    const std::complex<double> den = c.a0 + c.a1 * z1 + c.a2 * z1 * z1;
    return std::abs(num / den);
}

// |A(e^jw)| of the normalised denominator
double denominatorMagnitude(const Biquad& c, double f, double fs)
{
    // Small where poles lie near f; its inverse tells how strongly the recursion amplifies
    // rounding errors there.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    return std::abs((c.a0 + c.a1 * z1 + c.a2 * z1 * z1) / c.a0);
}

// |H| at f from the impulse response the steps produce.
template <typename Filter>
std::vector<double> impulseResponse(Filter& filter, bool secondOrder, int length)
{
    // The filter has to come in with an empty history, since nothing here clears it.
    std::vector<double> h(length);
    for (int n = 0; n < length; ++n) {
        // decltype picks up the engine's sample type, so both engines can share this helper.
        const auto x = decltype(filter.m_gain)(n == 0 ? 1 : 0);
        h[n] = secondOrder ? filter.processSecondOrder(x, 0) : filter.processFirstOrder(x, 0);
    }
    return h;
}

double measuredMagnitude(const std::vector<double>& h, double f, double fs)
{
    // A Fourier sum at a single frequency: each output is multiplied by a phasor that turns by 2
    // pi f / fs per sample. The result is |H(f)| provided the response has died away within h.
    const std::complex<double> rot = std::polar(1.0, -2.0 * kPi * f / fs);
    std::complex<double> phasor = 1.0, sum = 0.0;
    for (double v : h) {
        sum += v * phasor;
        phasor *= rot;
    }
    return std::abs(sum);
}

double dB(double level) { return 20.0 * std::log10(level); }

struct ResponseCase
{
    int type;
    double frequency, bandGainDb, q, outputGainDb;
};

// Every type, with values inside and outside the stored limits.
const ResponseCase kResponseCases[] = {
    {1, 1000, 9, 1.4, 0},    {1, 300, -12, 0.7, -3},  {1, 6000, 4, 0.03, 0},
    {2, 200, 6, 1.0, 0},     {2, 500, -10, 0.7, 2},   {2, 800, 8, 3.0, 0},
    {3, 4000, 8, 1.0, 0},    {3, 8000, -6, 1.5, -1},  {3, 2500, 5, 0.2, 0},
    {4, 1000, 0, 0.707, 0},  {4, 5000, 0, 0.2, -6},   {4, 30000, 0, 0.7, 0},
    {5, 200, 0, 0.5, 0},     {5, 2000, 0, 3.0, 1.5},
    {6, 1000, 0, 2.0, 0},    {6, 3000, 0, 0.5, -2},
    {7, 2000, 0, 1.5, 0},    {7, 700, 0, 0.4, 3},
    {8, 300, 5, 0.8, 0},     {8, 1200, -9, 1.9, 0},
    {9, 6000, -4, 1.2, 0},   {9, 3000, 7, 0.6, -4},
    {10, 3000, 6, 0.2, 0},   {10, 1500, -3, 1.2, 0},
    {11, 500, 6, 2.5, 0},    {11, 900, 0, 0.9, -1},
    {1, 2000, 1500, 2.0, 0}, {2, 400, -2000, 1.0, 0}, // band gains beyond +-1000 design as 0 dB
};

TYPED_TEST(GenfilterTest, SecondOrderStepsMatchTheCookbookOnAFrequencyGrid)
{
    using T = TypeParam;
    // The 30000 Hz case is cut to 21609 Hz at 44100 and stays whole at 96000, so both sides of the
    // frequency limit are covered.
    for (double fs : {44100.0, 96000.0}) {
        for (const ResponseCase& rc : kResponseCases) {
            SCOPED_TRACE(::testing::Message() << "type " << rc.type << " f " << rc.frequency << " fs " << fs);
            typename TestFixture::Filter filter;
            // The rate comes before the frequency because the upper frequency limit is taken from
            // it.
            filter.setSampleRate(T(fs));
            filter.setType(rc.type);
            filter.setFrequency(T(rc.frequency));
            filter.setBandGainDB(T(rc.bandGainDb));
            filter.setQ(T(rc.q));
            filter.setGainDB(T(rc.outputGainDb));
            filter.clearHistory();
            ASSERT_TRUE(filter.m_valid);

            // the stored limits, read back from the filter
            const double f0 = double(filter.m_frequency);
            double q = double(filter.m_q);
            if (rc.type == 10 || rc.type == 11)
                q = std::clamp(q, 0.5, 1.9);
            const double g = std::fabs(rc.bandGainDb) <= 1000 ? rc.bandGainDb : 0.0;
            // -6 dB gives exp(-0.693), about 0.5.
            const double G = std::exp(rc.outputGainDb / 8.656);
            const Biquad c = cookbook(rc.type, fs, f0, g, q, double(filter.m_shelfSlope), G);

            const std::vector<double> h = impulseResponse(filter, true, 16384);
            for (double f = 20.0; f < 0.48 * fs; f *= 1.2) {
                const double expected = magnitude(c, f, fs);
                const double measured = measuredMagnitude(h, f, fs);
                // 0.01 dB, down to the rounding floor of the recursion: a few
                // units in the last place, amplified by 1 / |A| at f (a float
                // high pass far below its corner can't do better)
                const double floor = 4 * std::numeric_limits<T>::epsilon() / denominatorMagnitude(c, f, fs);
                // 0.01 dB is about 0.115 % of the expected level. Deep in a stop band that is less
                // than the rounding noise, and the floor takes over.
                const double tolerance = std::max(expected * (std::pow(10.0, 0.01 / 20) - 1), floor);
                EXPECT_NEAR(measured, expected, tolerance)
                    << "at " << f << " Hz: " << dB(measured) << " dB, expected " << dB(expected) << " dB";
            }
        }
    }
}

struct FirstOrderCase
{
    int type;
    double bandGainDb, outputGainDb;
    double dcGain, nyquistGain; // expected; a negative value means unchecked
    double nyquistTolerance;
};

// 6 gives about 2 and -6 about 0.5.
double level(double dB) { return std::exp(dB / 8.656); }

TYPED_TEST(GenfilterTest, FirstOrderSetsHaveTheirDcAndNyquistGains)
{
    using T = TypeParam;
    const double fs = 96000.0;
    const FirstOrderCase cases[] = {
        // the low shelves reach G exp(dB / 8.656) exactly at 0 Hz and approach G at fs/2
        {2, 6, 0, level(6), 1.0, 0.01},
        {2, -6, 0, level(-6), 1.0, 0.01},
        {2, 6, -3, level(6) * level(-3), level(-3), 0.01},
        {8, 6, 0, level(6), 1.0, 0.01},
        {8, -10, 0, level(-10), 1.0, 0.01},
        // the high shelves the other way round
        {3, 6, 0, 1.0, level(6), 0.01},
        {3, -8, 2, level(2), level(-8) * level(2), 0.01},
        {9, 5, 0, 1.0, level(5), 0.01},
        // low pass: G at 0 Hz; high pass: G at fs/2 and nothing at 0 Hz
        {4, 0, 0, 1.0, -1, 0},
        {10, 12, -6, level(-6), -1, 0},
        {5, 0, 0, 0.0, 1.0, 1e-6},
        {11, -3, 4, 0.0, level(4), 1e-6},
        // types without a first-order design pass the input, output gain not applied
        {1, 6, -6, 1.0, 1.0, 1e-6},
        {6, 0, -6, 1.0, 1.0, 1e-6},
        {7, 0, -6, 1.0, 1.0, 1e-6},
    };
    for (const FirstOrderCase& fc : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << fc.type << " dB " << fc.bandGainDb);
        typename TestFixture::Filter filter(fc.type, T(fs));
        filter.setFrequency(T(500));
        filter.setBandGainDB(T(fc.bandGainDb));
        filter.setGainDB(T(fc.outputGainDb));

        const std::vector<double> h = impulseResponse(filter, false, 1 << 15);
        double dc = 0, nyquist = 0;
        // At 0 Hz each output counts with weight 1 and at fs/2 with alternating sign, so two plain
        // sums replace the transform.
        for (size_t n = 0; n < h.size(); ++n) {
            dc += h[n];
            nyquist += (n % 2 ? -h[n] : h[n]);
        }
        EXPECT_NEAR(dc, fc.dcGain, 2e-5 * std::max(1.0, fc.dcGain));
        if (fc.nyquistGain >= 0) {
            // The response may be negative at fs/2, so only its size is compared.
            EXPECT_NEAR(std::fabs(nyquist), fc.nyquistGain, fc.nyquistTolerance * std::max(1.0, fc.nyquistGain));
        }
    }
}

TYPED_TEST(GenfilterTest, DefaultFilterPassesItsInputInBothSteps)
{
    using T = TypeParam;
    typename TestFixture::Filter filter;
    EXPECT_EQ(filter.m_type, 1);
    EXPECT_EQ(filter.m_sampleRate, T(44100));
    EXPECT_EQ(filter.m_frequency, T(600));
    EXPECT_TRUE(filter.m_valid);
    EXPECT_TRUE(filter.m_designed);
    for (int n = 0; n < 200; ++n) {
        const T x = T(std::sin(0.37 * n) * 0.8);
        // At 0 dB the peaking set has equal numerator and denominator, so the input passes up to
        // rounding in the recursion. The first-order set is an exact identity, hence the stricter
        // check below.
        EXPECT_NEAR(filter.processSecondOrder(x, 0), x, 1e-5);
        EXPECT_EQ(filter.processFirstOrder(x, 1), x);
    }
}

TYPED_TEST(GenfilterTest, ConstructorGivesEachTypeItsDefaultFrequency)
{
    using T = TypeParam;
    // Indexed by type. Type 0 gets a frequency but no design.
    const double expected[12] = {1000, 600, 160, 12000, 1000, 1000, 1000, 1000, 160, 12000, 1000, 1000};
    for (int type = 0; type <= 11; ++type) {
        typename TestFixture::Filter filter(type, T(48000));
        EXPECT_EQ(filter.m_frequency, T(expected[type])) << type;
        EXPECT_EQ(filter.m_designed, type != 0) << type;
    }
}

TYPED_TEST(GenfilterTest, LimitedValuesAreStoredAndKeptAcrossRateAndTypeChanges)
{
    using T = TypeParam;
    typename TestFixture::Filter filter(4, T(44100));
    filter.setFrequency(T(30000));
    EXPECT_EQ(filter.m_frequency, T(0.49f) * T(44100));
    // The stored 21609 stays: a higher rate does not bring back the 30000 that was asked for.
    filter.setSampleRate(T(96000));
    EXPECT_EQ(filter.m_frequency, T(0.49f) * T(44100));
    EXPECT_NEAR(double(filter.m_omega), double(T(0.49f) * T(44100)) * 6.283 / 96000, 1e-6);

    // One call feeds two values: the Q, held at 0.05 or above, and the shelf slope, which is
    // stored without limits while the type is not a shelf.
    filter.setQ(T(0.01));
    EXPECT_EQ(filter.m_q, T(0.05f));
    EXPECT_EQ(filter.m_shelfSlope, T(0.01));
    // Becoming a shelf applies the slope limits, 0.5 to 1.9.
    filter.setType(2);
    EXPECT_EQ(filter.m_shelfSlope, T(0.5f));
    filter.setQ(T(7));
    EXPECT_EQ(filter.m_shelfSlope, T(1.9f));
    // Leaving the shelf type does not undo the slope limit, while m_q has kept the full 7.
    filter.setType(1);
    EXPECT_EQ(filter.m_shelfSlope, T(1.9f));
    EXPECT_EQ(filter.m_q, T(7));

    // types 10 and 11 limit q for alpha; types 4 and 5 take it down to 0.05
    typename TestFixture::Filter low(10, T(44100)), plain(4, T(44100));
    low.setQ(T(0.2));
    plain.setQ(T(0.2));
    EXPECT_NEAR(double(low.m_alpha), std::sin(double(low.m_omega)) / (2 * 0.5), 1e-6);
    EXPECT_NEAR(double(plain.m_alpha), std::sin(double(plain.m_omega)) / (2 * 0.2), 1e-6);
}

TYPED_TEST(GenfilterTest, SettersSkipTheDesignForEqualOrNaNValues)
{
    using T = TypeParam;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    typename TestFixture::Filter filter(2, T(48000));
    filter.setGainDB(T(-2));
    // a marker no design would leave in place
    auto mark = [&] { filter.m_proc.b0 = T(123); filter.m_valid = false; };
    // A design rewrites b0 and sets m_valid, so a change in either reveals it.
    auto untouched = [&] { return filter.m_proc.b0 == T(123) && !filter.m_valid; };

    mark(); filter.setType(2);                      EXPECT_TRUE(untouched());
    mark(); filter.setFrequency(filter.m_frequency); EXPECT_TRUE(untouched());
    // NaN compares unequal to everything, itself included, so a plain check for a changed value
    // would let it through to the design.
    mark(); filter.setFrequency(nan);               EXPECT_TRUE(untouched());
    mark(); filter.setBandGainDB(filter.m_bandGainDb); EXPECT_TRUE(untouched());
    mark(); filter.setBandGainDB(nan);              EXPECT_TRUE(untouched());
    mark(); filter.setQ(filter.m_q);                EXPECT_TRUE(untouched());
    mark(); filter.setQ(nan);                       EXPECT_TRUE(untouched());
    mark(); filter.setGain(filter.m_gain);          EXPECT_TRUE(untouched());
    // -2 dB converts to the level already stored, so there is nothing to redesign.
    mark(); filter.setGainDB(T(-2));                EXPECT_TRUE(untouched()); // same level
    mark(); filter.setGainDB(nan);                  EXPECT_TRUE(untouched());
    mark(); filter.setSampleRate(T(48000));         EXPECT_TRUE(untouched());
    mark(); filter.setSampleRate(nan);              EXPECT_TRUE(untouched());

    // A real change proves that the marker does disappear when a design runs.
    mark(); filter.setFrequency(T(700));            EXPECT_FALSE(untouched());
    mark(); filter.setupLS(T(48000), T(700), T(0), T(1)); // set-ups always design
    EXPECT_FALSE(untouched());
}

TYPED_TEST(GenfilterTest, SilentOutputGainLeavesOnlyTheHistoryDecay)
{
    using T = TypeParam;
    for (int type = 1; type <= 11; ++type) {
        SCOPED_TRACE(type);
        typename TestFixture::Filter filter(type, T(44100));
        filter.setBandGainDB(T(3));
        filter.setGainDB(T(qvxSilenceDb));
        // The gain multiplies the numerator, so at exactly 0 the input has no share left, and with
        // an empty history the output stays at 0.
        EXPECT_EQ(filter.m_gain, T(0));
        const bool passesFirstOrder = type == 1 || type == 6 || type == 7;
        for (int n = 0; n < 50; ++n) {
            const T x = T(n % 3 + 1);
            EXPECT_EQ(filter.processSecondOrder(x, 0), T(0));
            EXPECT_EQ(filter.processFirstOrder(x, 1), passesFirstOrder ? x : T(0));
        }
    }
    // with a history, the muted second-order step rings down on its poles alone
    typename TestFixture::Filter filter(4, T(44100));
    for (int n = 0; n < 20; ++n)
        filter.processSecondOrder(T(1), 0);
    filter.setGainDB(T(qvxSilenceDb));
    // Read before the step, because the step shifts the history.
    const T y1 = filter.m_proc.y1[0], y2 = filter.m_proc.y2[0];
    EXPECT_EQ(filter.processSecondOrder(T(5), 0), T(T(0) - filter.m_proc.a1 * y1 - filter.m_proc.a2 * y2));
}

TYPED_TEST(GenfilterTest, BandGainBeyondTheLimitFlattensTheSecondOrderSetOnly)
{
    using T = TypeParam;
    for (int type : {1, 2, 3, 8, 9}) {
        typename TestFixture::Filter filter(type, T(44100));
        filter.setBandGainDB(T(2000));
        EXPECT_EQ(filter.m_A, T(1)) << type;
        // The member keeps the 2000; only the second-order design treats it as 0 dB. With A = 1
        // the numerator and the denominator become equal, which makes the set flat.
        EXPECT_EQ(filter.m_bandGainDb, T(2000));
        EXPECT_NEAR(double(filter.m_proc.b1), double(filter.m_proc.a1), 1e-6) << type;
        EXPECT_NEAR(double(filter.m_proc.b0), 1.0, 1e-6) << type;
    }
    // exp(2000 / 8.656) is about 1e100, too large for a float, so only the double engine can check
    // the value.
    if constexpr (sizeof(T) == 8) {
        // the first-order low shelf uses the full 2000 dB: exp(2000 / 8.656) at 0 Hz
        typename TestFixture::Filter filter(2, T(44100));
        filter.setBandGainDB(T(2000));
        // The gain at 0 Hz of a first-order set whose feedback coefficient is added: (b0 + b1) /
        // (1 - a1).
        EXPECT_NEAR(double(filter.m_foB0 + filter.m_foB1) / (1 - double(filter.m_foA1)),
                    std::exp(2000 / double(8.656f)), 1e-9 * std::exp(2000 / double(8.656f)));
    }
}

TYPED_TEST(GenfilterTest, ApplySettingsTakesTheRecordThroughTheReadingRule)
{
    using T = TypeParam;
    typename TestFixture::Filter filter(5, T(96000));
    filter.setGainDB(T(-6));

    qvxcGenfilterSettings settings{};
    // A record of type 0 puts the rate back to 44100 and the gain to 1 and leaves a flat set of
    // type 2, whatever the filter held before.
    settings.type = 0;
    filter.applySettings(&settings);
    EXPECT_EQ(filter.m_sampleRate, T(44100));
    EXPECT_EQ(filter.m_gain, T(1));
    EXPECT_EQ(filter.m_type, 2);
    filter.clearHistory();
    for (int n = 0; n < 50; ++n) {
        const T x = T(std::cos(n * 0.9));
        EXPECT_NEAR(filter.processSecondOrder(x, 0), x, 1e-6);
    }

    // Written directly as a marker: the next record has a type other than 0 and must leave the
    // rate alone.
    filter.m_sampleRate = T(48000);
    // The fields are frequency, band gain, Q, output gain, type and reserved words. NaN, a
    // subnormal number and infinity are not taken as they stand; here they end up as 0.5, 0 and
    // 0.5.
    settings = {std::numeric_limits<float>::quiet_NaN(), 1e-40f, std::numeric_limits<float>::infinity(),
                qvxSilenceDb, 4, {7, 7, 7, 7}};
    filter.applySettings(&settings);
    EXPECT_EQ(filter.m_frequency, T(0.5f));
    EXPECT_EQ(filter.m_bandGainDb, T(0));
    EXPECT_EQ(filter.m_q, T(0.5f));
    EXPECT_EQ(filter.m_gain, T(0));
    EXPECT_EQ(filter.m_sampleRate, T(48000));
    EXPECT_EQ(settings.reserved[0], 7u);

    settings = {2000.f, -4.f, 0.9f, 6.f, 1, {}};
    filter.applySettings(&settings);
    EXPECT_EQ(filter.m_frequency, T(2000));
    EXPECT_EQ(filter.m_q, T(0.9f));
    // The record's Q becomes the shelf slope too, although type 1 is not a shelf.
    EXPECT_EQ(filter.m_shelfSlope, T(0.9f));
    EXPECT_NEAR(double(filter.m_gain), std::exp(6 / 8.656), 1e-6);
    EXPECT_TRUE(filter.m_valid);
}

TYPED_TEST(GenfilterTest, UnknownTypeKeepsTheSecondOrderSetAndPassesTheFirstOrder)
{
    using T = TypeParam;
    typename TestFixture::Filter filter(4, T(44100));
    const auto before = filter.m_proc;
    filter.setType(12);
    // m_valid drops with the unknown type, while m_designed stays true because the low-pass set is
    // still there to run.
    EXPECT_FALSE(filter.m_valid);
    EXPECT_TRUE(filter.m_designed);
    EXPECT_EQ(filter.m_proc.b0, before.b0);
    EXPECT_EQ(filter.m_proc.a2, before.a2);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(filter.processFirstOrder(T(n), 0), T(n));
}

TYPED_TEST(GenfilterTest, ChannelsKeepSeparateHistories)
{
    using T = TypeParam;
    // The single filters run on their channel 0, so the stereo filter's channel 1 is compared with
    // another filter's channel 0.
    typename TestFixture::Filter stereo(4, T(44100)), left(4, T(44100)), right(4, T(44100));
    for (int n = 0; n < 100; ++n) {
        const T a = T(std::sin(n * 0.1)), b = T(n % 7 == 0);
        EXPECT_EQ(stereo.processSecondOrder(a, 0), left.processSecondOrder(a, 0));
        EXPECT_EQ(stereo.processSecondOrder(b, 1), right.processSecondOrder(b, 0));
        // Both kinds of step write to the channel's output history, so the two filters agree only
        // if they make the same calls in the same order.
        EXPECT_EQ(stereo.processFirstOrder(b, 1), right.processFirstOrder(b, 0));
    }
}

// The carried step keeps one sum where the run step keeps two samples; the
// outputs must agree to the bit, per channel, for every first-order set, and
// both histories empty through clearHistory.
TYPED_TEST(GenfilterTest, CarriedFirstOrderStepIsTheRunStepToTheBit)
{
    using T = TypeParam;
    struct { int type; double hz, dB; } cases[] = {
        {4, 120, 0}, {5, 20, 0}, {2, 300, -6}, {3, 2500, 9}, {8, 100, -8}, {9, 5000, 4}, {10, 700, 3}, {11, 90, -3},
    };
    for (auto c : cases) {
        typename TestFixture::Filter run(c.type, T(48000)), carried(c.type, T(48000));
        for (auto* f : {&run, &carried}) {
            f->setFrequency(T(c.hz));
            f->setBandGainDB(T(c.dB));
            f->setGain(T(0.7));
        }
        // The second pass starts from cleared histories; a sum left in the carry would show in its
        // first samples.
        for (int pass = 0; pass < 2; ++pass) {
            for (int n = 0; n < 3000; ++n) {
                const T a = T(std::sin(n * 0.05) + 0.3 * std::sin(n * 1.7)), b = T(n % 11 == 0);
                // There is no tolerance here, so the carried step has to add its products in the
                // same order as the run step: floating-point sums in another order can round
                // differently.
                ASSERT_EQ(carried.runFirstOrderCarried(a, 0), run.runFirstOrder(a, 0)) << c.type << " " << n;
                ASSERT_EQ(carried.runFirstOrderCarried(b, 1), run.runFirstOrder(b, 1)) << c.type << " " << n;
            }
            run.clearHistory();
            carried.clearHistory();
        }
    }
}

// The same for the carried second-order step, whose history is one sum and
// the last samples: every second-order set, both channels, an impulse train
// beside a mix of tones, and a coefficient change through a setter between
// runs (the carry made before it holds the old set's products, so both
// filters are cleared at the change, as owners do when they redesign).
TYPED_TEST(GenfilterTest, CarriedSecondOrderStepIsTheRunStepToTheBit)
{
    using T = TypeParam;
    // 23000 Hz is still under the limit of 23520 Hz at this rate, so it tests a corner close to
    // fs/2 without being clamped.
    struct { int type; double hz, dB, q; } cases[] = {
        {1, 900, 6, 0.7},  {1, 8500, -12, 3}, {2, 300, -6, 0.7}, {3, 2500, 9, 1},  {4, 120, 0, 0.5},
        {4, 23000, 0, 0.7}, {5, 20, 0, 0.5},  {6, 60, 0, 4},     {7, 1000, 0, 2},  {8, 100, -8, 0.5},
        {9, 5000, 4, 0.5}, {10, 700, 3, 0.7}, {11, 90, -3, 0.7},
    };
    for (auto c : cases) {
        typename TestFixture::Filter run(c.type, T(48000)), carried(c.type, T(48000));
        for (auto* f : {&run, &carried}) {
            f->setFrequency(T(c.hz));
            f->setBandGainDB(T(c.dB));
            f->setQ(T(c.q));
            f->setGain(T(0.7));
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (int n = 0; n < 3000; ++n) {
                const T a = T(std::sin(n * 0.05) + 0.3 * std::sin(n * 1.7)), b = T(n % 11 == 0);
                ASSERT_EQ(carried.runSecondOrderCarried(a, 0), run.runSecondOrder(a, 0)) << c.type << " " << n;
                ASSERT_EQ(carried.runSecondOrderCarried(b, 1), run.runSecondOrder(b, 1)) << c.type << " " << n;
            }
            run.clearHistory();
            carried.clearHistory();
            // The first pass runs at the listed frequency and the second at half of it, 900 Hz and
            // then 450 for the first case. The histories are empty at this point, so no product of
            // the old coefficients survives the change.
            for (auto* f : {&run, &carried})
                f->setFrequency(T(c.hz * 0.5));
        }
    }
}

TYPED_TEST(GenfilterTest, HistoryFiniteSeesTheCarry)
{
    using T = TypeParam;
    typename TestFixture::Filter f(4, T(44100));
    // Channel 1 is used, so a check that looked at channel 0 alone would miss the infinity.
    f.runFirstOrderCarried(T(0.5), 1);
    EXPECT_TRUE(f.historyFinite());
    f.runFirstOrderCarried(std::numeric_limits<T>::infinity(), 1);
    EXPECT_FALSE(f.historyFinite());
    f.clearHistory();
    EXPECT_TRUE(f.historyFinite());
    // Silence in has to give silence out after clearing; an infinity left in the carry would come
    // out here.
    EXPECT_EQ(f.runFirstOrderCarried(T(0), 1), T(0));
}

TYPED_TEST(GenfilterTest, HistoryFiniteSeesTheSecondOrderCarry)
{
    using T = TypeParam;
    typename TestFixture::Filter f(1, T(44100));
    f.setBandGainDB(T(6));
    f.runSecondOrderCarried(T(0.5), 0);
    EXPECT_TRUE(f.historyFinite());
    // The carry is a sum of products with the input, so a NaN sample gets into it at once.
    f.runSecondOrderCarried(std::numeric_limits<T>::quiet_NaN(), 0);
    EXPECT_FALSE(f.historyFinite());
    f.clearHistory();
    EXPECT_TRUE(f.historyFinite());
    EXPECT_EQ(f.runSecondOrderCarried(T(0), 0), T(0));
}

TYPED_TEST(GenfilterTest, ResultsBelowTheFlushThresholdBecomeZero)
{
    using T = TypeParam;
    typename TestFixture::Filter filter; // first-order identity: y = x before the flush
    // The cases close in on the threshold: for float it lies between 1e-39 and 1.2e-38, for double
    // between 3e-308 and 5e-308, which is above the smallest normal double.
    struct { double x; bool kept; } cases[] = {
        {sizeof(T) == 4 ? 1e-39 : 3e-308, false},
        {sizeof(T) == 4 ? 1.2e-38 : 5e-308, true},
        {sizeof(T) == 4 ? -1e-39 : 1e-310, false},
        {0.25, true},
    };
    for (auto c : cases) {
        const T x = T(c.x);
        const T y = filter.processFirstOrder(x, 0);
        EXPECT_EQ(y, c.kept ? x : T(0)) << c.x;
        // The history takes the flushed value, so a decaying tail ends at 0 instead of going on in
        // subnormal numbers.
        EXPECT_EQ(filter.m_proc.y1[0], y);
    }
}

TYPED_TEST(GenfilterTest, NonFiniteValuesNeverStickInTheHistory)
{
    using T = TypeParam;
    // The largest finite value belongs here because a gain above 1 can push it over to infinity.
    const T bad[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                     -std::numeric_limits<T>::infinity(), std::numeric_limits<T>::max()};
    for (int type = 1; type <= 11; ++type) {
        for (T v : bad) {
            typename TestFixture::Filter filter(type, T(44100));
            filter.setBandGainDB(T(6));
            // The second-order step gets channel 0 and the first-order step channel 1, since on
            // one channel they would share a history.
            filter.processSecondOrder(v, 0);
            filter.processFirstOrder(v, 1);
            T y0 = 0, y1 = 0;
            // An infinity or NaN fed back by the recursion would stay for good, so after 2000
            // ordinary samples both channels must be finite again.
            for (int n = 0; n < 2000; ++n) {
                y0 = filter.processSecondOrder(T(0.5), 0);
                y1 = filter.processFirstOrder(T(0.5), 1);
            }
            EXPECT_TRUE(std::isfinite(y0) && std::isfinite(y1)) << type << " " << v;
            EXPECT_TRUE(std::isfinite(filter.m_proc.y1[0]) && std::isfinite(filter.m_proc.y2[0]));
        }
    }
    // absurd stored values: huge first-order gains, an unstable pole pair
    typename TestFixture::Filter shelf(3, T(44100)), unstable(4, T(44100));
    shelf.setBandGainDB(T(2000));
    // Written past the setter, which would limit it. The setQ below designs with it: alpha is
    // about -9.1, which makes the normalised a2 about -1.25 and puts a pole outside the unit
    // circle.
    unstable.m_frequency = T(-8000);
    unstable.setQ(T(0.01));
    for (int n = 0; n < 20000; ++n) {
        const T x = T(std::sin(n * 0.3));
        const T a = shelf.processFirstOrder(x, 0);
        const T b = unstable.processSecondOrder(x, 0);
        // These outputs may grow without bound, so only NaN is ruled out, not infinity.
        ASSERT_FALSE(std::isnan(a) || std::isnan(b)) << n;
        ASSERT_FALSE(std::isnan(shelf.m_proc.y1[0]) || std::isnan(unstable.m_proc.y1[0]));
    }
}

TYPED_TEST(GenfilterTest, SetupsStoreWhatTheyName)
{
    using T = TypeParam;
    typename TestFixture::Filter filter;
    // Gives the set-up that follows an output gain to reset.
    filter.setGainDB(T(-5));
    filter.setupLSm(T(48000), T(250), T(3));
    EXPECT_EQ(filter.m_type, 8);
    EXPECT_EQ(filter.m_q, T(0.5f));
    EXPECT_EQ(filter.m_gain, T(1));
    EXPECT_EQ(filter.m_bandGainDb, T(3));
    // This form takes no Q, and it sets the band gain of 3 left by the previous set-up back to 0.
    filter.setupHP(T(48000), T(80));
    EXPECT_EQ(filter.m_type, 5);
    EXPECT_EQ(filter.m_bandGainDb, T(0));
    filter.setupAntiAliasLP(T(44100));
    EXPECT_EQ(filter.m_type, 4);
    // 16537.5 Hz. The factors are multiplied in this order because the comparison is exact.
    EXPECT_EQ(filter.m_frequency, T(44100) * T(0.5f) * T(0.75f));
    EXPECT_EQ(filter.m_q, T(0.7f));
    filter.setupLP(T(44100), T(22050), T(0.7f)); // limited to 0.49 x 44100
    EXPECT_EQ(filter.m_frequency, T(0.49f) * T(44100));
    filter.setupGainHP(T(44100), T(1000), T(6), T(0.7f));
    EXPECT_NEAR(double(filter.m_bandLevel), std::exp(6 / 8.656), 1e-6);
    // true mutes the filter. Type 2 has a first-order design, so the gain of 0 reaches that step
    // too, unlike with types 1, 6 and 7.
    filter.setupFlat(true);
    EXPECT_EQ(filter.m_gain, T(0));
    EXPECT_EQ(filter.m_type, 2);
    EXPECT_EQ(filter.processFirstOrder(T(1), 0), T(0));
}

} // namespace

namespace {

// Four floats, the type and four reserved words: 16 + 4 + 16 = 36 bytes. Comparing them one by one
// shows any padding or change in the order of the fields.
TEST(GenfilterSettings, RecordIsThirtySixLittleEndianBytes)
{
    const qvxcGenfilterSettings s{1000.0f, -3.0f, 0.5f, qvxSilenceDb, 4, {1, 2, 3, 0xdeadbeefu}};
    std::vector<uint8_t> bytes;
    qvxRecordWriter(bytes).record(s);
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x7a, 0x44, // 1000.0
        0x00, 0x00, 0x40, 0xc0, // -3.0
        0x00, 0x00, 0x00, 0x3f, // 0.5
        0xff, 0xff, 0x7f, 0xff, // the most negative float: silence
        0x04, 0x00, 0x00, 0x00, // type
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xef, 0xbe, 0xad, 0xde};
    EXPECT_EQ(bytes, expected);

    // modules keep arrays of them with a stride of 36 bytes
    qvxcGenfilterSettings pair[2]{};
    // The distance between neighbours includes any padding at the end of the struct, so 36 rules
    // that out as well.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&pair[1]) - reinterpret_cast<uint8_t*>(&pair[0]), 36);
}

} // namespace
