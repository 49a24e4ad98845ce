// The block runs of a filter's second-order step (one channel on locals, two
// side by side in one register) against the step sample by sample: the
// outputs and the history left behind must be the same bit for bit, in both
// builds of the sample loops, across calls of odd and even lengths, on a
// signal that reaches the flush (values below the normal range, overflow to
// infinity, a NaN).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/resampling/qvxRunSameRounding.h"
#include "dsp/resampling/qvxcSecondOrderBlock.h"
#include "tests/support/qvxInBothBuilds.h"

namespace {

// The same bits, or NaN both: the unflushed steps carry a NaN on, and which
// operand's payload an add keeps is the compiler's choice of operand order.
template <typename T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// A decaying tone, shifted per channel, with the flush's cases put in.
template <typename T>
std::vector<T> signal(int n, int channel)
{
    std::vector<T> x(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        x[size_t(k)] = T(0.8 * std::sin(0.037 * k * (channel + 1) + channel) * std::exp(-0.002 * k));
    // From rest, outputs below the normal range.
    const T tiny = std::numeric_limits<T>::min() * T(0.75);
    for (int k = 0; k < 30; ++k)
        x[size_t(k)] = (k & 1) ? tiny : -tiny;
    x[300] = std::numeric_limits<T>::max();        // sums beyond the range
    x[301] = std::numeric_limits<T>::max();
    x[420 + channel] = std::numeric_limits<T>::quiet_NaN();
    x[600] = std::numeric_limits<T>::infinity();
    return x;
}

template <typename T>
using Filter = qvxcGenfilter<T, std::is_same_v<T, double> ? 1 : 0>;

template <typename T>
void design(Filter<T>& f, int kind)
{
    if (kind == 0)
        f.setupLP(T(44100), T(5000), T(0.7f));
    else
        f.setupEQ(T(44100), T(900), T(9), T(1.3f));   // a peak with gain: every coefficient its own
}

template <typename T>
void expectSameHistory(const Filter<T>& a, const Filter<T>& b)
{
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(sameBits(a.m_proc.x1[c], b.m_proc.x1[c])) << c;
        EXPECT_TRUE(sameBits(a.m_proc.x2[c], b.m_proc.x2[c])) << c;
        EXPECT_TRUE(sameBits(a.m_proc.y1[c], b.m_proc.y1[c])) << c;
        EXPECT_TRUE(sameBits(a.m_proc.y2[c], b.m_proc.y2[c])) << c;
    }
}

template <typename T>
class SecondOrderBlockTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SecondOrderBlockTest, SampleTypes);

TYPED_TEST(SecondOrderBlockTest, BlockAndPairRunsMatchTheStepBitForBit)
{
    using T = TypeParam;
    constexpr int kLength = 1000;
    const int calls[] = {1, 7, 64, 511, 2, 415};
    qvxInBothBuilds([&] {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(kind);
            Filter<T> step, block, pair;
            design(step, kind);
            design(block, kind);
            design(pair, kind);
            std::vector<T> want[2] = {signal<T>(kLength, 0), signal<T>(kLength, 1)};
            std::vector<T> one[2] = {want[0], want[1]};
            std::vector<T> two[2] = {want[0], want[1]};
            int at = 0;
            for (int n : calls) {
                qvxRunSameRounding([&] {
                    for (int c = 0; c < 2; ++c)
                        for (int k = at; k < at + n; ++k)
                            want[c][size_t(k)] = step.processSecondOrder(want[c][size_t(k)], c);
                    for (int c = 0; c < 2; ++c)
                        qvxRunSecondOrderBlock(block.m_proc, one[c].data() + at, n, c);
                    qvxRunSecondOrderPair(pair.m_proc, two[0].data() + at, two[1].data() + at, n);
                });
                at += n;
            }
            ASSERT_EQ(at, kLength);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < kLength; ++k) {
                    ASSERT_TRUE(sameBits(one[c][size_t(k)], want[c][size_t(k)])) << "block, channel " << c << " at " << k;
                    ASSERT_TRUE(sameBits(two[c][size_t(k)], want[c][size_t(k)])) << "pair, channel " << c << " at " << k;
                }
            expectSameHistory(block, step);
            expectSameHistory(pair, step);
            // The flush was reached: zeros where the tiny inputs ran through
            // the low pass, and finite outputs after the NaN and the overflow.
            for (int c = 0; c < 2; ++c) {
                for (int k = 0; k < 30 && kind == 0; ++k)
                    EXPECT_EQ(want[c][size_t(k)], T(0)) << k;
                for (T v : want[c])
                    ASSERT_TRUE(std::isfinite(v));
            }
        }
    });
}

}  // namespace
