// The Tierce head with every tube bypassed and its loop open is a chain of
// first-order sections around each channel's pots, tone stack and diode
// gate, then the power stage. Relative to 1 kHz each channel's response is
// the product of its sections, designed here from their corners and gains,
// times the test's own stack and power stage built from the record. The
// gate, far under its diode's knee, is its fixed low pass (1.68 M beside
// its 1 M pot, 0.0025 taper, at the record's setting of 3, and 12 M of
// diode, 1 nF).
#include "CorvaneTrion/modules/amps/amp_tolvikTierce.h"
#include "CorvaneTrion/modules/amps/tolvikTiercePreset.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

using namespace tolvikFixedFilters;

namespace {

const Layout kTierce{"amp_tolvikTierce",
                     {offsetof(tolvikTiercePreset, stageV1A), offsetof(tolvikTiercePreset, stageV1B),
                      offsetof(tolvikTiercePreset, stageV2A), offsetof(tolvikTiercePreset, stageV2B),
                      offsetof(tolvikTiercePreset, stageV3A), offsetof(tolvikTiercePreset, stageV3B),
                      offsetof(tolvikTiercePreset, stageLtpPositive), offsetof(tolvikTiercePreset, stageLtpNegative),
                      offsetof(tolvikTiercePreset, stageOutput)},
                     0,
                     offsetof(tolvikTiercePreset, signalIO)};

const PowerLayout kTiercePower{offsetof(tolvikTiercePreset, powerSupply), offsetof(tolvikTiercePreset, stageLtpPositive),
                               offsetof(tolvikTiercePreset, stageLtpNegative), offsetof(tolvikTiercePreset, stageOutput),
                               offsetof(tolvikTiercePreset, transformer)};

// The lead channels run some 30 dB down between their pots; louder tones
// keep the float engine's bypassed tubes clear of their resolution, and the
// gate's input stays far under the knee.
Layout loud(Layout layout)
{
    layout.amplitude = 0.1;
    return layout;
}

void openLoop(Image& im) { im.putFloat(offsetof(tolvikTiercePreset, feedback), 0); }

Complex gate(double f, double fs)
{
    const double leg = 1e6 * std::pow(0.0025, 1 - 0.3);
    const double rt = parallel(parallel(1.68e6, leg), 1.2e7);
    return lowPass1(1 / (1e-9 * 6.283185 * rt), fs, 1.68e6 / (rt + 1.68e6)).at(f, fs);
}

template <typename E>
using TierceFixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(TierceFixedFilters, Engines);

}  // namespace

// Ahead of every channel a 70 kHz low pass (held under half the rate); the
// clean channel's
// -1 dB high shelf at 8 kHz and -2 dB low shelf at 80 Hz, its stack and its
// 1.47 M volume pot with 180 pF across it (0.2 taper); the lead channels'
// 1700 Hz low pass and their own three (crunch: a 380 Hz high pass, -1.4 dB
// at 1 kHz and -0.7 dB at 370 Hz, high shelves; ultra: -3 dB at 500 Hz and
// -2 dB at 150 Hz, low shelves, and a 25 Hz high pass). Then, after V1A,
// -4 dB at 350 Hz and +6 dB at 60 Hz (low shelves); on the lead channels
// -2.2 dB at 1150 Hz, +0.6 dB at 250 Hz, an 18 Hz high pass and +4 dB at
// 14 kHz before V2B, the gate and -4 dB at 6 kHz, -4.4 dB at 2500 Hz,
// -7 dB at 11 kHz and -5.4 dB at 220 Hz before V3B, the stack and +2 dB at
// 2500 Hz; after the merge +1 dB at 560 Hz and -1.5 dB at 80 Hz before V3A,
// -2.5 dB at 2500 Hz and +1.5 dB at 530 Hz after it. Shelves first order.
TYPED_TEST(TierceFixedFilters, EachChannelIsTheProductOfItsSections)
{
    using namespace amp_tolvikTierceIds;
    const double fs = this->bench.internalRate();
    struct Case {
        int32_t channelId;
        size_t stack;
        std::function<Complex(double)> own;  // the channel's own sections
    };
    auto lead = [&](double f) {
        return lowPass1(1700, fs).at(f, fs) * lowShelf1(1150, -2.2, fs).at(f, fs) * lowShelf1(250, 0.6, fs).at(f, fs) *
               highPass1(18, fs).at(f, fs) * highShelf1(14000, 4, fs).at(f, fs) * gate(f, fs) *
               highShelf1(6000, -4, fs).at(f, fs) * lowShelf1(2500, -4.4, fs).at(f, fs) *
               highShelf1(11000, -7, fs).at(f, fs) * highShelf1(220, -5.4, fs).at(f, fs) *
               highShelf1(2500, 2, fs).at(f, fs);
    };
    const float volume = 6;
    const Case cases[] = {
        {kClean, offsetof(tolvikTiercePreset, cleanTonestack),
         [&](double f) {
             return highShelf1(8000, -1, fs).at(f, fs) * lowShelf1(80, -2, fs).at(f, fs) *
                    brightPot(1.47e6, 1.8e-10, logTaper(volume / 10, 0.2), f, fs);
         }},
        {kCrunch, offsetof(tolvikTiercePreset, crunchTonestack),
         [&](double f) {
             return highPass1(380, fs).at(f, fs) * highShelf1(1000, -1.4, fs).at(f, fs) *
                    highShelf1(370, -0.7, fs).at(f, fs) * lead(f);
         }},
        {kUltra, offsetof(tolvikTiercePreset, ultraTonestack),
         [&](double f) {
             return lowShelf1(500, -3, fs).at(f, fs) * lowShelf1(150, -2, fs).at(f, fs) *
                    highPass1(25, fs).at(f, fs) * lead(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel id " << c.channelId);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure(loud(kTierce),
                          {{c.channelId, true, 1}, {kFirstGain, false, volume}, {kSecondGain, false, 10},
                           {kMaster, false, 5}, {kBass, false, 3}, {kMid, false, 6}, {kTreble, false, 8}},
                          record, openLoop);
        constexpr qvxcLtpVariant kQuartered{.stageScale = 0.25f};
        this->expectChain(measured,
                          times(this->stack(record, c.stack), this->template powerStage<kQuartered>(record, kTiercePower)),
                          [&](double f) {
                              return lowPass1(70000, fs).at(f, fs) * c.own(f) * lowShelf1(350, -4, fs).at(f, fs) *
                                     lowShelf1(60, 6, fs).at(f, fs) * lowShelf1(560, 1, fs).at(f, fs) *
                                     lowShelf1(80, -1.5, fs).at(f, fs) * lowShelf1(2500, -2.5, fs).at(f, fs) *
                                     lowShelf1(530, 1.5, fs).at(f, fs);
                          },
                          0.2);
    }
}
