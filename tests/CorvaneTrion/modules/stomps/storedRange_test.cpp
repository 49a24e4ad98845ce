// The pedals' stored settings beyond their knobs' ranges: each sounds as the
// knob's nearest end (tests/support/qvxStoredRange.h).
#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxStoredRange.h"

namespace {

using qvxStoredRange::Field;

// The fixture holds no state. Its parameter only carries an engine's sample type and kQ, so the
// one table below runs once for each entry of Engines.
template <typename E>
class StompStoredRange : public ::testing::Test {};
TYPED_TEST_SUITE(StompStoredRange, Engines);

TYPED_TEST(StompStoredRange, EachSettingSoundsAsTheNearestEndOfItsRange)
{
    using T = typename TypeParam::Sample;
    // A row gives the pedal, a label, the setting's byte offset in the stored record and the two
    // ends of its range. For the qvs03 gain at offset 0, a stored 12 has to sound as 10 and a
    // stored -3 as 0. The offsets are plain numbers, so a change to a record's layout must be
    // carried over here by hand.
    const Field fields[] = {
        {"ped_guvnor", "mix", 336, 0.0f, 100.0f},
        {"ped_qvs01", "gain", 36, 0.0f, 10.0f},
        {"ped_qvs01", "level", 296, -32.0f, 32.0f},
        {"ped_qvs03", "gain", 0, 0.0f, 10.0f},
        {"ped_qvs03", "turbo", 4, 0.0f, 10.0f},
        {"ped_qvs03", "sag", 8, 0.0f, 10.0f},
        {"ped_qvs03", "tone", 12, 0.0f, 10.0f},
        {"ped_qvs03", "mix", 16, 0.0f, 100.0f},
        {"ped_qvs03", "level", 20, -32.0f, 32.0f},
        {"ped_qvs04", "pre gain", 0, 0.0f, 10.0f},
        {"ped_qvs04", "post gain", 4, 0.0f, 10.0f},
        {"ped_qvs04", "mix", 8, 0.0f, 100.0f},
        {"ped_qvs04", "level", 12, -32.0f, 32.0f},
        {"ped_qvs04", "feedback", 16, -1.0f, 1.0f},
        {"ped_screamer", "drive", 0, 0.0f, 10.0f},
        {"ped_screamer", "volume", 8, -32.0f, 32.0f},
        {"ped_screamer", "mix", 16, 0.0f, 100.0f},
        {"ped_screamer", "bass", 20, -24.0f, 24.0f},
        {"ped_screamer", "mid", 24, -24.0f, 24.0f},
    };
    // Field names no engine, so the sample type and kQ are passed explicitly.
    for (const Field& f : fields)
        qvxStoredRange::expectStoredRange<T, TypeParam::kQ>(f);
}

}  // namespace
