// pre_02's drive path driven hard, against its diode stage evaluated here.
// With the input triode bypassed and the clean path shut, the path is a
// gain, a 445 Hz high pass, the two-diode stage and linear filters after it.
// The diode stage is memoryless, so a sine of known amplitude at its input
// gives harmonics that follow from its curve alone: the two diodes' tables
// (knee 0.4, hardness 0.02 round a bias of 0.4; knee 0.8, hardness 0.4),
// worked out here. What follows the stage is linear and the same at every
// level, so the growth of each harmonic with the level is the curve's own,
// and the harmonics' ratio to the fundamental is the curve's once the
// filters after the stage (read from a small-signal render, where the stage
// is a wire, over the high pass's own response) are taken out.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/preamps/pre_02.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kFundamental = 300;
constexpr int kHarmonics = 5;

// The diode stage: bias 0.4 round the soft diode, then the harder one.
double diodeStage(double b)
{
    static const DiodeTable soft(0.4f, 0.02f), hard(0.8f, 0.4f);
    return hard.odd(soft.odd(b + 0.4f) - 0.4f);
}

template <typename E>
class Pre02Drive : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Pre02Drive() { bench.setRate(48000.0f); }

    // The output of a fresh module, input triode bypassed, clean gain 0,
    // drive gain 10.
    std::vector<double> render(const std::vector<double>& x)
    {
        auto m = bench.create("pre_02");
        EXPECT_TRUE(m);
        if (!m)
            return x;
        bench.prepare(*m);
        Image im(0);
        im.bytes = bench.record(*m);
        im.putInt(offsetof(pre_02Preset, tube0) + offsetof(qvxcTubeParams, disabled), QVX_SWITCH_ON);
        EXPECT_EQ(bench.load(*m, im.bytes), 1);
        bench.prepare(*m);
        EXPECT_TRUE(bench.setFloat(*m, pre_02Ids::kGain1, 0));
        EXPECT_TRUE(bench.setFloat(*m, pre_02Ids::kGain2, 10));
        return bench.render(*m, x, 256);
    }

    // Harmonics 1..kHarmonics of the output for a sine at `peak`.
    std::vector<double> harmonics(double peak)
    {
        const double fs = bench.internalRate();
        const std::vector<double> y = render(tones({kFundamental}, peak, fs, 1.3));
        std::vector<double> out;
        for (int h = 1; h <= kHarmonics; ++h)
            out.push_back(std::abs(toneAt(y, kFundamental * h, fs)));
        return out;
    }

    // The sine's amplitude at the diode stage: eight times the input, ten
    // times the drive taper (1 at the top of the knob), the high pass.
    double atStage(double peak)
    {
        const double fs = bench.internalRate();
        return peak * 8 * 10 * std::abs(highPass2(445, 0.5, fs).at(kFundamental, fs));
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Pre02Drive, Engines);

}  // namespace

TYPED_TEST(Pre02Drive, LevelAndHarmonicsFollowTheDiodeStage)
{
    const double fs = this->bench.internalRate();
    // The filters after the stage, harmonic over fundamental, from tones at
    // -80 dBFS each.
    std::vector<double> freqs;
    for (int h = 1; h <= kHarmonics; ++h)
        freqs.push_back(kFundamental * h);
    const std::vector<double> small =
        this->render(tones({kFundamental, 2 * kFundamental, 3 * kFundamental, 4 * kFundamental, 5 * kFundamental}, 1e-4, fs, 1.3));
    std::vector<double> after;
    for (double f : freqs)
        after.push_back(std::abs(toneAt(small, f, fs)) / std::abs(highPass2(445, 0.5, fs).at(f, fs)));

    const double reference = 0.1; // -20 dBFS
    const std::vector<double> measuredReference = this->harmonics(reference);
    const std::vector<double> curveReference = harmonicsOf(diodeStage, this->atStage(reference), kHarmonics);
    for (double peak : {1.0, 0.1, 0.03}) {
        SCOPED_TRACE(testing::Message() << "peak " << peak << ", " << this->atStage(peak) << " at the stage");
        const std::vector<double> measured = this->harmonics(peak);
        const std::vector<double> curve = harmonicsOf(diodeStage, this->atStage(peak), kHarmonics);
        // The fundamental's level against -20 dBFS: the stage's compression.
        EXPECT_NEAR(dB(measured[0] / measuredReference[0]), dB(curve[0] / curveReference[0]), 0.02);
        // Harmonics far under the fundamental tell nothing: the soft diode
        // barely bends, so the second stays weak, and under the hard diode's
        // knee (at -30 dBFS) so do the rest.
        int told = 0;
        for (int h = 2; h <= kHarmonics; ++h) {
            const double wanted = dB(curve[size_t(h - 1)] / curve[0] * after[size_t(h - 1)] / after[0]);
            if (wanted < -40)
                continue;
            ++told;
            EXPECT_NEAR(dB(measured[size_t(h - 1)] / measured[0]), wanted, 0.1) << "harmonic " << h;
        }
        if (peak >= 0.1) {
            EXPECT_GE(told, 1) << "a clipping stage makes its third harmonic";
        }
    }
}

// At small signal the diode stage is a wire, so the drive path is the
// product of its filters: the 445 Hz high pass, the +8 dB low shelf at
// 245 Hz and the 5745 Hz low pass (second-order, Q 0.5, 0.5 and 0.7) and
// the "Tweed guitar" stack (250 p treble capacitor, 100 k slope resistor,
// 47 n, 10 k middle pot, -1 dB); relative to 700 Hz the gains drop out.
TYPED_TEST(Pre02Drive, SmallSignalIsTheProductOfItsFilters)
{
    const double fs = this->bench.internalRate();
    constexpr double kTones[] = {60, 150, 400, 700, 1600, 3500, 8000};
    const std::vector<double> y = this->render(tones({60, 150, 400, 700, 1600, 3500, 8000}, 1e-4, fs, 1.3));
    auto chain = [fs](double f) {
        return highPass2(445, 0.5, fs).at(f, fs) * lowShelf2(245, 8, 0.5, fs).at(f, fs) *
               lowPass2(5745, 0.7f, fs).at(f, fs) * kTweedGuitar.at(5, 5, 5, f, fs);
    };
    const Complex reference = toneAt(y, 700, fs);
    for (double f : kTones)
        EXPECT_NEAR(dB(std::abs(toneAt(y, f, fs) / reference)), dB(std::abs(chain(f) / chain(700))), 0.05) << f << " Hz";
}
