// Filter steps of qvxcGenfilter with their coefficients and history copied
// into locals, for an owner that runs several filters in one loop over a
// block: the compiler then keeps them in registers, where the filters' own
// steps load and store every member at every sample (the members may alias
// the samples written). Each step is its filter step's arithmetic in the same
// order, so the same samples to the bit; put() writes the history back.
#pragma once

#include "base/core/qvxSampleUtil.h"

// One channel (0 or 1) of the second-order steps processSecondOrder (step)
// and runSecondOrder (run). Proc:
// qvxcGenfilter::Proc, its [2] arrays indexed by channel.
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

// processSecondOrder over a block of one channel in place, the history held
// through it.
template <typename T, typename Proc>
[[gnu::always_inline]] inline void qvxRunSecondOrderBlock(Proc& p, T* x, int count, int channel)
{
    qvxcSecondOrderHeld<T> held(p, channel);
    for (int k = 0; k < count; ++k)
        x[k] = held.step(x[k]);
    held.put(p, channel);
}

// One channel of the first-order steps processFirstOrder (step) and
// runFirstOrder (run) of a filter F (qvxcGenfilter).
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
