// Measuring a Tolvik preamp as a chain of linear sections: every tube of the
// record bypassed through its `disabled` switch and the input and output
// shaping switched off, what is left between input and output is the
// module's fixed filters, its pots, its tone stack and, where it has one,
// its power stage. A bypassed tube is a straight line, so the tones run at
// 1e-2 or more: far under that the float engine's bypassed tubes drift off
// the double engine's by tenths of a dB to a dB where the signal runs tens of
// dB down. Each tone is taken relative to 1 kHz, so plain gains drop out,
// and set against the product of the sections designed here from their
// corners and gains, times the test's own tone stack and power stage built
// from the record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "dsp/circuit/qvxcLtpPowerStage.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/CorvaneTrion/modules/preamps/recordTonestack.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

namespace tolvikFixedFilters {

using namespace qvxModuleHarness;
using namespace stageResponses;

inline constexpr double kTones[] = {30, 60, 150, 400, 1000, 2500, 5500, 11000};
inline constexpr size_t kReference = 4;  // 1 kHz

inline std::vector<double> multiTone(double fs, double amplitude = 1e-2)
{
    return tones({30, 60, 150, 400, 1000, 2500, 5500, 11000}, amplitude, fs, 1.3);
}

// The genfilter's centred first-order shelves ("M"): pole and zero a square
// root of the shelf's gain either side of f, then an output gain in dB.
inline FirstOrder lowShelfM(double f, double dB, double fs, double gainDb = 0)
{
    const double l = level(-dB / 2);
    return poleZero(f * l, f / l, fs, level(gainDb) / (l * l));
}

inline FirstOrder highShelfM(double f, double dB, double fs, double gainDb = 0)
{
    const double c = level(dB / 2);
    return poleZero(f * c, f / c, fs, level(gainDb));
}

inline double parallel(double a, double b) { return 1 / (1 / a + 1 / b); }

// Two responses tone by tone, one behind the other.
inline std::vector<Complex> times(std::vector<Complex> a, const std::vector<Complex>& b)
{
    for (size_t k = 0; k < a.size(); ++k)
        a[k] *= b[k];
    return a;
}

// A record's supply, output stage and output transformer, prepared as the
// module prepares them (the supply at rest, its sag in the stage), for a test
// to play its tones through the section it builds on them; the section's
// other tubes take the same sag through prepareTube.
template <typename T, int Q>
struct RecordOutputSection {
    RecordOutputSection(const std::vector<uint8_t>& record, T rate, size_t supplyAt, size_t outputAt,
                        size_t transformerAt)
        : record(record), fs(rate)
    {
        qvxcPowerSupplyParams supplyParams;
        qvxcTransformerParams transformerParams;
        copy(supplyParams, supplyAt);
        copy(transformerParams, transformerAt);
        supply->prepare(fs, &supplyParams);
        prepareTube(*output, outputAt);
        transformer->prepare(fs, &transformerParams, false, supply->getInfluence());
    }

    // The tube whose parameters lie at `at` in the record, on this supply.
    void prepareTube(qvxcTube3<T, Q>& tube, size_t at)
    {
        qvxcTubeParams params;
        copy(params, at);
        params.saggedSupplyFactor = supply->getSaggedSupplyFactor();
        tube.prepare(fs, &params);
    }

    template <typename P>
    void copy(P& into, size_t from) const
    {
        std::memcpy(&into, record.data() + from, sizeof(into));
    }

    const std::vector<uint8_t>& record;
    const T fs;
    std::unique_ptr<qvxcPowerSupply<T, Q>> supply = std::make_unique<qvxcPowerSupply<T, Q>>();
    std::unique_ptr<qvxcTube3<T, Q>> output = std::make_unique<qvxcTube3<T, Q>>();
    std::unique_ptr<qvxcTransformer<T, Q>> transformer = std::make_unique<qvxcTransformer<T, Q>>();
};

// Where a kind keeps the parts of its long-tailed-pair power stage.
struct PowerLayout {
    size_t supply, positive, negative, output, transformer;
};

// Where a kind keeps its tubes, its tone stack and its shaping.
struct Layout {
    const char* kind;
    std::vector<size_t> tubes;
    size_t tonestack;
    size_t signalIO;
    double amplitude = 1e-2;  // per tone at the input
};

template <typename E>
class TolvikFixedFilters : public BenchAt48k<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    // The tones through a fresh module of the layout's kind, every tube
    // bypassed, the shaping off, the kind's own edits made to the record,
    // the settings applied; `record` gets the record the module ran with.
    std::vector<Complex> measure(const Layout& layout, std::initializer_list<Setting> settings,
                                 std::vector<uint8_t>& record,
                                 const std::function<void(Image&)>& edit = [](Image&) {})
    {
        auto m = editedModule(this->bench, layout.kind, [&](Image& im) {
            for (size_t at : layout.tubes)
                im.putInt(at + offsetof(qvxcTubeParams, disabled), QVX_SWITCH_ON);
            for (size_t k = 0; k < 3; ++k) {
                im.putInt(layout.signalIO + offsetof(qvxcSignalIOParams, inputShapingOn) + 4 * k, 0);
                im.putInt(layout.signalIO + offsetof(qvxcSignalIOParams, outputShapingOn) + 4 * k, 0);
            }
            edit(im);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        EXPECT_TRUE(applySettings(this->bench, *m, settings));
        record = this->bench.record(*m);
        const double fs = this->bench.internalRate();
        return tonesAt(this->bench.render(*m, multiTone(fs, layout.amplitude), 256), kTones, fs);
    }

    // The test's own tone stack from the record's, with the owner's circuit
    // switch.
    std::vector<Complex> stack(const std::vector<uint8_t>& record, size_t at, bool alternate = false)
    {
        const double fs = this->bench.internalRate();
        return tonesAt(recordTonestack::through<T, Q>(record, at, alternate, fs, multiTone(fs)), kTones, fs);
    }

    // The test's own power stage from the record: the supply, the phase
    // inverter's halves linked at 16 kHz, the push-pull stage and the
    // transformer, the loop open; its taps read in the owners' order.
    template <qvxcLtpVariant V>
    std::vector<Complex> powerStage(const std::vector<uint8_t>& record, const PowerLayout& at)
    {
        RecordOutputSection<T, Q> section(record, T(this->bench.internalRate()), at.supply, at.output, at.transformer);
        auto positive = std::make_unique<qvxcTube3<T, Q>>();
        auto negative = std::make_unique<qvxcTube3<T, Q>>();
        section.prepareTube(*positive, at.positive);
        section.prepareTube(*negative, at.negative);
        positive->linkNextStage(negative.get(), T(16000));
        qvxcPowerSupply<T, Q>* supply = section.supply.get();
        const T fs = section.fs;
        qvxcLtpPowerStage<T, Q> stage{*positive, *negative, *section.output, *supply, *section.transformer};
        std::vector<double> y = multiTone(double(fs));
        T loop = T(0);
        for (double& v : y) {
            const T tap0 = supply->getTap(0, 0);
            const T tap1 = supply->getTap(1, 0);
            supply->getTap(2, 0);
            supply->getTap(3, 0);
            v = double(stage.template process<V>(T(v), loop, tap1, tap0, tap0, T(0), 0));
        }
        return tonesAt(y, kTones, double(fs));
    }

    // measured against chain(f) x the own stack, both relative to 1 kHz.
    void expectChain(const std::vector<Complex>& measured, const std::vector<Complex>& ownStack,
                     const std::function<Complex(double)>& chain, double toleranceDb = 0.1)
    {
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const Complex wanted =
                chain(kTones[k]) * ownStack[k] / (chain(kTones[kReference]) * ownStack[kReference]);
            EXPECT_NEAR(dB(std::abs(measured[k] / measured[kReference])), dB(std::abs(wanted)), toleranceDb)
                << kTones[k] << " Hz";
        }
    }

    // The ratio of two measurements against ratio(f), both relative to
    // 1 kHz: what the two settings share drops out.
    void expectRatio(const std::vector<Complex>& a, const std::vector<Complex>& b,
                     const std::function<Complex(double)>& ratio, double toleranceDb = 0.1)
    {
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const Complex wanted = ratio(kTones[k]) / ratio(kTones[kReference]);
            const Complex measured = (a[k] / a[kReference]) / (b[k] / b[kReference]);
            EXPECT_NEAR(dB(std::abs(measured)), dB(std::abs(wanted)), toleranceDb) << kTones[k] << " Hz";
        }
    }
};

}  // namespace tolvikFixedFilters
