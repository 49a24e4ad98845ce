/*
 * Checks a table that samples a transfer function at evenly spaced inputs, interpolates between
 * the entries and runs on as a straight line beyond both ends. A counting wrapper feeds known
 * curves into the fill; lookups, scaling, smoothing and the inverse search are then compared with
 * values worked out by hand or from the stored entries. The two end slopes are single members
 * shared by the tables of one object, so the last fill or scaling decides them for both tables.
 * Each test runs once for float and once for double.
 */
#include "dsp/filters/qvxcAutoLut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

// Wraps a lambda as the virtual transfer function and records how often, and with which input, the
// fill last called it. That is how a test can see where a fill stopped asking.
template <typename T, int Q>
struct Function : qvxcLutTransferFunction<T, Q>
{
    explicit Function(std::function<T(T)> f) : m_f(std::move(f)) {}
    T transfer(T x) override
    {
        ++m_calls;
        m_lastInput = x;
        return m_f(x);
    }
    std::function<T(T)> m_f;
    int m_calls = 0;
    T m_lastInput = 0;
};

template <typename T>
class AutoLutTest : public ::testing::Test
{
public:
    // The second template argument goes with the sample type: 1 for double, 0 for float.
    static constexpr int Q = sizeof(T) == 8 ? 1 : 0;
    using Fn = Function<T, Q>;
    using Tube = qvxcAutoLut<4096, 2, T, Q>;
    // One table of N entries. The step is the range divided by N, not by N - 1, so the last entry
    // sits one step below the upper end.
    template <int N>
    using Single = qvxcAutoLut<N, 1, T, Q>;
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(AutoLutTest, SampleTypes);

TYPED_TEST(AutoLutTest, IdentityTableInterpolatesAndExtrapolatesOnBothSides)
{
    using T = TypeParam;
    typename TestFixture::Fn identity([](T x) { return x; });
    typename TestFixture::Tube lut;
    lut.fillTable(T(0), T(4096), &identity, 0);
    EXPECT_EQ(lut.rows[0].count, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lut.rows[0].data) % 32, 0u);
    for (int i = 0; i < 4096; i += 511)
        EXPECT_EQ(lut.rows[0].data[i], T(i));
    // 4096 is one step past the last entry, 4095, so it already takes the extrapolated path and
    // gives 4095 + 1.
    const struct { double x, y; } cases[] = {
        {2.5, 2.5}, {-1.5, -1.5}, {4100, 4100}, {4095, 4095}, {4096, 4096}, {0, 0}, {-1e6, -1e6}, {1e6, 1e6},
    };
    for (auto c : cases) {
        // Whole entries and slopes of 1 are exact in both sample types, so equality holds even
        // about a million steps out.
        EXPECT_EQ(lut.lookup(T(c.x), 0), T(c.y)) << c.x;
        EXPECT_EQ(lut.lookup(T(c.x), 1), T(c.y)) << c.x; // table 1 never filled: reads table 0
    }
}

TYPED_TEST(AutoLutTest, CurvedTableContinuesWithItsEndSlopes)
{
    using T = TypeParam;
    typename TestFixture::Fn curve([](T x) { return T(std::tanh(double(x))); });
    typename TestFixture::template Single<2048> lut;
    lut.fillTable(T(-3), T(3), &curve, 0);
    // About 0.00293, which puts the last entry at 2.99707. An input of 3.0 thus lies one step past
    // it, and 3.0 + 100 steps lies 101 past it.
    const double step = 6.0 / 2048;
    const T* t = lut.rows[0].data;
    // The expected lines are built from the stored entries instead of tanh: -50 is about 16043
    // steps below the range, and that many steps would magnify the rounding of a float entry.
    const double t0 = t[0], t1 = t[1], tLast = t[2047], tPrev = t[2046];
    EXPECT_NEAR(t0, std::tanh(-3.0), 1e-6);
    EXPECT_NEAR(tLast, std::tanh(-3.0 + 2047 * step), 1e-6);
    // inside: the curve itself; outside: straight lines through the end entries
    const struct { double x, expected; } cases[] = {
        {0.3, std::tanh(0.3)},
        {-2.9, std::tanh(-2.9)},
        {-3.0, t0},
        {-3.0 - 10 * step, t0 - 10 * (t1 - t0)},
        {-50.0, t0 + (-47.0 / step) * (t1 - t0)},
        {-3.0 + 2047 * step, tLast},
        {3.0, tLast + (tLast - tPrev)},
        {3.0 + 100 * step, tLast + 101 * (tLast - tPrev)},
    };
    // The tolerance is absolute up to a magnitude of 1 and relative above it.
    for (auto c : cases)
        EXPECT_NEAR(double(lut.lookup(T(c.x), 0)), c.expected, 2e-5 * std::max(1.0, std::fabs(c.expected))) << c.x;
    // continuous across both ends
    EXPECT_NEAR(double(lut.lookup(T(-3.0) - T(1e-4), 0)), double(lut.lookup(T(-3.0), 0)), 1e-4);
    EXPECT_NEAR(double(lut.lookup(T(-3.0 + 2047 * step) - T(1e-4), 0)), tLast, 1e-4);
}

TYPED_TEST(AutoLutTest, SaturatedFunctionContinuesAsAStraightLine)
{
    using T = TypeParam;
    // exceeds 190000 from entry 10 on; before that a parabola
    typename TestFixture::Fn steep([](T x) { return x >= T(10) ? T(1e6) : T(3) * x * x; });
    typename TestFixture::template Single<64> lut;
    // Entries 0 to 9 hold 3 * x * x; the eleventh call, at input 10, returns 1e6 and ends the
    // calls. From there on each entry adds the last good difference, 243 - 192 = 51, so entry 10
    // is 294 and entry 63 is 2997.
    lut.fillTable(T(0), T(64), &steep, 0);
    EXPECT_EQ(steep.m_calls, 11);
    EXPECT_EQ(steep.m_lastInput, T(10));
    const T* t = lut.rows[0].data;
    const T d = t[9] - t[8];
    for (int i = 10; i < 64; ++i)
        EXPECT_EQ(t[i], t[i - 1] + d) << i;
    // The slope used above the range is the same 51, so lookups past the end follow the line
    // without a kink.
    EXPECT_EQ(lut.slopeHigh, d);

    typename TestFixture::Fn always([](T) { return T(190001); });
    lut.fillTable(T(0), T(64), &always, 0);
    // The very first value is over the limit, so there is no earlier difference to continue with
    // and the table becomes flat zero.
    EXPECT_EQ(always.m_calls, 1);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(lut.rows[0].data[i], T(0));
    EXPECT_EQ(lut.slopeHigh, T(0));
    EXPECT_EQ(lut.slopeLow, T(0));

    typename TestFixture::Fn edge([](T) { return T(190000); }); // not above the limit
    lut.fillTable(T(0), T(64), &edge, 0);
    EXPECT_EQ(edge.m_calls, 64);
}

TYPED_TEST(AutoLutTest, EndSlopesBelongToTheTableFilledOrScaledLast)
{
    using T = TypeParam;
    typename TestFixture::Fn one([](T x) { return x; }), two([](T x) { return T(2) * x; });
    typename TestFixture::Tube lut;
    lut.fillTable(T(0), T(4096), &one, 0);
    lut.fillTable(T(0), T(4096), &two, 1);
    // The second fill has replaced the slope of 1 that the first one left.
    EXPECT_EQ(lut.slopeHigh, T(2));
    EXPECT_EQ(lut.lookup(T(4100), 0), T(4095 + 5 * 2)); // table 0's end, table 1's slope
    EXPECT_EQ(lut.lookup(T(4100), 1), T(8190 + 5 * 2));
    EXPECT_EQ(lut.lookup(T(10.5), 1), T(21));
    lut.scaleTable(0, T(1)); // factor 1: entries unchanged, slopes from table 0
    EXPECT_EQ(lut.slopeHigh, T(1));
    EXPECT_EQ(lut.slopeLow, T(1));
    EXPECT_EQ(lut.rows[0].data[100], T(100));
    // Entry 100 goes from 200 to -100 and the difference between entries from 2 to -1; the slopes
    // are taken again after the scaling.
    lut.scaleTable(1, T(-0.5));
    EXPECT_EQ(lut.rows[1].data[100], T(-100));
    EXPECT_EQ(lut.slopeHigh, T(-1));
    // filling table 0 again points table 1 back at it
    lut.fillTable(T(0), T(4096), &one, 0);
    // Table 1's own scaled entries would give -10.5 here.
    EXPECT_EQ(lut.lookup(T(10.5), 1), T(10.5));
}

TYPED_TEST(AutoLutTest, ScaleTableWithNaNMultipliesLikeAnyOtherFactor)
{
    using T = TypeParam;
    typename TestFixture::Fn one([](T x) { return x; });
    typename TestFixture::template Single<16> lut;
    lut.fillTable(T(0), T(16), &one, 0);
    // A NaN factor is neither skipped nor replaced, so it reaches the entries and the slopes taken
    // from them.
    lut.scaleTable(0, std::numeric_limits<T>::quiet_NaN());
    EXPECT_TRUE(std::isnan(lut.rows[0].data[5]));
    EXPECT_TRUE(std::isnan(lut.slopeHigh));
}

// The search takes the first entry, from index 1 up, that is not below y and returns low + (i -
// (entry - y)) * step. The distance to the entry is used as it is, not divided by the gap between
// neighbours. On a table with tiny gaps the answer is therefore practically entry i's input, up to
// one step too high.
TYPED_TEST(AutoLutTest, InverseLookupUndoesTheForwardLookupWithinAStep)
{
    using T = TypeParam;
    // a plate-current-like curve: entries a tiny fraction of a unit apart
    typename TestFixture::Fn current([](T x) { return T(2e-3 * std::pow(std::max(0.0, double(x) + 6.0) / 6.0, 1.5)); });
    typename TestFixture::Tube lut;
    lut.fillTable(T(-8), T(2), &current, 0);
    const double step = 10.0 / 4096;
    // Starts above -6 because the curve is flat at zero below that, where one value belongs to
    // many inputs.
    for (double x = -5.9; x < 1.99; x += 0.0137) {
        bool found = false;
        const T y = lut.lookup(T(x), 0);
        const double back = double(lut.inverseLookup(y, 0, &found));
        ASSERT_TRUE(found) << x;
        EXPECT_NEAR(back, x, step * 1.001) << x;
    }
    // a value equal to entry i gives entry i's input, for the first such i from 1
    bool found = false;
    const T* t = lut.rows[0].data;
    EXPECT_NEAR(double(lut.inverseLookup(t[3000], 0, &found)), -8 + 3000 * step, 1e-5);
    EXPECT_TRUE(found);
    // entry 0 is never tested: anything up to entry 1 lands on entry 1
    EXPECT_NEAR(double(lut.inverseLookup(T(-1), 0, &found)), -8 + 1 * step - (double(t[1]) + 1) * step, 1e-5);
    EXPECT_TRUE(found);
    // above the last entry: not found
    EXPECT_EQ(lut.inverseLookup(t[4095] + T(1e-3), 0, &found), T(0));
    EXPECT_FALSE(found);
    // The flag pointer may be null when the caller only wants the value.
    EXPECT_EQ(lut.inverseLookup(t[4095] + T(1e-3), 0, nullptr), T(0));

    // exact where neighbouring entries differ by exactly 1
    typename TestFixture::Fn identity([](T x) { return x; });
    lut.fillTable(T(0), T(4096), &identity, 1);
    // The first entry not below 1234.25 is 1235, and 1235 - 0.75 gives the input back.
    EXPECT_EQ(lut.inverseLookup(T(1234.25), 1, &found), T(1234.25));

    // a table that doesn't rise from end to end
    typename TestFixture::Fn falling([](T x) { return -x; });
    lut.fillTable(T(0), T(4096), &falling, 1);
    // Set beforehand, so the false below must have been written by the call.
    found = true;
    EXPECT_EQ(lut.inverseLookup(T(-5), 1, &found), T(0));
    EXPECT_FALSE(found);
}

TYPED_TEST(AutoLutTest, NormalizeScalesTheLastEntryToTen)
{
    using T = TypeParam;
    typename TestFixture::Fn curve([](T x) { return T(std::log1p(double(x))); });
    typename TestFixture::template Single<8192> lut;
    // The extra true asks for normalising: the last entry, about 3.434, is brought to 10 by a
    // factor near 2.912.
    lut.fillTable(T(0), T(30), &curve, true, 0);
    EXPECT_NEAR(double(lut.rows[0].data[8191]), 10.0, 1e-5);
    // Holds only if the slopes are taken after the scaling; the unscaled difference is almost
    // three times smaller.
    EXPECT_NEAR(double(lut.slopeHigh), double(lut.rows[0].data[8191] - lut.rows[0].data[8190]), 1e-12);

    typename TestFixture::Fn ten([](T x) { return x * T(10) / T(7); });
    typename TestFixture::template Single<8> exact;
    exact.fillTable(T(0), T(8), &ten, true, 0); // last entry already exactly 10
    // With the last entry at 7 * 10 / 7 = 10, the others must come through without any rounding
    // from a multiplication.
    EXPECT_EQ(exact.rows[0].data[3], T(3) * T(10) / T(7));

    typename TestFixture::Fn zeroEnd([](T x) { return x < T(7) ? x : T(0); });
    exact.fillTable(T(0), T(8), &zeroEnd, true, 0); // nothing to scale by: left as it is
    EXPECT_EQ(exact.rows[0].data[3], T(3));
    EXPECT_EQ(exact.rows[0].data[7], T(0));
}

TYPED_TEST(AutoLutTest, SmoothingKeepsAStraightLineStraight)
{
    using T = TypeParam;
    typename TestFixture::Fn line([](T x) { return T(0.75) * x - T(2); });
    typename TestFixture::template Single<8192> lut;
    lut.fillTable(T(0), T(30), &line, 0);
    // A window with equally many entries on both sides leaves a straight line where it was, and
    // the last entries are continued along the slope, so only rounding may move them.
    lut.smoothTable(0, 10);
    const double step = 30.0 / 8192;
    for (int i = 0; i < 8192; i += 97)
        EXPECT_NEAR(double(lut.rows[0].data[i]), 0.75 * i * step - 2, 1e-4) << i;
    EXPECT_NEAR(double(lut.slopeHigh), 0.75 * step, 1e-5);
    EXPECT_NEAR(double(lut.slopeLow), 0.75 * step, 1e-5);
}

// With a half width of 2, entry 0 keeps its value, entry 1 averages three entries (5/3) and entry
// 2 is the first with all five (16/5). The sums use the raw values: were smoothed entries read
// back, entry 4 would not come to 23/5.
TYPED_TEST(AutoLutTest, SmoothingAveragesACentredWindowThatNarrowsAtTheStart)
{
    using T = TypeParam;
    const T values[8] = {0, 4, 1, 9, 2, 8, 3, 7};
    // A range of 0 to 8 over eight entries gives whole inputs, which lets x serve as an index.
    typename TestFixture::Fn table([&](T x) { return values[int(x)]; });
    typename TestFixture::template Single<8> lut;
    lut.fillTable(T(0), T(8), &table, 0);
    lut.smoothTable(0, 2);
    const T* t = lut.rows[0].data;
    EXPECT_EQ(t[0], T(0));
    EXPECT_NEAR(double(t[1]), (0 + 4 + 1) / 3.0, 1e-6);
    EXPECT_NEAR(double(t[2]), (0 + 4 + 1 + 9 + 2) / 5.0, 1e-6);
    EXPECT_NEAR(double(t[4]), (1 + 9 + 2 + 8 + 3) / 5.0, 1e-6);
    // These are 4.6 and 5.8, a slope of 1.2, so the last two entries become 7.0 and 8.2. A full
    // window no longer fits around them.
    const double s4 = (1 + 9 + 2 + 8 + 3) / 5.0, s5 = (9 + 2 + 8 + 3 + 7) / 5.0;
    // the last two entries continue the slope found at entry 5
    EXPECT_NEAR(double(t[5]), s5, 1e-6);
    EXPECT_NEAR(double(t[6]), s5 + (s5 - s4), 1e-6);
    EXPECT_NEAR(double(t[7]), s5 + 2 * (s5 - s4), 1e-6);
}

TYPED_TEST(AutoLutTest, NonFiniteInputsAndEntriesNeverReadOutOfBounds)
{
    using T = TypeParam;
    typename TestFixture::Fn odd([](T x) { return x == T(100) ? std::numeric_limits<T>::quiet_NaN() : x; });
    typename TestFixture::template Single<256> lut;
    lut.fillTable(T(0), T(256), &odd, 0);
    EXPECT_TRUE(std::isnan(lut.rows[0].data[100])); // a NaN value is stored as it is
    // NaN is not above the saturation limit, so the fill carries on after it.
    EXPECT_EQ(lut.rows[0].data[101], T(101));
    // 255.9999 lies past the last entry, 255, and interpolating there would need an entry 256 that
    // does not exist. -0.0001 is the same case below entry 0.
    const T inputs[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                        -std::numeric_limits<T>::infinity(), std::numeric_limits<T>::max(),
                        std::numeric_limits<T>::lowest(), T(255.9999), T(-0.0001)};
    for (T x : inputs)
        (void)lut.lookup(x, 0); // under the sanitizer build this must stay clean
    EXPECT_TRUE(std::isnan(lut.lookup(std::numeric_limits<T>::quiet_NaN(), 0)));
    EXPECT_EQ(lut.lookup(T(300), 0), T(300));

    // an empty range makes the scale infinite: positions are NaN or infinite, never an index
    lut.fillTable(T(2), T(2), &odd, 0);
    for (T x : inputs)
        (void)lut.lookup(x, 0);
    (void)lut.lookup(T(2), 0);
    lut.smoothTable(0, 1000); // a half width beyond the table is held inside it
}

TYPED_TEST(AutoLutTest, FreeTablesReleasesEveryTable)
{
    using T = TypeParam;
    typename TestFixture::Fn one([](T x) { return x; });
    typename TestFixture::Tube lut;
    // Later rounds fill a freed object again, so a pointer or count left behind by the release
    // would come back into use.
    for (int round = 0; round < 3; ++round) {
        // After this fill row 1 still reads table 0; the next fill gives it entries of its own
        // before the release.
        lut.fillTable(T(0), T(1), &one, 0);
        lut.fillTable(T(0), T(1), &one, 1);
        lut.freeTables();
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(lut.rows[r].data, nullptr);
            EXPECT_EQ(lut.rows[r].count, 0);
            EXPECT_EQ(lut.tables[r], nullptr);
        }
    }
    EXPECT_EQ(lut.high, T(1)); // the range stays
}

} // namespace
