// The Bode curves the recorder computes, run as the tube page runs it
// (sixteen sweeps, the reference first in every sample, the path, then the
// probe), against filters whose response is known in closed form: the
// Audio EQ Cookbook peaking filter and the bilinear one-pole low pass.
// Levels are in the system's decibels, 8.656 ln |H|; the recorder's phase
// is known modulo pi (it takes the one-argument arctangent).
#include "dsp/measure/qvxBodeFlogger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>

namespace {

using Flogger = qvxBodeFlogger<double, 1>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFs = 44100.0;
constexpr int32_t kN = 32768;

// A biquad in direct form I with a0 = 1.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    std::complex<double> response(double f) const
    {
        const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / kFs);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    }
};

// Audio EQ Cookbook peaking EQ.
Biquad peaking(double f0, double dB, double q)
{
    const double A = std::pow(10.0, dB / 40.0), w0 = 2 * kPi * f0 / kFs, alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha / A;
    return {(1 + alpha * A) / a0, -2 * std::cos(w0) / a0, (1 - alpha * A) / a0, -2 * std::cos(w0) / a0,
            (1 - alpha / A) / a0};
}

// RC low pass through the bilinear transform, prewarped to fc.
Biquad onePole(double fc)
{
    const double k = std::tan(kPi * fc / kFs);
    return {k / (1 + k), k / (1 + k), 0.0, (k - 1) / (k + 1), 0.0};
}

// Sixteen sweeps of the path, as the tube page's Bode view runs them.
Flogger& measure(Flogger& f, const std::function<double(double)>& path)
{
    for (int32_t i = 0; i < 20 * f.m_points; ++i) {
        double x = 0;
        f.probe(&x, true, -1, nullptr);
        x = path(x);
        f.probe(&x, true, 959, nullptr);
    }
    return f;
}

double binHz(int32_t k)
{
    return double(k) * kFs / double(kN);
}

// The distance of a phase difference to the nearest multiple of pi.
double modPi(double d)
{
    return std::abs(d - kPi * std::round(d / kPi));
}

struct Bound {
    const char* name;
    Biquad filter;
    double from, to, dB, radians;
};

TEST(BodeEngine, SweptFiltersMatchTheirClosedForms)
{
    for (const Bound& b : {Bound{"peaking 1 kHz +6 dB Q 1", peaking(1000, 6, 1), 20, 20000, 0.02, 0.005},
                           Bound{"one-pole 1 kHz", onePole(1000), 20, 5000, 0.05, 0.01}}) {
        Biquad run = b.filter;
        Flogger f;
        measure(f, [&](double x) { return run.step(x); });
        ASSERT_EQ(f.m_curves.size(), 2u);
        EXPECT_EQ(f.m_curves[1]->sweeps, 16) << b.name;
        const qvxBodeResult r = f.computeBode(1, 0);
        ASSERT_EQ(r.magnitude.size(), size_t(kN / 2));
        ASSERT_EQ(r.phase.size(), size_t(kN / 2));
        double worstDb = 0, worstPhase = 0;
        for (int32_t k = 1; k < kN / 2; ++k) {
            const double hz = binHz(k);
            if (hz < b.from || hz > b.to)
                continue;
            const std::complex<double> h = b.filter.response(hz);
            worstDb = std::max(worstDb, std::abs(r.magnitude[size_t(k)] - 8.656 * std::log(std::abs(h))));
            worstPhase = std::max(worstPhase, modPi(r.phase[size_t(k)] - std::arg(h)));
        }
        EXPECT_LT(worstDb, b.dB) << b.name;
        EXPECT_LT(worstPhase, b.radians) << b.name;
    }

    // The corner: bin 743 lies at 999.9 Hz.
    Biquad rc = onePole(1000);
    Flogger f;
    measure(f, [&](double x) { return rc.step(x); });
    const qvxBodeResult r = f.computeBode(1, 0);
    EXPECT_NEAR(binHz(743), 999.9, 0.05);
    EXPECT_NEAR(r.magnitude[743], -3.00, 0.02);
}

TEST(BodeEngine, CurvesThatDoNotExistAndIdenticalCurves)
{
    Flogger f;
    measure(f, [](double x) { return x; });
    EXPECT_FALSE(f.computeBode(2, 0).valid());
    EXPECT_FALSE(f.computeBode(-1, 0).valid());
    EXPECT_FALSE(f.computeBode(1, 5).valid());
    const qvxBodeResult same = f.computeBode(1, 0);
    ASSERT_TRUE(same.valid());
    for (int32_t k = 1; k < kN / 2; ++k) {
        ASSERT_EQ(same.magnitude[size_t(k)], 0.0) << k;
        ASSERT_EQ(same.phase[size_t(k)], 0.0) << k;
    }
}

TEST(BodeEngine, SilenceAndNonFiniteOutputEndWithFiniteCurves)
{
    // A path whose output drops to 0, NaN or infinity now and then leaves
    // phases that are all finite (a non-finite bin keeps its neighbour's),
    // and the computation ends; a silent path gives the silence level.
    struct Case {
        const char* name;
        double out;
    };
    for (const Case& c : {Case{"zeros", 0.0}, Case{"NaN", std::numeric_limits<double>::quiet_NaN()},
                          Case{"infinity", std::numeric_limits<double>::infinity()}}) {
        Flogger f;
        int32_t n = 0;
        measure(f, [&](double x) { return ++n % 1000 == 0 ? c.out : x * 0.5; });
        const qvxBodeResult r = f.computeBode(1, 0);
        ASSERT_TRUE(r.valid()) << c.name;
        for (int32_t k = 0; k < kN / 2; ++k)
            ASSERT_TRUE(std::isfinite(r.phase[size_t(k)])) << c.name << " bin " << k;
    }
    Flogger quiet;
    measure(quiet, [](double) { return 0.0; });
    const qvxBodeResult r = quiet.computeBode(1, 0);
    EXPECT_EQ(r.magnitude[100], -3.4028234663852886e38);
}

}  // namespace
