// The Fernhold preamp's clean channel with every tube stage bypassed is a
// chain of linear sections: the fixed voicing filters around the tone stack
// and the volume pot, and the output's high and low pass. Its response,
// taken relative to 700 Hz so that plain gains drop out, is their product,
// designed here from their corners and gains; a section that stops running
// bends the curve.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {40, 100, 300, 700, 1500, 3100, 6200};
constexpr size_t kReference = 3; // 700 Hz

// The first-order shelf centred on f, dB at 0 Hz (pole f L, zero f / L,
// L = level(-dB / 2)), with an output gain in dB.
FirstOrder centredLowShelf1(double f, double dB, double fs, double gainDb = 0)
{
    const double l = level(-dB / 2);
    return poleZero(f * l, f / l, fs, level(gainDb) / (l * l));
}
template <typename E>
class FernholdFixedFilters : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    FernholdFixedFilters() { bench.setRate(48000.0f); }

    // Each tone through a fresh module with every tube bypassed, relative to
    // the 700 Hz tone, the reverb off and the settings applied.
    std::vector<Complex> measure(std::initializer_list<Setting> settings)
    {
        auto m = bench.create("pre_tolvikFernhold");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        Image im(0);
        im.bytes = bench.record(*m);
        for (size_t k = 0; k < 8; ++k)
            im.putInt(offsetof(tolvikFernholdPreset, tubeStage) + k * sizeof(qvxcTubeParams) +
                          offsetof(qvxcTubeParams, disabled),
                      QVX_SWITCH_ON);
        EXPECT_EQ(bench.load(*m, im.bytes), 1);
        bench.prepare(*m);
        EXPECT_TRUE(bench.setFloat(*m, pre_tolvikFernholdIds::kReverbAmount, 0));
        EXPECT_TRUE(applySettings(bench, *m, settings));
        const double fs = bench.internalRate();
        const std::vector<double> y = bench.render(*m, tones({40, 100, 300, 700, 1500, 3100, 6200}, 1e-3, fs, 1.3), 256);
        std::vector<Complex> out;
        for (double f : kTones)
            out.push_back(toneAt(y, f, fs));
        const Complex ref = out[kReference];
        for (Complex& v : out)
            v /= ref;
        return out;
    }
    std::vector<Complex> measureClean(bool bright)
    {
        using namespace pre_tolvikFernholdIds;
        return measure({{kCleanChannel, true, 1}, {kBright, true, bright ? 1.0f : 0.0f}, {kBass, false, 6},
                        {kMid, false, 4}, {kTreble, false, 10}, {kGain, false, 5}});
    }

    // The measured tones against `chain` relative to 700 Hz.
    template <typename Chain>
    void expectChain(const std::vector<Complex>& measured, const Chain& chain, double toleranceDb)
    {
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k];
            const double wanted = dB(std::abs(chain(f) / chain(kTones[kReference])));
            EXPECT_NEAR(dB(std::abs(measured[k])), wanted, toleranceDb) << f << " Hz";
        }
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(FernholdFixedFilters, Engines);

}  // namespace

// The clean channel: a -0.8 dB shelf at 270 Hz, the stack, shelves of
// +0.4 dB at 150 Hz, -1 dB at 575 Hz and +1 dB at 180 Hz, the volume pot
// (with its 270 pF bright capacitor or without), a -1 dB shelf at 2800 Hz,
// then the output's 35 Hz high pass and 7300 Hz low pass.
TYPED_TEST(FernholdFixedFilters, CleanChannelIsTheProductOfItsSections)
{
    const double fs = this->bench.internalRate();
    auto chain = [fs](double f, bool bright) {
        const double p = logTaper(0.5, 0.15);
        const Complex pot = bright ? brightPot(1e6, 2.7e-10, p, f, fs) : Complex(p);
        return centredHighShelf1(270, -0.8, fs).at(f, fs) * fernholdClean(6, 4, 10, f, fs) *
               centredLowShelf1(150, 0.4, fs).at(f, fs) * centredLowShelf1(575, -1.0, fs).at(f, fs) *
               centredLowShelf1(180, 1.0, fs).at(f, fs) * pot * centredHighShelf1(2800, -1.0, fs).at(f, fs) *
               highPass1(35, fs).at(f, fs) * lowPass1(7300, fs).at(f, fs);
    };
    for (bool bright : {true, false}) {
        SCOPED_TRACE(bright ? "bright" : "plain");
        this->expectChain(this->measureClean(bright), [&](double f) { return chain(f, bright); }, 0.05);
    }
}

// The lead channel: shelves of -2.2 dB at 400 Hz and -0.9 dB at 750 Hz,
// +1.8 dB at 9 kHz, a 480 Hz high pass and a 2 kHz low pass ahead of the
// lead gain; with the gain boost a +2.8 dB shelf at 130 Hz after V1B; a
// 150 Hz high pass and shelves of -3 dB at 10 Hz, -0.65 dB at 3600 Hz,
// +4.4 dB at 950 Hz and +0.65 dB at 120 Hz ahead of V2A; the diode gate,
// which at a level far under its diode's knee is a fixed low pass (1.68 M
// trimmed by -3.5 dB against 1 M on its 0.05 taper at mid travel beside
// 12 M of diode, 1 nF), and its -6 dB shelf at 6 kHz; -5.9 dB at 2700 Hz
// and +3.3 dB at 65 Hz; the lead stack loaded by the volume network (a
// 1 M pot on its 0.15 taper, 3.9 M across its upper part, 150 k or, with
// the volume boost, 100 M under it); the voicing filters the volume boost
// picks; the output's 35 Hz high pass and 7300 Hz low pass.
TYPED_TEST(FernholdFixedFilters, LeadChannelIsTheProductOfItsSections)
{
    const double fs = this->bench.internalRate();
    auto parallel = [](double a, double b) { return 1 / (1 / a + 1 / b); };
    auto gate = [&](double f) {
        const double r = parallel(parallel(1.68e6, logTaper(0.5, 0.05) * 1e6), 1.2e7);
        const double r1 = 1.68e6 * level(-3.5);
        return lowPass1(1 / (1e-9 * 6.283185 * r), fs, r1 / (r + r1)).at(f, fs);
    };
    auto chain = [&](double f, bool gainBoost, bool volumeBoost) {
        const double t = logTaper(0.5, 0.15);
        const double lower = parallel(volumeBoost ? 1e8 : 150000, 1e6 * t);
        const double upper = parallel((1 - t) * 1e6, 1 / 2.5641026e-7);
        const TmbStack lead{56000, 250000, 1e6, 25000, 2.7e-10, 2.2e-8, 2.2e-8, upper + lower, 0};
        Complex h = centredHighShelf1(400, -2.2, fs).at(f, fs) * centredHighShelf1(750, -0.9, fs).at(f, fs) *
                    centredHighShelf1(9000, 1.8, fs).at(f, fs) * highPass1(480, fs).at(f, fs) *
                    lowPass1(2000, fs).at(f, fs);
        if (gainBoost)
            h *= centredHighShelf1(130, 2.8, fs).at(f, fs);
        h *= highPass1(150, fs).at(f, fs) * centredHighShelf1(10, -3, fs).at(f, fs) *
             centredHighShelf1(3600, -0.65, fs).at(f, fs) * centredHighShelf1(950, 4.4, fs).at(f, fs) *
             centredLowShelf1(120, 0.65, fs).at(f, fs);
        h *= gate(f) * centredHighShelf1(6000, -6, fs).at(f, fs) * centredHighShelf1(2700, -5.9, fs).at(f, fs) *
             centredLowShelf1(65, 3.3, fs).at(f, fs);
        h *= lead.at(logTaper(0.6, 0.3), logTaper(0.4, 0.3), logTaper(0.7, 0.3), f, fs);
        if (volumeBoost)
            h *= centredHighShelf1(220, -3.4, fs).at(f, fs) * centredLowShelf1(50, -2, fs).at(f, fs) *
                 centredHighShelf1(2200, 5, fs).at(f, fs);
        else
            h *= centredHighShelf1(900, 6.5, fs).at(f, fs) * centredLowShelf1(250, 2.3, fs).at(f, fs);
        return h * highPass1(35, fs).at(f, fs) * lowPass1(7300, fs).at(f, fs);
    };
    struct Case {
        bool gainBoost, volumeBoost;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "gain boost " << c.gainBoost << " volume boost " << c.volumeBoost);
        using namespace pre_tolvikFernholdIds;
        const std::vector<Complex> measured = this->measure(
            {{kCleanChannel, true, 0}, {kGainBoost, true, c.gainBoost ? 1.0f : 0.0f},
             {kVolumeBoost, true, c.volumeBoost ? 1.0f : 0.0f}, {kBass, false, 6}, {kMid, false, 4},
             {kTreble, false, 7}, {kGain, false, 5}, {kLeadVolume, false, 5}});
        this->expectChain(measured, [&](double f) { return chain(f, c.gainBoost, c.volumeBoost); }, 0.05);
    }
}
