// A filter's plain second-order step (qvxcGenfilter's processSecondOrder)
// over a block of one channel, with the coefficients and the channel's
// history held in locals: the step itself loads and stores its history
// through the filter at every sample, which the compiler can't keep in
// registers while it writes the block. The same products and sums in the
// same order and the same flush, so the samples are processSecondOrder's to
// the bit where both are built alike (a sample loop that fuses products
// into sums fuses both).
#pragma once

#include "base/core/qvxSampleUtil.h"

// Proc: the filter's coefficient set and history (qvxcGenfilter::Proc), its
// [2] arrays indexed by channel; channel is 0 or 1.
template <typename T, typename Proc>
[[gnu::always_inline]] inline void qvxRunSecondOrderBlock(Proc& p, T* x, int count, int channel)
{
    const T b0 = p.b0, b1 = p.b1, b2 = p.b2, a1 = p.a1, a2 = p.a2;
    T x1 = p.x1[channel], x2 = p.x2[channel], y1 = p.y1[channel], y2 = p.y2[channel];
    for (int k = 0; k < count; ++k) {
        const T in = x[k];
        const T y = qvxFlushDenormal(b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        x[k] = y;
    }
    p.x1[channel] = x1;
    p.x2[channel] = x2;
    p.y1[channel] = y1;
    p.y2[channel] = y2;
}
