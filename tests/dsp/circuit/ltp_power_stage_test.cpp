#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "dsp/circuit/qvxcLtpPowerStage.h"

namespace
{
template <typename T>
class LtpPowerStageTest : public ::testing::Test
{
};
struct FloatEngine
{
    using Sample = float;
    static constexpr int kQ = 0;
};
struct DoubleEngine
{
    using Sample = double;
    static constexpr int kQ = 1;
};
using Engines = ::testing::Types<FloatEngine, DoubleEngine>;
TYPED_TEST_SUITE(LtpPowerStageTest, Engines);

// The parts a stage drives past the push-pull output: a supply that sags
// under a loud note and a transformer, prepared alike for each twin. The
// tubes are only held by the stage.
template <typename T, int Q>
struct Parts
{
    Parts()
    {
        qvxcPowerSupplyParams s;
        std::memset(&s, 0, sizeof(s));
        qvxcPowerSupply<float, 0>::loadTemplate(5, &s);
        supply.prepare(T(48000), &s);
        qvxcTransformerParams t;
        std::memset(&t, 0, sizeof(t));
        qvxcTransformer<float, 0>::loadDefaults(3, &t);
        transformer.prepare(T(48000), &t, false, supply.getInfluence());
    }
    qvxcPowerSupply<T, Q> supply;
    qvxcTransformer<T, Q> transformer;
    std::unique_ptr<qvxcTube3<T, Q>> positive = std::make_unique<qvxcTube3<T, Q>>();
    std::unique_ptr<qvxcTube3<T, Q>> negative = std::make_unique<qvxcTube3<T, Q>>();
    std::unique_ptr<qvxcTube3<T, Q>> output = std::make_unique<qvxcTube3<T, Q>>();
};

// The stage of variant V against parts driven by hand as `fields` (V as an
// ordinary object) say: the supply draws draw x stage x y, the transformer
// (in its carried form or not) takes transformer x stage x y, the loop
// signal comes back scaled by the loop gain. A loud 220 Hz note, so the
// supply sags and the draw shows in the level the transformer feels.
template <typename T, int Q, qvxcLtpVariant V>
void expectVariant(const qvxcLtpVariant& fields, const std::string& label)
{
    Parts<T, Q> a, b;
    qvxcLtpPowerStage<T, Q> stage{*a.positive, *a.negative, *a.output, a.supply, a.transformer};
    const T loopGain = T(0.5f);
    T fa = T(0), fb = T(0);
    int heard = 0;
    for (int n = 0; n < 4800; ++n)
    {
        const T y = T(60.0 * std::sin(2.0 * 3.14159265358979 * 220.0 * n / 48000.0));
        const T levelA = a.supply.getTap(0, 0);
        const T levelB = b.supply.getTap(0, 0);
        const T outA = stage.template driveFromStage<V>(y, levelA, fa, loopGain, 0);
        const T staged = T(fields.stageScale) * y;
        b.supply.drawCurrent(T(fields.drawScale) * staged, 0);
        const T toTransformer = T(fields.transformerScale) * staged;
        const T outB = fields.carriedTransformer ? b.transformer.processSampleCarried(toTransformer, 0, levelB, &fb)
                                                 : b.transformer.processSample(toTransformer, 0, levelB, &fb);
        fb = fb * loopGain;
        ASSERT_EQ(outA, outB) << label << " at " << n;
        ASSERT_EQ(fa, fb) << label << " at " << n;
        ASSERT_EQ(a.supply.m_taps[0][0], b.supply.m_taps[0][0]) << label << " at " << n;
        heard += outA != T(0);
    }
    EXPECT_GT(heard, 4000) << label;
}

}

// Every variant the amplifiers use scales the signal, the supply's draw and
// the transformer's input as its fields say, and picks the transformer form
// its flag names.
TYPED_TEST(LtpPowerStageTest, VariantsScaleAndPickTheTransformerFormTheyName)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::kQ;
    constexpr qvxcLtpVariant kPlain{};
    constexpr qvxcLtpVariant kQuartered{.stageScale = 0.25f};
    constexpr qvxcLtpVariant kOversampledQuartered{.oversampledPair = true, .stageScale = 0.25f};
    constexpr qvxcLtpVariant kFifthDrawnCarried{.oversampledPair = true, .drawScale = 0.2f, .carriedTransformer = true};
    constexpr qvxcLtpVariant kTransformerQuartered{.oversampledPair = true, .transformerScale = 0.25f};
    constexpr qvxcLtpVariant kOwnSteps{.stageScale = 0.25f, .carriedTransformer = true, .doubleSteps = true};
    expectVariant<T, Q, kPlain>(kPlain, "plain");
    expectVariant<T, Q, kQuartered>(kQuartered, "stage quartered");
    expectVariant<T, Q, kOversampledQuartered>(kOversampledQuartered, "pair oversampled, stage quartered");
    expectVariant<T, Q, kFifthDrawnCarried>(kFifthDrawnCarried, "a fifth drawn, carried transformer");
    expectVariant<T, Q, kTransformerQuartered>(kTransformerQuartered, "transformer quartered");
    expectVariant<T, Q, kOwnSteps>(kOwnSteps, "stage quartered, carried transformer, own steps");
}
