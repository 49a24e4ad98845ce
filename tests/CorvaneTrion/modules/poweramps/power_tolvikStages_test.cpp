// The Tolvik Hexan and Rostan power sections measured from outside.
//
// Their signal input and output shaping: each section switched on and heard
// by the ratio of two renders whose records differ in that section's design
// alone. At 1e-4 per tone the stages, the supply and the transformer work on
// their small-signal slopes, the same in both renders, and the Hexan's loop
// closes round neither end, so the ratio is that of the two cookbook
// biquads.
//
// The Hexan's presence and resonance network shapes the fed-back signal: the
// loop gain read at one setting (L = H0 / H - 1, H0 with the loop open)
// scales with the network's response to predict the response at any other.
// The network is worked out here from its circuit: a 10 k presence pot
// (log, base 0.15) shunting 4.7 k across a 133 nF low pass, blended with the
// direct signal in the ratio of the shunted resistance; then a 1 M
// resonance pot (log, base 0.05) loading that plus 39 k through 10 nF, a
// high pass blended in the ratio of the leg to leg plus pot.
//
// The Rostan's output pair takes a direct part of its input beside the
// driver's output: with the driver and the pair bypassed (straight lines)
// the section is the test's own pair and transformer from the record, down
// to its absolute level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "CorvaneTrion/modules/poweramps/power_tolvikHexan.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikRostan.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 400, 1000, 2500, 6000, 11000};
constexpr size_t kReference = 3;  // 1 kHz

struct Design {
    int32_t type;  // 1 peak, 2 low shelf, 3 high shelf
    float hz, bandDb, q;
    Complex at(double f, double fs) const
    {
        switch (type) {
        case 1: return peaking(hz, bandDb, q, fs).at(f, fs);
        case 2: return lowShelf2(hz, bandDb, q, fs).at(f, fs);
        default: return highShelf2(hz, bandDb, q, fs).at(f, fs);
        }
    }
};

template <typename E>
class TolvikPowerStages : public BenchAt48k<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    std::vector<Complex> measure(const char* kind, const std::function<void(Image&)>& edit,
                                 std::initializer_list<Setting> settings = {})
    {
        auto m = editedModule(this->bench, kind, edit);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        EXPECT_TRUE(applySettings(this->bench, *m, settings));
        return toneResponses(this->bench, *m, kTones, 1e-4, 1.3);
    }

    // The Rostan's output pair, bypassed, and transformer as the record has
    // them, on the tones at the level the section gives them (the input
    // level 10 times 10): the pair's second input the direct share, 0.068 of
    // the signal, less 0.932 of the driver's output, the bypassed driver a
    // straight line that inverts, as its stage does; the result quartered.
    std::vector<Complex> rostanOutputPair(const std::vector<uint8_t>& record)
    {
        tolvikFixedFilters::RecordOutputSection<T, Q> section(record, T(this->bench.internalRate()),
                                                              offsetof(tolvikRostanPreset, powerSupply),
                                                              offsetof(tolvikRostanPreset, outputStage),
                                                              offsetof(tolvikRostanPreset, outputTransformer));
        T unused = T(0);
        std::vector<double> y = tones({60, 150, 400, 1000, 2500, 6000, 11000}, 1e-4, double(section.fs), 1.3);
        for (double& v : y) {
            const T in = T(100 * v);
            const T level = section.supply->m_taps[0][0];
            section.supply->getTap(1, 0);
            section.supply->getTap(2, 0);
            section.supply->getTap(3, 0);
            const T driver = -in;
            const T p = T(0.25) * section.output->processPushPull(driver, T(0.068f) * in - T(0.932f) * driver, level, 0);
            section.supply->drawCurrent(p, 0);
            v = double(section.transformer->processSample(p, 0, level, &unused));
        }
        return tonesAt(y, kTones, double(section.fs));
    }
};
TYPED_TEST_SUITE(TolvikPowerStages, Engines);

// Section k of the input (or output) shaping at `signalIO`, on, as d.
std::function<void(Image&)> shaping(size_t signalIO, bool output, size_t k, const Design& d)
{
    return [=](Image& im) {
        const size_t at = signalIO + (output ? offsetof(qvxcSignalIOParams, outputShaping)
                                             : offsetof(qvxcSignalIOParams, inputShaping)) +
                          k * sizeof(qvxcGenfilterSettings);
        im.putInt(at + offsetof(qvxcGenfilterSettings, type), d.type);
        im.putFloat(at + offsetof(qvxcGenfilterSettings, frequency), d.hz);
        im.putFloat(at + offsetof(qvxcGenfilterSettings, bandGainDb), d.bandDb);
        im.putFloat(at + offsetof(qvxcGenfilterSettings, q), d.q);
        im.putFloat(at + offsetof(qvxcGenfilterSettings, gainDb), 0);
        im.putInt(signalIO + (output ? offsetof(qvxcSignalIOParams, outputShapingOn)
                                     : offsetof(qvxcSignalIOParams, inputShapingOn)) +
                      4 * k,
                  QVX_SWITCH_ON);
    };
}

double parallel(double a, double b) { return a > 0 && b > 0 ? 1 / (1 / a + 1 / b) : 1; }

// The Hexan's fed-back signal through its network at the two knobs.
Complex hexanNetwork(double presence, double resonance, double f, double fs)
{
    const double shunt = 10000 * logTaper(1 - presence / 10, 0.15);
    const double m = parallel(4700, shunt);
    const Complex low = lowPass1(1 / (6.283185 * 1.33e-7 * 4700), fs).at(f, fs);
    const Complex presenceSection = low + m / parallel(4700, 10000) * (1.0 - low);
    const double load = 1e6 * logTaper(resonance / 10, 0.05);
    const double leg = m + 39000;
    const Complex high = highPass1(1 / (6.283185 * 1e-8 * parallel(leg, load)), fs).at(f, fs);
    return presenceSection * (high + leg / (leg + load) * (1.0 - high));
}

}  // namespace

TYPED_TEST(TolvikPowerStages, ShapingSectionsAreTheirRecordsDesigns)
{
    struct Case {
        const char* kind;
        size_t signalIO;
        bool output;
        size_t section;
    };
    const size_t hexan = offsetof(tolvikHexanPreset, signalIO), rostan = offsetof(tolvikRostanPreset, signalIO);
    const Case cases[] = {
        {"power_tolvikHexan", hexan, false, 0}, {"power_tolvikHexan", hexan, false, 2},
        {"power_tolvikHexan", hexan, true, 0},  {"power_tolvikHexan", hexan, true, 2},
        {"power_tolvikRostan", rostan, false, 0}, {"power_tolvikRostan", rostan, false, 2},
        {"power_tolvikRostan", rostan, true, 0},  {"power_tolvikRostan", rostan, true, 2},
    };
    const Design from{1, 800, -8, 1.0f}, to{3, 3000, 6, 0.7f};
    const double fs = this->bench.internalRate();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.output ? " output " : " input ") + std::to_string(c.section));
        const std::vector<Complex> a = this->measure(c.kind, shaping(c.signalIO, c.output, c.section, from));
        const std::vector<Complex> b = this->measure(c.kind, shaping(c.signalIO, c.output, c.section, to));
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(b[k] / a[k])), dB(std::abs(to.at(kTones[k], fs) / from.at(kTones[k], fs))), 0.1)
                << kTones[k] << " Hz";
    }
}

TYPED_TEST(TolvikPowerStages, HexanPresenceAndResonanceScaleTheLoopGainByTheirNetwork)
{
    using namespace power_tolvikHexanIds;
    const double fs = this->bench.internalRate();
    auto withAmount = [](float amount) {
        return [amount](Image& im) { im.putFloat(offsetof(tolvikHexanPreset, feedback), amount); };
    };
    auto at = [&](float amount, float presence, float resonance) {
        return this->measure("power_tolvikHexan", withAmount(amount),
                             {{kAmpPresence, false, presence}, {kAmpResonance, false, resonance}});
    };
    const std::vector<Complex> open = at(0, 5, 5);
    const std::vector<Complex> reference = at(1, 5, 5);
    EXPECT_GT(dB(std::abs(open[kReference] / reference[kReference])), 3.0) << "the loop closes";
    for (auto [presence, resonance] : {std::pair{0.0f, 5.0f}, {10.0f, 5.0f}, {5.0f, 0.0f}, {5.0f, 10.0f}, {8.0f, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << "presence " << presence << ", resonance " << resonance);
        const std::vector<Complex> measured = at(1, presence, resonance);
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k];
            const Complex loop = (open[k] / reference[k] - 1.0) * hexanNetwork(presence, resonance, f, fs) /
                                 hexanNetwork(5, 5, f, fs);
            EXPECT_NEAR(dB(std::abs(measured[k])), dB(std::abs(open[k] / (1.0 + loop))), 0.2) << f << " Hz";
        }
    }
}

// The Rostan with its driver and output pair bypassed and its shaping off,
// at the level that passes unchanged (20): the test's own output pair and
// transformer, tone by tone and in absolute terms. Without the direct part
// the pair's inputs would differ by 1.932 of the signal, not 2: 0.3 dB.
TYPED_TEST(TolvikPowerStages, RostanOutputPairTakesTheDirectPart)
{
    std::vector<uint8_t> record;
    auto m = editedModule(this->bench, "power_tolvikRostan", [](Image& im) {
        for (size_t at : {offsetof(tolvikRostanPreset, driverStageV3B), offsetof(tolvikRostanPreset, outputStage)})
            im.putInt(at + offsetof(qvxcTubeParams, disabled), QVX_SWITCH_ON);
        for (size_t k = 0; k < 3; ++k) {
            im.putInt(offsetof(tolvikRostanPreset, signalIO) + offsetof(qvxcSignalIOParams, inputShapingOn) + 4 * k, 0);
            im.putInt(offsetof(tolvikRostanPreset, signalIO) + offsetof(qvxcSignalIOParams, outputShapingOn) + 4 * k, 0);
        }
    });
    ASSERT_TRUE(m);
    ASSERT_TRUE(this->bench.setFloat(*m, power_tolvikRostanIds::kOutputAdjust, 20));
    record = this->bench.record(*m);
    float inputLevel;
    std::memcpy(&inputLevel, record.data() + offsetof(tolvikRostanPreset, signalIO), sizeof(inputLevel));
    ASSERT_EQ(inputLevel, 10.0f);
    const std::vector<Complex> measured = toneResponses(this->bench, *m, kTones, 1e-4, 1.3);
    const std::vector<Complex> own = this->rostanOutputPair(record);
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(measured[k])), dB(std::abs(own[k])), 0.1) << kTones[k] << " Hz";
}
