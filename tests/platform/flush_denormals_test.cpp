#include "platform/qvxFlushDenormals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <thread>

namespace {

float product(float a, float b)
{
    volatile float x = a, y = b;   // keeps the compiler from folding the product
    return x * y;
}

TEST(FlushDenormals, GuardFlushesAndRestoresMxcsr)
{
    const float denormal = FLT_MIN / 8.0f;
    ASSERT_EQ(std::fpclassify(denormal), FP_SUBNORMAL);
    const uint32_t before = _mm_getcsr();
    EXPECT_EQ(std::fpclassify(product(FLT_MIN, 0.125f)), FP_SUBNORMAL);
    {
        qvxScopedFlushDenormals guard;
        EXPECT_EQ(_mm_getcsr() & (QVX_MXCSR_FTZ | QVX_MXCSR_DAZ), QVX_MXCSR_FTZ | QVX_MXCSR_DAZ);
        EXPECT_EQ(product(FLT_MIN, 0.125f), 0.0f);   // FTZ: a denormal result becomes zero
        EXPECT_EQ(product(denormal, 4.0f), 0.0f);    // DAZ: a denormal input reads as zero
        {
            qvxScopedFlushDenormals nested;
        }
        EXPECT_EQ(product(FLT_MIN, 0.125f), 0.0f);   // the inner guard restored "on"
    }
    constexpr uint32_t kStatusFlags = 0x3f;   // sticky exception flags, not modes
    EXPECT_EQ(_mm_getcsr() & ~kStatusFlags, before & ~kStatusFlags);
    EXPECT_EQ(std::fpclassify(product(FLT_MIN, 0.125f)), FP_SUBNORMAL);
}

TEST(FlushDenormals, ModesBelongToTheThread)
{
    ASSERT_EQ(_mm_getcsr() & QVX_MXCSR_FTZ, 0u);
    uint32_t otherCsr = 0;
    std::thread t([&] {
        qvxScopedFlushDenormals guard;
        otherCsr = _mm_getcsr();
    });
    t.join();
    EXPECT_EQ(otherCsr & QVX_MXCSR_FTZ, QVX_MXCSR_FTZ);
    EXPECT_EQ(_mm_getcsr() & QVX_MXCSR_FTZ, 0u);   // an audio thread's modes stay its own
}

}  // namespace
