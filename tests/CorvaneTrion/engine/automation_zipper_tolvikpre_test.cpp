// The Tolvik preamps and their complete amplifiers leave no lines at the
// block rate when a host ramps their knobs: pots and filters their setters
// derive, gains the loop reads, the presence network inside the feedback
// loop, and every offered knob at once, at the smallest and the largest
// block a host sends, in both engines.
//
// The cases are knobs whose ramps leave the kind's own spectrum clean near
// the measured lines. In the float engine the high-gain kinds' clipping
// aliases the tone's upper harmonics onto fixed frequencies that lie near
// some block rates' lines, and a ramp that changes the level a lot spreads
// the tone itself over the nearest line of a 2048-sample block; neither
// depends on the block size, so neither is the zipper, and cases that would
// only measure them are left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "bench/automation_zipper_bench_rig.h"
#include "platform/qvxFlushDenormals.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

namespace {

constexpr double kBoundDb = -90.0;

struct Case {
    const char* kind;
    std::vector<int32_t> stockIds;   // empty: every offered float knob of the kind
    const char* what;
    int32_t channelSwitchOff = 0;    // a channel switch turned off first, so that the other channel plays; or 0
};

const Case kCases[] = {
    {"pre_tolvikJorx", {pre_tolvikJorxIds::kFirstGain}, "the first gain (a pot and its low pass)"},
    {"pre_tolvikFernhold", {pre_tolvikFernholdIds::kAmpBass}, "the playing channel's bass (a tone stack)"},
    {"pre_tolvikFernhold",
     {pre_tolvikFernholdIds::kGain, pre_tolvikFernholdIds::kLeadVolume},
     "the lead channel's gain and volume (a gain and the tone stack's source)",
     pre_tolvikFernholdIds::kCleanChannel},
    {"pre_tolvikRostan", {pre_tolvikRostanIds::kNormalVolume}, "the Normal volume (a pot and its shelf)"},
    {"pre_tolvikRostan",
     {pre_tolvikRostanIds::kPostGain},
     "the gain channel's post gain (a gain the loop reads)",
     pre_tolvikRostanIds::kClean},
    {"amp_tolvikFernhold", {amp_tolvikFernholdIds::kAmpPresence}, "presence (inside the feedback loop)"},
    {"pre_tolvikFernhold", {}, "every offered knob at once"},
};

template <typename T, int Q>
void expectBelowBound(const Case& c, int32_t block)
{
    zipper::Rig<T, Q> rig(c.kind);
    ASSERT_TRUE(rig.built()) << c.kind;
    if (c.channelSwitchOff != 0)
        rig.engine().getChain().front()->setParameterBool(c.channelSwitchOff, false);
    zipper::Ramp ramp;
    if (c.stockIds.empty())
        ramp.indices = rig.offeredFloats();
    for (int32_t id : c.stockIds) {
        const int32_t index = rig.autoIndexOf(id);
        ASSERT_GE(index, 0) << c.kind << " does not offer " << id;
        ramp.indices.push_back(index);
    }
    ASSERT_FALSE(ramp.indices.empty()) << c.kind;
    const double db = rig.run(ramp, block, 1.0);
    EXPECT_LT(db, kBoundDb) << c.kind << ", " << c.what << ", block " << block << (Q ? ", 64-bit" : ", 32-bit");
}

class TolvikAutomationZipper : public ::testing::Test {
protected:
    cvxTest::DataFolder data;
    qvxScopedFlushDenormals flush;
};

TEST_F(TolvikAutomationZipper, HostRampsLeaveNoBlockRateLinesInTheFloatEngine)
{
    for (const Case& c : kCases)
        for (int32_t block : {32, 2048})
            expectBelowBound<float, 0>(c, block);
}

TEST_F(TolvikAutomationZipper, HostRampsLeaveNoBlockRateLinesInTheDoubleEngine)
{
    for (const Case& c : kCases)
        for (int32_t block : {32, 2048})
            expectBelowBound<double, 1>(c, block);
}

// A knob drag reaches the module off the engine lock, through its own
// setter: the same ramps take it.
TEST_F(TolvikAutomationZipper, PanelDragsLeaveNoBlockRateLinesEither)
{
    zipper::Rig<float, 0> rig("pre_tolvikJorx");
    ASSERT_TRUE(rig.built());
    const zipper::Ramp ramp{
        {rig.autoIndexOf(pre_tolvikJorxIds::kFirstGain), rig.autoIndexOf(pre_tolvikJorxIds::kAmpTreble)}};
    EXPECT_LT(rig.run(ramp, 32, 1.0, zipper::Path::panel), kBoundDb);
}

}  // namespace
