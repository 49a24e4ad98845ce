// The Fernhold preamp's clean channel with every tube stage bypassed is a
// chain of linear sections: the fixed voicing filters around the tone stack
// and the volume pot, and the output's high and low pass. Its response,
// taken relative to 700 Hz so that plain gains drop out, is their product,
// designed here from their corners and gains; a section that stops running
// bends the curve.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/preamps/tolvikFernholdPreset.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {40, 100, 300, 700, 1500, 3100, 6200};
constexpr size_t kReference = 3; // 700 Hz

// The first-order shelf centred on f, dB at 0 Hz (pole f L, zero f / L,
// L = level(-dB / 2)), with an output gain in dB.
FirstOrder centredLowShelf1(double f, double dB, double fs, double gainDb = 0)
{
    const double l = level(-dB / 2);
    return poleZero(f * l, f / l, fs, level(gainDb) / (l * l));
}
template <typename E>
class FernholdFixedFilters : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    FernholdFixedFilters() { bench.setRate(48000.0f); }

    // Each tone through a fresh module with every tube bypassed, relative to
    // the 700 Hz tone.
    std::vector<Complex> measure(bool bright)
    {
        auto m = bench.create("pre_tolvikFernhold");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        Image im(0);
        im.bytes = bench.record(*m);
        for (size_t k = 0; k < 8; ++k)
            im.putInt(offsetof(tolvikFernholdPreset, tubeStage) + k * sizeof(qvxcTubeParams) +
                          offsetof(qvxcTubeParams, disabled),
                      QVX_SWITCH_ON);
        EXPECT_EQ(bench.load(*m, im.bytes), 1);
        bench.prepare(*m);
        EXPECT_TRUE(bench.setBool(*m, 4, true));
        EXPECT_TRUE(bench.setBool(*m, 19, bright));
        EXPECT_TRUE(bench.setFloat(*m, 162, 0));
        for (auto [id, v] : {std::pair{1, 6.0f}, {2, 4.0f}, {3, 10.0f}, {106, 5.0f}})
            EXPECT_TRUE(bench.setFloat(*m, id, v));
        const double fs = bench.internalRate();
        const std::vector<double> y = bench.render(*m, tones({40, 100, 300, 700, 1500, 3100, 6200}, 1e-3, fs, 1.3), 256);
        std::vector<Complex> out;
        for (double f : kTones)
            out.push_back(toneAt(y, f, fs));
        const Complex ref = out[kReference];
        for (Complex& v : out)
            v /= ref;
        return out;
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(FernholdFixedFilters, Engines);

}  // namespace

// The clean channel: a -0.8 dB shelf at 270 Hz, the stack, shelves of
// +0.4 dB at 150 Hz, -1 dB at 575 Hz and +1 dB at 180 Hz, the volume pot
// (with its 270 pF bright capacitor or without), a -1 dB shelf at 2800 Hz,
// then the output's 35 Hz high pass and 7300 Hz low pass.
TYPED_TEST(FernholdFixedFilters, CleanChannelIsTheProductOfItsSections)
{
    const double fs = this->bench.internalRate();
    auto chain = [fs](double f, bool bright) {
        const double p = logTaper(0.5, 0.15);
        const Complex pot = bright ? brightPot(1e6, 2.7e-10, p, f, fs) : Complex(p);
        return centredHighShelf1(270, -0.8, fs).at(f, fs) * fernholdClean(6, 4, 10, f, fs) *
               centredLowShelf1(150, 0.4, fs).at(f, fs) * centredLowShelf1(575, -1.0, fs).at(f, fs) *
               centredLowShelf1(180, 1.0, fs).at(f, fs) * pot * centredHighShelf1(2800, -1.0, fs).at(f, fs) *
               highPass1(35, fs).at(f, fs) * lowPass1(7300, fs).at(f, fs);
    };
    for (bool bright : {true, false}) {
        SCOPED_TRACE(bright ? "bright" : "plain");
        const std::vector<Complex> measured = this->measure(bright);
        for (size_t k = 0; k < std::size(kTones); ++k) {
            const double f = kTones[k];
            const double wanted = dB(std::abs(chain(f, bright) / chain(kTones[kReference], bright)));
            EXPECT_NEAR(dB(std::abs(measured[k])), wanted, 0.05) << f << " Hz";
        }
    }
}
