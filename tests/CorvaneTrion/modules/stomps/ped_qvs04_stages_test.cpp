// The qvs04's wet path measured from outside at small signal. At 1e-4 per
// tone every diode works below its knee, where a one-sided diode is a
// straight line of slope 1 for both polarities, so the path is linear:
// the 72 Hz input high pass, then the loop (the band's 16 kHz low pass, the
// differentiator and the leaky integrator on their 44.1 kHz time base, the
// band's 420 Hz high pass, the ratio back), which returns k times its output
// of the sample before to its input, then half the post gain, the pair's
// 30 Hz coupling (second order, Butterworth), the 2300 Hz low pass and the
// 2 Hz output coupling, those two first order. The response
// relative to 1100 Hz (the gains drop out) is that product with the loop
// closed round it, worked out here; at three feedback amounts, so that the
// loop is seen to close and not only to be there.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/stomps/ped_qvs04.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {20, 60, 150, 450, 1100, 3200, 8000, 14000};
constexpr size_t kReference = 4;  // 1100 Hz

template <typename E>
class Qvs04Stages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(std::initializer_list<Setting> settings)
    {
        auto m = settledModule(this->bench, "ped_qvs04", settings);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        const double fs = this->bench.internalRate();
        const std::vector<double> y =
            this->bench.render(*m, tones({20, 60, 150, 450, 1100, 3200, 8000, 14000}, 1e-4, fs, 2.0), 256);
        return tonesAt(y, kTones, fs);
    }
};
TYPED_TEST_SUITE(Qvs04Stages, Engines);

// The loop's own sections: the band's low pass, the differentiator (the
// input's step times fs / 44100), the integrator leaking 0.999 per 44.1 kHz
// sample, the band's high pass and the ratio's inverse.
Complex loopSections(double f, double fs)
{
    const double ratio = fs / 44100, decay = std::pow(0.999, 44100 / fs);
    const Complex zi = std::polar(1.0, -2 * M_PI * f / fs);
    const Complex differentiator = ratio * (1.0 - zi);
    const Complex integrator = decay / (1.0 - decay * zi);
    return lowPass1(16000, fs).at(f, fs) * differentiator * integrator * highPass1(420, fs).at(f, fs) / ratio;
}

}  // namespace

TYPED_TEST(Qvs04Stages, WetPathIsItsSectionsInsideTheirLoop)
{
    using namespace ped_qvs04Ids;
    const double fs = this->bench.internalRate();
    for (float feedback : {0.0f, -0.5f, 0.9f}) {
        SCOPED_TRACE(testing::Message() << "feedback " << feedback);
        const std::vector<Complex> measured =
            this->measure({{kMix, false, 100}, {kPreGain, false, 3}, {kPostGain, false, 6}, {kFeedback, false, feedback}});
        auto wanted = [&](double f) {
            const Complex zi = std::polar(1.0, -2 * M_PI * f / fs);
            const Complex g = loopSections(f, fs);
            return highPass1(72, fs).at(f, fs) * g / (1.0 - double(feedback) * zi * g) *
                   highPass2(30, M_SQRT1_2, fs).at(f, fs) * lowPass1(2300, fs).at(f, fs) * highPass1(2, fs).at(f, fs);
        };
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double relative = dB(std::abs(wanted(kTones[k]) / wanted(kTones[kReference])));
            // float's rounding, grown by the loop's leaky sum, reads a tone
            // 40 dB and more under the band to some 0.3 dB
            const double within = sizeof(typename TypeParam::Sample) == 4 && relative < -40 ? 0.3 : 0.1;
            EXPECT_NEAR(dB(std::abs(measured[k] / measured[kReference])), relative, within) << kTones[k] << " Hz";
        }
    }
}

// The gains outside the loop as the knobs set them: the input times 200 x
// pre / 10, the loop's output times post / 40, then times -0.25 and -2
// through the diodes' halves, all at the output level (0 dB plus 4 less the
// mean of the gains). At 1100 Hz, with the loop open.
TYPED_TEST(Qvs04Stages, GainsOutsideTheLoopAreTheKnobs)
{
    using namespace ped_qvs04Ids;
    const double fs = this->bench.internalRate();
    const std::vector<Complex> measured =
        this->measure({{kMix, false, 100}, {kPreGain, false, 3}, {kPostGain, false, 6}, {kFeedback, false, 0}});
    const double f = kTones[kReference];
    const double gains = 200 * 0.3 * (0.6 * 0.25) * 0.5 * level(4 - (3 + 6) / 2.0);
    const Complex wanted = gains * highPass1(72, fs).at(f, fs) * loopSections(f, fs) *
                           highPass2(30, M_SQRT1_2, fs).at(f, fs) * lowPass1(2300, fs).at(f, fs) *
                           highPass1(2, fs).at(f, fs) * 1e-4;
    EXPECT_NEAR(dB(std::abs(measured[kReference])), dB(std::abs(wanted)), 0.1);
}
