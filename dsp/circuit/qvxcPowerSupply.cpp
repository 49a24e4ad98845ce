#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcPowerSupply.h"

#include <algorithm>
#include <cstring>

#include "base/core/qvxSampleUtil.h"

namespace
{

struct SupplyTemplate
{
    float drain;
    float chargeSpeed;
};

// "Ideal power supply", "Tube sagging", "Tube stiff", "Diode sagging",
// "Diode stiff", "Transparent".
constexpr SupplyTemplate kTemplates[6] = {
    {0.0f, 1.0f}, {0.025f, 0.0002f}, {0.01f, 0.0002f}, {0.04f, 0.0008f}, {0.02f, 0.0008f}, {0.001f, 0.0008f},
};
}

template <typename T, int Q>
qvxcPowerSupply<T, Q>::qvxcPowerSupply()
    : m_prepared(false), m_drainCoef(T(0)), m_chargeCoef(T(0))
{
    std::memset(&m_params, 0, sizeof(m_params));
    std::fill(&m_sags[0][0], &m_sags[0][0] + 8, T(1));
    std::fill(&m_taps[0][0], &m_taps[0][0] + 8, T(0));
}

template <typename T, int Q>
void qvxcPowerSupply<T, Q>::loadTemplate(int index, qvxcPowerSupplyParams* out)
{
    out->templateIndex = index;
    out->reserved4 = 0;
    out->filterTapCapacitorUf = 15.0f;
    out->influence = 0.1f;
    out->influenceSet = QVX_SWITCH_ON;
    if (index >= 0 && index < 6)
    {
        out->drain = kTemplates[index].drain;
        out->chargeSpeed = kTemplates[index].chargeSpeed;
    }
}

template <typename T, int Q>
void qvxcPowerSupply<T, Q>::prepare(T sampleRate, qvxcPowerSupplyParams* params)
{
    std::memcpy(&m_params, params, sizeof(m_params));
    if (qvxSanitizedFloat(&params->filterTapCapacitorUf) < 1.0f)
        params->filterTapCapacitorUf = 15.0f;

    m_chargeCoef = T(qvxSanitizedFloat(&m_params.chargeSpeed)) * T(44100) / sampleRate;
    m_drainCoef = T(qvxSanitizedFloat(&m_params.drain)) * m_chargeCoef;
    if (m_params.templateIndex == 0)
    {
        m_chargeCoef = T(1);
        m_drainCoef = T(0);
    }

    // Each tap is an RC section of 10 kOhm and C microfarad (62831.85 is
    // 2 pi x 10000): 15 uF gives about 1.06 Hz.
    const T capacitor = T(qvxSanitizedFloat(&params->filterTapCapacitorUf));
    const T fc = T(1) / (std::max(capacitor * T(0.000001f), T(1e-12f)) * T(62831.8515625f));

    m_loadFilters[0].setupLP(sampleRate, std::min(T(15), T(0.49f) * sampleRate), T(0.5f));
    m_loadFilters[1].setupLP(sampleRate, T(50), T(0.5f));
    // The supply starts charged and at rest, as silence leaves it: no sag,
    // and each RC section holding none. Started empty, the taps would climb
    // through their ~1 Hz sections after every preparation and the stages they
    // feed would swing at a few hertz before the first note.
    for (qvxcGenfilter<T, Q>& tapFilter : m_tapFilters)
        tapFilter.setupLP(sampleRate, fc, T(0.7f));
    rest();
    m_prepared = true;
}

template <typename T, int Q>
void qvxcPowerSupply<T, Q>::rest()
{
    for (qvxcGenfilter<T, Q>& tapFilter : m_tapFilters)
        tapFilter.clearHistory();
    std::fill(&m_sags[0][0], &m_sags[0][0] + 8, T(0));
    std::fill(&m_taps[0][0], &m_taps[0][0] + 8, T(1));
    for (qvxcGenfilter<T, Q>& loadFilter : m_loadFilters)
        loadFilter.clearHistory();
}

template <typename T, int Q>
void qvxcPowerSupply<T, Q>::empty()
{
    // all sag, and each RC section holding it (its gain at 0 Hz is 1): an
    // input and output of 1 in the history, as the sections carry it
    std::fill(&m_sags[0][0], &m_sags[0][0] + 8, T(1));
    std::fill(&m_taps[0][0], &m_taps[0][0] + 8, T(0));
    for (qvxcGenfilter<T, Q>& tapFilter : m_tapFilters)
        for (int c = 0; c < 2; ++c)
            tapFilter.m_proc.carry[c] = tapFilter.m_foB1 * T(1) + tapFilter.m_foA1 * T(1);
}

template <typename T, int Q>
T qvxcPowerSupply<T, Q>::getLevel()
{
    return m_taps[0][0];
}

template <typename T, int Q>
float qvxcPowerSupply<T, Q>::getSaggedSupplyFactor()
{
    if (m_params.templateIndex == 0)
        return 1.0f;
    if (m_params.influenceSet != QVX_SWITCH_ON)
        return 0.75f;
    return 1.0f - 0.5f * qvxSanitizedFloat(&m_params.influence);
}

template <typename T, int Q>
float qvxcPowerSupply<T, Q>::getInfluence()
{
    if (m_params.templateIndex == 0)
        return 0.0f;
    if (m_params.influenceSet != QVX_SWITCH_ON)
        return 0.25f;
    return qvxSanitizedFloat(&m_params.influence);
}

template class Xi_qvxcPowerSupply<float, 0>;
template class Xi_qvxcPowerSupply<double, 1>;
template class qvxcPowerSupply<float, 0>;
template class qvxcPowerSupply<double, 1>;
