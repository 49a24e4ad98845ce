// The tools' stored levels beyond their controls' ranges: each sounds as the
// control's nearest end (tests/support/qvxStoredRange.h).
#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxStoredRange.h"

namespace {

using qvxStoredRange::Field;

template <typename E>
class ToolStoredRange : public ::testing::Test {};
TYPED_TEST_SUITE(ToolStoredRange, Engines);

TYPED_TEST(ToolStoredRange, EachLevelSoundsAsTheNearestEndOfItsRange)
{
    using T = typename TypeParam::Sample;
    // The tube stage swings some 60 V: at the output level's +32 dB that is
    // about 2500.
    constexpr double loudestTube = 1e4;
    const Field fields[] = {
        {"utl_levels", "output level", 0, -32.0f, 32.0f},
        {"utl_stereo_levels", "first output level", 0, -32.0f, 32.0f},
        {"utl_tube", "input level", 0, -32.0f, 32.0f},
        {"utl_tube", "output level", 184, -32.0f, 32.0f, nullptr, loudestTube},
    };
    for (const Field& f : fields)
        qvxStoredRange::expectStoredRange<T, TypeParam::kQ>(f);
}

}  // namespace
