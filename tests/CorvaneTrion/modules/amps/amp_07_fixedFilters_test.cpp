// amp_07 with every tube bypassed and its loop open is a chain of centred
// first-order shelves around its gain pot and tone stack, and two more on
// each of the pair's halves. In each mode its response relative to 1 kHz is
// the product of that mode's shelves, the pot and the test's own stack,
// oversampled triodes and power stage, all built from the record.
#include "CorvaneTrion/modules/amps/amp_07.h"
#include "tests/CorvaneTrion/modules/amps/ampFixedStages.h"

using namespace ampFixedStages;

namespace {

const Layout kAmp07{"amp_07",
                    {offsetof(amp_07Preset, inputV1A), offsetof(amp_07Preset, inputV1AClean),
                     offsetof(amp_07Preset, triodeV2A), offsetof(amp_07Preset, triodeV2AClean),
                     offsetof(amp_07Preset, triodeV2B), offsetof(amp_07Preset, triodeV3A),
                     offsetof(amp_07Preset, triodeV3AClean), offsetof(amp_07Preset, ltpPositive),
                     offsetof(amp_07Preset, ltpNegative), offsetof(amp_07Preset, outputStage)},
                    0,
                    offsetof(amp_07Preset, signalIO)};

const PowerLayout kAmp07Power{offsetof(amp_07Preset, powerSupply), offsetof(amp_07Preset, ltpPositive),
                              offsetof(amp_07Preset, ltpNegative), offsetof(amp_07Preset, outputStage),
                              offsetof(amp_07Preset, outputTransformer)};

void openLoop(Image& im) { im.putFloat(offsetof(amp_07Preset, nfbAmount), 0); }

template <typename E>
using Amp07FixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(Amp07FixedFilters, Engines);

// The centred shelves by kind, as the mode tables list them.
FirstOrder low(double f, double dB, double fs, double outDb = 0) { return lowShelfM(f, dB, fs, outDb); }
FirstOrder high(double f, double dB, double fs, double outDb = 0) { return highShelfM(f, dB, fs, outDb); }

// The bright pot of brightPot with a load across its upper leg's far end:
// the capacitor's corner and the divider from the lower leg against the
// upper one in parallel with the load.
Complex loadedBrightPot(double r, double c, double p, double load, double f, double fs)
{
    const double lower = p * r;
    const double upper = parallel(r - lower, load);
    const double corner = 1 / (std::max(parallel(lower, upper), 1.0) * kTwoPi * c);
    const double gain = corner > 0.45 * fs ? 0.9 / (corner / (0.5 * fs)) : 1;
    const Complex h = highPass1(corner, fs, gain).at(f, fs);
    return h + (1.0 - h) * (lower / (lower + upper));
}

Complex product(const std::vector<FirstOrder>& sections, double f, double fs)
{
    Complex h = 1;
    for (const FirstOrder& s : sections)
        h *= s.at(f, fs);
    return h;
}

}  // namespace

// Modes 3 (Red), 2 (Orange without feedback) and 1 (Orange Clean). Between
// V1A and V2A the gain pot (1 MOhm, 1 nF across its upper part, on the 0.1
// log taper) after the input shelves (+0.6 dB at 25 Hz, -2.3 dB at 900 Hz
// and -5 dB at 4660 Hz with the Clean stages, -2.2 dB at 90 Hz with the
// others); +0.6 dB at 25 Hz after V2A, -20.5 dB at 6 kHz and -4 dB at
// 18 kHz after V2B, +0.5 dB at 60 Hz after V3A; the channel's stack and its
// shelves (Red: +14 dB at 4 kHz, -2.8 dB at 2 kHz, +11 dB at 320 Hz, +3 dB
// at 60 Hz, then its presence shelf; Orange without feedback: -10 dB at
// 5 kHz, +11.5 dB at 225 Hz; Clean: -17 dB at 8700 Hz, +12 dB at 600 Hz,
// +8 dB at 170 Hz, then the drive pot: 1 MOhm on the 0.1 log taper, 82 pF
// across its upper part, 82 k loading it; the other modes' drive is a plain
// gain); on each half of the
// pair -2.8 dB at 420 Hz and +3 dB at 10 kHz, the positive half at +0.4 dB
// and the phase gain, the negative one at -0.9 dB.
TYPED_TEST(Amp07FixedFilters, EachModeIsTheProductOfItsSections)
{
    using namespace amp_07Ids;
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const double fs = this->bench.internalRate();
    struct Case {
        int32_t modeId;
        bool clean, red;
        size_t stack, v3a;
        std::vector<FirstOrder> input, channel;
    };
    const Case cases[] = {
        {kRedNormal, false, true, offsetof(amp_07Preset, redTonestack), offsetof(amp_07Preset, triodeV3A),
         {low(90, -2.2, fs)},
         {high(4000, 14, fs), low(2000, -2.8, fs), low(320, 11, fs), low(60, 3, fs)}},
        {kOrangeModern, false, false, offsetof(amp_07Preset, orangeTonestack), offsetof(amp_07Preset, triodeV3A),
         {low(90, -2.2, fs)},
         {low(5000, -10, fs), low(225, 11.5, fs)}},
        {kOrangeClean, true, false, offsetof(amp_07Preset, orangeTonestack),
         offsetof(amp_07Preset, triodeV3AClean),
         {low(25, 0.6, fs), low(900, -2.3, fs), low(4660, -5, fs)},
         {low(8700, -17, fs), low(600, 12, fs), low(170, 8, fs)}},
    };
    const float gain = 6, presence = 3, drive = 6;
    const std::vector<FirstOrder> middle = {low(25, 0.6, fs), high(6000, -20.5, fs), high(18000, -4, fs),
                                            low(60, 0.5, fs)};
    const std::vector<FirstOrder> half = {high(420, -2.8, fs), high(10000, 3, fs)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode id " << c.modeId);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured = this->measure(
            kAmp07,
            {{c.modeId, true, 1}, {kGain1, false, gain}, {kDrive, false, drive},
             {qvxcGenericAmpIds::kBass, false, 3}, {qvxcGenericAmpIds::kMid, false, 6},
             {qvxcGenericAmpIds::kTreble, false, 8}, {qvxcGenericAmpIds::kPresence, false, presence}},
            record, openLoop);
        constexpr qvxcLtpVariant kStage{.oversampledPair = true, .drawScale = 0.2f};
        const Halves halves{half, half, 6.35 * level(0.4), level(-0.9)};
        const std::vector<Complex> own =
            times(times(times(bypassedTube<T, Q>(record, offsetof(amp_07Preset, triodeV2B), fs),
                              bypassedTube<T, Q>(record, c.v3a, fs)),
                        this->stack(record, c.stack)),
                  powerStageWithHalves<T, Q, kStage>(record, kAmp07Power, fs, halves));
        expectChainUpTo(11000, measured, own,
                        [&](double f) {
                            Complex h = product(c.input, f, fs) *
                                        brightPot(1e6, 1e-9, logTaper(gain / 10, 0.1), f, fs) *
                                        product(middle, f, fs) * product(c.channel, f, fs);
                            if (c.clean)
                                h *= loadedBrightPot(1e6, 8.2e-11, logTaper(drive / 10, 0.1), 82000, f, fs);
                            if (c.red) {
                                const double p = presence / 10;
                                h *= centredHighShelf1(1 / (6.283185 * (22000 + 25000 * p) * 3e-9), 6 * p - 10, fs)
                                         .at(f, fs);
                            }
                            return h;
                        },
                        0.1);
    }
}
