// The vibrato's anti-alias low passes, heard with no depth: the line then
// reads back the sample just written, and the digital path is its input low
// pass and its output low pass in series, each the cookbook's at three
// eighths of the rate, Q 0.7.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/modulation/vibrato.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {100, 1000, 5000, 10000, 15000, 19000, 21000};

template <typename E>
class VibratoStages : public BenchAt48k<E> {};
TYPED_TEST_SUITE(VibratoStages, Engines);

}  // namespace

TYPED_TEST(VibratoStages, DigitalPathIsItsTwoAntiAliasLowPasses)
{
    const double fs = this->bench.internalRate();
    auto m = this->bench.create("vibrato");
    ASSERT_TRUE(m);
    this->bench.prepare(*m);
    ASSERT_TRUE(applySettings(this->bench, *m,
                              std::initializer_list<Setting>{{vibratoIds::kTubeSwitch, true, 0},
                                                             {vibratoIds::kDepth, false, 0}}));
    const std::vector<double> x = tones({100, 1000, 5000, 10000, 15000, 19000, 21000}, 1e-2, fs, 1.2);
    const std::vector<Complex> in = tonesAt(x, kTones, fs);
    const std::vector<Complex> out = tonesAt(this->bench.render(*m, x, 256), kTones, fs);
    const SecondOrder antiAlias = lowPass2(fs * 0.375, 0.7, fs);
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(out[k] / in[k])), 2 * dB(std::abs(antiAlias.at(kTones[k], fs))), 0.02)
            << kTones[k] << " Hz";
}
