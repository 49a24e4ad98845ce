// A whole block through one filter's second-order section, with the
// coefficients and the channel's history held in locals: the per-sample step
// stores its history through the filter on every sample, which the compiler
// can't keep in registers while it writes the block. Same arithmetic, same
// order, same flush, so the samples are those of processSecondOrder.
#pragma once

#include <cstdint>

#include "dsp/filters/qvxcGenfilter.h"

template <typename T, int Q>
void stompSecondOrderBlock(qvxcGenfilter<T, Q>& f, T* x, int32_t n, int channel)
{
    typename qvxcGenfilter<T, Q>::Proc& p = f.m_proc;
    const T b0 = p.b0, b1 = p.b1, b2 = p.b2, a1 = p.a1, a2 = p.a2;
    T x1 = p.x1[channel], x2 = p.x2[channel], y1 = p.y1[channel], y2 = p.y2[channel];
    for (int32_t i = 0; i < n; ++i) {
        const T in = x[i];
        const T y = qvxFlushDenormal(b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        x[i] = y;
    }
    p.x1[channel] = x1;
    p.x2[channel] = x2;
    p.y1[channel] = y1;
    p.y2[channel] = y2;
}
