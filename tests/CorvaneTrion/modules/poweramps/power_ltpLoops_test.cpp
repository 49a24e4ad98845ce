// The feedback loops of power_04, power_05 and power_06 measured from
// outside. At small signal each loop is linear, so its loop gain at one
// setting can be read from the open-loop and closed-loop responses
// (L = H0 / H - 1) and predicts the response at any other setting of what
// the loop carries: the stored amount scales L, and where a presence network
// shapes the fed-back signal (a 25 k linear pot with 100 nF into a 4.7 k
// load on power_05 and power_06), the presence knob scales L by the
// network's response. A loop that no longer closes, or a network that stops
// running, breaks the prediction or leaves the gain where the open loop has
// it.
#include <gtest/gtest.h>

#include <functional>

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
constexpr size_t kReference = 2;  // 1 kHz

struct Kind {
    const char* name;
    size_t feedback;       // the stored amount's offset
    int32_t presence;      // its presence id, 0 for none
};

template <typename E>
class PowerLoops : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(const Kind& kind, float amount, float presence = 5)
    {
        auto m = editedModule(this->bench, kind.name, [&](Image& im) { im.putFloat(kind.feedback, amount); });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        if (kind.presence) {
            EXPECT_TRUE(this->bench.setFloat(*m, kind.presence, presence));
        }
        const double fs = this->bench.internalRate();
        const std::vector<double> y = this->bench.render(*m, tones({80, 300, 1000, 2500, 5000, 9000}, 1e-4, fs, 1.6), 256);
        return tonesAt(y, kTones, fs);
    }
};
TYPED_TEST_SUITE(PowerLoops, Engines);

const Kind kKinds[] = {
    {"power_04", offsetof(power_04Preset, feedback), 0},
    {"power_05", offsetof(power_05Preset, feedback), power_05Ids::kAmpPresence},
    {"power_06", offsetof(power_06Preset, feedback), power_06Ids::kAmpPresence},
};

}  // namespace

// Closed at amount 1 the loop takes a few dB off at 1 kHz (power_06, the
// least, about 3 dB at presence 5); at 0.4 it is 0.4 of that loop gain, tone
// by tone.
TYPED_TEST(PowerLoops, TheStoredAmountScalesTheLoopGain)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<Complex> open = this->measure(kind, 0);
        const std::vector<Complex> closed = this->measure(kind, 1);
        const std::vector<Complex> part = this->measure(kind, 0.4f);
        EXPECT_GT(dB(std::abs(open[kReference] / closed[kReference])), 2.0);
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const Complex loop = open[k] / closed[k] - 1.0;
            EXPECT_NEAR(dB(std::abs(part[k])), dB(std::abs(open[k] / (1.0 + 0.4 * loop))), 0.15)
                << kTones[k] << " Hz";
        }
    }
}

TYPED_TEST(PowerLoops, PresenceScalesTheLoopGainByItsNetwork)
{
    const double fs = this->bench.internalRate();
    auto network = [fs](float presence, double f) { return presencePot(25000, 1e-7, presence / 10, 4700, f, fs); };
    for (const Kind& kind : kKinds) {
        if (!kind.presence)
            continue;
        SCOPED_TRACE(kind.name);
        const std::vector<Complex> open = this->measure(kind, 0);
        const std::vector<Complex> atFive = this->measure(kind, 1, 5);
        for (float presence : {0.0f, 10.0f, 8.0f}) {
            SCOPED_TRACE(testing::Message() << "presence " << presence);
            const std::vector<Complex> measured = this->measure(kind, 1, presence);
            for (size_t k = 0; k < std::size(kTones); ++k) {
                const double f = kTones[k];
                const Complex loopAtFive = open[k] / atFive[k] - 1.0;
                const Complex predicted = open[k] / (1.0 + loopAtFive * network(presence, f) / network(5, f));
                EXPECT_NEAR(dB(std::abs(measured[k])), dB(std::abs(predicted)), 0.2) << f << " Hz";
            }
        }
    }
}
