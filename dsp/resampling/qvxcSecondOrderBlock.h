// A filter's plain second-order step (qvxcGenfilter's processSecondOrder)
// over a block of both channels at once, its history held in registers,
// channel 0 in one lane of an SSE register and channel 1 in the next (one
// channel alone: qvxRunSecondOrderBlock, dsp/filters/qvxcHeldSteps.h).
// Each lane makes the step's products and sums in its order and flushes
// what qvxFlushDenormal flushes, so every channel comes out the same to
// the bit as the step run sample by sample.
// The plain vector operators fuse where the scalar ones would: run these
// where the step ran (inside qvxRunSameRounding, where nothing fuses).
#pragma once

#include <emmintrin.h>

#include "base/core/qvxSampleUtil.h"
#include "dsp/resampling/qvxcAllpassLanes.h"

template <typename T>
struct qvxcPairLanes;

template <>
struct qvxcPairLanes<double> : qvxcAllpassLanes<double> {
    [[gnu::always_inline]] static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    // a[k] in the first lane, b[k] in the second
    [[gnu::always_inline]] static V join(const double* a, const double* b) { return _mm_loadh_pd(_mm_load_sd(a), b); }
    [[gnu::always_inline]] static void split(V v, double* a, double* b)
    {
        _mm_storel_pd(a, v);
        _mm_storeh_pd(b, v);
    }
};

template <>
struct qvxcPairLanes<float> : qvxcAllpassLanes<float> {
    [[gnu::always_inline]] static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    // The upper two lanes hold zeros, which stay zeros.
    [[gnu::always_inline]] static V join(const float* a, const float* b)
    {
        return _mm_unpacklo_ps(_mm_load_ss(a), _mm_load_ss(b));
    }
    [[gnu::always_inline]] static void split(V v, float* a, float* b)
    {
        _mm_store_ss(a, v);
        _mm_store_ss(b, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    }
};

// Both channels side by side.
template <typename T, typename Proc>
[[gnu::always_inline]] inline void qvxRunSecondOrderPair(Proc& p, T* left, T* right, int count)
{
    using L = qvxcPairLanes<T>;
    using V = typename L::V;
    const V b0 = L::both(p.b0), b1 = L::both(p.b1), b2 = L::both(p.b2);
    const V a1 = L::both(p.a1), a2 = L::both(p.a2);
    V x1 = L::load(p.x1), x2 = L::load(p.x2), y1 = L::load(p.y1), y2 = L::load(p.y2);
    for (int k = 0; k < count; ++k) {
        const V x = L::join(left + k, right + k);
        // b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, summed left to right
        const V y = L::flush(L::sub(L::sub(L::add(L::add(L::mul(b0, x), L::mul(b1, x1)), L::mul(b2, x2)),
                                           L::mul(a1, y1)),
                                    L::mul(a2, y2)));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        L::split(y, left + k, right + k);
    }
    p.x1[0] = L::first(x1), p.x1[1] = L::second(x1);
    p.x2[0] = L::first(x2), p.x2[1] = L::second(x2);
    p.y1[0] = L::first(y1), p.y1[1] = L::second(y1);
    p.y2[0] = L::first(y2), p.y2[1] = L::second(y2);
}
