// The noise generator against the C library's own rand(): the same values
// from the same seed, long past the 310 steps the seeding runs ahead; two
// generators do not share a sequence; the filled samples keep the noise's
// range and its scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dsp/filters/qvxDenormalNoise.h"

TEST(DenormalNoise, DrawsTheCLibrarysSequence)
{
    for (uint32_t seed : {1u, 0u, 2u, 12345u, 2147483646u, 4000000000u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        qvxDenormalNoise noise(seed);
        for (int i = 0; i < 100000; ++i) {
            const int expected = std::rand();
            ASSERT_EQ(noise.next(), expected) << "value " << i;
        }
    }
}

TEST(DenormalNoise, EachGeneratorHasItsOwnSequence)
{
    qvxDenormalNoise first, second;
    std::vector<int32_t> alone;
    {
        qvxDenormalNoise reference;
        for (int i = 0; i < 1000; ++i)
            alone.push_back(reference.next());
    }
    // Draws interleaved with another generator's, and with rand()'s, change nothing.
    for (int i = 0; i < 1000; ++i) {
        second.next();
        (void)std::rand();
        ASSERT_EQ(first.next(), alone[size_t(i)]) << "value " << i;
    }
    first.reseed(1);
    EXPECT_EQ(first.next(), alone[0]);
}

TEST(DenormalNoise, FilledSamplesSpanTheRangeAtTheirScale)
{
    qvxDenormalNoise noise;
    std::vector<double> samples(20000);
    noise.fill(samples.data(), int32_t(samples.size()), 1e-20);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_DOUBLE_EQ(*low, -512e-20);
    EXPECT_DOUBLE_EQ(*high, 511e-20);

    qvxDenormalNoise again;
    std::vector<float> floats(4);
    again.fill(floats.data(), 4, 1e-20f);
    qvxDenormalNoise values;
    for (float f : floats)
        EXPECT_EQ(f, float((values.next() & 0x3ff) - 512) * 1e-20f);
}
