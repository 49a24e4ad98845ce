// The Bode analysis against outside truths: a curve against itself, an
// impulse through a peaking filter designed here from the published
// cookbook formulas, integrated gain, smoothing windows, the probe curve's
// resampling, the phase unwrapping, the weighted mean, and the recovery of
// analog responses (a first-order shelf, an RC low-pass) by the dialog's
// filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "devtools/qvxBodeAnalysis.h"
#include "tests/devtools/devtoolsTestSupport.h"

using namespace devtoolsTest;

namespace {

// The analysis is given a power of two of samples and fills N / 2 bins, 16384 here. Bins lie FS /
// N = 1.3458 Hz apart, so bin 75 is at 100.94 Hz. The bin numbers and bands used below depend on
// both constants.
constexpr int32_t N = 32768;
constexpr float FS = 44100.0f;

// A unit impulse has the same magnitude in each bin, so with it as the reference the measured
// curve is the probe's own response.
std::vector<double> impulse()
{
    std::vector<double> x(N, 0.0);
    x[0] = 1.0;
    return x;
}

// Owns the work arrays of one run. The pointers from operator[] are good only while this object
// lives, and the tests check ok before they read a curve.
struct Analysed {
    qvxAlignedDoubles work[QVX_BODE_WORK_ARRAYS];
    qvxBodeOutcome outcome;
    bool ok = false;
    const double* operator[](int i) const { return work[i].data; }
};

// The length comes from the reference alone, so probe1 must hold at least as many samples. The
// request carries bare pointers into both vectors. Temporaries such as impulse() are fine as
// arguments, because they last until the call has returned.
std::unique_ptr<Analysed> analyse(const std::vector<double>& reference, const std::vector<double>& probe1,
                                  const qvxBodeSettings& settings, int32_t mode, const qvxProbeCurve* probe2 = nullptr,
                                  std::array<bool, 3> integrate = {false, false, false}, bool smooth = false)
{
    auto a = std::make_unique<Analysed>();
    qvxBodeFilters filters;
    filters.setUp(settings, FS);
    qvxBodeRequest r;
    r.reference = reference.data();
    r.probe1 = probe1.data();
    r.n = int32_t(reference.size());
    r.fs = FS;
    r.probe2 = probe2;
    r.mode = mode;
    r.smooth = smooth;
    std::copy(integrate.begin(), integrate.end(), r.integrate);
    a->ok = qvxBodeAnalyse(r, filters, a->work, &a->outcome);
    return a;
}

float binHz(int32_t k) { return qvxBodeBinFrequency(k, FS, N); }

// A biquad from the cookbook's peaking EQ, run on an impulse.
struct Peak {
    double b0, b1, b2, a1, a2;
    Peak(double f0, double gainDb, double q)
    {
        // A is the square root of the linear gain, hence the division by 40. The numerator uses
        // alpha * A and the denominator alpha / A, so at f0 the two combine to A squared: 6 dB
        // gives 1.995.
        const double A = std::pow(10.0, gainDb / 40.0), w0 = 2.0 * M_PI * f0 / FS;
        const double alpha = std::sin(w0) / (2.0 * q), c = std::cos(w0), a0 = 1.0 + alpha / A;
        // The coefficients are all divided by a0, which lets the recursion and magnitude() take
        // the leading denominator term as 1.
        b0 = (1.0 + alpha * A) / a0;
        b1 = -2.0 * c / a0;
        b2 = (1.0 - alpha * A) / a0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha / A) / a0;
    }
    std::vector<double> impulseResponse() const
    {
        std::vector<double> y(N);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int32_t i = 0; i < N; ++i) {
            const double x = i == 0 ? 1.0 : 0.0;
            y[size_t(i)] = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older sample must be moved on first. With the two lines swapped, x2 would
            // receive the current input instead of the previous one; the same holds for y2 and y1.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y[size_t(i)];
        }
        return y;
    }
    double magnitude(double f) const
    {
        // This is the delay operator, z to the power -1 on the unit circle, so the polynomials
        // below are in rising powers of it.
        const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * f / FS);
        return std::abs((b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z));
    }
};

// Decaying noise: a spectrum with no zero bins.
std::vector<double> decayingNoise()
{
    std::vector<double> x(N);
    uint32_t seed = 7;
    for (int32_t i = 0; i < N; ++i) {
        // The unsigned arithmetic wraps at 32 bits, and the fixed start value makes each run
        // produce the same noise.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 lie in 0 to just under 1, so the noise lies in -0.5 to
        // 0.5 before the decay. By sample 3000 the envelope is down to exp(-10), about 0.00005.
        x[size_t(i)] = (double(seed >> 8) / double(1u << 24) - 0.5) * std::exp(-double(i) / 300.0);
    }
    return x;
}

// A probe curve of the points given.
std::unique_ptr<qvxProbeCurve> probeOf(const std::vector<std::pair<double, double>>& points)
{
    auto c = std::make_unique<qvxProbeCurve>();
    for (const auto& [hz, db] : points) {
        c->frequencies.data[c->count] = hz;
        c->levels.data[c->count] = db;
        ++c->count;
    }
    return c;
}

// The residual of the difference curve over a band: worst absolute value.
double worstOver(const Analysed& a, double from, double to)
{
    double worst = 0;
    for (int32_t k = 0; k < N / 2; ++k)
        if (binHz(k) >= from && binHz(k) <= to)
            worst = std::max(worst, std::abs(a[QVX_BODE_DIFFERENCE][k]));
    return worst;
}

}  // namespace

TEST(BodeAnalysis, CurveAgainstItselfIsFlatAndInPhase)
{
    const std::vector<double> x = decayingNoise();
    // The same samples serve as reference and probe, so the ratio is 1 in each bin. The noise
    // matters here because a zero bin would leave that ratio undefined.
    auto a = analyse(x, x, qvxBodeSettings{}, 0);
    ASSERT_TRUE(a->ok);
    ASSERT_EQ(a->work[QVX_BODE_MAGNITUDE].count, N / 2);
    for (int32_t k = 0; k < N / 2; ++k) {
        ASSERT_NEAR((*a)[QVX_BODE_MAGNITUDE][k], 0.0, 1e-6) << k;
        ASSERT_NEAR((*a)[QVX_BODE_PHASE][k], 0.0, 1e-6) << k;
    }
    EXPECT_EQ(a->work[9].count, 0);   // the three spare arrays stay empty
}

TEST(BodeAnalysis, ImpulseThroughACookbookPeak)
{
    const Peak peak(1000.0, 6.0, 0.7);
    auto a = analyse(impulse(), peak.impulseResponse(), qvxBodeSettings{}, 0);
    ASSERT_TRUE(a->ok);
    double worst = 0;
    for (int32_t k = 1; k < N / 2; ++k) {
        const double f = double(k) * FS / N;
        if (f < 20.0 || f > 20000.0)
            continue;
        // The expected level is the natural logarithm times 8.656. On that scale the 6 dB peak
        // comes to 0.6908 * 8.656 = 5.979, which is the figure the high limit is compared with
        // below.
        worst = std::max(worst, std::abs((*a)[QVX_BODE_MAGNITUDE][k] - 8.656 * std::log(peak.magnitude(f))));
    }
    EXPECT_LT(worst, 0.01);
    EXPECT_NEAR(a->outcome.magnitudeHigh, 8.656 * std::log(std::pow(10.0, 6.0 / 20.0)), 0.01);   // the peak
}

TEST(BodeAnalysis, IntegratedNeutralFilterWithGain)
{
    qvxBodeSettings s;
    // No filter type is chosen, so only the gain acts: 4 - 1 = 3 dB. The signal is compared with
    // itself, so the whole 3 dB must come from integrating filter 1.
    s.coarseGain = 4.0f;
    s.fineGain = -1.0f;
    const std::vector<double> x = decayingNoise();
    auto a = analyse(x, x, s, 0, nullptr, {true, false, false});
    ASSERT_TRUE(a->ok);
    for (int32_t k = 0; k < N / 2; k += 97)
        ASSERT_NEAR((*a)[QVX_BODE_MAGNITUDE][k], 3.0, 1e-5) << k;

    // Not integrated, in the filter design mode: its response, flat at the gain.
    s.coarseGain = s.fineGain = 0.0f;
    auto b = analyse(x, x, s, 2);
    ASSERT_TRUE(b->ok);
    for (int32_t k = 0; k < N / 2; k += 97) {
        ASSERT_NEAR((*b)[QVX_BODE_RESPONSE1][k], 0.0, 1e-9) << k;
        ASSERT_NEAR((*b)[QVX_BODE_MAGNITUDE][k], 0.0, 1e-6) << k;
    }
}

TEST(BodeAnalysis, SmoothingWindowsProbeResamplingAndMean)
{
    const Peak peak(3000.0, -9.0, 2.0);
    const std::vector<double> x = peak.impulseResponse();
    auto raw = analyse(impulse(), x, qvxBodeSettings{}, 0);
    auto smooth = analyse(impulse(), x, qvxBodeSettings{}, 0, nullptr, {false, false, false}, true);
    ASSERT_TRUE(raw->ok && smooth->ok);
    // The windows include both ends. Bin k averages from k - k / 5 - 5 to k + k / 5 + 4 in whole
    // numbers, cut off at the first and last bins: bin 10 takes 3 to 16, bin 0 takes 0 to 4, and
    // bin 16383 takes 13102 to 16383. The divisor is the number of bins left after the cut.
    auto meanOf = [&](int from, int to) {
        double s = 0;
        for (int j = from; j <= to; ++j)
            s += (*raw)[QVX_BODE_MAGNITUDE][j];
        return s / (to - from + 1);
    };
    EXPECT_NEAR((*smooth)[QVX_BODE_MAGNITUDE][0], meanOf(0, 4), 1e-12);
    EXPECT_NEAR((*smooth)[QVX_BODE_MAGNITUDE][10], meanOf(3, 16), 1e-12);
    EXPECT_NEAR((*smooth)[QVX_BODE_MAGNITUDE][N / 2 - 1], meanOf(N / 2 - 1 - (N / 2 - 1) / 5 - 5, N / 2 - 1), 1e-9);
    // Exact equality is meant: smoothing must leave the phase as it was.
    EXPECT_EQ((*smooth)[QVX_BODE_PHASE][500], (*raw)[QVX_BODE_PHASE][500]);

    // Probe points at 100, 200 and 400 Hz.
    auto steps = probeOf({{100, -1}, {200, -2}, {400, -4}});
    auto p = analyse(impulse(), impulse(), qvxBodeSettings{}, 0, steps.get());
    ASSERT_TRUE(p->ok);
    for (int32_t k = 0; k < 400; ++k) {
        const float f = binHz(k);
        // Each bin takes the level of the first point at or above its frequency, with no
        // interpolation. Bin 74 (99.59 Hz) reads -1, bin 75 (100.94 Hz) already -2, and from bin
        // 298 (401.06 Hz), past the last point, the level is 0.
        const double expected = f <= 100.0f ? -1.0 : f <= 200.0f ? -2.0 : f <= 400.0f ? -4.0 : 0.0;
        ASSERT_EQ((*p)[QVX_BODE_PROBE2][k], expected) << f;
    }

    // A constant difference d over 30 Hz to 12 kHz gives a mean line at d,
    // with the sign of the mode; the range covers at least -1 to 1.
    std::vector<std::pair<double, double>> flat;
    for (int i = 0; i < 1999; ++i)
        flat.push_back({10.0 * std::pow(2300.0, i / 1998.0), 0.4});
    auto level = probeOf(flat);
    for (int32_t mode : {1, 2}) {
        auto d = analyse(impulse(), impulse(), qvxBodeSettings{}, mode, level.get());
        ASSERT_TRUE(d->ok);
        // The measured curve is flat at 0 dB. Mode 1 expects 0 - 0.4 and mode 2 the reverse, 0.4 -
        // 0.
        const double sign = mode == 1 ? -1.0 : 1.0;
        EXPECT_NEAR(d->outcome.mean, sign * 0.4, 1e-12);
        EXPECT_EQ((*d)[QVX_BODE_MEAN][N / 4], d->outcome.mean);
        EXPECT_EQ((*d)[QVX_BODE_ZERO][N / 4], 0.0);
        EXPECT_LE(d->outcome.differenceLow, -1.0f);
        EXPECT_GE(d->outcome.differenceHigh, 1.0f);
    }
}

TEST(BodeAnalysis, PhaseUnwrappedInStepsOfPi)
{
    struct Case {
        float imP, reP, imQ, reQ, previous, expected;
    };
    const float pi = 3.1415925f;
    // Q is 1 throughout, so only P's angle counts, and it is taken modulo pi: P = -1 gives 0. From
    // previous = 2.0, -0.0997 moves up to 3.0419; from 7.0, pi / 4 takes two steps to 7.0686. From
    // 1.5 it stays at -0.0997 although 3.0419 would be slightly nearer, so the rule is not simply
    // the nearest value.
    for (const Case& c : {Case{1, 1, 0, 1, 0, pi / 4}, Case{1, 0, 0, 1, 0, 1.5707963f},
                          Case{-1, 0, 0, 1, 0, -1.5707963f}, Case{0, -1, 0, 1, 0, 0},
                          Case{-0.1f, 1, 0, 1, 2.0f, -0.0996687f + pi}, Case{-0.1f, 1, 0, 1, 1.5f, -0.0996687f}, Case{0.1f, 1, 0, 1, -3.0f, 0.0996687f - pi},
                          Case{1, 1, 0, 1, 7.0f, pi / 4 + 2 * pi}})
        EXPECT_NEAR(qvxBodePhaseDifference(c.imP, c.reP, c.imQ, c.reQ, c.previous), c.expected, 2e-6)
            << c.imP << " " << c.reP << " " << c.previous;
}

TEST(BodeAnalysis, RefusedRequestsLeaveTheArrays)
{
    const std::vector<double> x = decayingNoise();
    qvxAlignedDoubles work[QVX_BODE_WORK_ARRAYS];
    // Three elements serve as a marker: a refusal must come before any resizing, so the count is
    // still 3 at the end.
    work[0].resize(3);
    qvxBodeFilters filters;
    qvxBodeOutcome o;
    qvxBodeRequest r;
    r.reference = r.probe1 = x.data();
    r.fs = FS;
    // Zero, negative lengths and lengths that are not powers of two are refused, and so is 1,
    // although it is a power of two.
    for (int32_t n : {0, 1, 3, 1000, -4}) {
        r.n = n;
        EXPECT_FALSE(qvxBodeAnalyse(r, filters, work, &o)) << n;
    }
    r.n = 1024;
    r.reference = nullptr;
    EXPECT_FALSE(qvxBodeAnalyse(r, filters, work, &o));
    EXPECT_EQ(work[0].count, 3);
}

TEST(BodeAnalysis, FiltersRecoverAnalogResponses)
{
    // A first-order shelf from a zero at 1414.2 Hz and a pole at 2828.4 Hz
    // (+6.02 dB above both), and a 1 kOhm / 100 nF low-pass, as exports.
    auto shelf = [](double f) {
        const std::complex<double> s(0.0, f);
        return (1.0 + s / 1414.2) / (1.0 + s / 2828.4);
    };
    auto rc = [](double f) { return 1.0 / std::complex<double>(1.0, 2.0 * M_PI * f * 1000.0 * 100e-9); };
    qvxTest::TempDir dir;
    qvxTest::writeFile(dir.file("shelf.txt"), "Freq.\tV(out)\n" + exportRun(1999, 10.0, 22000.0, shelf));
    qvxTest::writeFile(dir.file("rc.txt"), "Freq.\tV(out)\n" + exportRun(1999, 10.0, 22000.0, rc));
    ReadCurves shelfCurve(dir.file("shelf.txt")), rcCurve(dir.file("rc.txt"));
    ASSERT_EQ(shelfCurve.curves.size(), 1u);
    ASSERT_EQ(rcCurve.curves.size(), 1u);

    qvxBodeSettings s;
    s.type[0] = QVX_BODE_HIGHSHELF_M;
    // The centre is the geometric mean of the zero and the pole, sqrt(1414.2 * 2828.4) = 2000 Hz.
    // The 0.02 dB between 6.0 and the analog 6.02 is part of the 0.05 dB allowed.
    s.frequency[0] = 2000.0f;
    s.coarseDb[0] = 6.0f;
    auto a = analyse(impulse(), impulse(), s, 2, shelfCurve.curves[0].get(), {true, false, false});
    ASSERT_TRUE(a->ok);
    EXPECT_LE(worstOver(*a, 30, 12000), 0.05);
    EXPECT_LE(std::abs(a->outcome.mean), 0.03);
    // Set 10 % off, the residual shows it.
    s.frequency[0] = 2200.0f;
    auto off = analyse(impulse(), impulse(), s, 2, shelfCurve.curves[0].get(), {true, false, false});
    // This shows that the 0.05 dB limit above can tell a wrong setting from a right one: a 10 %
    // error gives about six times as much.
    EXPECT_NEAR(worstOver(*off, 30, 12000), 0.30, 0.05);

    qvxBodeSettings lp;
    lp.type[0] = QVX_BODE_LOWPASS;
    // The corner of the RC pair is 1 / (2 pi * 1000 * 100e-9) = 1591.5 Hz.
    lp.frequency[0] = 1591.5f;
    auto b = analyse(impulse(), impulse(), lp, 2, rcCurve.curves[0].get(), {true, false, false});
    ASSERT_TRUE(b->ok);
    EXPECT_LE(worstOver(*b, 30, 12000), 0.12);
    EXPECT_GT(worstOver(*b, 30, 20000), worstOver(*b, 30, 12000));   // the bilinear warp near Nyquist
}
