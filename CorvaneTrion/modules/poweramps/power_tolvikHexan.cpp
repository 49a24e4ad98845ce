#include "CorvaneTrion/modules/poweramps/power_tolvikHexan.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"

template <typename T, int Q>
power_tolvikHexan<T, Q>::power_tolvikHexan(qvxcGenericNative<T, Q>* engine)
    : feedbackPowerSection<T, Q, tolvikHexanPreset>(engine, 30.0f)
{
    this->OnSetPreset(nullptr, 0);
}

// The amplifier's defaults for the words this section owns (and the shared
// channel and tone words); the preamp's tube stages keep what they hold.
template <typename T, int Q>
void power_tolvikHexan<T, Q>::writeDefaults()
{
    tolvikHexanPreset& s = this->m_state;
    tolvikHexanPreset d = s;
    tolvikHexanWriteDefaults(d);
    s.lowInput = d.lowInput;
    s.leadGain = d.leadGain;
    s.rhythmGain = d.rhythmGain;
    s.tube9 = d.tube9;
    s.tube10 = d.tube10;
    s.tube11 = d.tube11;
    s.tube11.biasClass = 0.99f;
    s.tonestack = d.tonestack;
    s.leadPost = d.leadPost;
    s.rhythmPost = d.rhythmPost;
    s.presence = d.presence;
    s.resonance = d.resonance;
    s.powerSupply = d.powerSupply;
    s.feedback = d.feedback;
    s.outputLevel = d.outputLevel;
    s.transformer = d.transformer;
    s.rhythmChannel = d.rhythmChannel;
    s.bright = d.bright;
    s.crunch = d.crunch;
    s.signalIO = d.signalIO;
    // the power section expects the preamp's level, not a guitar's
    s.signalIO.nominalInputLevel = 10.0f;
}

template <typename T, int Q>
void power_tolvikHexan<T, Q>::OnPrepare()
{
    tolvikHexanPreset& s = this->m_state;
    m_supply.prepare(this->getSampleRate(), &s.powerSupply);
    m_io.setup(this->getSampleRate(), &s.signalIO);
    for (qvxcTubeParams* t : {&s.tube9, &s.tube10, &s.tube11})
        t->saggedSupplyFactor = m_supply.getSaggedSupplyFactor();
    m_positive.prepare(this->getSampleRate(), &s.tube9);
    m_negative.prepare(this->getSampleRate(), &s.tube10);
    m_positive.linkNextStage(&m_negative, T(16000));
    m_output.prepare(this->getSampleRate(), &s.tube11);
    m_transformer.prepare(this->getSampleRate(), &s.transformer, false, m_supply.getInfluence());

    T d = m_output.getGainFactor() * (m_positive.getGainFactor() + m_negative.getGainFactor());
    if (d == T(0) || d != d)
        d = T(1);
    m_feedbackGain = T(0.9f) / d * T(4.02f) * T(this->feedbackAmount(s.feedback));
    m_feedback[0] = m_feedback[1] = T(0);

    setupPresenceNetwork(m_presence, T(this->getSampleRate()), T(4700.0f), T(39000.0f), T(1.33e-7f));

    this->setParameterFloat(power_tolvikHexanIds::kAmpPresence, qvxSanitizedFloat(s.presence));
    this->setParameterFloat(power_tolvikHexanIds::kAmpResonance, qvxSanitizedFloat(s.resonance));
    this->setParameterFloat(power_tolvikHexanIds::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
}

template <typename T, int Q>
void power_tolvikHexan<T, Q>::run(T* x, int32_t at, int32_t n, int c)
{
    // The 64-bit engine rounds its own way: the pair takes the supply's sags
    // as the supply keeps them and steps in double (processSampleDouble), the
    // transformer's filters run in the carried form. The 32-bit one keeps
    // the rounding its renders were made with: the taps' levels, which each
    // stage turns back into a sag, and the plain steps.
    constexpr bool kSags = std::is_same_v<T, double>;
    // The output stage's signal quartered and flushed before the supply draws it.
    constexpr qvxcLtpVariant kStage{.stageScale = 0.25f};
    constexpr qvxcLtpVariant kOwnStage{.stageScale = 0.25f, .carriedTransformer = true, .doubleSteps = true};
    // A gain that holds still through the block is read once (64-bit engine).
    const bool gainMoves = !kSags || this->m_outputFollow.moving();
    const T gainHeld = this->m_outputFollow.at(0);
    T F = m_feedback[c];
    for (int32_t i = 0; i < n; ++i) {
        const T X = T(3) * m_io.shapeSample(x[i], c);
        const T V = m_supply.m_taps[0][c];
        const T q = m_presence.processSample(F, c);
        F = q;
        T t;
        if constexpr (kSags) {
            const qvxcSag<T> s0{m_supply.getSagTap(0, c)};
            const qvxcSag<T> s1{m_supply.getSagTap(1, c)};
            m_supply.getSagTap(2, c);
            m_supply.getSagTap(3, c);
            t = m_stage.template process<kOwnStage>(X, F, s1, s0, V, m_feedbackGain, c);
        } else {
            const T w1 = m_supply.getTap(1, c);
            m_supply.getTap(2, c);
            m_supply.getTap(3, c);
            t = m_stage.template process<kStage>(X, F, w1, V, V, m_feedbackGain, c);
        }
        // A stored level far above its range makes the gain infinite: the
        // block check zeroes such a sample and returns the stage to rest.
        x[i] = m_io.shapeOutputSample(t, c) * (gainMoves ? this->m_outputFollow.at(at + i) : gainHeld);
    }
    m_feedback[c] = F;
}

template <typename T, int Q>
int32_t power_tolvikHexan<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    tolvikHexanPreset& s = this->m_state;
    board->addTubeStage(&s.tube9, "LTP (Positive input)", &m_positive, 0, 0);
    board->addTubeStage(&s.tube10, "LTP (Negative input)", &m_negative, 0, 0);
    board->m_column += 1;
    board->addTubeStage(&s.tube11, "Output stage", &m_output, 0, 0);
    board->m_column += 1;
    board->addPowerSupply(&s.powerSupply, &m_supply);
    board->addOutputTransformer(&s.transformer);
    board->addFeedbackLoop(&s.feedback);
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

void power_tolvikHexan_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("power_tolvikHexan", power_tolvikHexan, 2);
}

template class power_tolvikHexan<float, 0>;
template class power_tolvikHexan<double, 1>;
