// The Jorx with every tube bypassed and its feedback loop open is a chain of
// first-order sections (one clean shelf is a biquad), the channel's gain pot,
// the noise gate's low pass, the tone stack and the power stage. Each channel
// is checked as the product of its sections times the test's own stack and
// power stage, both built from the record.
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

using namespace tolvikFixedFilters;

namespace {

const Layout kJorx{"pre_tolvikJorx",
                   {offsetof(tolvikJorxPreset, tubeV1A), offsetof(tolvikJorxPreset, tubeV1B),
                    offsetof(tolvikJorxPreset, tubeV2A), offsetof(tolvikJorxPreset, tubeV2B),
                    offsetof(tolvikJorxPreset, tubeV3A), offsetof(tolvikJorxPreset, tubeV3B),
                    offsetof(tolvikJorxPreset, tubeLtpPositive), offsetof(tolvikJorxPreset, tubeLtpNegative),
                    offsetof(tolvikJorxPreset, tubeOutput)},
                   offsetof(tolvikJorxPreset, tonestackClean),
                   offsetof(tolvikJorxPreset, signalIO)};

const PowerLayout kJorxPower{offsetof(tolvikJorxPreset, powerSupply), offsetof(tolvikJorxPreset, tubeLtpPositive),
                             offsetof(tolvikJorxPreset, tubeLtpNegative), offsetof(tolvikJorxPreset, tubeOutput),
                             offsetof(tolvikJorxPreset, transformer)};

// The loop open, and the gate's envelope input 40 dB down: its diodes then
// never conduct and the gate is its fixed low pass at any level the test
// plays.
void openLoopQuietGate(Image& im)
{
    im.putFloat(offsetof(tolvikJorxPreset, feedbackAmount), 0);
    im.putFloat(offsetof(tolvikJorxPreset, noiseGate) + offsetof(qvxcDiodeGateParams, inputGainDb), -40);
}

// The gate's RC low pass with its diodes at their 12 MOhm rest: R beside the
// pot's leg (0.25 % of the pot at 0, all of it at 10) and the diodes, against
// the capacitor; the leg, the diodes and R scaled by the divider's gain make
// the output divider.
Complex gateLowPass(const std::vector<uint8_t>& record, double f, double fs)
{
    qvxcDiodeGateParams g;
    std::memcpy(&g, record.data() + offsetof(tolvikJorxPreset, noiseGate), sizeof(g));
    const double leg = g.potResistance * std::exp(2 * std::log(0.05) * (1 - g.potSetting / 10));
    const double total = parallel(parallel(g.resistance, leg), 12e6);
    const double divider = g.resistance * std::pow(10.0, g.dividerGainDb / 20);
    return lowPass1(1 / (6.283185 * g.capacitance * total), fs, divider / (total + divider)).at(f, fs);
}

// By V3B the drive channels run some 40 dB under the clean one, even with
// the second gain full up; louder tones keep the float engine's bypassed
// tubes clear of their resolution (at 1e-2 they round the last ones' input
// to nothing).
Layout loud(Layout layout)
{
    layout.amplitude = 0.3;
    return layout;
}

template <typename E>
using JorxFixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(JorxFixedFilters, Engines);

}  // namespace

// The clean channel: -4.4 dB at 580 Hz, the biquad shelf of -1.5 dB at
// 18 kHz (slope 0.5), +1 dB at 50 Hz low, -0.3 dB at 10 kHz, the stack, the
// 1 MOhm linear gain pot bridged by 100 pF (taper 0.2 on the knob), then
// -0.3 dB at 90 Hz after V1B; at two gains so the pot's treble shows.
TYPED_TEST(JorxFixedFilters, CleanChannelIsTheProductOfItsSections)
{
    using namespace pre_tolvikJorxIds;
    const double fs = this->bench.internalRate();
    for (float gain : {3.0f, 6.0f}) {
        SCOPED_TRACE(testing::Message() << "gain " << gain);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure(kJorx,
                          {{kSelectClean, true, 1}, {kFirstGain, false, gain}, {kBass, false, 6}, {kMid, false, 4},
                           {kTreble, false, 7}, {kMaster, false, 5}},
                          record, openLoopQuietGate);
        this->expectChain(measured,
                          times(this->stack(record, offsetof(tolvikJorxPreset, tonestackClean)),
                                this->template powerStage<qvxcLtpVariant{}>(record, kJorxPower)),
                          [&](double f) {
                              return highShelfM(580, -4.4, fs).at(f, fs) * highShelf2(18000, -1.5, 0.5, fs).at(f, fs) *
                                     lowShelfM(50, 1, fs).at(f, fs) * highShelfM(10000, -0.3, fs).at(f, fs) *
                                     brightPot(1e6, 1e-10, logTaper(gain / 10, 0.2), f, fs) *
                                     highShelfM(90, -0.3, fs).at(f, fs);
                          });
    }
}

// The drive channels share their sections: low shelves of -1.8 dB at 30 Hz
// and -0.4 dB at 450 Hz, the high pass at 1480 Hz (714 Hz with the fat
// switch), the first gain pot's low pass (its source resistance against
// 270 pF), high shelves of -1.2 dB at 70 Hz, -2.5 dB at 550 Hz and -1.6 dB at
// 2 kHz; after V1B low shelves of -3 dB at 13 kHz, -2.2 dB at 1200 Hz and
// -2 dB at 270 Hz; after V2A -3.9 dB at 40 Hz and the gate; after V2B
// -7.4 dB at 200 Hz, -0.9 dB at 4 kHz, -3 dB at 25 Hz and a +6 dB low shelf
// at 25 Hz; after the stack +5.4 dB at 160 Hz and +2.7 dB at 9700 Hz. The
// Crunch pot is 50 k (taper 0.2), the Ultra one 1 M (taper 0.05), each
// against 220 k. The float engine's bypassed tubes leave a few hundredths of
// a dB here.
TYPED_TEST(JorxFixedFilters, DriveChannelsAreTheProductOfTheirSections)
{
    using namespace pre_tolvikJorxIds;
    const double fs = this->bench.internalRate();
    struct Case {
        const char* name;
        int32_t select;
        size_t stack;
        bool fat;
        float gain;
        double potOhms, taper;
    };
    const Case cases[] = {
        {"crunch", kSelectCrunch, offsetof(tolvikJorxPreset, tonestackCrunch), false, 10, 50000, 0.2},
        {"ultra, fat", kSelectUltra, offsetof(tolvikJorxPreset, tonestackUltra), true, 6, 1e6, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure(loud(kJorx),
                          {{c.select, true, 1}, {kFatSwitch, true, c.fat ? 1.0f : 0.0f}, {kFirstGain, false, c.gain},
                           {kSecondGain, false, 10}, {kNoiseGate, false, 5}, {kBass, false, 6}, {kMid, false, 4},
                           {kTreble, false, 7}, {kMaster, false, 5}},
                          record, openLoopQuietGate);
        const double pot = logTaper(c.gain / 10, c.taper) * c.potOhms;
        const double potLowPass = 1 / (parallel(pot, 220000) * 1.69646e-9);
        this->expectChain(measured,
                          times(this->stack(record, c.stack),
                                this->template powerStage<qvxcLtpVariant{}>(record, kJorxPower)),
                          [&](double f) {
                              return lowShelfM(30, -1.8, fs).at(f, fs) * lowShelfM(450, -0.4, fs).at(f, fs) *
                                     highPass1(c.fat ? 714 : 1480, fs).at(f, fs) * lowPass1(potLowPass, fs).at(f, fs) *
                                     highShelfM(70, -1.2, fs).at(f, fs) * highShelfM(550, -2.5, fs).at(f, fs) *
                                     highShelfM(2000, -1.6, fs).at(f, fs) * lowShelfM(13000, -3, fs).at(f, fs) *
                                     lowShelfM(1200, -2.2, fs).at(f, fs) * lowShelfM(270, -2, fs).at(f, fs) *
                                     highShelfM(40, -3.9, fs).at(f, fs) * gateLowPass(record, f, fs) *
                                     highShelfM(200, -7.4, fs).at(f, fs) * highShelfM(4000, -0.9, fs).at(f, fs) *
                                     highShelfM(25, -3, fs).at(f, fs) * lowShelfM(25, 6, fs).at(f, fs) *
                                     highShelfM(160, 5.4, fs).at(f, fs) * highShelfM(9700, 2.7, fs).at(f, fs);
                          },
                          0.15);
    }
}
