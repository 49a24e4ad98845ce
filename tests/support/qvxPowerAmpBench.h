// What the power-amp tests add to the module bench: a guitar-like test
// signal, its peak, and the supply words the records spell out.
#pragma once

#include <cmath>
#include <vector>

#include "tests/support/qvxModuleHarness.h"

namespace qvxPowerAmpBench {

using qvxModuleHarness::Image;

// A plucked-string-like test tone: decaying partials of 110 Hz at `peak`.
inline std::vector<double> pluck(size_t n, double rate, double peak)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double env = std::exp(-3.0 * t);
        x[i] = peak * env * (0.6 * std::sin(2 * M_PI * 110 * t) + 0.3 * std::sin(2 * M_PI * 220 * t) +
                             0.1 * std::sin(2 * M_PI * 330 * t));
    }
    return x;
}

inline double peak(const std::vector<double>& x, size_t from = 0)
{
    double p = 0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

// The seven named words of a supply record; the 52 bytes behind stay.
inline void putSupplyWords(Image& image, size_t at, int32_t templ, float drain, float charge, float capacitor)
{
    image.putInt(at, templ).putInt(at + 4, 0).putFloat(at + 8, drain).putFloat(at + 12, charge);
    image.putFloat(at + 16, capacitor).putInt(at + 20, 2006).putFloat(at + 24, 0.1f);
}

}  // namespace qvxPowerAmpBench
