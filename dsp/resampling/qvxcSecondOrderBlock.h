// A filter's plain second-order step (qvxcGenfilter's processSecondOrder)
// over a block with its history held in registers, where the step itself
// loads and stores it at every sample: qvxRunSecondOrderBlock for one
// channel, qvxRunSecondOrderPair for both at once, channel 0 in one lane of
// an SSE register and channel 1 in the next; the held steps beneath them for
// owners that run several filters in one loop (first-order too). Each makes the step's products
// and sums in its order and flushes what qvxFlushDenormal flushes, so every
// channel comes out the same to the bit as the step run sample by sample.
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

// One channel of a filter's second-order step with its coefficients and
// history copied into locals, which the compiler keeps in registers through
// a loop; put() writes the history back. Proc: qvxcGenfilter::Proc, its [2]
// arrays indexed by channel (0 or 1).
template <typename T>
struct qvxcSecondOrderHeld {
    template <typename Proc>
    [[gnu::always_inline]] qvxcSecondOrderHeld(const Proc& p, int channel)
        : b0(p.b0), b1(p.b1), b2(p.b2), a1(p.a1), a2(p.a2), x1(p.x1[channel]), x2(p.x2[channel]),
          y1(p.y1[channel]), y2(p.y2[channel])
    {
    }
    [[gnu::always_inline]] T step(T x)
    {
        const T y = qvxFlushDenormal(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    // runSecondOrder: the history's sum first, nothing flushed
    [[gnu::always_inline]] T run(T x)
    {
        const T y = b0 * x + (b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    template <typename Proc>
    [[gnu::always_inline]] void put(Proc& p, int channel) const
    {
        p.x1[channel] = x1;
        p.x2[channel] = x2;
        p.y1[channel] = y1;
        p.y2[channel] = y2;
    }
    const T b0, b1, b2, a1, a2;
    T x1, x2, y1, y2;
};

// The same for the first-order steps (qvxcGenfilter's processFirstOrder and
// runFirstOrder), of a filter F (qvxcGenfilter).
template <typename T>
struct qvxcFirstOrderHeld {
    template <typename F>
    [[gnu::always_inline]] qvxcFirstOrderHeld(const F& f, int channel)
        : b0(f.m_foB0), b1(f.m_foB1), a1(f.m_foA1), x1(f.m_proc.x1[channel]), y1(f.m_proc.y1[channel])
    {
    }
    [[gnu::always_inline]] T step(T x)
    {
        const T y = qvxFlushDenormal(b0 * x + b1 * x1 + a1 * y1);
        y1 = y;
        x1 = x;
        return y;
    }
    // runFirstOrder: the history's sum first, nothing flushed
    [[gnu::always_inline]] T run(T x)
    {
        const T y = b0 * x + (b1 * x1 + a1 * y1);
        y1 = y;
        x1 = x;
        return y;
    }
    template <typename F>
    [[gnu::always_inline]] void put(F& f, int channel) const
    {
        f.m_proc.x1[channel] = x1;
        f.m_proc.y1[channel] = y1;
    }
    const T b0, b1, a1;
    T x1, y1;
};

template <typename T, typename Proc>
[[gnu::always_inline]] inline void qvxRunSecondOrderBlock(Proc& p, T* x, int count, int channel)
{
    qvxcSecondOrderHeld<T> filter(p, channel);
    for (int k = 0; k < count; ++k)
        x[k] = filter.step(x[k]);
    filter.put(p, channel);
}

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
