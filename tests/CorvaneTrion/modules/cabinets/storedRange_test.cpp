// The speaker cabinet's stored box sizes beyond anything its page gives:
// negative, enormous or not a number, the box still sounds finite and of a
// sane size from a 0 dBFS sine (a negative size counts by its magnitude, so
// it has no nearest end to be compared with).
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxStoredRange.h"

namespace {

using qvxStoredRange::Field;

template <typename E>
class CabinetStoredRange : public ::testing::Test {};
TYPED_TEST_SUITE(CabinetStoredRange, Engines);

TYPED_TEST(CabinetStoredRange, DamagedBoxSizesSoundFinite)
{
    using T = typename TypeParam::Sample;
    qvxModuleHarness::Bench<T, TypeParam::kQ> bench;
    bench.setRate(48000.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float words[] = {-7.6f, -0.55f, -1e30f, 1e30f, std::numeric_limits<float>::quiet_NaN(), inf, -inf};
    const Field sizes[] = {
        {"speaker_01", "height", 20, 0.0f, 0.0f},
        {"speaker_01", "width", 24, 0.0f, 0.0f},
        {"speaker_01", "depth", 28, 0.0f, 0.0f},
    };
    for (const Field& f : sizes)
        for (float word : words) {
            SCOPED_TRACE(std::string(f.name) + " stored as " + std::to_string(word));
            const std::vector<double> y = qvxStoredRange::sineThrough(bench, f, word, nullptr);
            ASSERT_FALSE(y.empty());
            EXPECT_TRUE(qvxModuleHarness::allFinite(y));
            EXPECT_LT(qvxStoredRange::peakOf(y), f.loudest);
        }
}

}  // namespace
