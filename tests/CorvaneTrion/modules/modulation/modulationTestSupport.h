// Shared by the modulation modules' tests: a bench whose modules run at a
// chosen internal rate in either engine, test signals, and the cookbook
// biquads the tests build their expectations from.
#pragma once

#include <cmath>
#include <vector>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

namespace modulationTest {

// The double engine runs its chain at four times the host rate; the host
// rate is chosen so that the modules see `rate` in either engine.
template <typename T, int Q>
void setInternalRate(qvxModuleHarness::Bench<T, Q>& bench, double rate)
{
    bench.setRate(float(Q == 1 ? rate / 4 : rate));
}

inline std::vector<double> click(size_t n, size_t at = 0)
{
    std::vector<double> x(n, 0.0);
    x[at] = 1.0;
    return x;
}

inline std::vector<double> sine(size_t n, double hz, double rate, double amplitude = 0.5)
{
    std::vector<double> x(n);
    for (size_t k = 0; k < n; ++k)
        x[k] = amplitude * std::sin(2 * M_PI * hz * double(k) / rate);
    return x;
}

// A direct-form biquad from the audio-EQ cookbook (R. Bristow-Johnson).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad lowPass(double rate, double hz, double q)
    {
        const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad f;
        f.b0 = (1 - c) / 2 / a0;
        f.b1 = (1 - c) / a0;
        f.b2 = f.b0;
        f.a1 = -2 * c / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    }
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

inline double peakAbs(const std::vector<double>& x, size_t from = 0)
{
    double p = 0;
    for (size_t k = from; k < x.size(); ++k)
        p = std::max(p, std::fabs(x[k]));
    return p;
}

}  // namespace modulationTest
