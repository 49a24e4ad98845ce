// The stereo delay's level per side, heard by the ratio of two stereo renders
// that differ in one side's level alone: that side moves by its level in the
// system's decibels (gain exp(dB / 8.656)) at every tone, the other side not
// at all.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/effects/stereo_delay.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {100, 700, 3000, 9000};

template <typename E>
class StereoDelayLevels : public BenchAt48k<E> {
protected:
    // Both sides' tones for the two levels, ambiance off.
    std::vector<Complex> measure(float left, float right)
    {
        auto m = this->bench.create("stereo_delay");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(2 * std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(applySettings(this->bench, *m,
                                  std::initializer_list<Setting>{{stereo_delayIds::kAmbiance, true, 0},
                                                                 {stereo_delayIds::kDelayLeft, false, 10},
                                                                 {stereo_delayIds::kDelayRight, false, 20},
                                                                 {stereo_delayIds::kLevelLeft, false, left},
                                                                 {stereo_delayIds::kLevelRight, false, right}}));
        const double fs = this->bench.internalRate();
        std::vector<double> l = tones({100, 700, 3000, 9000}, 0.1, fs, 1.1), r = l;
        this->bench.renderStereo(*m, l, r, 256);
        std::vector<Complex> out = tonesAt(l, kTones, fs);
        for (const Complex& c : tonesAt(r, kTones, fs))
            out.push_back(c);
        return out;
    }
};
TYPED_TEST_SUITE(StereoDelayLevels, Engines);

}  // namespace

TYPED_TEST(StereoDelayLevels, EachSideMovesByItsLevel)
{
    const std::vector<Complex> base = this->measure(0, 0);
    struct Case {
        float left, right;
    };
    for (const Case& c : {Case{-9, 0}, Case{0, 6}}) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " dB, right " << c.right << " dB");
        const std::vector<Complex> moved = this->measure(c.left, c.right);
        for (size_t k = 0; k < moved.size(); ++k) {
            const double wanted = dB(level(k < std::size(kTones) ? c.left : c.right));
            EXPECT_NEAR(dB(std::abs(moved[k] / base[k])), wanted, 0.01) << (k < std::size(kTones) ? "left " : "right ")
                                                                         << kTones[k % std::size(kTones)] << " Hz";
        }
    }
}
