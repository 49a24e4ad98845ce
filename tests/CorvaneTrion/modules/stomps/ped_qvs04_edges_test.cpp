// The diode feedback pedal at a tone's two edges: the halves its clippers
// work on alone carry DC, and a note that starts or stops moves it at once,
// where the output's coupling takes some 80 ms to follow. Tones from silence
// and back, in both engines, at the knobs' defaults and across their range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/stomps/ped_qvs04.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;

namespace {

template <typename E>
class PedQvs04Edges : public BenchAt48k<E> {
protected:
    struct Edges {
        double onsetMean = 0, stopMean = 0, peak = 0, rms = 0, thd = 0;
    };
    struct Knobs {
        float preGain = 3, postGain = 3, feedback = -0.5f;
    };
    // seconds of tone from silence, then silence
    Edges measure(double amplitude, double seconds = 0.6, double hz = 1000, Knobs knobs = {})
    {
        auto m = this->bench.create("ped_qvs04");
        this->bench.setFloat(*m, ped_qvs04Ids::kPreGain, knobs.preGain);
        this->bench.setFloat(*m, ped_qvs04Ids::kPostGain, knobs.postGain);
        this->bench.setFloat(*m, ped_qvs04Ids::kFeedback, knobs.feedback);
        this->bench.prepare(*m);
        const double fs = this->bench.internalRate();
        const size_t on = size_t(seconds * fs), edge = size_t(0.02 * fs);
        std::vector<double> x(on + size_t(0.2 * fs));
        for (size_t i = 0; i < on; ++i)
            x[i] = amplitude * std::sin(2 * M_PI * hz * double(i) / fs);
        const std::vector<double> y = this->bench.render(*m, x, 256);
        Edges e;
        for (size_t i = 0; i < edge; ++i) {
            e.onsetMean += y[i] / double(edge);
            e.stopMean += y[on + i] / double(edge);
        }
        e.peak = peak(std::vector<double>(y.begin(), y.begin() + on));
        // the settled tone's last 0.2 s: whole periods of the tone
        const size_t from = on - size_t(0.2 * fs);
        double h[11] = {};
        for (int k = 1; k <= 10; ++k) {
            double re = 0, im = 0;
            for (size_t i = from; i < on; ++i) {
                re += y[i] * std::cos(2 * M_PI * hz * k * double(i) / fs);
                im += y[i] * std::sin(2 * M_PI * hz * k * double(i) / fs);
            }
            h[k] = 2 * std::hypot(re, im) / double(on - from);
        }
        for (size_t i = from; i < on; ++i)
            e.rms += y[i] * y[i] / double(on - from);
        e.rms = std::sqrt(e.rms);
        double sum = 0;
        for (int k = 2; k <= 10; ++k)
            sum += h[k] * h[k];
        e.thd = std::sqrt(sum) / h[1];
        return e;
    }
};
TYPED_TEST_SUITE(PedQvs04Edges, Engines);

}  // namespace

TYPED_TEST(PedQvs04Edges, AToneStartsAndStopsWithoutAMean)
{
    // Before, at full scale: -0.71 in the first 20 ms (a peak of 1.82 there),
    // +0.57 after the stop; 20 dB under, 2.6 % of the peak at either edge.
    for (double amplitude : {1.0, 0.1}) {
        SCOPED_TRACE(amplitude);
        const auto e = this->measure(amplitude);
        EXPECT_GT(e.rms, 0.5 * amplitude);
        EXPECT_LT(std::fabs(e.onsetMean), 0.01 * e.peak);
        EXPECT_LT(std::fabs(e.stopMean), 0.01 * e.peak);
    }
}

// Across the knobs, the levels and the tones: the loop fed back hard or
// inverted, the output pair driven hard, a quiet pedal. Before the pair had a
// coupling of its own, a mean of a sine taken away there met the defaults
// alone: these carried 1.5 % at -10 dBFS, 2.5 % at 2 kHz and up to 22 % with
// the loop fed back, where the pair sees anything but a sine. Tones of whole
// periods in 20 ms from 1 kHz up: lower down, the filters' own answer to a
// sine that starts at zero (its first half period has a mean, which every
// high pass gives back) is already near 1 % with the clippers quiet.
TYPED_TEST(PedQvs04Edges, NoSettingLeavesAMeanAtTheEdges)
{
    struct Case {
        double dBFS, hz;
        typename TestFixture::Knobs knobs;
    };
    std::vector<Case> cases = {
        {-10, 1000, {3, 3, -0.5f}}, {-20, 2000, {3, 3, -0.5f}}, {-6, 2000, {10, 10, -1}},
        {0, 1000, {10, 3, 0.9f}},   {-20, 1000, {3, 10, 0.9f}}, {-10, 1000, {10, 10, 0.9f}},
        {0, 1000, {10, 10, 1}},     {-30, 1000, {3, 3, 0.9f}},  {0, 2000, {5, 6, 0.5f}},
        {-6, 3000, {3, 3, -0.5f}},  {0, 1000, {10, 10, -0.5f}}, {0, 1000, {3, 3, 0}},
    };
    // and knobs drawn at random, a tenth of their range apart (a gain of 0
    // silences the pedal)
    uint32_t seed = 12345;
    const auto draw = [&seed](int steps) {
        seed = seed * 1664525u + 1013904223u;
        return float(std::round(double(seed >> 8) / double(1u << 24) * steps));
    };
    const double levels[] = {0, -6, -10, -20, -30}, tones[] = {1000, 1500, 2000, 3000};
    for (int k = 0; k < 40; ++k)
        cases.push_back({levels[k % 5], tones[k % 4], {draw(9) + 1, draw(9) + 1, draw(20) / 10 - 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dBFS << " dBFS " << c.hz << " Hz, pre " << c.knobs.preGain << " post "
                                        << c.knobs.postGain << " feedback " << c.knobs.feedback);
        const auto e = this->measure(std::pow(10.0, c.dBFS / 20), 0.5, c.hz, c.knobs);
        EXPECT_LT(std::fabs(e.onsetMean), 0.01 * e.peak);
        EXPECT_LT(std::fabs(e.stopMean), 0.01 * e.peak);
    }
}

// A sine's envelope is its amplitude, from the bottom of the band to its top
// and at the engines' rates, with no ripple once the first few periods have
// passed; the allpass pair's 90 degrees are what make it so.
TEST(PedQvs04Envelope, ASineIsItsAmplitude)
{
    for (double fs : {48000.0, 192000.0})
        for (double hz : {110.0, 1000.0, 8000.0, 15000.0}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz at " << fs);
            ped_qvs04Envelope<double> envelope;
            double low = 1e9, high = 0;
            for (int i = 0; i < int(0.2 * fs); ++i) {
                const double a = envelope.at(0.7 * std::sin(2 * M_PI * hz * i / fs + 0.3), 1);
                if (i > int(0.1 * fs))
                    low = std::min(low, a), high = std::max(high, a);
            }
            EXPECT_GT(low, 0.7 * 0.985);
            EXPECT_LT(high, 0.7 * 1.015);
        }
}

// The table of a curve's mean over a sine against the closed form for a
// clipper at 1 on the positive half: for an amplitude a above 1 the mean is
// ((pi - 2 t) - 2 a cos t) / (2 pi), t = asin(1 / a); below 1 it is 0.
TEST(PedQvs04SineMean, AClippersMeanIsTheClosedForm)
{
    ped_qvs04SineMean<double> mean;
    mean.fill([](double x) { return x > 1 ? 1.0 : x; });
    for (double a : {0.0, 0.5, 1.0, 1.5, 3.0, 10.0, 40.0, 63.0, 100.0, 300.0}) {
        SCOPED_TRACE(a);
        const double t = a > 1 ? std::asin(1 / a) : M_PI / 2;
        const double wanted = a > 1 ? ((M_PI - 2 * t) - 2 * a * std::cos(t)) / (2 * M_PI) : 0.0;
        EXPECT_NEAR(mean.at(a), wanted, 2e-3 * std::max(1.0, std::fabs(wanted)));
    }
}

