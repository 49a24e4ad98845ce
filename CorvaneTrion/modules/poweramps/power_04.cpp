/*
 * Runs the shared power section without a presence network, one channel after the other. The
 * default record, the drive law, the feedback settings and the variant are chosen here, while the
 * tubes, supply and transformer are held and run through the base class. A drive change sets the
 * section's input factor and then has the output level worked out again. OnPrepare settles the
 * gains first, then the circuit, then the feedback.
 */
#include "CorvaneTrion/modules/poweramps/power_04.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_04<T, Q>::power_04(qvxcGenericNative<T, Q>* engine)
    : ltpPowerModule<T, Q, power_04Preset, &power_04Preset::drive>(engine, 36.0f, false)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_04<T, Q>::writeDefaults()
{
    power_04Preset& s = this->m_state;
    s.drive = 5.0f;
    for (qvxcTubeParams* t : {&s.positiveInput, &s.negativeInput}) {
        qvxcTubeTypes::loadTubeType(5, t);
        // These lines adjust the type just loaded and must stay after the load. Both halves get
        // the same plate load, 47, so no side needs a case of its own.
        t->saggedSupplyFactor = 0.75f;
        t->supplyVolt = 430.0f;
        t->clipSoftness = 1.0f;
        t->cathodeResistor = 0.9f;
        t->plateLoad = 47.0f;
        t->gridResistor = 1.0f;
        t->attenuationDb = 0.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    qvxcTubeTypes::loadTubeType(10, &s.outputStage);
    s.outputStage.character = 5;
    s.outputStage.saggedSupplyFactor = 0.75f;
    s.outputStage.supplyVolt = 470.0f;
    s.outputStage.biasClass = 0.67f;
    s.outputStage.configuration = 2;
    s.outputLevel = 0.0f;
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
    qvxcPowerSupply<float, 0>::loadTemplate(2, &s.powerSupply);
    s.feedback = 1.0f;
}

template <typename T, int Q>
void power_04<T, Q>::applyDrive(float drive)
{
    // Brought into 0..10 before scaling, so the factor stays within 0..1; the default drive of 5
    // gives 0.5.
    this->m_power.m_inputFactor = T(qvxStoredInRange(drive, 0.0f, 10.0f)) * T(0.1f);
    this->reapplyOutputLevel();
}

template <typename T, int Q>
void power_04<T, Q>::OnPrepare()
{
    power_04Preset& s = this->m_state;
    this->reapplyOutputLevel();
    // Goes through the setter so that the factor is derived from the stored drive just as when a
    // user moves the control.
    this->setParameterFloat(power_04Ids::kDrive, qvxSanitizedFloat(s.drive));
    this->prepareCircuit();
    this->m_power.clearFeedback();
    this->m_power.setFeedbackGain(T(0.45f), T(1), false, s.feedback);
}

template <typename T, int Q>
void power_04<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void power_04<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // With presence off, OnPrepare has no presence network to prepare; turning it on here would
    // also call for that step there.
    constexpr ltpVariant variant{.presence = false, .smoothedSupply = false, .quarterOutput = false};
    ltpPowerSection<T, Q>& power = this->m_power;
    power.beginBlock(count);
    // Without presence the section is run per channel, inside a single beginBlock and endBlock
    // pair, so the input ramp is opened once for both. Channels beyond the second are left
    // untouched.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c)
        power.template run<variant>(buffers[c].data(), count, c, power.m_inputFollow, T(200));
    power.endBlock();
}

void power_04_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_04", power_04, 2);
}

template class power_04<float, 0>;
template class power_04<double, 1>;
