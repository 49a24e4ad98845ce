// What the bit-for-bit tests of filter step variants share: the comparison
// that lets NaN be NaN, a signal that reaches every case a step's flush and
// overflow meet, two designs whose coefficients are all their own, and the
// comparison of two filters' histories.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "dsp/filters/qvxcGenfilter.h"

namespace qvxFilterStepCases {

// The same bits, or NaN both: the unflushed steps carry a NaN on, and which
// operand's payload an add keeps is the compiler's choice of operand order.
template <typename T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// A decaying tone, shifted per channel, with the flush's cases put in.
template <typename T>
std::vector<T> signal(int n, int channel)
{
    std::vector<T> x(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        x[size_t(k)] = T(0.8 * std::sin(0.037 * k * (channel + 1) + channel) * std::exp(-0.002 * k));
    // From rest, outputs below the normal range.
    const T tiny = std::numeric_limits<T>::min() * T(0.75);
    for (int k = 0; k < 30; ++k)
        x[size_t(k)] = (k & 1) ? tiny : -tiny;
    x[300] = std::numeric_limits<T>::max();        // sums beyond the range
    x[301] = std::numeric_limits<T>::max();
    x[420 + channel] = std::numeric_limits<T>::quiet_NaN();
    x[600] = std::numeric_limits<T>::infinity();
    return x;
}

template <typename T>
using Filter = qvxcGenfilter<T, std::is_same_v<T, double> ? 1 : 0>;

template <typename T>
void design(Filter<T>& f, int kind)
{
    if (kind == 0)
        f.setupLP(T(44100), T(5000), T(0.7f));
    else
        f.setupEQ(T(44100), T(900), T(9), T(1.3f));   // a peak with gain: every coefficient its own
}

template <typename T>
void expectSameHistory(const Filter<T>& a, const Filter<T>& b)
{
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(sameBits(a.m_proc.x1[c], b.m_proc.x1[c])) << c;
        EXPECT_TRUE(sameBits(a.m_proc.x2[c], b.m_proc.x2[c])) << c;
        EXPECT_TRUE(sameBits(a.m_proc.y1[c], b.m_proc.y1[c])) << c;
        EXPECT_TRUE(sameBits(a.m_proc.y2[c], b.m_proc.y2[c])) << c;
    }
}

}  // namespace qvxFilterStepCases
