// The baseline the quality mode is judged by: a full-scale 5 kHz sine at
// 48 kHz through the empty chain and through an overdriven tube stage, in
// both engines; the energy outside the sine's own harmonics (aliases of the
// harmonics above 24 kHz, and whatever else the road adds) relative to the
// fundamental. The figures are printed; only their sanity is checked.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "tests/engine/core/qvxChainTestSupport.h"
#include "tests/support/qvxTubeTestModule.h"

using namespace qvxEngineTest;
using namespace qvxChainTest;
using namespace qvxTestModules;

namespace {

constexpr int32_t RATE = 48000;
constexpr int32_t SINE_HZ = 5000;

struct Spectrum {
    double fundamental;   // power of the 5 kHz line
    double harmonics;     // power of 10, 15 and 20 kHz
    double aliases;       // the other lines on multiples of 1 kHz
    double other;         // everything else but DC, those lines among it
};

// One second, 5000 whole periods: every periodic component lies on a
// multiple of 1 kHz, and each line's power comes from its exact DFT bin.
Spectrum analyse(const std::vector<float>& x)
{
    const size_t n = x.size();
    double total = 0.0, mean = 0.0;
    for (float v : x) {
        total += double(v) * v;
        mean += v;
    }
    total /= double(n);
    mean /= double(n);
    const auto line = [&](int hz) {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < n; ++i)
            sum += double(x[i]) * std::polar(1.0, -2.0 * M_PI * double(hz) * double(i % size_t(RATE)) / RATE);
        return 2.0 * std::norm(sum / double(n));
    };
    Spectrum s{line(SINE_HZ), 0.0, 0.0, 0.0};
    for (int hz = 1000; hz < RATE / 2; hz += 1000)
        if (hz != SINE_HZ)
            (hz % SINE_HZ == 0 ? s.harmonics : s.aliases) += line(hz);
    s.other = std::max(total - mean * mean - s.fundamental - s.harmonics, 0.0);
    return s;
}

// A power ratio in dB; what the subtraction of the lines leaves of a total
// near 1 is only its rounding below about -150 dB.
std::string dB(double ratio)
{
    char text[32];
    if (ratio < 1e-15)
        return "below -150 dB";
    std::snprintf(text, sizeof text, "%.1f dB", 10.0 * std::log10(ratio));
    return text;
}

template <typename P>
class AliasingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        qvxSeedTubeTopCut(1);
    }
};
TYPED_TEST_SUITE(AliasingTest, ChainTypes);

}  // namespace

TYPED_TEST(AliasingTest, FiveKilohertzFullScaleThroughTheEmptyChainAndAnOverdrivenTube)
{
    for (const bool tube : {false, true}) {
        typename TypeParam::Engine e;
        registerTubeTestModule(e.getModuleCores());
        e.setExternalSampleRate(float(RATE));
        if (tube)
            e.insertModuleLast(e.kind("test_tube"));
        // A second and a half for the ramps and the stage's filters to
        // settle, then one second measured.
        std::vector<float> left(size_t(RATE) * 5 / 2), right;
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = float(std::sin(2.0 * M_PI * SINE_HZ * double(i % size_t(RATE)) / RATE));
        right = left;
        for (size_t done = 0; done < left.size(); done += 480) {
            float* io[2] = {left.data() + done, right.data() + done};
            e.processHostBlock(io, io, 480);
        }
        const std::vector<float> measured(left.end() - RATE, left.end());
        const Spectrum s = analyse(measured);
        std::printf("%s engine, %s: fundamental %.2f dBFS; relative to it: harmonics %s, non-harmonic %s "
                    "(of which aliased lines %s)\n",
                    TypeParam::Quality == 1 ? "64-bit" : "32-bit", tube ? "overdriven tube stage" : "empty chain",
                    10.0 * std::log10(2 * s.fundamental), dB(s.harmonics / s.fundamental).c_str(),
                    dB(s.other / s.fundamental).c_str(), dB(s.aliases / s.fundamental).c_str());
        ASSERT_TRUE(std::isfinite(s.other));
        if (!tube) {
            // The 32-bit engine passes the sine unchanged. The 64-bit one
            // interpolates linearly up to four times the rate and averages
            // four samples on the way down: (sin 4w / 4 sin w)^3 at
            // w = pi f / 4fs, its resampling filters flat this far below
            // their corner.
            const double w = M_PI * SINE_HZ / (4.0 * RATE);
            const double gain = TypeParam::Quality == 1 ? std::pow(std::sin(4 * w) / (4 * std::sin(w)), 3) : 1.0;
            EXPECT_NEAR(std::sqrt(2 * s.fundamental), gain, 1e-3);
        } else {
            EXPECT_GT(s.harmonics / s.fundamental, 1e-3);   // it is overdriven
        }
        EXPECT_LT(s.other, s.fundamental);
    }
}
