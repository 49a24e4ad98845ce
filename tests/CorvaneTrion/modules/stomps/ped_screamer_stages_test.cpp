// The overdrive pedal measured from outside, stage by stage: the tone shelf,
// the bass shelf and the mid peak follow the clipper, so the ratio of two
// renders that differ in one of their knobs is the ratio of that filter's
// responses, worked out here from the filter formulas, at any level; the
// dry path and the volume law give absolute levels.
#include <gtest/gtest.h>

#include <functional>

#include "CorvaneTrion/modules/stomps/ped_screamer.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 450, 1100, 3200, 8000};
constexpr double kAmplitude = 0.01;

template <typename E>
class ScreamerStages : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    ScreamerStages() { bench.setRate(48000.0f); }

    std::vector<Complex> measure(std::initializer_list<std::pair<int32_t, float>> knobs)
    {
        auto m = bench.create("ped_screamer");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        for (const auto& [id, value] : knobs)
            EXPECT_TRUE(bench.setFloat(*m, id, value));
        const double fs = bench.internalRate();
        const std::vector<double> y = bench.render(*m, tones({60, 150, 450, 1100, 3200, 8000}, kAmplitude, fs, 1.3), 256);
        return tonesAt(y, kTones, fs);
    }

    void expectRatio(const std::vector<Complex>& changed, const std::vector<Complex>& base,
                     const std::function<Complex(double, double)>& expected)
    {
        const double fs = bench.internalRate();
        for (size_t k = 0; k < std::size(kTones); ++k) {
            EXPECT_NEAR(dB(std::abs(changed[k] / base[k])), dB(std::abs(expected(kTones[k], fs))), 0.05)
                << kTones[k] << " Hz";
        }
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(ScreamerStages, Engines);

}  // namespace

// Tone 5 leaves the shelf flat (36 Hz, 0 dB); the knob's ends put it at
// 3200 Hz, +-14 dB. Bass and mid knobs give +-8 dB at their ends: a first-order
// low shelf at 190 Hz and a peak of Q 0.5 at 450 Hz.
TYPED_TEST(ScreamerStages, ToneBassAndMidFollowTheirFilters)
{
    const std::vector<Complex> base = this->measure({});
    struct Case {
        const char* name;
        int32_t id;
        float knob;
        std::function<Complex(double, double)> expected;
    };
    const Case cases[] = {
        {"tone 0", ped_screamerIds::kTone, 0, [](double f, double fs) { return highShelf1(3200, -14, fs).at(f, fs); }},
        {"tone 10", ped_screamerIds::kTone, 10, [](double f, double fs) { return highShelf1(3200, 14, fs).at(f, fs); }},
        {"bass 0", ped_screamerIds::kBass, 0, [](double f, double fs) { return lowShelf1(190, -8, fs).at(f, fs); }},
        {"bass 10", ped_screamerIds::kBass, 10, [](double f, double fs) { return lowShelf1(190, 8, fs).at(f, fs); }},
        {"mid 0", ped_screamerIds::kMid, 0, [](double f, double fs) { return peaking(450, -8, 0.5, fs).at(f, fs); }},
        {"mid 10", ped_screamerIds::kMid, 10, [](double f, double fs) { return peaking(450, 8, 0.5, fs).at(f, fs); }},
        {"volume 10", ped_screamerIds::kVolume, 10, [](double, double) { return Complex(level(10)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->expectRatio(this->measure({{c.id, c.knob}}), base, c.expected);
    }
}

// With the mix at 0 only the dry path sounds: ten times the input at the
// output level exp((0 - 16 - 0.25 x 2) / 8.656) of the default volume and
// drive, whatever the frequency.
TYPED_TEST(ScreamerStages, DryPathIsTenTimesTheInputAtTheOutputLevel)
{
    const std::vector<Complex> dry = this->measure({{ped_screamerIds::kMix, 0}});
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(dry[k]) / kAmplitude), dB(10 * level(-16.5)), 0.01) << kTones[k] << " Hz";
}

// Below the diode's knee (0.48) the clipper passes its input, so the wet path
// is the input plus thirty times its 720 Hz high pass, through the 723 Hz low
// pass; the tone, bass and mid filters are flat at their defaults.
TYPED_TEST(ScreamerStages, SmallSignalIsTheInputPlusItsDrivenHighPass)
{
    const double fs = this->bench.internalRate();
    auto m = this->bench.create("ped_screamer");
    ASSERT_TRUE(m);
    this->bench.prepare(*m);
    const std::vector<double> y =
        this->bench.render(*m, tones({60, 150, 450, 1100, 3200, 8000}, 1e-3, fs, 1.3), 256);
    for (double f : kTones) {
        const Complex wet = (1.0 + 30.0 * highPass1(720.484, fs).at(f, fs)) * lowPass1(723.431, fs).at(f, fs);
        EXPECT_NEAR(dB(std::abs(toneAt(y, f, fs)) / 1e-3), dB(std::abs(wet) * level(-16.5)), 0.05) << f << " Hz";
    }
}

// Driven hard, the level and the harmonics are those of the diode's table,
// identity to 0.48 and 0.48 + ln(1 + 25 (v - 0.48)) / 25 above it, smoothed
// over its 21 entries, on the high-passed, driven input, evaluated here
// sample by sample through the same filters, at 0 dBFS and at -20 dBFS.
TYPED_TEST(ScreamerStages, DrivenHarmonicsFollowTheDiodeCurve)
{
    const double fs = this->bench.internalRate();
    const DiodeTable diode(0.48f, 25.0f);
    for (double peak : {1.0, 0.1}) {
        SCOPED_TRACE(testing::Message() << "peak " << peak);
        auto m = this->bench.create("ped_screamer");
        ASSERT_TRUE(m);
        this->bench.prepare(*m);
        const std::vector<double> x = tones({220}, peak, fs, 1.3);
        const std::vector<double> y = this->bench.render(*m, x, 256);

        FirstOrder highPass = highPass1(720.484, fs), lowPass = lowPass1(723.431, fs);
        std::vector<double> expected(x.size());
        for (size_t n = 0; n < x.size(); ++n)
            expected[n] = lowPass.step(x[n] + diode.odd(highPass.step(30 * x[n]))) * level(-16.5);
        // The curve is odd: only odd harmonics.
        const double fundamental = std::abs(toneAt(y, 220, fs));
        EXPECT_NEAR(dB(fundamental), dB(std::abs(toneAt(expected, 220, fs))), 0.02) << "fundamental";
        for (int harmonic = 2; harmonic <= 5; ++harmonic) {
            const double f = 220.0 * harmonic;
            if (harmonic % 2 == 0) {
                EXPECT_LT(std::abs(toneAt(y, f, fs)), 1e-5 * fundamental) << "harmonic " << harmonic;
                continue;
            }
            EXPECT_NEAR(dB(std::abs(toneAt(y, f, fs))), dB(std::abs(toneAt(expected, f, fs))), 0.1)
                << "harmonic " << harmonic;
        }
    }
}
