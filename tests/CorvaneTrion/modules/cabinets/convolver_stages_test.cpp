// The convolver's adjust shelves, heard by the ratio of two renders that
// differ in one adjust: the impulse and the speaker's distortion (on its
// small-signal slope) are the same in both, so the ratio is the shelf.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {40, 80, 180, 420, 900, 2100, 4700, 9500};

template <typename E>
class ConvolverStages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(std::initializer_list<Setting> settings)
    {
        auto m = settledModule(this->bench, "convolver", settings);
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        return toneResponses(this->bench, *m, kTones, 0.02, 1.3);
    }
};
TYPED_TEST_SUITE(ConvolverStages, Engines);

}  // namespace

// Bass adjust: a first-order low shelf at the stored 80 Hz; treble adjust a
// first-order high shelf at the stored 4150 Hz.
TYPED_TEST(ConvolverStages, AdjustShelvesFollowTheirGains)
{
    using namespace convolverIds;
    const double fs = this->bench.internalRate();
    const std::vector<Complex> base = this->measure({});
    for (float g : {-12.0f, 9.0f}) {
        SCOPED_TRACE(testing::Message() << g << " dB");
        const std::vector<Complex> bass = this->measure({{kBassAdjust, false, g}});
        const std::vector<Complex> treble = this->measure({{kTrebleAdjust, false, g}});
        for (size_t k = 0; k < std::size(kTones); ++k) {
            EXPECT_NEAR(dB(std::abs(bass[k] / base[k])), dB(std::abs(lowShelf1(80, g, fs).at(kTones[k], fs))), 0.1)
                << "bass, " << kTones[k] << " Hz";
            EXPECT_NEAR(dB(std::abs(treble[k] / base[k])), dB(std::abs(highShelf1(4150, g, fs).at(kTones[k], fs))),
                        0.1)
                << "treble, " << kTones[k] << " Hz";
        }
    }
}
