/*
 * Turns a stored record of an input level and two sets of three shaping filters into designed
 * filters plus compact lists of those switched on. loadDefaults fills such a record, and setup
 * stores the sample rate and hands over to applyParams, which designs the filters at that stored
 * rate. A later parameter change can therefore go through applyParams alone.
 */
#include "dsp/circuit/qvxcSignalIO.h"
#include "base/core/qvxRecordIO.h"

#include <algorithm>
#include <cmath>

#include "base/core/qvxSampleUtil.h"

namespace
{

struct SectionDefault
{
    float frequency;
    float q;
    int32_t type;
};

// Low shelf, peaking equaliser, high shelf on either side; 0 dB everywhere.
constexpr SectionDefault kInputDefaults[3] = {{160.0f, 0.5f, 2}, {550.0f, 0.4f, 1}, {4250.0f, 0.5f, 3}};
constexpr SectionDefault kOutputDefaults[3] = {{50.0f, 0.5f, 2}, {750.0f, 0.4f, 1}, {4250.0f, 0.5f, 3}};

void writeDefault(qvxcGenfilterSettings* settings, const SectionDefault& d)
{
    settings->frequency = d.frequency;
    settings->bandGainDb = 0.0f;
    settings->q = d.q;
    settings->gainDb = 0.0f;
    settings->type = d.type;
}
}

template <typename T, int Q>
void qvxcSignalIO<T, Q>::loadDefaults(qvxcSignalIOParams* out)
{
    // -20 dB by the program's decibel rule, exp(-20 / 8.656).
    out->nominalInputLevel = static_cast<float>(std::exp(-2.3105359077453613));
    for (int k = 0; k < 3; ++k)
    {
        writeDefault(&out->inputShaping[k], kInputDefaults[k]);
        writeDefault(&out->outputShaping[k], kOutputDefaults[k]);
        out->inputShapingOn[k] = 0;
        out->outputShapingOn[k] = 0;
    }
}

template <typename T, int Q>
void qvxcSignalIO<T, Q>::setup(T sampleRate, const qvxcSignalIOParams* params)
{
    m_sampleRate = static_cast<float>(sampleRate);
    applyParams(params);
}

template <typename T, int Q>
void qvxcSignalIO<T, Q>::applyParams(const qvxcSignalIOParams* params)
{
    // Within the tweak page's 10 V: only a damaged record holds more (2e37
    // made a preamp a gain of 1e37) or a negative level.
    m_inputLevel = T(std::clamp(qvxSanitizedFloat(&params->nominalInputLevel), 0.0f, 10.0f));
    // Both lengths restart at zero, so a repeated call rebuilds the chains instead of appending
    // past their earlier entries.
    m_inputChainLength = 0;
    m_outputChainLength = 0;
    for (int k = 0; k < 3; ++k)
    {
        // The rate goes in before applySettings, which is passed only the section's settings.
        // Sections that are switched off are set up too.
        m_inputFilters[k].m_sampleRate = T(m_sampleRate);
        m_inputFilters[k].applySettings(&params->inputShaping[k]);
        m_outputFilters[k].m_sampleRate = T(m_sampleRate);
        m_outputFilters[k].applySettings(&params->outputShaping[k]);
        m_inputOn[k] = params->inputShapingOn[k] == QVX_SWITCH_ON;
        m_outputOn[k] = params->outputShapingOn[k] == QVX_SWITCH_ON;
        // Indices are packed in ascending order: switches on, off, on give a chain of 0, 2 and
        // length 2.
        if (m_inputOn[k])
            m_inputChain[m_inputChainLength++] = k;
        if (m_outputOn[k])
            m_outputChain[m_outputChainLength++] = k;
    }
}

template class qvxcSignalIO<float, 0>;
template class qvxcSignalIO<double, 1>;
