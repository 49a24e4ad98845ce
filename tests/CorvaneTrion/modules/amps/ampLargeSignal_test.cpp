// The complete amplifiers' first triode driven hard, measured from outside
// against the test's own reference steps of the same record (see
// largeSignalStage.h): a Tolvik amplifier, whose input triode runs in double
// in both engines, and a generic one.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/parts/tolvikFernholdPreset.h"
#include "tests/CorvaneTrion/modules/amps/largeSignalStage.h"
#include "tests/support/qvxBothEngines.h"

using namespace largeSignalStage;

namespace {

#define AT(record, field) offsetof(record, field)

// The Fernhold's clean channel: V1A behind the input section and the 0.95
// divider at its grid, every later triode, the output pair and the
// transformer bypassed, the supply held full.
Row fernholdV1A()
{
    Row r{"amp_tolvikFernhold", "V1A", AT(tolvikFernholdPreset, tubeStage[0]), Step::single,
          AT(tolvikFernholdPreset, signalIO), 0.95, true};
    for (int k = 1; k < 8; ++k)
        r.bypassed.push_back(AT(tolvikFernholdPreset, tubeStage) + size_t(k) * sizeof(qvxcTubeParams));
    r.words = {intWord(AT(tolvikFernholdPreset, transformer.matching), 0),
               floatWord(AT(tolvikFernholdPreset, powerSupply.drain), 0)};
    r.settings = {{amp_tolvikFernholdIds::kClean, true, 1}};
    r.levelsDb = {30, 10, -10};
    return r;
}

// amp_03's input stage straight behind its input section; both drive
// triodes, the phase inverter, the output pair and the transformer
// bypassed, the supply held full.
Row amp03Input()
{
    Row r{"amp_03", "input stage", AT(amp_03Preset, inputStageTube), Step::single, AT(amp_03Preset, signalIO), 1,
          false};
    r.bypassed = {AT(amp_03Preset, triodeTube1), AT(amp_03Preset, triodeTube2), AT(amp_03Preset, ltpPositiveTube),
                  AT(amp_03Preset, ltpNegativeTube), AT(amp_03Preset, outputStageTube)};
    r.words = {intWord(AT(amp_03Preset, outputTransformer.matching), 0),
               floatWord(AT(amp_03Preset, powerSupply.drain), 0)};
    r.levelsDb = {20, 0, -20};
    return r;
}

template <typename E>
class AmpLargeSignal : public qvxModuleHarness::BenchAt48k<E> {};
TYPED_TEST_SUITE(AmpLargeSignal, Engines);

}  // namespace

TYPED_TEST(AmpLargeSignal, TolvikInputTriodeKeepsItsSignature)
{
    expectLargeSignal(this->bench, fernholdV1A());
}

TYPED_TEST(AmpLargeSignal, GenericInputStageKeepsItsSignature)
{
    expectLargeSignal(this->bench, amp03Input());
}
