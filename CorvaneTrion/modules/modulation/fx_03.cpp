#include "CorvaneTrion/modules/modulation/fx_03.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
fx_03<T, Q>::fx_03(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, fx_03Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
    // Setters sent before the first prepare work at 44100 Hz rather than at
    // the phaser's unset rate; that prepare derives everything again.
    m_phaser.prepare(T(44100), &this->m_state.phaser);
}

template <typename T, int Q>
void fx_03<T, Q>::writeDefaults()
{
    qvxcPhaserSettings& s = this->m_state.phaser;
    s.fromFrequencyHz = 150.0f;
    s.toFrequencyHz = 1500.0f;
    s.rateHz = 1.0f;
    s.feedbackAmount = 5.0f;
    s.depthAmount = 7.0f;
    s.stereoWidth = 5.0f;
    s.linearSweep = QVX_SWITCH_ON;
    s.lfoShape = 0;
    s.delayMs = 0.0f;
    s.filterSettings.frequency = 500.0f;
    s.filterSettings.bandGainDb = 0.0f;
    s.filterSettings.q = 0.35f;
    s.filterSettings.gainDb = 0.0f;
    s.filterSettings.type = 3;  // high shelf, flat at 0 dB
}

template <typename T, int Q>
const auto& fx_03<T, Q>::bindingTable()
{
    static constexpr qvxBinding<fx_03<T, Q>, fx_03Preset> rows[] = {
        {.id = fx_03Ids::kFromFrequency, .number = fx_03::fromFrequencyWord, .derive = &fx_03::fromFrequencyChanged},
        {.id = fx_03Ids::kToFrequency, .number = fx_03::toFrequencyWord, .derive = &fx_03::toFrequencyChanged},
        {.id = fx_03Ids::kLfoRate, .number = fx_03::rateWord, .derive = &fx_03::rateChanged},
        {.id = fx_03Ids::kFeedback, .number = fx_03::feedbackWord, .derive = &fx_03::feedbackChanged},
        {.id = fx_03Ids::kDepth, .number = fx_03::depthWord, .derive = &fx_03::depthChanged},
        {.id = fx_03Ids::kStereoWidth, .number = fx_03::stereoWidthWord, .derive = &fx_03::stereoWidthChanged},
        {.id = fx_03Ids::kFilterAmount, .number = fx_03::filterAmountWord, .derive = &fx_03::filterAmountChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// The sine switch stores its shape word inverted (on: shape 0, the sine),
// which no switch row says.
template <typename T, int Q>
bool fx_03<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    if (id == fx_03Ids::kSine) {
        qvxcPhaserSettings& s = this->m_state.phaser;
        s.lfoShape = b ? 0 : 1;  // true: SINE, false: RAMP
        m_phaser.setShape(s.lfoShape, false);
        takeOrRebuildSweep();
        return true;
    }
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void fx_03<T, Q>::fromFrequencyChanged(int32_t)
{
    m_phaser.setFromFrequency(T(qvxSanitizedFloat(this->m_state.phaser.fromFrequencyHz)), false);
    takeOrRebuildSweep();
}

template <typename T, int Q>
void fx_03<T, Q>::toFrequencyChanged(int32_t)
{
    m_phaser.setToFrequency(T(qvxSanitizedFloat(this->m_state.phaser.toFrequencyHz)), false);
    takeOrRebuildSweep();
}

template <typename T, int Q>
void fx_03<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool b)
{
    if (id != fx_03Ids::kFromFrequency && id != fx_03Ids::kToFrequency && id != fx_03Ids::kSine)
        return;
    qvxcPhaserSweep<T> sweep;
    T rate;
    {
        qvxEngineLock lock(this->m_pEngine);
        sweep = m_phaser.sweep();
        rate = m_phaser.m_sampleRate;
    }
    // As setParameter will leave the sweep.
    if (id == fx_03Ids::kFromFrequency)
        sweep.fromNorm = qvxcPhaser<T, Q>::normalisedFrequency(T(qvxSanitizedFloat(f)), rate);
    else if (id == fx_03Ids::kToFrequency)
        sweep.toNorm = qvxcPhaser<T, Q>::normalisedFrequency(T(qvxSanitizedFloat(f)), rate);
    else
        sweep.shape = b ? 0 : 1;
    m_phaser.stageSweep(sweep);
}

template <typename T, int Q>
void fx_03<T, Q>::takeOrRebuildSweep()
{
    if (this->ownsDerived() && m_phaser.takeStagedSweep())
        return;
    m_phaser.rebuildCoefficients();
}

template <typename T, int Q>
bool fx_03<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    if (id == fx_03Ids::kSine) {
        *b = this->m_state.phaser.lfoShape == 0;
        return true;
    }
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void fx_03<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_03", "OnPrepare"));
    // The phaser's own prepare keeps the sections' states, the colouring
    // filter's history and its delay lines (at the length of the rate they
    // were made at): a NaN would stay in them and a new rate would shorten
    // the delay. Cleared here, lines made anew at this rate.
    for (auto& section : m_phaser.m_state)
        section[0] = section[1] = T(0);
    m_phaser.m_filter.clearHistory();
    m_phaser.allocateDelayLines(T(0));
    m_prepared = m_phaser.prepare(this->getSampleRate(), &this->m_state.phaser);
}

template <typename T, int Q>
void fx_03<T, Q>::OnRest()
{
    qvxRest(m_phaser);
}

template <typename T, int Q>
void fx_03<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void fx_03<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // a rate the phaser refused leaves the signal as it is
    if (!m_prepared)
        return;
    const int32_t channels = std::min(channelCount, int32_t(2));
    m_phaser.updateChannelCount(channels);
    const int32_t shape = m_phaser.m_shape;
    if (shape != 0 && shape != 1)
        return;  // no sweep of that kind: the signal passes
    for (int c = 0; c < channels; ++c) {
        T* x = buffers[c].data();
        if (shape == 0) {
            for (int32_t i = 0; i < count; ++i)
                x[i] = m_phaser.processSample(x[i], c);
        } else {
            for (int32_t i = 0; i < count; ++i)
                x[i] = m_phaser.processSampleRamp(x[i], c);
        }
    }
}

template <typename T, int Q>
int32_t fx_03<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    board->addGenfilter(&this->m_state.phaser.filterSettings, &m_phaser.m_filter, 1, "Color", 0x2000a);
    return 1;
}

void fx_03_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_03", fx_03, 5);
}

template class fx_03<float, 0>;
template class fx_03<double, 1>;
