// The tube tool with its stage bypassed through the record's `disabled`
// switch (a straight line with flat filters) is its 25 Hz first-order DC
// blocker and two plain gains: its response relative to 1 kHz is the high
// pass alone.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/tools/utl_tube.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {30, 60, 150, 1000, 5000};
constexpr size_t kReference = 3;  // 1 kHz

template <typename E>
using UtlTubeStages = BenchAt48k<E>;
TYPED_TEST_SUITE(UtlTubeStages, Engines);

}  // namespace

TYPED_TEST(UtlTubeStages, BypassedStageLeavesTheDcBlocker)
{
    auto m = this->bench.create("utl_tube");
    ASSERT_TRUE(m);
    this->bench.prepare(*m);
    Image im(0);
    im.bytes = this->bench.record(*m);
    im.putInt(offsetof(utl_tubePreset, tubeParams) + offsetof(qvxcTubeParams, disabled), QVX_SWITCH_ON);
    ASSERT_EQ(this->bench.load(*m, im.bytes), 1);
    this->bench.prepare(*m);
    const double fs = this->bench.internalRate();
    const std::vector<Complex> y = toneResponses(this->bench, *m, kTones, 0.05, 1.3);
    const FirstOrder dcBlocker = highPass1(25, fs);
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(y[k] / y[kReference])),
                    dB(std::abs(dcBlocker.at(kTones[k], fs) / dcBlocker.at(kTones[kReference], fs))), 0.1)
            << kTones[k] << " Hz";
}
