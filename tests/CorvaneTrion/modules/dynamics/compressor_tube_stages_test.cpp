// The tube compressor's two triodes, each measured from outside: at small
// signal, below the threshold, the compressor's gain stands still and every
// stage is linear, so the ratio of two renders that differ only in one tube
// record's bypass switch is that stage's small-signal response, which the
// test's own triode prepared from the same record gives. The module corrects
// each stage's gain by 2 / mu as it prepares it; the record handed to both
// carries that correction already, so the module's and the test's stage are
// the same. So corrected, a stage stands near unity gain: the complex ratio
// is compared (within 1 %), each stage at least 4 % from unity at every tone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "CorvaneTrion/modules/dynamics/compressor_tube.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "tests/CorvaneTrion/modules/amps/triodeStages.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace triodeStages;

namespace {

constexpr size_t kInputStage = offsetof(compressor_tubePreset, inputStage);
constexpr size_t kOutputStage = offsetof(compressor_tubePreset, outputStage);
constexpr size_t kTransformer = offsetof(compressor_tubePreset, transformer);

template <typename E>
class CompressorTubeStages : public BenchAt48k<E> {
protected:
    // The stage's row, its gain correction written into the record.
    Row row(const char* stage, size_t record)
    {
        auto m = this->bench.create("compressor_tube");
        EXPECT_TRUE(m);
        if (!m)
            return Row{"compressor_tube", stage, record};
        Image im(0);
        im.bytes = this->bench.record(*m);
        const float mu = im.floatAt(record + offsetof(qvxcTubeParams, mu));
        const float correction = 8.656f * std::log(2.0f / mu);
        return Row{"compressor_tube", stage, record, {}, 1e-4, {},
                   {{record + offsetof(qvxcTubeParams, attenuationDb), correction}}, 0.01};
    }

    // The module's tones with its transformer as stored or bypassed (a
    // matching of 0 leaves its 20 Hz first-order high pass); also the record.
    std::vector<Complex> module(bool bypassed, std::vector<uint8_t>* record = nullptr)
    {
        auto m = editedModule(this->bench, "compressor_tube", [&](Image& im) {
            if (bypassed)
                im.putInt(kTransformer, 0);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        if (record)
            *record = this->bench.record(*m);
        return toneResponses(this->bench, *m, kTones, 1e-4, 1.3);
    }

    // The test's own transformer from the same words, at small signal.
    std::vector<Complex> transformer(const std::vector<uint8_t>& record, bool bypassed)
    {
        qvxcTransformerParams p;
        std::memcpy(&p, record.data() + kTransformer, sizeof p);
        if (bypassed)
            p.matching = 0;
        using T = typename E::Sample;
        qvxcTransformer<T, E::kQ> t;
        const double fs = this->bench.internalRate();
        t.prepare(T(fs), &p, false, 1.0f);
        T unused = T(0);
        return toneResponse([&](double v) { return double(t.processSample(T(v), 0, T(1), &unused)); }, 1e-4, fs);
    }
};
TYPED_TEST_SUITE(CompressorTubeStages, Engines);

}  // namespace

TYPED_TEST(CompressorTubeStages, EachTriodeIsItsOwnStage)
{
    expectStageResponse(this->bench, this->row("input stage", kInputStage), 0.25);
    expectStageResponse(this->bench, this->row("output stage", kOutputStage), 0.25);
}

// The output transformer the same way: stored against bypassed, in the module
// and in the test's own transformer prepared from the same words.
TYPED_TEST(CompressorTubeStages, TransformerIsItsOwnStage)
{
    std::vector<uint8_t> record;
    const std::vector<Complex> in = this->module(false, &record);
    const std::vector<Complex> out = this->module(true);
    ASSERT_GE(record.size(), kTransformer + sizeof(qvxcTransformerParams));
    const std::vector<Complex> on = this->transformer(record, false), off = this->transformer(record, true);
    for (size_t k = 0; k < std::size(kTones); ++k) {
        const Complex wanted = on[k] / off[k];
        EXPECT_GT(std::abs(wanted - 1.0), 0.04) << kTones[k] << " Hz: a stage too quiet to tell";
        EXPECT_LT(std::abs(in[k] / out[k] / wanted - 1.0), 0.01) << kTones[k] << " Hz";
    }
}
