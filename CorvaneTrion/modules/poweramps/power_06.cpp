#include "CorvaneTrion/modules/poweramps/power_06.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_06<T, Q>::power_06(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, power_06Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_06<T, Q>::writeDefaults()
{
    power_06Preset& s = this->m_state;
    s.presence = 0.0f;
    s.drive = 7.0f;
    for (qvxcTubeParams* t : {&s.positiveInput, &s.negativeInput}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->saggedSupplyFactor = 0.75f;
        t->supplyVolt = 422.0f;
        t->cathodeResistor = 2.5f;
        t->plateLoad = t == &s.positiveInput ? 82.0f : 90.0f;
        t->gridResistor = 2.0f;
        t->attenuationDb = -6.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    qvxcTubeTypes::loadTubeType(15, &s.outputStage);
    s.outputStage.character = 4;
    s.outputStage.saggedSupplyFactor = 0.75f;
    s.outputStage.supplyVolt = 454.0f;
    s.outputStage.configuration = 2;
    s.outputStage.cathodeResistor = 0.0f;
    s.outputStage.attenuationDb = -8.0f;
    s.outputStage.cathodeUnbypassed = QVX_SWITCH_ON;
    s.outputStage.extraHeadroom = 8.0f;
    qvxcPowerSupply<float, 0>::loadTemplate(3, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 5.0f;
    s.outputLevel = 0.0f;
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
    s.feedback = 1.0f;
}

template <typename T, int Q>
void power_06<T, Q>::OnPrepare()
{
    power_06Preset& s = this->m_state;
    // A 1 MOhm log pot with 1 nF: its divider gain scales the input.
    m_driveNetwork.setupPot(this->getSampleRate(), T(qvxSanitizedFloat(s.drive)) * T(0.1f), true, 0);
    this->setParameterFloat(power_06Ids::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
    m_power.prepareStages(this->getSampleRate(), &s.positiveInput, &s.negativeInput, this->getSampleRate(),
                          &s.outputStage, this->getSampleRate());
    m_power.m_supply.prepare(this->getSampleRate(), &s.powerSupply);
    m_power.prepareTransformer(this->getSampleRate(), &s.transformer, s.outputStage);
    m_power.clearFeedback();
    m_power.m_presence.setup(this->getSampleRate(), T(25000), T(1e-7f),
                             T(qvxSanitizedFloat(s.presence)) * T(0.1f), T(4700), false, 1);
    m_power.m_presenceTravel = T(qvxSanitizedFloat(s.presence)) * T(0.1f);
    m_power.setFeedbackGain(T(0.9f), T(1.5f), true, s.feedback);
}

template <typename T, int Q>
void power_06<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void power_06<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    constexpr ltpVariant variant{.presence = true, .smoothedSupply = false, .quarterOutput = false};
    m_power.beginBlock(count);
    m_driveFollow.beginBlock(count);
    m_power.template runWithPresence<variant>(buffers, count, std::min(channelCount, int32_t(2)), m_driveFollow, T(100));
    m_driveFollow.endBlock();
    m_power.endBlock();
}

template <typename T, int Q>
bool power_06<T, Q>::setParameter(int32_t id, float f, int32_t, bool)
{
    power_06Preset& s = this->m_state;
    switch (id) {
    case power_06Ids::kDrive:
        m_driveNetwork.setPosition(T(this->storeRaw(s.drive, f)) * T(0.1f));
        return true;
    case power_06Ids::kOutputLevel:
    case power_06Ids::kOutputAdjust:
        m_power.m_outputGain = this->outputGain(this->storeRaw(s.outputLevel, f), 30.0f);
        return true;
    case power_06Ids::kPresence:
    case power_06Ids::kAmpPresence:
        m_power.m_presenceTravel = T(this->storeRaw(s.presence, f)) * T(0.1f);
        m_power.m_presence.setPosition(m_power.m_presenceTravel);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool power_06<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool*)
{
    const power_06Preset& s = this->m_state;
    switch (id) {
    case power_06Ids::kDrive:
        *f = qvxSanitizedFloat(s.drive);
        return true;
    case power_06Ids::kOutputLevel:
    case power_06Ids::kOutputAdjust:
        *f = qvxSanitizedFloat(s.outputLevel);
        return true;
    case power_06Ids::kPresence:
    case power_06Ids::kAmpPresence:
        *f = qvxSanitizedFloat(s.presence);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
int32_t power_06<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    power_06Preset& s = this->m_state;
    m_power.fillBoard(board, &s.positiveInput, &s.negativeInput, &s.outputStage, &s.powerSupply, &s.transformer,
                      &s.feedback, false);
    return 1;
}

void power_06_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_06", power_06, 2);
}

template class power_06<float, 0>;
template class power_06<double, 1>;
