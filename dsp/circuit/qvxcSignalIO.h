// First and last step of a modelled amplifier: the input is scaled to the
// circuit's nominal level (the volts a full-scale sample stands for) and
// shaped by up to three equaliser sections; the output is shaped by three
// more. Each section is switched on or off on its own.
#pragma once

#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcGenfilter.h"

// Kept in module state records; the tweak page edits it in place. Only
// 32-bit words, so the natural layout is the stored one (and members stay
// aligned inside their owners).
struct qvxcSignalIOParams
{
    float nominalInputLevel;                 // factor applied to every input sample
    qvxcGenfilterSettings inputShaping[3];   // input sections 1..3
    qvxcGenfilterSettings outputShaping[3];  // output sections 1..3
    int32_t inputShapingOn[3];               // 2006 switches an input section on
    int32_t outputShapingOn[3];              // 2006 switches an output section on
};
QVX_RECORD_SIZE(qvxcSignalIOParams, 244);

class Xi_qvxcSignalIO
{
public:
    virtual ~Xi_qvxcSignalIO() = default;
    virtual void applyParams(const qvxcSignalIOParams* params) = 0;
};

template <typename T, int Q>
class qvxcSignalIO : public Xi_qvxcSignalIO
{
public:
    qvxcSignalIO() = default;
    ~qvxcSignalIO() override = default;

    // Fills the defaults (-20 dB nominal level, every section off); the last
    // four words of each section's settings are left as they are.
    static void loadDefaults(qvxcSignalIOParams* out);

    // Prepare step: rate stored (as a float, also in the double stage), then
    // the record applied.
    void setup(T sampleRate, const qvxcSignalIOParams* params);

    void applyParams(const qvxcSignalIOParams* params) override;

    // One input sample of a channel through the nominal level and the input
    // sections; audio thread. Both steps store unflushed (audio threads flush
    // denormals themselves); owners keep the NaN rule once per block.
    T shapeSample(T x, int channel)
    {
        T y = x * m_inputLevel;
        for (int32_t i = 0; i < m_inputChainLength; ++i)
            y = m_inputFilters[m_inputChain[i]].runSecondOrderCarried(y, channel);
        return y;
    }

    // One output sample of a channel through the output sections; audio thread.
    T shapeOutputSample(T x, int channel)
    {
        T y = x;
        for (int32_t i = 0; i < m_outputChainLength; ++i)
            y = m_outputFilters[m_outputChain[i]].runSecondOrderCarried(y, channel);
        return y;
    }

    T m_inputLevel = T(0);                    // sanitised nominal input level
    qvxcGenfilter<T, Q> m_inputFilters[3];
    qvxcGenfilter<T, Q> m_outputFilters[3];
    bool m_inputOn[3] = {false, false, false};
    bool m_outputOn[3] = {false, false, false};
    // The switched-on sections in order, as applyParams found them: a step
    // walks only those, where testing every switch per sample cost more than
    // the sections it ran (every section is off in most amplifiers).
    int32_t m_inputChain[3] = {};
    int32_t m_inputChainLength = 0;
    int32_t m_outputChain[3] = {};
    int32_t m_outputChainLength = 0;
    float m_sampleRate = 44100.0f;            // float in both stages
};

extern template class qvxcSignalIO<float, 0>;
extern template class qvxcSignalIO<double, 1>;
