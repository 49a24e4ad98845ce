#include "dsp/modulation/qvxcPhaser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "modulation_test_util.h"

static_assert(offsetof(qvxcPhaserSettings, fromFrequencyHz) == 0 && offsetof(qvxcPhaserSettings, rateHz) == 8 &&
              offsetof(qvxcPhaserSettings, stereoWidth) == 20 && offsetof(qvxcPhaserSettings, linearSweep) == 24 &&
              offsetof(qvxcPhaserSettings, lfoShape) == 28 && offsetof(qvxcPhaserSettings, delayMs) == 32 &&
              offsetof(qvxcPhaserSettings, filterSettings) == 36 && offsetof(qvxcPhaserSettings, reservedWords) == 72);

namespace
{
using std::numbers::pi;
using cd = std::complex<double>;
const double kTwoPi = double(6.283185f);

template <typename E>
class PhaserTest : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using Phaser = qvxcPhaser<T, E::kQ>;

    // A phaser that colours nothing and stands still unless told otherwise.
    static qvxcPhaserSettings still(float from = 200, float to = 2000)
    {
        qvxcPhaserSettings s = Phaser::defaultSettings();
        s.fromFrequencyHz = from;
        s.toFrequencyHz = to;
        s.rateHz = 0;
        s.feedbackAmount = 0;
        s.depthAmount = 5; // half dry, half wet: the chain cancels where it turns by an odd pi
        return s;
    }

    static std::unique_ptr<Phaser> make(double fs, const qvxcPhaserSettings& s)
    {
        auto p = std::make_unique<Phaser>();
        EXPECT_TRUE(p->prepare(T(fs), &s));
        return p;
    }

    template <typename Step>
    static std::vector<double> impulseResponse(size_t n, Step step)
    {
        std::vector<double> h(n);
        for (size_t i = 0; i < n; ++i)
            h[i] = double(step(T(i == 0 ? 1 : 0)));
        // what has died away adds nothing to a response but time
        while (h.size() > 1 && std::fabs(h.back()) < 1e-13)
            h.pop_back();
        return h;
    }
};
TYPED_TEST_SUITE(PhaserTest, Engines);

// One section (z^-1 - k) / (1 - k z^-1) at w.
cd section(double k, double w)
{
    const cd z1 = std::polar(1.0, -w);
    return (z1 - k) / (1.0 - k * z1);
}

// The section coefficient from the sweep, worked out apart from the block.
double coefficient(double fs, double from, double to, int shape, bool linear, double phase)
{
    double v = shape == 0 ? (std::sin(phase) + 1) * 0.5 : shape == 1 ? phase / kTwoPi : 0;
    if (!linear)
        v *= v;
    const double d = (from + v * (to - from)) / (fs / 2);
    return (1 - d) / (1 + d);
}

// Where six sections of coefficient k turn the phase by (2m + 1) pi: each
// turns it by w + 2 atan(k sin w / (1 - k cos w)), rising from 0 to pi.
std::vector<double> notchFrequencies(double k, double fs)
{
    std::vector<double> f;
    for (int m = 0; m < 3; ++m) {
        const double target = (2 * m + 1) * pi / 6;
        double lo = 0, hi = pi;
        for (int i = 0; i < 100; ++i) {
            const double w = (lo + hi) / 2;
            const double turn = w + 2 * std::atan2(k * std::sin(w), 1 - k * std::cos(w));
            (turn < target ? lo : hi) = w;
        }
        f.push_back(lo * fs / (2 * pi));
    }
    return f;
}

// Local minima of |H| below 0.1 on a log grid from 5 Hz to 0.49 fs, each
// refined by golden-section search.
std::vector<double> measuredNotches(const std::vector<double>& h, double fs)
{
    auto mag = [&](double f) { return std::abs(responseAt(h, 2 * pi * f / fs)); };
    const int n = 600;
    std::vector<double> grid(n), m(n);
    for (int i = 0; i < n; ++i) {
        grid[i] = 5 * std::pow(0.49 * fs / 5, double(i) / (n - 1));
        m[i] = mag(grid[i]);
    }
    std::vector<double> notches;
    for (int i = 1; i + 1 < n; ++i) {
        if (!(m[i] <= m[i - 1] && m[i] <= m[i + 1] && m[i] < 0.1))
            continue;
        double a = grid[i - 1], b = grid[i + 1];
        const double g = (std::sqrt(5.0) - 1) / 2;
        for (int k = 0; k < 60; ++k) {
            const double c = b - g * (b - a), d = a + g * (b - a);
            (mag(c) < mag(d) ? b : a) = mag(c) < mag(d) ? d : c;
        }
        notches.push_back((a + b) / 2);
    }
    return notches;
}

TYPED_TEST(PhaserTest, NotchesSitWhereTheSectionCoefficientPutsThem)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        double fs;
        float from, to;
        int shape;
        bool linear;
        int entry; // phase = entry x 2 pi / 1024
    };
    const Case cases[] = {
        {44100, 200, 2000, 0, true, 0},     // half-way between the limits
        {44100, 200, 2000, 0, true, 256},   // a quarter period: the upper limit
        {44100, 200, 2000, 0, true, 768},   // three quarters: the lower limit
        {48000, 100, 1000, 0, false, 128},  // square law
        {44100, 300, 1200, 1, true, 600},   // ramp
        {96000, 500, 100, 0, true, 300},    // limits swapped: the sweep runs the other way
        {44100, 200, 2000, 7, true, 300},   // unknown shape: the lower limit
    };
    for (const Case& c : cases) {
        qvxcPhaserSettings s = this->still(c.from, c.to);
        s.lfoShape = c.shape;
        s.linearSweep = c.linear ? 2006 : 0;
        auto p = this->make(c.fs, s);
        const T phase = T(c.entry) * (T(6.283185f) / T(1024));
        const double k = coefficient(c.fs, c.from, c.to, c.shape, c.linear, double(phase));
        EXPECT_NEAR(double(p->m_coefficientLut.lookup(phase, 0)), k, 2e-6) << "entry " << c.entry;

        const std::vector<double> h =
            this->impulseResponse(16384, [&](T x) { return p->processSampleAt(x, 0, phase); });
        const std::vector<double> want = notchFrequencies(k, c.fs);
        const std::vector<double> got = measuredNotches(h, c.fs);
        ASSERT_EQ(got.size(), want.size()) << c.fs << " Hz, entry " << c.entry;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i], want[i], 0.002 * want[i]) << "notch " << i << ", entry " << c.entry;
            EXPECT_LT(std::abs(responseAt(h, 2 * pi * want[i] / c.fs)), 2e-3);
        }
    }
}

// A table filled apart (off the lock) goes in only for the sweep the setters
// have left, once; and no refill, in place or apart, moves either table's
// storage, so a setter on the audio thread allocates nothing.
TYPED_TEST(PhaserTest, AStagedTableGoesInOnlyForTheSweepItWasFilledFor)
{
    using T = typename TypeParam::Sample;
    using Phaser = typename TestFixture::Phaser;
    const double fs = 48000;
    auto p = this->make(fs, this->still(200, 2000));
    const T* used = p->m_coefficientLut.rows[0].data;
    const T* spare = p->m_stagedLut.rows[0].data;
    ASSERT_NE(used, nullptr);
    ASSERT_NE(spare, nullptr);

    qvxcPhaserSweep<T> next = p->sweep();
    next.toNorm = Phaser::normalisedFrequency(T(3000), T(fs));
    p->stageSweep(next);
    EXPECT_FALSE(p->takeStagedSweep()) << "the setters have not moved the limit yet";
    p->setToFrequency(T(2500), false);
    EXPECT_FALSE(p->takeStagedSweep()) << "a limit of another value";
    EXPECT_EQ(p->m_coefficientLut.rows[0].data, used);
    p->setToFrequency(T(3000), false);
    EXPECT_TRUE(p->takeStagedSweep());
    EXPECT_EQ(p->m_coefficientLut.rows[0].data, spare);
    EXPECT_FALSE(p->takeStagedSweep()) << "taken once";
    for (int entry : {0, 256, 700}) {
        const T phase = T(entry) * (T(6.283185f) / T(1024));
        EXPECT_NEAR(double(p->m_coefficientLut.lookup(phase, 0)),
                    coefficient(fs, 200, 3000, 0, true, double(phase)), 2e-6)
            << "entry " << entry;
    }

    p->setShape(1, true);
    p->stageSweep(p->sweep());
    qvxcPhaserSettings s = this->still(300, 900);
    ASSERT_TRUE(p->prepare(T(96000), &s));
    EXPECT_EQ(p->m_coefficientLut.rows[0].data, spare);
    EXPECT_EQ(p->m_stagedLut.rows[0].data, used);
}

// Standing still (rate 0), each form is a fixed filter; its response against
// the one the sections, the feedback, the delay and the mix imply.
TYPED_TEST(PhaserTest, FormsMatchTheirTransferFunctions)
{
    using T = typename TypeParam::Sample;
    const double fs = 44100;
    for (int form = 0; form < 2; ++form) {
        for (float delayMs : {0.0f, 1.0f}) {
            qvxcPhaserSettings s = this->still(150, 1500);
            s.lfoShape = form; // the ramp form with the ramp shape, as the phaser effect runs it
            s.feedbackAmount = 6;
            s.depthAmount = 7;
            s.delayMs = delayMs;
            auto p = this->make(fs, s);
            const double phase = 2.0;
            p->m_phase[0] = T(phase);
            const std::vector<double> h = this->impulseResponse(16384, [&](T x) {
                return form == 0 ? p->processSample(x, 0) : p->processSampleRamp(x, 0);
            });

            const int D = delayMs > 0 ? 44 : 0;
            for (double f : {50.0, 180.0, 400.0, 777.0, 1500.0, 4000.0, 12000.0}) {
                const double w = 2 * pi * f / fs;
                const cd zD = std::polar(1.0, -w * D);
                cd wet, back; // the chain's output and what is fed back, per unit of the chain's input
                if (form == 0) {
                    wet = back = std::pow(section(coefficient(fs, 150, 1500, 0, true, phase), w), 6);
                } else {
                    cd group[2];
                    for (int g = 0; g < 2; ++g) {
                        const double q = g == 0 ? phase : phase - double(3.1415f) + kTwoPi;
                        const double fade = std::sin(q / 2);
                        const cd a = section(coefficient(fs, 150, 1500, 1, true, q), w);
                        group[g] = std::pow(fade * a + (1 - fade), 3);
                    }
                    wet = 0.5 * (group[0] + group[1]);
                    back = group[1];
                }
                // what is fed back enters on the next sample
                const cd chain = zD / (1.0 + 0.6 * zD * std::polar(1.0, -w) * back);
                const cd want = 0.3 + 0.7 * wet * chain;
                const cd got = responseAt(h, w);
                EXPECT_LT(std::abs(got - want), 2e-3 * std::max(1.0, std::abs(want)))
                    << "form " << form << ", delay " << delayMs << " ms, " << f << " Hz";
            }
        }
    }
}

TYPED_TEST(PhaserTest, DelayLinesFollowTheDelaySetting)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        double fs;
        float ms;
        int lines;   // 0: none
        int length;  // of the lines
        int delay;   // returned and applied
    };
    // run in order on one phaser: lines, once made, keep their length
    const Case cases[] = {
        {44100, 0, 0, 0, 0},        {44100, -3, 0, 0, 0},
        {44100, 10, 2, 44100, 441}, {44100, 0.01f, 2, 44100, 1}, // D = 0: one sample
        {44100, 1000, 2, 44100, 44100}, {44100, 5000, 2, 44100, 44100},
        {96000, 100, 2, 44100, 9600}, {96000, 2000, 2, 44100, 44100}, // the old one-second lines stay
        {96000, 0, 0, 0, 0},        {96000, 20, 2, 96000, 1920},
    };
    auto p = std::make_unique<typename TestFixture::Phaser>();
    for (const Case& c : cases) {
        qvxcPhaserSettings s = this->still();
        s.depthAmount = 10; // wet only
        s.delayMs = c.ms;
        ASSERT_TRUE(p->prepare(T(c.fs), &s));
        EXPECT_EQ(p->allocateDelayLines(T(c.ms)), c.delay) << c.fs << " Hz, " << c.ms << " ms";
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(p->m_pDelayLine[ch] != nullptr, c.lines > 0);
            if (p->m_pDelayLine[ch]) {
                EXPECT_EQ(p->m_pDelayLine[ch]->m_length, c.length);
            }
        }
        if (c.delay > 0 && c.delay < 2000) {
            // a fresh phaser's sections: the impulse leaves the chain `delay` samples late
            typename TestFixture::Phaser fresh;
            ASSERT_TRUE(fresh.prepare(T(c.fs), &s));
            for (int n = 0; n < c.delay; ++n) {
                const T x = T(n == 0 ? 1 : 0);
                ASSERT_EQ(fresh.processSample(x, 1), x * fresh.m_dry) << n; // 1 - 10 x 0.1f is no exact 0
            }
            EXPECT_GT(std::fabs(fresh.processSample(T(0), 1)), T(0.1));
        }
    }
}

TYPED_TEST(PhaserTest, StereoWidthLagsTheSecondChannel)
{
    using T = typename TypeParam::Sample;
    const double twoPi = kTwoPi;
    struct Case
    {
        float width;
        double lag;
    };
    const Case cases[] = {{0.5f, 0.0785398}, {0, 0}, {10, 1.5707963}, {std::nanf(""), 0.0785398}, {1e-40f, 0}};
    for (const Case& c : cases) {
        qvxcPhaserSettings s = this->still();
        s.stereoWidth = c.width;
        auto p = this->make(44100, s);
        EXPECT_NEAR(double(p->m_phase[1]), c.lag == 0 ? 0 : twoPi - c.lag, 1e-6) << "width " << c.width;
        EXPECT_TRUE(std::isfinite(p->m_settings.stereoWidth));
    }

    qvxcPhaserSettings s = this->still();
    s.rateHz = 3;
    auto p = this->make(44100, s);
    for (int n = 0; n < 5000; ++n)
        p->processSample(T(0), 0);
    p->setStereoWidth(T(10));
    EXPECT_NEAR(double(p->m_phase[1]), std::fmod(double(p->m_phase[0]) - 1.5707963 + twoPi, twoPi), 1e-5);
    for (int n = 0; n < 5000; ++n)
        p->processSample(T(0), 0);
    p->updateChannelCount(2); // a new layout lines channel 1 up again
    EXPECT_NEAR(double(p->m_phase[1]), std::fmod(double(p->m_phase[0]) - 1.5707963 + twoPi, twoPi), 1e-5);
}

TYPED_TEST(PhaserTest, SettingsAreSanitisedAndTheFeedbackHeldStable)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        float feedback, depth, rate;
        double fb, wet, increment;
    };
    const double step = kTwoPi / 44100;
    const Case cases[] = {
        {1, 1, 1, 0.1, 0.1, step},
        {9.5f, 10, 0, 0.95, 1, 0},
        {20, 5, 2, 0.95, 0.5, 2 * step},
        {-5, 5, 2, -0.5, 0.5, 2 * step},         // negative feedback inverts
        {-100, 5, 2, -0.95, 0.5, 2 * step},      // but no further than the positive limit
        {std::nanf(""), std::numeric_limits<float>::infinity(), std::nanf(""), 0.05, 0.05, 0.5 * step},
    };
    for (const Case& c : cases) {
        qvxcPhaserSettings s = this->still();
        s.feedbackAmount = c.feedback;
        s.depthAmount = c.depth;
        s.rateHz = c.rate;
        auto p = this->make(44100, s);
        EXPECT_NEAR(double(p->m_feedback), c.fb, 1e-6);
        EXPECT_NEAR(double(p->m_wet), c.wet, 1e-6);
        EXPECT_NEAR(double(p->m_dry), 1 - c.wet, 1e-6);
        EXPECT_NEAR(double(p->m_phaseIncrement), c.increment, 1e-9);
    }
    // the setters read their values by the same rule
    auto p = this->make(44100, this->still());
    p->setFeedback(T(-1e9));
    EXPECT_NEAR(double(p->m_feedback), -0.95, 1e-6);
    p->setRate(T(std::nan("")));
    EXPECT_NEAR(double(p->m_phaseIncrement), 0.5 * step, 1e-9);

    // full negative feedback with the chain at its most resonant stays bounded
    p->setFeedback(T(-9.5));
    p->setDepth(T(10));
    double peak = 0;
    for (int n = 0; n < 20000; ++n)
        peak = std::max(peak, std::fabs(double(p->processSample(T(std::sin(n * 0.01)), 0))));
    EXPECT_LT(peak, 100);
}

TYPED_TEST(PhaserTest, PhasesStayWithinOnePeriodWhateverTheRate)
{
    using T = typename TypeParam::Sample;
    for (float rate : {0.0f, 1e30f, -1e30f, 3e38f, 44100.0f * 7}) {
        qvxcPhaserSettings s = this->still();
        s.rateHz = rate;
        auto p = this->make(44100, s);
        const T start = p->m_phase[0];
        for (int n = 0; n < 2000; ++n) {
            const T a = p->processSample(T(std::sin(n * 0.2)), 0);
            const T b = p->processSampleRamp(T(std::sin(n * 0.2)), 1);
            ASSERT_TRUE(std::isfinite(a) && std::isfinite(b)) << rate;
            // the series form stores p + step and wraps on the next call; the ramp form wraps at once
            const T q = qvxWrapPhase(p->m_phase[0], T(6.283185f));
            ASSERT_TRUE(q >= T(0) && q < T(6.283185f)) << rate;
            ASSERT_TRUE(p->m_phase[1] >= T(0) && p->m_phase[1] < T(6.283185f)) << rate;
        }
        if (rate == 0.0f) {
            EXPECT_EQ(p->m_phase[0], start);
        }
    }
}

TYPED_TEST(PhaserTest, NanInputIsForgotten)
{
    using T = typename TypeParam::Sample;
    qvxcPhaserSettings s = this->still();
    s.feedbackAmount = 5;
    auto p = this->make(44100, s);
    p->processSample(T(std::nan("")), 0);
    p->processSampleRamp(T(std::numeric_limits<double>::infinity()), 1);
    T a = T(1), b = T(1);
    for (int n = 0; n < 100; ++n) {
        a = p->processSample(T(0), 0);
        b = p->processSampleRamp(T(0), 1);
    }
    EXPECT_EQ(a, T(0));
    EXPECT_EQ(b, T(0));
}

TYPED_TEST(PhaserTest, UnusableSampleRatesAreRefused)
{
    using T = typename TypeParam::Sample;
    auto p = this->make(48000, this->still());
    const qvxcPhaserSettings s = this->still();
    for (double fs : {0.5, 0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12}) {
        EXPECT_FALSE(p->prepare(T(fs), &s)) << fs;
        EXPECT_EQ(p->m_sampleRate, T(48000));
    }
    EXPECT_FALSE(p->prepare(T(48000), nullptr));
    EXPECT_TRUE(p->prepare(T(1), &s)); // the lowest: one-sample lines
}

TYPED_TEST(PhaserTest, ANewPhaserHoldsTheDefaults)
{
    typename TestFixture::Phaser p;
    const qvxcPhaserSettings& s = p.m_settings;
    EXPECT_EQ(p.m_sampleRate, typename TestFixture::T(-1));
    EXPECT_EQ(s.fromFrequencyHz, 100.0f);
    EXPECT_EQ(s.toFrequencyHz, 1000.0f);
    EXPECT_EQ(s.rateHz, 1.0f);
    EXPECT_EQ(s.stereoWidth, 0.5f);
    EXPECT_EQ(s.linearSweep, 2006);
    EXPECT_EQ(s.filterSettings.frequency, 500.0f);
    EXPECT_EQ(s.filterSettings.q, 0.35f);
    EXPECT_EQ(s.filterSettings.type, 3);
    EXPECT_EQ(p.m_pDelayLine[0], nullptr);
}
} // namespace
