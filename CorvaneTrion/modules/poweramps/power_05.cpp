#include "CorvaneTrion/modules/poweramps/power_05.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_05<T, Q>::power_05(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, power_05Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_05<T, Q>::writeDefaults()
{
    power_05Preset& s = this->m_state;
    s.master = 5.0f;
    for (qvxcTubeParams* t : {&s.positiveInput, &s.negativeInput}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->saggedSupplyFactor = 0.25f;
        t->supplyVolt = 340.0f;
        t->clipSoftness = 1.0f;
        t->cathodeResistor = 2.0f;
        t->plateLoad = 100.0f;
        t->gridResistor = 2.0f;
        t->attenuationDb = -3.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    qvxcTubeTypes::loadTubeType(15, &s.outputStage);
    s.outputStage.character = 5;
    s.outputStage.supplyVolt = 350.0f;
    s.outputStage.configuration = 2;
    s.outputStage.cathodeResistor = 0.0f;
    s.outputStage.gridResistor = 2.0f;
    s.outputStage.cathodeUnbypassed = QVX_SWITCH_ON;
    s.outputLevel = 0.0f;
    // The presence at +716 lies in a block the defaults skip: a reset keeps it.
    qvxcPowerSupply<float, 0>::loadTemplate(5, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 25.0f;
    qvxcTransformer<float, 0>::loadDefaults(3, &s.transformer);
    s.feedback = 1.0f;
}

template <typename T, int Q>
void power_05<T, Q>::OnPrepare()
{
    power_05Preset& s = this->m_state;
    m_power.prepareStages(this->getSampleRate(), &s.positiveInput, &s.negativeInput, this->getSampleRate(),
                          &s.outputStage, this->getSampleRate());
    m_power.m_supply.prepare(this->getSampleRate(), &s.powerSupply);
    m_power.prepareTransformer(this->getSampleRate(), &s.transformer, s.outputStage);
    this->setParameterFloat(power_05Ids::kMaster, qvxSanitizedFloat(s.master));
    m_power.clearFeedback();
    m_power.setFeedbackGain(T(0.9f), T(2), false, s.feedback);
    m_power.m_presence.setup(this->getSampleRate(), T(25000), T(1e-7f),
                             T(qvxSanitizedFloat(s.presence)) * T(0.1f), T(4700), false, 1);
    m_power.m_presenceTravel = T(qvxSanitizedFloat(s.presence)) * T(0.1f);
}

template <typename T, int Q>
void power_05<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void power_05<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    constexpr ltpVariant variant{.presence = true, .smoothedSupply = true, .quarterOutput = true};
    m_power.beginBlock(count);
    m_power.template runWithPresence<variant>(buffers, count, std::min(channelCount, int32_t(2)), m_power.m_inputFollow, T(4));
    m_power.endBlock();
}

template <typename T, int Q>
bool power_05<T, Q>::setParameter(int32_t id, float f, int32_t, bool)
{
    power_05Preset& s = this->m_state;
    switch (id) {
    case power_05Ids::kMaster:
        m_power.m_inputFactor = T(qvxStoredInRange(this->storeRaw(s.master, f), 0.0f, 10.0f));
        this->setParameterFloat(power_05Ids::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
        return true;
    case power_05Ids::kOutputLevel:
    case power_05Ids::kOutputAdjust:
        m_power.m_outputGain = this->outputGain(this->storeRaw(s.outputLevel, f), 39.0f);
        return true;
    case power_05Ids::kPresence:
    case power_05Ids::kAmpPresence:
        m_power.m_presenceTravel = T(this->storeRaw(s.presence, f)) * T(0.1f);
        m_power.m_presence.setPosition(m_power.m_presenceTravel);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool power_05<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool*)
{
    const power_05Preset& s = this->m_state;
    switch (id) {
    case power_05Ids::kMaster:
        *f = qvxSanitizedFloat(s.master);
        return true;
    case power_05Ids::kOutputLevel:
    case power_05Ids::kOutputAdjust:
        *f = qvxSanitizedFloat(s.outputLevel);
        return true;
    case power_05Ids::kPresence:
    case power_05Ids::kAmpPresence:
        *f = qvxSanitizedFloat(s.presence);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
int32_t power_05<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    power_05Preset& s = this->m_state;
    m_power.fillBoard(board, &s.positiveInput, &s.negativeInput, &s.outputStage, &s.powerSupply, &s.transformer,
                      &s.feedback, true);
    return 1;
}

void power_05_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_05", power_05, 2);
}

template class power_05<float, 0>;
template class power_05<double, 1>;
