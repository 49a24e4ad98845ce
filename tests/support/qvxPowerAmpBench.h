// What the power-amp tests add to the module bench: a guitar-like test
// signal, its peak, and the supply words the records spell out.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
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

// A parameter id and a value no knob should be given.
struct BadKnob {
    int32_t id;
    float value;
};

// Each bad knob on a fresh module from make(): x renders finite, and again
// after the next preparation.
template <typename BenchT, typename Make>
void expectFiniteWithBadKnobs(BenchT& bench, Make make, std::initializer_list<BadKnob> knobs,
                              const std::vector<double>& x)
{
    for (const BadKnob& knob : knobs) {
        SCOPED_TRACE(testing::Message() << knob.id << " = " << knob.value);
        auto m = make();
        bench.setFloat(*m, knob.id, knob.value);
        EXPECT_TRUE(qvxModuleHarness::allFinite(bench.render(*m, x, 256)));
        bench.prepare(*m);
        EXPECT_TRUE(qvxModuleHarness::allFinite(bench.render(*m, x, 256)));
    }
}

// Renders x through a fresh module from make() in blocks of 1, 7, 256 and
// 4096 frames: every size gives the first one's output to the bit, and that
// output is not silent. Answers it.
template <typename BenchT, typename Make>
std::vector<double> sameOutputForEveryBlockSize(BenchT& bench, Make make, const std::vector<double>& x)
{
    std::vector<double> reference;
    for (int32_t block : {1, 7, 256, 4096}) {
        auto m = make();
        const std::vector<double> y = bench.render(*m, x, block);
        if (reference.empty()) {
            reference = y;
            EXPECT_GT(peak(y), 1e-3);
        } else {
            EXPECT_EQ(y, reference) << block;
        }
    }
    return reference;
}

// The seven named words of a supply record; the 52 bytes behind stay.
inline void putSupplyWords(Image& image, size_t at, int32_t templ, float drain, float charge, float capacitor)
{
    image.putInt(at, templ).putInt(at + 4, 0).putFloat(at + 8, drain).putFloat(at + 12, charge);
    image.putFloat(at + 16, capacitor).putInt(at + 20, 2006).putFloat(at + 24, 0.1f);
}

}  // namespace qvxPowerAmpBench
