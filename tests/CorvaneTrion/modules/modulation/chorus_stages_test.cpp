// The chorus's three colouring filters, each heard by the ratio of two renders
// that differ in that stored filter alone. With no depth the line reads a
// fixed whole number of samples back, 1 + delay x fs / 1000, and with no
// feedback and the colouring at 10 the voice is x (1 - m) + m F z^-L x, F the
// three filters in series and m half the mix.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CorvaneTrion/modules/modulation/chorus.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;
using effectTestSupport::putFilter;

namespace {

constexpr double kTones[] = {80, 200, 500, 1200, 2500, 5000, 9000};
constexpr size_t kFilter[3] = {32, 68, 104};
constexpr float kDelayMs = 2;

template <typename E>
class ChorusStages : public BenchAt48k<E> {
protected:
    std::vector<Complex> measure(const std::function<void(Image&)>& edit)
    {
        auto m = editedModule(this->bench, "chorus", [&](Image& im) {
            im.putFloat(4, 0).putFloat(8, 0).putFloat(12, kDelayMs).putFloat(24, 100).putFloat(28, 10);
            edit(im);
        });
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        return toneResponses(this->bench, *m, kTones, 1e-3, 1.2);
    }
};
TYPED_TEST_SUITE(ChorusStages, Engines);

// The voice's response with the colouring filters' product f at tone hz.
Complex voice(Complex f, double hz, double fs)
{
    const double mix = 0.5, lag = 1 + std::round(double(kDelayMs) * fs / 1000);
    return (1 - mix) + mix * f * std::polar(1.0, -2 * M_PI * hz * lag / fs);
}

}  // namespace

// The factory filters: a low shelf, a strong high shelf and a top cut.
TYPED_TEST(ChorusStages, ColouringFiltersShapeTheWetVoice)
{
    const double fs = this->bench.internalRate();
    const SecondOrder filters[3] = {lowShelf2(278, 6, 0.5, fs), highShelf2(1678, 16, 0.5, fs), lowPass2(5678, 0.7, fs)};
    const std::vector<Complex> coloured = this->measure([](Image&) {});
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(testing::Message() << "colouring filter " << j);
        const std::vector<Complex> without =
            this->measure([&](Image& im) { putFilter(im, kFilter[j], 1000, 0, 0.7f, 0); });
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k];
            Complex all = 1, others = 1;
            for (int i = 0; i < 3; ++i) {
                all *= filters[i].at(f, fs);
                if (i != j)
                    others *= filters[i].at(f, fs);
            }
            EXPECT_NEAR(dB(std::abs(coloured[k] / without[k])), dB(std::abs(voice(all, f, fs) / voice(others, f, fs))),
                        0.1)
                << f << " Hz";
        }
    }
}
