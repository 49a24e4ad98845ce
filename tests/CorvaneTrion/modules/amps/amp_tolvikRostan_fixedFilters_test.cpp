// The whole Rostan amplifier with every tube bypassed, its loop open and the
// reverb amount at 0 (the spring sends nothing) is a chain of first-order
// sections around the channel pots, the dry path, the mix shelves, the
// shelf after V1B and the tone stack, then the power section. Each channel
// is checked as the product of its sections, designed here from their
// corners and parts, times the test's own stack and power section (V3A,
// the driver, the push-pull stage fed the driver's output and 0.068 of
// V3A's less 0.932 of the driver's, and the transformer) built from the
// record.
#include <cstring>
#include <memory>

#include "CorvaneTrion/modules/amps/amp_tolvikRostan.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRostanSections.h"

using namespace tolvikFixedFilters;

namespace {

const Layout kRostanAmp{"amp_tolvikRostan",
                        {offsetof(tolvikRostanPreset, stageV1A), offsetof(tolvikRostanPreset, stageV1B),
                         offsetof(tolvikRostanPreset, stageV2A), offsetof(tolvikRostanPreset, stageV2B),
                         offsetof(tolvikRostanPreset, stageV3A), offsetof(tolvikRostanPreset, driverStageV3B),
                         offsetof(tolvikRostanPreset, outputStage)},
                        offsetof(tolvikRostanPreset, tonestack),
                        offsetof(tolvikRostanPreset, signalIO)};

// The gain channel's pre-gain pot leaves its bypassed tubes some 25 dB
// down; louder tones keep the float engine's bypassed tubes clear of their
// resolution there. At 0.1 a tone the build without AVX2 and FMA read the
// channel 0.1 dB off at 30 Hz; at 1 both builds agree within 0.03 dB, the
// chain staying linear with every tube bypassed.
Layout loud(Layout layout)
{
    layout.amplitude = 1.0;
    return layout;
}

void openLoop(Image& im) { im.putFloat(offsetof(tolvikRostanPreset, feedbackCoefficient), 0); }

template <typename E>
class RostanAmpFixedFilters : public TolvikFixedFilters<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    std::vector<Complex> powerSection(const std::vector<uint8_t>& record)
    {
        RecordOutputSection<T, Q> section(record, T(this->bench.internalRate()),
                                          offsetof(tolvikRostanPreset, powerSupply),
                                          offsetof(tolvikRostanPreset, outputStage),
                                          offsetof(tolvikRostanPreset, outputTransformer));
        auto v3a = std::make_unique<qvxcTube3<T, Q>>();
        auto driver = std::make_unique<qvxcTube3<T, Q>>();
        section.prepareTube(*v3a, offsetof(tolvikRostanPreset, stageV3A));
        section.prepareTube(*driver, offsetof(tolvikRostanPreset, driverStageV3B));
        T unused = T(0);
        std::vector<double> y = multiTone(double(section.fs));
        for (double& v : y) {
            const T level = section.supply->getTap(0, 0);
            section.supply->getTap(1, 0);
            const T w2 = section.supply->getTap(2, 0);
            section.supply->getTap(3, 0);
            const T p = v3a->processSample(T(v), w2, 0);
            const T q = driver->processSample(p, w2, 0);
            const T o = T(0.25f) * section.output->processPushPull(q, T(0.068f) * p - T(0.932f) * q, level, 0);
            section.supply->drawCurrent(o, 0);
            v = double(section.transformer->processSample(o, 0, level, &unused));
        }
        return tonesAt(y, kTones, double(section.fs));
    }
};
TYPED_TEST_SUITE(RostanAmpFixedFilters, Engines);

}  // namespace

// The normal channel: shelves of -5 dB at 1850 Hz and -1 dB at 150 Hz, then
// the volume's shelf, at two volumes so the moving corner shows.
TYPED_TEST(RostanAmpFixedFilters, NormalChannelIsTheProductOfItsSections)
{
    using namespace amp_tolvikRostanIds;
    const double fs = this->bench.internalRate();
    for (float volume : {3.0f, 8.0f}) {
        SCOPED_TRACE(testing::Message() << "volume " << volume);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure(kRostanAmp,
                          {{kClean, true, 1}, {kBoost, true, 0}, {kReverb, false, 0}, {kNormal, false, volume},
                           {kAmpBass, false, 6}, {kAmpMid, false, 4}, {kAmpTreble, false, 7}},
                          record, openLoop);
        this->expectChain(measured, times(this->stack(record, kRostanAmp.tonestack), this->powerSection(record)),
                          [&](double f) {
                              return highShelfM(1850, -5, fs).at(f, fs) * lowShelfM(150, -1, fs).at(f, fs) *
                                     normalVolume(volume, f, fs) * sharedSections(f, fs);
                          });
    }
}

// The gain channel: shelves of -1.6 dB at 800 Hz and +0.8 dB at 200 Hz, the
// pre-gain pot behind a 190 Hz high pass, -2.5 dB at 850 Hz between V2A and
// V2B, then -4.4 dB at 580 Hz and -3.3 dB at 7 kHz; at two pre-gains so the
// pot's low pass moves through the top tones.
TYPED_TEST(RostanAmpFixedFilters, GainChannelIsTheProductOfItsSections)
{
    using namespace amp_tolvikRostanIds;
    const double fs = this->bench.internalRate();
    for (float gain : {5.0f, 8.0f}) {
        SCOPED_TRACE(testing::Message() << "pre gain " << gain);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->measure(loud(kRostanAmp),
                          {{kClean, true, 0}, {kBoost, true, 0}, {kReverb, false, 0}, {kPre, false, gain},
                           {kPost, false, 5}, {kAmpBass, false, 6}, {kAmpMid, false, 4}, {kAmpTreble, false, 7}},
                          record, openLoop);
        this->expectChain(measured, times(this->stack(record, kRostanAmp.tonestack), this->powerSection(record)),
                          [&](double f) {
                              return highShelfM(800, -1.6, fs).at(f, fs) * highShelfM(200, 0.8, fs).at(f, fs) *
                                     highPass1(190, fs).at(f, fs) * preGain(gain, f, fs) *
                                     lowShelfM(850, -2.5, fs).at(f, fs) * highShelfM(580, -4.4, fs).at(f, fs) *
                                     highShelfM(7000, -3.3, fs).at(f, fs) * sharedSections(f, fs);
                          });
    }
}

// The loop, closed as the record has it: its gain, read from the open and
// the closed loop (H0 / H - 1), is the feedback's centred low shelf (at
// 280 Hz, down to 0.3125 below it) behind the power section from V3A's
// grid to the transformer (the test's own) and one sample's delay, within
// a plain gain. Up to 2500 Hz: the loop takes the transformer's feedback
// tap, which parts from its output in the top octaves.
TYPED_TEST(RostanAmpFixedFilters, LoopIsItsShelfRoundThePowerSection)
{
    using namespace amp_tolvikRostanIds;
    const double fs = this->bench.internalRate();
    const std::initializer_list<Setting> settings = {{kClean, true, 1},     {kBoost, true, 0},
                                                     {kReverb, false, 0},   {kNormal, false, 6},
                                                     {kAmpBass, false, 6},  {kAmpMid, false, 4},
                                                     {kAmpTreble, false, 7}};
    std::vector<uint8_t> record;
    const std::vector<Complex> open = this->measure(kRostanAmp, settings, record, openLoop);
    const std::vector<Complex> closed = this->measure(kRostanAmp, settings, record);
    const std::vector<Complex> power = this->powerSection(record);
    EXPECT_GT(dB(std::abs(open[kReference] / closed[kReference])), 1.0) << "the loop lowers the gain";
    auto predicted = [&](size_t k) {
        const double f = kTones[k];
        return lowShelfM(280, kDbDivisor * std::log(0.3125), fs).at(f, fs) * power[k] *
               std::polar(1.0, -2 * M_PI * f / fs);
    };
    for (size_t k = 0; k < std::size(kTones) && kTones[k] <= 2500; ++k) {
        const Complex loop = open[k] / closed[k] - 1.0;
        const Complex loopAtReference = open[kReference] / closed[kReference] - 1.0;
        EXPECT_NEAR(dB(std::abs(loop / loopAtReference)), dB(std::abs(predicted(k) / predicted(kReference))), 0.25)
            << kTones[k] << " Hz";
    }
}
