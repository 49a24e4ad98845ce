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

#include "CorvaneTrion/modules/dynamics/compressor_tube.h"
#include "tests/CorvaneTrion/modules/amps/triodeStages.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace triodeStages;

namespace {

constexpr size_t kInputStage = offsetof(compressor_tubePreset, inputStage);
constexpr size_t kOutputStage = offsetof(compressor_tubePreset, outputStage);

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
};
TYPED_TEST_SUITE(CompressorTubeStages, Engines);

}  // namespace

TYPED_TEST(CompressorTubeStages, EachTriodeIsItsOwnStage)
{
    expectStageResponse(this->bench, this->row("input stage", kInputStage), 0.25);
    expectStageResponse(this->bench, this->row("output stage", kOutputStage), 0.25);
}
