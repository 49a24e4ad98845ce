// The diode feedback pedal at a tone's two edges: the halves its output pair
// clips unlike each other carry DC, and a note that starts or stops moves it
// at once, where the output's coupling takes some 80 ms to follow. A 1 kHz
// tone from silence and back, in both engines, at full scale and 20 dB under.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>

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
    // seconds of tone from silence, then silence
    Edges measure(double amplitude, double seconds = 0.6)
    {
        auto m = this->bench.create("ped_qvs04");
        this->bench.prepare(*m);
        const double fs = this->bench.internalRate();
        const size_t on = size_t(seconds * fs), edge = size_t(0.02 * fs);
        std::vector<double> x(on + size_t(0.2 * fs));
        for (size_t i = 0; i < on; ++i)
            x[i] = amplitude * std::sin(2 * M_PI * 1000 * double(i) / fs);
        const std::vector<double> y = this->bench.render(*m, x, 256);
        Edges e;
        for (size_t i = 0; i < edge; ++i) {
            e.onsetMean += y[i] / double(edge);
            e.stopMean += y[on + i] / double(edge);
        }
        e.peak = peak(std::vector<double>(y.begin(), y.begin() + on));
        // the settled tone's last 0.2 s: whole periods of 1 kHz
        const size_t from = on - size_t(0.2 * fs);
        double h[11] = {};
        for (int k = 1; k <= 10; ++k) {
            double re = 0, im = 0;
            for (size_t i = from; i < on; ++i) {
                re += y[i] * std::cos(2 * M_PI * 1000 * k * double(i) / fs);
                im += y[i] * std::sin(2 * M_PI * 1000 * k * double(i) / fs);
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
