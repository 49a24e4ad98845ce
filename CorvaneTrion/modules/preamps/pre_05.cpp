#include "CorvaneTrion/modules/preamps/pre_05.h"

#include "primitives/qvxAudioPlugin/qvxRegisterCore.h"
#include "primitives/qvxAudioPlugin/qvxTemplateName.h"
#include "primitives/qvxAudioPlugin/qvxTweakBoard.h"
#include "primitives/qvxMessage/qvxLog.h"

namespace {

// The 7025 stages both share; Rk, Ck, Rg and the attenuation differ.
void writeStage(qvxcTubeParams& p, float rk, float ck, float rg, float attenuation)
{
    qvxcTubeTypes::loadTubeType(4, &p);
    p.character = 5;
    p.saggedSupplyFactor = 0.75f;
    p.supplyVolt = 375.0f;
    p.clipLimit = 1.0f;
    p.clipSoftness = 1.0f;
    p.cathodeResistor = rk;
    p.cathodeCapacitor = ck;
    p.plateLoad = 100.0f;
    p.gridResistor = rg;
    p.attenuationDb = attenuation;
}

}  // namespace

template <typename T, int Q>
pre_05<T, Q>::pre_05(qvxcGenericNative<T, Q>* engine) : qvxcGenericPreamp<T, Q, pre_05Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_05<T, Q>::writeDefaults()
{
    pre_05Preset& s = this->m_state;
    s.gain = 5.0f;
    writeStage(s.inputStage, 1.5f, 25.0f, 68.0f, -0.0f);   // stored with its sign bit set
    writeStage(s.triodeStage, 1.04f, 5.0f, 34.0f, 0.0f);
    s.tonestack.bass = 5.0f;
    s.tonestack.mid = 5.0f;
    s.tonestack.treble = 5.0f;
    s.tonestack.control4 = 0.0f;
    s.tonestack.modelId = 1;
    s.outputLevel = 0.0f;
    s.brightSwitch = QVX_SWITCH_ON;
}

template <typename T, int Q>
int32_t pre_05<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    const int32_t result = qvxcGenericPreamp<T, Q, pre_05Preset>::OnSetPreset(data, length);
    m_bright = this->m_state.brightSwitch == QVX_SWITCH_ON;
    return result;
}

template <typename T, int Q>
bool pre_05<T, Q>::setParameter(int32_t id, float value, int32_t, bool boolValue)
{
    pre_05Preset& s = this->m_state;
    const int32_t base = qvxPreampBaseId(id);
    if (qvxToneControl(s.tonestack, m_tonestack, base, value))
        return true;
    switch (base) {
    case 20:
        s.brightSwitch = boolValue ? QVX_SWITCH_ON : 0;
        m_bright = s.brightSwitch == QVX_SWITCH_ON;
        return true;
    case 28:
        s.outputLevel = value;
        m_outputGain = this->levelGain(s.outputLevel, 36.0f + 0.5f * this->lawKnob(s.gain));
        return true;
    case 106:
        m_gainPot.setPosition(T(this->storeRaw(s.gain, value)) * T(0.1f));
        qvxResendLevel(*this, 249, s.outputLevel);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool pre_05<T, Q>::getParameter(int32_t id, float* value, int32_t*, bool* boolValue)
{
    pre_05Preset& s = this->m_state;
    const int32_t base = qvxPreampBaseId(id);
    if (qvxToneReading(s.tonestack, base, value))
        return true;
    switch (base) {
    case 20: *boolValue = s.brightSwitch == QVX_SWITCH_ON; return true;
    case 28: *value = this->used(s.outputLevel); return true;
    case 106: *value = this->used(s.gain); return true;
    default: return false;
    }
}

template <typename T, int Q>
void pre_05<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_05", "OnPrepare"));
    pre_05Preset& s = this->m_state;
    this->setParameterFloat(249, this->used(s.outputLevel));
    m_tonestack.setup(this->rate(), &s.tonestack);   // the switch never reaches the stack
    m_inputStage.prepare(this->rate(), &s.inputStage);
    m_triodeStage.prepare(this->rate(), &s.triodeStage);
    m_gainPot.setup(this->rate(), T(1000000), T(1.2e-10f), T(this->used(s.gain)) * T(0.1f), T(-1), true, 0);
    m_bright = s.brightSwitch == QVX_SWITCH_ON;
}

template <typename T, int Q>
void pre_05<T, Q>::processChannel(T* x, int32_t count, int c)
{
    for (int32_t j = 0; j < count; ++j) {
        T v = m_inputStage.processSample(qvxFlushDenormal(x[j]), T(1), c);
        v = m_tonestack.processFilterChainSample(v, c) * T(0.15f);
        // Without the bright capacitor the pot is a plain divider and its
        // filter keeps its history.
        v = m_bright ? qvxFlushDenormal(m_gainPot.filterSample(v, c)) : v * m_gainPot.m_mix;
        v = m_triodeStage.processSample(v, T(1), c);
        x[j] = qvxFlushDenormal(v) * m_outputGain;
    }
}

template <typename T, int Q>
int32_t pre_05<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    pre_05Preset& s = this->m_state;
    board->addTubeStage(&s.inputStage, "Input stage", &m_inputStage, 0, 0);
    board->m_column++;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    board->m_column++;
    board->addTubeStage(&s.triodeStage, "Triode", &m_triodeStage, 0, 0);
    board->m_column++;
    return 1;
}

template class pre_05<float, 0>;
template class pre_05<double, 1>;

void pre_05_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_05", pre_05, 0);
}
