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

#include <immintrin.h>

#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"

namespace qvxcBlockPasses {

template <typename T>
struct Lanes;
template <>
struct Lanes<double> {
    typedef double V __attribute__((vector_size(16)));
    typedef int64_t Bits __attribute__((vector_size(16)));
    static constexpr int64_t MAGNITUDE = 0x7fffffffffffffff;
};
template <>
struct Lanes<float> {
    typedef float V __attribute__((vector_size(16)));
    typedef int32_t Bits __attribute__((vector_size(16)));
    static constexpr int32_t MAGNITUDE = 0x7fffffff;
};

template <typename T>
using LaneVector = typename Lanes<T>::V;
template <typename T>
constexpr int32_t LANES = int32_t(sizeof(LaneVector<T>) / sizeof(T));

template <typename T>
[[gnu::always_inline]] inline LaneVector<T> loadLanes(const T* x)
{
    LaneVector<T> v;
    std::memcpy(&v, x, sizeof v);
    return v;
}

template <typename T>
[[gnu::always_inline]] inline void storeLanes(T* x, LaneVector<T> v)
{
    std::memcpy(x, &v, sizeof v);
}

// std::max(peak, std::fabs(x)) lane by lane: a NaN never wins, as there.
template <typename T>
[[gnu::always_inline]] inline LaneVector<T> raiseLanes(LaneVector<T> peak, LaneVector<T> x)
{
    using Bits = typename Lanes<T>::Bits;
    const LaneVector<T> magnitude = LaneVector<T>(Bits(x) & Lanes<T>::MAGNITUDE);
    return magnitude > peak ? magnitude : peak;
}

// The largest of peak and the lanes' peaks, which hold no NaN unless peak
// was one: what the scalar loop's order gives too.
template <typename T>
[[gnu::always_inline]] inline T joinLanes(T peak, LaneVector<T> lanes)
{
    for (int32_t k = 0; k < LANES<T>; ++k)
        peak = std::max(peak, lanes[k]);
    return peak;
}

template <typename T>
[[gnu::always_inline]] inline LaneVector<T> splatLanes(T v)
{
    LaneVector<T> lanes;
    for (int32_t k = 0; k < LANES<T>; ++k)
        lanes[k] = v;
    return lanes;
}

template <typename T>
[[gnu::always_inline]] inline void scaleLoop(T* x, int32_t n, T gain)
{
    constexpr int32_t W = LANES<T>;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        storeLanes(x + i, loadLanes(x + i) * gain);
        storeLanes(x + i + W, loadLanes(x + i + W) * gain);
    }
    for (; i < n; ++i)
        x[i] *= gain;
}

template <typename T>
[[gnu::always_inline]] inline T peakLoop(const T* x, int32_t n, T peak)
{
    constexpr int32_t W = LANES<T>;
    LaneVector<T> a = splatLanes(peak), b = a;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        a = raiseLanes<T>(a, loadLanes(x + i));
        b = raiseLanes<T>(b, loadLanes(x + i + W));
    }
    peak = joinLanes(joinLanes(peak, a), b);
    for (; i < n; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// scale, then the peak of the result, in one pass.
template <typename T>
[[gnu::always_inline]] inline T scaleAndPeakLoop(T* x, int32_t n, T gain, T peak)
{
    constexpr int32_t W = LANES<T>;
    LaneVector<T> a = splatLanes(peak), b = a;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        const LaneVector<T> u = loadLanes(x + i) * gain;
        const LaneVector<T> v = loadLanes(x + i + W) * gain;
        storeLanes(x + i, u);
        storeLanes(x + i + W, v);
        a = raiseLanes<T>(a, u);
        b = raiseLanes<T>(b, v);
    }
    peak = joinLanes(joinLanes(peak, a), b);
    for (; i < n; ++i) {
        x[i] *= gain;
        peak = std::max(peak, std::fabs(x[i]));
    }
    return peak;
}

// The peak of x, then x scaled, in one pass.
template <typename T>
[[gnu::always_inline]] inline T peakAndScaleLoop(T* x, int32_t n, T gain, T peak)
{
    constexpr int32_t W = LANES<T>;
    LaneVector<T> a = splatLanes(peak), b = a;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        const LaneVector<T> u = loadLanes(x + i);
        const LaneVector<T> v = loadLanes(x + i + W);
        a = raiseLanes<T>(a, u);
        b = raiseLanes<T>(b, v);
        storeLanes(x + i, u * gain);
        storeLanes(x + i + W, v * gain);
    }
    peak = joinLanes(joinLanes(peak, a), b);
    for (; i < n; ++i) {
        peak = std::max(peak, std::fabs(x[i]));
        x[i] *= gain;
    }
    return peak;
}

template <typename T>
[[gnu::always_inline]] inline void addLoop(T* x, const T* add, int32_t n)
{
    constexpr int32_t W = LANES<T>;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        storeLanes(x + i, loadLanes(x + i) + loadLanes(add + i));
        storeLanes(x + i + W, loadLanes(x + i + W) + loadLanes(add + i + W));
    }
    for (; i < n; ++i)
        x[i] += add[i];
}

// The loops in the build the sample loops take: the wide one encodes them
// in fewer instructions, with no product and sum there to fuse.
template <typename T>
void scale(T* x, int32_t n, T gain)
{
    qvxRunSampleLoop([&] { scaleLoop(x, n, gain); });
}

template <typename T>
T peakOf(const T* x, int32_t n, T peak)
{
    qvxRunSampleLoop([&] { peak = peakLoop(x, n, peak); });
    return peak;
}

template <typename T>
T scaleAndPeak(T* x, int32_t n, T gain, T peak)
{
    qvxRunSampleLoop([&] { peak = scaleAndPeakLoop(x, n, gain, peak); });
    return peak;
}

template <typename T>
T peakAndScale(T* x, int32_t n, T gain, T peak)
{
    qvxRunSampleLoop([&] { peak = peakAndScaleLoop(x, n, gain, peak); });
    return peak;
}

template <typename T>
void addSamples(T* x, const T* add, int32_t n)
{
    qvxRunSampleLoop([&] { addLoop(x, add, n); });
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
