/*
 * Runs the shared power section with a master volume as its input control and with presence, the
 * smoothed supply and the quarter output switched on in the variant. The base class is given the
 * master field where its siblings give drive, so applyDrive receives the master value here.
 * Preparation builds the circuit first, then applies the master, the feedback and last the
 * presence. Blocks then run through one call that covers both channels.
 */
#include "CorvaneTrion/modules/poweramps/power_05.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_05<T, Q>::power_05(qvxcGenericNative<T, Q>* engine)
    : ltpPowerModule<T, Q, power_05Preset, &power_05Preset::master>(engine, 39.0f, true)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_05<T, Q>::writeDefaults()
{
    power_05Preset& s = this->m_state;
    s.master = 5.0f;
    for (qvxcTubeParams* t : {&s.positiveInput, &s.negativeInput}) {
        // Loaded first, then adjusted: fields not named below, such as the cathode capacitor, keep
        // whatever the tube type gives them.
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
    // Replaces the template's own value, so it has to follow loadTemplate.
    s.powerSupply.filterTapCapacitorUf = 25.0f;
    qvxcTransformer<float, 0>::loadDefaults(3, &s.transformer);
    s.feedback = 1.0f;
}

template <typename T, int Q>
void power_05<T, Q>::applyDrive(float master)
{
    // Unlike a drive scaled to 0..1, the master goes in as it stands: the default of 5 gives a
    // factor of 5, and the range ends at 10.
    this->m_power.m_inputFactor = T(qvxStoredInRange(master, 0.0f, 10.0f));
    this->reapplyOutputLevel();
}

template <typename T, int Q>
void power_05<T, Q>::OnPrepare()
{
    power_05Preset& s = this->m_state;
    this->prepareCircuit();
    this->setParameterFloat(power_05Ids::kMaster, qvxSanitizedFloat(s.master));
    this->m_power.clearFeedback();
    this->m_power.setFeedbackGain(T(0.9f), T(2), false, s.feedback);
    // Uses the presence already in the record, which a reset to defaults does not change.
    this->preparePresence(T(25000), false);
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
    ltpPowerSection<T, Q>& power = this->m_power;
    // Opens the ramp that m_inputFollow supplies to the call below; endBlock closes it once both
    // channels are done.
    power.beginBlock(count);
    power.template runWithPresence<variant>(buffers, count, std::min(channelCount, int32_t(2)), power.m_inputFollow,
                                            T(4));
    power.endBlock();
}

void power_05_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_05", power_05, 2);
}

template class power_05<float, 0>;
template class power_05<double, 1>;
