// The harmonic converger's transformer: a fixed part, prepared with the
// matching integer 3 and nothing else whatever the converger's record says.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/dynamics/qvxcHarmonicConverger.h"
#include "tests/support/qvxBothEngines.h"

namespace {

template <typename E>
class ConvergerTransformer : public ::testing::Test {};
TYPED_TEST_SUITE(ConvergerTransformer, Engines);

}  // namespace

TYPED_TEST(ConvergerTransformer, IsTheFixedMatchingThreeTransformer)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::kQ;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    qvxcHarmonicConvergerParams records[3];
    qvxcHarmonicConverger<T, Q>::loadDefaults(&records[0]);
    records[1] = {12000.0f, 0.01f, qvxSilenceDb, 0.0f};
    records[2] = {nan, nan, nan, nan};
    for (const qvxcHarmonicConvergerParams& r : records) {
        qvxcHarmonicConverger<T, Q> c;
        c.prepare(T(44100), &r);
        // Matching 3 without a coefficient: level 3000 x 3.
        EXPECT_EQ(c.m_transformer.m_level, T(9000));
        EXPECT_EQ(c.m_transformer.m_inverseLevel, T(1) / T(9000));
        EXPECT_FALSE(c.m_transformer.m_bypass);
        // The other words are 0: no direct part, the default leak of 0.0003 per
        // sample at 44.1 kHz, no supply coupling.
        EXPECT_EQ(c.m_transformer.m_directContribution, T(0));
        EXPECT_NEAR(double(c.m_transformer.m_core.m_leak), 1.0 - 0.0003, 1e-7);
        EXPECT_EQ(c.m_transformer.m_supplyInfluence, T(0));
    }
    // Prepared at another rate, the leak follows the rate: (1 - 0.0003)^(44100 / fs).
    qvxcHarmonicConverger<T, Q> c;
    c.prepare(T(192000), &records[0]);
    EXPECT_NEAR(double(c.m_transformer.m_core.m_leak), std::pow(1.0 - 0.0003, 44100.0 / 192000.0), 1e-7);
    EXPECT_EQ(c.m_transformer.m_level, T(9000));
}
