// The first note after a preparation: a freshly prepared amplifier or power
// amp fed a quiet sine (-75 dBFS, 1 kHz) gives no swing of its own below the
// note. Whatever the circuit holds at rest (supply, bias, coupling) starts
// where silence leaves it, so the output's content below 30 Hz in the first
// 0.6 s stays below the note itself, in both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;

namespace {

const char* const kKinds[] = {"amp_03", "amp_04", "amp_05", "amp_06", "amp_10", "amp_tolvikRostan",
                              "power_01", "power_02", "power_05", "power_06"};

// Peak-to-peak of the output's content below about 30 Hz (two one-pole low
// passes, which keep a few-hertz swing and drop the 1 kHz note) over
// [from, to), and the RMS of the output itself over the same span.
struct Span {
    double lowSwing;
    double rms;
};

std::vector<double> lowPassed(const std::vector<double>& y, double rate)
{
    const double a = std::exp(-2.0 * M_PI * 30.0 / rate);
    std::vector<double> out(y.size());
    double s1 = 0, s2 = 0;
    for (size_t k = 0; k < y.size(); ++k) {
        s1 = a * s1 + (1 - a) * y[k];
        s2 = a * s2 + (1 - a) * s1;
        out[k] = s2;
    }
    return out;
}

Span measure(const std::vector<double>& y, const std::vector<double>& low, size_t from, size_t to)
{
    double lo = low[from], hi = low[from], sum = 0;
    for (size_t k = from; k < to; ++k) {
        lo = std::min(lo, low[k]);
        hi = std::max(hi, low[k]);
        sum += y[k] * y[k];
    }
    return {hi - lo, std::sqrt(sum / double(to - from))};
}

template <typename E>
class QuietStart : public ::testing::Test {};
TYPED_TEST_SUITE(QuietStart, Engines);

}  // namespace

TYPED_TEST(QuietStart, NoSwingBelowTheFirstNote)
{
    using T = typename TypeParam::Sample;
    Bench<T, TypeParam::kQ> bench;
    bench.setRate(48000.0f);
    const double rate = bench.internalRate();
    const double amplitude = std::pow(10.0, -75.0 / 20.0);
    std::vector<double> x(size_t(1.6 * rate));
    for (size_t k = 0; k < x.size(); ++k)
        x[k] = amplitude * std::sin(2.0 * M_PI * 1000.0 * double(k) / rate);
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        auto m = bench.create(kind);
        ASSERT_NE(m, nullptr);
        bench.prepare(*m);
        const std::vector<double> y = bench.render(*m, x, 256);
        const std::vector<double> low = lowPassed(y, rate);
        // The filters' own start (30 Hz, two poles) is over after 50 ms.
        const Span start = measure(y, low, size_t(0.05 * rate), size_t(0.6 * rate));
        const Span settled = measure(y, low, size_t(1.2 * rate), y.size());
        const double aboveDb = 20.0 * std::log10(std::max(start.lowSwing, 1e-30) / std::max(settled.rms, 1e-30));
        std::printf("%-18s swing below 30 Hz in the first 0.6 s %+6.1f dB against the settled output\n", kind,
                    aboveDb);
        ASSERT_GT(settled.rms, 0.0);
        // Started from zero the swings stood 27 to 64 dB above the note; what
        // is left is rounding, below the note itself (amp_04 in float, whose
        // single-ended stage settles its idle draw through 1 Hz filters, is
        // the closest at about -4 dB).
        EXPECT_LT(aboveDb, 0.0) << "a swing of its own at the start";
    }
}
