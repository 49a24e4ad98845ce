/*
 * Fills, prepares and runs one power section whose circuit lives in the base's m_power; what is
 * added here is the drive pot in front of it. OnPrepare turns the stored preset into pot, circuit,
 * presence and feedback settings. Each block then goes from process to processLoop, which hands
 * m_driveFollow to m_power as the moving input factor. A drive change only moves the pot, and the
 * follower carries it into the blocks.
 */
#include "CorvaneTrion/modules/poweramps/power_06.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
power_06<T, Q>::power_06(qvxcGenericNative<T, Q>* engine)
    : ltpPowerModule<T, Q, power_06Preset, &power_06Preset::drive>(engine, 30.0f, false)
{
    // Made from this constructor because a virtual call in a base's constructor would not yet
    // reach the overrides of this class.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_06<T, Q>::writeDefaults()
{
    power_06Preset& s = this->m_state;
    s.presence = 0.0f;
    s.drive = 7.0f;
    for (qvxcTubeParams* t : {&s.positiveInput, &s.negativeInput}) {
        // The type is loaded first, so the values below stand over whatever it fills in.
        qvxcTubeTypes::loadTubeType(1, t);
        t->saggedSupplyFactor = 0.75f;
        t->supplyVolt = 422.0f;
        t->cathodeResistor = 2.5f;
        // The address tells the halves apart; plate load is the only value in which they differ.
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

// The drive pot leaves the output level as it is.
template <typename T, int Q>
void power_06<T, Q>::applyDrive(float drive)
{
    // Drive 7 gives position 0.7. OnPrepare uses the same factor, so a knob move and a fresh
    // prepare agree.
    m_driveNetwork.setPosition(T(drive) * T(0.1f));
}

template <typename T, int Q>
void power_06<T, Q>::OnPrepare()
{
    power_06Preset& s = this->m_state;
    // A 1 MOhm log pot with 1 nF: its divider gain scales the input.
    m_driveNetwork.setupPot(this->getSampleRate(), T(qvxSanitizedFloat(s.drive)) * T(0.1f), true, 0);
    this->reapplyOutputLevel();
    this->prepareCircuit();
    this->m_power.clearFeedback();
    this->preparePresence(T(25000), false);
    this->m_power.setFeedbackGain(T(0.9f), T(1.5f), true, s.feedback);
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
    ltpPowerSection<T, Q>& power = this->m_power;
    power.beginBlock(count);
    m_driveFollow.beginBlock(count);
    // Channels past the second are not passed on.
    power.template runWithPresence<variant>(buffers, count, std::min(channelCount, int32_t(2)), m_driveFollow, T(100));
    m_driveFollow.endBlock();
    power.endBlock();
}

void power_06_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_06", power_06, 2);
}

template class power_06<float, 0>;
template class power_06<double, 1>;
