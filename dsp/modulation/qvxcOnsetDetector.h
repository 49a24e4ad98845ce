#pragma once
// qvxcOnsetDetector: spots note attacks for the vibrato's dynamic speed. The
// peak of the last 100 ms is differentiated and high-passed, so only a fast
// rise of the peak counts, not a loud steady note.

#include <cmath>

#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcMovingMaximum.h"

template <typename T, int Q>
class qvxcOnsetDetector
{
public:
    qvxcOnsetDetector() = default;
    virtual ~qvxcOnsetDetector() = default;

    // Engine lock held; allocates the peak windows and clears all history.
    void prepare(T sampleRate);

    // Audio thread: true at an onset of channel ch (0 or 1).
    bool process(T v, int ch)
    {
        const T p = m_peak[ch].update(std::fabs(T(5) * v));
        const T d = m_diff.differentiate(p, ch);
        return m_highPass.processSecondOrder(d, ch) > T(0.005f);
    }

    qvxcDiffint<T, Q> m_diff;          // its differentiator, at the prepared rate
    qvxcGenfilter<T, Q> m_highPass;    // 50 Hz high pass of the peak's slope
    qvxcMovingMaximum<T, Q> m_peak[2]; // peak of |5 v| over the last fs / 10 samples
};

extern template class qvxcOnsetDetector<float, 0>;
extern template class qvxcOnsetDetector<double, 1>;
