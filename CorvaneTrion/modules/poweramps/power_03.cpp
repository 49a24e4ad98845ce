/*
 * Sets up and runs a shared push-pull power section with presence in its feedback loop; the signal
 * path itself lives in the base class's m_power. What is decided here is the default record, how
 * drive becomes the input factor, the order of preparation and the compile-time variant. Drive
 * passes through applyDrive, which also has the output level worked out again. Each block is
 * bracketed by the section's beginBlock and endBlock.
 */
#include "CorvaneTrion/modules/poweramps/power_03.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_03<T, Q>::power_03(qvxcGenericNative<T, Q>* engine)
    : ltpPowerModule<T, Q, power_03Preset, &power_03Preset::drive>(engine, 40.0f, false)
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
        // The two inverter halves get the same values except here: the pointer comparison gives
        // the positive side 82 and the negative side 100.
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
void power_03<T, Q>::applyDrive(float drive)
{
    // Drive 0..10 becomes a factor of 0..1, so the default of 10 passes the input at full scale
    // and 5 halves it.
    this->m_power.m_inputFactor = T(qvxStoredInRange(drive, 0.0f, 10.0f)) * T(0.1f);
    this->reapplyOutputLevel();
}

template <typename T, int Q>
void power_03<T, Q>::OnPrepare()
{
    power_03Preset& s = this->m_state;
    this->setParameterFloat(power_03Ids::kDrive, qvxSanitizedFloat(s.drive));
    this->reapplyOutputLevel();
    this->prepareCircuit();
    this->preparePresence(T(4700), true);
    // The feedback is cleared after the circuit is prepared and before its gain is set, so the
    // loop starts afresh with the new settings.
    this->m_power.clearFeedback();
    this->m_power.setFeedbackGain(T(0.9f), T(2), true, s.feedback);
}

template <typename T, int Q>
void power_03<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void power_03<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The variant is a template argument, so its choices are settled at compile time and not
    // tested per sample.
    constexpr ltpVariant variant{.presence = true, .smoothedSupply = false, .quarterOutput = false};
    ltpPowerSection<T, Q>& power = this->m_power;
    power.beginBlock(count);
    // The word template is required because the type of power depends on T and Q; without it the <
    // would read as less-than. Both channels go through in one call, limited to two.
    power.template runWithPresence<variant>(buffers, count, std::min(channelCount, int32_t(2)), power.m_inputFollow,
                                            T(100));
    power.endBlock();
}

void power_03_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_03", power_03, 2);
}

template class power_03<float, 0>;
template class power_03<double, 1>;
