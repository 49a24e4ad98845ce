// The equalisers' first-order sections: a band switched to its first order
// runs the filter's one-pole forms, held here against the shelves, the low
// pass with its zero at -0.12 and the high pass worked out from their
// corners, by the impulse response of one band at a time.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/effects/eq8.h"
#include "CorvaneTrion/modules/effects/fx_01.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;
using effectTestSupport::dft;

namespace {

struct Section {
    int type;
    float hz, dB;
};

// Types 2 to 5 at corners and gains a missing section would not hide.
constexpr Section kSections[] = {{2, 300, 9}, {3, 2500, -8}, {4, 1200, 0}, {5, 400, 0}, {2, 800, -6}, {3, 1500, 10}};

// The three-band equaliser runs its shelves in the centred form: pole and
// zero at the corner times and divided by the square root of the shelf's
// gain, the low shelf scaled to its gain at 0 Hz.
FirstOrder firstOrder(const Section& s, double fs, bool centredShelves)
{
    const double root = level(s.dB / 2);
    switch (s.type) {
    case 2: return centredShelves ? poleZero(s.hz / root, s.hz * root, fs, root * root) : lowShelf1(s.hz, s.dB, fs);
    case 3: return centredShelves ? centredHighShelf1(s.hz, s.dB, fs) : highShelf1(s.hz, s.dB, fs);
    case 4: return lowPass1(s.hz, fs);
    default: return highPass1(s.hz, fs);
    }
}

template <typename E>
class EqualiserFirstOrder : public BenchAt48k<E> {
protected:
    // Each section in turn on one band of a fresh module (band k of the
    // kind's bands, the others off), against its formula within 0.02 dB from
    // 40 Hz to 20 kHz.
    template <typename Bands>
    void expectFirstOrderBands(const char* kind, const Bands& bands, bool centredShelves)
    {
        const double fs = this->bench.internalRate();
        size_t k = 0;
        for (const Section& s : kSections) {
            const auto& ids = bands[k++ % std::size(bands)];
            SCOPED_TRACE(testing::Message() << kind << " band " << (k - 1) % std::size(bands) << ", type " << s.type
                                            << " at " << s.hz << " Hz, " << s.dB << " dB");
            auto m = this->bench.create(kind);
            ASSERT_TRUE(m);
            this->bench.prepare(*m);
            EXPECT_TRUE(this->bench.setBool(*m, ids.enable, true));
            EXPECT_TRUE(this->bench.setBool(*m, ids.order, false));
            EXPECT_TRUE(m->setParameterInt(ids.type, s.type));
            EXPECT_TRUE(this->bench.setFloat(*m, ids.freq, s.hz));
            EXPECT_TRUE(this->bench.setFloat(*m, ids.db, s.dB));
            std::vector<double> impulse(size_t(fs / 4), 0.0);
            impulse[0] = 1;
            const std::vector<double> h = this->bench.render(*m, impulse, 256);
            const FirstOrder expected = firstOrder(s, fs, centredShelves);
            for (double f = 40; f < 20000; f *= 1.5)
                EXPECT_NEAR(dB(dft(h, f, fs)), dB(std::abs(expected.at(f, fs))), 0.02) << f << " Hz";
        }
    }
};
TYPED_TEST_SUITE(EqualiserFirstOrder, Engines);

}  // namespace

TYPED_TEST(EqualiserFirstOrder, Eq8BandsRunTheirFirstOrderSection)
{
    this->expectFirstOrderBands("eq8", eq8Ids::kBands, false);
}

TYPED_TEST(EqualiserFirstOrder, Fx01BandsRunTheirFirstOrderSection)
{
    this->expectFirstOrderBands("fx_01", fx_01Ids::kBands, true);
}
