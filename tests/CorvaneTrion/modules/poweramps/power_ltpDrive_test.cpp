// The input knobs of the long-tailed-pair power amps heard in their output:
// the knob scales the signal ahead of the loop, so at small signal the ratio
// of two renders that differ in it alone is the ratio of its law at the two
// settings, the same at every tone. power_03 and power_04 take a tenth of
// the drive, power_05 the master itself, power_06 the divider of a 1 M log
// pot (taper base 0.1). A knob that no longer reaches the signal leaves the
// ratio at 0 dB.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CorvaneTrion/modules/poweramps/power_03.h"
#include "CorvaneTrion/modules/poweramps/power_04.h"
#include "CorvaneTrion/modules/poweramps/power_05.h"
#include "CorvaneTrion/modules/poweramps/power_06.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {80, 300, 1000, 2500, 5000, 9000};

template <typename E>
class PowerDrive : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(const char* kind, int32_t knob, float value)
    {
        auto m = this->bench.create(kind);
        EXPECT_TRUE(m) << kind;
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(this->bench.setFloat(*m, knob, value));
        return toneResponses(this->bench, *m, kTones, 1e-4, 1.3);
    }
};
TYPED_TEST_SUITE(PowerDrive, Engines);

}  // namespace

TYPED_TEST(PowerDrive, TheInputKnobScalesTheSignalByItsLaw)
{
    struct Case {
        const char* kind;
        int32_t knob;
        std::function<double(double)> law;
    };
    const Case cases[] = {
        {"power_03", power_03Ids::kDrive, [](double v) { return 0.1 * v; }},
        {"power_04", power_04Ids::kDrive, [](double v) { return 0.1 * v; }},
        {"power_05", power_05Ids::kMaster, [](double v) { return v; }},
        {"power_06", power_06Ids::kDrive, [](double v) { return logTaper(v / 10, 0.1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::vector<Complex> high = this->measure(c.kind, c.knob, 8);
        const std::vector<Complex> low = this->measure(c.kind, c.knob, 3);
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(high[k] / low[k])), dB(c.law(8) / c.law(3)), 0.1) << kTones[k] << " Hz";
    }
}

// A damaged record can hold any word as the input knob (4e29 as power_03's
// drive): the stage runs it as the knob's nearest end, where it used to take
// it as is and drive the pair to absurd levels.
TYPED_TEST(PowerDrive, AStoredInputBeyondTheKnobRunsAsTheKnobsEnd)
{
    struct Case {
        const char* kind;
        int32_t knob;
    };
    const Case cases[] = {
        {"power_03", power_03Ids::kDrive},
        {"power_04", power_04Ids::kDrive},
        {"power_05", power_05Ids::kMaster},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(this->measure(c.kind, c.knob, 4.06e29f), this->measure(c.kind, c.knob, 10));
        EXPECT_EQ(this->measure(c.kind, c.knob, -7), this->measure(c.kind, c.knob, 0));
    }
}
