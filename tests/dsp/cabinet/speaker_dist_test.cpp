// The speaker-distortion stage: its two curves against their formulas and
// figures, the tables sampled from them, and the stage as a whole (silence,
// linearity when both curves are straight, separate channels), and its block
// run against its sample step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/core/qvxWideIsa.h"
#include "dsp/cabinet/speaker_dist.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxInBothBuilds.h"

namespace {

template <typename E>
class SpeakerDist : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    // A new stage for each set-up: the resampling filters keep their
    // histories across set-ups, so runs to compare start from fresh ones.
    std::unique_ptr<speaker_dist<T, Q>> stage = std::make_unique<speaker_dist<T, Q>>();

    void setUp(float logAmount, float atanAmount, double rate = 48000)
    {
        const speaker_distParams p{logAmount, atanAmount};
        stage->setLogStage(T(rate), &p);
        stage->setAtanStage(T(rate), &p);
    }
    void setUpFresh(float logAmount, float atanAmount)
    {
        stage = std::make_unique<speaker_dist<T, Q>>();
        setUp(logAmount, atanAmount);
    }
    std::vector<double> run(const std::vector<double>& x, int channel)
    {
        std::vector<double> y(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = double(stage->processSample(T(x[i]), channel));
        return y;
    }
    static std::vector<double> tone(size_t n, double amplitude, double hz = 440, double rate = 48000)
    {
        std::vector<double> x(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = amplitude * std::sin(2 * M_PI * hz * double(i) / rate);
        return x;
    }
};
TYPED_TEST_SUITE(SpeakerDist, Engines);

const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TYPED_TEST(SpeakerDist, TablesSampleTheirCurvesOverTheirRanges)
{
    using T = typename TestFixture::T;
    const double tol = sizeof(T) == 4 ? 2e-5 : 1e-9;
    // k and g from the formulas, with the amount a non-finite setting stands for.
    struct Case {
        float logAmount, atanAmount;
        double a, b;           // the amounts used
    } cases[] = {
        {1.0f, 10.0f, 1.0, 10.0},
        {1.2f, 2.4f, double(1.2f), double(2.4f)},
        {kNaN, kNaN, 0.5, 0.5},
        {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logAmount);
        this->setUp(c.logAmount, c.atanAmount);
        const double k = 3 * c.a, g = 2.71 / (3 * c.a + 1);
        const double kb = 0.005 * c.b, gb = 100 / (30 * kb + 0.2);
        const auto& la = this->stage->m_logTable;
        const auto& lb = this->stage->m_atanTable;
        EXPECT_EQ(la.scale, T(1024));
        EXPECT_NEAR(double(lb.scale), 20.48, 1e-5);
        for (int i : {0, 1, 512, 1024, 2047}) {
            const double x = i / 1024.0;
            EXPECT_NEAR(double(la.tables[0][i]), g * std::log(k * x + 1), tol * (1 + g)) << i;
            const double xb = i * 100.0 / 2048;
            EXPECT_NEAR(double(lb.tables[0][i]), gb * std::atan(kb * xb), tol * gb) << i;
        }
        EXPECT_NEAR(double(la.slopeHigh), double(la.tables[0][2047] - la.tables[0][2046]), 1e-12);
        EXPECT_NEAR(double(lb.slopeLow), double(lb.tables[0][1] - lb.tables[0][0]), 1e-12);
    }
    // NaN acts as 0.5: k 1.5 and g 1.084 for the log curve, 0.0025 and 363.64
    // for the arctangent one.
    this->setUp(kNaN, 1.0f);
    EXPECT_NEAR(double(this->stage->m_curveScale), 0.005, 1e-9);
    const speaker_distParams nan{kNaN, kNaN};
    this->stage->setLogStage(48000, &nan);
    EXPECT_NEAR(double(this->stage->m_curveScale), 1.5, 1e-6);
    EXPECT_NEAR(double(this->stage->m_curveGain), 1.084, 1e-6);
    this->stage->setAtanStage(48000, &nan);
    EXPECT_NEAR(double(this->stage->m_curveScale), 0.0025, 1e-9);
    EXPECT_NEAR(double(this->stage->m_curveGain), 363.64, 1e-2);
    // The figures: a = 1 ends at 1.3181, b = 10 at 80.783, below g pi / 2 = 92.40.
    this->setUp(1.0f, 10.0f);
    EXPECT_NEAR(double(this->stage->m_logTable.tables[0][2047]), 1.3181, 1e-4);
    EXPECT_NEAR(double(this->stage->m_atanTable.tables[0][2047]), 80.783, 1e-3);
    EXPECT_NEAR(double(this->stage->m_curveGain), 58.824, 1e-3);
}

TYPED_TEST(SpeakerDist, SmallZeroAndNegativeAmountsLeaveTheCurveStraight)
{
    using T = typename TestFixture::T;
    for (float amount : {0.02f, 0.0f, -1.0f, 0.0299f, std::numeric_limits<float>::denorm_min()}) {
        SCOPED_TRACE(amount);
        this->setUp(amount, amount);
        for (int i : {0, 7, 1000, 2047}) {
            EXPECT_NEAR(double(this->stage->m_logTable.tables[0][i]), i / 1024.0, 1e-6) << i;
            EXPECT_NEAR(double(this->stage->m_atanTable.tables[0][i]), i * 100.0 / 2048, 1e-4) << i;
        }
        EXPECT_EQ(this->stage->transfer(T(0.75)), T(0.75));
    }
    // 0.03 itself bends; transfer of 0 is 0 in every form.
    this->setUp(0.03f, 0.03f);
    EXPECT_FALSE(this->stage->m_bypass);
    EXPECT_EQ(this->stage->transfer(T(0)), T(0));
}

TYPED_TEST(SpeakerDist, EachSetUpRebuildsOnlyItsOwnTable)
{
    this->setUp(1.0f, 10.0f);
    const std::vector<double> logBefore(this->stage->m_logTable.tables[0], this->stage->m_logTable.tables[0] + 2048);
    const speaker_distParams other{3.0f, 40.0f};
    this->stage->setAtanStage(48000, &other);
    EXPECT_EQ(std::vector<double>(this->stage->m_logTable.tables[0], this->stage->m_logTable.tables[0] + 2048),
              logBefore);
    EXPECT_FALSE(this->stage->m_logCurve);   // the members hold the last set-up's curve
    const double g = 100 / (30 * 0.2 + 0.2);   // b = 40: k = 0.2
    EXPECT_NEAR(double(this->stage->m_atanTable.tables[0][2047]), g * std::atan(0.2 * 2047 * 100.0 / 2048), 1e-3);
}

TYPED_TEST(SpeakerDist, StraightCurvesMakeALinearStageAndBentOnesDoNot)
{
    // With both curves straight only filters, integrators and differentiators
    // remain: doubling the input doubles the output exactly (to rounding).
    const auto x = this->tone(4800, 0.3);
    std::vector<double> x2(x);
    for (double& v : x2)
        v *= 2;
    this->setUpFresh(0.0f, 0.0f);
    const auto y = this->run(x, 0);
    this->setUpFresh(0.0f, 0.0f);
    const auto y2 = this->run(x2, 0);
    double worst = 0, peak = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        worst = std::max(worst, std::fabs(y2[i] - 2 * y[i]));
        peak = std::max(peak, std::fabs(y[i]));
    }
    EXPECT_GT(peak, 0.01);
    EXPECT_LT(worst, 1e-4 * peak);

    this->setUpFresh(2.0f, 20.0f);
    const auto b = this->run(x, 0);
    this->setUpFresh(2.0f, 20.0f);
    const auto b2 = this->run(x2, 0);
    double bend = 0;
    for (size_t i = 0; i < b.size(); ++i)
        bend = std::max(bend, std::fabs(b2[i] - 2 * b[i]));
    EXPECT_GT(bend, 1e-3);
    for (double v : b2)
        ASSERT_TRUE(std::isfinite(v));
}

TYPED_TEST(SpeakerDist, SilenceStaysSilentAndChannelsShareNoState)
{
    this->setUp(1.0f, 10.0f);
    for (double v : this->run(std::vector<double>(2000, 0.0), 1))
        ASSERT_EQ(v, 0.0);
    const auto x = this->tone(3000, 0.5, 220);
    this->setUpFresh(1.0f, 10.0f);
    const auto alone = this->run(x, 1);
    this->setUpFresh(1.0f, 10.0f);
    this->run(this->tone(3000, 0.9, 1000), 0);
    EXPECT_EQ(this->run(x, 1), alone);
}

// The block run holds every history in locals: over blocks of any length,
// both channels and both builds of the sample loops (where the products and
// sums fuse), its samples are the sample step's to the bit, and so is the
// stage it leaves for the next block.
TYPED_TEST(SpeakerDist, BlockRunGivesTheSampleStepsSamplesBitForBit)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const int blocks[] = {1, 7, 64, 511, 2, 300};
    std::vector<double> x = this->tone(885, 0.7, 330);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += 1.5 * std::sin(0.0031 * double(i)) * (i % 97 < 3 ? 1.0 : 0.0);   // kicks into both curves' bends
    qvxInBothBuilds([&] {
        const speaker_distParams p{2.5f, 7.0f};
        speaker_dist<T, Q> step, block;
        for (speaker_dist<T, Q>* s : {&step, &block}) {
            s->setLogStage(T(96000), &p);
            s->setAtanStage(T(96000), &p);
        }
        for (int c = 0; c < 2; ++c) {
            std::vector<T> want(x.size()), got(x.size());
            for (size_t i = 0; i < x.size(); ++i)
                want[i] = got[i] = T(x[i] * (c ? -0.5 : 1.0));
            size_t at = 0;
            for (int n : blocks) {
                qvxRunSampleLoop([&] {
                    for (size_t i = at; i < at + size_t(n); ++i)
                        want[i] = step.processSample(want[i], c);
                    block.processBlock(got.data() + at, n, c);
                });
                at += size_t(n);
            }
            ASSERT_EQ(at, x.size());
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(T)), 0) << "channel " << c << " at " << i;
        }
        EXPECT_EQ(std::memcmp(block.m_previousInput, step.m_previousInput, sizeof step.m_previousInput), 0);
        EXPECT_EQ(std::memcmp(block.m_first.m_integrator, step.m_first.m_integrator, sizeof step.m_first.m_integrator), 0);
        EXPECT_EQ(std::memcmp(&block.m_downFilter.m_proc, &step.m_downFilter.m_proc, sizeof step.m_downFilter.m_proc), 0);
    });
}
