#pragma once
// qvxcPhaser: per channel six first-order allpass sections sharing one
// coefficient k, with feedback from the chain's output to its input, an
// optional delay in front, a colouring filter on the wet signal and a dry/wet
// mix.
//
//   section: y = s - k u,  s' = u + k y      H(z) = (z^-1 - k) / (1 - k z^-1)
//
// Each section turns the phase from 0 (DC) to -pi (Nyquist), -pi/2 where
// cos w = k; mixed with the dry signal the chain cancels where the six
// together reach -pi, -3pi and -5pi. An oscillator moves k between two sweep
// limits through a table of k by phase, filled once (prepare and the sweep
// setters), so a sample costs a table read, six sections, a filter step and
// the mix; no trigonometry, no division.
//
// Three forms: processSample sweeps the chain as one; processSampleRamp runs
// two groups of three sections half a period apart, each fading itself out
// where its ramp jumps back, so the sweep keeps moving one way;
// processSampleAt holds the chain at a given phase.
//
// prepare and the setters: engine lock held. The tables' storage is made
// with the phaser; refills reuse it, so nothing allocates after that but the
// delay lines. A setter that changes the sweep may instead have the table
// filled off the lock (stageSweep, by the one thread setting the phaser) and
// only swapped in under it (takeStagedSweep). The process forms: audio
// thread; no allocation; they need a prepare that succeeded.

#include <cstdint>
#include <memory>

#include "base/core/qvxRecordIO.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/filters/qvxcAutoLut.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcLutTransferFunction.h"
#include "dsp/modulation/qvxModulationUtil.h"

// What the table of k by phase is filled from.
template <typename T>
struct qvxcPhaserSweep
{
    T fromNorm, toNorm; // sweep limits / (fs / 2)
    int32_t shape;      // 0 sine, 1 ramp, otherwise value 0
    bool linear;

    bool operator==(const qvxcPhaserSweep& o) const
    {
        return fromNorm == o.fromNorm && toNorm == o.toNorm && shape == o.shape && linear == o.linear;
    }
    bool operator!=(const qvxcPhaserSweep& o) const { return !(*this == o); }
};

// Stored in the owners' state records (104 bytes, LE).
struct qvxcPhaserSettings
{
    float fromFrequencyHz;                // sweep limit at oscillator value 0, Hz
    float toFrequencyHz;                  // sweep limit at oscillator value 1, Hz
    float rateHz;                         // oscillator rate, Hz
    float feedbackAmount;                 // 0 .. 10, times 0.1
    float depthAmount;                    // wet share 0 .. 10, times 0.1
    float stereoWidth;                    // channel 1 lags by width x 0.1 quarter periods
    int32_t linearSweep;                  // 2006: linear law; otherwise the square of the value
    int32_t lfoShape;                     // 0 sine, 1 ramp, otherwise value 0
    float delayMs;                        // delay in front of the chain; 0 or less: none
    qvxcGenfilterSettings filterSettings; // colouring filter of the wet signal
    uint32_t reservedWords[8];            // carried, never read
};
QVX_RECORD_SIZE(qvxcPhaserSettings, 104);

template <typename T, int Q>
class qvxcPhaser : public qvxcLutTransferFunction<T, Q>
{
public:
    static constexpr int sections = 6;
    static constexpr T twoPi = T(6.283185f); // the oscillator's period in radians

    // The record as a new phaser holds it.
    static qvxcPhaserSettings defaultSettings();

    qvxcPhaser();
    ~qvxcPhaser() = default;
    qvxcPhaser(const qvxcPhaser&) = delete;
    qvxcPhaser& operator=(const qvxcPhaser&) = delete;

    // Takes the record and derives everything; restarts both phases and the
    // feedback, keeps the sections' states and any delay lines. Refuses
    // (false, phaser unchanged) a missing record and a rate below 1 Hz or
    // otherwise unusable.
    bool prepare(T sampleRate, const qvxcPhaserSettings* settings);

    // Creates the missing lines (one second at the rate of their creation) or
    // deletes both for ms <= 0; returns the second line's delay in samples.
    int32_t allocateDelayLines(T delayMs);

    // With rebuild false only the member changes (as prepare calls them).
    void setFromFrequency(T hz, bool rebuild);
    void setToFrequency(T hz, bool rebuild);
    void setLinearSweep(bool linear, bool rebuild);
    void setShape(int32_t shape, bool rebuild);

    void setRate(T hz);
    void setFeedback(T amount);
    void setDepth(T amount);
    void setStereoWidth(T width);
    void setFilterAmount(T dB);

    // The table fills: k by phase while m_fillCoefficients, else sin(x / 2).
    T transfer(T x) override;

    // The sweep the table now holds, as the setters left it.
    qvxcPhaserSweep<T> sweep() const { return {m_fromNorm, m_toNorm, m_shape, m_linear}; }
    // A sweep limit in Hz as the setters keep it at a rate.
    static T normalisedFrequency(T hz, T sampleRate) { return qvxSanitizedFloat(hz) / (sampleRate * T(0.5)); }
    // k at phase x for a sweep.
    static T coefficientAt(T x, const qvxcPhaserSweep<T>& s);

    // Fills the spare table for s; reads nothing the other members hold, so
    // it runs off the lock while blocks read the table in use.
    void stageSweep(const qvxcPhaserSweep<T>& s);
    // Under the lock: when the spare table was filled for the sweep the
    // setters have now left (sweep()), it becomes the one in use and true is
    // answered; otherwise nothing changes.
    bool takeStagedSweep();
    // Under the lock: the table filled again for the sweep the setters left.
    void rebuildCoefficients();

    // At the start of every block.
    void updateChannelCount(int32_t channels);

    T processSample(T x, int c)
    {
        const T p = qvxWrapPhase(m_phase[c], twoPi);
        m_phase[c] = p;
        const T k = m_coefficientLut.lookup(p, 0);
        m_phase[c] = p + m_phaseIncrement; // wrapped on the next call
        return chainAndMix(x, c, k);
    }

    T processSampleRamp(T x, int c)
    {
        const T u = delayStep(x - m_feedback * m_lastOutput[c], c);
        T sum = T(0);
        T v = u;
        for (int g = 0; g < 2; ++g) {
            const T q = qvxWrapPhase(m_phase[c] - T(3.1415f * float(g)), twoPi);
            const T k = m_coefficientLut.lookup(q, 0);
            const T w = m_crossfadeLut.lookup(q, 0);
            v = u;
            for (int s = 3 * g; s < 3 * g + 3; ++s)
                v = w * section(s, c, k, v) + (T(1) - w) * v;
            sum += T(0.5) * v;
        }
        m_phase[c] = qvxWrapPhase(m_phase[c] + m_phaseIncrement, twoPi);
        m_lastOutput[c] = qvxFlushDenormal(v); // the second group's output, not the sum
        return x * m_dry + m_filter.processSecondOrder(sum, c) * m_wet;
    }

    T processSampleAt(T x, int c, T phase)
    {
        return chainAndMix(x, c, m_coefficientLut.lookup(phase, 0));
    }

    // --- fields ---
    T m_sampleRate;                                   // -1 until prepare
    std::unique_ptr<qvxcDelayline<T, Q>> m_pDelayLine[2]; // null while delayMs <= 0
    qvxcPhaserSettings m_settings;                    // stereoWidth held sanitised
    qvxcAutoLut<1024, 1, T, Q> m_coefficientLut;      // k by phase over [0, 2 pi)
    qvxcAutoLut<1024, 1, T, Q> m_stagedLut;           // the spare: filled off the lock, swapped in
    qvxcPhaserSweep<T> m_stagedFor;                   // what m_stagedLut holds while m_bStaged
    bool m_bStaged;
    qvxcAutoLut<128, 1, T, Q> m_crossfadeLut;         // sin(phase / 2) over [0, 2 pi)
    T m_phaseIncrement;                               // rad per sample
    T m_phase[2];                                     // rad
    T m_state[sections][2];                           // per section and channel
    T m_fromNorm, m_toNorm;                           // sweep limits / (fs / 2)
    T m_feedback;                                     // -0.95 .. 0.95
    T m_lastOutput[2];                                // fed back on the next sample
    T m_wet, m_dry;
    bool m_fillCoefficients;                          // what transfer computes
    int32_t m_shape;
    bool m_linear;
    qvxcGenfilter<T, Q> m_filter;                     // colouring filter
    int32_t m_channels;                               // of the last block; 0 at first

private:
    void rebuildTables();
    void setLag(); // channel 1's phase from channel 0's and the stored width

    T section(int s, int c, T k, T u)
    {
        const T y = m_state[s][c] - k * u;
        m_state[s][c] = qvxFlushDenormal(u + k * y);
        return y;
    }

    T delayStep(T u, int c)
    {
        qvxcDelayline<T, Q>* line = m_pDelayLine[c].get();
        return line ? line->process(u) : u;
    }

    T chainAndMix(T x, int c, T k)
    {
        T u = delayStep(x - m_feedback * m_lastOutput[c], c);
        for (int s = 0; s < sections; ++s)
            u = section(s, c, k, u);
        m_lastOutput[c] = qvxFlushDenormal(u);
        return x * m_dry + m_filter.processSecondOrder(u, c) * m_wet;
    }
};

extern template class qvxcPhaser<float, 0>;
extern template class qvxcPhaser<double, 1>;
