// The parts of a generic complete amplifier that a test of its bypassed
// chain runs itself rather than designs: a bypassed tube run oversampled
// (the float engine's oversampling is no straight line at the top), and the
// long-tailed-pair power stage with the amplifier's own sections between
// the pair's halves and the output stage, the sections given as first-order
// designs the test made from their corners and gains.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/circuit/qvxcLtpPowerStage.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

namespace ampFixedStages {

using namespace tolvikFixedFilters;

// The tones through the record's tube at `at` (bypassed in the record),
// oversampled or not, on a supply at rest.
template <typename T, int Q>
std::vector<Complex> bypassedTube(const std::vector<uint8_t>& record, size_t at, double fs, bool oversampled = true)
{
    qvxcTubeParams params;
    std::memcpy(&params, record.data() + at, sizeof(params));
    auto tube = std::make_unique<qvxcTube3<T, Q>>();
    tube->prepare(T(fs), &params);
    std::vector<double> y = multiTone(fs);
    for (double& v : y)
        v = double(oversampled ? tube->processSampleOversampled(T(v), T(0), 0) : tube->processSample(T(v), T(0), 0));
    return tonesAt(y, kTones, fs);
}

// What the pair's halves pass through before the push-pull stage: each a
// chain of first-order sections and a gain.
struct Halves {
    std::vector<FirstOrder> positive, negative;
    double positiveGain = 1, negativeGain = 1;
};

// The supply, the pair's halves linked at 16 kHz, the halves' sections, the
// push-pull stage and the transformer, the loop open, the taps read in the
// owner's order (pair on tap 1, output stage and transformer on tap 0).
// The input drives the pair's signal input, or with `throughLoop` the input
// the loop feeds.
template <typename T, int Q, qvxcLtpVariant V>
std::vector<Complex> powerStageWithHalves(const std::vector<uint8_t>& record, const PowerLayout& at, double fs,
                                          Halves halves, bool throughLoop = false)
{
    auto copy = [&](auto& into, size_t from) { std::memcpy(&into, record.data() + from, sizeof(into)); };
    qvxcPowerSupplyParams supplyParams;
    qvxcTubeParams positiveParams, negativeParams, outputParams;
    qvxcTransformerParams transformerParams;
    copy(supplyParams, at.supply);
    copy(positiveParams, at.positive);
    copy(negativeParams, at.negative);
    copy(outputParams, at.output);
    copy(transformerParams, at.transformer);
    auto supply = std::make_unique<qvxcPowerSupply<T, Q>>();
    auto positive = std::make_unique<qvxcTube3<T, Q>>();
    auto negative = std::make_unique<qvxcTube3<T, Q>>();
    auto output = std::make_unique<qvxcTube3<T, Q>>();
    auto transformer = std::make_unique<qvxcTransformer<T, Q>>();
    supply->prepare(T(fs), &supplyParams);
    for (qvxcTubeParams* t : {&positiveParams, &negativeParams, &outputParams})
        t->saggedSupplyFactor = supply->getSaggedSupplyFactor();
    positive->prepare(T(fs), &positiveParams);
    negative->prepare(T(fs), &negativeParams);
    positive->linkNextStage(negative.get(), T(16000));
    output->prepare(T(fs), &outputParams);
    transformer->prepare(T(fs), &transformerParams, false, supply->getInfluence());
    qvxcLtpPowerStage<T, Q> stage{*positive, *negative, *output, *supply, *transformer};
    std::vector<double> y = multiTone(fs);
    for (double& v : y) {
        const T tap0 = supply->getTap(0, 0);
        const T tap1 = supply->getTap(1, 0);
        supply->getTap(2, 0);
        supply->getTap(3, 0);
        T p, n, loop = T(0);
        if (throughLoop)
            stage.template driveHalves<V>(T(0), T(v), tap1, 0, p, n);
        else
            stage.template driveHalves<V>(T(v), loop, tap1, 0, p, n);
        double dp = double(p) * halves.positiveGain, dn = double(n) * halves.negativeGain;
        for (FirstOrder& s : halves.positive)
            dp = s.step(dp);
        for (FirstOrder& s : halves.negative)
            dn = s.step(dn);
        v = double(stage.template driveOutput<V>(T(dp), T(dn), tap0, tap0, loop, T(0), 0));
    }
    return tonesAt(y, kTones, fs);
}

// expectChain for the tones up to `top` alone: where a section's formula
// holds only below the top octave of the float engine's rate.
inline void expectChainUpTo(double top, const std::vector<Complex>& measured, const std::vector<Complex>& own,
                            const std::function<Complex(double)>& chain, double toleranceDb)
{
    for (size_t k = 0; k < std::size(kTones) && kTones[k] <= top; ++k) {
        const Complex wanted = chain(kTones[k]) * own[k] / (chain(kTones[kReference]) * own[kReference]);
        EXPECT_NEAR(dB(std::abs(measured[k] / measured[kReference])), dB(std::abs(wanted)), toleranceDb)
            << kTones[k] << " Hz";
    }
}

}  // namespace ampFixedStages
