// amp_10 with every tube bypassed, both loops open (the diode's feedback at
// the silence level, the global one at 0) and 40 dB of headroom round the
// diode pair, which then works on its slope of 1 (the headroom gains around
// it cancel): the diode pot between the second and third triode and the
// tone stack ahead of the power stage are what is left. Relative to 1 kHz
// the response is the pot's times the test's own triodes, stack and power
// stage, built from the record.
#include "CorvaneTrion/modules/amps/amp_10.h"
#include "tests/CorvaneTrion/modules/amps/ampFixedStages.h"

using namespace ampFixedStages;

namespace {

const Layout kAmp10{"amp_10",
                    {offsetof(amp_10Preset, triode1), offsetof(amp_10Preset, triode2),
                     offsetof(amp_10Preset, triode3), offsetof(amp_10Preset, ltpPositive),
                     offsetof(amp_10Preset, ltpNegative), offsetof(amp_10Preset, outputStage)},
                    0,
                    offsetof(amp_10Preset, signalIO)};

const PowerLayout kAmp10Power{offsetof(amp_10Preset, powerSupply), offsetof(amp_10Preset, ltpPositive),
                              offsetof(amp_10Preset, ltpNegative), offsetof(amp_10Preset, outputStage),
                              offsetof(amp_10Preset, outputTransformer)};

void openLoops(Image& im)
{
    im.putFloat(offsetof(amp_10Preset, nfbAmount), 0);
    im.putFloat(offsetof(amp_10Preset, diodeFeedbackDb), -3.4028235e38f);
    im.putFloat(offsetof(amp_10Preset, diodeHeadroomDb), 40);
}

template <typename E>
using Amp10FixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(Amp10FixedFilters, Engines);

}  // namespace

// The diode pot: 1 MOhm on the 0.1 log taper, 220 pF across its upper
// part, a hundredth of the way up at knob 0 ((0.99 k + 0.1) / 10).
TYPED_TEST(Amp10FixedFilters, ChainIsTheDiodePotAndTheStack)
{
    using namespace amp_10Ids;
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const double fs = this->bench.internalRate();
    for (float diodeGain : {2.0f, 7.0f}) {
        SCOPED_TRACE(testing::Message() << "diode gain " << diodeGain);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure(kAmp10,
                          {{kGain1, false, 6}, {kGain2, false, diodeGain}, {kDrive, false, 5},
                           {qvxcGenericAmpIds::kBass, false, 3}, {qvxcGenericAmpIds::kMid, false, 6},
                           {qvxcGenericAmpIds::kTreble, false, 8}},
                          record, openLoops);
        constexpr qvxcLtpVariant kStage{.oversampledPair = true, .transformerScale = 0.25f};
        const std::vector<Complex> own =
            times(times(times(times(bypassedTube<T, Q>(record, offsetof(amp_10Preset, triode1), fs, false),
                                    bypassedTube<T, Q>(record, offsetof(amp_10Preset, triode2), fs, false)),
                              bypassedTube<T, Q>(record, offsetof(amp_10Preset, triode3), fs)),
                        this->stack(record, offsetof(amp_10Preset, tonestack))),
                  this->template powerStage<kStage>(record, kAmp10Power));
        const double position = (0.99 * diodeGain + 0.1) / 10;
        expectChainUpTo(11000, measured, own,
                        [&](double f) { return brightPot(1e6, 2.2e-10, logTaper(position, 0.1), f, fs); }, 0.1);
    }
}
