// The power section shared by power_03 to power_06 and the generic complete
// amplifiers: a long-tailed-pair phase inverter, a push-pull output stage on
// a sagging supply, the output transformer and a negative-feedback loop from
// the transformer's core back into both halves of the pair, one sample late. The modules own one each,
// prepare its parts from their records and choose its variant at compile
// time, so the sample loop carries no per-sample switches.
#pragma once

#include <cmath>
#include <cstdint>

#include "primitives/qvxAudioPlugin/qvxTweakBoard.h"
#include "primitives/qvxBase/qvxSampleUtil.h"
#include "primitives/qvxModeling/qvxcPowerSupply.h"
#include "primitives/qvxModeling/qvxcSignalSplit.h"
#include "primitives/qvxModeling/qvxcTransformer.h"
#include "primitives/qvxModeling/qvxcTube3.h"
#include "primitives/qvxModeling/qvxcTubeParams.h"

// What the four modules do differently inside the loop.
struct ltpVariant {
    bool presence;         // a presence network shapes the feedback
    bool smoothedSupply;   // the output stage follows the smoothed supply, not the raw level
    bool quarterOutput;    // the output stage's signal is quartered before the transformer
    bool flushFeedback;    // the scaled feedback is flushed to zero when tiny
};

template <typename T, int Q>
class ltpPowerSection {
public:
    // The stages' prepare and the pair link, in the circuit's order.
    void prepareStages(T rate, qvxcTubeParams* positive, qvxcTubeParams* negative, T rate2,
                       qvxcTubeParams* output, T rate3)
    {
        m_positive.prepare(rate, positive);
        m_negative.prepare(rate2, negative);
        m_positive.linkNextStage(&m_negative, T(16000));
        m_output.prepare(rate3, output);
    }
    void prepareTransformer(T rate, const qvxcTransformerParams* params, const qvxcTubeParams& output)
    {
        m_transformer.prepare(rate, params, output.configuration == 3, m_supply.getInfluence());
    }
    void clearFeedback() { m_feedback[0] = m_feedback[1] = T(0); }

    // (numerator / K) x factor x amount; K from the prepared stage gains, 1
    // when it is 0 or not finite (a stage prepared from a corrupt record).
    void setFeedbackGain(T numerator, T factor, bool bothInputs, float storedAmount)
    {
        const T g1 = m_positive.getGainFactor();
        const T g2 = m_negative.getGainFactor();
        const T g3 = m_output.getGainFactor();
        T k = bothInputs ? g3 * (g1 + g2) : g3 * g1;
        if (k == T(0) || !std::isfinite(k))
            k = T(1);
        m_feedbackGain = numerator / k * factor * T(qvxSanitizedFloat(storedAmount));
    }

    // The family's board: the pair, the output stage (power_05 puts an arrow
    // picture between them), then supply, transformer and feedback loop.
    void fillBoard(qvxTweakBoard* board, qvxcTubeParams* positive, qvxcTubeParams* negative,
                   qvxcTubeParams* output, qvxcPowerSupplyParams* supply, qvxcTransformerParams* transformer,
                   float* feedback, bool arrow)
    {
        board->addTubeStage(positive, "LTP (Positive input)", &m_positive, 0, 0);
        board->addTubeStage(negative, "LTP (Negative input)", &m_negative, 0, 0);
        board->m_column += 1;
        if (arrow) {
            board->addImage("tweak_arrow_right.png", "", -1, -1);
            board->m_column += 1;
        }
        board->addTubeStage(output, "Output stage", &m_output, 0, 0);
        board->m_column += 1;
        board->addPowerSupply(supply, &m_supply);
        board->addOutputTransformer(transformer);
        board->addFeedbackLoop(feedback);
    }

    // One channel's block in place. drive = input factor x input constant.
    template <ltpVariant V>
    void run(T* x, int32_t n, int c, T drive)
    {
        T F = m_feedback[c];
        for (int32_t i = 0; i < n; ++i) {
            const T P0 = m_supply.m_taps[0][c];
            const T S = m_supply.getTap(1, c);
            const T X = x[i] * drive;
            if constexpr (V.presence) {
                const T low = m_presence.m_filter.processFirstOrder(F, c);
                F = qvxFlushDenormal(m_presence.m_mixFiltered * low + m_presence.m_mixDirect * F);
            }
            T y = drivePair<false>(X, F, S, V.smoothedSupply ? S : P0, c);
            m_supply.drawCurrent(y, c);
            if constexpr (V.quarterOutput)
                y *= T(0.25);
            const T out = m_transformer.processSample(y, c, P0, &F);
            F *= m_feedbackGain;
            if constexpr (V.flushFeedback)
                F = qvxFlushDenormal(F);
            // A stored level far above its range makes the gain infinite: such a
            // sample leaves as 0, not as inf or NaN.
            x[i] = qvxFlushDenormal(out * m_outputGain);
        }
        m_feedback[c] = F;
    }

    // The phase inverter and the push-pull stage for one sample of input X
    // with the feedback F: the pair takes (X - 2F) x 0.157 and F - X, the
    // output stage the positive half amplified. The complete amplifiers
    // without a loop pass F = 0; some run the pair oversampled.
    template <bool OversampledPair>
    T drivePair(T X, T F, T S, T outputSupply, int c)
    {
        T r1, r2;
        driveHalves<OversampledPair>(X, F, S, c, r1, r2);
        return m_output.processPushPull(T(6.35f) * r1, r2, outputSupply, c);
    }

    // The pair alone, for an amplifier that shapes the two phases before its
    // output stage: r1 and r2 are the positive and negative halves' outputs.
    template <bool OversampledPair>
    void driveHalves(T X, T F, T S, int c, T& r1, T& r2)
    {
        T inPos = T(0.157f) * (X - T(2) * F);
        T inNeg = F - X;
        if constexpr (Q != 0) {
            inPos = qvxFlushDenormal(inPos);
            inNeg = qvxFlushDenormal(inNeg);
        }
        if constexpr (OversampledPair) {
            r1 = m_positive.processSampleOversampled(inPos, S, c);
            r2 = m_negative.processSampleOversampled(inNeg, S, c);
        } else {
            r1 = m_positive.processSample(inPos, S, c);
            r2 = m_negative.processSample(inNeg, S, c);
        }
    }

    qvxcTube3<T, Q> m_positive;        // "LTP (Positive input)"
    qvxcTube3<T, Q> m_negative;        // "LTP (Negative input)", the positive stage's partner
    qvxcTube3<T, Q> m_output;          // "Output stage"
    qvxcPowerSupply<T, Q> m_supply;
    qvxcTransformer<T, Q> m_transformer;
    qvxcSignalSplit<T, Q> m_presence;  // unused by power_04
    T m_feedback[2] = {};              // per channel, fed back at the next sample
    T m_feedbackGain = T(0);
    T m_inputFactor = T(0);
    T m_outputGain = T(0);
};
