// The Hexan preamp with every tube bypassed and its feedback loop open is a
// chain of first-order sections, the lead gain's shelf or the rhythm gain
// pot, the tone stack and the power stage. The lead channel is checked as
// the product of its sections times the test's own stack and power stage,
// both built from the record; the lead gain's shelf also by the ratio of two
// renders that differ only in the gain, where everything else drops out.
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

using namespace tolvikFixedFilters;

namespace {

const Layout kHexan{"pre_tolvikHexan",
                    {offsetof(tolvikHexanPreset, tube1), offsetof(tolvikHexanPreset, tube2),
                     offsetof(tolvikHexanPreset, tube3), offsetof(tolvikHexanPreset, tube4),
                     offsetof(tolvikHexanPreset, tube5), offsetof(tolvikHexanPreset, tube6),
                     offsetof(tolvikHexanPreset, tube7), offsetof(tolvikHexanPreset, tube8),
                     offsetof(tolvikHexanPreset, tube9), offsetof(tolvikHexanPreset, tube10),
                     offsetof(tolvikHexanPreset, tube11)},
                    offsetof(tolvikHexanPreset, tonestack),
                    offsetof(tolvikHexanPreset, signalIO)};

// The rhythm channel runs some 20 dB under the lead one; louder tones keep
// the float engine's bypassed tubes clear of their resolution. At 0.1 a
// tone, the build without AVX2 and FMA rounded the rhythm shelves' ratios
// 0.5 dB off below 100 Hz (the wide build, by its roundings, 0.1); at 1 both
// agree within 0.03 dB, with every tube bypassed the chain stays linear.
Layout loud(Layout layout)
{
    layout.amplitude = 1.0;
    return layout;
}

const PowerLayout kHexanPower{offsetof(tolvikHexanPreset, powerSupply), offsetof(tolvikHexanPreset, tube9),
                              offsetof(tolvikHexanPreset, tube10), offsetof(tolvikHexanPreset, tube11),
                              offsetof(tolvikHexanPreset, transformer)};

void openLoop(Image& im) { im.putFloat(offsetof(tolvikHexanPreset, feedback), 0); }

// Ahead of the channels: -3 dB at 10 kHz, V1, a 7 Hz high pass.
Complex inputSections(double f, double fs)
{
    return highShelfM(10000, -3, fs).at(f, fs) * highPass1(7, fs).at(f, fs);
}

// Behind the channels: the 2 kHz low pass after V4, shelves of -23.3 dB at
// 19.3 kHz, +23.3 dB at 2 Hz, -1.5 dB at 2700 Hz and +0.9 dB at 620 Hz, -8 dB
// at 100 Hz after V7; the stack; a 20 Hz high pass ahead of V8.
Complex outputSections(double f, double fs)
{
    return lowPass1(2000, fs).at(f, fs) * lowShelfM(19300, -23.3, fs).at(f, fs) *
           lowShelfM(2, 23.3, fs).at(f, fs) * highShelfM(2700, -1.5, fs).at(f, fs) *
           highShelfM(620, 0.9, fs).at(f, fs) * highShelfM(100, -8, fs).at(f, fs) * highPass1(20, fs).at(f, fs);
}

template <typename E>
using HexanFixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(HexanFixedFilters, Engines);

}  // namespace

// Full gain leaves the shelf -6 dB deep; gain 5 puts it at 0.5 on the
// table's axis (10 x 0.05), halfway down its first step, -23 dB. The shelf's
// output gain (a half at gain 5) is a plain gain and drops out.
TYPED_TEST(HexanFixedFilters, LeadGainMovesTheShelfAheadOfV2)
{
    using namespace pre_tolvikHexanIds;
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    auto at = [&](float gain) {
        return this->measure(kHexan,
                             {{kRhythmChannel, true, 0}, {kLeadGain, false, gain}, {kLeadPost, false, 5},
                              {kBass, false, 6}, {kMid, false, 4}, {kTreble, false, 7}},
                             record, openLoop);
    };
    this->expectRatio(at(10), at(5), [&](double f) {
        return lowShelf1(200, -6, fs).at(f, fs) / lowShelf1(200, -23, fs).at(f, fs);
    });
}

// The lead channel: -1 dB at 10.5 kHz, -1.2 dB at 800 Hz, the gain's low
// shelf (-6 dB at full gain), +0.7 dB at 1500 Hz and -3.5 dB at 40 Hz after V2.
TYPED_TEST(HexanFixedFilters, LeadChannelIsTheProductOfItsSections)
{
    using namespace pre_tolvikHexanIds;
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    const std::vector<Complex> measured =
        this->measure(kHexan,
                      {{kRhythmChannel, true, 0}, {kLeadGain, false, 10}, {kLeadPost, false, 5}, {kBass, false, 6},
                       {kMid, false, 4}, {kTreble, false, 7}},
                      record, openLoop);
    constexpr qvxcLtpVariant kQuartered{.stageScale = 0.25f};
    this->expectChain(measured,
                      times(this->stack(record, kHexan.tonestack), this->template powerStage<kQuartered>(record, kHexanPower)),
                      [&](double f) {
                          return inputSections(f, fs) * lowShelfM(10500, -1, fs).at(f, fs) *
                                 highShelfM(800, -1.2, fs).at(f, fs) * lowShelf1(200, -6, fs).at(f, fs) *
                                 lowShelfM(1500, 0.7, fs).at(f, fs) * lowShelfM(40, -3.5, fs).at(f, fs) *
                                 outputSections(f, fs);
                      });
}

// The rhythm channel's switches each swap a set of shelves and nothing else,
// so the ratio of the two renders is the ratio of the two sets. Crunch: -5.5 dB
// at 210 Hz, -3.8 dB at 2070 Hz and +0.4 dB at 280 Hz against -3.4 dB at
// 1700 Hz, a low shelf of -2 dB at 211 Hz and -12.2 dB at 20 Hz; bright:
// +7 dB at 750 Hz, +19.5 dB at 10.5 kHz and a +1 dB low shelf at 70 Hz
// against none.
TYPED_TEST(HexanFixedFilters, RhythmSwitchesSwapTheirShelves)
{
    using namespace pre_tolvikHexanIds;
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    auto at = [&](bool crunch, bool bright) {
        return this->measure(loud(kHexan),
                             {{kRhythmChannel, true, 1}, {kCrunch, true, crunch ? 1.0f : 0.0f},
                              {kBright, true, bright ? 1.0f : 0.0f}, {kRhythmGain, false, 6}, {kRhythmPost, false, 5},
                              {kBass, false, 6}, {kMid, false, 4}, {kTreble, false, 7}},
                             record, openLoop);
    };
    const std::vector<Complex> plain = at(false, false);
    {
        SCOPED_TRACE("crunch");
        this->expectRatio(at(true, false), plain, [&](double f) {
            const Complex on = lowShelfM(210, -5.5, fs).at(f, fs) * highShelfM(2070, -3.8, fs).at(f, fs) *
                               highShelfM(280, 0.4, fs).at(f, fs);
            const Complex off = lowShelfM(1700, -3.4, fs).at(f, fs) * lowShelfM(211, -2, fs).at(f, fs) *
                                highShelfM(20, -12.2, fs).at(f, fs);
            return on / off;
        }, 0.2);
    }
    {
        SCOPED_TRACE("bright");
        this->expectRatio(at(false, true), plain, [&](double f) {
            return highShelfM(750, 7, fs).at(f, fs) * highShelfM(10500, 19.5, fs).at(f, fs) *
                   lowShelfM(70, 1, fs).at(f, fs);
        }, 0.2);
    }
}
