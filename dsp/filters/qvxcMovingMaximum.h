#pragma once
// qvxcMovingMaximum: the running maximum of the last n samples. Constant time
// per sample, except for one rescan of the window when the maximum leaves it.
// The maximum starts at 0 and every rescan starts from 0: owners feed
// magnitudes.

#include <cstdint>
#include <memory>

template <typename T, int Q>
class qvxcMovingMaximum
{
public:
    qvxcMovingMaximum() = default;
    virtual ~qvxcMovingMaximum() = default;

    // A zeroed window of n samples; discards the history. Allocates.
    void setWindow(int32_t n);

    T update(T x)
    {
        if (m_window < 1) // no window yet: nothing is remembered
            return m_maximum;
        m_pBuffer[m_position] = x;
        if (!(x < m_maximum)) { // ties go to the newest sample
            m_maximum = x;
            m_maxIndex = m_position;
        } else if (m_position == m_maxIndex) {
            rescan();
        }
        if (++m_position >= m_window)
            m_position = 0;
        return m_maximum;
    }

    std::unique_ptr<T[]> m_pBuffer; // the last m_window samples
    int32_t m_window = 0;           // n
    int32_t m_position = -1;        // slot the next sample overwrites; -1 until a window is set
    T m_maximum = T(0);             // maximum of the window
    int32_t m_maxIndex = -1;        // slot of the maximum; -1 when none is recorded

private:
    void rescan()
    {
        // ties go to the highest slot
        m_maximum = T(0);
        m_maxIndex = 0;
        for (int32_t i = 0; i < m_window; ++i) {
            if (m_pBuffer[i] >= m_maximum) {
                m_maximum = m_pBuffer[i];
                m_maxIndex = i;
            }
        }
    }
};

extern template class qvxcMovingMaximum<float, 0>;
extern template class qvxcMovingMaximum<double, 1>;
