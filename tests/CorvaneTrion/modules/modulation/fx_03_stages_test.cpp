// The phaser's colouring filter, heard by the ratio of two renders that
// differ in its amount alone. With the oscillator stopped the allpass chain
// stands still at its starting phase, in either sweep form, and all wet the
// module is that fixed chain in its feedback loop followed by the colouring
// filter: the ratio is the filter's high shelf at 500 Hz (slope 0.35, held at
// 0.5) at the amount against the flat one at 0 dB.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/modulation/fx_03.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 200, 500, 1200, 3000, 7000, 12000};

template <typename E>
class Fx03Stages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(bool sine, float amount)
    {
        auto m = this->bench.create("fx_03");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(applySettings(this->bench, *m,
                                  std::initializer_list<Setting>{{fx_03Ids::kSine, true, sine ? 1.0f : 0.0f},
                                                                 {fx_03Ids::kLfoRate, false, 0},
                                                                 {fx_03Ids::kDepth, false, 10},
                                                                 {fx_03Ids::kFilterAmount, false, amount}}));
        return toneResponses(this->bench, *m, kTones, 1e-3, 1.2);
    }
};
TYPED_TEST_SUITE(Fx03Stages, Engines);

}  // namespace

TYPED_TEST(Fx03Stages, FilterAmountIsTheColouringShelf)
{
    const double fs = this->bench.internalRate();
    for (bool sine : {true, false}) {
        const std::vector<Complex> flat = this->measure(sine, 0);
        for (float amount : {10.0f, -8.0f}) {
            SCOPED_TRACE(testing::Message() << (sine ? "sine" : "ramp") << " sweep, " << amount << " dB");
            const std::vector<Complex> coloured = this->measure(sine, amount);
            for (size_t k = 0; k < std::size(kTones); ++k)
                EXPECT_NEAR(dB(std::abs(coloured[k] / flat[k])),
                            dB(std::abs(highShelf2(500, amount, 0.35, fs).at(kTones[k], fs))), 0.1)
                    << kTones[k] << " Hz";
        }
    }
}
