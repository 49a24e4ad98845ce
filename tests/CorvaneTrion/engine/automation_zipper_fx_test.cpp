// The reverbs, the wah and the tremolo leave no block-rate lines when a host
// ramps their offered parameters once per block: a length that sets every
// tap's feedback, a convolver's mix, a wah's position and mix, a tremolo's
// depth, at the smallest and the largest block, in both engines.
//
// Where a kind's own sweep has lines of its own beside the largest block's
// (the tremolo's harmonics beside 23.4 Hz), that block measures the sweep,
// not the zipper: those cases take 256 for their large block.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/modulation/wah.h"
#include "bench/automation_zipper_bench_rig.h"
#include "platform/qvxFlushDenormals.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

namespace {

constexpr int32_t kReverbLength = 24;
constexpr int32_t kReverbAmount = 162;
constexpr int32_t kTremoloDepth = 166;
constexpr int32_t kWahPosition = 242;
constexpr int32_t kWahMix = 243;
constexpr int32_t kNoMode = -1;

struct Case {
    const char* kind;
    std::vector<int32_t> stockIds;
    const char* what;
    int32_t largeBlock = 2048;
    int32_t wahMode = kNoMode;   // a wah mode set before the ramp
};

const Case kCases[] = {
    {"fx_volume", {kReverbLength}, "the reverb length (every tap's feedback)"},
    {"fx_02", {kReverbLength}, "the reverb length behind the echo"},
    {"reverb_2", {kReverbLength}, "the reverb length beside the swept tail"},
    {"reverb_3", {kReverbAmount}, "the convolver's mix"},
    // MIDI mode: the amount is the position, a derived filter
    {"wah", {kWahPosition, kWahMix}, "the wah's position and mix", 2048, 1},
    {"fx_tremolo", {kTremoloDepth}, "the tremolo depth (its gain table)", 256},
};

constexpr double kBoundDb = -90.0;

template <typename T, int Q>
void expectBelowBound(const Case& c, int32_t block)
{
    zipper::Rig<T, Q> rig(c.kind);
    ASSERT_TRUE(rig.built()) << c.kind;
    if (c.wahMode != kNoMode) {
        static const std::atomic<bool> present{false};
        qvxCallModuleOffLock(&rig.engine(), rig.engine().getChain().front(), present,
                             [&](Xi_miscCoreAccess* m) { m->setParameterInt(wahIds::kMode, c.wahMode); });
    }
    zipper::Ramp ramp;
    for (int32_t id : c.stockIds) {
        ramp.indices.push_back(rig.autoIndexOf(id));
        ASSERT_GE(ramp.indices.back(), 0) << c.kind << " offers " << id;
    }
    const double db = rig.run(ramp, block, 1.0);
    EXPECT_LT(db, kBoundDb) << c.kind << ", " << c.what << ", block " << block << (Q ? ", 64-bit" : ", 32-bit");
}

class AutomationZipperFx : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the convolution reverb's default impulse, so that its wet path sounds
        std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/reverbs", data.dir.file("reverbs"),
                              std::filesystem::copy_options::recursive);
    }
    cvxTest::DataFolder data;
    qvxScopedFlushDenormals flush;
};

TEST_F(AutomationZipperFx, HostRampsLeaveNoBlockRateLinesInTheFloatEngine)
{
    for (const Case& c : kCases)
        for (int32_t block : {int32_t(32), c.largeBlock})
            expectBelowBound<float, 0>(c, block);
}

TEST_F(AutomationZipperFx, HostRampsLeaveNoBlockRateLinesInTheDoubleEngine)
{
    for (const Case& c : kCases)
        for (int32_t block : {int32_t(32), c.largeBlock})
            expectBelowBound<double, 1>(c, block);
}

}  // namespace
