/*
 * Checks the level scaling and the three switchable filter sections on both the input and output
 * side of an amp model. The tests start from the default record, change levels, gains or switch
 * words, and hand it to setup() or, on a running engine, to applyParams(). Samples then go through
 * shapeSample(), which also applies the input level, or shapeOutputSample(). The results are
 * compared with plain arithmetic, measured gains or copies of the sections run by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

#include "dsp/circuit/qvxcSignalIO.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

template <typename T>
class SignalIOTest : public ::testing::Test
{
};
using Engines = ::testing::Types<qvxcSignalIO<float, 0>, qvxcSignalIO<double, 1>>;
TYPED_TEST_SUITE(SignalIOTest, Engines);

// The record is zeroed first because loadDefaults() does not write its reserved words. Both
// engines use the record filled by the float one.
qvxcSignalIOParams defaults()
{
    qvxcSignalIOParams p;
    std::memset(&p, 0, sizeof(p));
    qvxcSignalIO<float, 0>::loadDefaults(&p);
    return p;
}
}

TYPED_TEST(SignalIOTest, DefaultsScaleTheInputAndPassTheOutput)
{
    using T = decltype(TypeParam::m_inputLevel);
    const qvxcSignalIOParams p = defaults();
    EXPECT_NEAR(p.nominalInputLevel, std::exp(-20.0 / 8.656), 1e-6);
    TypeParam io;
    io.setup(T(44100), &p);
    for (double x : {1.0, -0.25, 3.5})
    {
        // With the switches off the input side is a single multiplication by about 0.0992 and the
        // output side returns its input, so exact equality can be asked for.
        EXPECT_EQ(io.shapeSample(T(x), 0), T(x) * T(p.nominalInputLevel));
        EXPECT_EQ(io.shapeOutputSample(T(x), 1), T(x));
    }
}

TYPED_TEST(SignalIOTest, NominalLevelIsSanitised)
{
    using T = decltype(TypeParam::m_inputLevel);
    qvxcSignalIOParams p = defaults();
    TypeParam io;
    // A NaN level runs as 0.5, which turns an input of 2 into 1.
    p.nominalInputLevel = std::numeric_limits<float>::quiet_NaN();
    io.setup(T(44100), &p);
    EXPECT_EQ(io.shapeSample(T(2), 0), T(1));
    // 1e-42 is below the smallest normal float, about 1.2e-38, and counts as 0.
    p.nominalInputLevel = 1e-42f;
    io.setup(T(44100), &p);
    EXPECT_EQ(io.shapeSample(T(2), 0), T(0));
    // A damaged record's level beyond the page's 0 .. 10 V runs as its nearest end.
    for (const auto& [stored, used] : {std::pair{10.0f, 10.0f}, {2e37f, 10.0f}, {-2.8e15f, 0.0f}, {-1.0f, 0.0f}})
    {
        p.nominalInputLevel = stored;
        io.setup(T(44100), &p);
        EXPECT_EQ(io.shapeSample(T(2), 0), T(2) * T(used)) << stored;
    }
}

TYPED_TEST(SignalIOTest, OnlyTheSwitchWord2006TurnsASectionOn)
{
    using T = decltype(TypeParam::m_inputLevel);
    qvxcSignalIOParams p = defaults();
    p.nominalInputLevel = 1.0f;
    p.inputShaping[1].bandGainDb = 12.0f; // 550 Hz peak
    p.outputShaping[0].bandGainDb = -9.0f;
    // None of these words may switch a section on, although they are nonzero and 2005 and 0x7d7 =
    // 2007 are the direct neighbours of 2006.
    for (int32_t word : {1, -1, 0x7d7, 2005})
    {
        p.inputShapingOn[1] = word;
        p.outputShapingOn[0] = word;
        TypeParam io;
        io.setup(T(44100), &p);
        EXPECT_FALSE(io.m_inputOn[1]) << word;
        EXPECT_FALSE(io.m_outputOn[0]) << word;
    }
    p.inputShapingOn[1] = 2006;
    p.outputShapingOn[0] = 2006;
    TypeParam io;
    io.setup(T(44100), &p);
    EXPECT_TRUE(io.m_inputOn[1]);
    EXPECT_TRUE(io.m_outputOn[0]);
    EXPECT_FALSE(io.m_inputOn[0] || io.m_inputOn[2] || io.m_outputOn[1] || io.m_outputOn[2]);

    // the input side now peaks by the section's band gain at 550 Hz (the
    // cookbook peak reaches 10^(g/20) at its centre; 6.283 for 2 pi moves the
    // centre by 0.003 %)
    double peak = 0.0;
    // One second of sine, with the peak taken from the second half after the filter has settled.
    // 550 / 44100 = 11 / 882, so the samples fall on 882 different phases and the largest one lies
    // very close to the true crest, about 3.98 for 12 dB.
    for (int n = 0; n < 44100; ++n)
    {
        const T y = io.shapeSample(T(std::sin(2.0 * kPi * 550.0 * n / 44100)), 0);
        if (n > 22050)
            peak = std::max(peak, std::fabs(double(y)));
    }
    EXPECT_NEAR(20.0 * std::log10(peak), 12.0, 0.05);
    // and the output side's low shelf cuts DC by 9 dB
    T y = T(0);
    // A constant input settles to the DC gain, 10^(-9/20) = 0.355, and the last output is the one
    // measured.
    for (int n = 0; n < 44100; ++n)
        y = io.shapeOutputSample(T(1), 1);
    EXPECT_NEAR(20.0 * std::log10(double(y)), -9.0, 0.01);
}

TYPED_TEST(SignalIOTest, SampleRateReachesTheFiltersAsAFloat)
{
    using T = decltype(TypeParam::m_inputLevel);
    const qvxcSignalIOParams p = defaults();
    TypeParam io;
    io.setup(T(96000), &p);
    EXPECT_EQ(io.m_inputFilters[2].m_sampleRate, T(96000));
    // Floats near 44100 are 1/256 apart, so this rate becomes 44100.125. The double engine has to
    // show the rounded value too.
    const double odd = 44100.123456789;
    io.setup(T(odd), &p);
    EXPECT_EQ(io.m_sampleRate, float(odd));
    EXPECT_EQ(io.m_outputFilters[0].m_sampleRate, T(float(odd)));
    EXPECT_EQ(io.m_inputFilters[1].m_frequency, T(550));
}

TYPED_TEST(SignalIOTest, SwitchedOffSectionKeepsItsHistory)
{
    using T = decltype(TypeParam::m_inputLevel);
    qvxcSignalIOParams p = defaults();
    p.outputShapingOn[2] = 2006;
    p.outputShaping[2].bandGainDb = 6.0f;
    TypeParam io;
    io.setup(T(44100), &p);
    for (int n = 0; n < 10; ++n)
        io.shapeOutputSample(T(n), 0);
    // Taken while the section still runs, after ten samples have filled its history.
    const T y1 = io.m_outputFilters[2].m_proc.y1[0];
    p.outputShapingOn[2] = 0;
    // Changes the switch on the running engine, without a new setup().
    io.applyParams(&p);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(io.shapeOutputSample(T(n), 0), T(n));
    EXPECT_EQ(io.m_outputFilters[2].m_proc.y1[0], y1);
}

TYPED_TEST(SignalIOTest, SwitchedOnSectionsRunInTheirOrder)
{
    using T = decltype(TypeParam::m_inputLevel);
    qvxcSignalIOParams p = defaults();
    p.nominalInputLevel = 1.0f;
    // all on with different bands, then the middle one off again: the
    // outputs are those of the sections' own steps, in section order
    for (int k = 0; k < 3; ++k)
    {
        // The gains are 4, 8 and 12 dB here and -3, -6 and -9 dB on the output side, so a skipped
        // or repeated section changes the result. Linear sections in another order differ only by
        // rounding, which is why the comparison below is exact.
        p.inputShaping[k].bandGainDb = 4.0f * float(k + 1);
        p.outputShaping[k].bandGainDb = -3.0f * float(k + 1);
        p.inputShapingOn[k] = 2006;
        p.outputShapingOn[k] = 2006;
    }
    for (const bool middleOn : {true, false})
    {
        p.inputShapingOn[1] = middleOn ? 2006 : 0;
        p.outputShapingOn[1] = middleOn ? 2006 : 0;
        TypeParam io;
        io.setup(T(44100), &p);
        // copies of the prepared sections, run by hand
        auto inCopy = std::to_array(io.m_inputFilters);
        // Copied after setup() and before the first sample, so the copies start with the engine's
        // coefficients and state and then advance separately.
        auto outCopy = std::to_array(io.m_outputFilters);
        for (int n = 0; n < 200; ++n)
        {
            const T x = T(std::sin(0.3 * n) + 0.2 * std::cos(2.1 * n));
            T a = x;
            T b = x;
            for (int k = 0; k < 3; ++k)
            {
                // A section that is off is left out completely, so the third one receives the
                // first one's output.
                if (k == 1 && !middleOn)
                    continue;
                a = inCopy[k].runSecondOrderCarried(a, 0);
                b = outCopy[k].runSecondOrderCarried(b, 0);
            }
            ASSERT_EQ(io.shapeSample(x, 0), a) << middleOn << " " << n;
            ASSERT_EQ(io.shapeOutputSample(x, 0), b) << middleOn << " " << n;
        }
    }
}
