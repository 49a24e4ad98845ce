// amp_08 with every tube bypassed and its loop open: each channel is its
// tone stack and its gain pot ahead of the power stage, so relative to 1 kHz
// its response is the pot's (1 MOhm on the 0.1 log taper, 100 pF across the
// bass channel's upper part, 120 pF across the guitar channel's while its
// bright switch is on, none while off) times the test's own stack, the deep
// switch's alternate circuit on the bass channel, and power stage, both
// built from the record.
#include "CorvaneTrion/modules/amps/amp_08.h"
#include "tests/CorvaneTrion/modules/amps/ampFixedStages.h"

using namespace ampFixedStages;

namespace {

const Layout kAmp08{"amp_08",
                    {offsetof(amp_08Preset, tubeBassInput), offsetof(amp_08Preset, tubeBassSecond),
                     offsetof(amp_08Preset, tubeGuitarInput), offsetof(amp_08Preset, tubeGuitarSecond),
                     offsetof(amp_08Preset, tubeLtpPositive), offsetof(amp_08Preset, tubeLtpNegative),
                     offsetof(amp_08Preset, tubeOutput)},
                    0,
                    offsetof(amp_08Preset, signalIO)};

const PowerLayout kAmp08Power{offsetof(amp_08Preset, powerSupply), offsetof(amp_08Preset, tubeLtpPositive),
                              offsetof(amp_08Preset, tubeLtpNegative), offsetof(amp_08Preset, tubeOutput),
                              offsetof(amp_08Preset, transformer)};

void openLoop(Image& im) { im.putFloat(offsetof(amp_08Preset, feedbackCoefficient), 0); }

template <typename E>
using Amp08FixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(Amp08FixedFilters, Engines);

}  // namespace

TYPED_TEST(Amp08FixedFilters, EachChannelIsItsStackAndPot)
{
    using namespace amp_08Ids;
    const double fs = this->bench.internalRate();
    struct Case {
        const char* name;
        bool guitar, bright, deep;
        double capacitor;  // across the pot's upper part; 0 for none
    };
    const Case cases[] = {
        {"guitar, bright", true, true, false, 1.2e-10},
        {"guitar", true, false, false, 0},
        {"bass", false, false, false, 1e-10},
        {"bass, deep", false, false, true, 1e-10},
    };
    const float gain = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured = this->measure(
            kAmp08,
            {{kChannelSwitch, true, c.guitar ? 1.0f : 0.0f}, {kBrightSwitch, true, c.bright ? 1.0f : 0.0f},
             {kDeepSwitch, true, c.deep ? 1.0f : 0.0f}, {kGain1, false, gain},
             {qvxcGenericAmpIds::kBass, false, 3}, {qvxcGenericAmpIds::kMid, false, 6},
             {qvxcGenericAmpIds::kTreble, false, 8}},
            record, openLoop);
        const size_t stack = c.guitar ? offsetof(amp_08Preset, tonestackGuitar) : offsetof(amp_08Preset, tonestackBass);
        constexpr qvxcLtpVariant kPlain{};
        const std::vector<Complex> own =
            times(this->stack(record, stack, c.deep), this->template powerStage<kPlain>(record, kAmp08Power));
        expectChainUpTo(11000, measured, own,
                        [&](double f) {
                            return c.capacitor > 0
                                       ? brightPot(1e6, c.capacitor, logTaper(gain / 10, 0.1), f, fs)
                                       : Complex(1);
                        },
                        0.1);
    }
}
