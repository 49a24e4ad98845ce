/*
 * Extends the Rostan preamp into a complete amplifier by adding a driver, a push-pull output pair,
 * a transformer and a feedback loop behind the inherited stages. Parameters go to a one-row table
 * first and then to the preamp, so that just the output level differs. OnPrepare sets up the
 * inherited circuit, then the power section and its loop gain, and has to run before audio does.
 * processLoop carries each sample through both halves and leaves the transformer's loop signal in
 * m_feedback for the next sample of that channel.
 */
#include "CorvaneTrion/modules/amps/amp_tolvikRostan.h"

#include <cmath>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {
// The whole amplifier's output level of unity gain; the preamp module's is
// higher, since it hands a line level on.
constexpr float kOutputOffset = 20.0f;
}  // namespace

void amp_tolvikRostan_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_tolvikRostan", amp_tolvikRostan, 4);
}

template <typename T, int Q>
amp_tolvikRostan<T, Q>::amp_tolvikRostan(qvxcGenericNative<T, Q>* engine) : pre_tolvikRostan<T, Q>(engine)
{
    this->m_springNameInReverbs = true;
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
const auto& amp_tolvikRostan<T, Q>::bindingTable()
{
    static constexpr qvxBinding<amp_tolvikRostan<T, Q>, tolvikRostanPreset> rows[] = {
        {.id = amp_tolvikRostanIds::kOutputAdjust,
         .number = amp_tolvikRostan::outputAdjustWord,
         .derive = &amp_tolvikRostan::outputAdjustChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

// The own table is asked first, and the short circuit keeps an id it answers away from the
// preamp's setter, which would apply the preamp's unity level instead.
template <typename T, int Q>
bool amp_tolvikRostan<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b) ||
        pre_tolvikRostan<T, Q>::setParameter(id, f, i, b);
}

template <typename T, int Q>
bool amp_tolvikRostan<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b) || pre_tolvikRostan<T, Q>::getParameter(id, f, i, b);
}

// The whole amplifier's unity level, not the preamp's line level.
template <typename T, int Q>
void amp_tolvikRostan<T, Q>::outputAdjustChanged(int32_t)
{
    this->m_outputGain = this->outputGain(this->m_state.outputAdjust, kOutputOffset);
}

template <typename T, int Q>
void amp_tolvikRostan<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_tolvikRostan", "OnPrepare"));
    // The preamp's preparation first: its stages draw their top-cut corners
    // before the power section's, in the circuit's order.
    this->prepareCircuit();
    tolvikRostanPreset& s = this->m_state;
    const T rate = T(this->getSampleRate());
    // Both stages are prepared ahead of the loop gain below, which reads their gain factors.
    m_tubeV3B.prepare(rate, &s.driverStageV3B);
    m_outputStage.prepare(rate, &s.outputStage);

    // The loop gain is set against the driver's and output stage's own gains,
    // so the feedback depth stays put when a tweak changes them.
    T p = T(2) * T(this->m_tubeV3A.getGainFactor()) * T(m_tubeV3B.getGainFactor()) * T(m_outputStage.getGainFactor());
    // A zero product would make the division below infinite, and a non-finite one would spoil the
    // loop gain, so either is replaced by 1.
    if (p == T(0) || !std::isfinite(p))
        p = T(1);
    // With a product of 100 and a feedback amount of 1 this gives 0.675 / 100 = 0.00675; a product
    // of 200 gives 0.003375, so gain times product stays at 0.675.
    m_feedbackGain = T(0.9f) / p * T(0.75f) * T(this->feedbackAmount(s.feedbackCoefficient));
    // The first sample after a preparation finds an empty loop, not a signal left from the old
    // settings.
    m_feedback[0] = m_feedback[1] = T(0);
    // The natural log times 8.656 comes to about -10.07, close to 20 log10 of 0.3125, which is
    // -10.10.
    m_feedbackFilter.setupLSm(rate, T(280), T(std::log(0.3125f) * 8.656f), T(0.5));
    m_transformer.prepare(rate, &s.outputTransformer, false, this->m_powerSupply.getInfluence());
}

template <typename T, int Q>
void amp_tolvikRostan<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Both followers are opened for the whole block before it is cut into sub-blocks and closed
    // after the last one, so their gains run on across the cuts.
    this->m_outputFollow.beginBlock(count);
    this->m_postGainFollow.beginBlock(count);
    qvxRunWithKnobs(this->m_knobReplay, *this, count, [&](int32_t from, int32_t n) {
        qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); });
    });
    this->m_outputFollow.endBlock();
    this->m_postGainFollow.endBlock();
}

template <typename T, int Q>
void amp_tolvikRostan<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                                         int32_t channelCount)
{
    // One channel runs through the whole stretch before the next starts, so state is kept per
    // channel index. m_feedback has two entries, which limits channelCount to 2.
    for (int32_t c = 0; c < channelCount; ++c) {
        T* samples = buffers[c].data() + from;
        for (int32_t n = 0; n < count; ++n) {
            // The sample pointer is already moved on by from, but the followers count from the
            // start of the block: from 32 and n 5 read gain 37.
            const int32_t at = from + n;
            const T h = this->m_signalIO.shapeSample(samples[n], c);
            // The taps are read before this sample's drawCurrent, so the current it draws can
            // affect the stages from the next sample on.
            const T S = this->m_powerSupply.getTap(0, c);
            this->m_powerSupply.getTap(1, c);
            const T w2 = this->m_powerSupply.getTap(2, c);
            const T w3 = this->m_powerSupply.getTap(3, c);
            T x = this->m_tubeV1A.processSample(T(0.91f) * h, w3, c);
            // The clean path bypasses V2A and V2B, whose state stands still meanwhile; both paths
            // meet again at the reverb send.
            if (this->m_cleanOn) {
                x = this->m_normalGain *
                    this->m_normalShelf.runFirstOrderCarried(
                        this->m_clean2.runFirstOrderCarried(this->m_clean1.runFirstOrderCarried(x, c), c), c);
            } else {
                x = this->m_gain2.runFirstOrderCarried(this->m_gain1.runFirstOrderCarried(x, c), c) *
                    this->m_preGainRatio;
                x = this->m_preLowPass.runFirstOrderCarried(this->m_preHighPass.runFirstOrderCarried(x, c), c);
                x = this->m_tubeV2A.processSample(x, w3, c);
                x = this->m_gain3.runFirstOrderCarried(x, c);
                x = this->m_tubeV2B.processSample(x, w2, c);
                x = this->m_gain5.runFirstOrderCarried(this->m_gain4.runFirstOrderCarried(x, c), c) *
                    this->m_postGainFollow.at(at);
            }
            // With no spring present the wet share is zero and the mix filters carry the dry
            // signal alone.
            const T wet =
                this->m_spring ? this->m_spring->processSample(x * this->m_reverbSend, c, channelCount) : T(0);
            const T dry = this->m_dry3.runFirstOrderCarried(
                this->m_dry2.runFirstOrderCarried(this->m_dry1.runFirstOrderCarried(T(0.58f) * x, c), c), c);
            T y = this->m_mix3.runFirstOrderCarried(
                this->m_mix2.runFirstOrderCarried(this->m_mix1.runFirstOrderCarried(dry + wet, c), c), c);
            y = this->m_postV1B.runFirstOrderCarried(this->m_tubeV1B.processSample(T(1.85f) * y, w2, c), c);
            y = this->m_tonestack.processFilterChainSample(y, c);

            // The loop signal is the one stored by the previous sample, since this sample's
            // transformer output does not exist yet.
            const T p =
                this->m_tubeV3A.processSample(y + m_feedbackFilter.runFirstOrderCarried(m_feedback[c], c), w2, c);
            const T q = m_tubeV3B.processSample(p, w2, c);
            // the direct share rounded on its own, the driver's fused with the
            // difference, as in the power section
            T direct = T(0.068f) * p;
            // The empty statement adds no instruction, but the compiler must assume it changes the
            // value in its vector register. That keeps the product from being fused into the
            // subtraction below, which would alter the last bits.
            asm("" : "+x"(direct));
            // The second grid gets 0.068 p - 0.932 q, nearly the opposite of q: for p = 1 and q =
            // -10 it is 0.068 + 9.32 = 9.388.
            const T o = T(0.25f) * m_outputStage.processPushPull(q, direct - T(0.932f) * q, S, c);
            this->m_powerSupply.drawCurrent(o, c);
            // The transformer also writes its loop signal through the pointer; scaled by the loop
            // gain below, it waits there for the next sample.
            const T z = m_transformer.processSample(o, c, S, &m_feedback[c]);
            // A loop a damaged record drives out of range goes non-finite;
            // the block check then returns the amp to rest.
            m_feedback[c] = m_feedback[c] * m_feedbackGain;
            // The output level comes after the loop is closed, so it changes loudness without
            // touching drive, sag or feedback.
            samples[n] = this->m_signalIO.shapeOutputSample(z, c) * this->m_outputFollow.at(at);
        }
    }
}

// The order of calls is the layout: parts added between two steps of m_column share a column, and
// they follow the signal from input to output.
template <typename T, int Q>
int32_t amp_tolvikRostan<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    tolvikRostanPreset& s = this->m_state;
    board->addTubeStage(&s.stageV1A, "Input stage V1A", &this->m_tubeV1A, 0, 0);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Clean gain", -1, -1);
    board->addImage("tweak_gain.png", "Pre gain", -1, -1);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->addTubeStage(&s.stageV2A, "Stage V2A", &this->m_tubeV2A, 0, 0);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->addTubeStage(&s.stageV2B, "Stage V2B", &this->m_tubeV2B, 0, 0);
    ++board->m_column;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->addImage("tweak_gain.png", "Post gain", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.stageV1B, "Stage V1B", &this->m_tubeV1B, 0, 0);
    ++board->m_column;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.stageV3A, "Stage V3A", &this->m_tubeV3A, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.driverStageV3B, "Driver stage V3B", &m_tubeV3B, 0, 0);
    board->m_column += 2;
    board->addTubeStage(&s.outputStage, "Output stage", &m_outputStage, 0, 0);
    ++board->m_column;
    board->addPowerSupply(&s.powerSupply, &this->m_powerSupply);
    board->addOutputTransformer(&s.outputTransformer);
    board->addFeedbackLoop(&s.feedbackCoefficient);
    board->addSignalIO(&s.signalIO, &this->m_signalIO);
    return 1;
}

template class amp_tolvikRostan<float, 0>;
template class amp_tolvikRostan<double, 1>;
