// qvxcAllpassLanes<T>: two allpass sections of a half-band pair side by
// side in one SSE register (a float register repeats them in lanes 2 and 3).
// The lanes never mix inside a section, so they may hold one section of each
// branch fed the same input, or one section's two chains: a section in z^-2
// runs the even and the odd samples apart, and a pair of consecutive samples
// steps both. Every lane does what qvxcAllpassSection::step does, operation
// for operation, and flushes what qvxFlushDenormal flushes, so the values are
// the same to the bit; the plain vector operators leave the compiler's
// fusing of products and sums as it is for the scalar step.
#pragma once

#include <emmintrin.h>

#include <limits>

template <typename T>
struct qvxcAllpassLanes;

template <>
struct qvxcAllpassLanes<double> {
    using V = __m128d;

    [[gnu::always_inline]] static V pair(double a, double b) { return _mm_set_pd(b, a); }
    [[gnu::always_inline]] static V both(double x) { return _mm_set1_pd(x); }
    [[gnu::always_inline]] static double first(V v) { return _mm_cvtsd_f64(v); }
    [[gnu::always_inline]] static double second(V v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
    // p[0] and p[1]
    [[gnu::always_inline]] static V add(V a, V b) { return _mm_add_pd(a, b); }
    [[gnu::always_inline]] static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    [[gnu::always_inline]] static V load(const double* p) { return _mm_loadu_pd(p); }
    // a's second lane and b's first
    [[gnu::always_inline]] static V straddle(V a, V b) { return _mm_shuffle_pd(a, b, 1); }
    // Zero where the biased exponent is 0, 1 or 2047: |y| below 2^-1021, an
    // infinity or a NaN (which fails both comparisons).
    [[gnu::always_inline]] static V flush(V y)
    {
        const V magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), y);
        const V keep = _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(0x1p-1021)),
                                  _mm_cmplt_pd(magnitude, _mm_set1_pd(std::numeric_limits<double>::infinity())));
        return _mm_and_pd(y, keep);
    }
    [[gnu::always_inline]] static V step(V a, V x, V x2, V y2)
    {
        return flush(_mm_add_pd(_mm_mul_pd(a, _mm_sub_pd(x, y2)), x2));
    }
};

template <>
struct qvxcAllpassLanes<float> {
    using V = __m128;

    [[gnu::always_inline]] static V pair(float a, float b) { return _mm_set_ps(b, a, b, a); }
    [[gnu::always_inline]] static V both(float x) { return _mm_set1_ps(x); }
    [[gnu::always_inline]] static float first(V v) { return _mm_cvtss_f32(v); }
    [[gnu::always_inline]] static float second(V v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
    [[gnu::always_inline]] static V add(V a, V b) { return _mm_add_ps(a, b); }
    [[gnu::always_inline]] static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    [[gnu::always_inline]] static V load(const float* p)
    {
        // Through __m128i, which may alias the floats, where a double load would not.
        const V two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        return _mm_movelh_ps(two, two);
    }
    [[gnu::always_inline]] static V straddle(V a, V b)
    {
        const V ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));   // a1 a1 b0 b0
        return _mm_shuffle_ps(ab, ab, _MM_SHUFFLE(2, 0, 2, 0));
    }
    // Zero where the biased exponent is 0 or 255: |y| below the smallest
    // normal, an infinity or a NaN.
    [[gnu::always_inline]] static V flush(V y)
    {
        const V magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), y);
        const V keep = _mm_and_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::min())),
                                  _mm_cmplt_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::infinity())));
        return _mm_and_ps(y, keep);
    }
    [[gnu::always_inline]] static V step(V a, V x, V x2, V y2)
    {
        return flush(_mm_add_ps(_mm_mul_ps(a, _mm_sub_ps(x, y2)), x2));
    }
};
