// What the Tolvik preamp tests share: test signals, comparisons and a
// garbage record maker.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/qvxModuleHarness.h"

namespace tolvikTest {

// A guitar-like test signal: two partials with a decaying envelope and some
// noise, repeated attacks so every stage sees level changes.
inline std::vector<double> pluck(size_t n, double rate, double amplitude = 0.3, uint32_t seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(n);
    const size_t period = size_t(rate * 0.05);
    for (size_t k = 0; k < n; ++k) {
        const double t = double(k) / rate;
        const double env = std::exp(-double(k % period) / (0.01 * rate));
        x[k] = amplitude * env * (std::sin(6.283 * 196.0 * t) + 0.5 * std::sin(6.283 * 587.0 * t)) +
               0.01 * amplitude * noise(rng);
    }
    return x;
}

inline double rms(const std::vector<double>& x, size_t from = 0, size_t to = size_t(-1))
{
    to = std::min(to, x.size());
    double s = 0;
    for (size_t k = from; k < to; ++k)
        s += x[k] * x[k];
    return to > from ? std::sqrt(s / double(to - from)) : 0.0;
}

// Largest difference relative to the reference's RMS.
inline double relativeError(const std::vector<double>& a, const std::vector<double>& ref)
{
    double worst = 0;
    for (size_t k = 0; k < a.size(); ++k)
        worst = std::max(worst, std::fabs(a[k] - ref[k]));
    const double level = rms(ref);
    return level > 0 ? worst / level : worst;
}

// A record of `size` random bytes with hostile words laid over it: NaN,
// infinities, denormals and huge integers at every eighth word.
inline std::vector<uint8_t> garbage(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> r(size);
    for (auto& b : r)
        b = uint8_t(rng());
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                             1e30f, -1e30f};
    for (size_t at = 0, k = 0; at + 4 <= size; at += 32, ++k)
        std::memcpy(&r[at], &hostile[k % 6], 4);
    return r;
}

// "Could not load file" messages since the last Messages::record(): one per
// reverb impulse a module failed to load.
inline size_t loadFailures()
{
    size_t n = 0;
    for (const std::string& text : qvxModuleHarness::Messages::texts())
        n += text.rfind("Could not load file ", 0) == 0;
    return n;
}

// A burst of a 110 Hz note (six harmonics) of 0.3 s: how many samples after
// it the prepared module's output stays above -80 dBFS, rendered for its
// reported tail and a second more. A chain idles a module once that tail
// has passed, so a spring must not ring beyond it.
template <typename B, typename M>
size_t samplesRingingAfterABurst(B& bench, M& module, int64_t tail)
{
    const double rate = bench.internalRate();
    const size_t burst = size_t(0.3 * rate);
    std::vector<double> x(burst + size_t(tail) + size_t(rate));
    for (size_t i = 0; i < burst; ++i)
        for (int h = 1; h <= 6; ++h)
            x[i] += 0.3 / h * std::sin(2 * M_PI * 110 * h * double(i) / rate);
    const std::vector<double> y = bench.render(module, x, 256);
    const double silence = std::exp(-80.0 / 8.656);
    size_t rings = 0;
    for (size_t i = burst; i < y.size(); ++i)
        if (!std::isfinite(y[i]) || std::fabs(y[i]) >= silence)
            rings = i - burst + 1;
    return rings;
}

}  // namespace tolvikTest
