#include "dsp/modulation/qvxcOnsetDetector.h"

#include <algorithm>

template <typename T, int Q>
void qvxcOnsetDetector<T, Q>::prepare(T sampleRate)
{
    m_highPass.clearHistory();
    m_highPass.setupHP(sampleRate, std::min(T(50), T(0.49f) * sampleRate), T(0.5f));
    // callers pass a usable rate, so the window fits an int32
    for (auto& peak : m_peak)
        peak.setWindow(int32_t(sampleRate / T(10)));
    m_diff.prepare(sampleRate, T(220), T(8000));
}

template class qvxcOnsetDetector<float, 0>;
template class qvxcOnsetDetector<double, 1>;
