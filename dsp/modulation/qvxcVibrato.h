#pragma once
// qvxcVibrato: a two-channel modulated delay. Each channel writes into a 25 ms
// line and reads it back at a delay an oscillator sweeps, which bends the
// pitch:
//
//   delay = (table(phase) + 1) x length x 0.45 x depthFactor   (0 .. 0.9 length)
//
// The line is read with linear interpolation, the table (a sine, or in tube
// mode a lopsided shape) too. In tube mode a fast-moving delay fades the
// delayed signal out in favour of a 1 kHz low pass of it (the pitch glitch of
// a jump would otherwise click), and a triode stage follows.
//
// process() runs the dynamic speed: each note onset drops the oscillator to a
// crawl (0.001 of its speed) and it recovers over the time the delay setting
// gives; processSteady() runs at the set rate.
//
// configure, restart and the setters: engine lock held; configure allocates.
// process and processSteady: audio thread; no allocation. Neither may run
// before a configure that succeeded.

#include <cmath>
#include <cstdint>
#include <memory>

#include "base/core/qvxRecordIO.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxModulationUtil.h"
#include "dsp/modulation/qvxcOnsetDetector.h"
#include "dsp/modulation/qvxcZine.h"

// Stored in the owners' state records (32 bytes, LE).
struct qvxcVibratoSettings
{
    float rateHz;              // oscillator rate, Hz
    float depth;               // 0 .. 10 on the vibrato's control
    float delay;               // speed-recovery time after an onset; below 0.01 the speed stays full
    int32_t tubeSwitch;        // 2006: tube mode
    uint32_t reservedWords[4]; // carried, never read
};
QVX_RECORD_SIZE(qvxcVibratoSettings, 32);

template <typename T, int Q>
class qvxcVibrato
{
public:
    static constexpr int tableSize = 256;

    qvxcVibrato();
    ~qvxcVibrato() = default;
    qvxcVibrato(const qvxcVibrato&) = delete;
    qvxcVibrato& operator=(const qvxcVibrato&) = delete;

    // Prepares for a rate and settings and clears all audio state. Refuses
    // (false, block unchanged) a missing record and a sample rate that is not
    // usable or gives a line shorter than one sample (below 40 Hz).
    bool configure(T sampleRate, const qvxcVibratoSettings* settings);

    // Rebuilds the table for the current mode.
    void updateModulationTable();

    // For owners whose channel count changed: channel 1 starts stereoOffset
    // (0 .. 1) half periods ahead; the lines are cleared.
    void restart(int32_t channelCount, T stereoOffset);

    // Between samples, keeping the audio state. setRate refuses (false) the
    // one rate, -2 Hz, at which the depth scaling would divide by zero.
    bool setRate(T hz);
    void setDepth(T depth);
    void setDelay(T delay);
    void setTubeMode(bool on);

    T process(T x, int ch)
    {
        T out = modulate(x, ch, m_increment * m_speed[ch]);
        if (m_fixedSpeed) {
            m_speed[ch] = T(1);
        } else {
            if (m_onset.process(out, ch))
                m_speedFactor[ch] = m_decay;
            const T m = m_speedFactor[ch] * m_speed[ch];
            if (m_speedFactor[ch] >= T(1)) {
                if (m_speedFactor[ch] > T(1) && m > T(1))
                    m_speedFactor[ch] = T(1);
            } else if (m < kMinSpeed) {
                m_speedFactor[ch] = m_growth;
            }
            m_speed[ch] = m < kMinSpeed ? kMinSpeed : (m > T(1) ? T(1) : m);
        }
        return finish(out, ch);
    }

    T processSteady(T x, int ch)
    {
        return finish(modulate(x, ch, m_increment), ch);
    }

    // --- fields ---
    std::unique_ptr<T[]> m_buffer[2]; // delay line per channel, m_length samples
    int32_t m_length;                 // trunc(fs / 40): 25 ms
    int32_t m_writePos[2];
    T m_phase[2];                     // oscillator phase in table steps, 0 .. 256
    T m_speed[2];                     // speed multiplier, 0.001 .. 1
    T m_speedFactor[2];               // applied to m_speed each sample: 1, m_decay or m_growth
    T m_growth;                       // 1.0001^((11 - delay) x 0.5 x 44100 / fs): the recovery
    T m_decay;                        // 0.9^(44100 / fs): the drop after an onset
    qvxcOnsetDetector<T, Q> m_onset;
    bool m_fixedSpeed;                // delay < 0.01: the speed stays 1
    bool m_tubeMode;
    T m_increment;                    // table steps per sample at full speed, bounded to one period
    T m_depthScaled;                  // depth x 0.03
    T m_rate;                         // Hz
    T m_depthFactor;                  // 0 .. 1
    qvxcTube3<T, Q> m_tube;           // tube mode's triode
    qvxcGenfilter<T, Q> m_inputFilter;
    qvxcGenfilter<T, Q> m_outputFilter;
    qvxcZine<tableSize, T, Q> m_table; // oscillator shape
    qvxcDiffint<T, Q> m_motion;       // differentiator of the delay, at a 44100 Hz time base
    qvxcGenfilter<T, Q> m_smoothFilter; // takes over while the delay moves fast
    T m_stereoOffset;                 // channel 1's lead in half periods, 0 .. 1
    int32_t m_channelCount;           // of the last restart; 0 after configure
    T m_sampleRate;                   // of the last configure
    qvxcVibratoSettings m_settings;   // copy of the last configure's record
    bool m_configured;

private:
    static constexpr T kMinSpeed = T(0.001f);

    void updateDepthFactor();

    // The delay line with the oscillator moved by step: steps up to the
    // smoothing and the advance of the write position.
    T modulate(T x, int ch, T step)
    {
        const T a = m_inputFilter.processSecondOrder(x, ch);
        T* line = m_buffer[ch].get();
        line[m_writePos[ch]] = a;

        const T p = m_phase[ch] + step;
        const T whole = std::floor(p);
        const T f = p - whole;
        const int i0 = qvxWrapIndex(whole, tableSize);
        const int i1 = i0 + 1 < tableSize ? i0 + 1 : 0;
        m_phase[ch] = qvxWrapPhase(p, T(tableSize));

        const T* t = m_table.m_table;
        const T delay = (f * t[i1] + (T(1) - f) * t[i0] + T(1)) * T(m_length) * T(0.45f) * m_depthFactor;

        T r = T(m_writePos[ch]) - delay;
        if (r < T(0))
            r += T(m_length);
        if (r >= T(m_length)) // also catches r + length rounding up to length
            r -= T(m_length);
        const int32_t q = int32_t(r);
        const T f2 = r - T(q);
        const int32_t q2 = q + 1 >= m_length ? 0 : q + 1;
        T y = (T(1) - f2) * line[q] + f2 * line[q2];

        // the previous delay is kept in every mode, so switching modes starts clean
        const T motion = m_motion.differentiate(delay, ch);
        T g = T(1);
        if (m_tubeMode) {
            g = T(1) - std::fabs(motion * T(5));
            if (g < T(0))
                g = T(0);
        }
        y = y * g;
        const T z = m_smoothFilter.processSecondOrder(y, ch);
        const T g1 = g < T(1) ? g : T(1);
        const T out = (T(1) - g1) * z + g1 * y;

        if (++m_writePos[ch] >= m_length)
            m_writePos[ch] = 0;
        return out;
    }

    T finish(T out, int ch)
    {
        if (m_tubeMode)
            out = m_tube.processSample(qvxFlushDenormal(out), T(1), ch);
        return m_outputFilter.processSecondOrder(out, ch);
    }
};

extern template class qvxcVibrato<float, 0>;
extern template class qvxcVibrato<double, 1>;
