/*
 * Checks a plain delay line and a tap that runs either as a comb or as an all-pass, mostly by
 * sending in a single 1 and counting the calls until it comes out. Delays the line cannot provide
 * are clamped; changing the delay keeps the stored samples, while setting the length clears them.
 * The tap has an input and an output history. Its gains are public members that the tests set
 * before the first step, since the impulse returns as exactly 1 only when the feedback is off.
 */
#include "dsp/filters/qvxcAllpass.h"
#include "dsp/filters/qvxcDelayline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <typename T>
class DelayTest : public ::testing::Test
{
public:
    static constexpr int Q = sizeof(T) == 8 ? 1 : 0;
    using Line = qvxcDelayline<T, Q>;
    using Tap = qvxcAllpass<T, Q>;
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(DelayTest, SampleTypes);

// The delay in samples an impulse comes out with, or -1.
template <typename Step>
int impulseDelay(Step step, int limit)
{
    // The index of the call that returns exactly 1 is the delay; a scaled impulse would not be
    // recognised.
    for (int n = 0; n < limit; ++n)
        if (step(n == 0 ? 1 : 0) == 1)
            return n;
    return -1;
}

TYPED_TEST(DelayTest, LineDelaysByItsLengthOrTheClampedDelay)
{
    using T = TypeParam;
    typename TestFixture::Line negative(-100), positive(100);
    EXPECT_EQ(negative.m_length, 100);
    EXPECT_EQ(impulseDelay([&](T x) { return negative.process(x); }, 500), 100);
    EXPECT_EQ(impulseDelay([&](T x) { return positive.process(x); }, 500), 100);

    // Zero and negative delays become 1, and delays over the length become the length: 55 on a
    // line of 50 gives 50.
    const struct { int length, delay, expected; } cases[] = {
        {50, 0, 1}, {50, 1, 1}, {50, 37, 37}, {50, 50, 50}, {50, 55, 50}, {50, -3, 1}, {2, 1, 1}, {2, 9, 2},
    };
    for (auto c : cases) {
        typename TestFixture::Line line(c.length);
        for (int n = 0; n < 13; ++n) // the write position away from 0
            line.process(T(0));
        // With the write position at 13, a delay of 37 reaches back past slot 0, so the read
        // position has to wrap.
        line.setDelay(c.delay);
        EXPECT_EQ(impulseDelay([&](T x) { return line.process(x); }, 500), c.expected)
            << c.length << " " << c.delay;
    }
}

TYPED_TEST(DelayTest, ShortLineKeepsFourSamplesButWrapsAtItsLength)
{
    using T = TypeParam;
    typename TestFixture::Line line(2);
    line.m_pBuffer[2] = T(99); // slots beyond the length are never read
    line.m_pBuffer[3] = T(99);
    std::vector<T> out;
    for (int n = 1; n <= 6; ++n)
        out.push_back(line.process(T(n)));
    // Each input returns two calls later. A 99 here would show the line wrapping at its four slots
    // instead of at its length.
    EXPECT_EQ(out, (std::vector<T>{0, 0, 1, 2, 3, 4}));
}

TYPED_TEST(DelayTest, SetDelayKeepsTheHistoryAndSetLengthDiscardsIt)
{
    using T = TypeParam;
    typename TestFixture::Line line(100);
    for (int k = 1; k <= 200; ++k)
        line.process(T(k));
    line.setDelay(10);
    // Sample 191 was stored before the change, so it can only come from the kept history.
    EXPECT_EQ(line.process(T(201)), T(191));
    line.setLength(100);
    EXPECT_EQ(line.process(T(202)), T(0));
}

TYPED_TEST(DelayTest, EmptyLinePassesItsInput)
{
    using T = TypeParam;
    typename TestFixture::Line empty, zero(0);
    empty.setDelay(5); // nothing to delay in: ignored
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(empty.process(T(n)), T(n));
        EXPECT_EQ(zero.process(T(-n)), T(-n));
    }
}

TYPED_TEST(DelayTest, TapDelaysBothHistoriesAndSetDelayZeroMeansTheFullSize)
{
    using T = TypeParam;
    typename TestFixture::Tap comb(100), allpass(100);
    // Ten samples more than the requested delay; they are why a delay of 0 gives 110 below.
    EXPECT_EQ(comb.m_size, 110);
    comb.m_g = T(0);
    allpass.m_g = T(0);
    allpass.m_k = T(0);
    EXPECT_EQ(impulseDelay([&](T x) { return comb.processComb(x); }, 500), 100);
    EXPECT_EQ(impulseDelay([&](T x) { return allpass.processAllpass(x); }, 500), 100);
    // 200 zeros are more than the 110 samples held, so no earlier impulse can be counted in the
    // next measurement.
    auto drain = [&] { for (int n = 0; n < 200; ++n) comb.processComb(T(0)); };
    drain();
    comb.setDelay(0);
    EXPECT_EQ(impulseDelay([&](T x) { return comb.processComb(x); }, 500), 110);
    drain();
    comb.setDelay(7);
    EXPECT_EQ(impulseDelay([&](T x) { return comb.processComb(x); }, 500), 7);

    typename TestFixture::Tap none(0);
    none.m_g = T(0);
    EXPECT_EQ(impulseDelay([&](T x) { return none.processComb(x); }, 50), 10);
}

TYPED_TEST(DelayTest, CombAndAllpassFollowTheirRecurrences)
{
    using T = TypeParam;
    const int d = 23, length = 200;
    const double g = 0.7, k = g * g;
    typename TestFixture::Tap comb(d), allpass(d);
    comb.m_g = T(g);
    allpass.m_g = T(g);
    allpass.m_k = T(k);
    std::vector<double> x(length), c(length), y(length);
    for (int n = 0; n < length; ++n)
        x[n] = (n * 37 % 11) / 11.0 - 0.5;
    // The histories start empty, so the reference reads 0 for the first 23 samples.
    auto past = [&](const std::vector<double>& v, int n) { return n >= d ? v[n - d] : 0.0; };
    for (int n = 0; n < length; ++n) {
        // At n = 0 the comb gives 0 and the all-pass gives -0.7 * -0.5 = 0.35, its direct path.
        // The delayed terms join in from n = 23, and 200 samples go round the loop eight times.
        c[n] = past(x, n) + g * past(c, n);
        y[n] = -g * x[n] + (1 - k) * (past(x, n) + g * past(y, n));
        EXPECT_NEAR(double(comb.processComb(T(x[n]))), c[n], 1e-5) << n;
        EXPECT_NEAR(double(allpass.processAllpass(T(x[n]))), y[n], 1e-5) << n;
    }
}

TYPED_TEST(DelayTest, TapResultsBelowTheThresholdBecomeZero)
{
    using T = TypeParam;
    // Subnormal in its type: the smallest normal values are about 1.2e-38 for float and 2.2e-308
    // for double.
    const T tiny = T(sizeof(T) == 4 ? 1e-39 : 1e-310);
    typename TestFixture::Tap comb(3);
    comb.m_g = T(0);
    // The delay of 3 brings the tiny input out from the fourth call on, so fewer calls would prove
    // nothing.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(comb.processComb(tiny), T(0));
    // The stored output is zero as well, so feedback cannot keep subnormal numbers going.
    EXPECT_EQ(comb.m_pOutput[1], T(0));
}

} // namespace
