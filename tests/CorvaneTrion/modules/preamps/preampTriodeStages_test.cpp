// Every triode of the preamplifiers, generic and Tolvik, measured from
// outside against the test's own stage built from the same record.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/preamps/pre_01.h"
#include "CorvaneTrion/modules/preamps/pre_02.h"
#include "CorvaneTrion/modules/preamps/pre_03.h"
#include "CorvaneTrion/modules/preamps/pre_04.h"
#include "CorvaneTrion/modules/preamps/pre_05.h"
#include "CorvaneTrion/modules/preamps/pre_06.h"
#include "CorvaneTrion/modules/preamps/pre_07.h"
#include "CorvaneTrion/modules/preamps/pre_08.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "tests/CorvaneTrion/modules/amps/triodeStages.h"
#include "tests/support/qvxBothEngines.h"

using namespace triodeStages;

namespace {

// Gives a field's byte offset in a preset struct, so a row can point at a tube's parameters
// without holding a record. The field may be an array element: tubeStage[3] lies three elements
// past the start of tubeStage. Nothing ties the preset type to the kind named in the same row, so
// the two must be kept in step by hand. Being a macro, it ignores the namespace it stands in.
#define AT(record, field) offsetof(record, field)

// pre_02's clean-path gain stages are measured with the drive path shut
// (its gain at 0), pre_06's second triode with the diode feedback round it
// opened, so that the bypass ratio is the stage's alone.

const std::vector<Row>& genericRows()
{
    // Row values are positional: kind, label, offset of the tube's parameters, then the optional
    // settings. That is why pre_06's triode 1 spells out an empty settings list, 1e-4 and another
    // empty list before it reaches its record edit. The value written there is the lowest finite
    // float; read as decibels it leaves a gain of zero.
    static const std::vector<Row> rows = {
        {"pre_01", "triode 1", AT(pre_01Preset, triode1Params)},
        {"pre_01", "triode 2", AT(pre_01Preset, triode2Params)},
        {"pre_01", "triode 3", AT(pre_01Preset, triode3Params)},
        {"pre_02", "input stage", AT(pre_02Preset, tube0)},
        {"pre_02", "clean gain stage 1", AT(pre_02Preset, tube1), {{pre_02Ids::kGain2, false, 0}}},
        {"pre_02", "clean gain stage 2", AT(pre_02Preset, tube2), {{pre_02Ids::kGain2, false, 0}}},
        {"pre_03", "triode", AT(pre_03Preset, triodeStage)},
        {"pre_04", "input stage", AT(pre_04Preset, inputStage)},
        {"pre_04", "triode", AT(pre_04Preset, triodeStage)},
        {"pre_05", "input stage", AT(pre_05Preset, inputStage)},
        {"pre_05", "triode", AT(pre_05Preset, triodeStage)},
        {"pre_06", "triode 0", AT(pre_06Preset, tube0)},
        {"pre_06", "triode 1", AT(pre_06Preset, tube1), {}, 1e-4, {}, {{AT(pre_06Preset, diodeFeedbackDb), -3.4028235e38f}}},
        {"pre_06", "triode 2", AT(pre_06Preset, tube2)},
        {"pre_07", "input stage", AT(pre_07Preset, inputStage)},
        {"pre_07", "triode 1", AT(pre_07Preset, triodeStage1)},
        {"pre_07", "triode 2", AT(pre_07Preset, triodeStage2)},
        {"pre_07", "triode 3", AT(pre_07Preset, triodeStage3)},
        {"pre_08", "input stage", AT(pre_08Preset, inputStage)},
        {"pre_08", "triode 1", AT(pre_08Preset, triodeStage1)},
        {"pre_08", "triode 2", AT(pre_08Preset, triodeStage2)},
        {"pre_08", "triode 3", AT(pre_08Preset, triodeStage3)},
    };
    // The table is static, built on the first call and kept until the program ends, so the
    // reference stays valid and both engines' runs share the same rows.
    return rows;
}

const std::vector<Row>& tolvikRows()
{
    // The array index is not the tube's number: V1B has two entries in the Fernhold record,
    // without and with its cap, so V2A is tubeStage[3] and V2B tubeStage[4]. The V1B cap row needs
    // two settings together, clean channel at 0 and gain boost at 1, while V2A and V2B need only
    // the first.
    static const std::vector<Row> rows = {
        {"pre_tolvikFernhold", "V1A", AT(tolvikFernholdPreset, tubeStage[0])},
        {"pre_tolvikFernhold", "V1B no cap", AT(tolvikFernholdPreset, tubeStage[1])},
        {"pre_tolvikFernhold", "V1B cap", AT(tolvikFernholdPreset, tubeStage[2]),
         {{pre_tolvikFernholdIds::kCleanChannel, true, 0}, {pre_tolvikFernholdIds::kGainBoost, true, 1}}},
        {"pre_tolvikFernhold", "V2A", AT(tolvikFernholdPreset, tubeStage[3]),
         {{pre_tolvikFernholdIds::kCleanChannel, true, 0}}},
        {"pre_tolvikFernhold", "V2B", AT(tolvikFernholdPreset, tubeStage[4]),
         {{pre_tolvikFernholdIds::kCleanChannel, true, 0}}},
        {"pre_tolvikRostan", "V1A", AT(tolvikRostanPreset, stageV1A)},
        {"pre_tolvikRostan", "V1B", AT(tolvikRostanPreset, stageV1B)},
        {"pre_tolvikRostan", "V2A", AT(tolvikRostanPreset, stageV2A), {{pre_tolvikRostanIds::kClean, true, 0}}},
        {"pre_tolvikRostan", "V2B", AT(tolvikRostanPreset, stageV2B), {{pre_tolvikRostanIds::kClean, true, 0}}},
        {"pre_tolvikRostan", "V3A", AT(tolvikRostanPreset, stageV3A)},
        {"pre_tolvikJorx", "V1A", AT(tolvikJorxPreset, tubeV1A)},
        {"pre_tolvikJorx", "V1B", AT(tolvikJorxPreset, tubeV1B)},
        {"pre_tolvikJorx", "V2A", AT(tolvikJorxPreset, tubeV2A)},
        {"pre_tolvikJorx", "V2B", AT(tolvikJorxPreset, tubeV2B)},
        {"pre_tolvikJorx", "V3A", AT(tolvikJorxPreset, tubeV3A)},
        {"pre_tolvikJorx", "V3B", AT(tolvikJorxPreset, tubeV3B)},
        {"pre_tolvikHexan", "tube 1", AT(tolvikHexanPreset, tube1)},
        {"pre_tolvikHexan", "tube 2", AT(tolvikHexanPreset, tube2)},
        {"pre_tolvikHexan", "tube 3", AT(tolvikHexanPreset, tube3), {{pre_tolvikHexanIds::kRhythmChannel, true, 1}}},
        {"pre_tolvikHexan", "tube 4", AT(tolvikHexanPreset, tube4)},
        {"pre_tolvikHexan", "tube 5", AT(tolvikHexanPreset, tube5)},
        {"pre_tolvikHexan", "tube 6", AT(tolvikHexanPreset, tube6)},
        {"pre_tolvikHexan", "tube 7", AT(tolvikHexanPreset, tube7)},
        {"pre_tolvikHexan", "tube 8", AT(tolvikHexanPreset, tube8)},
    };
    return rows;
}

// The base depends on E, so the test bodies must reach the bench as this->bench; a bare name would
// not be looked up there.
template <typename E>
class PreampTriodes : public qvxModuleHarness::BenchAt48k<E> {};
// Must follow the fixture and precede the first TYPED_TEST. Each test below is instantiated once
// for every type in Engines.
TYPED_TEST_SUITE(PreampTriodes, Engines);

}  // namespace

TYPED_TEST(PreampTriodes, GenericTriodesCarryTheirStageResponse)
{
    // These names must match the rows' kind strings letter for letter; the eight cover the table's
    // 22 rows.
    expectStageResponses(this->bench, genericRows(),
                         {"pre_01", "pre_02", "pre_03", "pre_04", "pre_05", "pre_06", "pre_07", "pre_08"});
}

TYPED_TEST(PreampTriodes, FernholdAndRostanTriodesCarryTheirStageResponse)
{
    // Both Tolvik tests pass the same 24-row table and differ only in the kinds they name; these
    // two own five rows each.
    expectStageResponses(this->bench, tolvikRows(), {"pre_tolvikFernhold", "pre_tolvikRostan"});
}

TYPED_TEST(PreampTriodes, JorxAndHexanTriodesCarryTheirStageResponse)
{
    // The remaining 14 rows, six for Jorx and eight for Hexan. The two lists do not overlap and
    // together name each kind in the table, which a newly added kind would have to keep true.
    expectStageResponses(this->bench, tolvikRows(), {"pre_tolvikJorx", "pre_tolvikHexan"});
}
