// The Fernhold power section with V3A, V3B and the output stage bypassed
// through their records' `disabled` switches and its loop open is its two
// fixed shelves ahead of the output stage, then the transformer: relative to
// 1 kHz, the product of the shelves (centred, first order: +6.5 dB at 15 Hz,
// -0.4 dB at 4 kHz), the bypassed output stage and the transformer, the
// last two built here from the record and run on the same tones.
#include "CorvaneTrion/modules/poweramps/power_tolvikFernhold.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

using namespace tolvikFixedFilters;

namespace {

const Layout kFernholdPower{"power_tolvikFernhold",
                            {offsetof(tolvikFernholdPreset, tubeStage) + 5 * sizeof(qvxcTubeParams),
                             offsetof(tolvikFernholdPreset, tubeStage) + 6 * sizeof(qvxcTubeParams),
                             offsetof(tolvikFernholdPreset, tubeStage) + 7 * sizeof(qvxcTubeParams)},
                            0,
                            offsetof(tolvikFernholdPreset, signalIO)};

template <typename E>
class FernholdPowerFixedFilters : public TolvikFixedFilters<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    // The record's output stage, bypassed, and transformer on the tones, the
    // supply at rest: the float engine's bypassed push-pull stage is no
    // straight line at the top (-2 dB at 11 kHz), so it is the test's own
    // too.
    std::vector<Complex> outputStage(const std::vector<uint8_t>& record)
    {
        RecordOutputSection<T, Q> section(record, T(this->bench.internalRate()),
                                          offsetof(tolvikFernholdPreset, powerSupply), kFernholdPower.tubes[2],
                                          offsetof(tolvikFernholdPreset, transformer));
        T unused = T(0);
        std::vector<double> y = multiTone(double(section.fs));
        for (double& v : y) {
            const T level = section.supply->getTap(0, 0);
            const T p = section.output->processPushPull(T(v), T(0), level, 0);
            v = double(section.transformer->processSample(p, 0, level, &unused));
        }
        return tonesAt(y, kTones, double(section.fs));
    }
};
TYPED_TEST_SUITE(FernholdPowerFixedFilters, Engines);

}  // namespace

TYPED_TEST(FernholdPowerFixedFilters, SectionIsItsShelvesAndTransformer)
{
    const double fs = this->bench.internalRate();
    std::vector<uint8_t> record;
    const std::vector<Complex> measured = this->measure(
        kFernholdPower, {}, record, [](Image& im) { im.putFloat(offsetof(tolvikFernholdPreset, feedback), 0); });
    this->expectChain(measured, this->outputStage(record), [&](double f) {
        return highShelfM(15, 6.5, fs).at(f, fs) * highShelfM(4000, -0.4, fs).at(f, fs);
    });
}
