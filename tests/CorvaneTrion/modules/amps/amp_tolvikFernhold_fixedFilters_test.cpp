// The whole Fernhold amplifier with every tube bypassed, its loop open and
// the reverb off is a chain of linear sections: each channel's fixed
// filters, pots and stack, the output's high and low pass, then the power
// section's two shelves ahead of the output stage and the transformer.
// Relative to 1 kHz its response is the product of the sections and stacks,
// designed here from their corners, gains and parts, times the test's own
// output stage and transformer built from the record.
#include <cstring>
#include <memory>

#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

using namespace tolvikFixedFilters;

namespace {

// Tones of 1 a piece keep the float engine's bypassed tubes clear of their
// resolution: at 0.01 the build without AVX2 and FMA read the lead channel
// 0.3 dB off at 30 Hz. With every tube bypassed the chain stays linear.
Layout fernholdLayout()
{
    Layout layout{"amp_tolvikFernhold", {}, 0, offsetof(tolvikFernholdPreset, signalIO), 1.0};
    for (size_t k = 0; k < 8; ++k)
        layout.tubes.push_back(offsetof(tolvikFernholdPreset, tubeStage) + k * sizeof(qvxcTubeParams));
    return layout;
}

void openLoop(Image& im) { im.putFloat(offsetof(tolvikFernholdPreset, feedback), 0); }

template <typename E>
class FernholdAmpFixedFilters : public TolvikFixedFilters<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    // The record's output stage, bypassed, at a quarter, and its
    // transformer on the tones, the supply at rest.
    std::vector<Complex> outputStage(const std::vector<uint8_t>& record)
    {
        RecordOutputSection<T, Q> section(record, T(this->bench.internalRate()),
                                          offsetof(tolvikFernholdPreset, powerSupply),
                                          offsetof(tolvikFernholdPreset, tubeStage) + 7 * sizeof(qvxcTubeParams),
                                          offsetof(tolvikFernholdPreset, transformer));
        T unused = T(0);
        std::vector<double> y = multiTone(double(section.fs));
        for (double& v : y) {
            const T level = section.supply->getTap(0, 0);
            const T p = section.output->processPushPull(T(v), T(0), level, 0) * T(0.25f);
            section.supply->drawCurrent(p, 0);
            v = double(section.transformer->processSample(p, 0, level, &unused));
        }
        return tonesAt(y, kTones, double(section.fs));
    }

    std::vector<Complex> at(std::initializer_list<Setting> settings, std::vector<uint8_t>& record)
    {
        return this->measure(fernholdLayout(), settings, record, openLoop);
    }
};
TYPED_TEST_SUITE(FernholdAmpFixedFilters, Engines);

// Behind either channel: the output's 35 Hz high pass and 7300 Hz low pass,
// then the power section's centred shelves, +6.5 dB at 15 Hz and -0.4 dB at
// 4 kHz.
Complex behindChannels(double f, double fs)
{
    return highPass1(35, fs).at(f, fs) * lowPass1(7300, fs).at(f, fs) * highShelfM(15, 6.5, fs).at(f, fs) *
           highShelfM(4000, -0.4, fs).at(f, fs);
}

}  // namespace

// The clean channel: a -0.8 dB shelf at 270 Hz, the stack, shelves of
// +0.4 dB at 150 Hz, -1 dB at 575 Hz and +1 dB at 180 Hz, the volume pot
// (with its 270 pF bright capacitor or without), a -1 dB shelf at 2800 Hz.
TYPED_TEST(FernholdAmpFixedFilters, CleanChannelIsTheProductOfItsSections)
{
    using namespace amp_tolvikFernholdIds;
    const double fs = this->bench.internalRate();
    for (bool bright : {true, false}) {
        SCOPED_TRACE(bright ? "bright" : "plain");
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->at({{kReverb, false, 0}, {kClean, true, 1}, {kBright, true, bright ? 1.0f : 0.0f},
                      {kBass, false, 6}, {kMid, false, 4}, {kTreble, false, 10}, {kFirstGain, false, 5}},
                     record);
        this->expectChain(measured, this->outputStage(record), [&](double f) {
                const double p = logTaper(0.5, 0.15);
                const Complex pot = bright ? brightPot(1e6, 2.7e-10, p, f, fs) : Complex(p);
                return highShelfM(270, -0.8, fs).at(f, fs) * fernholdClean(6, 4, 10, f, fs) *
                       lowShelfM(150, 0.4, fs).at(f, fs) *
                       lowShelfM(575, -1.0, fs).at(f, fs) * lowShelfM(180, 1.0, fs).at(f, fs) * pot *
                       highShelfM(2800, -1.0, fs).at(f, fs) * behindChannels(f, fs);
            });
    }
}

// The lead channel: shelves of -2.2 dB at 400 Hz and -0.9 dB at 750 Hz,
// +1.8 dB at 9 kHz, a 480 Hz high pass and a 2 kHz low pass ahead of the
// lead gain; with the gain boost a +2.8 dB shelf at 130 Hz after V1B; a
// 150 Hz high pass and shelves of -3 dB at 10 Hz, -0.65 dB at 3600 Hz,
// +4.4 dB at 950 Hz and +0.65 dB at 120 Hz ahead of V2A; the diode gate,
// which far under its diode's knee is a fixed low pass (1.68 M trimmed by
// -3.5 dB against 1 M on its 0.05 taper at mid travel beside 12 M of diode,
// 1 nF), and its -6 dB shelf at 6 kHz; -5.9 dB at 2700 Hz and +3.3 dB at
// 65 Hz; the lead stack loaded by the volume network (a 1 M pot on its
// 0.15 taper, 3.9 M across its upper part, 150 k or, with the volume boost,
// 100 M under it); the voicing filters the volume boost picks.
TYPED_TEST(FernholdAmpFixedFilters, LeadChannelIsTheProductOfItsSections)
{
    using namespace amp_tolvikFernholdIds;
    const double fs = this->bench.internalRate();
    auto gate = [&](double f) {
        const double r = parallel(parallel(1.68e6, logTaper(0.5, 0.05) * 1e6), 1.2e7);
        const double r1 = 1.68e6 * level(-3.5);
        return lowPass1(1 / (1e-9 * 6.283185 * r), fs, r1 / (r + r1)).at(f, fs);
    };
    auto chain = [&](double f, bool gainBoost, bool volumeBoost) {
        const double t = logTaper(0.5, 0.15);
        const double lower = parallel(volumeBoost ? 1e8 : 150000, 1e6 * t);
        const double upper = parallel((1 - t) * 1e6, 1 / 2.5641026e-7);
        const TmbStack lead{56000, 250000, 1e6, 25000, 2.7e-10, 2.2e-8, 2.2e-8, upper + lower, 0};
        Complex h = highShelfM(400, -2.2, fs).at(f, fs) * highShelfM(750, -0.9, fs).at(f, fs) *
                    highShelfM(9000, 1.8, fs).at(f, fs) * highPass1(480, fs).at(f, fs) * lowPass1(2000, fs).at(f, fs);
        if (gainBoost)
            h *= highShelfM(130, 2.8, fs).at(f, fs);
        h *= highPass1(150, fs).at(f, fs) * highShelfM(10, -3, fs).at(f, fs) * highShelfM(3600, -0.65, fs).at(f, fs) *
             highShelfM(950, 4.4, fs).at(f, fs) * lowShelfM(120, 0.65, fs).at(f, fs);
        h *= gate(f) * highShelfM(6000, -6, fs).at(f, fs) * highShelfM(2700, -5.9, fs).at(f, fs) *
             lowShelfM(65, 3.3, fs).at(f, fs);
        h *= lead.at(logTaper(0.6, 0.3), logTaper(0.4, 0.3), logTaper(0.7, 0.3), f, fs);
        if (volumeBoost)
            h *= highShelfM(220, -3.4, fs).at(f, fs) * lowShelfM(50, -2, fs).at(f, fs) *
                 highShelfM(2200, 5, fs).at(f, fs);
        else
            h *= highShelfM(900, 6.5, fs).at(f, fs) * lowShelfM(250, 2.3, fs).at(f, fs);
        return h * behindChannels(f, fs);
    };
    struct Case {
        bool gainBoost, volumeBoost;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "gain boost " << c.gainBoost << " volume boost " << c.volumeBoost);
        std::vector<uint8_t> record;
        const std::vector<Complex> measured =
            this->at({{kReverb, false, 0}, {kClean, true, 0}, {kGainBoost, true, c.gainBoost ? 1.0f : 0.0f},
                      {kVolumeBoost, true, c.volumeBoost ? 1.0f : 0.0f}, {kBass, false, 6}, {kMid, false, 4},
                      {kTreble, false, 7}, {kFirstGain, false, 5}, {kSecondGain, false, 5}},
                     record);
        this->expectChain(measured, this->outputStage(record),
                          [&](double f) { return chain(f, c.gainBoost, c.volumeBoost); });
    }
}
