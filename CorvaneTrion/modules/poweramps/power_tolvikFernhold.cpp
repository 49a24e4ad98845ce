/*
 * Computes a two-triode push-pull power stage sample by sample, one channel at a time, with its
 * feedback closed through a value kept per channel. OnPrepare works from the supply outwards: sag
 * factor, tubes, transformer, then a feedback gain derived from the prepared tubes' gains. In run,
 * the supply ties the stages together, since the current drawn by one sample is there when the
 * next one reads its taps. The record is shared with the whole amplifier, so writeDefaults
 * replaces only its tail.
 */
#include "CorvaneTrion/modules/poweramps/power_tolvikFernhold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"

template <typename T, int Q>
power_tolvikFernhold<T, Q>::power_tolvikFernhold(qvxcGenericNative<T, Q>* engine)
    : feedbackPowerSection<T, Q, tolvikFernholdPreset>(engine, 16.0f)
{
    this->OnSetPreset(nullptr, 0);
}

// The amplifier's defaults from the power section's first tube block on; the
// preamp's eight stages before it keep what they hold.
template <typename T, int Q>
void power_tolvikFernhold<T, Q>::writeDefaults()
{
    tolvikFernholdPreset& s = this->m_state;
    // The shared writer works on a copy, so what it sets ahead of the copied range never reaches
    // the live record.
    tolvikFernholdPreset d = s;
    tolvikFernholdWriteDefaults(d);
    // Five tube blocks of 180 bytes end at 900, where tubeStage[5] starts. The assert stops the
    // build if a layout change moves that boundary.
    constexpr size_t from = offsetof(tolvikFernholdPreset, tubeStage) + 5 * sizeof(qvxcTubeParams);
    static_assert(from == 900);
    std::memcpy(reinterpret_cast<uint8_t*>(&s) + from, reinterpret_cast<const uint8_t*>(&d) + from,
                sizeof(tolvikFernholdPreset) - from);
    // the power section expects the preamp's level, not a guitar's
    s.signalIO.nominalInputLevel = 10.0f;
}

template <typename T, int Q>
void power_tolvikFernhold<T, Q>::OnPrepare()
{
    tolvikFernholdPreset& s = this->m_state;
    qvxcTubeParams& v3a = s.tubeStage[5];
    qvxcTubeParams& v3b = s.tubeStage[6];
    qvxcTubeParams& out = s.tubeStage[7];
    m_io.setup(this->getSampleRate(), &s.signalIO);
    m_supply.prepare(this->getSampleRate(), &s.powerSupply);
    // The supply has to be prepared before its factor is read, and the factor has to be in the
    // records before the tubes are prepared from them.
    for (qvxcTubeParams* t : {&v3a, &v3b, &out})
        t->saggedSupplyFactor = m_supply.getSaggedSupplyFactor();
    m_v3a.prepare(this->getSampleRate(), &v3a);
    m_v3b.prepare(this->getSampleRate(), &v3b);
    m_output.prepare(this->getSampleRate(), &out);
    m_transformer.prepare(this->getSampleRate(), &s.transformer, false, m_supply.getInfluence());

    const T m = T(qvxSanitizedFloat(s.masterVolume));
    const T f = T(this->feedbackAmount(s.feedback));
    // An estimate of the forward gain: master volume plus 1, the tubes' gain factors, and exp(6.5
    // / 8.656), about 2.12, which is close to 6.5 dB, the figure the first shelf is given below.
    const T d = (m + T(1)) * std::exp(T(6.5f) / T(8.656f)) * m_v3a.getGainFactor() * m_v3b.getGainFactor() *
        m_output.getGainFactor();
    // Dividing by the forward gain makes the return smaller as the stage gets louder: d = 16 and f
    // = 1 give 0.5. A zero or NaN d would spoil the loop, so the division is then left out and the
    // gain is 8 * f.
    m_feedbackGain = (d == T(0) || d != d) ? T(8) * f : T(8) / d * f;
    m_feedback[0] = m_feedback[1] = T(0);

    setupPresenceNetwork(m_presence, T(this->getSampleRate()), T(1350.0f), T(33000.0f), T(2.2e-7f));

    m_shelf[0].setupHSm(this->getSampleRate(), T(15), T(6.5f), T(0.5f));
    m_shelf[1].setupHSm(this->getSampleRate(), T(4000), T(-0.4f), T(0.5f));

    // These come after setupPresenceNetwork, which sets both knobs to 0; sent earlier, the stored
    // presence and resonance would be lost.
    this->setParameterFloat(power_tolvikFernholdIds::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
    this->setParameterFloat(power_tolvikFernholdIds::kAmpPresence, qvxSanitizedFloat(s.presence));
    this->setParameterFloat(power_tolvikFernholdIds::kAmpResonance, qvxSanitizedFloat(s.resonance));
}

// at is the place of x[0] in the block and serves only the output gain: with at = 64, x[3] takes
// the gain of sample 67.
template <typename T, int Q>
void power_tolvikFernhold<T, Q>::run(T* x, int32_t at, int32_t n, int c)
{
    const T inputScale = T(0.17537f);
    const T v3bScale = T(0.98282f);
    T F = m_feedback[c];
    for (int32_t i = 0; i < n; ++i) {
        const T in = inputScale * m_io.shapeSample(x[i], c);
        const T V = m_supply.m_taps[0][c];
        // Taps 1 and 3 are called for each sample although their results are dropped; keep the
        // calls and their order, as a tap may step its own state when read.
        m_supply.getTap(1, c);
        const T w2 = m_supply.getTap(2, c);
        m_supply.getTap(3, c);
        const T q = m_presence.processSample(F, c);
        F = q;
        const T a = m_v3a.processSample(in + q, T(1), c);
        const T b = m_v3b.processSample(v3bScale * a, w2, c);
        const T p = m_shelf[1].runFirstOrderCarried(m_shelf[0].runFirstOrderCarried(b, c), c);
        const T y = T(0.25) * m_output.processPushPull(p, T(0), V, c);
        // V was copied before this draw, so the transformer below still works with the voltage the
        // output stage saw.
        m_supply.drawCurrent(y, c);
        const T t = m_transformer.processSample(y, c, V, &F);
        F = F * m_feedbackGain;
        // A stored level far above its range makes the gain infinite: the
        // block check zeroes such a sample and returns the stage to rest.
        x[i] = m_io.shapeOutputSample(t, c) * this->m_outputFollow.at(at + i);
    }
    // The loop works on a local copy; without this store the channel's next run would start from
    // an old feedback value.
    m_feedback[c] = F;
}

template <typename T, int Q>
int32_t power_tolvikFernhold<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    tolvikFernholdPreset& s = this->m_state;
    board->addTubeStage(&s.tubeStage[5], "Triode (V3A)", &m_v3a, 0, 0);
    board->m_column += 1;
    board->addTubeStage(&s.tubeStage[6], "Triode (V3B)", &m_v3b, 0, 0);
    board->m_column += 1;
    board->addImage("tweak_gain.png", "Master Volume", -1, -1);
    board->m_column += 1;
    board->addTubeStage(&s.tubeStage[7], "Output stage", &m_output, 0, 0);
    board->m_column += 1;
    board->addPowerSupply(&s.powerSupply, &m_supply);
    board->addOutputTransformer(&s.transformer);
    board->addFeedbackLoop(&s.feedback);
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

void power_tolvikFernhold_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_tolvikFernhold", power_tolvikFernhold, 2);
}

template class power_tolvikFernhold<float, 0>;
template class power_tolvikFernhold<double, 1>;
