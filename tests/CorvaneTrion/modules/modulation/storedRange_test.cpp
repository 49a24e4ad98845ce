// The modulation effects' stored settings beyond their controls' ranges:
// each sounds as the control's nearest end (tests/support/qvxStoredRange.h).
#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxStoredRange.h"

namespace {

using qvxStoredRange::Field;
using qvxStoredRange::Image;

template <typename E>
class ModulationStoredRange : public ::testing::Test {};
TYPED_TEST_SUITE(ModulationStoredRange, Engines);

// The delay's taps 20 ms apart, so they sound within the quarter second.
void shortDelay(Image& im)
{
    im.putFloat(24, 20.0f);
}

TYPED_TEST(ModulationStoredRange, EachSettingSoundsAsTheNearestEndOfItsRange)
{
    using T = typename TypeParam::Sample;
    constexpr size_t stageB = 352;   // flanger: the second voice's record
    const Field fields[] = {
        {"wah", "lower frequency", 0, 10.0f, 22000.0f},
        {"wah", "lower quality", 4, 0.0f, 10.0f},
        {"wah", "upper frequency", 8, 10.0f, 22000.0f},
        {"wah", "upper quality", 12, 0.0f, 10.0f},
        {"wah", "BPM amount", 24, 0.0f, 10.0f},
        {"wah", "overtones", 40, 0.0f, 10.0f},
        {"wah", "mix", 44, 0.0f, 100.0f},
        {"flanger", "mix", 24, 0.0f, 100.0f},
        {"flanger", "second mix", stageB + 24, 0.0f, 100.0f},
        {"fx_tremolo", "depth", 4, 0.0f, 10.0f},
        {"delay2", "direct tap level", 0, 0.0f, 1.0f},
        {"delay2", "tap 1 level", 4, 0.0f, 1.0f, shortDelay},
        {"delay2", "feedback tap level", 8, 0.0f, 1.0f, shortDelay},
        {"delay2", "depth", 388, 0.0f, 10.0f, shortDelay},
        {"delay2", "mix", 392, 0.0f, 100.0f},
    };
    for (const Field& f : fields)
        qvxStoredRange::expectStoredRange<T, TypeParam::kQ>(f);
}

}  // namespace
