// The half-band pair against its analytic response: H = (A(z^2) + z^-1 B(z^2))
// / 2 from the allpass sections (a + z^-2) / (1 + a z^-2). Power
// complementary with its mirror and 1/sqrt(2) at a quarter of the rate.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "dsp/resampling/qvxcHalfbandPair.h"
#include "tests/support/qvxInBothBuilds.h"

namespace {

using cplx = std::complex<double>;
const double pi = std::acos(-1.0);
constexpr int N = 2048;   // the slowest pole, sqrt(0.834) per sample, has died out long before

template <typename T>
std::vector<double> impulseResponse(qvxcAllpassCascade<T>& cascade)
{
    std::vector<double> h(N);
    for (int n = 0; n < N; ++n)
        h[size_t(n)] = double(cascade.process(n == 0 ? T(1) : T(0), 0));
    return h;
}

cplx dft(const std::vector<double>& h, double w)
{
    cplx sum = 0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -w * double(n));
    return sum;
}

// One branch as the product of its sections, evaluated at z^2.
template <typename T>
cplx branch(const qvxcAllpassCascade<T>& cascade, double w)
{
    const cplx z2inv = std::polar(1.0, -2.0 * w);
    cplx product = 1;
    for (int i = 0; i < cascade.sectionCount(); ++i) {
        const double a = double(cascade.coefficient(i));
        product *= (a + z2inv) / (1.0 + a * z2inv);
    }
    return product;
}

template <typename T>
cplx analytic(const qvxcHalfbandPair<T>& pair, double w)
{
    return 0.5 * (branch(pair.cascadeA(), w) + std::polar(1.0, -w) * branch(pair.cascadeB(), w));
}

template <typename T>
qvxcAllpassCascade<T> copyOf(const qvxcAllpassCascade<T>& c)
{
    std::vector<T> coefficients;
    for (int i = 0; i < c.sectionCount(); ++i)
        coefficients.push_back(c.coefficient(i));
    return qvxcAllpassCascade<T>(coefficients.data(), int(coefficients.size()));
}

template <typename T>
class HalfbandPairTest : public ::testing::Test {
protected:
    // Rounding of float arithmetic over the impulse response.
    static double tolerance() { return std::is_same_v<T, float> ? 2e-6 : 1e-12; }
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HalfbandPairTest, SampleTypes);

}  // namespace

TYPED_TEST(HalfbandPairTest, CoefficientsAreTheOrderFourTableInTheSampleType)
{
    using T = TypeParam;
    qvxcHalfbandPair<T> pair(4, false);
    ASSERT_EQ(pair.cascadeA().sectionCount(), 2);
    ASSERT_EQ(pair.cascadeB().sectionCount(), 2);
    EXPECT_EQ(pair.cascadeA().coefficient(0), T(0.07986642623635751));
    EXPECT_EQ(pair.cascadeA().coefficient(1), T(0.5453536510711322));
    EXPECT_EQ(pair.cascadeB().coefficient(0), T(0.28382934487410993));
    EXPECT_EQ(pair.cascadeB().coefficient(1), T(0.8344118914807379));
}

TYPED_TEST(HalfbandPairTest, ResponseMatchesTheAllpassFormula)
{
    using T = TypeParam;
    qvxcHalfbandPair<T> pair;
    std::vector<double> h(N);
    for (int n = 0; n < N; ++n)
        h[size_t(n)] = double(pair.process(n == 0 ? T(1) : T(0), 0));
    for (int k = 0; k <= 64; ++k) {
        const double w = pi * k / 64;
        EXPECT_NEAR(std::abs(dft(h, w) - analytic(pair, w)), 0.0, 10 * this->tolerance()) << "w = " << w;
    }
    EXPECT_NEAR(std::abs(dft(h, 0)), 1.0, this->tolerance());
    EXPECT_NEAR(std::abs(dft(h, pi)), 0.0, this->tolerance());
    EXPECT_NEAR(std::abs(dft(h, pi / 2)), 1 / std::sqrt(2.0), this->tolerance());
    EXPECT_NEAR(std::abs(analytic(pair, pi / 2)), 1 / std::sqrt(2.0), 1e-15);
}

TYPED_TEST(HalfbandPairTest, LowPassAndItsMirrorArePowerComplementary)
{
    using T = TypeParam;
    qvxcHalfbandPair<T> pair;
    qvxcAllpassCascade<T> a = copyOf(pair.cascadeA());
    qvxcAllpassCascade<T> b = copyOf(pair.cascadeB());
    const std::vector<double> ha = impulseResponse(a);
    const std::vector<double> hb = impulseResponse(b);
    std::vector<double> low(N), high(N);
    for (int n = 0; n < N; ++n) {
        const double delayedB = n > 0 ? hb[size_t(n - 1)] : 0.0;
        low[size_t(n)] = 0.5 * (ha[size_t(n)] + delayedB);
        high[size_t(n)] = 0.5 * (ha[size_t(n)] - delayedB);
    }
    // The pair's own output is the low branch.
    for (int n = 0; n < 64; ++n)
        EXPECT_NEAR(double(pair.process(n == 0 ? T(1) : T(0), 1)), low[size_t(n)], this->tolerance());

    for (int k = 0; k <= 128; ++k) {
        const double w = pi * k / 128;
        EXPECT_NEAR(std::norm(dft(low, w)) + std::norm(dft(high, w)), 1.0, 10 * this->tolerance()) << "w = " << w;
    }
    // At a quarter of the rate both halves carry half the power.
    EXPECT_NEAR(std::norm(dft(low, pi / 2)), 0.5, this->tolerance());
    EXPECT_NEAR(std::norm(dft(high, pi / 2)), 0.5, this->tolerance());
}

TYPED_TEST(HalfbandPairTest, ChannelsKeepTheirOwnStateAndResetClearsIt)
{
    using T = TypeParam;
    qvxcHalfbandPair<T> pair;
    std::vector<T> first;
    for (int n = 0; n < 32; ++n)
        first.push_back(pair.process(n == 0 ? T(1) : T(0), 0));
    // Channel 1 starts from rest whatever channel 0 did.
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(pair.process(n == 0 ? T(1) : T(0), 1), first[size_t(n)]);
    pair.reset();
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(pair.process(n == 0 ? T(1) : T(0), 0), first[size_t(n)]);
}

TYPED_TEST(HalfbandPairTest, NonFiniteSampleLeavesNoTrace)
{
    using T = TypeParam;
    const T poison[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                        -std::numeric_limits<T>::infinity()};
    for (T bad : poison) {
        qvxcHalfbandPair<T> clean, hit;
        const int at = 500;
        for (int n = 0; n < at + N; ++n) {
            const T x = T(0.5 * std::sin(0.05 * n));
            const T reference = clean.process(x, 0);
            const T y = hit.process(n == at ? bad : x, 0);
            ASSERT_TRUE(std::isfinite(double(y))) << bad << " at " << n;
            // Zeroed histories decay with the slowest pole, sqrt(0.834) per
            // sample: after 400 samples the difference is below 1e-15.
            if (n >= at + 400) {
                ASSERT_NEAR(double(y), double(reference), 1e-6) << bad << " at " << n;
            }
        }
    }
}

// A signal with the flush's edges in it: the smallest normal values (the
// double flush clears the lowest binade too) and the largest finite ones
// while the histories are still empty, then a NaN, an infinity and
// denormal-sized values.
template <typename T>
std::vector<T> edgySignal()
{
    std::vector<T> x(4096);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = T(0.7 * std::sin(0.013 * double(n)) + 0.2 * std::sin(1.9 * double(n)));
    x[900] = std::numeric_limits<T>::quiet_NaN();
    x[1700] = std::numeric_limits<T>::infinity();
    for (size_t n = 2000; n < 2100; ++n)
        x[n] = std::numeric_limits<T>::denorm_min() * T(n - 2000);
    for (size_t n = 0; n < 200; ++n)
        x[n] = std::numeric_limits<T>::min() * T(int(n % 7) - 3) * T(0.75);
    x[200] = std::numeric_limits<T>::max();
    x[201] = -std::numeric_limits<T>::max();
    return x;
}

template <typename T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The block pass against one step at a time, bit for bit: blocks of every
// length from 0 up and odd ones, both channels interleaved by block.
TYPED_TEST(HalfbandPairTest, BlockPassIsTheStepByStepPassBitForBit)
{
    using T = TypeParam;
    qvxcHalfbandPair<T> stepped, blocked;
    const std::vector<T> x = edgySignal<T>();
    size_t at = 0;
    for (int length = 0; at + size_t(length) <= x.size(); length = (length * 3 + 1) % 97) {
        for (int channel = 0; channel < 2; ++channel) {
            std::vector<T> block(x.begin() + long(at), x.begin() + long(at) + length);
            blocked.processBlock(block.data(), length, channel);
            for (int k = 0; k < length; ++k) {
                const T y = stepped.process(x[at + size_t(k)], channel);
                ASSERT_TRUE(sameBits(y, block[size_t(k)])) << "sample " << at + size_t(k) << ", channel " << channel;
            }
        }
        at += size_t(length);
    }
    EXPECT_GT(at, size_t(3000));
}

// The decimating pass, in place as the half-rate stage runs it, against the
// steps and the average of each pair; between blocks a lone step now and
// then moves the pairs to the other phase of the sections. In both builds:
// the wide one runs both branches in one register.
TYPED_TEST(HalfbandPairTest, DecimatingPassIsTheStepsAveragedBitForBit)
{
    using T = TypeParam;
    qvxInBothBuilds([] {
        qvxcHalfbandPair<T> stepped, blocked;
        const std::vector<T> x = edgySignal<T>();
        size_t at = 0;
        for (int pairs = 0; at + size_t(2 * pairs + 1) <= x.size(); pairs = (pairs * 5 + 3) % 61) {
            for (int channel = 0; channel < 2; ++channel) {
                std::vector<T> block(x.begin() + long(at), x.begin() + long(at) + 2 * pairs);
                blocked.decimateBlock(block.data(), block.data(), pairs, channel);
                for (int m = 0; m < pairs; ++m) {
                    const T first = stepped.process(x[at + size_t(2 * m)], channel);
                    const T y = T(0.5) * (first + stepped.process(x[at + size_t(2 * m + 1)], channel));
                    ASSERT_TRUE(sameBits(y, block[size_t(m)])) << "pair at " << at + size_t(2 * m) << ", channel " << channel;
                }
                if (pairs % 3 == 1) {
                    const T lone = x[at + size_t(2 * pairs)];
                    ASSERT_TRUE(sameBits(stepped.process(lone, channel), blocked.process(lone, channel)));
                }
            }
            at += size_t(2 * pairs + 1);
        }
        EXPECT_GT(at, size_t(3000));
    });
}

// The repeating pass against stepping every value twice. It takes a shorter
// way while the histories show a repeated value; a lone step between blocks
// leaves them otherwise, and the pass must then take the long way. In both
// builds: the wide one runs the two sections side by side, the second a
// value behind.
TYPED_TEST(HalfbandPairTest, RepeatingPassIsEveryValueSteppedTwiceBitForBit)
{
    using T = TypeParam;
    const std::vector<T> x = edgySignal<T>();
    qvxInBothBuilds([&x] {
        for (const bool lone : {false, true}) {
            qvxcHalfbandPair<T> stepped, blocked;
            size_t at = 0;
            for (int n = 0; at + size_t(n + 1) <= x.size(); n = (n * 7 + 2) % 53) {
                for (int channel = 0; channel < 2; ++channel) {
                    // The values in the second half of the output, as the half-rate stage holds them.
                    std::vector<T> out(size_t(2 * n) + 1);
                    std::copy(x.begin() + long(at), x.begin() + long(at) + n, out.begin() + (n > 0 ? n - 1 : 0));
                    blocked.repeatBlock(out.data() + (n > 0 ? n - 1 : 0), out.data(), n, channel);
                    for (int m = 0; m < 2 * n; ++m) {
                        const T y = stepped.process(x[at + size_t(m / 2)], channel);
                        ASSERT_TRUE(sameBits(y, out[size_t(m)]))
                            << "value " << at + size_t(m / 2) << ", channel " << channel;
                    }
                    if (lone && n % 4 == 2) {
                        const T v = x[at + size_t(n)];
                        ASSERT_TRUE(sameBits(stepped.process(v, channel), blocked.process(v, channel)));
                    }
                }
                at += size_t(n + 1);
            }
            EXPECT_GT(at, size_t(3000));
        }
    });
}

// Both channels in one pass against a pass per channel, bit for bit, in the
// build the machine runs (the 64-bit wide one shares a register), with a
// decimating and a repeating pair as the half-rate stage holds them: the
// channels get different signals, and a lone step on one channel now and
// then moves only its pairs to the other phase, or leaves only its
// histories without a repeated value, so the repeating pass must take the
// long way for that channel alone.
TYPED_TEST(HalfbandPairTest, StereoPassesAreTheChannelPassesBitForBit)
{
    using T = TypeParam;
    const std::vector<T> x = edgySignal<T>();
    std::vector<T> other(x.rbegin(), x.rend());
    for (T& v : other)
        v *= T(-0.5);
    qvxcHalfbandPair<T> singleDown, bothDown, singleUp, bothUp;
    size_t at = 0;
    for (int n = 0; at + size_t(2 * n + 1) <= x.size(); n = (n * 5 + 3) % 61) {
        const std::vector<T> in[2] = {std::vector<T>(x.begin() + long(at), x.begin() + long(at) + 2 * n),
                                      std::vector<T>(other.begin() + long(at), other.begin() + long(at) + 2 * n)};
        std::vector<T> one[2] = {in[0], in[1]}, two[2] = {in[0], in[1]};
        for (int c = 0; c < 2; ++c)
            singleDown.decimateBlock(one[c].data(), one[c].data(), n, c);
        bothDown.decimateBlockStereo(two[0].data(), two[1].data(), two[0].data(), two[1].data(), n);
        for (int c = 0; c < 2; ++c)
            for (int m = 0; m < n; ++m)
                ASSERT_TRUE(sameBits(one[c][size_t(m)], two[c][size_t(m)])) << "decimated " << at << ", channel " << c;

        // The values in the second half of the output, as the half-rate stage holds them.
        for (int c = 0; c < 2; ++c) {
            one[c].assign(size_t(2 * n) + 1, T(0));
            std::copy(in[c].begin(), in[c].begin() + n, one[c].begin() + (n > 0 ? n - 1 : 0));
            two[c] = one[c];
        }
        const size_t from = n > 0 ? size_t(n - 1) : 0;
        for (int c = 0; c < 2; ++c)
            singleUp.repeatBlock(one[c].data() + from, one[c].data(), n, c);
        bothUp.repeatBlockStereo(two[0].data() + from, two[1].data() + from, two[0].data(), two[1].data(), n);
        for (int c = 0; c < 2; ++c)
            for (int m = 0; m < 2 * n; ++m)
                ASSERT_TRUE(sameBits(one[c][size_t(m)], two[c][size_t(m)])) << "repeated " << at << ", channel " << c;

        if (n % 3 == 1) {
            const int c = (n / 3) % 2;
            const T lone = (c == 0 ? x : other)[at + size_t(2 * n)];
            ASSERT_TRUE(sameBits(singleDown.process(lone, c), bothDown.process(lone, c)));
            if (n % 4 == 1) {
                ASSERT_TRUE(sameBits(singleUp.process(lone, c), bothUp.process(lone, c)));
            }
        }
        at += size_t(2 * n + 1);
    }
    EXPECT_GT(at, size_t(3000));
}
