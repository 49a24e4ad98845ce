// amp_04's channel switch, heard by the ratio of two renders that differ in
// it alone. At 1e-4 per tone the tubes work on their small-signal slopes, the
// same in both renders; between the input stage and the first triode the
// clean channel has the 1 MOhm audio-taper gain pot bridged by 100 pF, the
// drive channel the pot's plain divider ahead of a 321 Hz first-order high
// pass. The levels the switch also moves are plain and drop out relative to
// 1 kHz.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/amps/amp_04.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 400, 1000, 2500, 6000};
constexpr size_t kReference = 3;  // 1 kHz

template <typename E>
class Amp04Stages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(bool clean, float gain)
    {
        auto m = this->bench.create("amp_04");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(applySettings(this->bench, *m,
                                  std::initializer_list<Setting>{{amp_04Ids::kCleanSwitch, true, clean ? 1.0f : 0.0f},
                                                                 {amp_04Ids::kGain1, false, gain}}));
        return toneResponses(this->bench, *m, kTones, 1e-4, 1.3);
    }
};
TYPED_TEST_SUITE(Amp04Stages, Engines);

}  // namespace

TYPED_TEST(Amp04Stages, ChannelSwitchSwapsThePotForTheHighPass)
{
    const double fs = this->bench.internalRate();
    for (float gain : {3.0f, 6.0f}) {
        SCOPED_TRACE(testing::Message() << "gain " << gain);
        const std::vector<Complex> drive = this->measure(false, gain);
        const std::vector<Complex> clean = this->measure(true, gain);
        auto ratio = [&](double f) {
            return highPass1(321, fs).at(f, fs) / brightPot(1e6, 1e-10, logTaper(gain / 10, 0.1), f, fs);
        };
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(drive[k] / drive[kReference] / (clean[k] / clean[kReference]))),
                        dB(std::abs(ratio(kTones[k]) / ratio(kTones[kReference]))), 0.1)
                << kTones[k] << " Hz";
    }
}
