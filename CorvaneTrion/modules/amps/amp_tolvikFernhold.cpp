/*
 * Runs the samples through the inherited clean or lead chain, then through two triodes, a
 * push-pull pair and a transformer, with the transformer's last signal fed back in front of the
 * first power triode. The settings live in the record m_state: writeDefaults fills it, a setter
 * changes one word and runs its derive step, and OnPrepare computes the circuit from it. OnPrepare
 * must come before process, since it sets the loop gain, the shelves and the network. process
 * works through a block in pieces, and m_feedback carries the loop across samples, pieces and
 * blocks.
 */
#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"

#include <cmath>

#include "CorvaneTrion/modules/poweramps/presenceNetwork.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {
// The whole amplifier's output level of unity gain.
constexpr float kOutputOffset = 16.0f;
}  // namespace

void amp_tolvikFernhold_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_tolvikFernhold", amp_tolvikFernhold, 4);
}

template <typename T, int Q>
amp_tolvikFernhold<T, Q>::amp_tolvikFernhold(qvxcGenericNative<T, Q>* engine) : pre_tolvikFernhold<T, Q>(engine)
{
    this->m_springNameInReverbs = true;
    using namespace amp_tolvikFernholdIds;
    // The knobs whose changes process replays inside a block. The output level is not among them,
    // because processLoop takes that gain from m_outputFollow sample by sample.
    this->m_knobReplay.setKnobs({kBass, kMid, kTreble, kFirstGain, kSecondGain, kReverb, kAmpPresence, kAmpResonance});
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides; from the base constructor they would still reach the preamp's.
    this->OnSetPreset(nullptr, 0);
}

// The preamp's record with the voicing of the whole amplifier: a hotter input,
// the triodes on their full plate supplies, a darker clean tone stack, presence
// and resonance open, the reverb half up and a softer supply.
template <typename T, int Q>
void amp_tolvikFernhold<T, Q>::writeDefaults()
{
    tolvikFernholdPreset& s = this->m_state;
    // The preamp's defaults go in first, because the lines below replace some of them and would be
    // lost if this call came later.
    tolvikFernholdWriteDefaults(s);
    s.signalIO.nominalInputLevel = 0.08f;
    s.cleanTonestack.bass = 8.0f;
    s.cleanTonestack.mid = 4.0f;
    s.cleanTonestack.treble = 6.0f;
    s.cleanGain = 2.0f;
    // V1A, both V1B versions and V2A get 380 V; V2B, V3A and V3B get 420 V. The loop stops before
    // entry 7, the output stage, which keeps what the preamp's defaults gave it.
    const float supplyVolt[7] = {380.0f, 380.0f, 380.0f, 380.0f, 420.0f, 420.0f, 420.0f};
    for (int k = 0; k < 7; ++k)
        s.tubeStage[k].supplyVolt = supplyVolt[k];
    s.tubeStage[5].plateLoad = 220.0f;
    s.presence = 10.0f;
    s.resonance = 10.0f;
    s.powerSupply.drain = 0.005f;
    s.powerSupply.chargeSpeed = 0.0008f;
    s.powerSupply.filterTapCapacitorUf = 15.0f;
    s.powerSupply.influence = 0.0f;
    s.reverb.mix = 5.0f;
}

template <typename T, int Q>
void amp_tolvikFernhold<T, Q>::prepareInputStage(qvxcTubeParams* record)
{
    // processLoop runs m_stageV1A as its first tube, so the record has to reach this stage. It
    // computes in double in the float engine too, hence the widened rate.
    m_stageV1A.prepare(double(this->getSampleRate()), record);
}

template <typename T, int Q>
const auto& amp_tolvikFernhold<T, Q>::bindingTable()
{
    // A row ties an id to a word of the record and to the step that runs when the word changes.
    // kOutputLevel and kOutputAdjust share one word, so a value set through either is read back
    // through both.
    static constexpr qvxBinding<amp_tolvikFernhold<T, Q>, tolvikFernholdPreset> rows[] = {
        {.id = amp_tolvikFernholdIds::kOutputLevel,
         .number = amp_tolvikFernhold::outputLevelWord,
         .derive = &amp_tolvikFernhold::outputLevelChanged},
        {.id = amp_tolvikFernholdIds::kOutputAdjust,
         .number = amp_tolvikFernhold::outputLevelWord,
         .derive = &amp_tolvikFernhold::outputLevelChanged},
        {.id = amp_tolvikFernholdIds::kAmpPresence,
         .number = amp_tolvikFernhold::presenceWord,
         .derive = &amp_tolvikFernhold::presenceChanged},
        {.id = amp_tolvikFernholdIds::kAmpResonance,
         .number = amp_tolvikFernhold::resonanceWord,
         .derive = &amp_tolvikFernhold::resonanceChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool amp_tolvikFernhold<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // The amplifier's rows are asked first and the preamp only if none of them answers. An id
    // listed in both therefore gets the derive step of this class, which is how the output level
    // gets its own unity point.
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b) ||
        pre_tolvikFernhold<T, Q>::setParameter(id, f, i, b);
}

template <typename T, int Q>
bool amp_tolvikFernhold<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // Same order as in setParameter, so a value is read from the word it was written to.
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b) || pre_tolvikFernhold<T, Q>::getParameter(id, f, i, b);
}

// The whole amplifier's unity level, not the preamp's line level.
template <typename T, int Q>
void amp_tolvikFernhold<T, Q>::outputLevelChanged(int32_t)
{
    // A stored level of 16 is unity gain here. The derive argument is ignored, because the record
    // has a single output level.
    this->m_outputGain = this->outputGain(this->m_state.outputLevel, kOutputOffset);
}

template <typename T, int Q>
void amp_tolvikFernhold<T, Q>::presenceChanged(int32_t)
{
    // The record keeps the value as it was set; the network gets the sanitized copy. update()
    // takes no arguments and works from the fields, so it has to follow the assignment.
    m_presence.presence = T(qvxSanitizedFloat(this->m_state.presence));
    m_presence.update();
}

template <typename T, int Q>
void amp_tolvikFernhold<T, Q>::resonanceChanged(int32_t)
{
    // Changes its own field alone, so the presence set earlier still counts when update() runs.
    m_presence.resonance = T(qvxSanitizedFloat(this->m_state.resonance));
    m_presence.update();
}

template <typename T, int Q>
void amp_tolvikFernhold<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_tolvikFernhold", "OnPrepare"));
    // Comes first because the loop gain below asks V3A, V3B and the output stage for their gain
    // factors.
    this->prepareCircuit();
    tolvikFernholdPreset& s = this->m_state;
    const T rate = T(this->getSampleRate());

    // The loop gain is set against the power triodes' and output stage's own
    // gains, so the feedback depth stays put when a tweak changes them.
    const T scale = T(qvxSanitizedFloat(s.masterVolume));
    // exp(6.5 / 8.656) is about 2.12, which is 6.5 dB as a plain factor, the same 6.5 that the
    // first power shelf is set up with below. Adding 1 to the master volume keeps a volume of 0
    // from making the product 0.
    T c = (T(1) + scale) * std::exp(T(6.5f) / T(8.656f)) * T(this->m_tubeOutput.getGainFactor()) *
        T(this->m_tubeV3A.getGainFactor()) * T(this->m_tubeV3B.getGainFactor());
    // A zero or non-finite product would make the division below useless; with 1 in its place the
    // loop gain is simply 8 times the feedback amount.
    if (c == T(0) || !std::isfinite(c))
        c = T(1);
    // The larger the forward gain, the smaller the share fed back: a product of 16 gives 0.5 times
    // the feedback amount, a product of 32 gives 0.25 times.
    m_feedbackGain = T(this->feedbackAmount(s.feedback)) * T(8) / c;
    // The loop starts silent after a preparation, so no signal scaled by the former gain enters
    // the new circuit.
    m_feedback[0] = m_feedback[1] = T(0);

    // The network's parts: 1.35 k and 33 k, a 10 k presence pot with 220 nF,
    // a 1 M resonance pot with 10 nF.
    setupPresenceNetwork(m_presence, rate, T(1350), T(33000), T(2.2e-7f));

    m_powerShelf[0].setupHSm(rate, T(15), T(6.5f), T(0.5));
    m_powerShelf[1].setupHSm(rate, T(4000), T(-0.4f), T(0.5));
    // Sent after setupPresenceNetwork, so the stored knobs act on the parts just set. Going
    // through the setter also runs presenceChanged and resonanceChanged, which call update().
    this->setParameterFloat(amp_tolvikFernholdIds::kAmpPresence, qvxSanitizedFloat(s.presence));
    this->setParameterFloat(amp_tolvikFernholdIds::kAmpResonance, qvxSanitizedFloat(s.resonance));
}

template <typename T, int Q>
void amp_tolvikFernhold<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Opened once for the whole block and not per piece, since processLoop reads the follower at
    // from + n, an index into the block.
    this->m_outputFollow.beginBlock(count);
    // A piece that starts at 40 with 24 samples covers samples 40 to 63 of the block. The tubes,
    // filters and m_feedback carry their state on into the next piece.
    qvxRunWithKnobs(this->m_knobReplay, *this, count, [&](int32_t from, int32_t n) {
        qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); });
    });
    this->m_outputFollow.endBlock();
}

template <typename T, int Q>
void amp_tolvikFernhold<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                                           int32_t channelCount)
{
    qvxcGenfilter<T, Q>* C = this->m_cleanFilter;
    qvxcGenfilter<T, Q>* L = this->m_leadFilter;
    qvxcPowerSupply<T, Q>& supply = this->m_powerSupply;
    // One channel runs through the whole piece before the next one starts, with state kept per
    // channel index. m_feedback has two entries, so channelCount must not exceed 2.
    for (int32_t c = 0; c < channelCount; ++c) {
        T* samples = buffers[c].data() + from;
        for (int32_t n = 0; n < count; ++n) {
            const T x = this->m_signalIO.shapeSample(samples[n], c);
            // The taps are read before this sample's current is drawn, so the stages run on the
            // supply the earlier samples left. Tap 0 feeds the output pair and the transformer,
            // tap 2 V3B, and tap 3 the other triodes except V1A.
            const T t0 = supply.getTap(0, c);
            supply.getTap(1, c);
            const T t2 = supply.getTap(2, c);
            const T t3 = supply.getTap(3, c);
            // V1A gets a constant 1.0 where the other triodes get a tap, so it does not follow the
            // sag. The factor is rounded to float before it is widened, which makes it the same
            // number in both engines.
            T y = T(m_stageV1A.processSample(double(x) * double(T(0.95f)), 1.0, c));
            T r;
            if (this->m_bCleanChannel) {
                y = C[0].runFirstOrderCarried(y, c) * T(0.465);
                y = this->m_cleanTonestack.processFilterChainSample(y, c);
                y = C[3].runFirstOrderCarried(C[2].runFirstOrderCarried(C[1].runFirstOrderCarried(y, c), c), c);
                // The bright switch puts m_brightSplit in the place of the plain volume factor; a
                // sample passes through one of them, not both.
                y = this->m_bBright ? this->m_brightSplit.filterSample(y, c) : y * this->m_cleanVolume;
                y = this->m_tubeV1BNoCap.processSample(y * T(4), t3, c);
                r = C[4].runFirstOrderCarried(y, c) * T(0.855015) * T(0.69095179032);
            } else {
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
                for (int k = 0; k < 5; ++k)
                    y = L[k].runFirstOrderCarried(y, c);
                y *= this->m_leadGain;
                // Gain boost chooses between two versions of V1B, and the cap filter belongs to
                // the boosted one. The version not chosen is not run for this sample.
                y = this->m_bGainBoost
                    ? this->m_leadCapFilter.runFirstOrderCarried(this->m_tubeV1BCap.processSample(y, t3, c), c)
                    : this->m_tubeV1BNoCap.processSample(y, t3, c);
#pragma GCC unroll 8
                // Lead filters 0 to 4 sit before V1B, 5 to 9 between V1B and V2A, and 10 and 11
                // behind V2B.
                for (int k = 5; k < 10; ++k)
                    y = L[k].runFirstOrderCarried(y, c);
                y = this->m_tubeV2A.processSample(y, t3, c);
                y = this->m_gateFilter.runFirstOrderCarried(this->m_diodeGate.processSample(y, c), c);
                y = this->m_tubeV2B.processSample(y, t3, c);
                y = L[11].runFirstOrderCarried(L[10].runFirstOrderCarried(y, c), c);
                y = this->m_leadTonestack.processFilterChainSample(y, c);
                y = this->m_voicingFilter1.runFirstOrderCarried(y, c);
                y = this->m_voicingFilter3.runFirstOrderCarried(this->m_voicingFilter2.runFirstOrderCarried(y, c), c);
                r = y * this->m_leadVolume * T(0.66f);
            }
            // Without a reverb the wet part is 0 and the dry signal passes on alone. The send is
            // the channel's output times 0.32 and 0.66, about 0.21 of it.
            const T w =
                this->m_pReverb ? this->m_pReverb->processSample(r * T(0.32) * T(0.66f), c, channelCount) : T(0);
            T o = (w + r) * T(0.242875949283);
            o = this->m_outputLowPass.runFirstOrderCarried(this->m_outputHighPass.runFirstOrderCarried(o, c), c);

            // On entry m_feedback[c] holds the transformer's signal of the sample before, already
            // scaled by m_feedbackGain. The delay of one sample is what lets the loop be computed
            // without solving it.
            const T fb = m_presence.processSample(m_feedback[c], c);
            m_feedback[c] = fb;
            T p = this->m_tubeV3A.processSample(o + fb, t3, c) * T(0.98282f);
            p = this->m_tubeV3B.processSample(p, t2, c);
            p = m_powerShelf[1].runFirstOrderCarried(m_powerShelf[0].runFirstOrderCarried(p, c), c);
            const T a = this->m_tubeOutput.processPushPull(p, T(0), t0, c) * T(0.25f);
            // The quartered output both loads the supply and drives the transformer. The tap
            // values were taken above, so this current shows from the next sample on.
            supply.drawCurrent(a, c);
            const T e = this->m_transformer.processSample(a, c, t0, &m_feedback[c]);
            // A loop a damaged record drives out of range goes non-finite;
            // the block check then returns the amp to rest.
            m_feedback[c] = m_feedback[c] * m_feedbackGain;
            samples[n] = this->m_signalIO.shapeOutputSample(e, c) * this->m_outputFollow.at(from + n);
        }
    }
}

template <typename T, int Q>
int32_t amp_tolvikFernhold<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    tolvikFernholdPreset& s = this->m_state;
    const char* arrow = "tweak_arrow_right.png";
    // A tube entry pairs a record with the stage it belongs to, so the indexes here must agree
    // with those in writeDefaults: 5 is V3A and 7 the output stage. Entries added without a step
    // of m_column between them share a column, as the two V1B versions do.
    board->addTubeStage(&s.tubeStage[0], "Triode (V1A)", &m_stageV1A, 0, 0);
    ++board->m_column;
    board->addTonestack(&s.cleanTonestack, "Clean tonestack", 0, -1, -1);
    board->addImage(arrow, "", -1, -1);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Clean Gain", -1, -1);
    board->addImage("tweak_gain.png", "Lead Gain", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeStage[1], "Triode (V1B No Cap)", &this->m_tubeV1BNoCap, 0, 0);
    board->addTubeStage(&s.tubeStage[2], "Triode (V1B Cap)", &this->m_tubeV1BCap, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.tubeStage[3], "Triode (V2A)", &this->m_tubeV2A, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.tubeStage[4], "Triode (V2B)", &this->m_tubeV2B, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTonestack(&s.leadTonestack, "Tonestack Lead", 0, -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addImage("tweak_gain.png", "Lead gain", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeStage[5], "Triode (V3A)", &this->m_tubeV3A, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tubeStage[6], "Triode (V3B)", &this->m_tubeV3B, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tubeStage[7], "Output stage", &this->m_tubeOutput, 0, 0);
    ++board->m_column;
    board->addPowerSupply(&s.powerSupply, &this->m_powerSupply);
    board->addOutputTransformer(&s.transformer);
    board->addFeedbackLoop(&s.feedback);
    board->addSignalIO(&s.signalIO, &this->m_signalIO);
    return 1;
}

// The member definitions are in a .cpp, so these lines create the two engines' versions. Another
// pair of T and Q would need its own line to link.
template class amp_tolvikFernhold<float, 0>;
template class amp_tolvikFernhold<double, 1>;
