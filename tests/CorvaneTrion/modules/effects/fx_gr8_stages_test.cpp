// Every band of the graphic equaliser, not only one: with the other bands at
// 0 dB (flat), the module's impulse response is the band's own section, a
// cookbook low shelf, peak or high shelf at the band's factory corner and Q,
// its gain the knob's times the band's boost or cut scale.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/effects/fx_gr8.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;
using effectTestSupport::dft;

namespace {

struct Band {
    double hz, q;
    int type;
    double boost, cut;
};
constexpr Band kFactory[8] = {
    {115, 0.5, 2, 1.0, 1.0},  {250, 0.5, 1, 0.5, 0.5},   {500, 0.7, 1, 0.5, 1.0}, {700, 1.0, 1, 0.5, 1.0},
    {1000, 0.5, 1, 0.3, 1.0}, {1400, 1.4, 1, 0.3, 1.5}, {2800, 0.33, 1, 0.5, 0.5}, {6200, 0.5, 3, 1.0, 1.0},
};

SecondOrder section(const Band& b, double knob, double fs)
{
    const double dB = knob * (knob < 0 ? b.cut : b.boost);
    switch (b.type) {
    case 2: return lowShelf2(b.hz, dB, b.q, fs);
    case 3: return highShelf2(b.hz, dB, b.q, fs);
    default: return peaking(b.hz, dB, b.q, fs);
    }
}

template <typename E>
class FxGr8Stages : public BenchAt48k<E> {};
TYPED_TEST_SUITE(FxGr8Stages, Engines);

}  // namespace

TYPED_TEST(FxGr8Stages, EachBandIsItsOwnSection)
{
    const double fs = this->bench.internalRate();
    for (int k = 0; k < 8; ++k)
        for (float knob : {10.0f, -10.0f}) {
            SCOPED_TRACE(testing::Message() << "band " << k + 1 << " at " << knob << " dB");
            auto m = this->bench.create("fx_gr8");
            ASSERT_TRUE(m);
            this->bench.prepare(*m);
            EXPECT_TRUE(this->bench.setFloat(*m, fx_gr8Ids::kBands[k].db, knob));
            std::vector<double> impulse(size_t(fs / 4), 0.0);
            impulse[0] = 1;
            const std::vector<double> h = this->bench.render(*m, impulse, 256);
            const SecondOrder expected = section(kFactory[k], knob, fs);
            for (double f = 40; f < 20000; f *= 1.5)
                EXPECT_NEAR(dB(dft(h, f, fs)), dB(std::abs(expected.at(f, fs))), 0.02) << f << " Hz";
        }
}
