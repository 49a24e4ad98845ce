#include "dsp/circuit/qvxcTransformer.h"

#include <algorithm>
#include <cmath>

#include "base/core/qvxSampleUtil.h"
#include "base/message/qvxLog.h"

namespace
{
// Beyond a level of about 4.9e7 the first table step already exceeds the
// table's saturation limit, so the table holds zeros whatever the level; the
// cap keeps a runaway coefficient from making the range infinite.
constexpr long double kMaxLevel = 1e9L;
}

template <typename T, int Q>
void qvxcTransformer<T, Q>::loadDefaults(int matching, qvxcTransformerParams* out)
{
    out->matching = matching;
    out->primaryHighPass = 10.0f;
    out->secondaryLowPass = 12000.0f;
    out->directContribution = 0.05f;
    out->matchingCoefficient = -1.0f;
    out->fluxLeakage = 0.0003f;
}

template <typename T, int Q>
T qvxcTransformer<T, Q>::transfer(T x)
{
    const long double level = m_level;
    const long double inverseLevel = m_inverseLevel;
    return T(level * std::atan(static_cast<long double>(x) * inverseLevel));
}

template <typename T, int Q>
void qvxcTransformer<T, Q>::prepare(T sampleRate, const qvxcTransformerParams* params, bool boostLevel,
                                    float supplyInfluence)
{
    m_supplyInfluence = T(supplyInfluence);

    // A leak is the fraction of the flux lost per sample. Below 0 the core
    // would gain every sample (its table holds that runaway finite but
    // enormous); above 1 the decay turns negative, or NaN at any rate but
    // 44.1 kHz. Only a damaged record holds one.
    T leak = T(std::clamp(qvxSanitizedFloat(&params->fluxLeakage), 0.0f, 1.0f));
    if (leak == T(0))
        leak = T(0.0003f);
    m_core.prepare(sampleRate, T(10), T(20000));
    m_core.m_leak = T(std::pow(static_cast<long double>(T(1) - leak), 44100.0L / static_cast<long double>(sampleRate)));

    m_primaryFilter.setupHP(sampleRate, T(qvxSanitizedFloat(&params->primaryHighPass)), T(0.5f));
    m_secondaryFilter.setupLP(sampleRate, T(qvxSanitizedFloat(&params->secondaryLowPass)), T(1.5f));
    m_bypass = params->matching == 0;

    long double level;
    const float coefficient = qvxSanitizedFloat(&params->matchingCoefficient);
    if (coefficient > 0.0f)
    {
        QVX_LOG(QVX_LOG_VERBOSE, "Using new matching coefficient");
        level = 9000.0L * std::exp(6.0L * (static_cast<long double>(coefficient) - 0.5L));
    }
    else
    {
        QVX_LOG(QVX_LOG_VERBOSE, "Using old matching integer");
        level = 3000.0L * static_cast<long double>(params->matching);
    }
    if (boostLevel)
        level *= 20.0L;
    if (level > kMaxLevel)
        level = kMaxLevel;
    m_level = T(level);
    m_inverseLevel = level != 0.0L ? T(1.0L / level) : T(1);

    m_lut.fillTable(T(0), T(8) * m_level, this, 0);
    m_bypassFilter.setupHP(sampleRate, T(20), T(0.5f));
    // The high-passed input added beside the core, at most the tweak page's
    // 0.25; only a damaged record holds more (4e24 made an amplifier a gain
    // of 1e24) or a negative share.
    m_directContribution = T(std::clamp(qvxSanitizedFloat(&params->directContribution), 0.0f, 0.25f));
}

template class qvxcTransformer<float, 0>;
template class qvxcTransformer<double, 1>;
