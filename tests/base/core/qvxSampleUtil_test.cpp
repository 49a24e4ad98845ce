/*
 * Checks the sample helpers where float and double arithmetic has its edges: zero, denormals,
 * infinities, NaN and the silence value. Reading a stored value and flushing a result both turn
 * denormals into 0, but they part on infinities and NaN, which read as 0.5 and flush to 0.
 */
#include "base/core/qvxSampleUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SampleUtil, SanitizedFloatReadsStoredValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Large finite values such as -3e38 come back unchanged: nothing is clamped to a range.
    const struct { float stored, read; } cases[] = {
        {0.0f, 0.0f}, {-0.0f, 0.0f}, {1e-40f, 0.0f}, {-1e-45f, 0.0f},
        {inf, 0.5f}, {-inf, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.5f},
        {1.5f, 1.5f}, {-3e38f, -3e38f}, {std::numeric_limits<float>::min(), std::numeric_limits<float>::min()},
        {qvxSilenceDb, qvxSilenceDb},
    };
    for (auto c : cases) {
        EXPECT_EQ(qvxSanitizedFloat(&c.stored), c.read) << c.stored;
        EXPECT_EQ(qvxSanitizedFloat(c.stored), c.read) << c.stored;
    }
    // the double form judges by the double's own exponent
    const struct { double stored, read; } doubles[] = {
        {1e-310, 0.0}, {1e-40, 1e-40}, {std::numeric_limits<double>::infinity(), 0.5},
        {std::nan(""), 0.5}, {-2.5, -2.5}, {0.0, 0.0},
    };
    for (auto c : doubles)
        EXPECT_EQ(qvxSanitizedFloat(c.stored), c.read) << c.stored;
}

TEST(SampleUtil, DecibelsUse8656AndTheSilenceValue)
{
    EXPECT_EQ(qvxDbToLin(qvxSilenceDb), 0.0f);
    EXPECT_EQ(qvxDbToLin(double(qvxSilenceDb)), 0.0);
    EXPECT_EQ(qvxLinToDb(0.0f), qvxSilenceDb);
    // Negative input and NaN have no usable logarithm and give the silence value, as zero does.
    EXPECT_EQ(qvxLinToDb(-1.0f), qvxSilenceDb);
    EXPECT_EQ(qvxLinToDb(0.0), double(qvxSilenceDb));
    EXPECT_EQ(qvxLinToDb(std::nan("")), double(qvxSilenceDb));
    // 8.656, not 20 / ln 10 = 8.6859: +6 dB is a factor of 2
    EXPECT_NEAR(qvxDbToLin(6.0f), 2.0f, 3e-5f);
    // 6 / 8.656 is about 0.69316 and its exponential about 2.000027, which is why the float check
    // above allows 3e-5 around 2.
    EXPECT_NEAR(qvxDbToLin(6.0), std::exp(6.0 / 8.656), 1e-7);
    EXPECT_NEAR(qvxDbToLin(qvxLinToDb(2.0f)), 2.0f, 1e-6f);
    EXPECT_NEAR(qvxLinToDb(10.0), 8.656 * std::log(10.0), 1e-12);
}

TEST(SampleUtil, FlushZeroesDenormalsAndNonFiniteResults)
{
    const struct { float y; bool kept; } floats[] = {
        {1e-39f, false}, {-1e-39f, false}, {1.2e-38f, true}, {std::numeric_limits<float>::min(), true},
        {std::numeric_limits<float>::max(), true}, {std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::quiet_NaN(), false}, {-0.75f, true},
    };
    for (auto c : floats)
        EXPECT_EQ(qvxFlushDenormal(c.y), c.kept ? c.y : 0.0f) << c.y;

    const double twoPowMinus1021 = std::ldexp(1.0, -1021); // smallest value with biased exponent 2
    // The double form cuts one exponent step higher than the float form, which keeps its smallest
    // normal value. Normal doubles from about 2.2e-308 up to just below 2^-1021, about 4.45e-308,
    // become 0 as well: 3e-308 is flushed, -5e-308 stays.
    const struct { double y; bool kept; } doubles[] = {
        {3e-308, false}, {std::numeric_limits<double>::min(), false}, {1e-320, false},
        {twoPowMinus1021, true}, {std::nextafter(twoPowMinus1021, 0.0), false}, {-5e-308, true},
        {std::numeric_limits<double>::max(), true}, {-std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false}, {1e-300, true},
    };
    for (auto c : doubles)
        EXPECT_EQ(qvxFlushDenormal(c.y), c.kept ? c.y : 0.0) << c.y;
}

} // namespace
