// The Hexanplus head with every tube bypassed and its loop open is a chain
// of first-order sections around each channel's Pre pot and tone stack,
// then a 20 Hz high pass ahead of V3A and the power stage. Relative to
// 1 kHz each channel's response is the product of its sections, designed
// here from their corners and gains (shelves centred on their corners),
// times the test's own stack and power stage built from the record.
#include "CorvaneTrion/modules/amps/amp_tolvikHexanplus.h"
#include "CorvaneTrion/modules/amps/tolvikHexanplusPreset.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

using namespace tolvikFixedFilters;

namespace {

const Layout kHexanplus{"amp_tolvikHexanplus",
                        {offsetof(tolvikHexanplusPreset, tubeV1A), offsetof(tolvikHexanplusPreset, tubeV1B),
                         offsetof(tolvikHexanplusPreset, tubeV2A), offsetof(tolvikHexanplusPreset, tubeV2B),
                         offsetof(tolvikHexanplusPreset, tubeV5B), offsetof(tolvikHexanplusPreset, tubeV5A),
                         offsetof(tolvikHexanplusPreset, tubeRhythmTriode), offsetof(tolvikHexanplusPreset, tubeV6B),
                         offsetof(tolvikHexanplusPreset, tubeV3A), offsetof(tolvikHexanplusPreset, tubeLtpPositive),
                         offsetof(tolvikHexanplusPreset, tubeLtpNegative), offsetof(tolvikHexanplusPreset, tubeOutput)},
                        0,
                        offsetof(tolvikHexanplusPreset, signalIO)};

const PowerLayout kHexanplusPower{offsetof(tolvikHexanplusPreset, powerSupply),
                                  offsetof(tolvikHexanplusPreset, tubeLtpPositive),
                                  offsetof(tolvikHexanplusPreset, tubeLtpNegative),
                                  offsetof(tolvikHexanplusPreset, tubeOutput),
                                  offsetof(tolvikHexanplusPreset, transformer)};

// Louder tones keep the float engine's bypassed tubes clear of their
// resolution where the low tones run 20 to 30 dB down.
Layout loud(Layout layout)
{
    layout.amplitude = 0.1;
    return layout;
}

void openLoop(Image& im) { im.putFloat(offsetof(tolvikHexanplusPreset, feedback), 0); }

// The lead Pre network: a 1 M pot on the 0.05 log taper, 1 M beside its
// upper part and beside the whole, against 470 pF: the high pass ahead of
// the lead channel's shelves.
double leadBrightCorner(double pre)
{
    const double t = logTaper(pre / 10, 0.05);
    const double sum = parallel((1 - t) * 1e6, 1e6) + t * 1e6;
    return 1 / (kTwoPi * 4.7e-10 * parallel(sum, 1e6));
}

// The lead channel: an 11.5 kHz low pass, the Pre network's high pass,
// -1.7 dB at 4300 Hz, -0.7 dB at 300 Hz, -3.8 dB at 470 Hz; after V1B
// +1.2 dB at 240 Hz and -1 dB at 2740 Hz; a 2 kHz low pass after V2A;
// +1.2 dB at 600 Hz after V2B; -15.3 dB at 19.3 kHz (held under half the
// rate), +23.3 dB at 2 Hz, -1.5 dB at 2700 Hz and +0.9 dB at 620 Hz after
// V5B; +7 dB at 30 Hz, +5.2 dB at 220 Hz and +4 dB at 3 kHz after V5A.
Complex leadSections(double pre, double f, double fs)
{
    return lowPass1(11500, fs).at(f, fs) * highPass1(leadBrightCorner(pre), fs).at(f, fs) *
           highShelfM(4300, -1.7, fs).at(f, fs) * lowShelfM(300, -0.7, fs).at(f, fs) *
           highShelfM(470, -3.8, fs).at(f, fs) * highShelfM(240, 1.2, fs).at(f, fs) *
           highShelfM(2740, -1, fs).at(f, fs) * lowPass1(2000, fs).at(f, fs) * lowShelfM(600, 1.2, fs).at(f, fs) *
           lowShelfM(std::min(19300.0, 0.49 * fs), -15.3, fs).at(f, fs) * lowShelfM(2, 23.3, fs).at(f, fs) *
           highShelfM(2700, -1.5, fs).at(f, fs) * highShelfM(620, 0.9, fs).at(f, fs) *
           lowShelfM(30, 7, fs).at(f, fs) * lowShelfM(220, 5.2, fs).at(f, fs) * highShelfM(3000, 4, fs).at(f, fs);
}

// The rhythm channel: -4 dB at 3800 Hz; with crunch a 170 Hz high pass,
// -1.5 dB at 200 Hz, -1.3 dB at 5600 Hz and the 11.5 kHz low pass, the Pre
// pot of 1 M with 68 pF across it, +2.2 dB at 930 Hz and -1 dB at 5750 Hz;
// without, -10.2 dB at 180 Hz, a 4600 Hz high pass whose stop band stays at
// -15 dB, the Pre pot of 22 k with its 68 pF, and a shelf at 430 Hz that
// makes up what the pot takes, up to 10 dB, and 1.5 dB more. Between the
// pot and the triode -3.2 dB at 680 Hz; after V6B, unless bright, the
// 0.56 shelf at 1500 Hz.
Complex rhythmSections(bool crunch, bool bright, double pre, double f, double fs)
{
    const double t = logTaper(pre / 10, 0.3);
    Complex h = highShelfM(3800, -4, fs).at(f, fs);
    if (crunch) {
        h *= highPass1(170, fs).at(f, fs) * highShelfM(200, -1.5, fs).at(f, fs) *
             highShelfM(5600, -1.3, fs).at(f, fs) * lowPass1(11500, fs).at(f, fs) *
             brightPot(1e6, 6.8e-11, t, f, fs) * highShelfM(930, 2.2, fs).at(f, fs) *
             highShelfM(5750, -1, fs).at(f, fs);
    } else {
        const Complex hp = highPass1(4600, fs).at(f, fs);
        const double makeUp = 10 - std::max(0.0, kDbDivisor * std::log(t) + 10);
        h *= highShelfM(180, -10.2, fs).at(f, fs) * (hp + level(-15) * (1.0 - hp)) *
             brightPot(22000, 6.8e-11, t, f, fs) * highShelfM(430, makeUp + 1.5, fs).at(f, fs);
    }
    h *= lowShelfM(680, -3.2, fs).at(f, fs);
    if (!bright)
        h *= highShelfM(1500, kDbDivisor * std::log(0.56), fs).at(f, fs);
    return h;
}

template <typename E>
using HexanplusFixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(HexanplusFixedFilters, Engines);

}  // namespace

TYPED_TEST(HexanplusFixedFilters, EachChannelIsTheProductOfItsSections)
{
    using namespace amp_tolvikHexanplusIds;
    const double fs = this->bench.internalRate();
    struct Case {
        bool rhythm, crunch, bright;
        float pre;
    };
    const Case cases[] = {{false, false, false, 4}, {false, false, false, 8}, {true, true, false, 6},
                          {true, false, false, 3},  {true, false, true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rhythm ? "rhythm" : "lead") << " crunch " << c.crunch << " bright "
                                        << c.bright << " pre " << c.pre);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured = this->measure(
            loud(kHexanplus),
            {{kRhythmChannel, true, c.rhythm ? 1.0f : 0.0f}, {kCrunch, true, c.crunch ? 1.0f : 0.0f},
             {kBright, true, c.bright ? 1.0f : 0.0f}, {kPre, false, c.pre}, {kPost, false, 5}, {kBass, false, 3},
             {kMid, false, 6}, {kTreble, false, 8}},
            record, openLoop);
        const size_t stack = c.rhythm ? offsetof(tolvikHexanplusPreset, rhythmTonestack)
                                      : offsetof(tolvikHexanplusPreset, leadTonestack);
        constexpr qvxcLtpVariant kQuartered{.stageScale = 0.25f};
        this->expectChain(measured,
                          times(this->stack(record, stack), this->template powerStage<kQuartered>(record, kHexanplusPower)),
                          [&](double f) {
                              const Complex channel = c.rhythm ? rhythmSections(c.crunch, c.bright, c.pre, f, fs)
                                                               : leadSections(c.pre, f, fs);
                              return channel * highPass1(20, fs).at(f, fs);
                          });
    }
}
