// The stereo delay's ambiance, heard by the ratio of two renders that differ
// in its switch alone: the delay line is the same in both, so the ratio is
// the ambiance's first-order low pass at 15 kHz times the distance damping
// exp(-0.03 ms), which also scales its corner.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/effects/stereo_delay.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 400, 1000, 2500, 6000, 11000};

template <typename E>
class StereoDelayStages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(float delayMs, bool ambiance)
    {
        auto m = this->bench.create("stereo_delay");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(applySettings(this->bench, *m,
                                  std::initializer_list<Setting>{{stereo_delayIds::kDelayLeft, false, delayMs},
                                                                 {stereo_delayIds::kLevelLeft, false, 0},
                                                                 {stereo_delayIds::kAmbiance, true, ambiance ? 1.0f : 0.0f}}));
        return toneResponses(this->bench, *m, kTones, 0.1, 1.3);
    }
};
TYPED_TEST_SUITE(StereoDelayStages, Engines);

}  // namespace

// At two delays, so both the damping and the corner it moves show.
TYPED_TEST(StereoDelayStages, AmbianceIsItsDampedLowPass)
{
    const double fs = this->bench.internalRate();
    for (float delay : {5.0f, 30.0f}) {
        SCOPED_TRACE(testing::Message() << "delay " << delay << " ms");
        const std::vector<Complex> on = this->measure(delay, true);
        const std::vector<Complex> off = this->measure(delay, false);
        const double damping = std::exp(-0.03 * delay);
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(on[k] / off[k])),
                        dB(damping * std::abs(lowPass1(15000 * damping, fs).at(kTones[k], fs))), 0.1)
                << kTones[k] << " Hz";
    }
}
