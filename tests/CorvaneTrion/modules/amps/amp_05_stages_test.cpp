// amp_05's power drive, heard by the ratio of two renders that differ in it
// alone. Besides the drive into the power stage, a plain gain at 1e-4 per
// tone that drops out relative to 1 kHz, it sets the first-order 230 Hz low
// shelf behind the power stage to 12 dB less half the knob.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/amps/amp_05.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {40, 100, 230, 500, 1000, 3000};
constexpr size_t kReference = 4;  // 1 kHz

template <typename E>
class Amp05Stages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(float drive)
    {
        auto m = this->bench.create("amp_05");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(this->bench.setFloat(*m, amp_05Ids::kDrive, drive));
        return toneResponses(this->bench, *m, kTones, 1e-4, 1.3);
    }
};
TYPED_TEST_SUITE(Amp05Stages, Engines);

}  // namespace

TYPED_TEST(Amp05Stages, DriveMovesTheLowShelf)
{
    const double fs = this->bench.internalRate();
    const std::vector<Complex> low = this->measure(2);
    const std::vector<Complex> high = this->measure(10);
    auto ratio = [&](double f) { return lowShelf1(230, 7, fs).at(f, fs) / lowShelf1(230, 11, fs).at(f, fs); };
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(high[k] / high[kReference] / (low[k] / low[kReference]))),
                    dB(std::abs(ratio(kTones[k]) / ratio(kTones[kReference]))), 0.1)
            << kTones[k] << " Hz";
}
