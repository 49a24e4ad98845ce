// The convolver's speaker stress, heard by the ratio of two renders that
// differ in one stress amount: at small signal the two stress stages are
// their tables' first segments, the log stage g ln(1 + k x) with k = 3 v,
// g = 2.71 / (3 v + 1) over steps of 1 / 1024, and the arctangent stage
// g atan(k x) with k = 0.005 v, g = 100 / (30 k + 0.2) over steps of
// 100 / 2048. Their slopes set the level; the impulse and the shelves stay.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {80, 420, 2100, 6000};

template <typename E>
class ConvolverStress : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(std::initializer_list<Setting> settings)
    {
        auto m = settledModule(this->bench, "convolver", settings);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        return toneResponses(this->bench, *m, kTones, 0.002, 1.3);
    }
};
TYPED_TEST_SUITE(ConvolverStress, Engines);

double logSlope(double v)
{
    const double k = 3 * v, g = 2.71 / (3 * v + 1);
    return g * std::log(1 + k / 1024) * 1024;
}

double atanSlope(double v)
{
    const double k = 0.005 * v, g = 100 / (30 * k + 0.2), step = 100.0 / 2048;
    return g * std::atan(k * step) / step;
}

}  // namespace

// From the stored 1.2 and 2.4.
TYPED_TEST(ConvolverStress, StressAmountsSetTheSmallSignalGain)
{
    const std::vector<Complex> base = this->measure({});
    struct Case {
        int32_t id;
        float amount;
        double gain;
    };
    const Case cases[] = {{convolverIds::kStressTypeA, 3, logSlope(3) / logSlope(1.2)},
                          {convolverIds::kStressTypeB, 6, atanSlope(6) / atanSlope(2.4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stress " << c.id << " at " << c.amount);
        const std::vector<Complex> moved = this->measure({{c.id, false, c.amount}});
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(moved[k] / base[k])), dB(c.gain), 0.05) << kTones[k] << " Hz";
    }
}
