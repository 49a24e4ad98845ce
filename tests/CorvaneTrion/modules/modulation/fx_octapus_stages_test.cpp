// The octave divider's tone low pass, heard by the ratio of two renders that
// differ in its frequency alone. A 240 Hz tone is 200 samples a period at
// 48 kHz, so the divider's square wave at 120 Hz is the same in both renders,
// sample for sample, and each of its odd harmonics comes out scaled by the
// ratio of the two second-order low passes (Q as stored, 0.7) there.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/modulation/fx_octapus.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kHarmonics[] = {120, 360, 600, 1080, 1800};

template <typename E>
class OctapusStages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(float toneHz)
    {
        auto m = this->bench.create("fx_octapus");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(std::size(kHarmonics), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(this->bench.setFloat(*m, fx_octapusIds::kToneFrequency, toneHz));
        const double fs = this->bench.internalRate();
        return tonesAt(this->bench.render(*m, tones({240}, 0.3, fs, 1.5), 256), kHarmonics, fs);
    }
};
TYPED_TEST_SUITE(OctapusStages, Engines);

}  // namespace

TYPED_TEST(OctapusStages, ToneIsItsLowPass)
{
    const double fs = this->bench.internalRate();
    const std::vector<Complex> dark = this->measure(400);
    const std::vector<Complex> bright = this->measure(1500);
    for (size_t k = 0; k < std::size(kHarmonics); ++k) {
        const double f = kHarmonics[k];
        EXPECT_NEAR(dB(std::abs(dark[k] / bright[k])),
                    dB(std::abs(lowPass2(400, 0.7, fs).at(f, fs) / lowPass2(1500, 0.7, fs).at(f, fs))), 0.1)
            << f << " Hz";
    }
}
