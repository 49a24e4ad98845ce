// A filter band read from a stored record. A frequency below 1 Hz (a damaged
// word such as -3.4e38) turns the design's sine and cosine into noise and the
// section unstable, its output growing until the engine's output stage
// overflows; such a band designs at 1 Hz. The record keeps what it holds, and
// NaN still takes the reading rule's 0.5.
#pragma once

#include "dsp/filters/qvxcGenfilter.h"

template <typename T, int Q>
void stompApplyStoredBand(qvxcGenfilter<T, Q>& f, const qvxcGenfilterSettings& stored)
{
    qvxcGenfilterSettings s = stored;
    if (s.frequency < 1.0f)
        s.frequency = 1.0f;
    f.applySettings(&s);
}
