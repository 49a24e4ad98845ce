// The resampler's lane-parallel paths (both channels at once, the sections of
// a cascade side by side) against a plain sample-by-sample rendering of the
// same arithmetic: the results must be the same bit for bit, in the baseline
// build and in the AVX2 build, for one channel and two, in blocks of every
// length from 1 up and of odd lengths, with the state carried between calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/core/qvxSampleUtil.h"
#include "dsp/resampling/qvxcOversampler.h"
#include "tests/support/qvxGolden.h"
#include "tests/support/qvxInBothBuilds.h"

namespace {

// One section by its definition, histories shifted every sample.
struct PlainSection {
    double x[9] = {}, y[9] = {};
    double step(double v)
    {
        for (int i = 0; i < 8; ++i) {
            x[i] = x[i + 1];
            y[i] = y[i + 1];
        }
        x[8] = v / qvxcOversamplerSection::GAIN;
        double s = (x[0] + x[8]) + 8.0 * (x[1] + x[7]) + 28.0 * (x[2] + x[6]) + 56.0 * (x[3] + x[5]) + 70.0 * x[4];
        for (int i = 0; i < 8; ++i)
            s += qvxcOversamplerSection::FEEDBACK[i] * y[i];
        y[8] = qvxFlushDenormal(s);
        return y[8];
    }
};

template <typename T>
struct PlainChannel {
    double last = 0;
    PlainSection up[2], down[2];

    // n host samples in x become 4n.
    void upsample(T* x, int32_t n)
    {
        std::vector<T> in(x, x + n);
        double c = last;
        for (int32_t k = 0; k < n; ++k) {
            const double d = double(in[size_t(k)]);
            const T raised[4] = {T((3.0 * c + d) / 4.0), T((c + d) / 2.0), T((c + 3.0 * d) / 4.0), in[size_t(k)]};
            for (int i = 0; i < 4; ++i)
                x[4 * k + i] = T(up[1].step(up[0].step(double(raised[i]))));
            c = d;
        }
        last = c;
    }
    // 4n samples in x become n.
    void downsample(T* x, int32_t n)
    {
        for (int32_t k = 0; k < 4 * n; ++k)
            x[k] = T(down[1].step(down[0].step(double(x[k]))));
        for (int32_t k = 0; k < n; ++k)
            x[k] = T(0.25) * (x[4 * k] + x[4 * k + 1] + x[4 * k + 2] + x[4 * k + 3]);
    }
};

// Every length up to past two chunks of the paired loop (their edges lie at
// multiples of 2 and 16 host samples), then odd lengths and the lengths
// around powers of two up to the largest host block tested.
std::vector<int32_t> blockLengths()
{
    std::vector<int32_t> lengths;
    for (int32_t n = 1; n <= 40; ++n)
        lengths.push_back(n);
    for (int32_t n : {63, 64, 65, 97, 127, 128, 129, 255, 256, 257, 333, 511, 512, 513, 1023, 1024, 1025, 2047, 2048})
        lengths.push_back(n);
    return lengths;
}

// The host input of a block, and what the chain hands back at four times the
// rate: a signal of its own, with the values the recursions must flush (a
// NaN, infinities) and, in some blocks, a burst near the bottom of the
// doubles' range followed by silence.
template <typename T>
void fillBlock(qvxGolden::Noise& noise, T* host, int32_t n, std::vector<T>& chain, int32_t block)
{
    for (int32_t i = 0; i < n; ++i)
        host[i] = T(0.8 * noise.next());
    chain.resize(size_t(4 * n));
    const bool quiet = block % 7 == 3;
    for (int32_t i = 0; i < 4 * n; ++i)
        chain[size_t(i)] = T(quiet ? (i < 8 ? 1e-305 * noise.next() : 0.0) : 0.6 * noise.next());
    if (block % 11 == 5) {
        chain[size_t(4 * n / 2)] = T(NAN);
        chain[size_t(4 * n - 1)] = T(INFINITY);
        chain[0] = T(-INFINITY);
    }
}

template <typename T>
::testing::AssertionResult sameBits(const T* a, const T* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(a[i]) !=
            std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(b[i]))
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}

// Runs every block length in turn through the resampler and the plain
// rendering, channels 0 and 1 together (stereo) or channel 0 alone (mono),
// and compares what goes up and what comes down.
template <typename T, int Q>
void compareWithPlain(bool stereo)
{
    qvxcOversampler<T, Q> o;
    PlainChannel<T> plain[2];
    qvxGolden::Noise noise(7);
    int32_t block = 0;
    for (int32_t n : blockLengths()) {
        SCOPED_TRACE(::testing::Message() << "block " << block << " of " << n << " samples");
        const int channels = stereo ? 2 : 1;
        std::vector<T> x[2], ref[2], chain[2];
        for (int c = 0; c < channels; ++c) {
            x[c].resize(size_t(4 * n));
            fillBlock(noise, x[c].data(), n, chain[c], block);
            ref[c] = x[c];
            plain[c].upsample(ref[c].data(), n);
        }
        if (stereo)
            o.upsample(x[0].data(), x[1].data(), n);
        else
            o.upsample(x[0].data(), n, 0);
        for (int c = 0; c < channels; ++c) {
            ASSERT_TRUE(sameBits(x[c].data(), ref[c].data(), 4 * n)) << "up, channel " << c;
            x[c] = ref[c] = chain[c];
            plain[c].downsample(ref[c].data(), n);
        }
        if (stereo)
            o.downsample(x[0].data(), x[1].data(), n);
        else
            o.downsample(x[0].data(), n, 0);
        for (int c = 0; c < channels; ++c)
            ASSERT_TRUE(sameBits(x[c].data(), ref[c].data(), n)) << "down, channel " << c;
        ++block;
    }
}

} // namespace

TEST(OversamplerLanes, StereoIsThePlainCascadeBitForBit)
{
    qvxInBothBuilds([] {
        compareWithPlain<double, 1>(true);
        compareWithPlain<float, 0>(true);
    });
}

TEST(OversamplerLanes, MonoIsThePlainCascadeBitForBit)
{
    qvxInBothBuilds([] {
        compareWithPlain<double, 1>(false);
        compareWithPlain<float, 0>(false);
    });
}

// The engine moves between the two-channel call and the per-channel one when
// its channel count changes: either continues the other's state.
TEST(OversamplerLanes, StereoAndPerChannelCallsShareTheirState)
{
    qvxInBothBuilds([] {
        qvxcOversampler<double, 1> a, b;
        qvxGolden::Noise noise(3);
        for (int32_t block = 0; block < 12; ++block) {
            const int32_t n = 37 + 16 * block;
            std::vector<double> x[2], y[2], chain[2];
            for (int c = 0; c < 2; ++c) {
                x[c].resize(size_t(4 * n));
                fillBlock(noise, x[c].data(), n, chain[c], block);
                y[c] = x[c];
            }
            const bool together = block % 3 != 1;
            if (together)
                a.upsample(x[0].data(), x[1].data(), n);
            else
                for (int c = 0; c < 2; ++c)
                    a.upsample(x[c].data(), n, c);
            for (int c = 0; c < 2; ++c)
                b.upsample(y[c].data(), n, c);
            for (int c = 0; c < 2; ++c) {
                ASSERT_TRUE(sameBits(x[c].data(), y[c].data(), 4 * n)) << "block " << block << ", channel " << c;
                x[c] = y[c] = chain[c];
            }
            if (together)
                a.downsample(x[0].data(), x[1].data(), n);
            else
                for (int c = 0; c < 2; ++c)
                    a.downsample(x[c].data(), n, c);
            for (int c = 0; c < 2; ++c)
                b.downsample(y[c].data(), n, c);
            for (int c = 0; c < 2; ++c)
                ASSERT_TRUE(sameBits(x[c].data(), y[c].data(), n)) << "block " << block << ", channel " << c;
        }
    });
}

// A level of 1e-306 from silence: each step's feed-forward sum of it is a
// normal number below the flush's bound of 2^-1021, so every output of the
// first sections is flushed, the recursions never start and all that comes
// out is +0, in one channel and two, up and down.
TEST(OversamplerLanes, OutputsBelowTheFlushBoundStaySilent)
{
    qvxInBothBuilds([] {
        for (bool stereo : {false, true}) {
            SCOPED_TRACE(stereo ? "stereo" : "mono");
            qvxcOversampler<double, 1> o;
            const int32_t n = 256;
            std::vector<double> x[2];
            for (int32_t block = 0; block < 4; ++block) {
                for (std::vector<double>& v : x)
                    v.assign(size_t(4 * n), 1e-306);
                if (stereo)
                    o.upsample(x[0].data(), x[1].data(), n);
                else
                    o.upsample(x[0].data(), n, 0);
                for (std::vector<double>& v : x)
                    std::fill(v.begin(), v.end(), -1e-306);
                if (stereo)
                    o.downsample(x[0].data(), x[1].data(), n);
                else
                    o.downsample(x[0].data(), n, 0);
                for (int c = 0; c < (stereo ? 2 : 1); ++c)
                    for (int32_t i = 0; i < n; ++i)
                        ASSERT_EQ(std::bit_cast<uint64_t>(x[c][size_t(i)]), 0u) << "block " << block << ", sample " << i;
            }
        }
    });
}
