// The tremolo's tube path ends in a high pass at 60 Hz (Q 0.5) that takes
// the oscillator's shift of the tube's bias out again. With the oscillator
// stopped the bias stands still, and at small signal the tube is a gain
// behind its own first-order coupling at 60 Hz (assumed here: its bypassed
// cathode and its top cut lie far above the tones measured), so against the
// digital path, which only scales, the tube path relative to 1 kHz is the
// coupling and the high pass in series.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/modulation/fx_tremolo.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {15, 30, 60, 120, 250, 1000};

template <typename E>
class TremoloStages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(bool tube)
    {
        auto m = this->bench.create("fx_tremolo");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(applySettings(this->bench, *m,
                                  std::initializer_list<Setting>{{fx_tremoloIds::kTubeSwitch, true, tube ? 1.0f : 0.0f},
                                                                 {fx_tremoloIds::kTremoloSpeed, false, 0}}));
        return toneResponses(this->bench, *m, kTones, 1e-4, 1.5);
    }
};
TYPED_TEST_SUITE(TremoloStages, Engines);

}  // namespace

TYPED_TEST(TremoloStages, TubePathEndsInItsHighPass)
{
    const double fs = this->bench.internalRate();
    const std::vector<Complex> tube = this->measure(true);
    const std::vector<Complex> digital = this->measure(false);
    auto path = [fs](double f) { return highPass1(60, fs).at(f, fs) * highPass2(60, 0.5, fs).at(f, fs); };
    const size_t top = std::size(kTones) - 1;
    for (size_t k = 0; k < top; ++k)
        EXPECT_NEAR(dB(std::abs(tube[k] / digital[k] / (tube[top] / digital[top]))),
                    dB(std::abs(path(kTones[k]) / path(kTones[top]))), 0.1)
            << kTones[k] << " Hz";
}
