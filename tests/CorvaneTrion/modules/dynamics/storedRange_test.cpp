// The dynamics modules' stored settings beyond their controls' ranges: each
// sounds as the control's nearest end (tests/support/qvxStoredRange.h).
#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxStoredRange.h"

namespace {

using qvxStoredRange::Field;
using qvxStoredRange::Image;

template <typename E>
class DynamicsStoredRange : public ::testing::Test {};
TYPED_TEST_SUITE(DynamicsStoredRange, Engines);

// Every gate's threshold at its knob's top: a sine at -60 dBFS keeps them
// closed, so their depths sound.
void closedGates(Image& im)
{
    for (size_t at = 16; at <= 28; at += 4)
        im.putFloat(at, 10.0f);
}

TYPED_TEST(DynamicsStoredRange, EachSettingSoundsAsTheNearestEndOfItsRange)
{
    using T = typename TypeParam::Sample;
    constexpr double quiet = 1e-3;
    const Field fields[] = {
        {"fx_noisegate", "custom frequency", 12, 10.0f, 22000.0f, closedGates, 1e3, quiet},
        {"fx_noisegate", "depth of gate 2", 36, -24.0f, 24.0f, closedGates, 1e3, quiet},
        {"fx_noisegate", "depth of gate 3", 40, -24.0f, 24.0f, closedGates, 1e3, quiet},
        {"fx_noisegate", "depth of gate 4", 44, -24.0f, 24.0f, closedGates, 1e3, quiet},
        {"compressor2", "threshold", 8, -48.0f, 0.0f},
        {"compressor2", "output level", 16, -16.0f, 16.0f},
        {"compressor_tube", "threshold", 8, -48.0f, 0.0f},
        {"compressor_tube", "output level", 460, -16.0f, 16.0f},
        {"compressor_simple", "output level", 44, -16.0f, 16.0f},
        {"limiter", "output level", 44, -32.0f, 32.0f},
    };
    for (const Field& f : fields)
        qvxStoredRange::expectStoredRange<T, TypeParam::kQ>(f);
}

}  // namespace
