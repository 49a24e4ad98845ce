/*
 * Drives a push-pull output stage from a single triode and passes the result through a
 * transformer, sample by sample for up to two channels. OnPrepare readies the supply first, since
 * the tubes and the transformer take values from it, and sends the stored output level last. That
 * level has one path: the row in bindingTable names its word in the record and levelChanged, which
 * derives m_outputGain. process opens and closes m_outputFollow around the sample loop, so that
 * run can read a gain for each sample.
 */
#include "CorvaneTrion/modules/poweramps/power_tolvikRostan.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"

template <typename T, int Q>
power_tolvikRostan<T, Q>::power_tolvikRostan(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, tolvikRostanPreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void power_tolvikRostan<T, Q>::writeDefaults()
{
    // The writer gets the live record, not a copy, so whatever it sets for the rest of the
    // amplifier is set here too. The input level must follow it, or the writer's own value could
    // stand.
    tolvikRostanWriteDefaults(this->m_state);
    // the power section expects the preamp's level, not a guitar's
    this->m_state.signalIO.nominalInputLevel = 10.0f;
}

template <typename T, int Q>
void power_tolvikRostan<T, Q>::OnPrepare()
{
    tolvikRostanPreset& s = this->m_state;
    m_io.setup(this->getSampleRate(), &s.signalIO);
    m_supply.prepare(this->getSampleRate(), &s.powerSupply);
    // All seven stages in the record get the factor, though only the last two are prepared here.
    // It has to be stored before those two read their records.
    for (qvxcTubeParams* t :
         {&s.stageV1A, &s.stageV1B, &s.stageV2A, &s.stageV2B, &s.stageV3A, &s.driverStageV3B, &s.outputStage})
        t->saggedSupplyFactor = m_supply.getSaggedSupplyFactor();
    m_driver.prepare(this->getSampleRate(), &s.driverStageV3B);
    m_output.prepare(this->getSampleRate(), &s.outputStage);
    m_transformer.prepare(this->getSampleRate(), &s.outputTransformer, false, m_supply.getInfluence());
    this->setParameterFloat(power_tolvikRostanIds::kOutputAdjust, qvxSanitizedFloat(s.outputAdjust));
}

template <typename T, int Q>
void power_tolvikRostan<T, Q>::run(T* x, int32_t n, int c)
{
    // The shares add up to 1 and form the output stage's second input, 0.068 * in - 0.932 * d.
    // With in = 1 and d = -2 that is 0.068 + 1.864 = 1.932, opposite in sign to d, so the two
    // sides are driven against each other.
    const T directPart = T(0.068f);
    const T driverPart = T(0.932f);
    // The transformer call needs an address for its loop signal; with no loop here, the value is
    // never used by this code.
    T unused = T(0);
    for (int32_t i = 0; i < n; ++i) {
        const T in = T(10) * m_io.shapeSample(x[i], c);
        const T V = m_supply.m_taps[0][c];
        m_supply.getTap(1, c);
        m_supply.getTap(2, c);
        const T w = m_supply.getTap(3, c);
        const T d = m_driver.processSample(in, w, c);
        // The direct share is rounded on its own and the driver's fuses with
        // the difference, as the wide build has always taken them: the empty
        // asm holds that choice however the steps around it are laid out.
        T direct = directPart * in;
        // The "+x" constraint makes direct both input and output of the asm in an SSE register, so
        // the compiler must take it as changed and cannot merge the product into the subtraction
        // below.
        asm("" : "+x"(direct));
        const T y = T(0.25) * m_output.processPushPull(d, direct - driverPart * d, V, c);
        // The draw comes after V was copied, so it can show only in the taps of the next sample.
        m_supply.drawCurrent(y, c);
        const T t = m_transformer.processSample(y, c, V, &unused);
        // A stored level far above its range makes the gain infinite: the
        // block check zeroes such a sample and returns the stage to rest.
        x[i] = m_io.shapeOutputSample(t, c) * m_outputFollow.at(i);
    }
}

template <typename T, int Q>
void power_tolvikRostan<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Opened once for the block, not per channel: both channels read the same gains by index, and
    // opening it in run would advance the follower twice for stereo.
    m_outputFollow.beginBlock(count);
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
    m_outputFollow.endBlock();
}

template <typename T, int Q>
void power_tolvikRostan<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c)
        run(buffers[c].data(), count, c);
}

// The return type is deduced from rows, so a caller must see this body. The array is static, which
// keeps the returned reference valid after the call.
template <typename T, int Q>
const auto& power_tolvikRostan<T, Q>::bindingTable()
{
    static constexpr qvxBinding<power_tolvikRostan<T, Q>, tolvikRostanPreset> rows[] = {
        {.id = power_tolvikRostanIds::kOutputAdjust,
         .number = power_tolvikRostan::levelWord,
         .derive = &power_tolvikRostan::levelChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool power_tolvikRostan<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // The object itself is passed as well as the record because a row's derive step is a member
    // function; reading a parameter needs the record alone.
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool power_tolvikRostan<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void power_tolvikRostan<T, Q>::levelChanged(int32_t)
{
    // The id is ignored and the level is read back from the record, so the new value must be
    // stored before this runs.
    m_outputGain = this->outputGain(qvxSanitizedFloat(this->m_state.outputAdjust), 20.0f);
}

template <typename T, int Q>
int32_t power_tolvikRostan<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    tolvikRostanPreset& s = this->m_state;
    board->addTubeStage(&s.driverStageV3B, "Driver stage V3B", &m_driver, 0, 0);
    board->m_column += 2;
    board->addTubeStage(&s.outputStage, "Output stage", &m_output, 0, 0);
    board->m_column += 1;
    board->addPowerSupply(&s.powerSupply, &m_supply);
    board->addOutputTransformer(&s.outputTransformer);
    // Shown although this section has no loop: the amplifier's loop lives here.
    board->addFeedbackLoop(&s.feedbackCoefficient);
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

void power_tolvikRostan_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_tolvikRostan", power_tolvikRostan, 2);
}

// Both choices of T fit the SSE register that the asm in run asks for.
template class power_tolvikRostan<float, 0>;
template class power_tolvikRostan<double, 1>;
