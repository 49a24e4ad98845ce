// qvxcConvolver: what preparation makes of an impulse (levelling, trimming,
// resampling, the frame limit, refused files) and the convolution itself,
// direct and split, against a plain double-precision sum over the prepared
// taps, in blocks of any length, with no allocation on the audio path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dsp/convolver/qvxcConvolver.h"
#include "base/message/qvxMessage.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"
#include "tests/support/qvxAllocationCounter.h"
#include "tests/support/qvxInBothBuilds.h"
#include "tests/support/qvxTestSupport.h"

namespace {

constexpr float kSilenceDb = -3.4028235e38f;

std::vector<std::string>& messages()
{
    static std::vector<std::string> m;
    return m;
}
int32_t record(int32_t flags, const char* text, const char*, bool, wxWindow*)
{
    messages().push_back(text ? text : "");
    return qvxMessageDefaultAnswer(flags);
}

// Interleaved float frames to a 32-bit float WAVE file.
void writeWave(const std::string& path, const std::vector<float>& interleaved, int channels, int rate)
{
    qvxmmFileHandling f(wxString::FromUTF8(path), qvxmmFileHandling::MODE_RIFF, true);
    ASSERT_TRUE(f.isOpen());
    ASSERT_TRUE(f.writeWave(interleaved.data(), int(interleaved.size()) / channels, channels, rate));
}

std::vector<double> noise(size_t n, unsigned seed, double scale = 1.0)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> d(-scale, scale);
    std::vector<double> v(n);
    for (double& x : v)
        x = d(g);
    return v;
}

// A decaying noise impulse, so trimming keeps it whole at -48 dB.
std::vector<float> impulse(size_t n, unsigned seed)
{
    std::vector<double> r = noise(n, seed);
    std::vector<float> h(n);
    for (size_t i = 0; i < n; ++i)
        h[i] = float(r[i] * std::exp(-3.0 * double(i) / double(n)) * 0.5 + (i == 0 ? 0.6 : 0.0));
    return h;
}

template <typename T, int Q>
std::vector<double> reference(const qvxcConvolver<T, Q>& c, int channel, const std::vector<double>& x)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n) {
        double s = 0;
        for (int k = 0; k < c.length() && size_t(k) <= n; ++k)
            s += double(c.tap(channel, k)) * double(T(x[n - size_t(k)]));
        y[n] = s;
    }
    return y;
}

template <typename T, int Q>
std::vector<double> run(qvxcConvolver<T, Q>& c, int channel, const std::vector<double>& x, int block)
{
    std::vector<T> buf(x.begin(), x.end());
    for (size_t at = 0; at < buf.size(); at += size_t(block))
        c.process(buf.data() + at, int(std::min(buf.size() - at, size_t(block))), channel);
    return std::vector<double>(buf.begin(), buf.end());
}

template <typename P>
class Convolver : public ::testing::Test {
protected:
    using T = typename P::first_type;
    static constexpr int Q = std::is_same_v<T, float> ? 0 : 1;
    using Conv = qvxcConvolver<T, Q>;
    // Of the peak: the split's FFT rounding in float, summation order in double.
    static constexpr double kTolerance = std::is_same_v<T, float> ? 1e-5 : 1e-12;

    void SetUp() override
    {
        messages().clear();
        qvxMessageSetPresenter(&record);
    }
    qvxTest::TempDir dir;
};
using Types = ::testing::Types<std::pair<float, int>, std::pair<double, int>>;
TYPED_TEST_SUITE(Convolver, Types);

// Levelling by (sum|h| + |sum h|) / 2: the larger of the positive and the
// negative area becomes 1.
TYPED_TEST(Convolver, LevelsTheLargerAreaToOne)
{
    using T = typename TestFixture::T;
    struct Case {
        std::vector<T> h;
        double divisor;
    };
    const Case cases[] = {
        {{T(0.5), 0, 0, T(1e-9)}, 0.5 + 1e-9},            // a spike of 0.5 becomes 1
        {{T(1), T(1), T(-1.5), T(-1.5)}, 3.0},             // +2 and -3: divided by 3
        {{T(-0.25), T(0.1), T(-0.25)}, 0.5},               // negative area wins
        {{T(0), T(0), T(0)}, 0.0},                         // silence: no taps at all
    };
    for (const Case& c : cases) {
        typename TestFixture::Conv conv;
        conv.prepareImpulse(c.h.data(), int(c.h.size()), 1, 44100, 44100, kSilenceDb);
        if (c.divisor == 0) {
            EXPECT_EQ(conv.length(), 0);
            continue;
        }
        ASSERT_EQ(conv.length(), int(c.h.size()));
        for (int i = 0; i < conv.length(); ++i)
            EXPECT_NEAR(double(conv.tap(0, i)), double(c.h[size_t(i)]) / c.divisor, 1e-6) << i;
    }
}

// The same span is cut from both channels: 200 quiet samples ahead, 1000
// behind; a single loud sample is no impulse.
TYPED_TEST(Convolver, TrimsQuietHeadAndTailTogether)
{
    using T = typename TestFixture::T;
    std::vector<T> h(2 * (200 + 300 + 1000), T(0));
    for (int i = 0; i < 200; ++i)
        h[size_t(2 * i)] = T(0.01);                     // below -32 dB (0.0248)
    h[2 * 200] = T(0.9);                                // left starts the span
    h[2 * 499 + 1] = T(-0.5);                           // right ends it
    typename TestFixture::Conv conv;
    conv.prepareImpulse(h.data(), 1500, 2, 48000, 48000, -32.0f);
    ASSERT_EQ(conv.length(), 300);
    EXPECT_NEAR(double(conv.tap(0, 0)), 1.0, 1e-6);
    EXPECT_NEAR(double(conv.tap(1, 299)), -1.0, 1e-6);

    std::vector<T> single(100, T(0));
    single[50] = T(1);
    conv.prepareImpulse(single.data(), 100, 1, 48000, 48000, -32.0f);
    EXPECT_EQ(conv.length(), 0);
    // -48 dB keeps what -32 dB trims.
    conv.prepareImpulse(h.data(), 1500, 2, 48000, 48000, -48.0f);
    EXPECT_EQ(conv.length(), 500);
}

TYPED_TEST(Convolver, FilesAreResampledCutAndRefused)
{
    using Conv = typename TestFixture::Conv;
    const std::string mono = this->dir.file("mono.wav");
    std::vector<float> h = impulse(1000, 7);
    writeWave(mono, h, 1, 44100);
    {
        Conv same(wxString::FromUTF8(mono), 44100, -48.0f);
        EXPECT_EQ(same.length(), 1000);
        Conv up(wxString::FromUTF8(mono), 48000, -48.0f);
        EXPECT_EQ(up.length(), int(1000 * 48000.0 / 44100.0));
        // A mono file feeds both channels.
        for (int i = 0; i < up.length(); i += 97)
            EXPECT_EQ(up.tap(0, i), up.tap(1, i));
    }

    // 150000 frames, loud at both ends: only the first 100000 are read.
    std::vector<float> longer(150000, 0.0f);
    longer[0] = 0.9f;
    longer[99999] = 0.5f;
    longer[149999] = 0.9f;
    const std::string longPath = this->dir.file("long.wav");
    writeWave(longPath, longer, 1, 44100);
    EXPECT_EQ(Conv(wxString::FromUTF8(longPath), 44100, -32.0f).length(), 100000);
    EXPECT_TRUE(messages().empty());

    // Three channels, written by sox; a missing file; a folder.
    const std::string three = this->dir.file("three.wav");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 3 -b 16 '" + three + "' synth 0.05 sine 300 >/dev/null 2>&1").c_str()), 0);
    for (const std::string& bad : {three, this->dir.file("missing.wav"), this->dir.path()}) {
        messages().clear();
        Conv refused(wxString::FromUTF8(bad), 44100, -32.0f);
        EXPECT_EQ(refused.length(), 0) << bad;
        EXPECT_EQ(messages().size(), 1u) << bad << ": " << (messages().empty() ? "" : messages()[0]);
    }
}

// Direct (short) and partitioned (long) impulses against the plain sum, for
// periods of every kind, called with whole periods and with ragged counts
// around them: the output has no latency whatever the calls, and re-preparing
// the same object for another period starts it afresh.
TYPED_TEST(Convolver, MatchesTheDirectSumForAnyPeriod)
{
    using T = typename TestFixture::T;
    struct Case {
        int taps;
        std::vector<int> periods;
    };
    // 60: direct; 200: the head alone (shorter than some periods); 5000: head
    // and tails; 20000 at a period of 32: every tail level up to the longest
    // partitions.
    const Case cases[] = {
        {60, {1, 128}},
        {200, {1, 33, 64, 100, 512}},
        {5000, {1, 32, 63, 128, 441, 1024, 2048}},
        {20000, {32, 256}},
    };
    for (const Case& k : cases) {
        const int taps = k.taps;
        std::vector<float> l = impulse(size_t(taps), 11), r = impulse(size_t(taps), 12);
        std::vector<T> samples;
        for (int i = 0; i < taps; ++i) {
            samples.push_back(T(l[size_t(i)]));
            samples.push_back(T(r[size_t(i)]));
        }
        const std::vector<double> x = noise(size_t(taps) + 4000, 3);
        typename TestFixture::Conv conv;
        conv.prepareImpulse(samples.data(), taps, 2, 44100, 44100, -48.0f);
        ASSERT_EQ(conv.length(), taps);
        EXPECT_EQ(conv.isSplit(), taps > TestFixture::Conv::kSplitAbove);
        const std::vector<double> want[2] = {reference(conv, 0, x), reference(conv, 1, x)};
        for (int period : k.periods) {
            // Whole periods, then counts that wander off the period's grid.
            const std::vector<int> whole = {period};
            const std::vector<int> ragged = {period, 1, std::max(1, period - 1), 2 * period + 3, period};
            for (const std::vector<int>* calls : {&whole, &ragged}) {
                conv.prepareImpulse(samples.data(), taps, 2, 44100, 44100, -48.0f, period);
                for (int c = 0; c < 2; ++c) {
                    std::vector<T> buf(x.begin(), x.end());
                    const long before = g_allocations.load();
                    size_t at = 0;
                    for (size_t call = 0; at < buf.size(); ++call) {
                        const size_t n = std::min(buf.size() - at, size_t((*calls)[call % calls->size()]));
                        conv.process(buf.data() + at, int(n), c);
                        at += n;
                    }
                    EXPECT_EQ(g_allocations.load(), before) << "process allocated";
                    double peak = 0, err = 0;
                    for (size_t n = 0; n < x.size(); ++n) {
                        peak = std::max(peak, std::fabs(want[c][n]));
                        err = std::max(err, std::fabs(double(buf[n]) - want[c][n]));
                    }
                    EXPECT_LE(err, TestFixture::kTolerance * peak)
                        << taps << " taps, period " << period << (calls == &ragged ? ", ragged" : "") << ", channel " << c;
                }
            }
        }
    }
}

// Both channels in one call (their output shelf side by side in one
// register) give each channel the samples of its own call, to the bit, in
// both builds, direct and split, in calls on and off the period's grid.
TYPED_TEST(Convolver, BothChannelsInOneCallGiveEachChannelsOwnSamples)
{
    using T = typename TestFixture::T;
    for (int taps : {60, 5000}) {
        SCOPED_TRACE(taps);
        std::vector<float> l = impulse(size_t(taps), 21), r = impulse(size_t(taps), 22);
        std::vector<T> samples;
        for (int i = 0; i < taps; ++i) {
            samples.push_back(T(l[size_t(i)]));
            samples.push_back(T(r[size_t(i)]));
        }
        const std::vector<double> x[2] = {noise(9000, 4), noise(9000, 5)};
        const int calls[] = {256, 1, 255, 515, 256, 64};
        qvxInBothBuilds([&] {
            typename TestFixture::Conv apart, together;
            apart.prepareImpulse(samples.data(), taps, 2, 44100, 44100, -48.0f, 256);
            together.prepareImpulse(samples.data(), taps, 2, 44100, 44100, -48.0f, 256);
            std::vector<T> one[2], two[2];
            for (int c = 0; c < 2; ++c)
                one[c] = two[c] = std::vector<T>(x[c].begin(), x[c].end());
            const long before = g_allocations.load();
            size_t at = 0;
            for (size_t call = 0; at < one[0].size(); ++call) {
                const int n = int(std::min(one[0].size() - at, size_t(calls[call % std::size(calls)])));
                apart.process(one[0].data() + at, n, 0);
                apart.process(one[1].data() + at, n, 1);
                together.process(two[0].data() + at, two[1].data() + at, n);
                at += size_t(n);
            }
            EXPECT_EQ(g_allocations.load(), before) << "process allocated";
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(two[c], one[c]) << "channel " << c;
        });
    }
}

// A mono impulse, which both channels' partitions read once, then a stereo
// one and a mono one again in the same convolver: every load convolves each
// channel as the plain sum over its own taps does.
TYPED_TEST(Convolver, MonoAndStereoImpulsesInTurnEachGiveTheDirectSum)
{
    using T = typename TestFixture::T;
    const int taps = 5000;
    const std::vector<float> l = impulse(size_t(taps), 31), r = impulse(size_t(taps), 32);
    std::vector<T> mono(l.begin(), l.end()), stereo;
    for (int i = 0; i < taps; ++i) {
        stereo.push_back(T(l[size_t(i)]));
        stereo.push_back(T(r[size_t(i)]));
    }
    const std::vector<double> x = noise(size_t(taps) + 3000, 7);
    typename TestFixture::Conv conv;
    for (const int channels : {1, 2, 1}) {
        conv.prepareImpulse(channels == 1 ? mono.data() : stereo.data(), taps, channels, 44100, 44100, -48.0f, 64);
        ASSERT_TRUE(conv.isSplit());
        for (int c = 0; c < 2; ++c) {
            const std::vector<double> want = reference(conv, c, x);
            const std::vector<double> got = run(conv, c, x, 64);
            double peak = 0, err = 0;
            for (size_t n = 0; n < x.size(); ++n) {
                peak = std::max(peak, std::fabs(want[n]));
                err = std::max(err, std::fabs(got[n] - want[n]));
            }
            EXPECT_LE(err, TestFixture::kTolerance * peak) << channels << " channels, channel " << c;
        }
    }
}

// The first partition follows the period (within the partitioned range), and
// rest() forgets the input as a fresh preparation does.
TYPED_TEST(Convolver, FirstPartitionFollowsThePeriodAndRestForgets)
{
    using T = typename TestFixture::T;
    using Conv = typename TestFixture::Conv;
    const std::vector<float> h = impulse(3000, 5);
    const std::vector<T> samples(h.begin(), h.end());
    Conv conv;
    for (int period : {1, 32, 100, 512, 4096, 100000}) {
        conv.prepareImpulse(samples.data(), 3000, 1, 48000, 48000, -48.0f, period);
        EXPECT_EQ(conv.block(), std::clamp(period, 32, 8192)) << period;
    }
    conv.prepareImpulse(samples.data(), 3000, 1, 48000, 48000, -48.0f, 256);
    const std::vector<double> x = noise(2048, 8);
    std::vector<T> fresh(x.begin(), x.end()), again = fresh, junk(700, T(0.7));
    conv.process(fresh.data(), int(fresh.size()), 0);
    conv.process(junk.data(), 300, 0);   // off the grid, then
    conv.rest();
    conv.process(again.data(), int(again.size()), 0);
    EXPECT_EQ(again, fresh);
}

// Planned for a period longer than the calls that come (the owner planned
// before it saw a block), with the shortest period named: the calls play
// through the plan for the shortest from the first call; a change to calls
// of the planned period switches once its plan, fed beside, has settled, and
// back. Every sample is the plain sum's, so no switch steps or loses a
// sample; calls that fit the planned period from the start give the one
// plan's samples to the bit.
TYPED_TEST(Convolver, ShortCallsPlayTheirOwnPlanAndSwitchWithoutAStep)
{
    using T = typename TestFixture::T;
    using Conv = typename TestFixture::Conv;
    const int taps = 5000, period = 1024;
    std::vector<float> l = impulse(size_t(taps), 31), r = impulse(size_t(taps), 32);
    std::vector<T> samples;
    for (int i = 0; i < taps; ++i) {
        samples.push_back(T(l[size_t(i)]));
        samples.push_back(T(r[size_t(i)]));
    }
    const int settle = taps + 4 * period;
    struct Phase {
        int samples;
        std::vector<int> calls;
        int blockAtEnd;   // the playing plan's block after the phase
    };
    const Phase phases[] = {
        {8000, {32}, 32},
        {settle + 3000, {1024}, 1024},
        {settle + 3000, {32, 1, 100}, 32},
        {2 * period, {1024}, 32},   // too short a while to switch
        {2000, {64}, 32},
    };
    int length = 0;
    for (const Phase& ph : phases)
        length += ph.samples;
    const std::vector<double> x = noise(size_t(length), 33);
    Conv conv;
    conv.prepareImpulse(samples.data(), taps, 2, 44100, 44100, -48.0f, period, 32);
    ASSERT_EQ(conv.block(), period);
    ASSERT_EQ(conv.shortBlock(), 32);
    const std::vector<double> want[2] = {reference(conv, 0, x), reference(conv, 1, x)};
    std::vector<T> buf[2] = {std::vector<T>(x.begin(), x.end()), std::vector<T>(x.begin(), x.end())};
    const long before = g_allocations.load();
    size_t at = 0;
    for (const Phase& ph : phases) {
        const size_t end = at + size_t(ph.samples);
        for (size_t call = 0; at < end; ++call) {
            const int n = int(std::min(end - at, size_t(ph.calls[call % ph.calls.size()])));
            conv.process(buf[0].data() + at, n, 0);
            conv.process(buf[1].data() + at, n, 1);
            at += size_t(n);
        }
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(conv.playingBlock(c), ph.blockAtEnd) << "calls from " << ph.calls[0] << ", channel " << c;
    }
    EXPECT_EQ(g_allocations.load(), before) << "process allocated";
    for (int c = 0; c < 2; ++c) {
        double peak = 0, err = 0;
        for (size_t n = 0; n < x.size(); ++n) {
            peak = std::max(peak, std::fabs(want[c][n]));
            err = std::max(err, std::fabs(double(buf[c][n]) - want[c][n]));
        }
        EXPECT_LE(err, TestFixture::kTolerance * peak) << "channel " << c;
    }

    // Calls of the planned period from the start: the one plan's samples.
    Conv one, two;
    one.prepareImpulse(samples.data(), taps, 2, 44100, 44100, -48.0f, period);
    two.prepareImpulse(samples.data(), taps, 2, 44100, 44100, -48.0f, period, 32);
    std::vector<T> a[2] = {buf[0], buf[1]}, b[2] = {a[0], a[1]};
    for (size_t k = 0; k < a[0].size(); k += period) {
        const int n = int(std::min(a[0].size() - k, size_t(period)));
        one.process(a[0].data() + k, a[1].data() + k, n);
        two.process(b[0].data() + k, b[1].data() + k, n);
    }
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(two.playingBlock(0), period);
    // A rest empties both plans: the next call picks at once.
    two.rest();
    std::vector<T> z(32, T(0));
    two.process(z.data(), 32, 0);
    EXPECT_EQ(two.playingBlock(0), 32);
    EXPECT_EQ(two.playingBlock(1), period);
}

}  // namespace
