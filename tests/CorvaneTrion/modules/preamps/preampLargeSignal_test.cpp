// A Tolvik preamp's first triode driven hard, measured from outside against
// the test's own reference steps of the same record (see largeSignalStage.h).
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "tests/CorvaneTrion/modules/amps/largeSignalStage.h"
#include "tests/support/qvxBothEngines.h"

using namespace largeSignalStage;

namespace {

#define AT(record, field) offsetof(record, field)

// The Fernhold preamp's clean channel: V1A behind the input section and the
// 0.95 divider at its grid, on the full supply the preamp gives it; every
// later triode bypassed. The input section stands for a guitar at 20 mV
// full scale, so the levels reach the triode's curve only well above it.
Row fernholdV1A()
{
    Row r{"pre_tolvikFernhold", "V1A", AT(tolvikFernholdPreset, tubeStage[0]), Step::single,
          AT(tolvikFernholdPreset, signalIO), 0.95, false};
    for (int k = 1; k < 8; ++k)
        r.bypassed.push_back(AT(tolvikFernholdPreset, tubeStage) + size_t(k) * sizeof(qvxcTubeParams));
    r.settings = {{pre_tolvikFernholdIds::kCleanChannel, true, 1}};
    r.levelsDb = {40, 20, 0};
    return r;
}

template <typename E>
class PreampLargeSignal : public qvxModuleHarness::BenchAt48k<E> {};
TYPED_TEST_SUITE(PreampLargeSignal, Engines);

}  // namespace

TYPED_TEST(PreampLargeSignal, TolvikInputTriodeKeepsItsSignature)
{
    expectLargeSignal(this->bench, fernholdV1A());
}
