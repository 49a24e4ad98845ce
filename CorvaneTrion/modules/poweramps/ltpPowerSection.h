// The power section shared by power_03 to power_06 and the generic complete
// amplifiers: it holds the long-tailed-pair phase inverter, the push-pull
// output stage, the sagging supply and the output transformer that the
// shared power stage (m_stage) drives, with the feedback loop's state, the
// presence pot and the levels. The modules own one each, prepare its parts
// from their records and choose its variant at compile time, so the sample
// loop carries no per-sample switches.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/qvxcLtpPowerStage.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/filters/qvxcBlockRamp.h"

// What the four modules do differently inside the loop.
struct ltpVariant {
    bool presence;        // a presence network shapes the feedback
    bool smoothedSupply;  // the output stage follows the smoothed supply, not the raw level
    bool quarterOutput;   // the output stage's signal is quartered before the transformer
};

template <typename T, int Q>
class ltpPowerSection {
public:
    // The stages' prepare and the pair link, in the circuit's order.
    void prepareStages(T rate, qvxcTubeParams* positive, qvxcTubeParams* negative, T rate2, qvxcTubeParams* output,
                       T rate3)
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
    // The NaN rule's return to rest: stages, supply, transformer, presence
    // and the loop emptied.
    void rest()
    {
        qvxRest(m_positive, m_negative, m_output, m_supply, m_transformer, m_presence);
        clearFeedback();
    }

    // (numerator / K) x factor x amount; K from the prepared stage gains, 1
    // when it is 0 or not finite (a stage prepared from a corrupt record).
    // The amount's magnitude stays within the feedback page's 0..10: only a
    // damaged record holds more, and a loop that strong runs away.
    void setFeedbackGain(T numerator, T factor, bool bothInputs, float storedAmount)
    {
        const T g1 = m_positive.getGainFactor();
        const T g2 = m_negative.getGainFactor();
        const T g3 = m_output.getGainFactor();
        T k = bothInputs ? g3 * (g1 + g2) : g3 * g1;
        if (k == T(0) || !std::isfinite(k))
            k = T(1);
        m_feedbackGain = numerator / k * factor * T(std::clamp(qvxSanitizedFloat(storedAmount), -10.0f, 10.0f));
    }

    // The family's board: the pair, the output stage (power_05 puts an arrow
    // picture between them), then supply, transformer and feedback loop.
    void fillBoard(qvxTweakBoard* board, qvxcTubeParams* positive, qvxcTubeParams* negative, qvxcTubeParams* output,
                   qvxcPowerSupplyParams* supply, qvxcTransformerParams* transformer, float* feedback, bool arrow)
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

    // One channel's n samples in place, from sample at of the block; the
    // input is driven by factor x scale, the factor as it moves through the
    // block. Between beginBlock and endBlock, which frame the block's
    // channels.
    template <ltpVariant V>
    void run(T* x, int32_t n, int c, const qvxcFollowedGain<T>& factor, T scale, int32_t at = 0)
    {
        constexpr qvxcLtpVariant stage{.transformerScale = V.quarterOutput ? 0.25f : 1.0f};
        T F = m_feedback[c];
        for (int32_t i = 0; i < n; ++i) {
            const T P0 = m_supply.m_taps[0][c];
            const T S = m_supply.getTap(1, c);
            const T X = x[i] * (factor.at(at + i) * scale);
            if constexpr (V.presence) {
                const T low = m_presence.m_filter.runFirstOrderCarried(F, c);
                F = m_presence.m_mixFiltered * low + m_presence.m_mixDirect * F;
            }
            const T out = m_stage.template process<stage>(X, F, S, V.smoothedSupply ? S : P0, P0, m_feedbackGain, c);
            // A stored level far above its range makes the gain infinite: the
            // block check zeroes such a sample and returns the stage to rest.
            x[i] = out * m_outputFollow.at(at + i);
        }
        m_feedback[c] = F;
    }

    qvxcTube3<T, Q> m_positive;  // "LTP (Positive input)"
    qvxcTube3<T, Q> m_negative;  // "LTP (Negative input)", the positive stage's partner
    qvxcTube3<T, Q> m_output;    // "Output stage"
    qvxcPowerSupply<T, Q> m_supply;
    qvxcTransformer<T, Q> m_transformer;
    qvxcLtpPowerStage<T, Q> m_stage{m_positive, m_negative, m_output, m_supply, m_transformer};
    qvxcSignalSplit<T, Q> m_presence;  // unused by power_04
    T m_feedback[2] = {};              // per channel, fed back at the next sample
    T m_feedbackGain = T(0);
    T m_inputFactor = T(0);
    T m_outputGain = T(0);
    // The input factor and the output gain as the blocks move them.
    qvxcFollowedGain<T> m_inputFollow{m_inputFactor};
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};
    T m_presenceTravel = T(0);  // the presence pot's travel its setter last gave
    qvxcFollowed<T, qvxRampShape::line> m_presenceFollow{m_presenceTravel};

    void beginBlock(int32_t count)
    {
        m_inputFollow.beginBlock(count);
        m_outputFollow.beginBlock(count);
    }
    // The block of every channel with the presence knob (its pot's travel,
    // 0..1, as its setter left it) moving through it in sub-blocks.
    template <ltpVariant V>
    void runWithPresence(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channels,
                         const qvxcFollowedGain<T>& factor, T scale)
    {
        qvxRunInSubBlocks(
            count, m_presenceFollow.beginBlock(count),
            [&](int32_t last) { m_presence.setPosition(m_presenceFollow.at(last)); },
            [&](int32_t from, int32_t n) {
                for (int32_t c = 0; c < channels; ++c)
                    run<V>(buffers[c].data() + from, n, c, factor, scale, from);
            });
        m_presenceFollow.endBlock();
    }
    void endBlock()
    {
        m_inputFollow.endBlock();
        m_outputFollow.endBlock();
    }
};
