// The reverbs' millisecond lines (pre-delay, echo): |trunc(ms x fs / 1000)|
// samples, rebuilt silent.
#pragma once

#include <algorithm>
#include <cmath>

#include "primitives/qvxBase/qvxSampleUtil.h"
#include "primitives/qvxModeling/qvxcDelayline.h"

// Ten seconds at the engine's rate at most: the knobs stop well below, the
// bound only keeps a damaged record from asking for absurd memory.
template <typename T, int Q>
void reverbRebuildLine(qvxcDelayline<T, Q>& line, float ms, double rate)
{
    const double samples = std::min(std::fabs(std::trunc(double(qvxSanitizedFloat(ms)) * rate * 0.001)), 10.0 * rate);
    line.setLength(int32_t(samples));
}

template <typename T, int Q>
void reverbDropLine(qvxcDelayline<T, Q>& line)
{
    line.m_pBuffer.reset();
    line.m_length = line.m_readPos = line.m_writePos = 0;
}
