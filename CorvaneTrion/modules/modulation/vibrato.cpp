/*
 * Plays up to two channels in place through one swept delay line, replacing the input with the
 * line's output. Setters store into the record and their derive steps pass the stored word to the
 * line. OnPrepare and OnUnprepare both put a new line in place, but only OnPrepare configures it,
 * and processLoop leaves the signal alone while the line is unconfigured. The line's channel count
 * links the rest: OnRest sets it to 0, and processLoop restarts the line when the count differs
 * from the block's.
 */
#include "CorvaneTrion/modules/modulation/vibrato.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxSwitchWord.h"

// The line exists from here on, which is why the setters and processLoop use m_pVibrato without a
// null check.
template <typename T, int Q>
vibrato<T, Q>::vibrato(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, vibratoPreset>(engine),
      m_pVibrato(new qvxcVibrato<T, Q>())
{
    this->OnSetPreset(nullptr, 0);
    applyRecord();
}

template <typename T, int Q>
void vibrato<T, Q>::applyRecord()
{
    const qvxcVibratoSettings& s = this->m_state.channel;
    // stored floats are read as floats: a float denormal widened is no double denormal
    m_pVibrato->setRate(T(qvxSanitizedFloat(s.rateHz)));
    // The depth goes in as stored, without scaling: the default 3 reaches the line as 3.
    m_pVibrato->setDepth(T(qvxSanitizedFloat(s.depth)));
    m_pVibrato->setDelay(T(qvxSanitizedFloat(s.delay)));
    m_pVibrato->setTubeMode(isSwitchOn(&s.tubeSwitch));
}

template <typename T, int Q>
void vibrato<T, Q>::writeDefaults()
{
    qvxcVibratoSettings& s = this->m_state.channel;
    s.rateHz = 3.0f;
    s.depth = 3.0f;
    s.delay = 0.0f;
    s.tubeSwitch = QVX_SWITCH_ON;
}

// Setter and getter share these rows, so a new parameter needs a row here, a word accessor and a
// derive step.
template <typename T, int Q>
const auto& vibrato<T, Q>::bindingTable()
{
    static constexpr qvxBinding<vibrato<T, Q>, vibratoPreset> rows[] = {
        {.id = vibratoIds::kSpeed, .number = vibrato::speedWord, .derive = &vibrato::speedChanged},
        {.id = vibratoIds::kDepth, .number = vibrato::depthWord, .derive = &vibrato::depthChanged},
        {.id = vibratoIds::kTubeSwitch, .onOff = vibrato::tubeSwitchWord, .derive = &vibrato::tubeModeChanged},
        {.id = vibratoIds::kDelay, .number = vibrato::delayWord, .derive = &vibrato::delayChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool vibrato<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool vibrato<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void vibrato<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "vibrato", "OnPrepare"));
    m_pVibrato.reset();  // the old line goes before the new one is taken
    m_pVibrato.reset(new qvxcVibrato<T, Q>());
    // configure takes the settings from the record itself, so the setters are needed only when it
    // refuses.
    if (!m_pVibrato->configure(this->getSampleRate(), &this->m_state.channel))
        applyRecord();  // refused: the setters still answer for the record
}

template <typename T, int Q>
void vibrato<T, Q>::OnUnprepare()
{
    m_pVibrato.reset();  // the old line goes before the new one is taken
    m_pVibrato.reset(new qvxcVibrato<T, Q>());
    // The new line was made without sight of the record, so the stored words have to be sent to it
    // again.
    applyRecord();
}

template <typename T, int Q>
void vibrato<T, Q>::OnRest()
{
    qvxcVibrato<T, Q>& line = *m_pVibrato;
    if (!line.m_configured)
        return;  // nothing ran
    // As the line's configure leaves it: the next block restarts the
    // oscillators and empties the lines; the speed crawls until an onset.
    line.m_channelCount = 0;
    // Both channels are reset whatever the last block used, since the count was already zeroed
    // above.
    for (int ch = 0; ch < 2; ++ch) {
        line.m_speedFactor[ch] = T(1);
        // A line with fixed speed starts at full speed, 1; otherwise it starts at a thousandth of
        // it.
        line.m_speed[ch] = line.m_fixedSpeed ? T(1) : T(0.001f);
        line.m_onset.m_peak[ch].m_position = 0;
    }
    qvxRest(line.m_onset.m_peak, line.m_onset.m_diff, line.m_onset.m_highPass);
    qvxRest(line.m_motion, line.m_tube, line.m_inputFilter, line.m_outputFilter, line.m_smoothFilter);
}

template <typename T, int Q>
void vibrato<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void vibrato<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxcVibrato<T, Q>& line = *m_pVibrato;
    // a rate the line refused leaves the signal as it is
    if (!line.m_configured)
        return;
    const int32_t channels = std::min(channelCount, int32_t(2));
    // Going from two channels to one, or the other way, restarts the line, and so does the first
    // block with a channel after OnRest. A steady stereo stream runs on without a restart.
    if (channels != line.m_channelCount)
        line.restart(channels, T(1));
    // One channel is finished before the next begins, so line.process has to keep its state apart
    // by c.
    for (int c = 0; c < channels; ++c) {
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i)
            x[i] = line.process(x[i], c);
    }
}

void vibrato_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("vibrato", vibrato, 5);
}

// Another pair of T and Q would not link without its own line here, as the bodies are in this
// .cpp.
template class vibrato<float, 0>;
template class vibrato<double, 1>;
