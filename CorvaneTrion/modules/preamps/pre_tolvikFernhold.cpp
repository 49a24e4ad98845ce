/*
 * Models a two-channel preamp with a spring reverb behind both channels. Parameters go through one
 * binding table into the preset record, and their derive steps turn the words into gains, tone
 * stack positions and filters; prepareCircuit builds the blocks and then replays the stored values
 * through the same steps. process splits a block at knob changes and processLoop runs each piece:
 * input shaping, V1A, the clean or the lead chain, the spring, the output filters and the output
 * level. The spring is owned through m_pReverb, which is null between OnUnprepare and the next
 * prepare.
 */
#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/preamps/springReverb.h"
#include "platform/qvxThread.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxRecordIO.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxcTaper.h"

namespace {

constexpr float kOutputOffset = 5.0f;  // outputLevel of unity gain

template <typename T>
T knob(float v, float base)
{
    // Brings a knob of 0..10 to 0..1 before the taper, so 5 enters it as 0.5; base picks the
    // curve.
    return T(getTaperValue(v / 10.0f, base));
}

}  // namespace

void pre_tolvikFernhold_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_tolvikFernhold", pre_tolvikFernhold, 0);
}

template <typename T, int Q>
pre_tolvikFernhold<T, Q>::pre_tolvikFernhold(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, tolvikFernholdPreset>(engine)
{
    using namespace pre_tolvikFernholdIds;
    // These are the knobs process hands to qvxRunWithKnobs, which cuts the block into pieces. The
    // output level is not among them: it reaches the samples through m_outputFollow.
    m_knobReplay.setKnobs({kBass, kMid, kTreble, kGain, kLeadVolume, kReverbAmount});
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
pre_tolvikFernhold<T, Q>::~pre_tolvikFernhold()
{
    // The module owns the spring. After OnUnprepare the pointer is already null, and deleting null
    // does nothing.
    delete m_pReverb;
    m_pReverb = nullptr;
}

// ---------------------------------------------------------------- parameters

template <typename T, int Q>
qvxcTonestackParams& pre_tolvikFernhold<T, Q>::playingStack(tolvikFernholdPreset& s)
{
    // Decides by the stored switch and not by m_bCleanChannel, which lags behind until
    // applyParameters has copied it.
    return qvxSwitchIsOn(s.cleanChannel) ? s.cleanTonestack : s.leadTonestack;
}

template <typename T, int Q>
float& pre_tolvikFernhold<T, Q>::playingGain(tolvikFernholdPreset& s, int32_t)
{
    // One gain id serves two words. With the clean channel on, setting kGain to 7 writes cleanGain
    // and leaves leadGain as it was, so each channel keeps its own setting across a switch.
    return qvxSwitchIsOn(s.cleanChannel) ? s.cleanGain : s.leadGain;
}

// The tone knobs and the level answer under the preamp's ids and the
// amplifier's alike.
template <typename T, int Q>
const auto& pre_tolvikFernhold<T, Q>::bindingTable()
{
    // Several ids may share a word, but each id has one row. The reverb row alone converts on the
    // way in and out, because the record holds a mix while the parameter is an amount. The other
    // rows store their value as given and differ only in the word and the derive step.
    static constexpr qvxBinding<pre_tolvikFernhold<T, Q>, tolvikFernholdPreset> rows[] = {
        {.id = pre_tolvikFernholdIds::kBass, .number = bassWord, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kAmpBass, .number = bassWord, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kMid, .number = midWord, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kAmpMid, .number = midWord, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kTreble, .number = trebleWord, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kAmpTreble, .number = trebleWord, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kCleanChannel,
         .onOff = cleanChannelWord,
         .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kBright, .onOff = brightWord, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kVolumeBoost,
         .onOff = volumeBoostWord,
         .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kGainBoost, .onOff = gainBoostWord, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kOutputLevel,
         .number = outputLevelWord,
         .derive = &pre_tolvikFernhold::outputLevelChanged},
        {.id = pre_tolvikFernholdIds::kPowerampOutputLevel,
         .number = outputLevelWord,
         .derive = &pre_tolvikFernhold::outputLevelChanged},
        {.id = pre_tolvikFernholdIds::kGain, .number = playingGain, .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kLeadVolume,
         .number = leadVolumeWord,
         .derive = &pre_tolvikFernhold::controlsChanged},
        {.id = pre_tolvikFernholdIds::kReverbAmount,
         .number = reverbMixWord,
         .toWord = springMixWord,
         .fromWord = springAmountFromMix,
         .derive = &pre_tolvikFernhold::reverbAmountChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool pre_tolvikFernhold<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // There is no further table to ask, so the lookup's answer is returned as it is.
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool pre_tolvikFernhold<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::outputLevelChanged(int32_t)
{
    // The level is measured against kOutputOffset, so a stored 5 gives a gain of 1.
    m_outputGain = this->outputGain(this->m_state.outputLevel, kOutputOffset);
}

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::reverbAmountChanged(int32_t)
{
    // Without a spring the mix simply stays in the record; prepareCircuit replays it once
    // prepareSpring has made one.
    const float m = qvxSanitizedFloat(this->m_state.reverb.mix);
    if (!m_pReverb)
        return;
    // A mix of exactly 0.02 still counts as off. The swap below is tried only if this thread's
    // caller owns derived work, and a refused swap falls back to reset.
    const bool on = m > 0.02f;
    // Switched off, the spring must start clean when switched on again: a
    // clean one derived off the lock takes its place, or it is cleared here.
    if (!on && m_bSpringHeard &&
        !(this->ownsDerived() && m_springStage.takeInto(m_pReverb, this->m_state.reverb, this->getSampleRate())))
        m_pReverb->reset();
    // Must follow the swap: takeInto may have put another spring behind m_pReverb, and the mix and
    // the enabled flag have to land on the one that stays.
    m_pReverb->setMix(springMix(m));
    m_pReverb->m_enabled = on;
    // Remembering the last state makes the clearing happen once, on the way from on to off. Going
    // from a mix of 0.01 to 0 clears nothing again.
    m_bSpringHeard = on;
}

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool)
{
    // Only the reverb amount has work worth doing ahead of the setter.
    if (id != pre_tolvikFernholdIds::kReverbAmount)
        return;
    // The amount is brought to the scale of the mix, so 3 becomes 0.3. The lambda supplies what a
    // spare spring is built from.
    m_springStage.deriveForAmount(this->m_pEngine, this, f / 10.0f, m_springNameInReverbs,
                                  [&](int& order, qvxcFFTConvolverParams& stored, float& rate) {
                                      // With no spring, or one already silenced, there is nothing
                                      // to replace and so nothing to derive.
                                      if (!m_pReverb || !m_bSpringHeard)
                                          return false;
                                      // The record is copied, so the spare is built from one fixed
                                      // set of values even if the state changes later.
                                      stored = this->m_state.reverb;
                                      order = m_pReverb->m_order;
                                      rate = this->getSampleRate();
                                      return true;
                                  });
}

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::applyParameters()
{
    // Derives only the channel that plays. The other channel's gains and filters keep their last
    // values, so this has to run again after a channel switch before the new channel sounds right.
    const tolvikFernholdPreset& s = this->m_state;
    m_bGainBoost = qvxSwitchIsOn(s.gainBoost);
    m_bCleanChannel = qvxSwitchIsOn(s.cleanChannel);
    m_bBright = qvxSwitchIsOn(s.bright);
    if (m_bCleanChannel) {
        m_cleanTonestack.setBass(qvxSanitizedFloat(s.cleanTonestack.bass));
        m_cleanTonestack.setMid(qvxSanitizedFloat(s.cleanTonestack.mid));
        m_cleanTonestack.setTreble(qvxSanitizedFloat(s.cleanTonestack.treble));
        m_cleanVolume = knob<T>(qvxSanitizedFloat(s.cleanGain), 0.15f);
        // The bright split takes the same position as the plain volume, because processLoop uses
        // one in place of the other.
        m_brightSplit.setPosition(m_cleanVolume);
        // Everything below belongs to the lead channel, which processLoop does not touch while
        // clean is on.
        return;
    }
    m_leadTonestack.setBass(qvxSanitizedFloat(s.leadTonestack.bass));
    m_leadTonestack.setMid(qvxSanitizedFloat(s.leadTonestack.mid));
    m_leadTonestack.setTreble(qvxSanitizedFloat(s.leadTonestack.treble));
    m_leadGain = knob<T>(qvxSanitizedFloat(s.leadGain), 0.3f);

    // The 1 M lead volume pot: its lower part loaded by the next stage (the
    // volume boost lifts that load), its upper part beside 3.9 M; together
    // they are the lead tone stack's source.
    const bool boost = qvxSwitchIsOn(s.volumeBoost);
    // Example at t = 0.5: the lower 500 k beside 150 k gives about 115 k, the upper 500 k beside
    // 3.9 M about 443 k, so m_leadVolume is about 0.21. With the boost the lower part stays near
    // 498 k and the volume rises to about 0.53.
    const T load = boost ? T(100000000) : T(150000);
    const T t = knob<T>(qvxSanitizedFloat(s.leadVolume), 0.15f);
    const T lower = T(1000000) * t;
    // At t = 0 the lower part is zero and its reciprocal would be infinite, so 1 ohm stands in.
    // The volume then ends near 0.0000013 rather than at exactly zero.
    const T lowerLoaded = lower > T(0) && load > T(0) ? T(1) / (T(1) / load + T(1) / lower) : T(1);
    const T upper = (T(1) - t) * T(1000000);
    // The same guard for the other end: at t = 1 the upper part is zero, 1 ohm replaces it, and
    // the volume comes out just below 1.
    const T upperParallel = upper > T(0) ? T(1) / (T(1) / upper + T(2.5641026e-7f)) : T(1);
    // The source resistance has to be in place before update, as do the three knob positions set
    // above.
    m_leadTonestack.loadResistance = upperParallel + lowerLoaded;
    m_leadTonestack.update();
    m_leadVolume = lowerLoaded / (upperParallel + lowerLoaded);

    const T rate = T(this->getSampleRate());
    const T q = T(0.5);
    // Both branches set up all three filters and the gain of the third, so nothing of the other
    // voicing remains after a toggle. The flat second filter lets processLoop run the three
    // without a test.
    if (boost) {
        m_voicingFilter1.setupHSm(rate, T(220), T(-3.4f), q);
        m_voicingFilter2.setupLSm(rate, T(50), T(-2.0f), q);
        m_voicingFilter3.setupHSm(rate, T(2200), T(5.0f), q);
        m_voicingFilter3.setGainDB(T(-7.0f));
    } else {
        m_voicingFilter1.setupHSm(rate, T(900), T(6.5f), q);
        m_voicingFilter2.setupFlat(false);
        m_voicingFilter3.setupLSm(rate, T(250), T(2.3f), q);
        m_voicingFilter3.setGainDB(T(-12.2f));
    }
}

// ---------------------------------------------------------------- preparation

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_tolvikFernhold", "OnPrepare"));
    prepareCircuit();
}

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::prepareCircuit()
{
    tolvikFernholdPreset& s = this->m_state;

    m_signalIO.setup(T(this->getSampleRate()), &s.signalIO);
    // The supply comes before the tubes: its sag factor is written into each tube's record, and
    // the tubes are prepared from those records afterwards.
    m_powerSupply.prepare(T(this->getSampleRate()), &s.powerSupply);
    m_diodeGate.prepare(this->getSampleRate(), &s.diodeGate);
    for (qvxcTubeParams& t : s.tubeStage)
        t.saggedSupplyFactor = m_powerSupply.getSaggedSupplyFactor();
    // The order matches s.tubeStage, so one index serves both. The loop starts at 1 because
    // prepareInputStage takes care of stage 0.
    qvxcTube3<T, Q>* stages[8] = {&m_tubeV1A, &m_tubeV1BNoCap, &m_tubeV1BCap, &m_tubeV2A,
                                  &m_tubeV2B, &m_tubeV3A,      &m_tubeV3B,    &m_tubeOutput};
    prepareInputStage(&s.tubeStage[0]);
    for (int k = 1; k < 8; ++k)
        stages[k]->prepare(T(this->getSampleRate()), &s.tubeStage[k]);
    m_transformer.prepare(T(this->getSampleRate()), &s.transformer, false, m_powerSupply.getInfluence());

    // Has to come before the reverb amount is replayed below, since reverbAmountChanged returns
    // early when there is no spring.
    prepareSpring();

    m_cleanTonestack.setup(T(this->getSampleRate()), &s.cleanTonestack);
    m_leadTonestack.setup(T(this->getSampleRate()), &s.leadTonestack);
    m_brightSplit.setup(T(this->getSampleRate()), T(1000000), T(2.7e-10), T(1), T(-1), false, 0);

    const T rate = T(this->getSampleRate());
    const T q = T(0.5);
    // These filters depend on the sample rate alone, so they are set here and not in
    // applyParameters. C[0] sits before the clean tone stack, C[1] to C[3] behind it and C[4]
    // behind V1B.
    qvxcGenfilter<T, Q>* C = m_cleanFilter;
    C[0].setupHSm(rate, T(270), T(-0.8f), q);
    C[0].setGainDB(T(-0.2f));
    C[1].setupLSm(rate, T(150), T(0.4f), q);
    C[2].setupLSm(rate, T(575), T(-1.0f), q);
    C[3].setupLSm(rate, T(180), T(1.0f), q);
    C[4].setupHSm(rate, T(2800), T(-1.0f), q);
    // L[0] to L[4] run before the lead gain, L[5] to L[9] between V1B and V2A, and the last two
    // between V2B and the lead tone stack. The index is the playing order, so a change of place is
    // also a change of sound.
    qvxcGenfilter<T, Q>* L = m_leadFilter;
    L[0].setupHSm(rate, T(400), T(-2.2f), q);
    L[0].setGainDB(T(-2.395f));
    L[1].setupHSm(rate, T(750), T(-0.9f), q);
    L[2].setupHSm(rate, T(9000), T(1.8f), q);
    L[3].setupHP(rate, T(480), q);
    L[4].setupLP(rate, T(2000), q);
    L[4].setGainDB(T(-3.25f));
    // Heard only with the gain boost on, behind the V1B stage that has the cap.
    m_leadCapFilter.setupHSm(rate, T(130), T(2.8f), q);
    m_leadCapFilter.setGainDB(T(-0.9f));
    L[5].setupHP(rate, T(150), q);
    L[6].setupHSm(rate, T(10), T(-3.0f), q);
    L[7].setupHSm(rate, T(3600), T(-0.65f), q);
    L[8].setupHSm(rate, T(950), T(4.4f), q);
    L[8].setGainDB(T(-6.15f));
    L[9].setupLSm(rate, T(120), T(0.65f), q);
    m_gateFilter.setupHSm(rate, T(6000), T(-6.0f), q);
    L[10].setupHSm(rate, T(2700), T(-5.9f), q);
    L[10].setGainDB(T(-6.73f));
    L[11].setupLSm(rate, T(65), T(3.3f), q);
    m_outputHighPass.setupHP(rate, T(35), q);
    m_outputLowPass.setupLP(rate, T(7300), q);

    // Stored values go back through the setters so that their derived gains follow the new rate
    // and the new spring. The product with 10 is checked once more because it can overflow: a mix
    // of 1e38 is finite, ten times that is not in a float.
    this->setParameterFloat(pre_tolvikFernholdIds::kPowerampOutputLevel, qvxSanitizedFloat(s.outputLevel));
    // As the Rostan's: a mix too large for its amount reads as non-finite.
    this->setParameterFloat(pre_tolvikFernholdIds::kReverbAmount,
                            qvxSanitizedFloat(qvxSanitizedFloat(s.reverb.mix) * 10.0f));
    // Comes last because it writes knob positions into the tone stacks and the bright split, which
    // must be set up first.
    applyParameters();
}

// The spring is the module's largest holding; it is made again on the
// next prepare, and the setters find none meanwhile.
template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::OnUnprepare()
{
    // Null is the sign that processLoop and the reverb setters test for, so the pointer is cleared
    // along with the object. The tail goes to zero with it, and the spare held by m_springStage is
    // let go too.
    delete m_pReverb;
    m_pReverb = nullptr;
    m_springTail = 0;
    m_springStage.release();
}

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::prepareSpring()
{
    // The spring then counts as heard, so a stored amount in the off range makes prepareCircuit's
    // replay clear whatever history a reload kept.
    prepareSpringReverb(m_pReverb, this->m_state.reverb, this->getSampleRate(), m_springNameInReverbs);
    m_springTail = springTail(m_pReverb, double(this->getSampleRate()));
    // What a reload keeps of the history is the convolver's business.
    m_bSpringHeard = true;
}

// ---------------------------------------------------------------- processing

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The output ramp is opened and closed once for the whole block, outside the pieces, so it
    // runs on smoothly across a knob change.
    m_outputFollow.beginBlock(count);
    qvxRunWithKnobs(m_knobReplay, *this, count, [&](int32_t from, int32_t n) {
        qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); });
    });
    m_outputFollow.endBlock();
}

template <typename T, int Q>
void pre_tolvikFernhold<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                                           int32_t channelCount)
{
    qvxcGenfilter<T, Q>* C = m_cleanFilter;
    qvxcGenfilter<T, Q>* L = m_leadFilter;
    for (int32_t c = 0; c < channelCount; ++c) {
        // samples starts at this piece, while the ramp counts from the block's start. For from =
        // 64 and n = 3 the sample is samples[3] and its ramp place is 67.
        T* samples = buffers[c].data() + from;
        for (int32_t n = 0; n < count; ++n) {
            const T x = m_signalIO.shapeSample(samples[n], c);
            // Both channels share this first stage. The f suffix makes the double build use the
            // float's rounding of 0.95, so dropping it would shift that build's output slightly.
            T y = m_tubeV1A.processSample(x * T(0.95f), T(1), c);
            T r;
            if (m_bCleanChannel) {
                y = C[0].runFirstOrderCarried(y, c) * T(0.465);
                y = m_cleanTonestack.processFilterChainSample(y, c);
                y = C[3].runFirstOrderCarried(C[2].runFirstOrderCarried(C[1].runFirstOrderCarried(y, c), c), c);
                // Either way the clean volume is applied once: inside the split when bright is on,
                // as a plain factor when it is off.
                y = m_bBright ? m_brightSplit.filterSample(y, c) : y * m_cleanVolume;
                y = m_tubeV1BNoCap.processSample(y * T(4), T(1), c);
                r = C[4].runFirstOrderCarried(y, c) * T(0.855015) * T(0.69095179032);
            } else {
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
                for (int k = 0; k < 5; ++k)
                    y = L[k].runFirstOrderCarried(y, c);
                y *= m_leadGain;
                // Only the chosen V1B model runs, so the other one's state stands still until the
                // boost is switched. The cap filter goes with its tube and is skipped along with
                // it.
                y = m_bGainBoost ? m_leadCapFilter.runFirstOrderCarried(m_tubeV1BCap.processSample(y, T(1), c), c)
                                 : m_tubeV1BNoCap.processSample(y, T(1), c);
#pragma GCC unroll 8
                for (int k = 5; k < 10; ++k)
                    y = L[k].runFirstOrderCarried(y, c);
                y = m_tubeV2A.processSample(y, T(1), c);
                // The gate works between V2A and V2B, with its own filter directly behind it.
                y = m_gateFilter.runFirstOrderCarried(m_diodeGate.processSample(y, c), c);
                y = m_tubeV2B.processSample(y, T(1), c);
                y = L[11].runFirstOrderCarried(L[10].runFirstOrderCarried(y, c), c);
                y = m_leadTonestack.processFilterChainSample(y, c);
                y = m_voicingFilter3.runFirstOrderCarried(
                    m_voicingFilter2.runFirstOrderCarried(m_voicingFilter1.runFirstOrderCarried(y, c), c), c);
                // The lead volume is applied here as a factor; its effect as a source resistance
                // is already inside the tone stack.
                r = y * m_leadVolume * T(0.66f);
            }
            // The send is about 0.21 of the channel's signal and the return is added to the dry
            // signal below. Without a spring the return is zero and the dry path is unchanged.
            const T w = m_pReverb ? m_pReverb->processSample(r * T(0.32) * T(0.66f), c, channelCount) : T(0);
            T z = (w + r) * T(0.242875949283);
            z = m_outputLowPass.runFirstOrderCarried(m_outputHighPass.runFirstOrderCarried(z, c), c);
            // The output level comes after the shaping, so turning it does not alter what the
            // shaping receives.
            samples[n] = m_signalIO.shapeOutputSample(z, c) * m_outputFollow.at(from + n);
        }
    }
}

// ---------------------------------------------------------------- tweak board

template <typename T, int Q>
int32_t pre_tolvikFernhold<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    // A reference and not a copy, because the board is given the addresses of the words in the
    // live record.
    tolvikFernholdPreset& s = this->m_state;
    const char* arrow = "tweak_arrow_right.png";
    // Panels go into the column m_column points at, so each increment starts the next one and the
    // order of these calls is the layout.
    board->addTubeStage(&s.tubeStage[0], "Triode (V1A)", &m_tubeV1A, 0, 0);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Clean Gain", -1, -1);
    board->addImage(arrow, "", -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    // The two V1B models share a column because they are alternatives for one place in the chain.
    board->addTubeStage(&s.tubeStage[1], "Triode (V1B No Cap)", &m_tubeV1BNoCap, 0, 0);
    board->addTubeStage(&s.tubeStage[2], "Triode (V1B Cap)", &m_tubeV1BCap, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.tubeStage[3], "Triode (V2A)", &m_tubeV2A, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addImage(arrow, "", -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.tubeStage[4], "Triode (V2B)", &m_tubeV2B, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addImage("tweak_gain.png", "Ultra & Crunch Volume", -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.tubeStage[5], "Triode (V3A)", &m_tubeV3A, 0, 0);
    ++board->m_column;
    board->addImage("tweak_add_2.png", "Channel merge", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeStage[6], "Triode (V3B)", &m_tubeV3B, 0, 0);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Master Volume", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeStage[7], "Output stage", &m_tubeOutput, 0, 0);
    ++board->m_column;
    // The supply, transformer, feedback and signal panels all go into the last column.
    board->addPowerSupply(&s.powerSupply, &m_powerSupply);
    board->addOutputTransformer(&s.transformer);
    board->addFeedbackLoop(&s.feedback);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The member bodies are in this source file, so other files can link only against the pairs
// instantiated here; a further pair needs its own line.
template class pre_tolvikFernhold<float, 0>;
template class pre_tolvikFernhold<double, 1>;
