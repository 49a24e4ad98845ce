// The auto swell's detector, held against a model of it worked out in the
// test: the detection high pass (cookbook, 100 Hz, Q 1), the window maximum
// over a tenth of a second, the difference scaled by fs / 44100, the
// derivative high pass (50 Hz, Q 1) and the onset test m > -30 dB and
// 200 D > 1. The module's output ducks from the first onset on, so whether and
// where it ducks shows whether its detector hears what the model hears. Each
// case is one the model would judge otherwise without the filter it is for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "CorvaneTrion/modules/dynamics/fx_auto_swell.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

// A biquad in the direct form the filters run, its coefficients normalised.
struct Biquad {
    explicit Biquad(const SecondOrder& s)
        : b0(s.b0 / s.a0), b1(s.b1 / s.a0), b2(s.b2 / s.a0), a1(s.a1 / s.a0), a2(s.a2 / s.a0)
    {
    }
    double step(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct Detector {
    bool detectionFilter = true;
    bool derivativeFilter = true;
};

// The first sample at which the model's detector fires, or -1.
long firstOnset(const std::vector<double>& x, double sensitivity, double fs, Detector with)
{
    Biquad detection(highPass2(100, 1.0, fs)), derivative(highPass2(50, 1.0, fs));
    const size_t window = size_t(fs / 10);
    const double threshold = std::exp(-30 / kDbDivisor);
    std::deque<std::pair<size_t, double>> maxima;  // falling values, oldest first
    double previous = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double y = with.detectionFilter ? detection.step(x[n]) : x[n];
        const double v = std::fabs(y * (sensitivity + 1));
        while (!maxima.empty() && maxima.back().second <= v)
            maxima.pop_back();
        maxima.emplace_back(n, v);
        if (maxima.front().first + window <= n)
            maxima.pop_front();
        const double m = maxima.front().second;
        const double k = (m - previous) * fs / 44100;
        previous = m;
        const double d = with.derivativeFilter ? derivative.step(k) : k;
        if (m > threshold && 200 * d > 1)
            return long(n);
    }
    return -1;
}

// 20 ms of silence, then a tone faded in over 5 ms (a raised cosine), so
// the detector hears the tone's own frequency rather than a click.
std::vector<double> note(double hz, double amplitude, double fs)
{
    std::vector<double> x(size_t(0.3 * fs), 0.0);
    const size_t start = size_t(0.02 * fs);
    const double fade = 0.005;
    for (size_t n = start; n < x.size(); ++n) {
        const double t = double(n - start) / fs;
        const double envelope = t < fade ? 0.5 - 0.5 * std::cos(M_PI * t / fade) : 1.0;
        x[n] = envelope * amplitude * std::sin(2 * M_PI * hz * t);
    }
    return x;
}

// The sample of the first onset read from the output, or -1. No trigger
// delay and a 0 dB modulation filter make the output the input times the
// swell gain, which from the onset n0 on is duck^(n - n0 + 1): one sample
// where the input is well clear of zero and the gain has begun to fall
// gives n0.
long firstDuck(const std::vector<double>& x, const std::vector<double>& y, double amplitude, double fs)
{
    const double duck = std::pow(double(0.9f), 44100 / fs);
    for (size_t n = 0; n < x.size(); ++n) {
        if (std::fabs(x[n]) < 0.3 * amplitude)
            continue;
        const double gain = y[n] / x[n];
        if (gain < 0.999)
            return std::lround(double(n) + 1 - std::log(std::max(gain, 1e-3)) / std::log(duck));
    }
    return -1;
}

template <typename E>
class AutoSwellStages : public BenchAt48k<E> {
protected:
    std::vector<double> render(const std::vector<double>& x, float sensitivity, float colouring = 0, float attack = 3.5f)
    {
        auto m = this->bench.create("fx_auto_swell");
        EXPECT_TRUE(m);
        if (!m)
            return x;
        this->bench.prepare(*m);
        EXPECT_TRUE(applySettings(this->bench, *m,
                                  std::initializer_list<Setting>{{fx_auto_swellIds::kSensitivity, false, sensitivity},
                                                                 {fx_auto_swellIds::kTriggerDelay, false, 0},
                                                                 {fx_auto_swellIds::kFilterColoring, false, colouring},
                                                                 {fx_auto_swellIds::kAttack, false, attack}}));
        return this->bench.render(*m, x, 256);
    }
};
TYPED_TEST_SUITE(AutoSwellStages, Engines);

}  // namespace

// Found with the model: each case's verdict holds over amplitudes from 0.8
// to 1.25 times its own at 48 and 192 kHz, and the model without the filter
// the case is for fires at least 2 ms earlier.
TYPED_TEST(AutoSwellStages, DetectorHearsThroughItsHighPasses)
{
    const double fs = this->bench.internalRate();
    struct Case {
        const char* name;
        double hz, amplitude, sensitivity;
        Detector without;  // the model the case tells apart
    };
    const Case cases[] = {
        {"a low note the detection high pass holds back", 30, 2.0, 0, {false, true}},
        {"a note at the detection corner", 100, 0.2, 5, {false, true}},
        {"the same note, the derivative high pass's share", 100, 0.2, 5, {true, false}},
        {"a bass note the derivative high pass delays", 60, 0.5, 2, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> x = note(c.hz, c.amplitude, fs);
        const long expected = firstOnset(x, c.sensitivity, fs, {});
        const long other = firstOnset(x, c.sensitivity, fs, c.without);
        ASSERT_GE(other, 0);
        if (expected >= 0) {
            ASSERT_GT(double(expected - other), 0.002 * fs) << "the case no longer tells the filter apart";
        }
        const long measured = firstDuck(x, this->render(x, float(c.sensitivity)), c.amplitude, fs);
        if (expected < 0)
            EXPECT_EQ(measured, -1);
        else
            EXPECT_NEAR(double(measured), double(expected), 1e-4 * fs);
    }
}

namespace {

// The colour blend W after an onset at n0: from 0.0001 up by 1.01 a sample
// (at 44.1 kHz) until past 1, then down by 0.99995^(attack + 1), each factor
// raised to 44100 / fs.
std::vector<double> colourBlend(size_t n, long n0, double attack, double fs)
{
    const double rise = std::pow(double(1.01f), 44100 / fs), fall = std::pow(0.99995, (attack + 1) * 44100 / fs);
    std::vector<double> w(n, 1e-4);
    double step = rise, v = 1e-4;
    for (size_t k = size_t(n0); k < n; ++k) {
        v *= step;
        if (step > 1 && v > 1)
            step = fall;
        w[k] = v;
    }
    return w;
}

}  // namespace

// The modulation filter's share: with the colouring at 0 dB the output is the
// swelled signal a itself, so a second render at another colouring differs
// from it by W (P a - a), P the cookbook peak at 650 Hz, Q 0.35. Compared
// once the blend has turned, where it hardly depends on the onset's sample.
TYPED_TEST(AutoSwellStages, ModulationFilterColoursTheOnset)
{
    const double fs = this->bench.internalRate();
    const double amplitude = 0.2;
    const std::vector<double> x = note(400, amplitude, fs);
    for (double attack : {3.5, 0.0}) {
        const std::vector<double> plain = this->render(x, 5, 0, float(attack));
        const long n0 = firstDuck(x, plain, amplitude, fs);
        ASSERT_GE(n0, 0);
        const std::vector<double> w = colourBlend(x.size(), n0, attack, fs);
        const size_t turned = size_t(n0) + size_t(0.025 * fs);
        for (double colouring : {12.0, -9.0}) {
            SCOPED_TRACE(testing::Message() << "attack " << attack << ", colouring " << colouring << " dB");
            const std::vector<double> coloured = this->render(x, 5, float(colouring), float(attack));
            Biquad peak(peaking(650, colouring, 0.35, fs));
            double error = 0, expected = 0;
            for (size_t n = 0; n < x.size(); ++n) {
                const double d = w[n] * (peak.step(plain[n]) - plain[n]);
                if (n >= turned) {
                    error += (coloured[n] - plain[n] - d) * (coloured[n] - plain[n] - d);
                    expected += d * d;
                }
            }
            ASSERT_GT(expected, 0);
            EXPECT_LT(std::sqrt(error / expected), 0.005);
        }
    }
}
