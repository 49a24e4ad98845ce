/*
 * Runs a preamp whose four triode stages come from fourTriodePreamp. processChannel passes a
 * channel's block to channelLoop, which first sends the whole block through runTriodes in place,
 * then takes it sample by sample through the tone stack, voicing filters 8 to 11, the output
 * shaping and the output ramp. setupVoicing gives those four filters the values that belong to
 * this preamp.
 */
#include "CorvaneTrion/modules/preamps/pre_07.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
pre_07<T, Q>::pre_07(qvxcGenericNative<T, Q>* engine)
    : fourTriodePreamp<T, Q, pre_07Preset>(engine, "Tonestack (Orange)")
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_07<T, Q>::writeDefaults()
{
    this->writeFourTriodeDefaults(5);
}

template <typename T, int Q>
void pre_07<T, Q>::setupVoicing()
{
    const T r = this->rate();
    fourTriodeVoicing1to8(m_voicing, r);
    m_voicing[8].setupLSm(r, T(5000), T(-10), T(0.5));
    m_voicing[8].setGainDB(T(-1.75));
    m_voicing[9].setupLSm(r, T(225), T(11.5), T(0.5));
    // channelLoop runs filters 8 to 11 without asking which are in use, so the two idle places are
    // set flat.
    m_voicing[10].setupFlat(false);
    m_voicing[11].setupFlat(false);
}

template <typename T, int Q>
void pre_07<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_07", "OnPrepare"));
    this->prepareFourTriode();
}

template <typename T, int Q>
void pre_07<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void pre_07<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    this->runTriodes(x, count, c);
    qvxcGenfilter<T, Q>* f = m_voicing;
    for (int32_t j = 0; j < count; ++j) {
        T v = m_tonestack.processFilterChainSample(x[j], c);
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
        for (int k = 8; k < 12; ++k)
            v = f[k].runFirstOrderCarried(v, c);
        // m_mix scales what the output shaping receives, the ramp what it returns. j counts from
        // this run's start, so m_rampStart is added to find the place in the ramp.
        x[j] = m_io.shapeOutputSample(v * m_master.m_mix, c) * this->m_ramps.outputAt(this->m_rampStart + j);
    }
}

template class pre_07<float, 0>;
template class pre_07<double, 1>;

void pre_07_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_07", pre_07, 0);
}
