// amp_06 with every tube bypassed and its loop open is linear, so each
// channel's share of the output is the difference of two renders that differ
// in that channel's volume alone: Channel I's from 0 to 10 with Channel II
// at 0, Channel II's likewise. Both shares pass the same input shelf, tone
// stack and power stage and the same kind of volume pot, so their ratio is
// Channel I's own shelf; Channel I's share alone is the whole chain, set
// against the product of its sections times the test's own stack and power
// stage built from the record.

#include "CorvaneTrion/modules/amps/amp_06.h"
#include "tests/CorvaneTrion/modules/amps/ampFixedStages.h"

using namespace ampFixedStages;

namespace {

const Layout kAmp06{"amp_06",
                    {offsetof(amp_06Preset, inputStageTubeII), offsetof(amp_06Preset, inputStageTubeI),
                     offsetof(amp_06Preset, triodeTube), offsetof(amp_06Preset, ltpPositiveTube),
                     offsetof(amp_06Preset, ltpNegativeTube), offsetof(amp_06Preset, outputStageTube)},
                    offsetof(amp_06Preset, tonestack),
                    offsetof(amp_06Preset, signalIO)};

const PowerLayout kAmp06Power{offsetof(amp_06Preset, powerSupply), offsetof(amp_06Preset, ltpPositiveTube),
                              offsetof(amp_06Preset, ltpNegativeTube), offsetof(amp_06Preset, outputStageTube),
                              offsetof(amp_06Preset, outputTransformer)};

void openLoop(Image& im) { im.putFloat(offsetof(amp_06Preset, feedbackAmount), 0); }

std::vector<Complex> minus(std::vector<Complex> a, const std::vector<Complex>& b)
{
    for (size_t k = 0; k < a.size(); ++k)
        a[k] -= b[k];
    return a;
}

template <typename E>
class Amp06Stages : public TolvikFixedFilters<E> {
protected:
    std::vector<Complex> at(float one, float two, std::vector<uint8_t>& record)
    {
        using namespace amp_06Ids;
        return this->measure(kAmp06,
                             {{kGain1, false, one}, {kGain2, false, two}, {qvxcGenericAmpIds::kBass, false, 3},
                              {qvxcGenericAmpIds::kMid, false, 6}, {qvxcGenericAmpIds::kTreble, false, 8}},
                             record, openLoop);
    }
};
TYPED_TEST_SUITE(Amp06Stages, Engines);

// The volume pots: 1 MOhm on the 0.1 log taper, 100 pF across the upper part.
Complex volumeShare(double f, double fs)
{
    return brightPot(1e6, 1e-10, logTaper(1, 0.1), f, fs) - brightPot(1e6, 1e-10, logTaper(0, 0.1), f, fs);
}

}  // namespace

// Channel I's share against Channel II's: its -6 dB first-order low shelf at
// 1540 Hz; the bypassed input stages and Channel II's tremolo at no depth
// are plain gains.
TYPED_TEST(Amp06Stages, ChannelOneAgainstChannelTwoIsItsShelf)
{
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    const std::vector<Complex> none = this->at(0, 0, record);
    const std::vector<Complex> one = minus(this->at(10, 0, record), none);
    const std::vector<Complex> two = minus(this->at(0, 10, record), none);
    this->expectRatio(one, two, [&](double f) { return Complex(lowShelf1(1540, -6, fs).at(f, fs)); });
}

// Channel I's share: the +6 dB high shelf at 500 Hz (second order, slope
// 0.5) ahead of both input stages, its shelf, its volume pot, the stack and
// the power stage with its pair oversampled; the bypassed triode runs
// oversampled, and it is the test's own too. The pot's formula holds its
// bright capacitor's treble to a quarter dB up to 5.5 kHz at the float
// engine's rate, not above.
TYPED_TEST(Amp06Stages, ChannelOneIsTheProductOfItsSections)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    const std::vector<Complex> none = this->at(0, 0, record);
    const std::vector<Complex> one = minus(this->at(10, 0, record), none);
    constexpr qvxcLtpVariant kOversampled{.oversampledPair = true};
    const std::vector<Complex> own =
        times(times(bypassedTube<T, Q>(record, offsetof(amp_06Preset, triodeTube), fs),
                    this->stack(record, kAmp06.tonestack)),
              this->template powerStage<kOversampled>(record, kAmp06Power));
    expectChainUpTo(5500, one, own,
                    [&](double f) {
                        return highShelf2(500, 6, 0.5, fs).at(f, fs) * lowShelf1(1540, -6, fs).at(f, fs) *
                               volumeShare(f, fs);
                    },
                    0.25);
}
