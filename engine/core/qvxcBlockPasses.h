// The audio road's whole-block passes: they run over every sample of a
// block, at the chain rate in the 64-bit engine, around a chain that may be
// empty. The compiler leaves loops of unknown length scalar, so these work
// one register of samples at a time; every lane does what the plain loop
// beside it does, and the results are the plain loop's bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include <immintrin.h>

#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"

namespace qvxcBlockPasses {

// A register of samples: of 16 bytes in the baseline build, of 32 in the
// wide one.
template <typename T, int BYTES>
struct Lanes;
template <>
struct Lanes<double, 16> {
    typedef double V __attribute__((vector_size(16)));
    typedef int64_t Bits __attribute__((vector_size(16)));
};
template <>
struct Lanes<double, 32> {
    typedef double V __attribute__((vector_size(32)));
    typedef int64_t Bits __attribute__((vector_size(32)));
};
template <>
struct Lanes<float, 16> {
    typedef float V __attribute__((vector_size(16)));
    typedef int32_t Bits __attribute__((vector_size(16)));
};
template <>
struct Lanes<float, 32> {
    typedef float V __attribute__((vector_size(32)));
    typedef int32_t Bits __attribute__((vector_size(32)));
};

template <typename V>
using LaneSample = std::remove_cvref_t<decltype(std::declval<V>()[0])>;
template <typename V>
constexpr int32_t LANES = int32_t(sizeof(V) / sizeof(LaneSample<V>));

// The helpers hand registers back through references: a register of the
// wide build returned by value from code built for the baseline would change
// the calling convention, and everything here is inlined anyway.
template <typename V>
[[gnu::always_inline]] inline void loadLanes(V& v, const LaneSample<V>* x)
{
    std::memcpy(&v, x, sizeof v);
}

template <typename V>
[[gnu::always_inline]] inline void storeLanes(LaneSample<V>* x, const V& v)
{
    std::memcpy(x, &v, sizeof v);
}

template <typename V>
[[gnu::always_inline]] inline void splatLanes(V& lanes, LaneSample<V> v)
{
    for (int32_t k = 0; k < LANES<V>; ++k)
        lanes[k] = v;
}

// std::max(peak, std::fabs(x)) lane by lane: a NaN never wins, as there.
template <typename V>
[[gnu::always_inline]] inline void raiseLanes(V& peak, const V& x)
{
    using Bits = typename Lanes<LaneSample<V>, sizeof(V)>::Bits;
    V sign;
    splatLanes(sign, LaneSample<V>(-0.0));
    const V magnitude = V(Bits(x) & ~Bits(sign));
    peak = magnitude > peak ? magnitude : peak;
}

// The largest of peak and the lanes' peaks, which hold no NaN unless peak
// was one: what the plain loop's order gives too.
template <typename V>
[[gnu::always_inline]] inline LaneSample<V> joinLanes(LaneSample<V> peak, const V& lanes)
{
    for (int32_t k = 0; k < LANES<V>; ++k)
        peak = std::max(peak, lanes[k]);
    return peak;
}

template <typename V, typename T>
[[gnu::always_inline]] inline void scaleLoop(T* x, int32_t n, T gain)
{
    constexpr int32_t W = LANES<V>;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        V u, v;
        loadLanes(u, x + i);
        loadLanes(v, x + i + W);
        storeLanes(x + i, V(u * gain));
        storeLanes(x + i + W, V(v * gain));
    }
    for (; i < n; ++i)
        x[i] *= gain;
}

template <typename V, typename T>
[[gnu::always_inline]] inline T peakLoop(const T* x, int32_t n, T peak)
{
    constexpr int32_t W = LANES<V>;
    V a, b;
    splatLanes(a, peak);
    b = a;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        V u, v;
        loadLanes(u, x + i);
        loadLanes(v, x + i + W);
        raiseLanes(a, u);
        raiseLanes(b, v);
    }
    peak = joinLanes(joinLanes(peak, a), b);
    for (; i < n; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// scale, then the peak of the result, in one pass.
template <typename V, typename T>
[[gnu::always_inline]] inline T scaleAndPeakLoop(T* x, int32_t n, T gain, T peak)
{
    constexpr int32_t W = LANES<V>;
    V a, b;
    splatLanes(a, peak);
    b = a;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        V u, v;
        loadLanes(u, x + i);
        loadLanes(v, x + i + W);
        u *= gain;
        v *= gain;
        storeLanes(x + i, u);
        storeLanes(x + i + W, v);
        raiseLanes(a, u);
        raiseLanes(b, v);
    }
    peak = joinLanes(joinLanes(peak, a), b);
    for (; i < n; ++i) {
        x[i] *= gain;
        peak = std::max(peak, std::fabs(x[i]));
    }
    return peak;
}

// The peak of x, then x scaled, in one pass.
template <typename V, typename T>
[[gnu::always_inline]] inline T peakAndScaleLoop(T* x, int32_t n, T gain, T peak)
{
    constexpr int32_t W = LANES<V>;
    V a, b;
    splatLanes(a, peak);
    b = a;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        V u, v;
        loadLanes(u, x + i);
        loadLanes(v, x + i + W);
        raiseLanes(a, u);
        raiseLanes(b, v);
        storeLanes(x + i, V(u * gain));
        storeLanes(x + i + W, V(v * gain));
    }
    peak = joinLanes(joinLanes(peak, a), b);
    for (; i < n; ++i) {
        peak = std::max(peak, std::fabs(x[i]));
        x[i] *= gain;
    }
    return peak;
}

// x[i] += other[i] over the block, a register of samples at a time; with
// half, x[i] = (x[i] + other[i]) / 2.
template <typename V, bool half, typename T>
[[gnu::always_inline]] inline void sumLoop(T* x, const T* other, int32_t n)
{
    constexpr int32_t W = LANES<V>;
    constexpr T share = half ? T(0.5) : T(1);
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        V u, v, p, q;
        loadLanes(u, x + i);
        loadLanes(v, x + i + W);
        loadLanes(p, other + i);
        loadLanes(q, other + i + W);
        if constexpr (half) {
            storeLanes(x + i, V((u + p) * share));
            storeLanes(x + i + W, V((v + q) * share));
        } else {
            storeLanes(x + i, V(u + p));
            storeLanes(x + i + W, V(v + q));
        }
    }
    for (; i < n; ++i)
        x[i] = half ? (x[i] + other[i]) * share : x[i] + other[i];
}

template <typename V>
struct LaneTag {};

// pass(LaneTag<V>{}) with the baseline's registers or, where the sample
// loops take the wide build, with the wide build's. These loops hold no
// product and sum to fuse, so both builds give the same results.
template <typename T, typename Pass>
void runPass(Pass&& pass)
{
    if (qvxWideIsa()) {
        auto wide = [&] { pass(LaneTag<typename Lanes<T, 32>::V>{}); };
        qvxRunWide(wide);
    } else {
        auto baseline = [&] { pass(LaneTag<typename Lanes<T, 16>::V>{}); };
        qvxRunBaseline(baseline);
    }
}

template <typename T>
void scale(T* x, int32_t n, T gain)
{
    runPass<T>([&]<typename V>(LaneTag<V>) { scaleLoop<V>(x, n, gain); });
}

template <typename T>
T peakOf(const T* x, int32_t n, T peak)
{
    runPass<T>([&]<typename V>(LaneTag<V>) { peak = peakLoop<V>(x, n, peak); });
    return peak;
}

template <typename T>
T scaleAndPeak(T* x, int32_t n, T gain, T peak)
{
    runPass<T>([&]<typename V>(LaneTag<V>) { peak = scaleAndPeakLoop<V>(x, n, gain, peak); });
    return peak;
}

template <typename T>
T peakAndScale(T* x, int32_t n, T gain, T peak)
{
    runPass<T>([&]<typename V>(LaneTag<V>) { peak = peakAndScaleLoop<V>(x, n, gain, peak); });
    return peak;
}

template <typename T>
void addSamples(T* x, const T* add, int32_t n)
{
    runPass<T>([&]<typename V>(LaneTag<V>) { sumLoop<V, false>(x, add, n); });
}

// left = (left + right) / 2: the mono mix of a stereo block.
template <typename T>
void mixToHalfSum(T* left, const T* right, int32_t n)
{
    runPass<T>([&]<typename V>(LaneTag<V>) { sumLoop<V, true>(left, right, n); });
}

// to[i] = T(qvxFlushDenormal(from[i])): four at a time for the 64-bit engine.
template <typename T>
void takeHostSamples(T* to, const float* from, int32_t n)
{
    int32_t i = 0;
    if constexpr (std::is_same_v<T, double>) {
        // qvxFlushDenormal's rule: exponent fields 1 .. 254 stay.
        const __m128i field = _mm_set1_epi32(0x7f800000);
        const __m128i lowest = _mm_set1_epi32(0x00800000);
        const __m128i highest = _mm_set1_epi32(0x7f000000);
        for (; i + 4 <= n; i += 4) {
            const __m128 v = _mm_loadu_ps(from + i);
            const __m128i exponent = _mm_and_si128(_mm_castps_si128(v), field);
            const __m128i drop =
                _mm_or_si128(_mm_cmplt_epi32(exponent, lowest), _mm_cmpgt_epi32(exponent, highest));
            const __m128 kept = _mm_andnot_ps(_mm_castsi128_ps(drop), v);
            _mm_storeu_pd(to + i, _mm_cvtps_pd(kept));
            _mm_storeu_pd(to + i + 2, _mm_cvtps_pd(_mm_movehl_ps(kept, kept)));
        }
    }
    for (; i < n; ++i)
        to[i] = T(qvxFlushDenormal(from[i]));
}

// The block back to the host's floats, rounded as float(x) rounds.
template <typename T>
void giveHostSamples(float* to, const T* from, int32_t n)
{
    int32_t i = 0;
    if constexpr (std::is_same_v<T, double>) {
        for (; i + 4 <= n; i += 4) {
            const __m128 low = _mm_cvtpd_ps(_mm_loadu_pd(from + i));
            const __m128 high = _mm_cvtpd_ps(_mm_loadu_pd(from + i + 2));
            _mm_storeu_ps(to + i, _mm_movelh_ps(low, high));
        }
    }
    for (; i < n; ++i)
        to[i] = float(from[i]);
}

} // namespace qvxcBlockPasses
