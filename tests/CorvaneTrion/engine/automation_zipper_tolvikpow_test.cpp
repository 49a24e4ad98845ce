// The Tolvik power sections and the Hexan plus and Tierce heads leave no
// lines at the block rate when a host ramps their offered parameters: output
// levels, gains inside the circuit, tone stacks and the feedback network's
// presence, at the smallest and the largest block a host sends. The
// measurement is the automation zipper bench's.
//
// The two heads run the tone through high-gain stages at the host's rate in
// the float engine, and the harmonics folded back by that rate put lines near
// the measured ones even with nothing moving (the 64-bit engine oversamples
// and shows none). There a ramp is held to the static render's own lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bench/automation_zipper_bench_rig.h"
#include "platform/qvxFlushDenormals.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

namespace {

struct Case {
    const char* kind;
    int32_t stockId;
    const char* what;
};

constexpr double kBoundDb = -90.0;
// How far a ramp's lines may stand above the static render's own, where
// those are above the bound.
constexpr double kAboveStaticDb = 3.0;
constexpr int32_t kBlocks[] = {32, 2048};

// The power sections, in both engines against the bound itself.
const Case kPowerCases[] = {
    {"power_tolvikRostan", 248, "the output level"},
    {"power_tolvikHexan", 247, "the presence (the feedback network)"},
    {"power_tolvikFernhold", 247, "the presence (the feedback network)"},
    {"power_tolvikFernhold", 28, "the output level"},
};

// The heads: a gain inside the circuit, a tone knob whose setter rebuilds a
// tone stack, a pot with its bright capacitor, and the output level.
const Case kHeadCases[] = {
    {"amp_tolvikHexanplus", 23, "Post (a gain between the stages)"},
    {"amp_tolvikHexanplus", 245, "the mid knob (a tone stack)"},
    {"amp_tolvikHexanplus", 28, "the output level"},
    {"amp_tolvikTierce", 106, "the gain"},
    {"amp_tolvikTierce", 246, "the treble knob (a tone stack)"},
    {"amp_tolvikTierce", 23, "the master"},
};

std::string where(const Case& c, int32_t block, bool doubleEngine)
{
    return std::string(c.kind) + ", " + c.what + ", block " + std::to_string(block) +
           (doubleEngine ? ", 64-bit" : ", 32-bit");
}

template <typename T, int Q>
double rampDb(const Case& c, int32_t block)
{
    zipper::Rig<T, Q> rig(c.kind);
    EXPECT_TRUE(rig.built()) << c.kind;
    const int32_t index = rig.autoIndexOf(c.stockId);
    EXPECT_GE(index, 0) << c.kind << " offers no " << c.stockId;
    if (!rig.built() || index < 0)
        return 0.0;
    return rig.run(zipper::Ramp{{index}}, block, 1.0);
}

template <typename T, int Q>
double staticDb(const char* kind, int32_t block)
{
    zipper::Rig<T, Q> rig(kind);
    return rig.run(zipper::Ramp{}, block, 1.0);
}

class AutomationZipperTolvikPower : public ::testing::Test {
protected:
    cvxTest::DataFolder data;
    qvxScopedFlushDenormals flush;
};

TEST_F(AutomationZipperTolvikPower, PowerSectionRampsStayBelowTheBoundInBothEngines)
{
    for (const Case& c : kPowerCases)
        for (int32_t block : kBlocks) {
            EXPECT_LT((rampDb<float, 0>(c, block)), kBoundDb) << where(c, block, false);
            EXPECT_LT((rampDb<double, 1>(c, block)), kBoundDb) << where(c, block, true);
        }
}

TEST_F(AutomationZipperTolvikPower, HeadRampsStayBelowTheBoundInTheDoubleEngine)
{
    for (const Case& c : kHeadCases)
        for (int32_t block : kBlocks)
            EXPECT_LT((rampDb<double, 1>(c, block)), kBoundDb) << where(c, block, true);
}

TEST_F(AutomationZipperTolvikPower, HeadRampsAddNoLinesToTheStaticRenderInTheFloatEngine)
{
    // The Tierce's master moves the folded harmonics themselves by a few dB
    // as it drives the power stage; the rest show the zipper alone.
    const Case cases[] = {kHeadCases[0], kHeadCases[1], kHeadCases[2],
                          kHeadCases[3], kHeadCases[4], {"amp_tolvikTierce", 28, "the output level"}};
    for (const char* kind : {"amp_tolvikHexanplus", "amp_tolvikTierce"})
        for (int32_t block : kBlocks) {
            const double limit = std::max(kBoundDb, staticDb<float, 0>(kind, block) + kAboveStaticDb);
            for (const Case& c : cases) {
                if (std::string(c.kind) != kind)
                    continue;
                EXPECT_LT((rampDb<float, 0>(c, block)), limit) << where(c, block, false);
            }
        }
}

// Knob drags reach the section through the panel's path, off the engine
// lock: the same ramps take them.
TEST_F(AutomationZipperTolvikPower, PanelDragsOfPresenceAndLevelLeaveNoLinesEither)
{
    zipper::Rig<float, 0> rig("power_tolvikFernhold");
    ASSERT_TRUE(rig.built());
    const double db =
        rig.run(zipper::Ramp{{rig.autoIndexOf(247), rig.autoIndexOf(248)}}, 256, 1.0, zipper::Path::panel);
    EXPECT_LT(db, kBoundDb);
}

}  // namespace
