// What an unprepare lets go of in the components modules share: their
// storage goes, and they stand as before their first prepare, which builds
// them again.
#pragma once

#include "dsp/filters/qvxcMovingMaximum.h"
#include "dsp/modulation/qvxcOnsetDetector.h"

// A window of none: update passes by and answers the maximum it holds.
template <typename T, int Q>
void qvxLetGo(qvxcMovingMaximum<T, Q>& m)
{
    m.m_pBuffer.reset();
    m.m_window = 0;
    m.m_position = -1;
    m.m_maximum = T(0);
    m.m_maxIndex = -1;
}

// Its next prepare sizes the peak windows again.
template <typename T, int Q>
void qvxLetGo(qvxcOnsetDetector<T, Q>& onset)
{
    for (qvxcMovingMaximum<T, Q>& peak : onset.m_peak)
        qvxLetGo(peak);
}
