// The playings the starter bank is levelled on: each peaks at -12 dBFS at
// either rate, the same samples on every call, with a length for a loudness
// measure; strings in tune: a single-line note, a held note and plucks sound
// at the pitch of the note played (the standard-tuning frequencies); and a
// plucked string's low end: its harmonics fall as 1/k (the Fourier series
// of a string plucked at 0.13 of its length, as the pickup hears its speed),
// so the first four carry most of a low E's energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/qvxStarterBankGen/qvxGuitarRiff.h"

namespace {

double peakDb(const std::vector<float>& x)
{
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return 20.0 * std::log10(double(peak));
}

// The strongest period between 0.8 and 1.25 of `hz`'s, by autocorrelation
// of the stretch from `from` to `to` seconds (per product: no lag favoured),
// as a frequency.
double pitch(const std::vector<float>& x, double rate, double from, double to, double hz)
{
    const size_t a = size_t(from * rate), b = size_t(to * rate);
    size_t best = 0;
    double bestSum = -1e300;
    for (size_t lag = size_t(rate / hz / 1.25); lag <= size_t(rate / hz / 0.8); ++lag) {
        double sum = 0;
        for (size_t i = a; i + lag < b; ++i)
            sum += double(x[i]) * x[i + lag];
        sum /= double(b - a - lag);
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return rate / double(best);
}

TEST(qvxGuitarRiff, PeaksAtMinus12dBFSAndIsTheSameEveryTime)
{
    for (double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        const std::vector<float> full = qvxGuitarRiff::full(rate), brief = qvxGuitarRiff::brief(rate);
        EXPECT_NEAR(peakDb(full), qvxGuitarRiff::kPeakDbfs, 0.01);
        EXPECT_NEAR(peakDb(brief), qvxGuitarRiff::kPeakDbfs, 0.01);
        EXPECT_GE(double(full.size()) / rate, 8.0);
        EXPECT_LE(double(full.size()) / rate, 12.0);
        EXPECT_GE(double(brief.size()) / rate, 3.0);
        EXPECT_EQ(full, qvxGuitarRiff::full(rate));
        for (const qvxGuitarRiff::Playing& p : qvxGuitarRiff::kLevellingSet) {
            const std::vector<float> x = p.render(rate);
            EXPECT_NEAR(peakDb(x), qvxGuitarRiff::kPeakDbfs, 0.01) << p.name;
            EXPECT_GE(double(x.size()) / rate, 3.5) << p.name;
            EXPECT_EQ(x, p.render(rate)) << p.name;
        }
    }
}

TEST(qvxGuitarRiff, ItsStringsAreInTune)
{
    constexpr double rate = 48000.0;
    const std::vector<float> full = qvxGuitarRiff::full(rate);
    struct Case {
        double from, to, hz;
        const char* note;
    };
    const Case cases[] = {
        {0.02, 0.19, 82.41, "the line's low E"},
        {7.05, 7.9, 246.94, "the held B"},
        {8.05, 9.0, 329.63, "the held high E"},
        {9.96, 10.04, 392.00, "the plucked G"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pitch(full, rate, c.from, c.to, c.hz) / c.hz, 1.0, 0.01) << c.note;

    const std::vector<float> plucks = qvxGuitarRiff::plucks(rate);
    const double open[] = {82.41, 110.00, 146.83, 196.00, 246.94, 329.63};
    for (size_t k = 0; k < std::size(open); ++k)
        EXPECT_NEAR(pitch(plucks, rate, 0.6 * double(k) + 0.05, 0.6 * double(k) + 0.55, open[k]) / open[k], 1.0, 0.01)
            << "open string " << k + 1 << " of the plucks";
}

// Amplitude of the `hz` component of x between two times, by correlation.
double toneLevel(const std::vector<float>& x, double rate, double from, double to, double hz)
{
    double re = 0, im = 0;
    const size_t a = size_t(from * rate), b = size_t(to * rate);
    for (size_t i = a; i < b; ++i) {
        re += x[i] * std::cos(2.0 * M_PI * hz * double(i) / rate);
        im += x[i] * std::sin(2.0 * M_PI * hz * double(i) / rate);
    }
    return 2.0 * std::hypot(re, im) / double(b - a);
}

TEST(qvxGuitarRiff, APluckedLowEHasAStringsLowEnd)
{
    // Struck at 0.13 of its length, the k-th harmonic of the string's speed
    // goes as sin(0.13 k pi) / k: the first four hold 78 % of the energy of
    // the series, and the string's losses take the upper ones first. A loop
    // of noise spreads it evenly over some 290 harmonics instead.
    constexpr double rate = 48000.0;
    const std::vector<float> plucks = qvxGuitarRiff::plucks(rate);
    // A loop of n samples averaged with its neighbour rings with a period
    // of n - 1/2: the string's own frequency, exact enough for its 50th
    // harmonic over half a second.
    const double hz = rate / (std::round(rate / 82.41 + 0.5) - 0.5);
    double low = 0, all = 0;
    for (int k = 1; k * hz < 4000.0; ++k) {
        const double a = toneLevel(plucks, rate, 0.02, 0.52, k * hz);
        all += a * a;
        if (k <= 4)
            low += a * a;
    }
    EXPECT_GT(low / all, 0.6);
}

}  // namespace
