#include "CorvaneTrion/modules/preamps/pre_08.h"

#include <algorithm>

#include "CorvaneTrion/modules/preamps/fourTriodePreamp.h"
#include "primitives/qvxAudioPlugin/qvxRegisterCore.h"
#include "primitives/qvxAudioPlugin/qvxTemplateName.h"
#include "primitives/qvxAudioPlugin/qvxTweakBoard.h"
#include "primitives/qvxMessage/qvxLog.h"

template <typename T, int Q>
pre_08<T, Q>::pre_08(qvxcGenericNative<T, Q>* engine) : qvxcGenericPreamp<T, Q, pre_08Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_08<T, Q>::writeDefaults()
{
    pre_08Preset& s = this->m_state;
    s.gain = 5.0f;
    fourTriodeWriteStages(s.inputStage, s.triodeStage1, s.triodeStage2, s.triodeStage3);
    s.tonestack.bass = 7.0f;
    s.tonestack.mid = 7.0f;
    s.tonestack.treble = 7.0f;
    s.tonestack.control4 = 5.0f;
    s.tonestack.modelId = 6;
    s.presence = 5.0f;
    fourTriodeWriteSignalIO(s.signalIO);
    s.outputLevel = 0.0f;
}

template <typename T, int Q>
bool pre_08<T, Q>::setParameter(int32_t id, float value, int32_t, bool)
{
    pre_08Preset& s = this->m_state;
    const int32_t base = qvxPreampBaseId(id);
    if (qvxToneControl(s.tonestack, m_tonestack, base, value))
        return true;
    switch (base) {
    case 28:
        s.outputLevel = value;
        m_outputGain = this->levelGain(s.outputLevel, 50.0f);
        return true;
    case 106:
        m_gainPot.setPosition(T(this->storeRaw(s.gain, value)) * T(0.1f));
        return true;
    case 199:
    case 247:
        s.presence = value;
        setupVoicing();
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool pre_08<T, Q>::getParameter(int32_t id, float* value, int32_t*, bool*)
{
    pre_08Preset& s = this->m_state;
    const int32_t base = qvxPreampBaseId(id);
    if (qvxToneReading(s.tonestack, base, value))
        return true;
    switch (base) {
    case 28: *value = this->used(s.outputLevel); return true;
    case 106: *value = this->used(s.gain); return true;
    case 199:
    case 247: *value = this->used(s.presence); return true;
    default: return false;
    }
}

template <typename T, int Q>
void pre_08<T, Q>::setupVoicing()
{
    const T r = this->rate();
    fourTriodeVoicing1to8(m_voicing, r);
    m_voicing[8].setupHSm(r, T(4000), T(14), T(0.5));
    m_voicing[8].setGainDB(T(8.8));
    m_voicing[9].setupLSm(r, T(2000), T(-2.8), T(0.5));
    m_voicing[10].setupLSm(r, T(320), T(11), T(0.5));
    m_voicing[11].setupLSm(r, T(60), T(3), T(0.5));
    // The knob moves a 3 nF shelf's resistance from 22k to 47k; computed in
    // single precision in both engines.
    const float p = this->used(this->m_state.presence) * 0.1f;
    const float gp = 6.0f * p - 10.0f;
    const float R = 22000.0f + 25000.0f * p;
    const float fp = 1.0f / (6.283185f * std::max(R, 1e-12f) * 3e-9f);
    m_presence.setupHSm(r, T(fp), T(gp), T(0.5));
}

template <typename T, int Q>
void pre_08<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_08", "OnPrepare"));
    pre_08Preset& s = this->m_state;
    m_io.setup(this->rate(), &s.signalIO);
    fourTriodeSetupPots(m_master, m_gainPot, this->rate(), this->used(s.gain));
    this->setParameterFloat(249, this->used(s.outputLevel));
    m_tonestack.setup(this->rate(), &s.tonestack);
    m_inputStage.prepare(this->rate(), &s.inputStage);
    m_triode1.prepare(this->rate(), &s.triodeStage1);
    m_triode2.prepare(this->rate(), &s.triodeStage2);
    m_triode3.prepare(this->rate(), &s.triodeStage3);
    setupVoicing();
    this->setParameterFloat(249, this->used(s.outputLevel));
    this->setParameterFloat(244, this->used(s.tonestack.bass));
    this->setParameterFloat(245, this->used(s.tonestack.mid));
    this->setParameterFloat(246, this->used(s.tonestack.treble));
    this->setParameterFloat(106, this->used(s.gain));
    this->setParameterFloat(247, this->used(s.presence));
}

template <typename T, int Q>
void pre_08<T, Q>::processChannel(T* x, int32_t count, int c)
{
    // Stage by stage over the block, in place: the chain feeds nothing back,
    // so every sample meets exactly the steps of one pass through the whole
    // chain, while each short loop lets the processor overlap neighbouring
    // samples (about a third faster than one pass per sample).
    qvxcGenfilter<T, Q>* f = m_voicing;
    for (int32_t j = 0; j < count; ++j)
        x[j] = m_inputStage.processSample(qvxFlushDenormal(m_io.shapeSample(x[j], c)), T(1), c);
    for (int32_t j = 0; j < count; ++j)
        x[j] = m_gainPot.filterSample(f[2].processFirstOrder(f[1].processFirstOrder(f[0].processFirstOrder(x[j], c), c), c), c);
    for (int32_t j = 0; j < count; ++j)
        x[j] = f[3].processFirstOrder(fourTriodeInterstage(m_triode1.processSample(x[j], T(1), c)), c);
    for (int32_t j = 0; j < count; ++j)
        x[j] = f[5].processFirstOrder(f[4].processFirstOrder(m_triode2.processSample(x[j], T(1), c), c), c);
    for (int32_t j = 0; j < count; ++j)
        x[j] = f[7].processFirstOrder(f[6].processFirstOrder(m_triode3.processSample(x[j], T(1), c), c), c);
    for (int32_t j = 0; j < count; ++j) {
        T v = m_tonestack.processFilterChainSample(x[j], c) * T(0.15f);
        for (int k = 8; k < 12; ++k)
            v = f[k].processFirstOrder(v, c);
        v = qvxFlushDenormal(m_presence.processFirstOrder(v, c) * m_master.m_mix);
        x[j] = m_io.shapeOutputSample(v, c) * m_outputGain;
    }
}

template <typename T, int Q>
int32_t pre_08<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    pre_08Preset& s = this->m_state;
    board->addTubeStage(&s.inputStage, "Input stage", &m_inputStage, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeStage1, "Triode", &m_triode1, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeStage2, "Triode", &m_triode2, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeStage3, "Triode", &m_triode3, 0, 0);
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    board->addTonestack(&s.tonestack, "Tonestack (Red)", 0, -1, -1);
    board->m_column++;
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

template class pre_08<float, 0>;
template class pre_08<double, 1>;

void pre_08_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_08", pre_08, 0);
}
