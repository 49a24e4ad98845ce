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
#include "dsp/filters/qvxcHeldSteps.h"
#include "dsp/resampling/qvxcSecondOrderBlock.h"
#include "tests/support/qvxFilterStepCases.h"
#include "tests/support/qvxInBothBuilds.h"

namespace {

using namespace qvxFilterStepCases;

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
