// reverb_2's damping low pass, heard by the ratio of two renders that differ
// in the damping knob alone. The tail's modulation is off, so the reverb is
// the same linear system in both renders and drops out of the ratio at each
// steady tone; all wet, the ratio is that of the two second-order low passes
// (Q 0.5) at 10000 - 950 d Hz.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/effects/reverb_2.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {150, 400, 1000, 2500, 6000, 11000};

template <typename E>
class Reverb2Stages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(float damping)
    {
        auto m = this->bench.create("reverb_2");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(applySettings(this->bench, *m,
                                  std::initializer_list<Setting>{{reverb_2Ids::kDepth, false, 0},
                                                                 {reverb_2Ids::kReverbAmount, false, 100},
                                                                 {reverb_2Ids::kDamping, false, damping}}));
        return toneResponses(this->bench, *m, kTones, 0.05, 2.0);
    }
};
TYPED_TEST_SUITE(Reverb2Stages, Engines);

}  // namespace

TYPED_TEST(Reverb2Stages, DampingIsItsLowPass)
{
    const double fs = this->bench.internalRate();
    const std::vector<Complex> open = this->measure(0);
    for (float damping : {4.0f, 10.0f}) {
        SCOPED_TRACE(testing::Message() << "damping " << damping);
        const std::vector<Complex> damped = this->measure(damping);
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k];
            EXPECT_NEAR(dB(std::abs(damped[k] / open[k])),
                        dB(std::abs(lowPass2(10000 - 950 * damping, 0.5, fs).at(f, fs) /
                                    lowPass2(10000, 0.5, fs).at(f, fs))),
                        0.1)
                << f << " Hz";
        }
    }
}
