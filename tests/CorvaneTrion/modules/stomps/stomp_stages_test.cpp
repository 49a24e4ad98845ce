// Three stomp boxes measured from outside, stage by stage: the ratio of two
// renders that differ in one control is the ratio of the responses of the
// filters that control moves, designed here from their corners and gains.
// Every other stage is the same in both renders, so it drops out as long as
// the path is linear: at about 1e-4 per tone the tubes and the diode
// clippers work on their small-signal slopes, which are plain gains, and a
// plain gain drops out too where a ratio is taken relative to one tone. A
// filter stage that stops running leaves the ratio flat where the formula
// bends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>

#include "CorvaneTrion/modules/stomps/ped_guvnor.h"
#include "CorvaneTrion/modules/stomps/ped_qvs01.h"
#include "CorvaneTrion/modules/stomps/ped_qvs03.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 450, 1100, 3200, 8000};
constexpr size_t kReference = 3;  // 1100 Hz
using Response = std::function<Complex(double f, double fs)>;
using Knobs = std::initializer_list<std::pair<int32_t, float>>;
using Record = std::function<void(Image&)>;

template <typename E>
class StompStages : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    StompStages() { bench.setRate(48000.0f); }

    // Each tone through a fresh pedal: its record edited first, then the knobs.
    std::vector<Complex> measure(const char* kind, Knobs knobs, double amplitude, const Record& edit = {})
    {
        auto m = bench.create(kind);
        EXPECT_TRUE(m);
        bench.prepare(*m);
        if (edit) {
            Image im(0);
            im.bytes = bench.record(*m);
            edit(im);
            EXPECT_EQ(bench.load(*m, im.bytes), 1);
            bench.prepare(*m);
        }
        for (const auto& [id, value] : knobs)
            EXPECT_TRUE(bench.setFloat(*m, id, value)) << "id " << id;
        const double fs = bench.internalRate();
        const std::vector<double> y =
            bench.render(*m, tones({60, 150, 450, 1100, 3200, 8000}, amplitude, fs, 1.3), 256);
        return tonesAt(y, kTones, fs);
    }

    // changed / base against `expected`; relative to the reference tone when
    // the control also moves a plain gain the test does not model.
    void expectRatio(const std::vector<Complex>& changed, const std::vector<Complex>& base, const Response& expected,
                     bool relative, double toleranceDb)
    {
        const double fs = bench.internalRate();
        const Complex measuredRef = relative ? changed[kReference] / base[kReference] : Complex(1);
        const Complex expectedRef = relative ? expected(kTones[kReference], fs) : Complex(1);
        for (size_t k = 0; k < std::size(kTones); ++k) {
            EXPECT_NEAR(dB(std::abs(changed[k] / base[k] / measuredRef)),
                        dB(std::abs(expected(kTones[k], fs) / expectedRef)), toleranceDb)
                << kTones[k] << " Hz";
        }
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(StompStages, Engines);

// The post filter's record written into the stored settings.
Record guvnorPost(int32_t type, float hz, float bandGainDb, float q)
{
    return [=](Image& im) {
        const size_t at = offsetof(ped_guvnorPreset, post);
        im.putInt(at + offsetof(qvxcGenfilterSettings, type), type);
        im.putFloat(at + offsetof(qvxcGenfilterSettings, frequency), hz);
        im.putFloat(at + offsetof(qvxcGenfilterSettings, bandGainDb), bandGainDb);
        im.putFloat(at + offsetof(qvxcGenfilterSettings, q), q);
        im.putFloat(at + offsetof(qvxcGenfilterSettings, gainDb), 0.0f);
    };
}

}  // namespace

// The post filter follows the tone stack and ends the wet path (the mix is
// all wet by default), so at any level the ratio to the stored flat 190 Hz
// shelf is the new record's biquad itself, down to its absolute level.
TYPED_TEST(StompStages, GuvnorPostFilterIsTheRecordsBiquad)
{
    const std::vector<Complex> base = this->measure("ped_guvnor", {}, 1e-3);
    struct Case {
        const char* name;
        Record record;
        Response expected;
    };
    const Case cases[] = {
        {"low shelf +8 dB", guvnorPost(2, 190, 8, 0.5f),
         [](double f, double fs) { return lowShelf2(190, 8, 0.5, fs).at(f, fs); }},
        {"peak -9 dB", guvnorPost(1, 2000, -9, 1.2f),
         [](double f, double fs) { return peaking(2000, -9, 1.2, fs).at(f, fs); }},
        {"high pass", guvnorPost(5, 400, 0, 0.7f),
         [](double f, double fs) { return highPass2(400, 0.7, fs).at(f, fs); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->expectRatio(this->measure("ped_guvnor", {}, 1e-3, c.record), base, c.expected, false, 0.1);
    }
}

// Cool 10 against 0 moves three filters at once: the 550 Hz peak of Q 0.35
// to +15 dB, the first-order 850 Hz high shelf to +5 dB ahead of the tubes,
// the 2500 Hz one to -2.5 dB behind the tone stack; the peak's -10 dB output
// gain is plain and drops out against 1100 Hz. The gain knob closes the
// input and output low passes (Q 0.5) from 8500 - 250 g Hz; the drive it
// also sets is plain.
TYPED_TEST(StompStages, Qvs01CoolAndGainMoveTheirFilters)
{
    using namespace ped_qvs01Ids;
    const double small = 1e-4;
    {
        SCOPED_TRACE("cool");
        const std::vector<Complex> base = this->measure("ped_qvs01", {{kMix, 100}, {kGain, 5}, {kCool, 0}}, small);
        const std::vector<Complex> cool = this->measure("ped_qvs01", {{kMix, 100}, {kGain, 5}, {kCool, 10}}, small);
        this->expectRatio(cool, base,
                          [](double f, double fs) {
                              return peaking(550, 15, 0.35, fs).at(f, fs) * highShelf1(850, 5, fs).at(f, fs) *
                                     highShelf1(2500, -2.5, fs).at(f, fs);
                          },
                          true, 0.1);
    }
    {
        SCOPED_TRACE("gain");
        const std::vector<Complex> base = this->measure("ped_qvs01", {{kMix, 100}, {kGain, 2}}, small);
        const std::vector<Complex> dark = this->measure("ped_qvs01", {{kMix, 100}, {kGain, 10}}, small);
        this->expectRatio(dark, base,
                          [](double f, double fs) {
                              const Complex r = lowPass2(6000, 0.5, fs).at(f, fs) / lowPass2(8000, 0.5, fs).at(f, fs);
                              return r * r;
                          },
                          true, 0.1);
    }
}

// Turbo 10 against 0 takes the 1400 Hz peak (Q 0.5) at the input from +8 dB
// to -2 dB; the third stage's gain and the output level it also moves are
// plain. Tone 10 against 0 turns the first-order output shelf from -10 dB at
// 2000 Hz to +10 dB at 1000 Hz. The supply's sag is off and the mix all wet.
TYPED_TEST(StompStages, Qvs03TurboAndToneMoveTheirFilters)
{
    using namespace ped_qvs03Ids;
    const double small = 1e-4;
    const std::vector<Complex> base =
        this->measure("ped_qvs03", {{kMix, 100}, {kSag, 0}, {kTurbo, 0}, {kTone, 0}}, small);
    {
        SCOPED_TRACE("turbo");
        const std::vector<Complex> turbo =
            this->measure("ped_qvs03", {{kMix, 100}, {kSag, 0}, {kTurbo, 10}, {kTone, 0}}, small);
        this->expectRatio(turbo, base,
                          [](double f, double fs) {
                              return peaking(1400, -2, 0.5, fs).at(f, fs) / peaking(1400, 8, 0.5, fs).at(f, fs);
                          },
                          true, 0.1);
    }
    {
        SCOPED_TRACE("tone");
        const std::vector<Complex> tone =
            this->measure("ped_qvs03", {{kMix, 100}, {kSag, 0}, {kTurbo, 0}, {kTone, 10}}, small);
        this->expectRatio(tone, base,
                          [](double f, double fs) {
                              return highShelf1(1000, 10, fs).at(f, fs) / highShelf1(2000, -10, fs).at(f, fs);
                          },
                          true, 0.1);
    }
}

// The gain knob of the guvnor, 3 against 0. At 0 the first stage adds
// nothing and the second stage takes the input itself; at 3 it adds 19.2
// times the input through the 723 Hz first-order high pass of record A and
// the second-order anti-alias low pass (0.375 of the rate, Q 0.7). The
// tracking high and low passes (first order) move from 150 Hz and 1300 Hz
// along their tables to 180 Hz and 1480 Hz. At 1e-4 per tone the second
// stage and the diode work on their slopes, the same in both renders; much
// lower, and the float engine's rounding of the 4.5 V bias shows at 60 Hz.
TYPED_TEST(StompStages, GuvnorGainMovesTheFirstStageAndTheTrackingPair)
{
    using namespace ped_guvnorIds;
    const double small = 1e-4;
    const std::vector<Complex> base = this->measure("ped_guvnor", {{kGain, 0}}, small);
    const std::vector<Complex> gain = this->measure("ped_guvnor", {{kGain, 3}}, small);
    this->expectRatio(gain, base,
                      [](double f, double fs) {
                          const Complex firstStage =
                              1.0 + 19.2 * highPass1(723, fs).at(f, fs) * lowPass2(0.375 * fs, 0.7, fs).at(f, fs);
                          const Complex tracking = highPass1(180, fs).at(f, fs) * lowPass1(1480, fs).at(f, fs) /
                                                   (highPass1(150, fs).at(f, fs) * lowPass1(1300, fs).at(f, fs));
                          return firstStage * tracking;
                      },
                      false, 0.1);
}

// The qvs03's gain knob, 4 against 1, in the knob's lower half where only
// the first pot turns: the first-order input high pass from 150 Hz to
// 360 Hz and the first-order low shelf at two thirds of it from +5.6 dB to
// +4.4 dB, the second and third stages' first-order low passes from 1900 Hz
// to 1600 Hz, and the 1 MOhm log pot bridged by 120 pF from 0.2 to 0.5. The
// output level it moves is plain.
TYPED_TEST(StompStages, Qvs03GainMovesItsFilters)
{
    using namespace ped_qvs03Ids;
    // 1e-4 left the float engine's tubes at their resolution below 100 Hz:
    // the build without AVX2 and FMA read the ratio 0.15 dB off at 60 Hz.
    // At 3e-4 both builds agree within 0.04 dB, still on the slopes.
    const double small = 3e-4;
    auto at = [](double g, double f, double fs) {
        const double inputHz = 70 * g + 80, stageHz = 2000 - 100 * g;
        const double position = std::min(0.1 * g + 0.1, 0.5);
        return highPass1(inputHz, fs).at(f, fs) * lowShelf1(0.66 * inputHz, 6 - 0.4 * g, fs).at(f, fs) *
               lowPass1(stageHz, fs).at(f, fs) * lowPass1(stageHz, fs).at(f, fs) *
               brightPot(1e6, 1.2e-10, logTaper(position, 0.1), f, fs);
    };
    const std::vector<Complex> low = this->measure("ped_qvs03", {{kMix, 100}, {kSag, 0}, {kGain, 1}}, small);
    const std::vector<Complex> high = this->measure("ped_qvs03", {{kMix, 100}, {kSag, 0}, {kGain, 4}}, small);
    this->expectRatio(high, low, [&](double f, double fs) { return at(4, f, fs) / at(1, f, fs); }, true, 0.1);
}
