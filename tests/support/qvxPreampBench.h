// Helpers for the preamp modules' tests, beside the module bench: a guitar-
// like test signal, the typed module behind a bench's module, a fresh
// prepared module, and level measures.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/qvxModuleHarness.h"

namespace qvxPreampBench {

// Plucked-string-like test signal: a few harmonics of 110 Hz decaying over
// the second, retriggered every half second, peak about `amplitude`.
inline std::vector<double> pluck(size_t n, double rate, double amplitude = 0.5)
{
    std::vector<double> x(n);
    const double pi2 = 6.283185307179586;
    for (size_t k = 0; k < n; ++k) {
        const double t = std::fmod(double(k) / rate, 0.5);
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(pi2 * 110.0 * h * t) / h;
        x[k] = amplitude * 0.5 * v * std::exp(-4.0 * t);
    }
    return x;
}

inline std::vector<double> sine(size_t n, double rate, double hz, double amplitude)
{
    std::vector<double> x(n);
    for (size_t k = 0; k < n; ++k)
        x[k] = amplitude * std::sin(6.283185307179586 * hz * double(k) / rate);
    return x;
}

inline double rms(const std::vector<double>& x, size_t from = 0)
{
    double s = 0;
    for (size_t k = from; k < x.size(); ++k)
        s += x[k] * x[k];
    return x.size() > from ? std::sqrt(s / double(x.size() - from)) : 0.0;
}

inline double peak(const std::vector<double>& x, size_t from = 0)
{
    double p = 0;
    for (size_t k = from; k < x.size(); ++k)
        p = std::max(p, std::fabs(x[k]));
    return p;
}

// Amplitude of the hz component of x[from..], by correlation.
inline double toneLevel(const std::vector<double>& x, double rate, double hz, size_t from)
{
    double re = 0, im = 0;
    for (size_t k = from; k < x.size(); ++k) {
        const double w = 6.283185307179586 * hz * double(k) / rate;
        re += x[k] * std::cos(w);
        im += x[k] * std::sin(w);
    }
    const double n = double(x.size() - from);
    return 2.0 * std::sqrt(re * re + im * im) / n;
}

// The module class behind a bench's module; null for another kind.
template <template <typename, int> class M, typename T, int Q>
M<T, Q>* as(typename qvxModuleHarness::Bench<T, Q>::Owned& m)
{
    return dynamic_cast<M<T, Q>*>(m.get());
}

// Magnitude of the one-pole, one-zero step y = b0 x + b1 x1 + a1 y1 at hz.
template <typename F>
double firstOrderMagnitude(const F& f, double hz, double rate)
{
    const double w = 6.283185307179586 * hz / rate;
    const double nr = double(f.m_foB0) + double(f.m_foB1) * std::cos(w);
    const double ni = -double(f.m_foB1) * std::sin(w);
    const double dr = 1.0 - double(f.m_foA1) * std::cos(w);
    const double di = double(f.m_foA1) * std::sin(w);
    return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
}

}  // namespace qvxPreampBench
