// Golden comparisons of the DSP kernels: a deterministic test signal, and the
// relative RMS difference the faster kernels must stay within (1e-4 for the
// float engine, 1e-10 for the double engine: room for sums taken in another
// order, never for another circuit).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvxGolden {

template <typename T>
constexpr double tolerance()
{
    return sizeof(T) == sizeof(float) ? 1e-4 : 1e-10;
}

// sqrt(sum (a - b)^2 / sum b^2); b is the reference.
template <typename A, typename B>
double relativeRms(const std::vector<A>& a, const std::vector<B>& b)
{
    if (a.size() != b.size() || b.empty())
        return INFINITY;
    double diff = 0, ref = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        diff += d * d;
        ref += double(b[i]) * double(b[i]);
    }
    return ref > 0 ? std::sqrt(diff / ref) : std::sqrt(diff);
}

// Uniform noise in [-1, 1) from a 32-bit LCG: the same on every platform.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return double(m_state >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t m_state;
};

// Noise mixed with a decaying sweep-free tone: broadband content plus a
// steady part that keeps recursive filters away from silence.
inline std::vector<double> testSignal(size_t n, uint32_t seed, double amplitude)
{
    Noise noise(seed);
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * (0.6 * std::sin(0.031 * double(i)) + 0.4 * noise.next());
    return x;
}

} // namespace qvxGolden
