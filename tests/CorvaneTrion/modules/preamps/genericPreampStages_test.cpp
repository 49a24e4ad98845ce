// The generic preamps' tone stacks and pots measured from outside, each by
// the ratio of two renders that differ in the one control that moves it. At
// 1e-4 per tone the triodes and the diode stages work on their small-signal
// slopes, the same in both renders, so the ratio is that of the two designs:
// the tone stack the test's own, built from the record the module ran with,
// the pots worked out from their resistance, bright capacitor and taper. A
// stage that stops running leaves the ratio flat where its design bends it.
//
// pre_03 sums two channels: the difference of two renders that differ in one
// channel's volume is that channel alone, and with every triode bypassed it
// is the input shelf, that channel's own sections and volumes' difference
// and the tone stack, one behind the other.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_02.h"
#include "CorvaneTrion/modules/preamps/pre_03.h"
#include "CorvaneTrion/modules/preamps/pre_04.h"
#include "CorvaneTrion/modules/preamps/pre_05.h"
#include "CorvaneTrion/modules/preamps/pre_06.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/CorvaneTrion/modules/preamps/recordTonestack.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 400, 1000, 2500, 5500, 11000};
constexpr size_t kReference = 3;  // 1 kHz
using Settings = std::vector<Setting>;
using Edit = std::function<void(Image&)>;

std::vector<double> multiTone(double fs, double amplitude)
{
    return tones({60, 150, 400, 1000, 2500, 5500, 11000}, amplitude, fs, 1.3);
}

// A 1 M log pot (taper base 0.1) at knob position x / 10, C across its
// upper part.
Complex volumePot(double capacitance, double knob, double f, double fs)
{
    return brightPot(1e6, capacitance, logTaper(knob / 10, 0.1), f, fs);
}

template <typename E>
class PreampStages : public BenchAt48k<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    // The tones through a fresh module, its record edited, then its
    // settings applied; `record` gets the record it ran with.
    std::vector<Complex> measure(const char* kind, const Settings& settings, double amplitude,
                                 std::vector<uint8_t>* record = nullptr, const Edit& edit = [](Image&) {})
    {
        auto m = editedModule(this->bench, kind, edit);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        EXPECT_TRUE(applySettings(this->bench, *m, settings));
        if (record)
            *record = this->bench.record(*m);
        const double fs = this->bench.internalRate();
        return tonesAt(this->bench.render(*m, multiTone(fs, amplitude), 256), kTones, fs);
    }

    // The test's own tone stack from the record's, with the kind's circuit
    // switch.
    std::vector<Complex> stack(const std::vector<uint8_t>& record, size_t at, bool alternate = false)
    {
        const double fs = this->bench.internalRate();
        return tonesAt(recordTonestack::through<T, Q>(record, at, alternate, fs, multiTone(fs, 1e-2)), kTones, fs);
    }
};
TYPED_TEST_SUITE(PreampStages, Engines);

}  // namespace

// Each kind's stack between two settings of its knobs (and pre_04's deep
// switch, which moves its stack to the alternate values), against the
// test's own stack at the same two settings. The knobs move nothing else,
// so the ratio holds in absolute terms.
TYPED_TEST(PreampStages, ToneControlsMoveTheStackAsItsOwnDesign)
{
    using namespace qvxcGenericPreampIds;
    struct Case {
        const char* kind;
        size_t stack;
        Settings from, to;
        bool alternateFrom = false, alternateTo = false;
    };
    const Settings cut = {{kAmpBass, false, 1}, {kAmpMid, false, 8}, {kAmpTreble, false, 2}};
    const Settings boost = {{kAmpBass, false, 9}, {kAmpMid, false, 2}, {kAmpTreble, false, 9}};
    const Case cases[] = {
        {"pre_02", offsetof(pre_02Preset, tonestack), cut, boost},
        {"pre_03", offsetof(pre_03Preset, tonestack), cut, boost},
        {"pre_04", offsetof(pre_04Preset, tonestack), cut, boost},
        {"pre_04", offsetof(pre_04Preset, tonestack), {}, {{pre_04Ids::kDeepSwitch, true, 1}}, false, true},
        {"pre_05", offsetof(pre_05Preset, tonestack), cut, boost},
        {"pre_06", offsetof(pre_06Preset, tonestack), cut, boost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::string(c.alternateTo ? " deep" : " knobs"));
        std::vector<uint8_t> fromRecord, toRecord;
        const std::vector<Complex> from = this->measure(c.kind, c.from, 1e-4, &fromRecord);
        const std::vector<Complex> to = this->measure(c.kind, c.to, 1e-4, &toRecord);
        const std::vector<Complex> ownFrom = this->stack(fromRecord, c.stack, c.alternateFrom);
        const std::vector<Complex> ownTo = this->stack(toRecord, c.stack, c.alternateTo);
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(to[k] / from[k])), dB(std::abs(ownTo[k] / ownFrom[k])), 0.1) << kTones[k] << " Hz";
    }
}

// The gain pots between two knob positions, relative to 1 kHz (the tweed
// kinds' level follows the knob): pre_04's and pre_05's behind the stack
// (120 pF on pre_05, whose bright switch off leaves a plain divider),
// pre_06's behind its second triode (220 pF, its travel 0.099 x knob + 0.01,
// its diode feedback opened so the pot is no part of a loop).
TYPED_TEST(PreampStages, GainPotsFollowTheirBrightCapacitors)
{
    using Pot = std::function<Complex(double knob, double f, double fs)>;
    struct Case {
        const char* name;
        const char* kind;
        int32_t knob;
        Settings common;
        Edit edit;
        Pot pot;
    };
    auto none = [](Image&) {};
    const Case cases[] = {
        {"pre_04", "pre_04", pre_04Ids::kGain1, {}, none,
         [](double knob, double f, double fs) { return volumePot(1e-10, knob, f, fs); }},
        {"pre_05 bright", "pre_05", pre_05Ids::kGain1, {{pre_05Ids::kBrightSwitch, true, 1}}, none,
         [](double knob, double f, double fs) { return volumePot(1.2e-10, knob, f, fs); }},
        {"pre_05 plain", "pre_05", pre_05Ids::kGain1, {{pre_05Ids::kBrightSwitch, true, 0}}, none,
         [](double, double, double) { return Complex(1); }},
        {"pre_06", "pre_06", pre_06Ids::kGain2, {},
         [](Image& im) { im.putFloat(offsetof(pre_06Preset, diodeFeedbackDb), qvxSilenceDb); },
         [](double knob, double f, double fs) {
             return brightPot(1e6, 2.2e-10, logTaper(0.099 * knob + 0.01, 0.1), f, fs);
         }},
    };
    const double fs = this->bench.internalRate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings low = c.common, high = c.common;
        low.push_back({c.knob, false, 2});
        high.push_back({c.knob, false, 7});
        const std::vector<Complex> a = this->measure(c.kind, high, 1e-4, nullptr, c.edit);
        const std::vector<Complex> b = this->measure(c.kind, low, 1e-4, nullptr, c.edit);
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k], r = kTones[kReference];
            const Complex wanted = (c.pot(7, f, fs) / c.pot(2, f, fs)) / (c.pot(7, r, fs) / c.pot(2, r, fs));
            EXPECT_NEAR(dB(std::abs((a[k] / b[k]) / (a[kReference] / b[kReference]))), dB(std::abs(wanted)), 0.1)
                << f << " Hz";
        }
    }
}

// pre_03, its three triodes bypassed: the louder channel held at 10, so the
// output level stays where it is, the other channel's volume at 7 less the
// same at 2. Channel II: the +6 dB input high shelf at 500 Hz (a biquad),
// the volume's difference, the stack. Channel I adds its -6 dB low shelf at
// 1540 Hz (first order). The tremolo rests at depth 0.
TYPED_TEST(PreampStages, Pre03ChannelsAreTheirShelvesVolumesAndStack)
{
    using namespace pre_03Ids;
    const double fs = this->bench.internalRate();
    auto bypass = [](Image& im) {
        for (size_t at : {offsetof(pre_03Preset, channel1Stage), offsetof(pre_03Preset, channel2Stage),
                          offsetof(pre_03Preset, triodeStage)})
            im.putInt(at + offsetof(qvxcTubeParams, disabled), QVX_SWITCH_ON);
    };
    struct Case {
        const char* name;
        int32_t held, moved;
        std::function<Complex(double)> own;  // the channel's own sections
    };
    const Case cases[] = {
        {"channel II", kGain1, kGain2, [](double) { return Complex(1); }},
        {"channel I", kGain2, kGain1, [fs](double f) { return lowShelf1(1540, -6, fs).at(f, fs); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> record;
        const std::vector<Complex> a =
            this->measure("pre_03", {{c.held, false, 10}, {c.moved, false, 7}}, 1e-2, &record, bypass);
        const std::vector<Complex> b =
            this->measure("pre_03", {{c.held, false, 10}, {c.moved, false, 2}}, 1e-2, nullptr, bypass);
        const std::vector<Complex> ownStack = this->stack(record, offsetof(pre_03Preset, tonestack));
        auto wanted = [&](size_t k) {
            const double f = kTones[k];
            return highShelf2(500, 6, 0.5, fs).at(f, fs) * c.own(f) *
                   (volumePot(1e-10, 7, f, fs) - volumePot(1e-10, 2, f, fs)) * ownStack[k];
        };
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs((a[k] - b[k]) / (a[kReference] - b[kReference]))),
                        dB(std::abs(wanted(k) / wanted(kReference))), 0.1)
                << kTones[k] << " Hz";
    }
}

// pre_06's diode stage feeds 0.02 of its output, at the stored feedback
// level, back ahead of the second triode one sample later. The loop gain
// read with the loop open (the level at silence) and closed at the stored
// -6 dB (L = H0 / H - 1) is twice as large at 0 dB, tone by tone.
TYPED_TEST(PreampStages, Pre06DiodeFeedbackScalesWithItsLevel)
{
    auto feedbackAt = [](float dB) {
        return [dB](Image& im) { im.putFloat(offsetof(pre_06Preset, diodeFeedbackDb), dB); };
    };
    const std::vector<Complex> open = this->measure("pre_06", {}, 1e-4, nullptr, feedbackAt(qvxSilenceDb));
    const std::vector<Complex> stored = this->measure("pre_06", {}, 1e-4, nullptr, feedbackAt(-6));
    const std::vector<Complex> full = this->measure("pre_06", {}, 1e-4, nullptr, feedbackAt(0));
    EXPECT_GT(std::fabs(dB(std::abs(open[kReference] / stored[kReference]))), 1.0) << "the loop closes";
    const double twice = level(6);
    for (size_t k = 0; k < std::size(kTones); ++k) {
        const Complex loop = open[k] / stored[k] - 1.0;
        EXPECT_NEAR(dB(std::abs(full[k])), dB(std::abs(open[k] / (1.0 + twice * loop))), 0.1) << kTones[k] << " Hz";
    }
}
