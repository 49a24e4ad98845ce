// amp_07's red channel presence, heard by the ratio of two renders that
// differ in the presence knob alone. At 1e-4 per tone the tubes work on their
// small-signal slopes, the same in both renders; the knob p (0..1) sets the
// first-order centred high shelf behind the tone stack to 6 p - 10 dB at
// 1 / (2 pi (22 k + 25 k p) 3 nF).
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/amps/amp_07.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {150, 400, 1000, 2500, 6000, 11000};
constexpr size_t kReference = 2;  // 1 kHz

template <typename E>
class Amp07Stages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(float presence)
    {
        auto m = this->bench.create("amp_07");
        EXPECT_TRUE(m);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        this->bench.prepare(*m);
        EXPECT_TRUE(applySettings(this->bench, *m,
                                  std::initializer_list<Setting>{{amp_07Ids::kRedNormal, true, 1},
                                                                 {qvxcGenericAmpIds::kPresence, false, presence}}));
        return toneResponses(this->bench, *m, kTones, 1e-4, 1.3);
    }
};
TYPED_TEST_SUITE(Amp07Stages, Engines);

Complex redPresence(double knob, double f, double fs)
{
    const double p = knob / 10;
    return centredHighShelf1(1 / (6.283185 * (22000 + 25000 * p) * 3e-9), 6 * p - 10, fs).at(f, fs);
}

}  // namespace

TYPED_TEST(Amp07Stages, RedPresenceIsItsShelf)
{
    const double fs = this->bench.internalRate();
    const std::vector<Complex> low = this->measure(0);
    const std::vector<Complex> high = this->measure(10);
    auto ratio = [&](double f) { return redPresence(10, f, fs) / redPresence(0, f, fs); };
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(high[k] / high[kReference] / (low[k] / low[kReference]))),
                    dB(std::abs(ratio(kTones[k]) / ratio(kTones[kReference]))), 0.1)
            << kTones[k] << " Hz";
}
