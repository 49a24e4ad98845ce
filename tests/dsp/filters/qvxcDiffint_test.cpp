/*
 * Checks two block helpers: one differentiates and leakily integrates per channel with constants
 * tied to the sample rate, the other tracks the maximum of the latest samples. The constants are
 * compared at 44100 Hz and at twice that, the steps with their closed-form results, and the
 * maximum with a direct search over the window. Both need setting up first: prepare sets the
 * constants and clears the memories, and setWindow gives the tracker its length and empties it.
 */
#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcMovingMaximum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace {

template <typename T>
class BlockTest : public ::testing::Test
{
public:
    static constexpr int Q = sizeof(T) == 8 ? 1 : 0;
    using Diffint = qvxcDiffint<T, Q>;
    using MovingMaximum = qvxcMovingMaximum<T, Q>;
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(BlockTest, SampleTypes);

TYPED_TEST(BlockTest, DiffintConstantsFollowTheRate)
{
    using T = TypeParam;
    typename TestFixture::Diffint di;
    di.prepare(T(44100), T(10), T(20000));
    EXPECT_EQ(di.m_ratio, T(1));
    EXPECT_EQ(di.m_inverseRatio, T(1));
    EXPECT_NEAR(double(di.m_leak), 0.9997, 1e-7);
    EXPECT_NEAR(double(di.m_secondDecay), 0.999, 1e-7);

    // Twice the rate applies the leak twice as often, so the square root keeps the decay over a
    // given time the same: 0.9997 becomes about 0.99985.
    di.prepare(T(88200), T(10), T(20000));
    EXPECT_EQ(di.m_ratio, T(2));
    EXPECT_NEAR(double(di.m_leak), std::sqrt(0.9997), 1e-7);
    EXPECT_NEAR(double(di.m_secondDecay), std::sqrt(0.999), 1e-7);
    EXPECT_EQ(di.m_defaultLeak, di.m_leak);

    // the band's filters: high pass at the low corner, low pass limited to 0.49 fs
    di.prepare(T(44100), T(220), T(30000));
    EXPECT_EQ(di.m_highPass.m_type, 5);
    EXPECT_EQ(di.m_highPass.m_frequency, T(220));
    EXPECT_EQ(di.m_highPass.m_q, T(0.5f));
    EXPECT_EQ(di.m_lowPass.m_type, 4);
    // 0.49 * 44100 is 21609, so the 30000 asked for is cut down.
    EXPECT_EQ(di.m_lowPass.m_frequency, T(0.49f) * T(44100));
    EXPECT_EQ(di.m_lowPass.m_q, T(0.7f));
}

TYPED_TEST(BlockTest, DiffintStepsDifferentiateAndLeakyIntegrate)
{
    using T = TypeParam;
    typename TestFixture::Diffint di;
    di.prepare(T(96000), T(10), T(20000));
    const T c = T(0.8);
    // The difference from the previous input is multiplied by the rate ratio, 0.8 * 2.177 = 1.741.
    // The same input again has no difference and gives 0.
    EXPECT_NEAR(double(di.differentiate(c, 0)), 0.8 * 96000 / 44100, 1e-6);
    EXPECT_EQ(di.differentiate(c, 0), T(0));
    EXPECT_NEAR(double(di.differentiate(c, 1)), 0.8 * 96000 / 44100, 1e-6); // channels apart

    const T d = di.m_secondDecay;
    T s = 0;
    // The step is s = (s + c) * d, which settles at c * d / (1 - d), about 1740 here. 200000
    // samples are some ninety time constants of the leak.
    for (int n = 0; n < 200000; ++n)
        s = di.integrate(c, 0, d);
    EXPECT_NEAR(double(s), double(c) * double(d) / (1 - double(d)), 1e-3 * double(s));
    const T before = s;
    EXPECT_NEAR(double(di.integrate(T(0), 0, d)), double(before) * double(d), 1e-6 * double(before));

    // prepare clears the memories and the filters' histories
    di.m_lowPass.processSecondOrder(T(1), 0);
    di.prepare(T(96000), T(10), T(20000));
    EXPECT_EQ(di.m_integrator[0], T(0));
    EXPECT_EQ(di.m_previousInput[0], T(0));
    EXPECT_EQ(di.m_lowPass.m_proc.y1[0], T(0));
}

TYPED_TEST(BlockTest, MovingMaximumFollowsTheWindow)
{
    using T = TypeParam;
    typename TestFixture::MovingMaximum mm;
    mm.setWindow(3);
    std::vector<T> out;
    // The 5 counts for three updates, its own included; the fourth sees only ones.
    for (T x : {5, 1, 1, 1})
        out.push_back(mm.update(x));
    EXPECT_EQ(out, (std::vector<T>{5, 5, 5, 1}));

    mm.setWindow(4);
    mm.update(T(2));
    // setWindow starts the positions at 0 again, so the indices can be predicted.
    EXPECT_EQ(mm.m_maxIndex, 0);
    mm.update(T(2)); // an equal value takes over the maximum
    // Keeping the newer of two equal values lets the maximum stay in the window as long as
    // possible.
    EXPECT_EQ(mm.m_maxIndex, 1);

    mm.setWindow(5);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(mm.update(T(-1 - n)), T(0)); // owners feed magnitudes: negatives read 0
}

TYPED_TEST(BlockTest, MovingMaximumMatchesABruteForceWindow)
{
    using T = TypeParam;
    std::mt19937 rng(7);
    std::exponential_distribution<double> magnitude(3.0);
    for (int window : {1, 2, 17, 4410}) {
        typename TestFixture::MovingMaximum mm;
        mm.setWindow(window);
        // Starts as zeros because the tracker's window also counts as filled with zeros after
        // setWindow.
        std::deque<T> last(window, T(0));
        // 20000 updates go through the longest window, 4410, more than four times, so old maxima
        // have to drop out.
        for (int n = 0; n < 20000; ++n) {
            const T x = T(magnitude(rng));
            last.pop_front();
            last.push_back(x);
            ASSERT_EQ(mm.update(x), *std::max_element(last.begin(), last.end())) << window << " " << n;
        }
    }
}

TYPED_TEST(BlockTest, MovingMaximumWithoutAWindowRemembersNothing)
{
    using T = TypeParam;
    typename TestFixture::MovingMaximum mm;
    // Without a window not even the sample just given counts.
    EXPECT_EQ(mm.update(T(3)), T(0));
    mm.setWindow(0);
    EXPECT_EQ(mm.update(T(3)), T(0));
    mm.setWindow(-8);
    EXPECT_EQ(mm.m_window, 0);
    EXPECT_EQ(mm.update(T(3)), T(0));
}

} // namespace
