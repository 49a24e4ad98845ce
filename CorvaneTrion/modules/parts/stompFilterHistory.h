// A prepare keeps a filter's history so a running signal continues without a
// click; only a history that holds a value no later sample can wash out (NaN,
// infinity) is cleared.
#pragma once

#include <cmath>

#include "dsp/filters/qvxcGenfilter.h"

template <typename T, int Q>
void stompClearNonFiniteHistory(qvxcGenfilter<T, Q>& f)
{
    typename qvxcGenfilter<T, Q>::Proc& p = f.m_proc;
    for (int c = 0; c < 2; ++c)
        if (!std::isfinite(p.x1[c]) || !std::isfinite(p.x2[c]) || !std::isfinite(p.y1[c]) || !std::isfinite(p.y2[c]) ||
            !std::isfinite(p.carry[c]))
            p.x1[c] = p.x2[c] = p.y1[c] = p.y2[c] = p.carry[c] = T(0);
}
