// Offered parameters that a host ramps once per block leave no lines at the
// block rate: a gain, a setting derived from a knob and the output level, at
// the smallest and the largest block a host sends, in both engines. The
// measurement is the automation zipper bench's, checked first against the
// textbook sidebands of an amplitude-modulated tone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/automation_zipper_bench_rig.h"
#include "platform/qvxFlushDenormals.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

namespace {

// (1 + m cos(2 pi fm t)) sin(2 pi f0 t) has its sidebands at f0 +- fm, each
// m / 2 of the tone.
TEST(AutomationZipperMeasure, FindsTheSidebandsOfAnAmplitudeModulatedTone)
{
    for (int32_t block : {32, 256, 2048}) {
        const double fm = zipper::kRate / double(block);
        for (double m : {1e-2, 1e-4}) {
            std::vector<double> y(static_cast<size_t>(zipper::kRate));
            for (size_t i = 0; i < y.size(); ++i) {
                const double t = double(i) / zipper::kRate;
                y[i] = (1.0 + m * std::cos(2.0 * M_PI * fm * t)) * std::sin(2.0 * M_PI * zipper::kTone * t);
            }
            EXPECT_NEAR(zipper::largestSidebandDb(y, block), 20.0 * std::log10(m / 2.0), 0.05)
                << "block " << block << ", m " << m;
        }
    }
}

TEST(AutomationZipperMeasure, APureToneShowsOnlyTheWindowsFloor)
{
    std::vector<double> y(static_cast<size_t>(zipper::kRate));
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = std::sin(2.0 * M_PI * zipper::kTone * double(i) / zipper::kRate);
    for (int32_t block : {32, 2048})
        EXPECT_LT(zipper::largestSidebandDb(y, block), -120.0) << "block " << block;
}

// A line the module makes of its own stands in both renders and is left
// out; a sideband the steps make stands only in the measured one and is kept
// at its level, even beside such a line.
TEST(AutomationZipperMeasure, TheControlRenderKeepsTheStepsAndDropsTheKindsOwnLines)
{
    for (int32_t block : {32, 256, 2048}) {
        const double fm = zipper::kRate / double(block);
        auto render = [&](double own, double stepped) {
            std::vector<double> y(static_cast<size_t>(zipper::kRate));
            for (size_t i = 0; i < y.size(); ++i) {
                const double t = double(i) / zipper::kRate;
                y[i] = (1.0 + stepped * std::cos(2.0 * M_PI * fm * t)) * std::sin(2.0 * M_PI * zipper::kTone * t) +
                       own * std::sin(2.0 * M_PI * (zipper::kTone + 2 * fm) * t);
            }
            return y;
        };
        const std::vector<double> control = render(1e-3, 0.0);
        EXPECT_EQ(zipper::largestSteppedLineDb(render(1e-3, 0.0), control, block), zipper::kNoSteppedLine)
            << "block " << block;
        EXPECT_NEAR(zipper::largestSteppedLineDb(render(1e-3, 2e-4), control, block), 20.0 * std::log10(1e-4), 0.05)
            << "block " << block;
    }
}

struct Case {
    const char* kind;
    int32_t stockId;
    const char* what;
};

// A gain knob read per sample, a channel volume that moves a pot and the
// output level's law, a tone knob that rebuilds a tone stack, and the
// output level.
const Case kCases[] = {
    {"amp_01", 106, "a preamp gain"},
    {"amp_09", 107, "a channel volume (a pot)"},
    {"amp_01", 245, "the mid knob (a tone stack)"},
    {"amp_04", 28, "the output level"},
};

constexpr double kBoundDb = -90.0;

template <typename T, int Q>
void expectBelowBound(const Case& c, int32_t block)
{
    zipper::Rig<T, Q> rig(c.kind);
    ASSERT_TRUE(rig.built()) << c.kind;
    const int32_t index = rig.autoIndexOf(c.stockId);
    ASSERT_GE(index, 0) << c.stockId;
    const double db = rig.run(zipper::Ramp{{index}}, block, 1.0);
    EXPECT_LT(db, kBoundDb) << c.kind << ", " << c.what << ", block " << block << (Q ? ", 64-bit" : ", 32-bit");
}

class AutomationZipper : public ::testing::Test {
protected:
    cvxTest::DataFolder data;
    qvxScopedFlushDenormals flush;
};

TEST_F(AutomationZipper, HostRampsLeaveNoBlockRateLinesInTheFloatEngine)
{
    for (const Case& c : kCases)
        for (int32_t block : {32, 2048})
            expectBelowBound<float, 0>(c, block);
}

TEST_F(AutomationZipper, HostRampsLeaveNoBlockRateLinesInTheDoubleEngine)
{
    for (const Case& c : kCases)
        for (int32_t block : {32, 2048})
            expectBelowBound<double, 1>(c, block);
}

// Knob drags reach the module through the panel's path, off the engine
// lock, not through the host's: the same ramps take them.
TEST_F(AutomationZipper, PanelDragsLeaveNoBlockRateLinesEither)
{
    zipper::Rig<float, 0> rig("amp_01");
    ASSERT_TRUE(rig.built());
    const double db =
        rig.run(zipper::Ramp{{rig.autoIndexOf(106), rig.autoIndexOf(28)}}, 256, 1.0, zipper::Path::panel);
    EXPECT_LT(db, kBoundDb);
}

}  // namespace
