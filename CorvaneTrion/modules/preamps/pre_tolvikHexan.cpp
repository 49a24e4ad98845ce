/*
 * Runs a rhythm and a lead channel through a chain of triode stages, filters, a tone stack, a
 * post-gain pot and a power stage with a feedback loop, one sample at a time. The controls live in
 * the record m_state: a parameter change writes a word there, and its row's derive step turns that
 * into the ratios, filters and flags the sample loop reads. prepareCircuit sets the components up
 * from the same record and then replays the controls, so it has to come before process. process
 * opens the gain followers, takes the block in pieces as the knobs move, and has processLoop pick
 * the runChannels build for each piece.
 */
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxRecordIO.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxcTaper.h"

namespace {

constexpr float kOutputOffset = 38.0f;  // outputLevel of unity gain

// The lead gain shelf against x = 10 taper(gain, 0.05): corner, depth and
// output gain, measured points.
const iARRAY kLeadShelfHz[] = {{0, 200}, {5, 200}, {7.5f, 200}, {10, 200}};
// setLeadGain passes the row counts of these tables as plain numbers (4, 6 and 3), so a row added
// or removed here needs its count changed there too.
const iARRAY kLeadShelfDb[] = {{0, -24}, {1, -22}, {2.5f, -15.5f}, {5, -11}, {7.5f, -8.2f}, {10, -6}};
// The first row mutes the lead channel with the knob fully down; from x = 1 upward the gain is the
// same 1, and only the shelf's depth still changes.
const iARRAY kLeadShelfGain[] = {{0, 0}, {1, 1}, {10, 1}};

}  // namespace

void pre_tolvikHexan_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_tolvikHexan", pre_tolvikHexan, 0);
}

template <typename T, int Q>
pre_tolvikHexan<T, Q>::pre_tolvikHexan(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, tolvikHexanPreset>(engine)
{
    using namespace pre_tolvikHexanIds;
    // These knobs set up filters, pots or the tone stack, which the replay moves between pieces of
    // a block. The two post knobs and the output level are not listed, because process moves them
    // sample by sample through followers of their own.
    m_knobReplay.setKnobs({kBass, kMid, kTreble, kLeadGain, kRhythmGain});
    this->OnSetPreset(nullptr, 0);
}

// ---------------------------------------------------------------- parameters

// The tone knobs answer under the preamp's ids and the amplifier's alike.
template <typename T, int Q>
const auto& pre_tolvikHexan<T, Q>::bindingTable()
{
    // Two ids may share one word: kOutputLevel and kPowerampOutputLevel both write outputLevel and
    // run the same derive step, so the one set last wins and either id reads it back. Each row
    // names a number or an onOff word, and setParameter and getParameter work from this same
    // table.
    static constexpr qvxBinding<pre_tolvikHexan<T, Q>, tolvikHexanPreset> rows[] = {
        {.id = pre_tolvikHexanIds::kBass, .number = bassWord, .derive = &pre_tolvikHexan::bassChanged},
        {.id = pre_tolvikHexanIds::kAmpBass, .number = bassWord, .derive = &pre_tolvikHexan::bassChanged},
        {.id = pre_tolvikHexanIds::kMid, .number = midWord, .derive = &pre_tolvikHexan::midChanged},
        {.id = pre_tolvikHexanIds::kAmpMid, .number = midWord, .derive = &pre_tolvikHexan::midChanged},
        {.id = pre_tolvikHexanIds::kTreble, .number = trebleWord, .derive = &pre_tolvikHexan::trebleChanged},
        {.id = pre_tolvikHexanIds::kAmpTreble, .number = trebleWord, .derive = &pre_tolvikHexan::trebleChanged},
        {.id = pre_tolvikHexanIds::kLowInput, .onOff = lowInputWord, .derive = &pre_tolvikHexan::inputPadChanged},
        {.id = pre_tolvikHexanIds::kLeadPost, .number = leadPostWord, .derive = &pre_tolvikHexan::leadPostChanged},
        {.id = pre_tolvikHexanIds::kRhythmPost, .number = rhythmPostWord, .derive = &pre_tolvikHexan::rhythmPostChanged},
        {.id = pre_tolvikHexanIds::kOutputLevel, .number = outputLevelWord, .derive = &pre_tolvikHexan::outputLevelChanged},
        {.id = pre_tolvikHexanIds::kPowerampOutputLevel,
         .number = outputLevelWord,
         .derive = &pre_tolvikHexan::outputLevelChanged},
        {.id = pre_tolvikHexanIds::kLeadGain, .number = leadGainWord, .derive = &pre_tolvikHexan::leadGainChanged},
        {.id = pre_tolvikHexanIds::kRhythmGain, .number = rhythmGainWord, .derive = &pre_tolvikHexan::rhythmGainChanged},
        {.id = pre_tolvikHexanIds::kRhythmChannel, .onOff = rhythmChannelWord, .derive = &pre_tolvikHexan::channelChanged},
        {.id = pre_tolvikHexanIds::kBright, .onOff = brightWord, .derive = &pre_tolvikHexan::switchFiltersChanged},
        {.id = pre_tolvikHexanIds::kCrunch, .onOff = crunchWord, .derive = &pre_tolvikHexan::switchFiltersChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool pre_tolvikHexan<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // The derive steps are not handed the new value; they read it from m_state. The word therefore
    // has to be stored before its step runs.
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool pre_tolvikHexan<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // Answers from the stored record alone, so a caller gets the knob's own value back and not the
    // ratio or filter setting derived from it.
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// Both post ratios are kept up to date whichever channel plays. That is why channelChanged can
// switch channels without working out either of them again.
template <typename T, int Q>
void pre_tolvikHexan<T, Q>::leadPostChanged(int32_t)
{
    m_leadPostRatio = postRatio(qvxSanitizedFloat(this->m_state.leadPost));
    notePlayingPost();
}

template <typename T, int Q>
void pre_tolvikHexan<T, Q>::rhythmPostChanged(int32_t)
{
    m_rhythmPostRatio = postRatio(qvxSanitizedFloat(this->m_state.rhythmPost));
    notePlayingPost();
}

template <typename T, int Q>
void pre_tolvikHexan<T, Q>::outputLevelChanged(int32_t)
{
    m_outputGain = this->outputGain(this->m_state.outputLevel, kOutputOffset);
}

template <typename T, int Q>
void pre_tolvikHexan<T, Q>::rhythmGainChanged(int32_t)
{
    // Only the pot's position moves here; the rest of the split comes from its setup in
    // prepareCircuit. The knob's 0 to 10 is scaled to 0 to 1 before the taper.
    m_rhythmSplit.setPosition(T(getTaperValue(qvxSanitizedFloat(this->m_state.rhythmGain) / 10.0f, 0.05)));
}

// The filters have to be set again on a switch because f[1] and f[2] serve both channels: f[1] is
// set to 8200 with -0.9 for rhythm and to 10500 with -1.0 for lead. The channel gain changes along
// with them.
template <typename T, int Q>
void pre_tolvikHexan<T, Q>::channelChanged(int32_t)
{
    m_bRhythm = qvxSwitchIsOn(this->m_state.rhythmChannel);
    m_bLeadPath = !m_bRhythm;
    notePlayingPost();
    updateSwitchFilters();
}

// The playing channel's post knob, raw, in the tone-stack record for the
// tone-stack page, whichever of the channel switch and the two post knobs
// moved last: a load sets all three and writes it so, and a program saved
// after a post knob moved has to hold what that load writes.
template <typename T, int Q>
void pre_tolvikHexan<T, Q>::notePlayingPost()
{
    tolvikHexanPreset& s = this->m_state;
    const float& post = qvxSwitchIsOn(s.rhythmChannel) ? s.rhythmPost : s.leadPost;
    // The post value has no named field here, only a byte offset into the tone-stack record.
    // memcpy writes its 4 bytes without needing the offset to be aligned or a float to be declared
    // there.
    std::memcpy(reinterpret_cast<uint8_t*>(&s.tonestack) + HEXAN_TONESTACK_POST, &post, 4);
}

// A 1 M post-gain pot (taper base 0.15) whose lower part the next grid's
// 2.2 M loads.
template <typename T, int Q>
T pre_tolvikHexan<T, Q>::postRatio(float s)
{
    // With t = 0.5 the lower half is 500 k; in parallel with 2.2 M it becomes about 407 k, and the
    // ratio is 407 / 907 = 0.449 instead of the unloaded 0.5. At t = 1 the upper part is gone and
    // the ratio is 1 whatever the load.
    const T t = T(getTaperValue(s / 10.0f, 0.15));
    const T lower = T(1000000) * t;
    // At t = 0 the reciprocal of the lower part would divide by zero, so 1 ohm stands in for it.
    // The ratio is then about one millionth, -120 dB, and not an exact zero.
    const T loaded = lower > T(0) ? T(1) / (T(1) / lower + T(4.5454544e-7f)) : T(1);
    return loaded / (loaded + (T(1) - t) * T(1000000));
}

template <typename T, int Q>
void pre_tolvikHexan<T, Q>::setLeadGain(float s)
{
    // The tables are read against the tapered value and not the knob itself: a taper output of 0.5
    // gives x = 5, which is the row with -11 dB of shelf and a gain of 1.
    const float x = 10.0f * float(getTaperValue(s / 10.0f, 0.05));
    m_leadGainShelf.setType(2);
    m_leadGainShelf.setSampleRate(T(this->getSampleRate()));
    // Every row of this table holds 200, so the corner stays put over the whole knob travel.
    m_leadGainShelf.setFrequency(T(interpolateTable(kLeadShelfHz, 4, x)));
    m_leadGainShelf.setBandGainDB(T(interpolateTable(kLeadShelfDb, 6, x)));
    m_leadGainShelf.setGain(T(interpolateTable(kLeadShelfGain, 3, x)));
}

// Sets only the filters the playing channel runs. Those belonging to the other channel keep their
// old settings, which does no harm because the sample loop skips them, and they are set when
// channelChanged calls this again. Crunch and bright count only while the rhythm channel plays.
template <typename T, int Q>
void pre_tolvikHexan<T, Q>::updateSwitchFilters()
{
    const tolvikHexanPreset& s = this->m_state;
    const T q = T(0.5);
    qvxcGenfilter<T, Q>* f = m_filter;
    if (qvxSwitchIsOn(s.rhythmChannel)) {
        m_channelGain = T(std::exp(-1.2939001321792603));  // -11.2 dB
        f[2].setupHP(T(this->getSampleRate()), T(7), q);
        f[1].setupLSm(T(this->getSampleRate()), T(8200), T(-0.9f), q);
        if (qvxSwitchIsOn(s.crunch)) {
            f[13].setupLSm(T(this->getSampleRate()), T(210), T(-5.5f), q);
            f[17].setupHSm(T(this->getSampleRate()), T(2070), T(-3.8f), q);
            f[17].setGainDB(T(-7.15f));
            f[7].setupHSm(T(this->getSampleRate()), T(280), T(0.4f), q);
        } else {
            // f[17] changes its kind with the crunch switch, from setupHSm to setupLSm, so the
            // switch needs the full setup and not just new numbers.
            f[13].setupLSm(T(this->getSampleRate()), T(1700), T(-3.4f), q);
            f[17].setupLSm(T(this->getSampleRate()), T(211), T(-2.0f), q);
            f[17].setGainDB(T(-22.7f));
            f[7].setupHSm(T(this->getSampleRate()), T(20), T(-12.2f), q);
            f[7].setGainDB(T(8.0f));
        }
        if (qvxSwitchIsOn(s.bright)) {
            f[14].setupHSm(T(this->getSampleRate()), T(750), T(7.0f), q);
            f[14].setGainDB(T(-1.0f));
            f[15].setupHSm(T(this->getSampleRate()), T(10500), T(19.5f), q);
            f[16].setupLSm(T(this->getSampleRate()), T(70), T(1.0f), q);
        } else {
            // The sample loop runs these three for the rhythm channel whatever the bright switch
            // says, so with bright off they are set flat instead of being left out.
            f[14].setupFlat(false);
            f[15].setupFlat(false);
            f[16].setupFlat(false);
        }
    } else {
        m_channelGain = T(std::exp(-0.3465804159641266));  // -3 dB
        f[1].setupLSm(T(this->getSampleRate()), T(10500), T(-1.0f), q);
        f[2].setupHP(T(this->getSampleRate()), T(7), q);
        f[8].setupHSm(T(this->getSampleRate()), T(800), T(-1.2f), q);
        f[8].setGainDB(T(0.2f));
        f[11].setupLSm(T(this->getSampleRate()), T(1500), T(0.7f), q);
        f[12].setupLSm(T(this->getSampleRate()), T(40), T(-3.5f), q);
        f[11].setGainDB(T(-0.45f));
    }
}

// ---------------------------------------------------------------- preparation

template <typename T, int Q>
void pre_tolvikHexan<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_tolvikHexan", "OnPrepare"));
    prepareCircuit();
}

// The order of the steps matters: the supply comes before the tubes, the tubes before the loop
// gain that is worked out from their gain factors, and the rhythm split's setup before the replay
// of the rhythm gain knob.
template <typename T, int Q>
void pre_tolvikHexan<T, Q>::prepareCircuit()
{
    tolvikHexanPreset& s = this->m_state;

    m_powerSupply.prepare(T(this->getSampleRate()), &s.powerSupply);
    m_signalIO.setup(T(this->getSampleRate()), &s.signalIO);
    qvxcTubeParams* records[] = {&s.tube1, &s.tube2, &s.tube3, &s.tube4,  &s.tube5, &s.tube6,
                                 &s.tube7, &s.tube8, &s.tube9, &s.tube10, &s.tube11};
    // Each tube takes its record when it is prepared, so the supply's sag factor has to be in all
    // eleven records before the first prepare call below.
    for (qvxcTubeParams* r : records)
        r->saggedSupplyFactor = m_powerSupply.getSaggedSupplyFactor();
    // Every preparation draws a top-cut corner, so the order is part of the sound.
    m_tube1.prepare(T(this->getSampleRate()), &s.tube1);
    m_tube2.prepare(T(this->getSampleRate()), &s.tube2);
    m_tube3.prepare(T(this->getSampleRate()), &s.tube3);
    // From here the tubes are not prepared in signal order, which runs 4, 5, 6, 7, 8. Sorting
    // these lines would give the tubes different corner draws and change the sound.
    m_tube5.prepare(T(this->getSampleRate()), &s.tube5);
    m_tube8.prepare(T(this->getSampleRate()), &s.tube8);
    m_tube6.prepare(T(this->getSampleRate()), &s.tube6);
    m_tube7.prepare(T(this->getSampleRate()), &s.tube7);
    m_tube4.prepare(T(this->getSampleRate()), &s.tube4);
    m_tube9.prepare(T(this->getSampleRate()), &s.tube9);
    m_tube10.prepare(T(this->getSampleRate()), &s.tube10);
    m_tube9.linkNextStage(&m_tube10, T(16000));
    m_tube11.prepare(T(this->getSampleRate()), &s.tube11);

    const T q = T(0.5);
    m_lowpass.setupLP(T(this->getSampleRate()), T(2000), q);
    m_lowpass.setGainDB(T(-2.4f));
    m_tonestack.setup(T(this->getSampleRate()), &s.tonestack);
    m_transformer.prepare(T(this->getSampleRate()), &s.transformer, false, m_powerSupply.getInfluence());

    // The loop gain is set against the phase inverter's and output stage's
    // own gains, so the feedback depth stays put when a tweak changes them.
    T E = T(m_tube11.getGainFactor()) * (T(m_tube9.getGainFactor()) + T(m_tube10.getGainFactor()));
    // A zero or non-finite product would put an infinity or a NaN into the feedback factor, and
    // from there into the loop; 1 is used in its place.
    if (E == T(0) || !std::isfinite(E))
        E = T(1);
    // Multiplied by E, the factor is always 0.9 * 4.02 = 3.618 times the feedback amount. If a
    // tweak doubles the stages' gain E, the factor halves and the loop gain stays the same.
    m_feedbackFactor = (T(0.9f) / E) * T(4.02f) * T(this->feedbackAmount(s.feedback));
    // The loop starts from silence, so the last output of the circuit as it was before does not
    // feed into the newly prepared one. The two entries are channels 0 and 1.
    m_feedbackState[0] = m_feedbackState[1] = T(0);

    // The position given here is the plain knob value, 0.5 for a knob at 5. The replay of
    // kRhythmGain below replaces it with the tapered one.
    m_rhythmSplit.setup(T(this->getSampleRate()), T(1000000), T(1.8e-10), T(0.1f * qvxSanitizedFloat(s.rhythmGain)),
                        T(-1), false, 0);

    // The filters set from here on (0, 3, 4, 5, 6, 9 and 10) depend on no switch. The other eleven
    // belong to updateSwitchFilters.
    qvxcGenfilter<T, Q>* f = m_filter;
    f[0].setupHSm(T(this->getSampleRate()), T(10000), T(-3.0f), q);
    f[0].setGainDB(T(-0.25f));
    f[3].setupLSm(T(this->getSampleRate()), T(19300), T(-23.3f), q);
    f[4].setupLSm(T(this->getSampleRate()), T(2), T(23.3f), q);
    f[9].setupHSm(T(this->getSampleRate()), T(2700), T(-1.5f), q);
    f[9].setGainDB(T(-1.05f));
    f[10].setupHSm(T(this->getSampleRate()), T(620), T(0.9f), q);
    f[5].setupHSm(T(this->getSampleRate()), T(100), T(-8.0f), q);
    // A linear gain, unlike the decibel values around it; it comes to about -23.1 dB.
    f[5].setGain(T(0.07021277f));
    f[6].setupHP(T(this->getSampleRate()), T(20), q);
    f[6].setGainDB(T(-0.6f));

    // Sending the stored values through the parameters runs their derive steps again, which the
    // lead gain shelf needs because it is set up for a sample rate.
    this->setParameterFloat(pre_tolvikHexanIds::kPowerampOutputLevel, qvxSanitizedFloat(s.outputLevel));
    this->setParameterBool(pre_tolvikHexanIds::kLowInput, qvxSwitchIsOn(s.lowInput));
    this->setParameterFloat(pre_tolvikHexanIds::kLeadGain, qvxSanitizedFloat(s.leadGain));
    this->setParameterFloat(pre_tolvikHexanIds::kRhythmGain, qvxSanitizedFloat(s.rhythmGain));
    this->setParameterFloat(pre_tolvikHexanIds::kLeadPost, qvxSanitizedFloat(s.leadPost));
    this->setParameterFloat(pre_tolvikHexanIds::kRhythmPost, qvxSanitizedFloat(s.rhythmPost));
    this->setParameterBool(pre_tolvikHexanIds::kRhythmChannel, qvxSwitchIsOn(s.rhythmChannel));
    // Crunch and bright are not among the controls replayed above; this call reads both from the
    // record, together with the channel.
    updateSwitchFilters();
}

// ---------------------------------------------------------------- processing

template <typename T, int Q>
void pre_tolvikHexan<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The followers are opened for the whole block and closed after it, while the lambda below may
    // get only part of it. That is why the loop asks them for a position counted from the start of
    // the block.
    m_outputFollow.beginBlock(count);
    m_leadPostFollow.beginBlock(count);
    m_rhythmPostFollow.beginBlock(count);
    qvxRunWithKnobs(m_knobReplay, *this, count, [&](int32_t from, int32_t n) {
        qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); });
    });
    m_outputFollow.endBlock();
    m_leadPostFollow.endBlock();
    m_rhythmPostFollow.endBlock();
}

template <typename T, int Q>
void pre_tolvikHexan<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount)
{
    // The 64-bit build picks one of four loops for the piece: the rhythm channel without a
    // feedback network, for example, runs <true, true, false>. The 32-bit build has a single loop,
    // where the last two flags are ignored and the members are read instead.
    if constexpr (std::is_same_v<T, double>) {
        if (m_bRhythm)
            m_feedbackNetwork ? runChannels<true, true, true>(buffers, from, count, channelCount)
                              : runChannels<true, true, false>(buffers, from, count, channelCount);
        else
            m_feedbackNetwork ? runChannels<true, false, true>(buffers, from, count, channelCount)
                              : runChannels<true, false, false>(buffers, from, count, channelCount);
    } else {
        runChannels<false, false, false>(buffers, from, count, channelCount);
    }
}

template <typename T, int Q>
template <bool ownRounding, bool rhythmPlays, bool withNetwork>
void pre_tolvikHexan<T, Q>::runChannels(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount)
{
    qvxcGenfilter<T, Q>* f = m_filter;
    // The 64-bit engine rounds its own way: its stages take the supply's
    // sags as the supply keeps them and step in double (processSampleDouble),
    // the transformer's filters run in the carried form, and the channel and
    // the network, fixed for the block, are tested by no sample. The 32-bit
    // engine keeps the rounding its renders were made with: the taps'
    // levels, which each stage turns back into a sag, the plain steps, and
    // the tests in every sample (a loop built without them fuses other
    // products and sums).
    const bool rhythm = ownRounding ? rhythmPlays : m_bRhythm;
    const bool network = ownRounding ? withNetwork : m_feedbackNetwork != nullptr;
    // Gains that hold still through the block are read once (64-bit engine).
    const bool gainsMove =
        !ownRounding || m_outputFollow.moving() || m_leadPostFollow.moving() || m_rhythmPostFollow.moving();
    // The held values are right for the whole piece only if no follower moves, since they are read
    // at position 0. In the 32-bit engine gainsMove is always true, so there the followers are
    // read for every sample.
    const T postHeld = rhythm ? m_rhythmPostFollow.at(0) : m_leadPostFollow.at(0);
    const T outputHeld = m_outputFollow.at(0);
    const T channelGain = m_channelGain * T(1.059464);
    // The pair's inputs as they come; the output stage's signal quartered and
    // flushed before the supply draws it.
    constexpr qvxcLtpVariant kStage{.stageScale = 0.25f};
    constexpr qvxcLtpVariant kOwnStage{.stageScale = 0.25f, .carriedTransformer = true, .doubleSteps = true};
    using Supply = std::conditional_t<ownRounding, qvxcSag<T>, T>;
    auto tap = [this](int k, int c) {
        if constexpr (ownRounding)
            return qvxcSag<T>{m_powerSupply.getSagTap(k, c)};
        else
            return m_powerSupply.getTap(k, c);
    };
    auto step = [](qvxcTube3<T, Q>& tube, T x, Supply supply, int c) {
        if constexpr (ownRounding)
            return tube.processSampleDouble(x, supply, c);
        else
            return tube.processSample(x, supply, c);
    };
    for (int32_t c = 0; c < channelCount; ++c) {
        T* samples = buffers[c].data() + from;
        for (int32_t n = 0; n < count; ++n) {
            // samples already starts at from, but the followers count from the start of the block:
            // in a piece starting at 64, sample 5 reads its gains at 69.
            const int32_t at = from + n;
            T x = m_signalIO.shapeSample(samples[n], c) * m_inputPad;
            // The taps are read once, before any stage runs, so every stage of this sample sees
            // the same supply. What the power stage draws at the end can only show in a later
            // sample.
            const Supply V = tap(0, c);
            const Supply tap1 = tap(1, c);
            const Supply tap2 = tap(2, c);
            const Supply tap3 = tap(3, c);
            x = f[0].runFirstOrderCarried(x, c);
            T y = step(m_tube1, x, tap3, c);
            // The inner call runs first, so the signal goes through f[2] and then f[1].
            y = f[1].runFirstOrderCarried(f[2].runFirstOrderCarried(y * T(1.1f), c), c);

            if (rhythm) {
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
                for (int k : {13, 17, 7, 14, 15, 16})
                    y = f[k].runFirstOrderCarried(y, c);
                // The split is the rhythm channel's gain control and sits after its filters; in
                // the lead channel the gain shelf has that place.
                y = m_rhythmSplit.filterSample(y, c);
            } else {
                y = m_leadGainShelf.runFirstOrderCarried(f[8].runFirstOrderCarried(y, c), c);
            }
            // channelChanged keeps m_bLeadPath opposite to m_bRhythm, so the lead channel plays
            // tube2 and the rhythm channel tube3. Only the chosen tube steps; the other keeps its
            // state as it was until the channel is switched.
            y = (m_bLeadPath || !rhythm) ? step(m_tube2, y, tap3, c) : step(m_tube3, y, tap3, c);
            y *= channelGain;
            if (!rhythm)
                y = f[12].runFirstOrderCarried(f[11].runFirstOrderCarried(y, c), c);

            // The stages up to this one run from tap 3, tubes 5 to 8 from tap 2, and the power
            // stage from taps 1 and 0. The factor 0.943873 is the reciprocal of the 1.059464 after
            // the next tube; the two cannot be merged into one, because tube5 between them
            // responds to level.
            y = m_lowpass.runFirstOrderCarried(step(m_tube4, y, tap3, c), c) * T(0.943873);
            y = step(m_tube5, y, tap2, c) * T(1.059464);
            y = step(m_tube6, y, tap2, c);
#pragma GCC unroll 8
            for (int k : {3, 4, 9, 10})
                y = f[k].runFirstOrderCarried(y, c);
            y = f[5].runFirstOrderCarried(step(m_tube7, y, tap2, c), c);
            y = m_tonestack.processFilterChainSample(y, c);
            // The post pot comes after the tone stack and before tube8, so turning it changes how
            // hard tube8 and the power stage are driven.
            y *= !gainsMove ? postHeld : rhythm ? m_rhythmPostFollow.at(at) : m_leadPostFollow.at(at);
            y = step(m_tube8, f[6].runFirstOrderCarried(y, c), tap2, c);
            const T u = y * T(1.059464);

            // The loop runs one sample late: the transformer's last output.
            T& fb = m_feedbackState[c];
            // fb refers to the stored state itself, so the network's result overwrites it and the
            // power stage is handed the filtered value.
            if (network)
                fb = m_feedbackNetwork->processSample(fb, c);
            // The word template is needed because the type of m_powerStage depends on the template
            // parameters; without it the < would be read as a comparison. The variant is chosen at
            // compile time, so no sample tests it.
            const T z = m_powerStage.template process < ownRounding
                ? kOwnStage
                : kStage > (u, fb, tap1, V, m_powerSupply.m_taps[0][c], m_feedbackFactor, c);
            samples[n] = m_signalIO.shapeOutputSample(z, c) * (gainsMove ? m_outputFollow.at(at) : outputHeld);
        }
    }
}

// ---------------------------------------------------------------- tweak board

template <typename T, int Q>
int32_t pre_tolvikHexan<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    // Columns follow the signal path from left to right. Parts added without a column step between
    // them share a column: the two alternative triodes tube2 and tube3, and the two halves of the
    // pair.
    tolvikHexanPreset& s = this->m_state;
    board->addTubeStage(&s.tube1, "Input stage", &m_tube1, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube2, "Triode smallcap", &m_tube2, 0, 0);
    board->addTubeStage(&s.tube3, "Triode largecap", &m_tube3, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube4, "Triode", &m_tube4, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube5, "Triode", &m_tube5, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube6, "Triode", &m_tube6, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube7, "Triode", &m_tube7, 0, 0);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    ++board->m_column;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tube8, "Triode", &m_tube8, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube9, "LTP (Positive input)", &m_tube9, 0, 0);
    board->addTubeStage(&s.tube10, "LTP (Negative input)", &m_tube10, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tube11, "Output stage", &m_tube11, 0, 0);
    ++board->m_column;
    board->addPowerSupply(&s.powerSupply, &m_powerSupply);
    board->addOutputTransformer(&s.transformer);
    // prepareCircuit turns this record into m_feedbackFactor, scaled by the gains of tubes 9, 10
    // and 11.
    board->addFeedbackLoop(&s.feedback);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The member definitions are in this source file, so other sources can link only against the two
// combinations named here: float with 0, and double with 1, which takes the ownRounding loops.
template class pre_tolvikHexan<float, 0>;
template class pre_tolvikHexan<double, 1>;
