// Every triode of the complete amplifiers, generic and Tolvik, measured from
// outside against the test's own stage built from the same record.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_04.h"
#include "CorvaneTrion/modules/amps/amp_05.h"
#include "CorvaneTrion/modules/amps/amp_06.h"
#include "CorvaneTrion/modules/amps/amp_07.h"
#include "CorvaneTrion/modules/amps/amp_08.h"
#include "CorvaneTrion/modules/amps/amp_09.h"
#include "CorvaneTrion/modules/amps/amp_10.h"
#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexan.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexanplus.h"
#include "CorvaneTrion/modules/amps/amp_tolvikRostan.h"
#include "CorvaneTrion/modules/amps/tolvikHexanplusPreset.h"
#include "CorvaneTrion/modules/amps/tolvikTiercePreset.h"
#include "CorvaneTrion/modules/parts/tolvikFernholdPreset.h"
#include "CorvaneTrion/modules/parts/tolvikHexanPreset.h"
#include "CorvaneTrion/modules/parts/tolvikJorxPreset.h"
#include "CorvaneTrion/modules/parts/tolvikRostanPreset.h"
#include "tests/CorvaneTrion/modules/amps/triodeStages.h"
#include "tests/support/qvxBothEngines.h"

using namespace triodeStages;

namespace {

#define AT(record, field) offsetof(record, field)

// Where paths run in parallel the other paths are shut (amp_01's clean and
// diode blends, amp_06's other channel, amp_09's other channels), so that the
// bypass ratio is the stage's alone; a feedback loop round a stage is opened
// (amp_10's diode feedback). amp_09's two tremolo branch triodes sum with
// each other and have a test of their own below. Left out: the near-unity
// followers (the Fernhold's V3B at +0.15 dB, the Rostan's driver at
// +0.3 dB), too small to tell.

const std::vector<Row>& genericRows()
{
    static const std::vector<Row> rows = {
        {"amp_01", "preamp stage 1", AT(amp_01Preset, preampTube1),
         {{amp_01Ids::kBlend1, false, 0}, {amp_01Ids::kBlend2, false, 0}}},
        {"amp_01", "preamp stage 2", AT(amp_01Preset, preampTube2),
         {{amp_01Ids::kBlend1, false, 0}, {amp_01Ids::kBlend2, false, 0}}},
        {"amp_03", "input stage", AT(amp_03Preset, inputStageTube)},
        {"amp_03", "triode 1", AT(amp_03Preset, triodeTube1)},
        {"amp_03", "triode 2", AT(amp_03Preset, triodeTube2)},
        {"amp_04", "input stage", AT(amp_04Preset, inputStage)},
        {"amp_04", "triode 1", AT(amp_04Preset, triode1)},
        // at 1e-4 the float engine's rounding moves this one by 0.6 dB
        {"amp_04", "triode 2", AT(amp_04Preset, triode2), {}, 1e-3},
        {"amp_05", "input stage", AT(amp_05Preset, inputStage)},
        {"amp_05", "triode 1", AT(amp_05Preset, triode1)},
        {"amp_05", "triode 2", AT(amp_05Preset, triode2)},
        {"amp_05", "triode 3", AT(amp_05Preset, triode3)},
        {"amp_06", "triode", AT(amp_06Preset, triodeTube)},
        {"amp_06", "input stage I", AT(amp_06Preset, inputStageTubeI),
         {{amp_06Ids::kGain1, false, 10}, {amp_06Ids::kGain2, false, 0}}, 1e-4,
         {AT(amp_06Preset, inputStageTubeII)}},
        {"amp_06", "input stage II", AT(amp_06Preset, inputStageTubeII),
         {{amp_06Ids::kGain1, false, 0}, {amp_06Ids::kGain2, false, 10}}, 1e-4,
         {AT(amp_06Preset, inputStageTubeI)}},
        {"amp_07", "V1A", AT(amp_07Preset, inputV1A)},
        {"amp_07", "V2A", AT(amp_07Preset, triodeV2A)},
        {"amp_07", "V2B", AT(amp_07Preset, triodeV2B)},
        {"amp_07", "V3A", AT(amp_07Preset, triodeV3A)},
        // With V2A bypassed the later stages run some 30 dB under their usual
        // level, where the float engine's rounding at the tubes' operating
        // points moves the 100 Hz tone by up to 2 dB at some levels and not
        // at others; ten times the level, still linear, keeps it clear.
        {"amp_07", "V1A clean", AT(amp_07Preset, inputV1AClean), {{amp_07Ids::kOrangeClean, true, 1}}},
        {"amp_07", "V2A clean", AT(amp_07Preset, triodeV2AClean), {{amp_07Ids::kOrangeClean, true, 1}}, 1e-3},
        {"amp_07", "V2B clean mode", AT(amp_07Preset, triodeV2B), {{amp_07Ids::kOrangeClean, true, 1}}},
        {"amp_07", "V3A clean", AT(amp_07Preset, triodeV3AClean), {{amp_07Ids::kOrangeClean, true, 1}}},
        {"amp_08", "bass input", AT(amp_08Preset, tubeBassInput), {{amp_08Ids::kChannelSwitch, true, 0}}},
        {"amp_08", "bass second", AT(amp_08Preset, tubeBassSecond), {{amp_08Ids::kChannelSwitch, true, 0}}},
        {"amp_08", "guitar input", AT(amp_08Preset, tubeGuitarInput)},
        {"amp_08", "guitar second", AT(amp_08Preset, tubeGuitarSecond)},
        {"amp_09", "normal", AT(amp_09Preset, tubeNormal),
         {{amp_09Ids::kGain2, false, 0}, {amp_09Ids::kGain3, false, 0}}},
        {"amp_09", "brilliant 1", AT(amp_09Preset, tubeBrilliantFirst),
         {{amp_09Ids::kGain1, false, 0}, {amp_09Ids::kGain2, false, 0}}},
        {"amp_09", "brilliant 2", AT(amp_09Preset, tubeBrilliantSecond),
         {{amp_09Ids::kGain1, false, 0}, {amp_09Ids::kGain2, false, 0}}},
        {"amp_09", "tremolo 1", AT(amp_09Preset, tubeTremoloFirst),
         {{amp_09Ids::kGain1, false, 0}, {amp_09Ids::kGain3, false, 0}, {amp_09Ids::kTremoloDepth, false, 0}}},
        {"amp_09", "tremolo 2", AT(amp_09Preset, tubeTremoloSecond),
         {{amp_09Ids::kGain1, false, 0}, {amp_09Ids::kGain3, false, 0}, {amp_09Ids::kTremoloDepth, false, 0}},
         1e-4, {}, {}, 0.05},
        {"amp_10", "triode 1", AT(amp_10Preset, triode1)},
        {"amp_10", "triode 2", AT(amp_10Preset, triode2), {}, 1e-4, {},
         {{AT(amp_10Preset, diodeFeedbackDb), -3.4028235e38f}}},
        {"amp_10", "triode 3", AT(amp_10Preset, triode3)},
    };
    return rows;
}

const std::vector<Row>& tolvikRows()
{
    static const std::vector<Row> rows = {
        {"amp_tolvikFernhold", "V1A", AT(tolvikFernholdPreset, tubeStage[0])},
        {"amp_tolvikFernhold", "V1B no cap", AT(tolvikFernholdPreset, tubeStage[1])},
        {"amp_tolvikFernhold", "V1B cap", AT(tolvikFernholdPreset, tubeStage[2]),
         {{amp_tolvikFernholdIds::kClean, true, 0}, {amp_tolvikFernholdIds::kGainBoost, true, 1}}},
        {"amp_tolvikFernhold", "V2A", AT(tolvikFernholdPreset, tubeStage[3]),
         {{amp_tolvikFernholdIds::kClean, true, 0}}},
        {"amp_tolvikFernhold", "V2B", AT(tolvikFernholdPreset, tubeStage[4]),
         {{amp_tolvikFernholdIds::kClean, true, 0}}},
        {"amp_tolvikFernhold", "V3A", AT(tolvikFernholdPreset, tubeStage[5]),
         {{amp_tolvikFernholdIds::kClean, true, 0}}},
        {"amp_tolvikRostan", "V1A", AT(tolvikRostanPreset, stageV1A)},
        {"amp_tolvikRostan", "V1B", AT(tolvikRostanPreset, stageV1B)},
        {"amp_tolvikRostan", "V2A", AT(tolvikRostanPreset, stageV2A), {{amp_tolvikRostanIds::kClean, true, 0}}},
        {"amp_tolvikRostan", "V2B", AT(tolvikRostanPreset, stageV2B), {{amp_tolvikRostanIds::kClean, true, 0}}},
        {"amp_tolvikRostan", "V3A", AT(tolvikRostanPreset, stageV3A)},
        {"amp_tolvikJorx", "V1A", AT(tolvikJorxPreset, tubeV1A)},
        {"amp_tolvikJorx", "V1B", AT(tolvikJorxPreset, tubeV1B)},
        {"amp_tolvikJorx", "V2A", AT(tolvikJorxPreset, tubeV2A)},
        {"amp_tolvikJorx", "V2B", AT(tolvikJorxPreset, tubeV2B)},
        {"amp_tolvikJorx", "V3A", AT(tolvikJorxPreset, tubeV3A)},
        {"amp_tolvikJorx", "V3B", AT(tolvikJorxPreset, tubeV3B)},
        {"amp_tolvikHexan", "tube 1", AT(tolvikHexanPreset, tube1)},
        {"amp_tolvikHexan", "tube 2", AT(tolvikHexanPreset, tube2)},
        {"amp_tolvikHexan", "tube 3", AT(tolvikHexanPreset, tube3), {{amp_tolvikHexanIds::kRhythmChannel, true, 1}}},
        {"amp_tolvikHexan", "tube 4", AT(tolvikHexanPreset, tube4)},
        {"amp_tolvikHexan", "tube 5", AT(tolvikHexanPreset, tube5)},
        {"amp_tolvikHexan", "tube 6", AT(tolvikHexanPreset, tube6)},
        {"amp_tolvikHexan", "tube 7", AT(tolvikHexanPreset, tube7)},
        {"amp_tolvikHexan", "tube 8", AT(tolvikHexanPreset, tube8)},
        {"amp_tolvikHexanplus", "V1A", AT(tolvikHexanplusPreset, tubeV1A)},
        {"amp_tolvikHexanplus", "V1B", AT(tolvikHexanplusPreset, tubeV1B)},
        {"amp_tolvikHexanplus", "V2A", AT(tolvikHexanplusPreset, tubeV2A)},
        {"amp_tolvikHexanplus", "V2B", AT(tolvikHexanplusPreset, tubeV2B)},
        {"amp_tolvikHexanplus", "V5B", AT(tolvikHexanplusPreset, tubeV5B)},
        {"amp_tolvikHexanplus", "V5A", AT(tolvikHexanplusPreset, tubeV5A)},
        {"amp_tolvikHexanplus", "rhythm triode", AT(tolvikHexanplusPreset, tubeRhythmTriode),
         {{amp_tolvikHexanplusIds::kRhythmChannel, true, 1}}},
        {"amp_tolvikHexanplus", "V6B", AT(tolvikHexanplusPreset, tubeV6B),
         {{amp_tolvikHexanplusIds::kRhythmChannel, true, 1}}},
        {"amp_tolvikHexanplus", "V3A", AT(tolvikHexanplusPreset, tubeV3A)},
        {"amp_tolvikTierce", "V1A", AT(tolvikTiercePreset, stageV1A)},
        {"amp_tolvikTierce", "V1B", AT(tolvikTiercePreset, stageV1B)},
        {"amp_tolvikTierce", "V2A", AT(tolvikTiercePreset, stageV2A)},
        {"amp_tolvikTierce", "V2B", AT(tolvikTiercePreset, stageV2B)},
        {"amp_tolvikTierce", "V3A", AT(tolvikTiercePreset, stageV3A)},
        {"amp_tolvikTierce", "V3B", AT(tolvikTiercePreset, stageV3B)},
    };
    return rows;
}

template <typename E>
class AmpTriodes : public qvxModuleHarness::BenchAt48k<E> {};
TYPED_TEST_SUITE(AmpTriodes, Engines);

}  // namespace

TYPED_TEST(AmpTriodes, FirstGenericTriodesCarryTheirStageResponse)
{
    expectStageResponses(this->bench, genericRows(), {"amp_01", "amp_03", "amp_04", "amp_05", "amp_06"});
}

TYPED_TEST(AmpTriodes, LaterGenericTriodesCarryTheirStageResponse)
{
    expectStageResponses(this->bench, genericRows(), {"amp_07", "amp_08", "amp_09", "amp_10"});
}

TYPED_TEST(AmpTriodes, FernholdAndRostanTriodesCarryTheirStageResponse)
{
    expectStageResponses(this->bench, tolvikRows(), {"amp_tolvikFernhold", "amp_tolvikRostan"});
}

TYPED_TEST(AmpTriodes, JorxAndHexanTriodesCarryTheirStageResponse)
{
    expectStageResponses(this->bench, tolvikRows(), {"amp_tolvikJorx", "amp_tolvikHexan"});
}

TYPED_TEST(AmpTriodes, HexanplusAndTierceTriodesCarryTheirStageResponse)
{
    expectStageResponses(this->bench, tolvikRows(), {"amp_tolvikHexanplus", "amp_tolvikTierce"});
}

// amp_09's tremolo channel splits into two branches, each with a triode, and
// sums them. At small signal the output is KA hA + KB hB, hA and hB the
// branch triodes' responses. Renders with each triode in or bypassed give
// KA and KB from the test's own stages' responses in and out; those
// predict the render with both bypassed. A branch whose triode does not
// run, or whose sum leaves a branch out, misses the prediction.
TYPED_TEST(AmpTriodes, TremoloBranchTriodesSumAsTheirStages)
{
    // The tremolo channel ends at a twentieth of the other channels' level;
    // 1e-3 is still linear. Even there the float engine's rounding, whose
    // share falls as the level rises, moves the 100 Hz tone by some 5 %
    // (0.2 % in the double engine), hence 8 %; a branch left out misses by
    // some 50 %.
    constexpr double kBranchLevel = 1e-3;
    const size_t a = AT(amp_09Preset, tubeTremoloPathA), b = AT(amp_09Preset, tubeTremoloPathB);
    const std::vector<Setting> tremoloOnly = {
        {amp_09Ids::kGain1, false, 0}, {amp_09Ids::kGain3, false, 0}, {amp_09Ids::kTremoloDepth, false, 0}};
    const Row rowA{"amp_09", "tremolo branch A", a, tremoloOnly, kBranchLevel};
    const Row rowB{"amp_09", "tremolo branch B", b, tremoloOnly, kBranchLevel};
    const Row rowBoth{"amp_09", "tremolo branches", a, tremoloOnly, kBranchLevel, {b}};
    Measure<typename TestFixture::T, TestFixture::Q> measure(this->bench);
    std::vector<uint8_t> prepared;
    const std::vector<Complex> both = measure.module(rowA, false, &prepared);
    const std::vector<Complex> withoutA = measure.module(rowA, true);
    const std::vector<Complex> withoutB = measure.module(rowB, true);
    const std::vector<Complex> neither = measure.module(rowBoth, true);
    ASSERT_GE(prepared.size(), b + sizeof(qvxcTubeParams));
    const std::vector<Complex> onA = measure.stage(prepared, a, false), offA = measure.stage(prepared, a, true);
    const std::vector<Complex> onB = measure.stage(prepared, b, false), offB = measure.stage(prepared, b, true);
    for (size_t k = 0; k < std::size(kTones); ++k) {
        const Complex kA = (both[k] - withoutA[k]) / (onA[k] - offA[k]);
        const Complex kB = (both[k] - withoutB[k]) / (onB[k] - offB[k]);
        EXPECT_GT(std::abs(kA * onA[k]), 0.25 * std::abs(both[k])) << kTones[k] << " Hz: branch A too weak to tell";
        EXPECT_GT(std::abs(kB * onB[k]), 0.25 * std::abs(both[k])) << kTones[k] << " Hz: branch B too weak to tell";
        const Complex predicted = kA * offA[k] + kB * offB[k];
        EXPECT_LT(std::abs(neither[k] / predicted - 1.0), 0.08)
            << kTones[k] << " Hz: both bypassed " << neither[k] << ", predicted " << predicted;
    }
}
