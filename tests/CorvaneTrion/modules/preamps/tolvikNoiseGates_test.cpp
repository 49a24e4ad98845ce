// The diode gates in the Tolvik lead channels, measured from outside. Far
// under the diode's knee (its 12 M below 40 mV of envelope) the gate is a
// fixed first-order low pass: R parallel to the pot leg on its 0.0025 taper
// and to the diode, into 1 nF, followed by the divider Rs / (Rt + Rs). At
// small signal every other stage is linear, so the ratio of two renders that
// differ only in the gate's pot is the ratio of the two low passes, worked
// out here from the circuit values. A channel that skips its gate shows 0 dB
// where the pot moves the top by tens of dB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikTierce.h"
#include "CorvaneTrion/modules/amps/tolvikTiercePreset.h"
#include "CorvaneTrion/modules/parts/tolvikJorxPreset.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {200, 700, 1500, 3100, 6200};

// The gate's low pass at small signal for a pot setting 0..10, from the
// record's circuit values.
FirstOrder gateAtRest(double potSetting, double fs, double r = 1.68e6, double potOhms = 1e6, double farad = 1e-9,
                      double dividerDb = 0)
{
    auto parallel = [](double a, double b) { return 1 / (1 / a + 1 / b); };
    const double leg = potOhms * std::pow(0.0025, 1 - std::clamp(potSetting / 10, 0.0, 1.0));
    const double rt = parallel(parallel(r, leg), 1.2e7);
    const double rs = r * level(dividerDb);
    return lowPass1(1 / (farad * 6.283185 * rt), fs, rs / (rt + rs));
}

// How one kind's gate is reached: the settings that route the signal
// through it, and how the pot is turned (a knob, or the record's word).
struct Row {
    const char* kind;
    std::vector<Setting> route;
    int32_t knob;         // the pot's parameter id, or -1
    size_t potWord;       // where the pot's setting lies in the record, when there is no knob
    double amplitude = 1e-5;  // per tone: low enough that the gate's input stays far under the knee
};

template <typename E>
class TolvikNoiseGates : public BenchAt48k<E> {
protected:
    // The tones through a fresh module whose gate pot stands at `pot`, at the
    // row's level: the lead channel's gain ahead of the gate must leave its
    // input at a few millivolts, far under the diode's 40 mV knee.
    std::vector<Complex> measure(const Row& row, float pot)
    {
        auto m = this->bench.create(row.kind);
        EXPECT_TRUE(m) << row.kind;
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        if (row.knob < 0) {
            Image im(0);
            im.bytes = this->bench.record(*m);
            im.putFloat(row.potWord, pot);
            EXPECT_EQ(this->bench.load(*m, im.bytes), 1);
            this->bench.prepare(*m);
        }
        EXPECT_TRUE(applySettings(this->bench, *m, row.route));
        if (row.knob >= 0) {
            EXPECT_TRUE(this->bench.setFloat(*m, row.knob, pot));
        }
        const double fs = this->bench.internalRate();
        const std::vector<double> y =
            this->bench.render(*m, tones({200, 700, 1500, 3100, 6200}, row.amplitude, fs, 1.3), 256);
        return tonesAt(y, kTones, fs);
    }

    void expectGateMoves(const Row& row)
    {
        SCOPED_TRACE(row.kind);
        const double fs = this->bench.internalRate();
        const std::vector<Complex> open = measure(row, 0);
        for (float pot : {3.0f, 8.0f, 10.0f}) {
            SCOPED_TRACE(testing::Message() << "pot " << pot);
            const std::vector<Complex> turned = measure(row, pot);
            for (size_t k = 0; k < std::size(kTones); ++k) {
                const double f = kTones[k];
                const double wanted = dB(std::abs(gateAtRest(pot, fs).at(f, fs) / gateAtRest(0, fs).at(f, fs)));
                EXPECT_NEAR(dB(std::abs(turned[k] / open[k])), wanted, 0.25) << f << " Hz";
            }
        }
        // The pot must matter where it is measured: the darkest setting
        // takes the top down by far more than the tolerance.
        EXPECT_LT(dB(std::abs(gateAtRest(10, fs).at(6200, fs) / gateAtRest(0, fs).at(6200, fs))), -15.0);
    }
};
TYPED_TEST_SUITE(TolvikNoiseGates, Engines);

}  // namespace

// The noise control is the gate's pot, in the crunch and the ultra channel
// of the preamp and of the complete amplifier built on it.
TYPED_TEST(TolvikNoiseGates, JorxNoiseControlTurnsTheGatesPot)
{
    using namespace pre_tolvikJorxIds;
    for (const char* kind : {"pre_tolvikJorx", "amp_tolvikJorx"}) {
        this->expectGateMoves({kind, {{kSelectCrunch, true, 1}}, kNoiseGate, 0});
        this->expectGateMoves({kind, {{kSelectUltra, true, 1}}, kNoiseGate, 0});
    }
}

// The Tierce head's lead channels gate between V2B and V2A; its pot is a
// word of the record. Their gain ahead of the gate is the higher, so the
// tones are played 40 dB quieter.
TYPED_TEST(TolvikNoiseGates, TierceLeadChannelsRunTheirGate)
{
    const size_t pot = offsetof(tolvikTiercePreset, diodeGate) + offsetof(qvxcDiodeGateParams, potSetting);
    using namespace amp_tolvikTierceIds;
    this->expectGateMoves({"amp_tolvikTierce", {{kCrunch, true, 1}}, -1, pot, 1e-7});
    this->expectGateMoves({"amp_tolvikTierce", {{kUltra, true, 1}}, -1, pot, 1e-7});
}
