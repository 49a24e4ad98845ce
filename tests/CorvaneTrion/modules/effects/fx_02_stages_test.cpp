// The reverb with echo's filters, heard through renders that differ in one
// stored filter alone. The tail runs the plain network (no vibrato), so the
// reverb, the pre-delay and the colour filters are the same linear system in
// every render and drop out of a ratio at each steady tone.
//
// The echo loop: e[n] = f H(x[n-N] + e[n-1-N]), and the reverb hears g e[n-1]
// beside the pre-delayed input, so the echo's share of the output is
// g z^-1 f H z^-N / (1 - f H z^-(N+1)) times the common path. A render with
// the echo silenced takes the plain reverb away, and two echo filters' shares
// then differ by that loop's ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CorvaneTrion/modules/effects/fx_02.h"
#include "base/core/qvxSampleUtil.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;
using effectTestSupport::putFilter;

namespace {

constexpr double kTones[] = {100, 300, 700, 1500, 2500, 4000, 7000};
constexpr size_t kColour[3] = {12, 48, 84};
constexpr size_t kEchoFilter = 132;
constexpr float kFeedbackKnob = 5;   // a loop gain of 0.5
constexpr float kEchoMs = 10;

template <typename E>
class Fx02Stages : public BenchAt48k<E> {
protected:
    // All wet, a short tail so the tones settle within half a second, the
    // echo at 0 dB (or silenced) every 10 ms; `edit` changes one filter.
    std::vector<Complex> measure(bool echo, const std::function<void(Image&)>& edit)
    {
        auto m = editedModule(this->bench, "fx_02", [&](Image& im) {
            im.putFloat(0, 200).putFloat(4, 100).putFloat(8, 25);
            im.putFloat(120, kFeedbackKnob).putFloat(124, echo ? 0.0f : qvxSilenceDb).putFloat(128, kEchoMs);
            edit(im);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        return toneResponses(this->bench, *m, kTones, 1e-3, 1.5);
    }

    double fs() { return this->bench.internalRate(); }
};
TYPED_TEST_SUITE(Fx02Stages, Engines);

// The neutral filter: type 0 passes its input.
void flat(Image& im, size_t at) { putFilter(im, at, 1000, 0, 0.7f, 0); }

// The echo's share with the loop filter h, relative to its share with none.
Complex echoLoopRatio(Complex h, double f, double fs)
{
    const double loopGain = kFeedbackKnob * 0.1;
    const double n = std::trunc(double(kEchoMs) * fs * 0.001) + 1;
    const Complex z = std::polar(1.0, -2 * M_PI * f * n / fs);
    return h * (1.0 - loopGain * z) / (1.0 - loopGain * h * z);
}

}  // namespace

// The default loop filter (a low pass at 2100 Hz) and a peaking cut, each
// against a flat one, both with the plain reverb taken away.
TYPED_TEST(Fx02Stages, EchoLoopFilterIsInTheFeedback)
{
    const double fs = this->fs();
    const std::vector<Complex> silent = this->measure(false, [](Image&) {});
    const std::vector<Complex> open = this->measure(true, [](Image& im) { flat(im, kEchoFilter); });
    struct Case {
        const char* name;
        std::function<void(Image&)> edit;
        SecondOrder h;
    };
    const Case cases[] = {
        {"default low pass", [](Image&) {}, lowPass2(2100, 0.7, fs)},
        {"peaking cut", [](Image& im) { putFilter(im, kEchoFilter, 800, -9, 1.2f, 1); }, peaking(800, -9, 1.2, fs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Complex> filtered = this->measure(true, c.edit);
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k];
            EXPECT_NEAR(dB(std::abs((filtered[k] - silent[k]) / (open[k] - silent[k]))),
                        dB(std::abs(echoLoopRatio(c.h.at(f, fs), f, fs))), 0.1)
                << f << " Hz";
        }
    }
}

// Each colour filter after the reverb: the default render against one whose
// filter k is flat is that filter's response, the echo and the rest equal.
TYPED_TEST(Fx02Stages, ColourFiltersFollowTheReverb)
{
    const double fs = this->fs();
    const std::vector<Complex> coloured = this->measure(true, [](Image&) {});
    const SecondOrder defaults[3] = {lowShelf2(340, 6, 0.7, fs), peaking(1300, -6, 0.5, fs), lowPass2(3500, 0.5, fs)};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(testing::Message() << "colour filter " << j);
        const std::vector<Complex> without = this->measure(true, [&](Image& im) { flat(im, kColour[j]); });
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(coloured[k] / without[k])), dB(std::abs(defaults[j].at(kTones[k], fs))), 0.1)
                << kTones[k] << " Hz";
    }
}
