// power_03's feedback loop measured from outside. At small signal the loop is
// linear and the presence network is its only part that the presence knob
// moves, so the loop gain at one presence setting, read from the open-loop
// and closed-loop responses (H0 / H - 1), scales with the network's response
// (a 4.7 k pot with 100 nF into a 4.7 k load) to predict the response at any
// other setting. Without the network, or with the loop open, the prediction
// fails.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/poweramps/power_03.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {80, 300, 1000, 2500, 5000, 9000};
constexpr size_t kFeedbackAmount = 708;

template <typename E>
class Power03Loop : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Power03Loop() { bench.setRate(48000.0f); }

    std::vector<Complex> measure(float presence, float feedbackAmount = 1)
    {
        auto m = bench.create("power_03");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        Image im(0);
        im.bytes = bench.record(*m);
        im.putFloat(kFeedbackAmount, feedbackAmount);
        EXPECT_EQ(bench.load(*m, im.bytes), 1);
        bench.prepare(*m);
        EXPECT_TRUE(bench.setFloat(*m, power_03Ids::kAmpPresence, presence));
        const double fs = bench.internalRate();
        const std::vector<double> y = bench.render(*m, tones({80, 300, 1000, 2500, 5000, 9000}, 1e-4, fs, 1.6), 256);
        return tonesAt(y, kTones, fs);
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Power03Loop, Engines);

}  // namespace

TYPED_TEST(Power03Loop, PresenceScalesTheLoopGainByItsNetwork)
{
    const double fs = this->bench.internalRate();
    const std::vector<Complex> open = this->measure(5, 0);
    const std::vector<Complex> atFive = this->measure(5);
    auto network = [fs](float presence, double f) {
        return presencePot(4700, 1e-7, logTaper(presence / 10, 0.1), 4700, f, fs);
    };
    for (float presence : {0.0f, 10.0f, 8.0f}) {
        SCOPED_TRACE(testing::Message() << "presence " << presence);
        const std::vector<Complex> measured = this->measure(presence);
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k];
            const Complex loopAtFive = open[k] / atFive[k] - 1.0;
            const Complex predicted = open[k] / (1.0 + loopAtFive * network(presence, f) / network(5, f));
            EXPECT_NEAR(dB(std::abs(measured[k])), dB(std::abs(predicted)), 0.2) << f << " Hz";
        }
    }
}

// The loop is there to be checked: closing it lowers the gain by several dB.
TYPED_TEST(Power03Loop, ClosingTheLoopLowersTheGain)
{
    const std::vector<Complex> open = this->measure(5, 0);
    const std::vector<Complex> closed = this->measure(5);
    EXPECT_GT(dB(std::abs(open[2] / closed[2])), 6.0);
}
