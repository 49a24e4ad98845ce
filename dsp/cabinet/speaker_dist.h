// A loudspeaker's distortion: the cone's drive is the rate of change of the
// signal and its excursion the twice-integrated signal, so one curve bends
// the differentiated signal (logarithmic) and another the integrated one
// (arctangent), each inside differentiators, leaky integrators and high
// passes that bring the signal back to the audio band. Runs at twice the
// owner's rate. The owners (cabinets, speaker and pedal modules) keep the two
// amounts in their state records.
#pragma once

#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcAutoLut.h"
#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcLutTransferFunction.h"
#include "dsp/filters/qvxcHeldSteps.h"

// The owner's two amounts, read only while a stage is set up.
struct speaker_distParams
{
    float logAmount;   // the logarithmic curve; below 0.03: straight
    float atanAmount;  // the arctangent curve; below 0.03: straight
};
QVX_RECORD_SIZE(speaker_distParams, 8);

template <typename T, int Q>
class speaker_dist : public qvxcLutTransferFunction<T, Q>
{
public:
    static constexpr int kTableSize = 2048;
    using Table = qvxcAutoLut<kTableSize, 1, T, Q>;

    speaker_dist() = default;
    virtual ~speaker_dist() = default;
    speaker_dist(const speaker_dist&) = delete;
    speaker_dist& operator=(const speaker_dist&) = delete;

    // Set-up (owner's prepare or parameter setter; allocates). Each rebuilds
    // its own table and block and re-designs both resampling filters; call
    // both before the first sample.
    void setLogStage(T sampleRate, const speaker_distParams* params);
    void setAtanStage(T sampleRate, const speaker_distParams* params);
    // What setLogStage / setAtanStage leave, with the table another stage
    // filled (one set up off the engine lock): the tables change hands, so
    // nothing is allocated, freed or sampled here; the filters are designed
    // as the set-ups design them.
    void takeLogStage(T sampleRate, speaker_dist& staged);
    void takeAtanStage(T sampleRate, speaker_dist& staged);

    // The curve being sampled, for x >= 0 (identity when bypassed).
    T transfer(T x) override;

    // One sample of channel 0 or 1. Audio thread.
    T processSample(T x, int channel)
    {
        const T m = (m_previousInput[channel] + x) * T(0.5);
        m_previousInput[channel] = x;
        const T a = m_upFilter.processSecondOrder(m, channel);
        const T b = m_upFilter.processSecondOrder(x, channel);
        const T ya = chain(a, channel);
        const T yb = chain(b, channel);
        return (m_downFilter.processSecondOrder(ya, channel) + m_downFilter.processSecondOrder(yb, channel)) *
               T(0.5);
    }

    // processSample over count samples of one channel in place, with every
    // history and coefficient held in locals through the block: the same
    // arithmetic in the same order, so the same samples to the bit, without
    // the loads and stores of the members at each step.
    [[gnu::always_inline]] void processBlock(T* x, int count, int channel)
    {
        const int c = channel;
        qvxcSecondOrderHeld<T> up(m_upFilter.m_proc, c), down(m_downFilter.m_proc, c);
        qvxcFirstOrderHeld<T> high1(m_first.m_highPass, c), high2(m_second.m_highPass, c);
        const T ratio1 = m_first.m_ratio, decay1 = m_first.m_secondDecay, inverse1 = m_first.m_inverseRatio;
        const T ratio2 = m_second.m_ratio, decay2 = m_second.m_secondDecay, inverse2 = m_second.m_inverseRatio;
        T previous = m_previousInput[c];
        T previous1 = m_first.m_previousInput[c], integrator1 = m_first.m_integrator[c];
        T previous2 = m_second.m_previousInput[c], integrator2 = m_second.m_integrator[c];
        const typename Table::Reader logCurve = m_logTable.reader(0), atanCurve = m_atanTable.reader(0);
        // chain() on the locals
        auto bend = [&](T v) {
            const T d = (v - previous1) * ratio1;
            previous1 = v;
            integrator1 = (oddLookup(logCurve, d) + integrator1) * decay1;
            integrator2 = (inverse1 * high1.step(integrator1) + integrator2) * decay2;
            const T s = oddLookup(atanCurve, inverse2 * high2.step(integrator2));
            const T y = (s - previous2) * ratio2;
            previous2 = s;
            return y;
        };
        for (int k = 0; k < count; ++k) {
            const T in = x[k];
            const T m = (previous + in) * T(0.5);
            previous = in;
            const T a = up.step(m);
            const T b = up.step(in);
            const T ya = bend(a);
            const T yb = bend(b);
            x[k] = (down.step(ya) + down.step(yb)) * T(0.5);
        }
        up.put(m_upFilter.m_proc, c);
        down.put(m_downFilter.m_proc, c);
        high1.put(m_first.m_highPass, c);
        high2.put(m_second.m_highPass, c);
        m_previousInput[c] = previous;
        m_first.m_previousInput[c] = previous1;
        m_first.m_integrator[c] = integrator1;
        m_second.m_previousInput[c] = previous2;
        m_second.m_integrator[c] = integrator2;
    }

    Table m_logTable;              // over [0, 2)
    Table m_atanTable;             // over [0, 100)
    bool m_logCurve = true;        // which curve transfer() samples
    bool m_bypass = true;          // transfer() is the identity
    T m_curveScale = T(0);         // k
    T m_curveGain = T(0);          // g
    qvxcDiffint<T, Q> m_first;     // around the log table
    qvxcDiffint<T, Q> m_second;    // around the arctangent table
    T m_previousInput[2] = {};     // for the midpoint of the oversampling
    qvxcGenfilter<T, Q> m_upFilter;
    qvxcGenfilter<T, Q> m_downFilter;

private:
    static T oddLookup(const Table& t, T v) { return oddLookup(t.reader(0), v); }
    [[gnu::always_inline]] static T oddLookup(const typename Table::Reader& read, T v)
    {
        return v > T(0) ? read(v) : -read(-v);
    }
    T chain(T v, int c)
    {
        const T d = m_first.differentiate(v, c);
        const T s1 = oddLookup(m_logTable, d);
        const T i1 = m_first.integrate(s1, c, m_first.m_secondDecay);
        const T h1 = m_first.m_highPass.processFirstOrder(i1, c);
        const T i2 = m_second.integrate(m_first.m_inverseRatio * h1, c, m_second.m_secondDecay);
        const T w = m_second.m_inverseRatio * m_second.m_highPass.processFirstOrder(i2, c);
        return m_second.differentiate(oddLookup(m_atanTable, w), c);
    }
    void commonTail(T sampleRate);
    // The curve's four set-up values, as the stage that filled the table left them.
    void takeCurve(const speaker_dist& staged);
};

extern template class speaker_dist<float, 0>;
extern template class speaker_dist<double, 1>;
