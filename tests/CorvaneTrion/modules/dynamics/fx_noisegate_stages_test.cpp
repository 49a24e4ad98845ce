// The noise gate's detectors and gate filters, and the audition's band pass.
//
// A stage's detector hears the input less its detector filter's output; a
// steady tone that the filter passes whole (the band pass at its centre)
// leaves that stage nothing, so its gate stays at the closed end of its table
// and cuts by its whole depth, while the stages whose filters the tone
// leaves well above their thresholds sit at the open end. Every gate then
// stands still, and the module is the product of fixed sections: the closed
// stage's peak cut (0.999 of its depth, Q 0.5), the first stage's open low
// pass at fs / 2 less a thousandth of its sweep, and flat open cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/dynamics/fx_noisegate.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

template <typename E>
class NoisegateStages : public BenchAt48k<E> {
protected:
    typename Bench<typename E::Sample, E::kQ>::Owned prepared(std::initializer_list<Setting> settings)
    {
        auto m = this->bench.create("fx_noisegate");
        EXPECT_TRUE(m);
        if (m) {
            this->bench.prepare(*m);
            EXPECT_TRUE(applySettings(this->bench, *m, settings));
        }
        return m;
    }
};
TYPED_TEST_SUITE(NoisegateStages, Engines);

// The band pass at 0 dB peak from the cookbook, with the filters' 6.283.
SecondOrder bandPass(double f0, double q, double fs)
{
    const double w = kTwoPi * f0 / fs, alpha = std::sin(w) / (2 * q);
    return {alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha};
}

}  // namespace

// Setting the custom frequency plays its band alone for two seconds.
TYPED_TEST(NoisegateStages, AuditionPlaysTheCustomBand)
{
    const double fs = this->bench.internalRate();
    constexpr double kTones[] = {150, 500, 1200, 2000, 3000, 6000, 12000};
    for (float hz : {2000.0f, 600.0f}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        auto m = this->prepared({{fx_noisegateIds::kFrequency, false, hz}});
        ASSERT_TRUE(m);
        const std::vector<double> x = tones({150, 500, 1200, 2000, 3000, 6000, 12000}, 1e-3, fs, 1.2);
        const std::vector<Complex> in = tonesAt(x, kTones, fs);
        const std::vector<Complex> out = tonesAt(this->bench.render(*m, x, 256), kTones, fs);
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(out[k] / in[k])), dB(std::abs(bandPass(hz, 0.5, fs).at(kTones[k], fs))), 0.1)
                << kTones[k] << " Hz";
    }
}

TYPED_TEST(NoisegateStages, ATonePassedWholeByADetectorClosesItsStage)
{
    using namespace fx_noisegateIds;
    const double fs = this->bench.internalRate();
    // range 10: the closed corner is 1 kHz, the open one a thousandth of the
    // sweep below fs / 2
    const SecondOrder open = lowPass2(fs / 2 - (fs / 2 - 1000) / 1000, 0.5, fs);
    struct Case {
        const char* name;
        double hz;
        std::initializer_list<Setting> settings;
        double cutDb;
    };
    const Case cases[] = {
        {"the middle stage at 750 Hz, factory depth", 750, {}, -16},
        {"the custom stage at its factory 3500 Hz", 3500, {{kDepth[2], false, -12}}, -12},
        {"the custom stage moved to 1800 Hz", 1800, {{kDepth[2], false, -9}, {kFrequency, false, 1800}}, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = this->prepared(c.settings);
        ASSERT_TRUE(m);
        // past the custom frequency's audition
        this->bench.render(*m, std::vector<double>(size_t(2.1 * fs), 0.0), 256);
        std::vector<double> x(size_t(1.5 * fs));
        for (size_t n = 0; n < x.size(); ++n)
            x[n] = 0.02 * std::sin(2 * M_PI * c.hz * double(n) / fs);
        const Complex in = toneAt(x, c.hz, fs);
        const Complex out = toneAt(this->bench.render(*m, x, 256), c.hz, fs);
        const Complex expected = open.at(c.hz, fs) * peaking(c.hz, c.cutDb * 0.999, 0.5, fs).at(c.hz, fs);
        EXPECT_NEAR(dB(std::abs(out / in)), dB(std::abs(expected)), 0.1);
    }
}
