// The block form of the second-order section gives the per-sample step's
// samples and leaves the same history, in both sample types.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/filters/qvxcHeldSteps.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "tests/support/qvxBothEngines.h"

template <typename E>
class StompBlockFilter : public ::testing::Test {};
TYPED_TEST_SUITE(StompBlockFilter, Engines);

TYPED_TEST(StompBlockFilter, MatchesTheSampleStepBitForBit)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::kQ;
    qvxcGenfilter<T, Q> a, b;
    a.setupEQ(T(48000), T(1400), T(-18), T(1.4f));
    b.setupEQ(T(48000), T(1400), T(-18), T(1.4f));
    std::vector<T> x(1000), y(1000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = T(std::sin(0.05 * double(i)) * (i < 500 ? 1.0 : 1e-36));   // into the flush range
    for (int channel : {0, 1}) {
        y = x;
        for (int32_t at = 0; at < 1000; at += 333)   // blocks of uneven size, history carried
            qvxRunSecondOrderBlock(a.m_proc, y.data() + at, std::min(333, 1000 - at), channel);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(y[i], b.processSecondOrder(x[i], channel)) << i;
        EXPECT_EQ(a.m_proc.y1[channel], b.m_proc.y1[channel]);
        EXPECT_EQ(a.m_proc.y2[channel], b.m_proc.y2[channel]);
        EXPECT_EQ(a.m_proc.x1[channel], b.m_proc.x1[channel]);
        EXPECT_EQ(a.m_proc.x2[channel], b.m_proc.x2[channel]);
    }
}
