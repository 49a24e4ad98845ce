// The overdrive pedals' offered parameters, ramped by a host once per block,
// leave no lines at the block rate: a drive that moves a gain and the level
// law, knobs whose setters rebuild a shelf or a peak, and a gain that also
// moves two tracking filters, at the smallest and the largest block a host
// sends, in both engines.
#include <gtest/gtest.h>

#include <cstdint>

#include "bench/automation_zipper_bench_rig.h"
#include "platform/qvxFlushDenormals.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

namespace {

struct Case {
    const char* kind;
    int32_t stockId;
    const char* what;
    // The ramp, normalised. A sweep has a sound of its own, at every block
    // size alike: where the tone shelf's corner turns at its table's rows
    // and centre, or a clipper's folded harmonics swell with the gain, the
    // change itself puts energy a few hertz beside the tone. These ranges
    // keep clear of that, so what reaches the block rate's lines is the
    // zipper alone.
    float from;
    float to;
};

const Case kCases[] = {
    {"ped_screamer", 234, "the drive (a gain and the level law)", 0.3f, 0.7f},
    {"ped_screamer", 240, "the tone (a shelf's corner and gain)", 0.54f, 0.62f},
    {"ped_screamer", 238, "the mid (a peak's gain)", 0.3f, 0.7f},
    {"ped_guvnor", 234, "the gain (a gain and two tracking filters)", 0.1f, 0.3f},
};

constexpr double kBoundDb = -90.0;

template <typename T, int Q>
struct EngineKind {
    using Rig = zipper::Rig<T, Q>;
    static constexpr const char* name = Q ? "64-bit" : "32-bit";
};

template <typename E>
class AutomationZipperStomps : public ::testing::Test {
protected:
    cvxTest::DataFolder data;
    qvxScopedFlushDenormals flush;
};

using Engines = ::testing::Types<EngineKind<float, 0>, EngineKind<double, 1>>;
TYPED_TEST_SUITE(AutomationZipperStomps, Engines);

TYPED_TEST(AutomationZipperStomps, HostRampsLeaveNoBlockRateLines)
{
    for (const Case& c : kCases)
        for (int32_t block : {32, 2048}) {
            typename TypeParam::Rig rig(c.kind);
            ASSERT_TRUE(rig.built()) << c.kind;
            const int32_t index = rig.autoIndexOf(c.stockId);
            ASSERT_GE(index, 0) << c.stockId;
            EXPECT_LT(rig.run(zipper::Ramp{{index}, c.from, c.to}, block, 1.0), kBoundDb)
                << c.kind << ", " << c.what << ", block " << block << ", " << TypeParam::name;
        }
}

// A panel's drag of the tone reaches the module off the engine lock, not
// through the host's path: the same sub-blocks take it.
TEST(AutomationZipperStompPanel, DragsOfTheToneLeaveNoBlockRateLines)
{
    cvxTest::DataFolder data;
    qvxScopedFlushDenormals flush;
    zipper::Rig<float, 0> rig("ped_screamer");
    ASSERT_TRUE(rig.built());
    const double db = rig.run(zipper::Ramp{{rig.autoIndexOf(240)}, 0.54f, 0.62f}, 2048, 1.0, zipper::Path::panel);
    EXPECT_LT(db, kBoundDb);
}

}  // namespace
