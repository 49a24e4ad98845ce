// The Fernhold preamp's clean channel measured from outside, stage by stage:
// at small signal its two triodes are linear, so the ratio of two renders
// that differ in one control is the ratio of the stages that control moves,
// worked out here from component values: the clean tone stack (100 k slope
// resistor, 250 k treble pot across a 750 k load with 270 p, 1 M bass pot
// with 100 n, 20 k mid pot with 33 n) and the volume pot's 270 pF bright
// capacitor.
#include <gtest/gtest.h>

#include <functional>

#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {80, 200, 500, 1200, 3000, 7000};

template <typename E>
class FernholdStages : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    FernholdStages() { bench.setRate(48000.0f); }

    std::vector<Complex> measure(std::initializer_list<Setting> settings)
    {
        auto m = bench.create("pre_tolvikFernhold");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        EXPECT_TRUE(applySettings(bench, *m, settings));
        const double fs = bench.internalRate();
        const std::vector<double> y = bench.render(*m, tones({80, 200, 500, 1200, 3000, 7000}, 1e-3, fs, 1.6), 256);
        return tonesAt(y, kTones, fs);
    }

    void expectRatio(const std::vector<Complex>& changed, const std::vector<Complex>& base,
                     const std::function<Complex(double, double)>& expected)
    {
        const double fs = bench.internalRate();
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(changed[k] / base[k])), dB(std::abs(expected(kTones[k], fs))), 0.25)
                << kTones[k] << " Hz";
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(FernholdStages, Engines);

}  // namespace

TYPED_TEST(FernholdStages, CleanToneControlsFollowTheirStack)
{
    const std::vector<Complex> base = this->measure({});
    struct Case {
        float bass, mid, treble;
    };
    for (const Case& c : {Case{10, 0, 0}, Case{0, 10, 3}, Case{3, 7, 5}}) {
        SCOPED_TRACE(testing::Message() << "bass " << c.bass << " mid " << c.mid << " treble " << c.treble);
        using namespace pre_tolvikFernholdIds;
        const std::vector<Complex> changed =
            this->measure({{kBass, false, c.bass}, {kMid, false, c.mid}, {kTreble, false, c.treble}});
        this->expectRatio(changed, base, [&](double f, double fs) {
            return fernholdClean(c.bass, c.mid, c.treble, f, fs) / fernholdClean(6, 4, 10, f, fs);
        });
    }
}

// With the bright switch off the clean volume is a plain factor, the pot's
// position after its 0.15 taper; on, the 270 pF capacitor carries the treble
// round the upper part of the 1 M pot.
TYPED_TEST(FernholdStages, BrightSwitchAddsTheCapacitorsTreble)
{
    for (float gain : {5.0f, 2.5f}) {
        SCOPED_TRACE(testing::Message() << "clean gain " << gain);
        using namespace pre_tolvikFernholdIds;
        const std::vector<Complex> bright = this->measure({{kGain, false, gain}});
        const std::vector<Complex> plain = this->measure({{kGain, false, gain}, {kBright, true, 0}});
        this->expectRatio(bright, plain, [gain](double f, double fs) {
            const double p = logTaper(gain / 10, 0.15);
            return brightPot(1e6, 2.7e-10, p, f, fs) / p;
        });
    }
}
