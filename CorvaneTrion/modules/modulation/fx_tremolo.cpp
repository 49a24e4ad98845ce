/*
 * Plays up to two channels in place through a tremolo and subtracts what a twin tremolo gives for
 * silence. A setter stores its word in the record through the binding table, and a derive step
 * then carries the stored word to both tremolos. OnPrepare replaces the pair and has both read the
 * record. In process the knob replay moves depth and speed, while processLoop renders the samples
 * in stretches. The two tremolos must get the same settings and the same number of samples,
 * because the subtraction relies on their being in step.
 */
#include "CorvaneTrion/modules/modulation/fx_tremolo.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxSwitchWord.h"

template <typename T, int Q>
fx_tremolo<T, Q>::fx_tremolo(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, fx_tremoloPreset>(engine),
      m_pTremolo(new qvxcTremolo<T, Q>()),
      m_pIdle(new qvxcTremolo<T, Q>())
{
    this->OnSetPreset(nullptr, 0);
    // Reads m_state, so it has to follow the preset call above.
    applyRecord();
}

template <typename T, int Q>
void fx_tremolo<T, Q>::writeDefaults()
{
    qvxcTremoloParams& s = this->m_state.tremolo;
    s.rateHz = 6.0f;
    s.depth = 7.0f;
    s.speedUp = 0.0f;
    s.speedDown = 0.0f;
    s.tubeSwitch = QVX_SWITCH_ON;
}

template <typename T, int Q>
void fx_tremolo<T, Q>::applyRecord()
{
    const qvxcTremoloParams& s = this->m_state.tremolo;
    // stored floats are read as floats: a float denormal widened is no double denormal
    forBoth([&s](qvxcTremolo<T, Q>& t) {
        t.setRate(T(qvxSanitizedFloat(s.rateHz)));
        // The record holds the depth on the knob's scale: the default 7 reaches the tremolos as
        // 0.7. applyKnob uses the same factor, and the two must change together.
        t.setDepth(T(qvxSanitizedFloat(s.depth)) * T(0.1f));
        t.setSpeedUp(T(qvxSanitizedFloat(s.speedUp)));
        t.setSpeedDown(T(qvxSanitizedFloat(s.speedDown)));
        t.setTubeMode(isSwitchOn(&s.tubeSwitch));
    });
}

// Leaves m_state alone, so the replay can call it with values in between. An id other than
// kTremoloSpeed is taken as the depth, so no third knob may be sent here without a branch of its
// own.
template <typename T, int Q>
void fx_tremolo<T, Q>::applyKnob(int32_t id, T value)
{
    if (id == fx_tremoloIds::kTremoloSpeed) {
        forBoth([value](qvxcTremolo<T, Q>& t) { t.setRate(value); });
        return;
    }
    // The knob gives the swing a preparation reads from the record (every
    // load and resume), so what plays is what a saved program reloads.
    const T depth = value * T(0.1f);
    forBoth([depth](qvxcTremolo<T, Q>& t) { t.setDepth(depth); });
}

// One table serves setter and getter, so an id means the same word in both. The derive steps take
// no value: they read the word back from m_state and depend on its having been stored first.
template <typename T, int Q>
const auto& fx_tremolo<T, Q>::bindingTable()
{
    static constexpr qvxBinding<fx_tremolo<T, Q>, fx_tremoloPreset> rows[] = {
        {.id = fx_tremoloIds::kTremoloDepth, .number = fx_tremolo::depthWord, .derive = &fx_tremolo::depthChanged},
        {.id = fx_tremoloIds::kTremoloSpeed, .number = fx_tremolo::speedWord, .derive = &fx_tremolo::speedChanged},
        {.id = fx_tremoloIds::kTubeSwitch, .onOff = fx_tremolo::tubeSwitchWord, .derive = &fx_tremolo::tubeModeChanged},
        {.id = fx_tremoloIds::kSpeedUp, .number = fx_tremolo::speedUpWord, .derive = &fx_tremolo::speedUpChanged},
        {.id = fx_tremoloIds::kSpeedDown, .number = fx_tremolo::speedDownWord, .derive = &fx_tremolo::speedDownChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool fx_tremolo<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool fx_tremolo<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void fx_tremolo<T, Q>::depthChanged(int32_t)
{
    applyKnob(fx_tremoloIds::kTremoloDepth, T(qvxSanitizedFloat(this->m_state.tremolo.depth)));
}

template <typename T, int Q>
void fx_tremolo<T, Q>::speedChanged(int32_t)
{
    applyKnob(fx_tremoloIds::kTremoloSpeed, T(qvxSanitizedFloat(this->m_state.tremolo.rateHz)));
}

// The switch is not among the replayed knobs and goes straight to the tremolos. Both must change
// mode together, or the idle one would no longer give the part that has to be taken off.
template <typename T, int Q>
void fx_tremolo<T, Q>::tubeModeChanged(int32_t)
{
    const bool on = isSwitchOn(&this->m_state.tremolo.tubeSwitch);
    forBoth([on](qvxcTremolo<T, Q>& t) { t.setTubeMode(on); });
}

template <typename T, int Q>
void fx_tremolo<T, Q>::speedUpChanged(int32_t)
{
    const T up = T(qvxSanitizedFloat(this->m_state.tremolo.speedUp));
    forBoth([up](qvxcTremolo<T, Q>& t) { t.setSpeedUp(up); });
}

template <typename T, int Q>
void fx_tremolo<T, Q>::speedDownChanged(int32_t)
{
    const T down = T(qvxSanitizedFloat(this->m_state.tremolo.speedDown));
    forBoth([down](qvxcTremolo<T, Q>& t) { t.setSpeedDown(down); });
}

template <typename T, int Q>
void fx_tremolo<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_tremolo", "OnPrepare"));
    m_pTremolo.reset();  // the old stages go before the new ones are taken
    m_pIdle.reset();
    m_pTremolo.reset(new qvxcTremolo<T, Q>());
    m_pIdle.reset(new qvxcTremolo<T, Q>());
    // If the first prepare refuses, && skips the second, so m_prepared is true only when both
    // tremolos accepted the rate. processLoop tests this one flag for the pair.
    m_prepared = m_pTremolo->prepare(this->getSampleRate(), &this->m_state.tremolo) &&
        m_pIdle->prepare(this->getSampleRate(), &this->m_state.tremolo);
    if (!m_prepared)
        applyRecord();  // refused: the setters still answer for the record
    // The new tremolos start from the record: no knob moves toward it.
    m_knobReplay.setKnobs({fx_tremoloIds::kTremoloDepth, fx_tremoloIds::kTremoloSpeed});
}

template <typename T, int Q>
void fx_tremolo<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The replay moves the tremolos alone: the record keeps what the setter stored.
    const bool moving = m_knobReplay.begin(
        [this](int32_t id, float* value) {
            // Both replayed knobs are float rows; the integer and the switch are placeholders for
            // getParameter's other outputs.
            int32_t i = 0;
            bool b = false;
            return getParameter(id, value, &i, &b);
        },
        count);
    // The first callback moves the knobs through applyKnob, the second renders n samples starting
    // at from. Parameter changes thus fall between stretches, not inside processLoop's sample
    // loop.
    qvxRunInSubBlocks(
        count, moving,
        [&](int32_t last) { m_knobReplay.derive([this](int32_t id, float value) { applyKnob(id, T(value)); }, last); },
        [&](int32_t from, int32_t n) { qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); }); });
    m_knobReplay.end();
}

template <typename T, int Q>
void fx_tremolo<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount)
{
    qvxcTremolo<T, Q>& tremolo = *m_pTremolo;
    // a rate the tremolo refused leaves the signal as it is
    if (!m_prepared)
        return;
    // Channels past the second stay untouched: with channelCount 6 the tremolo is asked for 2. The
    // idle one is then given the count the first settled on.
    const int32_t channels = tremolo.syncChannels(std::min(channelCount, int32_t(2)));
    qvxcTremolo<T, Q>& idle = *m_pIdle;
    idle.syncChannels(channels);
    for (int c = 0; c < channels; ++c) {
        // count is a length, not an end: from 64 with count 32 rewrites samples 64 to 95.
        T* x = buffers[c].data() + from;
        // Both tremolos advance once per sample, whatever the input. Skipping the idle call for
        // some samples would let its phase fall behind.
        for (int32_t i = 0; i < count; ++i)
            x[i] = tremolo.processSample(x[i], c) - idle.processSample(T(0), c);
    }
}

void fx_tremolo_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_tremolo", fx_tremolo, 5);
}

// The member bodies live in this .cpp, so another pair of T and Q needs its own line here to link,
// and one beside the header's extern declarations.
template class fx_tremolo<float, 0>;
template class fx_tremolo<double, 1>;
