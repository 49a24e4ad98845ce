/*
 * Turns the stored chorus settings into two delay voices and runs one on each of the first two
 * channels, in place. A prepare copies the record's block into each voice, sizes its line and
 * derives the running values through the same setters that live changes use. A live change goes
 * through the binding table, which stores the word as sent and then calls the matching setter on
 * both voices. The voices share no running state, only the record they are derived from.
 */
#include "CorvaneTrion/modules/modulation/chorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

// ---------------------------------------------------------------- the voice

template <typename T, int Q>
qvxcChorus<T, Q>::qvxcChorus()
{
    for (auto& f : m_filter)
        f = qvxcGenfilter<T, Q>(1, T(44100));
}

template <typename T, int Q>
void qvxcChorus<T, Q>::setup(float sampleRate, const qvxcChorusParams* params, int32_t channel)
{
    // Rate and channel come first because the setters below read them: setSpeed and setDepth scale
    // by m_sampleRate, setStereoWidth returns early for channel 0.
    m_sampleRate = sampleRate;
    m_channel = channel;
    // Width and phase are zeroed together, since setStereoWidth adds only the difference from the
    // applied width; a leftover value in either would leave the second voice at the wrong offset.
    m_appliedWidth = 0.0f;
    m_phase = T(0);
    std::memcpy(&m_params, params, sizeof m_params);

    // Clamped before it becomes a count, so a damaged record's length still
    // converts and takes no more than the longest line.
    double rate = std::fabs(double(sampleRate));
    // Written as a negated comparison so that a NaN rate also ends up as 1.
    if (!(rate >= 1.0))
        rate = 1.0;
    // At 44100 Hz the limit is 200 * 44100 / 1000 = 8820 samples, which is also what the default
    // record asks for.
    const double longest = std::trunc(double(kLongestLineMs) * rate / 1000.0);
    double samples = std::fabs(std::trunc(double(qvxSanitizedFloat(m_params.maximumDelay)) * sampleRate / 1000.0));
    if (!(samples <= longest))
        samples = longest;
    // A stored length under one sample gives 0 here, and the voice then passes its input. The
    // buffer still gets 4 samples, but the read and write positions wrap at m_length, not at the
    // allocated size.
    m_length = int32_t(samples);
    m_buffer.allocate(std::max(m_length, int32_t(4)));
    m_writeIndex = 0;

    setDelay(qvxSanitizedFloat(m_params.delay), sampleRate);
    setMix(qvxSanitizedFloat(m_params.mix));
    setFeedback(qvxSanitizedFloat(m_params.feedback));
    setSpeed(qvxSanitizedFloat(m_params.speed));
    setDepth(qvxSanitizedFloat(m_params.depth));
    setStereoWidth(qvxSanitizedFloat(m_params.stereoWidth));
    setColoring(qvxSanitizedFloat(m_params.coloring));
    for (int n = 0; n < 3; ++n) {
        m_filter[n].clearHistory();
        m_filter[n].m_sampleRate = T(sampleRate);
        m_filter[n].applySettings(&m_params.coloringFilter[n]);
    }
    m_toneStack.setup(T(sampleRate), &m_params.toneStack);
    // its setup keeps the sections' histories; a prepare starts clean
    for (auto& section : m_toneStack.sections) {
        section.firstFilter.clearHistory();
        section.secondFilter.clearHistory();
    }
}

template <typename T, int Q>
void qvxcChorus<T, Q>::release()
{
    m_buffer.release();
    // The sample steps test this length before they touch the line, so it has to drop to 0
    // together with the buffer.
    m_length = 0;
    m_writeIndex = 0;
}

template <typename T, int Q>
void qvxcChorus<T, Q>::rest()
{
    // The bound matches setup's allocation, which is 4 samples even when m_length is smaller.
    if (T* line = m_buffer.data())
        std::fill(line, line + std::max(m_length, int32_t(4)), T(0));
    m_writeIndex = 0;
    // the second voice's lead for the width in force, taken from phase 0 as setup takes it
    m_phase = m_channel == 0 ? T(0) : qvxWrapPhase(T(m_appliedWidth) * T(tableSize) * T(0.5), T(tableSize));
    qvxRest(m_filter, m_toneStack);
}

// 20 ms at 44100 Hz gives 882 samples. Nothing is limited here: delaySample holds the distance to
// the line on each read.
template <typename T, int Q>
void qvxcChorus<T, Q>::setDelay(float ms, float sampleRate)
{
    m_baseDelay = ms * sampleRate / 1000.0f;
}

// The full 100 gives 0.5, equal parts dry and wet, so the dry signal never falls below half. The
// default 90 gives 0.45 wet and 0.55 dry.
template <typename T, int Q>
void qvxcChorus<T, Q>::setMix(float percent)
{
    // Held to the control's 0 .. 100: a damaged record's -1.1e8 weighed the
    // voice a hundred thousand times above the whole.
    m_mix = qvxStoredInRange(percent, 0.0f, 100.0f) * 0.5f * 0.01f;
}

// The default 4 gives 0.38, which delaySample subtracts from the input. The clamp would let a NaN
// through, so callers sanitise first.
template <typename T, int Q>
void qvxcChorus<T, Q>::setFeedback(float value)
{
    // Its magnitude held to the control's 10 (a factor of 0.95): only a
    // damaged record or host holds more, and a loop that strong runs away.
    m_feedback = std::clamp(value, -10.0f, 10.0f) * 0.95f * 0.1f;
}

// The step shrinks as the rate grows, so the speed in Hz stays the same: 0.1 steps 0.00045 entries
// per sample at 44100 Hz and half that at 88200 Hz.
template <typename T, int Q>
void qvxcChorus<T, Q>::setSpeed(float value)
{
    m_increment = qvxBoundedIncrement(T(value) * T(0.0045f) * T(44100) / T(m_sampleRate), T(tableSize));
}

// Depth 2 at 44100 Hz gives a = 10, a swing of 0 to 20 samples. At 88200 Hz a doubles, so the
// swing lasts the same time.
template <typename T, int Q>
void qvxcChorus<T, Q>::setDepth(float value)
{
    const T a = T(value) * T(m_sampleRate) * T(5) / T(44100);
    m_table.fill(a, a);
}

// Moves the running phase by the change in width alone, so the oscillator carries on from where it
// is. From width 0 to 9 the phase moves 0.9 * 256 * 0.5 = 115.2 entries; from 9 to 5 it moves back
// 51.2. Channel 0 is the reference and stays put.
template <typename T, int Q>
void qvxcChorus<T, Q>::setStereoWidth(float value)
{
    if (m_channel == 0)
        return;
    const float w = value * 0.1f;
    m_phase = qvxWrapPhase(m_phase + T(w - m_appliedWidth) * T(tableSize) * T(0.5), T(tableSize));
    m_appliedWidth = w;
}

// 5 gives 0.5, an equal blend of the plain delayed signal and its filtered copy.
template <typename T, int Q>
void qvxcChorus<T, Q>::setColoring(float value)
{
    m_coloring = qvxStoredInRange(value, 0.0f, 10.0f) * 0.1f;
}

// ---------------------------------------------------------------- the module

template <typename T, int Q>
chorus<T, Q>::chorus(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, chorusPreset>(engine)
{
    // Has to be called from this constructor: while the base class is being built, writeDefaults
    // is still pure virtual.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void chorus<T, Q>::writeDefaults()
{
    qvxcChorusParams& v = this->m_state.voice;
    v.speed = 0.1f;
    v.depth = 2.0f;
    v.feedback = 4.0f;
    v.delay = 20.0f;
    // No parameter row sets this word and only setup reads it, so the line is sized at prepare for
    // delays that are later changed live without allocating.
    v.maximumDelay = 200.0f;
    v.stereoWidth = 9.0f;
    v.mix = 90.0f;
    v.coloring = 5.0f;
    // a low-shelf lift, a strong high-shelf lift, and a top cut
    const struct {
        float hz, bandDb, q;
        int32_t type;
    } filters[3] = {{278.0f, 6.0f, 0.5f, 2}, {1678.0f, 16.0f, 0.5f, 3}, {5678.0f, 0.0f, 0.7f, 4}};
    for (int n = 0; n < 3; ++n) {
        qvxcGenfilterSettings& f = v.coloringFilter[n];
        f.frequency = filters[n].hz;
        f.bandGainDb = filters[n].bandDb;
        f.q = filters[n].q;
        f.gainDb = 0.0f;
        f.type = filters[n].type;
    }
}

template <typename T, int Q>
const auto& chorus<T, Q>::bindingTable()
{
    // Every row is a number with no conversion, so only f is used and the word keeps exactly what
    // was sent. The filter settings and the maximum delay have no row; the voices take them from
    // the record in setup.
    static constexpr qvxBinding<chorus<T, Q>, chorusPreset> rows[] = {
        {.id = chorusIds::kDelay, .number = chorus::delayWord, .derive = &chorus::delayChanged},
        {.id = chorusIds::kMix, .number = chorus::mixWord, .derive = &chorus::mixChanged},
        {.id = chorusIds::kFeedback, .number = chorus::feedbackWord, .derive = &chorus::feedbackChanged},
        {.id = chorusIds::kSpeed, .number = chorus::speedWord, .derive = &chorus::speedChanged},
        {.id = chorusIds::kDepth, .number = chorus::depthWord, .derive = &chorus::depthChanged},
        {.id = chorusIds::kStereoWidth, .number = chorus::stereoWidthWord, .derive = &chorus::stereoWidthChanged},
        {.id = chorusIds::kFilterColoring, .number = chorus::coloringWord, .derive = &chorus::coloringChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// A mix of 150 is stored and read back as 150, while both voices run with the clamped 100, a wet
// share of 0.5.
template <typename T, int Q>
bool chorus<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool chorus<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void chorus<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "chorus", "OnPrepare"));
    // The index doubles as the voice's channel, which is what gives the second voice its stereo
    // offset. A record replaced by OnSetPreset reaches the voices here.
    for (int32_t k = 0; k < 2; ++k)
        m_voice[k].setup(float(this->getSampleRate()), &this->m_state.voice, k);
}

template <typename T, int Q>
void chorus<T, Q>::OnUnprepare()
{
    for (qvxcChorus<T, Q>& voice : m_voice)
        voice.release();
}

// Uses rest rather than setup because setup allocates the line, which the audio thread must not
// do.
template <typename T, int Q>
void chorus<T, Q>::OnRest()
{
    for (qvxcChorus<T, Q>& voice : m_voice)
        voice.rest();
}

template <typename T, int Q>
void chorus<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void chorus<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Channels past the second are left as they are. With one channel, voice 1 does not run, so
    // its line and phase stand still.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        qvxcChorus<T, Q>& voice = m_voice[c];
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i)
            x[i] = voice.chorusSample(x[i]);
    }
}

template <typename T, int Q>
int32_t chorus<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    static const char* const labels[3] = {"Filter coloring 1", "Filter coloring 2", "Filter coloring 3"};
    // The board gets the record's settings, not the voice's m_params copy, which the next setup
    // overwrites from the record.
    for (int n = 0; n < 3; ++n)
        board->addGenfilter(&this->m_state.voice.coloringFilter[n], &m_voice[0].m_filter[n], 1, labels[n], 0);
    return 1;
}

void chorus_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("chorus", chorus, 5);
}

// The member bodies live here and the header declares these instantiations extern, so another
// sample type or Q needs a line in both places.
template class qvxcChorus<float, 0>;
template class qvxcChorus<double, 1>;
template class chorus<float, 0>;
template class chorus<double, 1>;
