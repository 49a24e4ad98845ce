// The road's block passes against the plain loops they replace, bit for bit:
// every length from 0 past a few registers (so that the register part and
// the rest both run, alone and together), samples of every kind a block can
// hold (NaN, infinities, zeros of both signs, denormals, the extremes), both
// sample types and, where the processor has it, the wide build.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/core/qvxSampleUtil.h"
#include "engine/core/qvxcBlockPasses.h"
#include "tests/support/qvxInBothBuilds.h"

namespace {

namespace passes = qvxcBlockPasses;

template <typename T>
auto bitsOf(T x)
{
    return std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(x);
}

template <typename T>
::testing::AssertionResult sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " samples against " << b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (bitsOf(a[i]) != bitsOf(b[i]))
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}

template <typename T>
::testing::AssertionResult sameBits(T a, T b)
{
    if (bitsOf(a) == bitsOf(b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " against " << b;
}

// A block of n samples: ordinary values, with the odd ones placed so that
// each length puts some in the register part and some in the rest, and the
// largest magnitude moving about with the length.
template <typename T>
std::vector<T> block(int32_t n, uint32_t seed)
{
    using L = std::numeric_limits<T>;
    const T odd[] = {L::quiet_NaN(), -L::quiet_NaN(), L::infinity(), -L::infinity(), T(0), -T(0),
                     L::denorm_min(), -L::min() / T(2), L::min(), L::max(), -L::max(), T(-0.75)};
    std::vector<T> x(static_cast<size_t>(n));
    uint32_t state = seed * 2654435761u + 1;
    for (int32_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const double u = double(state >> 8) / double(1u << 24) - 0.5;
        x[size_t(i)] = (state >> 30) == 0 ? odd[(state >> 8) % std::size(odd)] : T(u);
    }
    if (n > 0)
        x[size_t(seed % uint32_t(n))] = T(-0.9);
    return x;
}

template <typename T>
T plainPeak(const std::vector<T>& x, T peak)
{
    for (T v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

template <typename T>
void comparePasses()
{
    using L = std::numeric_limits<T>;
    for (int32_t n = 0; n <= 40; ++n) {
        for (T start : {T(0), T(0.5), T(2), L::quiet_NaN()}) {
            SCOPED_TRACE(::testing::Message() << n << " samples, starting peak " << start);
            const std::vector<T> x = block<T>(n, uint32_t(n) + 17 + uint32_t(start == T(0.5)));
            const std::vector<T> finite = [&] {
                // The road's own blocks after the host entry: no NaN, no infinity.
                std::vector<T> f = x;
                for (T& v : f)
                    v = std::isfinite(v) ? v : T(0.25);
                return f;
            }();
            // The peak early, then NaN in every lane: the lanes must keep
            // their peaks past a NaN.
            const std::vector<T> nanAfterPeak = [&] {
                std::vector<T> f(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i)
                    f[size_t(i)] = i == 0 ? T(0.9) : i % 4 == 0 ? L::quiet_NaN() : T(0.1);
                return f;
            }();
            const T gain = T(1.2345678);
            for (const std::vector<T>* in : {&x, &finite, &nanAfterPeak}) {
                EXPECT_TRUE(sameBits(passes::peakOf(in->data(), n, start), plainPeak(*in, start)));

                std::vector<T> scaled = *in, plain = *in;
                passes::scale(scaled.data(), n, gain);
                for (T& v : plain)
                    v *= gain;
                EXPECT_TRUE(sameBits(scaled, plain)) << "scale";

                std::vector<T> after = *in;
                EXPECT_TRUE(sameBits(passes::scaleAndPeak(after.data(), n, gain, start), plainPeak(plain, start)));
                EXPECT_TRUE(sameBits(after, plain)) << "scaleAndPeak";

                std::vector<T> before = *in;
                EXPECT_TRUE(sameBits(passes::peakAndScale(before.data(), n, gain, start), plainPeak(*in, start)));
                EXPECT_TRUE(sameBits(before, plain)) << "peakAndScale";

                // What is added is the road's own noise, always finite: of
                // two NaNs a sum keeps either's payload, as the compiler orders it.
                const std::vector<T> noise = finite;
                std::vector<T> sum = *in, plainSum = *in;
                passes::addSamples(sum.data(), noise.data(), n);
                for (int32_t i = 0; i < n; ++i)
                    plainSum[size_t(i)] += noise[size_t(i)];
                EXPECT_TRUE(sameBits(sum, plainSum)) << "addSamples";

                std::vector<T> mono = *in, plainMono = *in;
                passes::mixToHalfSum(mono.data(), noise.data(), n);
                for (int32_t i = 0; i < n; ++i)
                    plainMono[size_t(i)] = (plainMono[size_t(i)] + noise[size_t(i)]) * T(0.5);
                EXPECT_TRUE(sameBits(mono, plainMono)) << "mixToHalfSum";
            }

            const std::vector<float> host = block<float>(n, uint32_t(n) + 3);
            std::vector<T> taken(static_cast<size_t>(n)), plainTaken(taken);
            passes::takeHostSamples(taken.data(), host.data(), n);
            for (int32_t i = 0; i < n; ++i)
                plainTaken[size_t(i)] = T(qvxFlushDenormal(host[size_t(i)]));
            EXPECT_TRUE(sameBits(taken, plainTaken)) << "takeHostSamples";

            std::vector<float> given(static_cast<size_t>(n)), plainGiven(given);
            passes::giveHostSamples(given.data(), x.data(), n);
            for (int32_t i = 0; i < n; ++i)
                plainGiven[size_t(i)] = float(x[size_t(i)]);
            EXPECT_TRUE(sameBits(given, plainGiven)) << "giveHostSamples";
        }
    }
}

} // namespace

TEST(BlockPasses, AreThePlainLoopsBitForBit)
{
    qvxInBothBuilds([] {
        comparePasses<double>();
        comparePasses<float>();
    });
}
