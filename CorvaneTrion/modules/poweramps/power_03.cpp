#include "CorvaneTrion/modules/poweramps/power_03.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_03<T, Q>::power_03(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, power_03Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_03<T, Q>::writeDefaults()
{
    power_03Preset& s = this->m_state;
    s.drive = 10.0f;
    for (qvxcTubeParams* t : {&s.positiveInput, &s.negativeInput}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->saggedSupplyFactor = 0.75f;
        t->supplyVolt = 380.0f;
        t->clipSoftness = 1.0f;
        t->cathodeResistor = 1.0f;
        t->cathodeCapacitor = 0.0f;
        t->plateLoad = t == &s.positiveInput ? 82.0f : 100.0f;
        t->gridResistor = 27.0f;
        t->attenuationDb = 0.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    qvxcTubeTypes::loadTubeType(13, &s.outputStage);
    s.outputStage.character = 5;
    s.outputStage.saggedSupplyFactor = 0.75f;
    s.outputStage.supplyVolt = 440.0f;
    s.outputStage.configuration = 2;
    qvxcPowerSupply<float, 0>::loadTemplate(2, &s.powerSupply);
    s.presence = 5.0f;
    s.outputLevel = 0.0f;
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
    s.feedback = 1.0f;
}

template <typename T, int Q>
void power_03<T, Q>::OnPrepare()
{
    power_03Preset& s = this->m_state;
    this->setParameterFloat(power_03Ids::kDrive, qvxSanitizedFloat(s.drive));
    this->setParameterFloat(power_03Ids::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
    m_power.prepareStages(this->getSampleRate(), &s.positiveInput, &s.negativeInput, this->getSampleRate(),
                          &s.outputStage, this->getSampleRate());
    m_power.m_supply.prepare(this->getSampleRate(), &s.powerSupply);
    m_power.prepareTransformer(this->getSampleRate(), &s.transformer, s.outputStage);
    m_power.m_presence.setup(this->getSampleRate(), T(4700), T(1e-7f), T(qvxSanitizedFloat(s.presence)) * T(0.1f),
                             T(4700), true, 1);
    m_power.m_presenceTravel = T(qvxSanitizedFloat(s.presence)) * T(0.1f);
    m_power.clearFeedback();
    m_power.setFeedbackGain(T(0.9f), T(2), true, s.feedback);
}

template <typename T, int Q>
void power_03<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void power_03<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    constexpr ltpVariant variant{.presence = true, .smoothedSupply = false, .quarterOutput = false};
    m_power.beginBlock(count);
    m_power.template runWithPresence<variant>(buffers, count, std::min(channelCount, int32_t(2)), m_power.m_inputFollow, T(100));
    m_power.endBlock();
}

template <typename T, int Q>
bool power_03<T, Q>::setParameter(int32_t id, float f, int32_t, bool)
{
    power_03Preset& s = this->m_state;
    switch (id) {
    case power_03Ids::kDrive:
        m_power.m_inputFactor = T(qvxStoredInRange(this->storeRaw(s.drive, f), 0.0f, 10.0f)) * T(0.1f);
        this->setParameterFloat(power_03Ids::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
        return true;
    case power_03Ids::kOutputLevel:
    case power_03Ids::kOutputAdjust:
        m_power.m_outputGain = this->outputGain(this->storeRaw(s.outputLevel, f), 40.0f);
        return true;
    case power_03Ids::kPresence:
    case power_03Ids::kAmpPresence:
        m_power.m_presenceTravel = T(this->storeRaw(s.presence, f)) * T(0.1f);
        m_power.m_presence.setPosition(m_power.m_presenceTravel);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool power_03<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool*)
{
    const power_03Preset& s = this->m_state;
    switch (id) {
    case power_03Ids::kDrive:
        *f = qvxSanitizedFloat(s.drive);
        return true;
    case power_03Ids::kOutputLevel:
    case power_03Ids::kOutputAdjust:
        *f = qvxSanitizedFloat(s.outputLevel);
        return true;
    case power_03Ids::kPresence:
    case power_03Ids::kAmpPresence:
        *f = qvxSanitizedFloat(s.presence);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
int32_t power_03<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    power_03Preset& s = this->m_state;
    m_power.fillBoard(board, &s.positiveInput, &s.negativeInput, &s.outputStage, &s.powerSupply, &s.transformer,
                      &s.feedback, false);
    return 1;
}

void power_03_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_03", power_03, 2);
}

template class power_03<float, 0>;
template class power_03<double, 1>;
