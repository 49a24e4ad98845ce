// The power stage of the long-tailed-pair amplifiers, one sample at a time:
// the phase inverter's two halves, the push-pull output stage, the current it
// draws from the sagging supply, the output transformer, and the transformer's
// core signal scaled into the negative-feedback loop for the next sample.
//
// The stage drives parts its owner holds: the owner prepares them, shows them
// on its tweak board and shares the supply's taps with its preamp. What the
// amplifiers do differently inside the step (where the output is scaled)
// is a compile-time variant, so the sample loop
// carries no switches; the feedback network before the pair and the output
// shaping after the transformer stay with the owner.
#pragma once

#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"

// Each scale of 1 is left out of the arithmetic, not multiplied by.
struct qvxcLtpVariant {
    bool oversampledPair = false;   // the halves run oversampled
    float stageScale = 1.0f;        // the push-pull output, before the supply draws it
    float drawScale = 1.0f;         // the share of the output the supply draws; the signal goes on unscaled
    float transformerScale = 1.0f;  // the output after the supply drew it, before the transformer
    bool carriedTransformer = false; // the transformer's filters in the carried form (processSampleCarried)
    bool doubleSteps = false;        // the 64-bit engine's own steps (processSampleDouble, processPushPullDouble); sags only
};

template <typename T, int Q>
class qvxcLtpPowerStage
{
public:
    // The parts must outlive the stage; positive is linked to negative by
    // the owner's preparation.
    qvxcLtpPowerStage(qvxcTube3<T, Q>& positive, qvxcTube3<T, Q>& negative, qvxcTube3<T, Q>& output,
                      qvxcPowerSupply<T, Q>& supply, qvxcTransformer<T, Q>& transformer)
        : m_positive(positive), m_negative(negative), m_output(output), m_supply(supply), m_transformer(transformer)
    {
    }
    // A copy would drive the original's parts.
    qvxcLtpPowerStage(const qvxcLtpPowerStage&) = delete;
    qvxcLtpPowerStage& operator=(const qvxcLtpPowerStage&) = delete;

    // One sample of input X through the whole stage; audio thread. F holds
    // the feedback the pair takes (last sample's loop signal, after the
    // owner's network) and receives this sample's, scaled by loopGain. The
    // pair runs on pairSupply, the output stage on outputSupply (both the
    // stages' supply weights, T, or their sags, qvxcSag<T>); level is the
    // supply's charge the transformer feels. Returns the transformer's output.
    template <qvxcLtpVariant V, typename Supply>
    T process(T X, T& F, Supply pairSupply, Supply outputSupply, T level, T loopGain, int c)
    {
        T r1, r2;
        driveHalves<V>(X, F, pairSupply, c, r1, r2);
        return driveOutput<V>(kPhaseGain * r1, r2, outputSupply, level, F, loopGain, c);
    }

    // The phase inverter and the push-pull stage alone, for an amplifier
    // without a loop or with its own path to the transformer.
    template <qvxcLtpVariant V, typename Supply>
    T drivePair(T X, T F, Supply pairSupply, Supply outputSupply, int c)
    {
        T r1, r2;
        driveHalves<V>(X, F, pairSupply, c, r1, r2);
        return m_output.processPushPull(kPhaseGain * r1, r2, outputSupply, c);
    }

    // The pair alone: the positive half takes (X - 2F) x 0.157, the negative
    // one F - X; r1 and r2 are their outputs.
    template <qvxcLtpVariant V, typename Supply>
    void driveHalves(T X, T F, Supply S, int c, T& r1, T& r2)
    {
        T inPos, inNeg;
        halfInputs(X, F, inPos, inNeg);
        if constexpr (V.doubleSteps) {
            r1 = m_positive.processSampleDouble(inPos, S, c);
            r2 = m_negative.processSampleDouble(inNeg, S, c);
        } else if constexpr (V.oversampledPair) {
            r1 = m_positive.processSampleOversampled(inPos, S, c);
            r2 = m_negative.processSampleOversampled(inNeg, S, c);
        } else {
            r1 = m_positive.processSample(inPos, S, c);
            r2 = m_negative.processSample(inNeg, S, c);
        }
    }

    // The two halves' inputs, for an owner that steps the halves itself.
    static void halfInputs(T X, T F, T& inPos, T& inNeg)
    {
        inPos = T(0.157f) * (X - T(2) * F);
        inNeg = F - X;
    }

    // From the push-pull stage's two inputs on, for an amplifier that shapes
    // the pair's phases itself: the output stage, the supply's draw, the
    // transformer, and the loop signal into F.
    template <qvxcLtpVariant V, typename Supply>
    T driveOutput(T positive, T negative, Supply outputSupply, T level, T& F, T loopGain, int c)
    {
        if constexpr (V.doubleSteps)
            return driveFromStage<V>(m_output.processPushPullDouble(positive, negative, outputSupply, c), level, F,
                                     loopGain, c);
        else
            return driveFromStage<V>(m_output.processPushPull(positive, negative, outputSupply, c), level, F, loopGain,
                                     c);
    }

    // From the push-pull stage's output y on, for an amplifier that steps
    // the output stage itself: the supply's draw, the transformer, and the
    // loop signal into F.
    // The variant is read only in constant expressions. clang 14 reads a
    // member of a template parameter object whose type has padding from the
    // wrong offset at run time (the next member's bytes: a scale of 0.25
    // read as 1, or as the flags and the bytes past the object), which left
    // amplifiers at the wrong level or silent; constant evaluation reads the
    // right member.
    template <qvxcLtpVariant V>
    T driveFromStage(T y, T level, T& F, T loopGain, int c)
    {
        if constexpr (constexpr T scale = T(V.stageScale); scale != T(1))
            y = scale * y;
        if constexpr (constexpr T scale = T(V.drawScale); scale != T(1))
            m_supply.drawCurrent(scale * y, c);
        else
            m_supply.drawCurrent(y, c);
        if constexpr (constexpr T scale = T(V.transformerScale); scale != T(1))
            y = scale * y;
        T out;
        if constexpr (V.carriedTransformer)
            out = m_transformer.processSampleCarried(y, c, level, &F);
        else
            out = m_transformer.processSample(y, c, level, &F);
        F = F * loopGain;
        return out;
    }

    // The positive half's gain on the output stage's positive input.
    static constexpr T kPhaseGain = T(6.35f);

    qvxcTube3<T, Q>& m_positive;        // "LTP (Positive input)"
    qvxcTube3<T, Q>& m_negative;        // "LTP (Negative input)", linked to the positive half
    qvxcTube3<T, Q>& m_output;          // "Output stage", push-pull
    qvxcPowerSupply<T, Q>& m_supply;    // drained by the output stage
    qvxcTransformer<T, Q>& m_transformer;
};
