// amp_09 with every tube bypassed, each channel played alone (the others'
// volumes at 0 silence them): a chain of linear sections into the pair,
// whose halves both pass the presence shelf. Relative to 1 kHz each
// channel's response is the product of its sections times the test's own
// bypassed tubes, stack and power stage, built from the record. The
// Tremolo channel feeds the pair through the input the loop feeds in the
// other amplifiers; its tremolo at no depth is the tremolo's own triode on
// its bias and the 60 Hz high pass behind it, run by the test as a tremolo
// of the module's settings.
#include "CorvaneTrion/modules/amps/amp_09.h"
#include "dsp/modulation/qvxcTremolo.h"
#include "tests/CorvaneTrion/modules/amps/ampFixedStages.h"

using namespace ampFixedStages;

namespace {

const Layout kAmp09{"amp_09",
                    {offsetof(amp_09Preset, tubeNormal), offsetof(amp_09Preset, tubeBrilliantFirst),
                     offsetof(amp_09Preset, tubeBrilliantSecond), offsetof(amp_09Preset, tubeTremoloFirst),
                     offsetof(amp_09Preset, tubeTremoloSecond), offsetof(amp_09Preset, tubeTremoloPathA),
                     offsetof(amp_09Preset, tubeTremoloPathB), offsetof(amp_09Preset, tubeLtpPositive),
                     offsetof(amp_09Preset, tubeLtpNegative), offsetof(amp_09Preset, tubeOutput)},
                    0,
                    offsetof(amp_09Preset, signalIO)};

const PowerLayout kAmp09Power{offsetof(amp_09Preset, powerSupply), offsetof(amp_09Preset, tubeLtpPositive),
                              offsetof(amp_09Preset, tubeLtpNegative), offsetof(amp_09Preset, tubeOutput),
                              offsetof(amp_09Preset, transformer)};

// A tremolo as the module prepares it (the valve-bias form, speed 0, no
// depth), on the tones at the level the module feeds it.
template <typename T, int Q>
std::vector<Complex> ownTremolo(double fs)
{
    qvxcTremoloParams settings{};
    settings.tubeSwitch = QVX_SWITCH_ON;
    auto tremolo = std::make_unique<qvxcTremolo<T, Q>>();
    tremolo->prepare(T(fs), &settings);
    tremolo->setRate(T(2));
    tremolo->setDepth(T(0));
    std::vector<double> y = multiTone(fs);
    for (double& v : y)
        v = double(tremolo->processSample(T(0.05 * v), 0));
    return tonesAt(y, kTones, fs);
}

template <typename E>
using Amp09FixedFilters = TolvikFixedFilters<E>;
TYPED_TEST_SUITE(Amp09FixedFilters, Engines);

}  // namespace

// Normal: its triode alone. Brilliant: its two triodes and the stack.
// Tremolo: its two triodes, then two paths summed, each through a triode
// of the same record: a 3700 Hz low pass (first order) and a +3 dB peak at
// 8500 Hz (Q 0.7), or a -3 dB dip at 800 Hz and a +3 dB peak at 9 kHz
// (Q 0.5); after the tremolo high passes at 340 and 100 Hz (first order).
// Then the presence shelf, second order at 400 Hz, -0.6 dB per step of the
// knob, on each half, the positive one at the phase gain.
TYPED_TEST(Amp09FixedFilters, EachChannelIsTheProductOfItsSections)
{
    using namespace amp_09Ids;
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    const double fs = this->bench.internalRate();
    auto tube = [&](const std::vector<uint8_t>& record, size_t at) {
        return bypassedTube<T, Q>(record, at, fs, false);
    };
    const float presence = 7;
    auto presenceShelf = [&](double f) { return highShelf2(400, -0.6 * presence, 0.5, fs).at(f, fs); };
    constexpr qvxcLtpVariant kPair{.oversampledPair = true};
    const Halves halves{{}, {}, 6.35, 1};
    enum Channel { Normal, Brilliant, Tremolo };
    for (Channel channel : {Normal, Brilliant, Tremolo}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured = this->measure(
            kAmp09,
            {{kGain1, false, channel == Normal ? 6.0f : 0.0f}, {kGain2, false, channel == Tremolo ? 6.0f : 0.0f},
             {kGain3, false, channel == Brilliant ? 6.0f : 0.0f}, {kTremoloDepth, false, 0},
             {qvxcGenericAmpIds::kPresence, false, presence}, {qvxcGenericAmpIds::kBass, false, 3},
             {qvxcGenericAmpIds::kTreble, false, 8}},
            record);
        std::vector<Complex> own = powerStageWithHalves<T, Q, kPair>(record, kAmp09Power, fs, halves, channel == Tremolo);
        std::function<Complex(double)> chain = presenceShelf;
        if (channel == Normal) {
            own = times(own, tube(record, offsetof(amp_09Preset, tubeNormal)));
        } else if (channel == Brilliant) {
            own = times(times(times(own, tube(record, offsetof(amp_09Preset, tubeBrilliantFirst))),
                              tube(record, offsetof(amp_09Preset, tubeBrilliantSecond))),
                        this->stack(record, offsetof(amp_09Preset, tonestack)));
        } else {
            own = times(times(times(own, tube(record, offsetof(amp_09Preset, tubeTremoloFirst))),
                              tube(record, offsetof(amp_09Preset, tubeTremoloSecond))),
                        tube(record, offsetof(amp_09Preset, tubeTremoloPathA)));
            own = times(own, ownTremolo<T, Q>(fs));
            chain = [&](double f) {
                const Complex a = lowPass1(3700, fs).at(f, fs) * peaking(8500, 3, 0.7, fs).at(f, fs);
                const Complex b = peaking(800, -3, 0.5, fs).at(f, fs) * peaking(9000, 3, 0.5, fs).at(f, fs);
                return (a + b) * highPass1(340, fs).at(f, fs) * highPass1(100, fs).at(f, fs) * presenceShelf(f);
            };
        }
        expectChainUpTo(11000, measured, own, chain, 0.1);
    }
}
