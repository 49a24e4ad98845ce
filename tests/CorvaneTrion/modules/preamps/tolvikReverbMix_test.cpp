// The spring reverb's stored mix through a load and a preparation, in the
// kinds with a built-in spring and both engines: whatever the record holds,
// the record a prepared module saves loads back into a new one unchanged.
// A preparation re-sends the mix as its amount (ten times the mix); a mix
// beyond a tenth of float's range once came back infinite from that, and the
// reload then read the infinity as 0.5.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;

namespace {

template <typename E>
class TolvikReverbMix : public ::testing::Test {};
TYPED_TEST_SUITE(TolvikReverbMix, Engines);

struct Kind {
    const char* name;
    size_t mixAt;     // the mix's offset in the record
    int32_t amount;   // the reverb amount's parameter id
};
const Kind kKinds[] = {{"pre_tolvikRostan", 1856, pre_tolvikRostanIds::kReverbAmount},
                       {"amp_tolvikRostan", 1856, pre_tolvikRostanIds::kReverbAmount},
                       {"pre_tolvikFernhold", 2496, pre_tolvikFernholdIds::kReverbAmount},
                       {"amp_tolvikFernhold", 2496, pre_tolvikFernholdIds::kReverbAmount}};

}  // namespace

TYPED_TEST(TolvikReverbMix, APreparedRecordLoadsBackAsSaved)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::kQ;
    const float largest = std::numeric_limits<float>::max();
    // (stored mix, what a preparation leaves there)
    const struct {
        float stored, kept;
    } rows[] = {{0.375f, 0.375f},      {2.5f, 2.5f},          {-largest, 0.05f},
                {largest, 0.05f},      {1.0e38f, 0.05f},      {-3.5e37f, 0.05f},
                {std::numeric_limits<float>::infinity(), 0.5f}};
    for (const Kind& kind : kKinds)
        for (const auto& row : rows) {
            Bench<T, Q> bench;
            auto m = editedModule(bench, kind.name, [&](Image& im) { im.putFloat(kind.mixAt, row.stored); });
            ASSERT_TRUE(m);
            const std::vector<uint8_t> saved = bench.record(*m);
            EXPECT_EQ(qvxGetLEFloat(&saved[kind.mixAt]), row.kept) << kind.name << " " << row.stored;
            EXPECT_TRUE(std::isfinite(bench.getFloat(*m, kind.amount))) << kind.name << " " << row.stored;

            auto again = bench.create(kind.name);
            ASSERT_EQ(bench.load(*again, saved), 1);
            bench.prepare(*again);
            EXPECT_EQ(firstDifference(bench.record(*again), saved), -1) << kind.name << " " << row.stored;
        }
}
