// Output transformer with an iron core, modelled on the flux: the primary
// winding high-passes the signal, a leaky integrator turns it into flux, the
// core saturates the flux (level x atan(flux / level), sampled once into a
// table), a differentiator turns it back into a voltage, a small direct part
// that bypasses the core is added, and the secondary winding low-passes the
// sum. Matching 0 switches the transformer off: a fixed 20 Hz high pass.
#pragma once

#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcAutoLut.h"
#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcLutTransferFunction.h"

// Kept in module state records; the tweak page edits it in place. Only
// 32-bit words, so the natural layout is the stored one (and members stay
// aligned inside their owners).
struct qvxcTransformerParams
{
    int32_t matching;          // level = 3000 x matching without a coefficient; 0: bypass
    float primaryHighPass;     // Hz, corner of the primary winding
    float secondaryLowPass;    // Hz, corner of the secondary winding
    float directContribution;  // part of the input that does not go through the core
    float matchingCoefficient; // above 0: level = 9000 x exp(6 (c - 0.5))
    float fluxLeakage;         // leak per sample at 44100 Hz; 0 means 0.0003
};
QVX_RECORD_SIZE(qvxcTransformerParams, 24);

template <typename T, int Q>
class qvxcTransformer : public qvxcLutTransferFunction<T, Q>
{
public:
    static constexpr int kTableSize = 2048;

    qvxcTransformer() = default;
    virtual ~qvxcTransformer() = default;

    static void loadDefaults(int matching, qvxcTransformerParams* out);

    // The saturation curve, level x atan(flux / level), worked out in extended
    // precision; only the table is sampled from it.
    T transfer(T x) override;

    // Prepare step: derives everything from the record and the rate and
    // rebuilds the table; resets the flux of both channels. boostLevel
    // multiplies the level by 20; supplyInfluence is the power supply's.
    void prepare(T sampleRate, const qvxcTransformerParams* params, bool boostLevel, float supplyInfluence);

    // One sample of channel 0 or 1. supplyLevel 0..1 (1: no sag). Unless
    // bypassed, the signal before the secondary low pass is stored at
    // *preFilter (the power amps' feedback takes it from there). Audio thread.
    T processSample(T x, int channel, T supplyLevel, T* preFilter)
    {
        return transferSample<false>(x, channel, supplyLevel, preFilter);
    }

    // processSample with the three filters in the carried form
    // (runFirstOrderCarried, runSecondOrderCarried): the same products, the
    // history's share summed ahead of the input's, the results left
    // unflushed (audio threads run with flush-to-zero). A filter keeps its
    // history in the form of its step: an owner takes one of the two steps
    // for good. Audio thread.
    T processSampleCarried(T x, int channel, T supplyLevel, T* preFilter)
    {
        return transferSample<true>(x, channel, supplyLevel, preFilter);
    }

    qvxcAutoLut<kTableSize, 1, T, Q> m_lut; // saturation curve over fluxes [0, 8 x level)
    qvxcDiffint<T, Q> m_core;               // flux and last core output per channel, rate ratio, leak
    qvxcGenfilter<T, Q> m_bypassFilter;     // 20 Hz high pass, first order, bypass only
    qvxcGenfilter<T, Q> m_primaryFilter;    // primary high pass, first order
    qvxcGenfilter<T, Q> m_secondaryFilter;  // secondary low pass, second order
    T m_directContribution = T(0);          // sanitised direct contribution
    T m_supplyInfluence = T(0);             // how much the supply's sag scales the input
    bool m_bypass = true;                   // matching was 0 at the last prepare
    T m_level = T(0);                       // saturation level of the core, sample units
    T m_inverseLevel = T(1);                // 1 / m_level (1 when the level is 0)

private:
    // Both steps' arithmetic; Carried picks the filters' form.
    template <bool Carried>
    [[gnu::always_inline]] T transferSample(T x, int channel, T supplyLevel, T* preFilter)
    {
        auto firstOrder = [channel](qvxcGenfilter<T, Q>& f, T v) {
            if constexpr (Carried)
                return f.runFirstOrderCarried(v, channel);
            else
                return f.processFirstOrder(v, channel);
        };
        if (m_bypass)
            return firstOrder(m_bypassFilter, x);
        const T xs = x * (T(1) - (T(1) - supplyLevel) * m_supplyInfluence);
        const T h = firstOrder(m_primaryFilter, xs);
        const T flux = m_core.integrate(h, channel, m_core.m_leak);
        const T u = flux * m_core.m_inverseRatio; // flux at the 44100 Hz scale
        const T y = u > T(0) ? m_lut.lookup(u, 0) : -m_lut.lookup(-u, 0);
        // back to a voltage: the small-signal gain of the core path is 1 at every rate
        const T v = m_directContribution * h + m_core.differentiate(y, channel);
        *preFilter = v;
        if constexpr (Carried)
            return m_secondaryFilter.runSecondOrderCarried(v, channel);
        else
            return m_secondaryFilter.processSecondOrder(v, channel);
    }
};

extern template class qvxcTransformer<float, 0>;
extern template class qvxcTransformer<double, 1>;
