#pragma once
// qvxcTremolo: level modulation from a 256-entry gain table read by an
// oscillator. The table holds one period of
//
//   gain(i) = 1 - d (1 - 0.5 (1 + sin(2 pi i / 256)))      (1 at 64, 1 - d at 192)
//
// Digital mode multiplies the sample by the gain. Its shaping lets the read
// position run ahead of a master oscillator by the speed factors (at least
// 1.1) and wait at the turn points (64, 192) until the master enters the next
// half: steeper edges and flat tops and bottoms, while the period stays the
// master's. Tube mode instead shifts a triode's operating point with the gain
// (its gain follows its bias), and a 60 Hz high pass takes the slow swing of
// the shift out again. processPlain is the digital mode without shaping.
//
// prepare and the setters: engine lock held; prepare allocates (the tube
// stage's tables). The per-sample steps: audio thread; no allocation; they
// need a prepare that succeeded.

#include <cmath>
#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxModulationUtil.h"
#include "dsp/modulation/qvxcZine.h"

// Stored in the owners' state records (40 bytes, LE).
struct qvxcTremoloParams
{
    float rateHz;      // word 0
    float depth;       // word 1: 0 .. 10
    float speedUp;     // word 2: 0 .. 10
    float speedDown;   // word 3: 0 .. 10
    uint32_t word4;    // not read
    int32_t tubeSwitch; // word 5: 2006 = tube mode
    uint32_t words6to9[4]; // not read
};
QVX_RECORD_SIZE(qvxcTremoloParams, 40);

template <typename T, int Q>
class qvxcTremolo
{
public:
    static constexpr int tableSize = 256;

    qvxcTremolo();
    virtual ~qvxcTremolo() = default;
    qvxcTremolo(const qvxcTremolo&) = delete;
    qvxcTremolo& operator=(const qvxcTremolo&) = delete;

    // Depth 0.1 x word 1, rate word 0 in Hz; restarts both oscillators at
    // position 0. Refuses (false, tremolo unchanged) a missing record and an
    // unusable sample rate (0 would divide by zero).
    bool prepare(T sampleRate, const qvxcTremoloParams* params);

    // At the start of every block: on a new count channel 1 takes over
    // channel 0's positions, so both go on in step.
    int syncChannels(int channels);

    T processSample(T x, int ch)
    {
        if (m_tubeMode) {
            m_phase[ch] += m_increment;
            const T g = readGain(m_phase[ch]);
            const T v = x + (g - T(2)) * T(1.6f);
            const T t = m_tube.processSample(v, T(1), ch);
            return m_highPass.processSecondOrder(t, ch);
        }
        m_master[ch] = qvxWrapPhase(m_master[ch] + m_increment, T(tableSize));
        const T master = m_master[ch];
        T& p = m_phase[ch];
        if (master < m_upperTurn || master > m_lowerTurn) { // the rising half
            if (p <= m_upperTurn || p >= m_lowerTurn)
                p += m_increment * m_speedUp;
        } else if (p <= m_lowerTurn) {
            p += m_increment * m_speedDown;
        }
        return x * readGain(p);
    }

    T processPlain(T x, int ch)
    {
        m_phase[ch] += m_increment;
        return x * readGain(m_phase[ch]);
    }

    // Owners' parameter setters.
    // Audio thread: the oscillators back to the start a preparation gives
    // them, the tube and its high pass empty; the design stays.
    void rest()
    {
        m_phase[0] = m_phase[1] = m_master[0] = m_master[1] = T(0);
        m_channels = 0;
        m_tube.resetChannel(0);
        m_tube.resetChannel(1);
        m_highPass.clearHistory();
    }
    void setRate(T hz);
    void setDepth(T d); // the depth factor, 0 .. 1
    void setSpeedUp(T value);
    void setSpeedDown(T value);
    void setTubeMode(bool on);

    // --- fields ---
    T m_sampleRate;
    qvxcTremoloParams m_params;        // copy of the last prepare's record
    qvxcZine<tableSize, T, Q> m_table; // gains over one period
    T m_phase[2];                      // read position, 0 .. 256
    T m_master[2];                     // master oscillator of the shaping
    T m_increment;                     // table steps per sample, bounded to one period
    T m_speedUp;                       // speed-up value + 1.1
    T m_speedDown;                     // speed-down value + 1.1
    T m_upperTurn;                     // 64: the gain's top
    T m_lowerTurn;                     // 192: the gain's bottom
    int32_t m_channels;                // of the last syncChannels; 0 after prepare
    qvxcTube3<T, Q> m_tube;            // tube mode's triode
    bool m_tubeMode;
    qvxcGenfilter<T, Q> m_highPass;    // tube mode's 60 Hz high pass

private:
    void fillTable(T d);

    // Reads the gain at `position` and brings the stored position back into
    // 0 .. 256. Floor and fraction come first, from the position as it is.
    T readGain(T& position) const
    {
        const T whole = std::floor(position);
        T f = position - whole;
        if (!(f >= T(0) && f < T(1))) // an infinite position
            f = T(0);
        const int i0 = qvxWrapIndex(whole, tableSize);
        const int i1 = i0 + 1 < tableSize ? i0 + 1 : 0;
        position = qvxWrapPhase(position, T(tableSize));
        return m_table.m_table[i0] * (T(1) - f) + m_table.m_table[i1] * f;
    }
};

extern template class qvxcTremolo<float, 0>;
extern template class qvxcTremolo<double, 1>;
