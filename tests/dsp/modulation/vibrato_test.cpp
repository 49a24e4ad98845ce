#include "dsp/modulation/qvxcVibrato.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "modulation_test_util.h"

static_assert(offsetof(qvxcVibratoSettings, rateHz) == 0 && offsetof(qvxcVibratoSettings, depth) == 4 &&
              offsetof(qvxcVibratoSettings, delay) == 8 && offsetof(qvxcVibratoSettings, tubeSwitch) == 12 &&
              offsetof(qvxcVibratoSettings, reservedWords) == 16);

namespace
{
using std::numbers::pi;

qvxcVibratoSettings settings(float rate, float depth, float delay = 0.0f, bool tube = false)
{
    qvxcVibratoSettings s{};
    s.rateHz = rate;
    s.depth = depth;
    s.delay = delay;
    s.tubeSwitch = tube ? 2006 : 0;
    return s;
}

template <typename E>
class VibratoTest : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using Vibrato = qvxcVibrato<T, E::kQ>;

    static std::unique_ptr<Vibrato> make(double fs, const qvxcVibratoSettings& s)
    {
        qvxSeedTubeTopCut(1);
        auto v = std::make_unique<Vibrato>();
        EXPECT_TRUE(v->configure(T(fs), &s));
        return v;
    }

    // The delay the block applies to a steady sine of `period` samples, from
    // its output on channel ch (steady path), after `skip` samples.
    static std::vector<double> measuredDelay(Vibrato& v, int ch, int period, size_t skip, size_t count)
    {
        std::vector<double> y(skip + count);
        for (size_t n = 0; n < y.size(); ++n)
            y[n] = double(v.processSteady(T(0.1 * std::sin(2 * pi * double(n) / period)), ch));
        return trackedDelay(std::vector<double>(y.begin() + long(skip), y.end()), period);
    }
};
TYPED_TEST_SUITE(VibratoTest, Engines);

// Amplitude and phase of the sine of `cycle` samples that fits d best
// (least squares, mean removed), and the largest misfit.
struct SineFit
{
    double amplitude, phase, misfit;
};
SineFit fitSine(const std::vector<double>& d, double cycle)
{
    double mean = 0;
    for (double v : d)
        mean += v;
    mean /= double(d.size());
    double s = 0, c = 0, ss = 0, cc = 0, sc = 0;
    for (size_t n = 0; n < d.size(); ++n) {
        const double a = std::sin(2 * pi * double(n) / cycle), b = std::cos(2 * pi * double(n) / cycle);
        s += (d[n] - mean) * a;
        c += (d[n] - mean) * b;
        ss += a * a;
        cc += b * b;
        sc += a * b;
    }
    const double det = ss * cc - sc * sc;
    const double A = (s * cc - c * sc) / det, B = (c * ss - s * sc) / det;
    double misfit = 0;
    for (size_t n = 0; n < d.size(); ++n) {
        const double model = mean + A * std::sin(2 * pi * double(n) / cycle) + B * std::cos(2 * pi * double(n) / cycle);
        misfit = std::max(misfit, std::fabs(d[n] - model));
    }
    return {std::hypot(A, B), std::atan2(B, A), misfit};
}

// Mean distance between the upward crossings of d's mean.
double meanCycle(const std::vector<double>& d)
{
    double mean = 0;
    for (double v : d)
        mean += v;
    mean /= double(d.size());
    std::vector<size_t> up;
    for (size_t n = 1; n < d.size(); ++n)
        if (d[n - 1] < mean && d[n] >= mean)
            up.push_back(n);
    return up.size() < 2 ? 0 : double(up.back() - up.front()) / double(up.size() - 1);
}

// The delay swings between 0 and 0.9 x length x depthFactor at the set rate:
// measured as the phase of a steady sine through the block.
TYPED_TEST(VibratoTest, DelayModulationDepthAndRateMeasuredFromASteadySine)
{
    struct Case
    {
        double fs;
        float rate, depth;
        int length;
    };
    const Case cases[] = {{44100, 2.0f, 3.0f, 1102}, {48000, 5.0f, 7.0f, 1200}, {44100, 0.5f, 1.0f, 1102}};
    for (const Case& k : cases) {
        auto v = this->make(k.fs, settings(k.rate, k.depth));
        ASSERT_EQ(v->m_length, k.length);
        const double depthFactor = std::min(1.0, 2 * k.depth * 0.03 / (0.5 * k.rate + 1));
        const double swing = 0.9 * k.length * depthFactor; // peak to peak
        const double cycle = k.fs / k.rate;
        const std::vector<double> d = this->measuredDelay(*v, 0, 100, 0, size_t(2000 + 3 * cycle));

        // sample i of d is the delay around output sample i + 50; the phase
        // gives the delay up to whole periods of the sine, so only its swing
        // counts
        std::vector<double> tail(d.begin() + 2000, d.begin() + 2000 + long(2 * cycle));
        const SineFit fit = fitSine(tail, cycle);
        EXPECT_NEAR(2 * fit.amplitude, swing, 0.005 * swing) << k.fs << " Hz, rate " << k.rate;
        EXPECT_LT(fit.misfit, 0.01 * swing);
        // the delay rises first: sin(2 pi rate t), t counted from the configure
        const double start = 2 * pi * (2000 + 50) / cycle;
        EXPECT_NEAR(std::remainder(fit.phase - start, 2 * pi), 0.0, 0.01);
        EXPECT_NEAR(meanCycle(std::vector<double>(d.begin() + 2000, d.end())), cycle, 0.002 * cycle);
    }
}

TYPED_TEST(VibratoTest, TubeModeSwingsByItsTableAtTwiceTheDepth)
{
    // The tube shape, worked out apart from the block: half a sine damped by
    // 0.98 per entry, summed, stripped of its drift, scaled to a peak of 1.
    std::vector<double> t(256);
    double sum = 0;
    for (int j = 0; j < 256; ++j) {
        sum += -std::sin(j * 2 * pi / 512) * std::pow(0.98, j);
        t[j] = sum;
    }
    const double total = t[255];
    double peak = 0;
    for (int j = 0; j < 256; ++j) {
        t[j] -= j * total / 256;
        peak = std::max(peak, std::fabs(t[j]));
    }
    for (double& e : t)
        e /= peak;

    auto v = this->make(44100, settings(1.0f, 2.0f, 0.0f, true));
    double largest = 0;
    for (int j = 0; j < 256; ++j) {
        EXPECT_NEAR(double(v->m_table.m_table[j]), t[j], 2e-6) << j;
        largest = std::max(largest, std::fabs(double(v->m_table.m_table[j])));
    }
    EXPECT_EQ(largest, 1.0);
    const auto [low, high] = std::minmax_element(t.begin(), t.end());
    EXPECT_GT(std::fabs(*high + *low), 0.5); // leans to one side: no sine

    // rate 1, depth 2: factor 2 x 0.06 / 1.5 = 0.08, doubled in tube mode
    EXPECT_NEAR(double(v->m_depthFactor), 0.16, 1e-6);
    const std::vector<double> d = this->measuredDelay(*v, 0, 100, 0, 44100 + 2000);
    const auto [dLow, dHigh] = std::minmax_element(d.begin() + 2000, d.end());
    const double swing = (*high - *low) * 1102 * 0.45 * 0.16;
    EXPECT_NEAR(*dHigh - *dLow, swing, 0.01 * swing);

    // switching tube mode off restores the sine and the single depth
    v->setTubeMode(false);
    EXPECT_NEAR(double(v->m_table.m_table[64]), 1.0, 1e-6);
    EXPECT_NEAR(double(v->m_depthFactor), 0.08, 1e-6);
}

// In tube mode a delay that moves 0.2 samples or more per sample silences
// the delayed signal (the pitch would jump there); only the 1 kHz smoothing of
// what went before is heard. Outside tube mode the level stays.
TYPED_TEST(VibratoTest, TubeModeFadesOutWhileTheDelayMovesFast)
{
    using T = typename TypeParam::Sample;
    for (bool tube : {false, true}) {
        // rate 10, depth 100: a swing of 992 samples, moving up to 0.7 samples per sample
        auto v = this->make(44100, settings(10.0f, 100.0f, 0.0f, tube));
        ASSERT_NEAR(double(v->m_depthFactor), 1.0, 1e-6);
        std::vector<double> level;
        double sum = 0;
        for (int n = 0; n < 4410 * 3; ++n) {
            const double y = double(v->processSteady(T(0.2 * std::sin(2 * pi * n / 100)), 0));
            if (n >= 4410) {
                sum += y * y;
                if (n % 441 == 440) { // a tenth of the cycle: several periods of the bent sine
                    level.push_back(std::sqrt(sum / 441));
                    sum = 0;
                }
            }
        }
        const auto [quiet, loud] = std::minmax_element(level.begin(), level.end());
        // the triode's own settling keeps the silenced stretches from silence
        if (tube)
            EXPECT_LT(*quiet, 0.25 * *loud);
        else
            EXPECT_GT(*quiet, 0.9 * *loud);
    }
}

TYPED_TEST(VibratoTest, RestartPutsTheSecondChannelHalfAPeriodAhead)
{
    using T = typename TypeParam::Sample;
    auto v = this->make(44100, settings(2.0f, 3.0f));
    v->restart(2, T(1));
    EXPECT_EQ(v->m_phase[1], T(128));
    EXPECT_EQ(v->m_channelCount, 2);
    std::vector<double> y0, y1;
    for (int n = 0; n < 24150; ++n) {
        const T x = T(0.1 * std::sin(2 * pi * n / 100));
        y0.push_back(double(v->processSteady(x, 0)));
        y1.push_back(double(v->processSteady(x, 1)));
    }
    const std::vector<double> d0 = trackedDelay(y0, 100), d1 = trackedDelay(y1, 100);
    // over one whole cycle of the oscillator, the channels swing opposite ways
    auto mean = [](const std::vector<double>& d) {
        double m = 0;
        for (size_t n = 2000; n < 2000 + 22050; ++n)
            m += d[n];
        return m / 22050;
    };
    const double m0 = mean(d0), m1 = mean(d1);
    double worst = 0;
    for (size_t n = 2000; n < 2000 + 22050; ++n)
        worst = std::max(worst, std::fabs((d0[n] - m0) + (d1[n] - m1)));
    EXPECT_LT(worst, 0.5);

    // an offset outside 0 .. 1 is held there
    v->restart(2, T(std::nan("")));
    EXPECT_EQ(v->m_phase[1], T(0));
    v->restart(2, T(5));
    EXPECT_EQ(v->m_phase[1], T(128));
}

// With the dynamic speed the oscillator crawls at 0.001 of its rate from the
// configure on; an onset drops it there again, and it recovers by m_growth
// per sample: ln(1000) / ln(1.0001^0.5), about 138000 samples, for delay 10.
TYPED_TEST(VibratoTest, OnsetSlowsTheOscillatorAndTheDelaySetsItsRecovery)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        float delay;
        double recovery; // samples; 0: never
    };
    const Case cases[] = {{10.0f, std::log(1000.0) / (0.5 * std::log(1.0001))},
                          {6.0f, std::log(1000.0) / (2.5 * std::log(1.0001))},
                          {12.0f, 0}}; // from 11 on the growth is no growth
    for (const Case& k : cases) {
        auto v = this->make(44100, settings(3.0f, 3.0f, k.delay));
        ASSERT_FALSE(v->m_fixedSpeed);
        // an onset while the speed crawls shows as the speed held at 0.001
        // with the growth already armed
        long firstOnset = -1, lastOnset = -1, full = -1;
        for (long n = 0; n < 160000 && full < 0; ++n) {
            const T x = n < 2000 ? T(0) : T(0.5 * std::sin(2 * pi * double(n) / 100));
            v->process(x, 0);
            if (n < 2000) {
                ASSERT_EQ(v->m_speed[0], T(0.001f)) << "crawls until the first onset";
                ASSERT_EQ(v->m_speedFactor[0], T(1));
            }
            if (v->m_speed[0] == T(0.001f) && v->m_speedFactor[0] == v->m_growth) {
                lastOnset = n;
                if (firstOnset < 0)
                    firstOnset = n;
            }
            if (lastOnset >= 0 && v->m_speed[0] == T(1))
                full = n;
        }
        ASSERT_GE(firstOnset, 2000) << "the note's attack is an onset";
        EXPECT_LT(firstOnset, 2400);
        if (k.recovery == 0) {
            EXPECT_EQ(full, -1);
            EXPECT_EQ(v->m_speed[0], T(0.001f));
        } else {
            EXPECT_LT(lastOnset, 2400) << "a steady note has no further onsets";
            EXPECT_NEAR(double(full - lastOnset), k.recovery, 0.005 * k.recovery) << "delay " << k.delay;
        }
    }
}

TYPED_TEST(VibratoTest, BelowTheDelayThresholdTheSpeedStaysFull)
{
    using T = typename TypeParam::Sample;
    auto dynamic = this->make(44100, settings(4.0f, 6.0f, 0.005f));
    auto steady = this->make(44100, settings(4.0f, 6.0f, 0.005f));
    ASSERT_TRUE(dynamic->m_fixedSpeed);
    for (int n = 0; n < 20000; ++n) {
        const T x = T((n % 5000 < 50 ? 0.9 : 0.1) * std::sin(n * 0.07));
        ASSERT_EQ(dynamic->process(x, 1), steady->processSteady(x, 1)) << n;
    }
    EXPECT_EQ(dynamic->m_speed[1], T(1));
}

TYPED_TEST(VibratoTest, SettingsAreReadThroughTheSanitisingRule)
{
    using T = typename TypeParam::Sample;
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        qvxcVibratoSettings s;
        double rate, depthFactor, increment;
        bool tube;
    };
    const Case cases[] = {
        {settings(1.2f, 0.0f), 1.2, 0, 1.2 * 256 / 44100, false},
        {settings(3.0f, 3.0f), 3, 0.072, 3.0 * 256 / 44100, false},
        {settings(3.0f, 3.0f, 0, true), 3, 0.144, 3.0 * 256 / 44100, true},
        {settings(0.0f, 100.0f), 0, 1, 0, false},
        {settings(nan, 3.0f), 0.5, 0.144, 0.5 * 256 / 44100, false},
        {settings(3.0f, inf), 3, 0.012, 3.0 * 256 / 44100, false},
        {settings(1e-40f, -5.0f), 0, 0, 0, false}, // denormal rate; a negative depth doesn't invert the line
        {[] { auto s = settings(1, 1); s.tubeSwitch = 1; return s; }(), 1, 0.04, 256.0 / 44100, false},
    };
    for (const Case& k : cases) {
        auto v = this->make(44100, k.s);
        EXPECT_NEAR(double(v->m_rate), k.rate, 1e-6);
        EXPECT_NEAR(double(v->m_depthFactor), k.depthFactor, 1e-6);
        EXPECT_NEAR(double(v->m_increment), k.increment, 1e-8);
        EXPECT_EQ(v->m_tubeMode, k.tube);
    }
    EXPECT_NEAR(double(this->make(44100, settings(1.2f, 1))->m_increment), 0.006966, 5e-7);

    auto v = this->make(44100, settings(1.0f, 1.0f));
    EXPECT_TRUE(v->setRate(T(3)));
    EXPECT_FALSE(v->setRate(T(-2))); // 0.5 x rate + 1 = 0: refused
    EXPECT_EQ(v->m_rate, T(3));
}

// A corrupt record can carry any finite rate; the oscillator must stay
// inside its table and the read inside the line.
TYPED_TEST(VibratoTest, HugeRatesStayInsideTheTableAndTheLine)
{
    using T = typename TypeParam::Sample;
    for (float rate : {1e30f, -1e30f, 3e38f, 44100.0f, -44099.0f, 1e-30f}) {
        for (bool tube : {false, true}) {
            auto v = this->make(44100, settings(rate, 10.0f, 10.0f, tube));
            EXPECT_LE(std::fabs(v->m_increment), T(256));
            for (int n = 0; n < 3000; ++n) {
                const T a = v->process(T(std::sin(n * 0.3)), 0);
                const T b = v->processSteady(T(std::sin(n * 0.3)), 1);
                ASSERT_TRUE(std::isfinite(a) && std::isfinite(b)) << rate << " at " << n;
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_TRUE(v->m_phase[ch] >= T(0) && v->m_phase[ch] < T(256)) << rate;
            }
        }
    }
}

TYPED_TEST(VibratoTest, UnusableSampleRatesAreRefused)
{
    using T = typename TypeParam::Sample;
    auto v = this->make(44100, settings(2.0f, 3.0f));
    const auto s = settings(1.0f, 1.0f);
    for (double fs : {0.0, -48000.0, 39.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e10}) {
        EXPECT_FALSE(v->configure(T(fs), &s)) << fs;
        EXPECT_EQ(v->m_length, 1102);
        EXPECT_EQ(v->m_sampleRate, T(44100));
    }
    EXPECT_FALSE(v->configure(T(44100), nullptr));
    EXPECT_TRUE(v->configure(T(40), &s)); // one sample of line still works
    EXPECT_EQ(v->m_length, 1);
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(std::isfinite(v->processSteady(T(std::sin(n * 0.1)), 0)));
}
} // namespace
