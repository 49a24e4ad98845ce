/*
 * Runs each of the first two channels through two fixed-phase phaser stages, a high/low split that
 * delays the low part, and a reverb with three tone filters, then blends the result with the input
 * in place. m_state keeps the settings as stored; the "Changed" methods turn single words of it
 * into running values, taking most of them into range on the way. OnPrepare does the same for the
 * whole record and sizes the lines. Until it succeeds m_prepared stays false and processLoop
 * leaves the buffers as they came. A preset load changes only the record, so the sound follows at
 * the next prepare.
 */
#include "CorvaneTrion/modules/effects/fx_volume.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CorvaneTrion/modules/effects/reverbLine.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompFilterRecord.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

// The controls' ranges: a depth above 10 would weigh the stage's wet part
// above 1 and its input negative, an amount or mix beyond 0 .. 100 the same
// for the reverb and the final mix.
constexpr float kMaxDepth = 10.0f;
constexpr float kMaxPercent = 100.0f;
// The colouring amounts' range, in dB either way.
constexpr float kMaxColouringDb = 16.0f;

// the tweak page shows the band gain as the panel's and locks both gains
constexpr int32_t kPanelGainFlags = 0x2000a;

// The stages sweep between these limits (Hz); held still, each channel sits
// at its own point of the range.
qvxcPhaserSettings stageSettings(float fromHz, float toHz, float rateHz, float depth,
                                 const qvxcGenfilterSettings& colouring)
{
    // The depth is used as passed, so callers bring it into range first; fields not named here
    // stay zero.
    qvxcPhaserSettings s{};
    s.fromFrequencyHz = fromHz;
    s.toFrequencyHz = toHz;
    s.rateHz = rateHz;
    s.feedbackAmount = 2.0f;
    s.depthAmount = depth;
    s.stereoWidth = 10.0f;
    s.linearSweep = QVX_SWITCH_ON;
    s.lfoShape = 0;
    s.delayMs = 0.0f;
    s.filterSettings = colouring;
    // Only this copy's gain is limited: a stored 20 dB runs as 16 dB while the record still holds
    // 20.
    s.filterSettings.bandGainDb = qvxStoredInRange(colouring.bandGainDb, -kMaxColouringDb, kMaxColouringDb);
    return s;
}

// A NaN or infinity in an allpass state would never wash out.
template <typename T, int Q>
void clearNonFiniteSections(qvxcPhaser<T, Q>& stage)
{
    // Values are replaced one by one, so finite states keep their signal.
    for (auto& section : stage.m_state)
        for (T& s : section)
            if (!std::isfinite(s))
                s = T(0);
}

}  // namespace

// The filters start as type 1 at 44100 Hz merely to exist; OnPrepare gives them the real rate and
// settings.
template <typename T, int Q>
fx_volume<T, Q>::fx_volume(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_enhancerHighPass(1, T(44100)),
      m_ambience{qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100))}
{
    // The length is the one knob replayed inside a block, which is why process hands processLoop
    // sub-blocks.
    m_knobReplay.setKnobs({fx_volumeIds::kReverbLength});
    OnSetPreset(nullptr, 0);
}

// Null writes the defaults but leaves the reserved bytes alone. Otherwise the bytes overwrite the
// front of the record unchecked, so the values may be out of range or not finite and are limited
// where they are used. Data shorter than the record leaves the rest at its earlier values.
template <typename T, int Q>
int32_t fx_volume<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    fx_volumePreset& s = m_state;
    if (data) {
        // Clamped while still signed: a length of -1 copies nothing, whereas cast first it would
        // become a huge size.
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(fx_volumePreset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    s.depth[0] = 0.0f;
    s.depth[1] = 1.5f;
    stompSetFilterRecord(s.colouring[0], 100.0f, 6.0f, 0.3f, 2);
    stompSetFilterRecord(s.colouring[1], 1234.0f, 6.0f, 0.5f, 3);
    s.enhancerHz = 2270.0f;
    s.enhancerMs = 3.0f;
    s.lengthMs = 1200.0f;
    s.amount = 7.0f;
    stompSetFilterRecord(s.ambience[0], 250.0f, 3.0f, 0.5f, 2);
    stompSetFilterRecord(s.ambience[1], 350.0f, -7.0f, 0.7f, 1);
    stompSetFilterRecord(s.ambience[2], 3350.0f, 0.0f, 0.7f, 4);
    s.dryShare = 0.0f;
    return 1;
}

// The array comes from new[] and no pointer to it is kept here, so the caller must release it with
// delete[].
template <typename T, int Q>
uint8_t* fx_volume<T, Q>::OnGetPreset()
{
    uint8_t* copy = new uint8_t[sizeof(fx_volumePreset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(fx_volumePreset));
    return copy;
}

// Before the first prepare the lines are empty and only the record changes.
template <typename T, int Q>
void fx_volume<T, Q>::enhancerDelayChanged(int32_t)
{
    // Milliseconds become whole samples, rounded down: 3 ms at 44100 Hz is 132.3, so 132. A
    // negative time gives 0, and one longer than the line gives the line's length.
    const double v = double(qvxSanitizedFloat(m_state.enhancerMs));
    for (qvxcDelayline<T, Q>& line : m_enhancerLine) {
        // clamped in double first, so no value becomes an out-of-range integer
        const double d =
            std::clamp(std::trunc(v * double(0.001f) * double(this->getSampleRate())), 0.0, double(line.m_length));
        line.setDelay(int32_t(d));
    }
}

// Each row ties a parameter id to a float in the record and to the method that passes the new
// value on; .part picks the stage for both. The mix row converts with otherShare in both
// directions because 100 - x undoes itself: a mix of 30 is stored as 70 and reads back as 30. The
// ambience filters have no rows and take their settings from the record in OnPrepare.
template <typename T, int Q>
const auto& fx_volume<T, Q>::bindingTable()
{
    static constexpr qvxBinding<fx_volume<T, Q>, fx_volumePreset> rows[] = {
        {.id = fx_volumeIds::kStageDepth[0], .part = 0, .number = depthWord, .derive = &fx_volume::stageDepthChanged},
        {.id = fx_volumeIds::kStageDepth[1], .part = 1, .number = depthWord, .derive = &fx_volume::stageDepthChanged},
        {.id = fx_volumeIds::kStageColoringAmount[0],
         .part = 0,
         .number = colouringWord,
         .derive = &fx_volume::colouringChanged},
        {.id = fx_volumeIds::kStageColoringAmount[1],
         .part = 1,
         .number = colouringWord,
         .derive = &fx_volume::colouringChanged},
        {.id = fx_volumeIds::kEnhancerFrequency,
         .number = enhancerFrequencyWord,
         .derive = &fx_volume::enhancerFrequencyChanged},
        {.id = fx_volumeIds::kEnhancerDelay, .number = enhancerDelayWord, .derive = &fx_volume::enhancerDelayChanged},
        {.id = fx_volumeIds::kMix,
         .number = dryShareWord,
         .toWord = otherShare,
         .fromWord = otherShare,
         .derive = &fx_volume::mixChanged},
        {.id = fx_volumeIds::kReverbLength, .number = lengthWord, .derive = &fx_volume::lengthChanged},
        {.id = fx_volumeIds::kReverbAmount, .number = amountWord, .derive = &fx_volume::amountChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool fx_volume<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

// Reads from the record alone, so a stored value outside its range is reported as stored, not as
// the limited one in use.
template <typename T, int Q>
bool fx_volume<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void fx_volume<T, Q>::stageDepthChanged(int32_t stage)
{
    m_stage[stage].setDepth(T(qvxStoredInRange(m_state.depth[stage], 0.0f, kMaxDepth)));
}

// Uses the same limits as stageSettings, so turning the knob and preparing from the record give
// the same gain.
template <typename T, int Q>
void fx_volume<T, Q>::colouringChanged(int32_t stage)
{
    const float db = qvxStoredInRange(m_state.colouring[stage].bandGainDb, -kMaxColouringDb, kMaxColouringDb);
    m_stage[stage].setFilterAmount(T(db));
}

template <typename T, int Q>
void fx_volume<T, Q>::enhancerFrequencyChanged(int32_t)
{
    m_enhancerHighPass.setFrequency(T(qvxSanitizedFloat(m_state.enhancerHz)));
}

// The two shares add up to 1: a mix of 75 is stored as 25, giving dry 0.25 and wet 0.75.
template <typename T, int Q>
void fx_volume<T, Q>::mixChanged(int32_t)
{
    m_dry = T(0.01) * T(qvxStoredInRange(m_state.dryShare, 0.0f, kMaxPercent));
    m_wet = T(1) - m_dry;
}

template <typename T, int Q>
void fx_volume<T, Q>::lengthChanged(int32_t)
{
    const T v = T(qvxSanitizedFloat(m_state.lengthMs));
    for (auto& c : m_channel)
        c.setReverbLength(v);
}

// Sets only the target, 0.07 for the default of 7; processLoop reads the share through
// m_amountFollow.
template <typename T, int Q>
void fx_volume<T, Q>::amountChanged(int32_t)
{
    m_amount = T(0.01) * T(qvxStoredInRange(m_state.amount, 0.0f, kMaxPercent));
}

// Order matters: the enhancer lines need their length before enhancerDelayChanged, which limits
// the delay to it.
template <typename T, int Q>
void fx_volume<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_volume", "OnPrepare"));
    fx_volumePreset& s = m_state;
    const T r = T(this->getSampleRate());
    const qvxcPhaserSettings stage[2] = {
        stageSettings(125.0f, 1550.0f, 0.05f, qvxStoredInRange(s.depth[0], 0.0f, kMaxDepth), s.colouring[0]),
        stageSettings(525.0f, 2550.0f, 0.1f, qvxStoredInRange(s.depth[1], 0.0f, kMaxDepth), s.colouring[1])};
    bool ready = true;
    for (int k = 0; k < 2; ++k) {
        // prepare stands left of && so that the second stage is still prepared when the first one
        // fails.
        ready = m_stage[k].prepare(r, &stage[k]) && ready;
        clearNonFiniteSections(m_stage[k]);
        stompClearNonFiniteHistory(m_stage[k].m_filter);
    }
    for (int k = 0; k < 3; ++k) {
        m_ambience[k].setSampleRate(r);
        m_ambience[k].applySettings(&s.ambience[k]);
        stompClearNonFiniteHistory(m_ambience[k]);
    }
    m_enhancerHighPass.setupHP(r, T(qvxSanitizedFloat(s.enhancerHz)), T(0.5f));
    stompClearNonFiniteHistory(m_enhancerHighPass);
    // The channels' prepare takes seconds, while setReverbLength in lengthChanged takes
    // milliseconds: 1200 ms is 1.2 here.
    const T seconds = T(qvxSanitizedFloat(s.lengthMs)) * T(0.001f);
    for (int c = 0; c < 2; ++c) {
        // A tenth of a second, 4800 samples at 48000 Hz, is the longest enhancer delay available.
        m_enhancerLine[c].setLength(int32_t(r * T(0.1f)));
        ready = m_channel[c].prepare(r, seconds, T(c)) && ready;
    }
    enhancerDelayChanged(0);
    m_prepared = ready;
    amountChanged(0);
    this->setParameterFloat(fx_volumeIds::kReverbLength, qvxSanitizedFloat(s.lengthMs));
    // Passed as the knob's value, not the stored one: a dry share of 25 goes in as 75 and the
    // row's otherShare turns it back.
    this->setParameterFloat(fx_volumeIds::kMix, 100.0f - qvxSanitizedFloat(s.dryShare));
}

// With the flag down, processLoop returns at once and getTailSamples reports 0, so neither uses
// the dropped lines and taps. The record stays for the next prepare.
template <typename T, int Q>
void fx_volume<T, Q>::OnUnprepare()
{
    m_prepared = false;
    for (qvxcDelayline<T, Q>& line : m_enhancerLine)
        reverbDropLine(line);
    for (qvxcReverbchannel<T, Q>& channel : m_channel)
        reverbDropTaps(channel);
}

// The record and m_prepared are left alone, so processing continues without another prepare.
template <typename T, int Q>
void fx_volume<T, Q>::OnRest()
{
    // The stages stand still at their points, so only their loops, lines
    // and colouring filters remember; the reverb's taps keep where they
    // read relative to where they write, so emptying them is enough.
    qvxRest(m_stage);
    qvxRest(m_enhancerLine, m_ambience);
    qvxRest(m_enhancerHighPass);
    qvxRest(m_channel);
}

template <typename T, int Q>
void fx_volume<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Before the first preparation the shares are not yet the module's own.
    if (m_prepared)
        m_amountFollow.beginBlock(count);
    // beginBlock and endBlock enclose the whole block, not each sub-block, because the amount is
    // looked up by position in the block: a run starting at sample 200 asks for at(200) first.
    qvxRunWithKnobs(m_knobReplay, *this, count, [&](int32_t from, int32_t n) {
        qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); });
    });
    if (m_prepared)
        m_amountFollow.endBlock();
}

// The longer enhancer line counts at its full length, whatever delay is set. The longer reverb
// channel is added on top unless the amount is exactly 0, its ring capped at 30 seconds, or
// 1440000 samples at 48000 Hz.
template <typename T, int Q>
int64_t fx_volume<T, Q>::getTailSamples()
{
    if (!m_prepared)
        return 0;
    const int64_t enhancer = std::max({m_enhancerLine[0].m_length, m_enhancerLine[1].m_length, int32_t(0)});
    if (m_amount == T(0))
        return enhancer;
    const double cap = 30.0 * double(this->getSampleRate());
    return enhancer + std::max(reverbChannelTail(m_channel[0], cap), reverbChannelTail(m_channel[1], cap));
}

template <typename T, int Q>
void fx_volume<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount)
{
    if (!m_prepared)
        return;
    for (qvxcPhaser<T, Q>& stage : m_stage)
        stage.updateChannelCount(channelCount);
    // Channels past the second are left untouched; with a mono buffer only the first set of lines
    // and filters runs.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data() + from;
        const T phase = kPhase[c];
        qvxcDelayline<T, Q>& line = m_enhancerLine[c];
        qvxcReverbchannel<T, Q>& reverb = m_channel[c];
        for (int32_t i = 0; i < count; ++i) {
            const T amount = m_amountFollow.at(from + i);
            const T p1 = m_stage[0].processSampleAt(x[i], c, phase);
            const T p2 = m_stage[1].processSampleAt(p1, c, phase);
            const T h = m_enhancerHighPass.runSecondOrder(p2, c);
            // h and p2 - h add up to p2 exactly, so the split alone changes nothing; the effect
            // comes from the low remainder arriving late.
            T e = h + line.process(p2 - h);
            // At an amount of 0 the reverb and its tone filters are not run at all and hold their
            // state until the amount rises.
            if (amount != T(0)) {
                T w = reverb.processPlain(e);
                for (qvxcGenfilter<T, Q>& f : m_ambience)
                    w = f.runSecondOrder(w, c);
                // A crossfade, not an addition: an amount of 0.07 gives 0.07 of the reverb and
                // 0.93 of the enhanced signal.
                e = amount * w + (T(1) - amount) * e;
            }
            // The stages returned their results without writing to the buffer, so x[i] on the
            // right is still the untouched input.
            x[i] = m_wet * e + m_dry * x[i];
        }
    }
}

// Entries follow the signal's order, colouring before ambience, each pairing a stored record with
// its running filter. The colouring gains are flagged because the amount knobs write those same
// words.
template <typename T, int Q>
int32_t fx_volume<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    fx_volumePreset& s = m_state;
    board->addGenfilter(&s.colouring[0], &m_stage[0].m_filter, 1, "Stereo, Lows, coloring", kPanelGainFlags);
    board->addGenfilter(&s.colouring[1], &m_stage[1].m_filter, 1, "Stereo, Highs, coloring", kPanelGainFlags);
    board->m_column += 1;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->m_column += 1;
    board->addGenfilter(&s.ambience[0], &m_ambience[0], 1, "Ambience coloring A", 0);
    board->addGenfilter(&s.ambience[1], &m_ambience[1], 1, "Ambience coloring B", 0);
    board->addGenfilter(&s.ambience[2], &m_ambience[2], 1, "Ambience coloring C", 0);
    return 1;
}

void fx_volume_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_volume", fx_volume, 1);
}

// The member bodies live in this .cpp and the header declares these two instances extern, so
// another T and Q pair needs its own line here to link.
template class fx_volume<float, 0>;
template class fx_volume<double, 1>;
