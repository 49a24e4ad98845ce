// The studio effects' stored settings beyond their controls' ranges: each
// sounds as the control's nearest end (tests/support/qvxStoredRange.h).
#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxStoredRange.h"

namespace {

using qvxStoredRange::Field;
using qvxStoredRange::Image;

template <typename E>
class EffectStoredRange : public ::testing::Test {};
TYPED_TEST_SUITE(EffectStoredRange, Engines);

// Stage 1 of fx_volume stands aside at its default depth of 0; band 5 of
// fx_gr8 (1000 Hz) is where the sine sounds its gain and scales.
void fullDepth(Image& im)
{
    im.putFloat(0, 10.0f);
}
void band5Boost(Image& im)
{
    im.putFloat(4 * 36 + 4, 12.0f);
}
void band5Cut(Image& im)
{
    im.putFloat(4 * 36 + 4, -12.0f);
}

TYPED_TEST(EffectStoredRange, EachSettingSoundsAsTheNearestEndOfItsRange)
{
    using T = typename TypeParam::Sample;
    const Field fields[] = {
        {"fx_volume", "depth 1", 0, 0.0f, 10.0f},
        {"fx_volume", "depth 2", 4, 0.0f, 10.0f},
        {"fx_volume", "colouring 1 amount", 12, -16.0f, 16.0f, fullDepth},
        {"fx_volume", "colouring 2 amount", 48, -16.0f, 16.0f},
        {"fx_volume", "reverb amount", 92, 0.0f, 100.0f},
        {"fx_volume", "100 minus mix", 204, 0.0f, 100.0f},
        {"reverb_2", "reverb amount", 4, 0.0f, 100.0f},
        {"reverb_2", "depth", 120, 0.0f, 10.0f},
        {"reverb_2", "damping", 124, 0.0f, 10.0f},
        {"fx_gr8", "band 5 gain", 4 * 36 + 4, -24.0f, 24.0f},
        {"fx_gr8", "band 5 boost scale", 288 + 4 * 4, 0.0f, 1.5f, band5Boost},
        {"fx_gr8", "band 5 cut scale", 320 + 4 * 4, 0.0f, 1.5f, band5Cut},
        {"stereo_delay", "left level", 0, -24.0f, 24.0f},
    };
    for (const Field& f : fields)
        qvxStoredRange::expectStoredRange<T, TypeParam::kQ>(f);
}

}  // namespace
