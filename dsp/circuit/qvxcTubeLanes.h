#pragma once
// qvxcTubeLanes<T>: the few vector operations a tube step reads its two
// tables with, side by side in one SSE register: lane 0 holds table 0's
// position and value, lane 1 table 1's (a float register repeats the pair,
// or holds a second pair, in lanes 2 and 3). Every lane computes what the
// scalar lookup computes, operation for operation, so the values are the
// same to the bit; the plain operators on the vector types leave the
// compiler's fusing of products and sums as it is for scalars.

#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

template <typename T>
struct qvxcTubeLanes;

// The 32-bit integer in lane `lane` of i, zero-extended: an index the
// address takes as it stands.
template <int lane>
[[gnu::always_inline]] inline uint32_t qvxcLaneIndex(__m128i i)
{
    if constexpr (lane == 0)
        return uint32_t(_mm_cvtsi128_si32(i));
    else
        return uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(i, _MM_SHUFFLE(lane, lane, lane, lane))));
}

template <>
struct qvxcTubeLanes<float>
{
    using V = __m128;
    static constexpr int width = 4;

    [[gnu::always_inline]] static V load(const float* p) { return _mm_load_ps(p); }
    [[gnu::always_inline]] static V set1(float v) { return _mm_set1_ps(v); }
    [[gnu::always_inline]] static V maxZero(V v) { return _mm_max_ps(v, _mm_setzero_ps()); }
    // One bit per lane: set where 0 <= a < bound. A negative a, -0 and NaN
    // clear it, as they fail the scalar test in the bits of the position.
    [[gnu::always_inline]] static int below(V a, float bound)
    {
        return _mm_movemask_ps(_mm_andnot_ps(a, _mm_cmplt_ps(a, _mm_set1_ps(bound))));
    }
    // One bit per lane: set where a >= b (clear for NaN).
    [[gnu::always_inline]] static int atLeast(V a, V b) { return _mm_movemask_ps(_mm_cmpge_ps(a, b)); }
    [[gnu::always_inline]] static __m128i truncate(V a) { return _mm_cvttps_epi32(a); }
    [[gnu::always_inline]] static V toReal(__m128i i) { return _mm_cvtepi32_ps(i); }
    template <int lane>
    [[gnu::always_inline]] static uint32_t index(__m128i i)
    {
        return qvxcLaneIndex<lane>(i);
    }
    // p[0] and p[1] in lanes 0 and 1
    [[gnu::always_inline]] static V loadTwo(const float* p)
    {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
};

template <>
struct qvxcTubeLanes<double>
{
    using V = __m128d;
    static constexpr int width = 2;

    [[gnu::always_inline]] static V load(const double* p) { return _mm_load_pd(p); }
    [[gnu::always_inline]] static V set1(double v) { return _mm_set1_pd(v); }
    [[gnu::always_inline]] static V maxZero(V v) { return _mm_max_pd(v, _mm_setzero_pd()); }
    [[gnu::always_inline]] static int below(V a, double bound)
    {
        return _mm_movemask_pd(_mm_andnot_pd(a, _mm_cmplt_pd(a, _mm_set1_pd(bound))));
    }
    [[gnu::always_inline]] static int atLeast(V a, V b) { return _mm_movemask_pd(_mm_cmpge_pd(a, b)); }
    [[gnu::always_inline]] static __m128i truncate(V a) { return _mm_cvttpd_epi32(a); }
    [[gnu::always_inline]] static V toReal(__m128i i) { return _mm_cvtepi32_pd(i); }
    template <int lane>
    [[gnu::always_inline]] static uint32_t index(__m128i i)
    {
        return qvxcLaneIndex<lane>(i);
    }
    [[gnu::always_inline]] static V loadTwo(const double* p) { return _mm_loadu_pd(p); }
};
