#include "dsp/modulation/qvxcReverbchannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include "modulation_test_util.h"

namespace
{
const int kComb[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int kAllpass[4] = {556, 441, 341, 225};

template <typename E>
class ReverbChannelTest : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using Channel = qvxcReverbchannel<T, E::kQ>;
    using Tap = qvxcAllpass<T, E::kQ>;

    // As the reverb module sets it up: vibrato at 1.2 Hz, tube mode off.
    static std::unique_ptr<Channel> make(double rate, double size, int index, float depth = 0.0f)
    {
        auto c = std::make_unique<Channel>();
        EXPECT_TRUE(c->prepare(T(rate), T(size), T(index)));
        qvxcVibratoSettings v{};
        v.rateHz = 1.2f;
        v.depth = depth;
        EXPECT_TRUE(c->m_vibrato.configure(T(rate), &v));
        return c;
    }

    // How many samples a tap holds a value: its read position trails the
    // write position by that much (equal positions: the whole history).
    static int delayOf(const Tap& tap)
    {
        const int d = (tap.m_inWritePos - tap.m_inReadPos + tap.m_size) % tap.m_size;
        EXPECT_EQ(d, (tap.m_outWritePos - tap.m_outReadPos + tap.m_size) % tap.m_size);
        return d == 0 ? tap.m_size : d;
    }

    static std::vector<double> impulseResponse(Channel& c, size_t n)
    {
        std::vector<double> y(n);
        for (size_t i = 0; i < n; ++i)
            y[i] = double(c.process(T(i == 0 ? 1 : 0)));
        return y;
    }
};
TYPED_TEST_SUITE(ReverbChannelTest, Engines);

// The second channel's delays, worked out apart from the block: tap length
// plus or minus 20 sqrt(fs / 44100), truncated.
int expectedDelay(int tuning, double rate, int index, int sign)
{
    const double length = tuning * rate / 44100;
    return int(length + 20.0 * index * sign * std::sqrt(rate / 44100));
}

TYPED_TEST(ReverbChannelTest, TapDelaysAreTheTuningAt44100AndSpreadOnTheSecondChannel)
{
    for (int index : {0, 1}) {
        auto c = this->make(44100, 1, index);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(this->delayOf(*c->m_pComb[i]), kComb[i] + (i % 2 ? -20 : 20) * index) << "comb " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(this->delayOf(*c->m_pAllpass[i]), kAllpass[i] + (i % 2 ? -20 : 20) * index) << "allpass " << i;

        // The first echo leaves comb 0, the shortest; the allpasses pass it
        // on at once.
        const std::vector<double> y = this->impulseResponse(*c, 1300);
        const int first = index == 0 ? 1116 : 1136;
        for (int n = 0; n < first; ++n)
            ASSERT_EQ(y[n], 0.0) << "channel " << index << " sample " << n;
        EXPECT_GT(std::fabs(y[first]), 1e-3);
    }
}

TYPED_TEST(ReverbChannelTest, TapDelaysScaleWithTheRate)
{
    auto left = this->make(48000, 1, 0);
    auto right = this->make(48000, 1, 1);
    EXPECT_NEAR(double(left->m_combLength[0]), 1214.69, 0.005);
    EXPECT_EQ(left->m_pComb[0]->m_size, 1254);
    EXPECT_EQ(this->delayOf(*left->m_pComb[0]), 1214);
    EXPECT_EQ(this->delayOf(*right->m_pComb[0]), 1235);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(this->delayOf(*left->m_pComb[i]), expectedDelay(kComb[i], 48000, 0, 1));
        EXPECT_EQ(this->delayOf(*right->m_pComb[i]), expectedDelay(kComb[i], 48000, 1, i % 2 ? -1 : 1));
    }
}

// The quality engine runs modules at four times the host rate; above
// 176.4 kHz the right channel's spread outgrows the 40 samples a history
// holds beyond its tap's length.
TYPED_TEST(ReverbChannelTest, HistoriesHoldEveryDelayAtTheQualityEnginesRates)
{
    using T = typename TypeParam::Sample;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1, 1);
    for (double rate : {176400.0, 192000.0, 384000.0}) {
        for (int index : {0, 1}) {
            auto c = this->make(rate, 2, index, 5.0f);
            for (int i = 0; i < 12; ++i) {
                const auto& tap = i < 8 ? *c->m_pComb[i] : *c->m_pAllpass[i - 8];
                const int tuning = i < 8 ? kComb[i] : kAllpass[i - 8];
                const int sign = (i < 8 ? i : i - 8) % 2 ? -1 : 1;
                const int want = expectedDelay(tuning, rate, index, sign);
                EXPECT_EQ(this->delayOf(tap), want) << rate << " Hz, channel " << index << ", tap " << i;
                EXPECT_LE(want, tap.m_size);
                if (rate <= 176400) { // the histories keep their size where the spread fits
                    EXPECT_EQ(tap.m_size, int(tuning * rate / 44100 + 30) + 10);
                }
            }
            double peak = 0;
            for (int n = 0; n < int(rate / 4); ++n)
                peak = std::max(peak, std::fabs(double(c->process(T(noise(random))))));
            EXPECT_TRUE(std::isfinite(peak));
            EXPECT_GT(peak, 0.01);
        }
    }
}

TYPED_TEST(ReverbChannelTest, SizeSetsTheFeedbackWithinItsLimits)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        double size, feedback;
    };
    const Case cases[] = {{0, 0.05}, {1, 0.3}, {4, 0.95}, {-3, 0.05}, {std::nan(""), 0.15}};
    for (const Case& k : cases) {
        auto c = this->make(44100, k.size, 0);
        EXPECT_NEAR(double(c->m_feedback), k.feedback, 1e-7) << "size " << k.size;
        EXPECT_EQ(c->m_pComb[3]->m_g, c->m_feedback);
        EXPECT_EQ(c->m_pAllpass[1]->m_k, c->m_feedback * c->m_feedback);
    }
    auto c = this->make(44100, 1, 0);
    c->setFeedback(T(std::numeric_limits<double>::infinity())); // read as 0.5
    EXPECT_NEAR(double(c->m_feedback), 0.5, 1e-7);
}

// Energy of the tail, window by window, against the combs that make it:
// comb i repeats the impulse every d_i samples at g times the level before,
// so its energy falls as g^(2 n / d_i). The allpass chain and the filters are
// short and shape every comb alike.
TYPED_TEST(ReverbChannelTest, ImpulseResponseDecaysAtTheRateTheFeedbackGives)
{
    for (double g : {0.5, 0.8}) {
        auto c = this->make(44100, g / 0.3, 0);
        ASSERT_NEAR(double(c->m_feedback), g, 1e-6);
        const size_t window = 8192;
        const std::vector<double> y = this->impulseResponse(*c, 80000);
        auto model = [&](size_t from) {
            double e = 0;
            for (int i = 0; i < 6; ++i)
                for (size_t n = from; n < from + window; ++n)
                    e += std::pow(g, 2.0 * double(n) / kComb[i]) / kComb[i];
            return e;
        };
        const size_t first = 8000;
        for (size_t later : {24000, 40000, 64000}) {
            if (g == 0.5 && later > 40000)
                continue; // below what float keeps
            const double measured = 10 * std::log10(energy(y, later, window) / energy(y, first, window));
            const double predicted = 10 * std::log10(model(later) / model(first));
            EXPECT_NEAR(measured, predicted, 0.02 * std::fabs(predicted) + 0.3) << "g " << g << " at " << later;
        }
    }
}

// The taps as their difference equations define them, apart from the class:
// a comb c[n] = x[n-d] + g c[n-d] and an allpass
// y[n] = -g x[n] + (1 - g^2) (x[n-d] + g y[n-d]), over a whole signal.
std::vector<double> combOf(const std::vector<double>& x, int d, double g)
{
    std::vector<double> c(x.size());
    for (size_t n = size_t(d); n < x.size(); ++n)
        c[n] = x[n - d] + g * c[n - d];
    return c;
}

std::vector<double> allpassOf(const std::vector<double>& x, int d, double g)
{
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        const double late = n >= size_t(d) ? x[n - d] + g * y[n - d] : 0.0;
        y[n] = -g * x[n] + (1 - g * g) * late;
    }
    return y;
}

// Both paths' impulse responses are their combs' sum through their chain of
// allpasses, sample for sample. The input stage (the 15 kHz low pass, and
// the steady vibrato of the full path) is taken from a twin channel, so what
// is checked is the network after it: a comb or an allpass left out, or one
// of another length or gain, shows at once.
TYPED_TEST(ReverbChannelTest, ImpulseResponseIsTheCombsSumThroughTheAllpassChain)
{
    using T = typename TypeParam::Sample;
    const double tolerance = std::is_same_v<T, float> ? 1e-5 : 1e-12;
    for (double rate : {44100.0, 48000.0}) {
        for (bool plain : {true, false}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << (plain ? "plain" : "full") << " path");
            auto c = this->make(rate, 2, 0);
            auto twin = this->make(rate, 2, 0);
            const double g = double(c->m_feedback);
            const size_t n = size_t(rate / 2);
            std::vector<double> y(n), input(n);
            for (size_t i = 0; i < n; ++i) {
                const T x = T(i == 0 ? 1 : 0);
                y[i] = double(plain ? c->processPlain(x) : c->process(x));
                const T u = twin->m_inputFilter.processSecondOrder(x, 0);
                input[i] = double(plain ? u : twin->m_vibrato.processSteady(u, 0));
            }
            std::vector<double> wanted(n);
            const int combs = plain ? TestFixture::Channel::plainCombsRun : TestFixture::Channel::combsRun;
            for (int k = 0; k < combs; ++k) {
                const std::vector<double> comb = combOf(input, expectedDelay(kComb[k], rate, 0, 1), g);
                for (size_t i = 0; i < n; ++i)
                    wanted[i] += comb[i];
            }
            const int allpasses = plain ? TestFixture::Channel::plainAllpassesRun : TestFixture::Channel::allpassesRun;
            for (int k = 0; k < allpasses; ++k)
                wanted = allpassOf(wanted, expectedDelay(kAllpass[k], rate, 0, 1), g);
            double peak = 0;
            for (double v : wanted)
                peak = std::max(peak, std::fabs(v));
            ASSERT_GT(peak, 0.1);
            for (size_t i = 0; i < n; ++i)
                ASSERT_NEAR(y[i], wanted[i], tolerance * peak) << "sample " << i;
        }
    }
}

TYPED_TEST(ReverbChannelTest, SetFeedbackKeepsTheTailAndPrepareClearsIt)
{
    using T = typename TypeParam::Sample;
    auto c = this->make(44100, 2, 1);
    for (int n = 0; n < 3000; ++n)
        c->process(T(n < 100 ? 0.5 : 0));
    c->setFeedback(T(0.9));
    double tail = 0;
    for (int n = 0; n < 2000; ++n)
        tail += std::fabs(double(c->process(T(0))));
    EXPECT_GT(tail, 0.1);
    EXPECT_EQ(this->delayOf(*c->m_pComb[0]), 1136);

    ASSERT_TRUE(c->prepare(T(44100), T(2), T(1)));
    for (int n = 0; n < 2000; ++n)
        ASSERT_EQ(c->process(T(0)), T(0)) << n;
}

TYPED_TEST(ReverbChannelTest, SilenceAfterSoundDecaysToExactZeros)
{
    using T = typename TypeParam::Sample;
    auto c = this->make(44100, 0, 0);
    for (int n = 0; n < 4000; ++n)
        c->process(T(std::sin(n * 0.05)));
    // the combs' echoes are sparse: wait for a silence longer than the longest comb
    int zeros = 0;
    int n = 0;
    for (; n < 1000000 && zeros < 4000; ++n) {
        const T y = c->process(T(0));
        ASSERT_FALSE(y != T(0) && std::fabs(y) < std::numeric_limits<T>::min()) << "denormal at " << n;
        zeros = y == T(0) ? zeros + 1 : 0;
    }
    ASSERT_EQ(zeros, 4000) << "still ringing after " << n << " samples";
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < c->m_pComb[i]->m_size; ++k)
            ASSERT_EQ(c->m_pComb[i]->m_pOutput[k], T(0));
}

TYPED_TEST(ReverbChannelTest, UnusableRatesAreRefusedAndLeaveTheChannelAsItWas)
{
    using T = typename TypeParam::Sample;
    typename TestFixture::Channel never; // destroyed with no taps

    auto c = this->make(48000, 1, 1);
    const auto* comb = c->m_pComb[0].get();
    for (double rate : {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12}) {
        EXPECT_FALSE(c->prepare(T(rate), T(1), T(0))) << rate;
        EXPECT_EQ(c->m_pComb[0].get(), comb);
        EXPECT_EQ(c->m_sampleRate, T(48000));
        EXPECT_EQ(this->delayOf(*c->m_pComb[0]), 1235);
    }
    // an index other than 0 and 1 is held there
    ASSERT_TRUE(c->prepare(T(44100), T(1), T(std::nan(""))));
    EXPECT_EQ(c->m_spread, T(0));
    ASSERT_TRUE(c->prepare(T(44100), T(1), T(7)));
    EXPECT_EQ(c->m_spread, T(20));
}
// The length curve worked out apart: g = 0.999 ln(1 + L / 3) / ln(1001),
// held in 0.05 .. 0.95.
TYPED_TEST(ReverbChannelTest, ReverbLengthSetsTheFeedbackOnItsLogCurve)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        double ms, feedback;
    };
    const Case cases[] = {{600, 0.7669}, {1200, 0.8667}, {100, 0.5113}, {0, 0.05},
                          {-500, 0.05}, {-1e30, 0.05}, {2200, 0.95}, {3000, 0.95}, {std::nan(""), 0.05}};
    for (const Case& k : cases) {
        auto c = this->make(44100, 1, 1);
        c->setReverbLength(T(k.ms));
        EXPECT_NEAR(double(c->m_feedback), k.feedback, 5e-5) << k.ms << " ms";
        if (k.ms > 0 && k.ms < 2000) {
            EXPECT_NEAR(double(c->m_feedback), 0.999 * std::log(1 + k.ms / 3) / std::log(1001.0), 1e-5);
        }
        EXPECT_EQ(c->m_pComb[2]->m_g, c->m_feedback);
        EXPECT_EQ(c->m_pAllpass[3]->m_k, c->m_feedback * c->m_feedback);
        EXPECT_EQ(this->delayOf(*c->m_pComb[1]), 1168);
        EXPECT_EQ(this->delayOf(*c->m_pAllpass[3]), 205);
    }
}

// The plain path is four combs into two allpasses, no vibrato: the first
// echo is the shortest comb's, and the late tail follows the longest run
// comb (1356 samples), falling 20 log10(g) dB every 1356 samples.
TYPED_TEST(ReverbChannelTest, PlainPathRunsFourCombsAndDecaysAtTheLongestCombsRate)
{
    using T = typename TypeParam::Sample;
    for (double rate : {44100.0, 48000.0}) {
        auto c = std::make_unique<typename TestFixture::Channel>();
        ASSERT_TRUE(c->prepare(T(rate), T(1), T(0)));
        c->setReverbLength(T(1200));
        const size_t n = size_t(rate * 2);
        std::vector<double> y(n);
        for (size_t i = 0; i < n; ++i)
            y[i] = double(c->processPlain(T(i == 0 ? 1 : 0)));
        const int first = int(1116 * rate / 44100);
        for (int i = 0; i < first; ++i)
            ASSERT_EQ(y[i], 0.0) << i;
        EXPECT_GT(std::fabs(y[first]) + std::fabs(y[first + 1]), 1e-3);

        const double g = double(c->m_feedback);
        const double predicted = 20 * std::log10(g) * rate / (1356 * rate / 44100);
        const size_t window = size_t(rate / 4);
        const double measured = 10 * std::log10(energy(y, size_t(rate * 1.5), window) / energy(y, size_t(rate / 2), window));
        EXPECT_NEAR(measured, predicted, 0.1 * std::fabs(predicted)) << rate << " Hz";

        for (int i = 4; i < 8; ++i)
            for (int k = 0; k < c->m_pComb[i]->m_size; ++k)
                ASSERT_EQ(c->m_pComb[i]->m_pInput[k], T(0)) << "comb " << i;
        for (int i = 2; i < 4; ++i)
            for (int k = 0; k < c->m_pAllpass[i]->m_size; ++k)
                ASSERT_EQ(c->m_pAllpass[i]->m_pInput[k], T(0)) << "allpass " << i;
    }
}

TYPED_TEST(ReverbChannelTest, ModulationDepthBuildsTheVibratoOnceAndThenMovesOnlyTheDepth)
{
    using T = typename TypeParam::Sample;
    typename TestFixture::Channel c;
    ASSERT_TRUE(c.prepare(T(44100), T(1), T(0)));
    ASSERT_TRUE(c.setModulationDepth(T(2)));
    EXPECT_EQ(c.m_vibrato.m_length, 1102);
    EXPECT_NEAR(double(c.m_vibrato.m_rate), 1.2, 1e-6);
    EXPECT_NEAR(double(c.m_vibrato.m_depthFactor), 0.0375, 1e-6);
    EXPECT_FALSE(c.m_vibrato.m_tubeMode);

    for (int n = 0; n < 500; ++n)
        c.process(T(std::sin(n * 0.1)));
    const T* line = c.m_vibrato.m_buffer[0].get();
    const T phase = c.m_vibrato.m_phase[0];
    for (double depth : {10.0, 1e6, std::nan("")}) {
        ASSERT_TRUE(c.setModulationDepth(T(depth)));
        EXPECT_NEAR(double(c.m_vibrato.m_depthFactor), std::min(1.0, 0.01875 * (std::isnan(depth) ? 0.5 : depth)), 1e-6);
        EXPECT_EQ(c.m_vibrato.m_buffer[0].get(), line);
        EXPECT_EQ(c.m_vibrato.m_phase[0], phase);
    }

    // a new rate gets a line and a step of its own
    ASSERT_TRUE(c.prepare(T(96000), T(1), T(0)));
    ASSERT_TRUE(c.setModulationDepth(T(4)));
    EXPECT_EQ(c.m_vibrato.m_length, 2400);
    EXPECT_NEAR(double(c.m_vibrato.m_increment), 256 * 1.2 / 96000, 1e-9);
    EXPECT_NEAR(double(c.m_vibrato.m_depthFactor), 0.075, 1e-6);
}
} // namespace
