// A power amp's push-pull output pair driven hard, measured from outside
// against the test's own reference steps of the same record (see
// largeSignalStage.h).
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/parts/tolvikRostanPreset.h"
#include "tests/CorvaneTrion/modules/amps/largeSignalStage.h"
#include "tests/support/qvxBothEngines.h"

using namespace largeSignalStage;

namespace {

#define AT(record, field) offsetof(record, field)

// The Rostan power section: its input section, ten times, into the driver
// V3B and, beside it, the pair's second phase (7 % of the input less 93 % of
// the driver's output). With the driver bypassed, an inverting straight
// line, the pair's phases are minus and plus the input: the driver's split
// adds up to the whole input. Transformer bypassed, supply held full.
Row rostanPair()
{
    Row r{"power_tolvikRostan", "output pair", AT(tolvikRostanPreset, outputStage), Step::pushPull,
          AT(tolvikRostanPreset, signalIO), 10, false};
    r.bypassed = {AT(tolvikRostanPreset, driverStageV3B)};
    r.words = {intWord(AT(tolvikRostanPreset, outputTransformer.matching), 0),
               floatWord(AT(tolvikRostanPreset, powerSupply.drain), 0)};
    r.levelsDb = {0, -20, -30};
    return r;
}

template <typename E>
class PowerLargeSignal : public qvxModuleHarness::BenchAt48k<E> {};
TYPED_TEST_SUITE(PowerLargeSignal, Engines);

}  // namespace

TYPED_TEST(PowerLargeSignal, TolvikOutputPairKeepsItsSignature)
{
    expectLargeSignal(this->bench, rostanPair());
}
