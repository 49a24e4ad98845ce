// The stereo compressor's one gain for both channels: a stereo pair of the
// same signal meets the same key as that signal alone (whose key counts it
// twice), so the left, the right and the mono render are the same samples,
// compressed or not, at any output level.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/dynamics/compressor2.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;

namespace {

template <typename E>
class Compressor2Stages : public BenchAt48k<E> {};
TYPED_TEST_SUITE(Compressor2Stages, Engines);

}  // namespace

TYPED_TEST(Compressor2Stages, BothChannelsTakeTheMonoGainAndLevel)
{
    const double fs = this->bench.internalRate();
    const std::vector<double> x = qvxPowerAmpBench::pluck(size_t(0.5 * fs), fs, 0.7);
    for (float level : {0.0f, 7.0f, -5.0f}) {
        SCOPED_TRACE(testing::Message() << "output level " << level << " dB");
        auto mono = this->bench.create("compressor2");
        auto stereo = this->bench.create("compressor2");
        ASSERT_TRUE(mono && stereo);
        for (auto* m : {mono.get(), stereo.get()}) {
            this->bench.prepare(*m);
            EXPECT_TRUE(this->bench.setFloat(*m, compressor2Ids::kThreshold, -30));
            EXPECT_TRUE(this->bench.setFloat(*m, compressor2Ids::kOutputLevel, level));
        }
        const std::vector<double> y = this->bench.render(*mono, x, 256);
        std::vector<double> left = x, right = x;
        this->bench.renderStereo(*stereo, left, right, 256);
        double peak = 0;
        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_NEAR(left[n], y[n], 1e-6 * (1 + std::fabs(y[n]))) << n;
            ASSERT_NEAR(right[n], y[n], 1e-6 * (1 + std::fabs(y[n]))) << n;
            peak = std::max(peak, std::fabs(y[n]));
        }
        EXPECT_GT(peak, 0.01);
    }
}
