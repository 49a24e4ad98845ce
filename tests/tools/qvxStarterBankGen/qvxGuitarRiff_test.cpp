// The riff the starter bank is levelled on: its peak at -12 dBFS at either
// rate, the same samples on every call, a length for a loudness measure, and
// strings in tune: a single-line note, a held note and a pluck sound at
// the pitch of the note played (the standard-tuning frequencies).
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
}

}  // namespace
