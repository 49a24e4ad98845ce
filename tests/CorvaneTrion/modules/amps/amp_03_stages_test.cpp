// amp_03 measured from outside, stage by stage: at small signal the tube
// stages are linear, so the ratio of two renders that differ in one control
// is the ratio of the responses of the stages that control moves (tone
// stack, gain pot with its bright capacitor, the clean and drive filters),
// worked out here from their component values.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CorvaneTrion/modules/amps/amp_03.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {80, 200, 500, 1200, 3000, 7000};

template <typename E>
class Amp03Stages : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp03Stages() { bench.setRate(48000.0f); }

    // The complex amplitude of each tone after a fresh, prepared module with
    // the settings applied; -60 dBFS per tone keeps every tube stage linear.
    std::vector<Complex> measure(std::initializer_list<Setting> settings, double amplitude = 1e-3,
                                 float feedbackAmount = 1)
    {
        auto m = bench.create("amp_03");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        if (feedbackAmount != 1) {
            Image im(0);
            im.bytes = bench.record(*m);
            im.putFloat(1404, feedbackAmount);
            EXPECT_EQ(bench.load(*m, im.bytes), 1);
            bench.prepare(*m);
        }
        EXPECT_TRUE(applySettings(bench, *m, settings));
        const double fs = bench.internalRate();
        const std::vector<double> x = tones({80, 200, 500, 1200, 3000, 7000}, amplitude, fs, 1.6);
        const std::vector<double> y = bench.render(*m, x, 256);
        return tonesAt(y, kTones, fs);
    }

    // Measured ratio `changed / base` against `expected` at each tone.
    void expectRatio(const std::vector<Complex>& changed, const std::vector<Complex>& base,
                     const std::function<Complex(double, double)>& expected, double toleranceDb)
    {
        const double fs = bench.internalRate();
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double measured = dB(std::abs(changed[k] / base[k]));
            const double wanted = dB(std::abs(expected(kTones[k], fs)));
            EXPECT_NEAR(measured, wanted, toleranceDb) << kTones[k] << " Hz";
        }
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp03Stages, Engines);

}  // namespace

// Bass, mid and treble reach the British stack (220 k, 470 p treble; 25 k
// mid pot; 22 n; 33 k slope resistor; -5 dB) and nothing else moves.
TYPED_TEST(Amp03Stages, ToneControlsFollowTheBritishStack)
{
    const std::vector<Complex> base = this->measure({});
    struct Case {
        float bass, mid, treble;
    };
    for (const Case& c : {Case{10, 0, 0}, Case{0, 10, 10}, Case{2, 8, 3}, Case{7, 1, 9}}) {
        SCOPED_TRACE(testing::Message() << "bass " << c.bass << " mid " << c.mid << " treble " << c.treble);
        const std::vector<Complex> changed =
            this->measure({{qvxcGenericAmpIds::kBass, false, c.bass},
                           {qvxcGenericAmpIds::kMid, false, c.mid},
                           {qvxcGenericAmpIds::kTreble, false, c.treble}});
        this->expectRatio(changed, base,
                          [&](double f, double fs) {
                              return kBritish.at(c.bass, c.mid, c.treble, f, fs) / kBritish.at(5, 5, 5, f, fs);
                          },
                          0.25);
    }
}

// Drive mode against clean mode: the 300 pF pot, half the level, a -6 dB low
// shelf at 350 Hz and, after the stack, a -6 dB high shelf at 2500 Hz, in
// place of the 100 pF pot, an eighth of the level and a 321 Hz high pass.
TYPED_TEST(Amp03Stages, DriveModeSwapsTheCleanFilters)
{
    const std::vector<Complex> clean = this->measure({});
    const std::vector<Complex> drive = this->measure({{amp_03Ids::kCleanSwitch, true, 0}});
    this->expectRatio(drive, clean,
                      [](double f, double fs) {
                          const double p = logTaper(0.5, 0.1);
                          const Complex d = brightPot(1e6, 3e-10, p, f, fs) * 0.5 * lowShelf1(350, -6, fs).at(f, fs) *
                                            highShelf1(2500, -6, fs).at(f, fs);
                          const Complex c = brightPot(1e6, 1e-10, p, f, fs) * 0.125 * highPass1(321, fs).at(f, fs);
                          return d / c;
                      },
                      0.25);
}

// The gain knob moves the audio-taper pot and, through the level law, the
// output gain by -0.5 dB per step of the knob.
TYPED_TEST(Amp03Stages, GainKnobMovesThePotAndTheLevel)
{
    const std::vector<Complex> base = this->measure({});
    for (float gain : {2.0f, 8.0f}) {
        SCOPED_TRACE(testing::Message() << "gain " << gain);
        const std::vector<Complex> changed = this->measure({{amp_03Ids::kGain1, false, gain}});
        this->expectRatio(changed, base,
                          [gain](double f, double fs) {
                              return brightPot(1e6, 1e-10, logTaper(gain / 10, 0.1), f, fs) /
                                     brightPot(1e6, 1e-10, logTaper(0.5, 0.1), f, fs) * level(-0.5 * (gain - 5));
                          },
                          0.25);
    }
}

// The presence network is the only part of the feedback loop the presence
// knob moves: the loop gain at presence 5, read from the open and the closed
// loop (H0 / H - 1), scales with the network's response (a 25 k linear pot
// with 100 nF into 4.7 k) to give the response at any other setting.
TYPED_TEST(Amp03Stages, PresenceScalesTheLoopGainByItsNetwork)
{
    const double fs = this->bench.internalRate();
    const std::vector<Complex> open = this->measure({}, 1e-3, 0);
    const std::vector<Complex> atFive = this->measure({});
    EXPECT_GT(dB(std::abs(open[3] / atFive[3])), 3.0) << "the loop lowers the gain";
    auto network = [fs](float presence, double f) { return presencePot(25000, 1e-7, presence / 10, 4700, f, fs); };
    for (float presence : {0.0f, 10.0f}) {
        SCOPED_TRACE(testing::Message() << "presence " << presence);
        const std::vector<Complex> measured = this->measure({{qvxcGenericAmpIds::kAmpPresence, false, presence}});
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k];
            const Complex loopAtFive = open[k] / atFive[k] - 1.0;
            const Complex predicted = open[k] / (1.0 + loopAtFive * network(presence, f) / network(5, f));
            EXPECT_NEAR(dB(std::abs(measured[k])), dB(std::abs(predicted)), 0.25) << f << " Hz";
        }
    }
}
