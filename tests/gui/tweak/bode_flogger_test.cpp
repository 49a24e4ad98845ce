// The Bode sweep recorder: the generator's warm-up and first sweep samples
// against the sweep's closed form, the amplitude adapting to the probes after
// each sweep, and the steps that must do nothing.
#include "dsp/measure/qvxBodeFlogger.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Flogger = qvxBodeFlogger<double, 1>;

// One whole cycle (warm-up and sweep) of the generator, with a probe that
// records probeValue(k) at sweep sample k when given.
template <typename P>
void cycle(Flogger& f, P probeValue, bool withProbe)
{
    for (int i = 0; i < 8192 + f.m_points; ++i) {
        double g = 0;
        f.probe(&g, true, -1, nullptr);
        if (withProbe) {
            double p = probeValue(i - 8192);
            f.probe(&p, true, 7, "probe");
        }
    }
}

TEST(BodeFlogger, GeneratorStartsSilentThenSweepsFromOneHertz)
{
    Flogger f;
    std::vector<double> out;
    for (int i = 0; i < 8192 + 3; ++i) {
        double g = 123.0;
        f.probe(&g, true, -1, nullptr);
        out.push_back(g);
    }
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ(out[size_t(i)], 0.0) << i;
    EXPECT_EQ(out[8192], 0.0);
    EXPECT_DOUBLE_EQ(out[8193], 0.001 * std::sin(6.283 / 44100));
    const double w1 = 6.283 / 44100 * std::pow(22050.0, 1.0 / 32768);
    EXPECT_DOUBLE_EQ(out[8194], 0.001 * std::sin(6.283 / 44100 + w1));
    ASSERT_EQ(f.m_curves.size(), 1u);
    EXPECT_EQ(f.m_curves[0]->id, -1);
    EXPECT_EQ(f.m_curves[0]->position, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f.m_curves[0]->samples.data) % 32, 0u);
}

TEST(BodeFlogger, AmplitudeFollowsTheLargestProbeSwing)
{
    // Alone, the generator moves halfway to 1 after each sweep.
    Flogger alone;
    cycle(alone, [](int) { return 0.0; }, false);
    EXPECT_DOUBLE_EQ(alone.m_amplitude, 0.5005);
    cycle(alone, [](int) { return 0.0; }, false);
    EXPECT_DOUBLE_EQ(alone.m_amplitude, 0.75025);
    EXPECT_EQ(alone.m_curves[0]->sweeps, 2);
    EXPECT_EQ(alone.m_omega, 6.283 / 44100);

    // A probe (mean 0) 0.002 above its mean: target 5, halfway up; then 0.05 above:
    // target 0.2, taken at once.
    Flogger f;
    cycle(f, [](int k) { return k == 100 ? 0.002 : k == 101 ? -0.002 : 0.0; }, true);
    EXPECT_NEAR(f.m_amplitude, 2.5005, 1e-6);
    cycle(f, [](int k) { return k == 100 ? 0.05 : k == 101 ? -0.05 : 0.0; }, true);
    EXPECT_NEAR(f.m_amplitude, 0.2, 1e-6);
    ASSERT_EQ(f.m_curves.size(), 2u);
    EXPECT_EQ(f.m_curves[1]->label, "probe");
    EXPECT_EQ(f.m_curves[1]->lastSweep.data[100], 0.05);
}

TEST(BodeFlogger, InactiveStepsAndLateProbes)
{
    Flogger f;
    double s = 3.0;
    f.probe(&s, false, -1, nullptr);
    EXPECT_EQ(s, 3.0);
    EXPECT_TRUE(f.m_curves.empty());
    for (int i = 0; i < 9000; ++i) {
        double g = 0;
        f.probe(&g, true, -1, nullptr);
    }
    double p = 1.0;
    f.probe(&p, true, 4, nullptr);
    EXPECT_EQ(f.m_curves[1]->position, -8191) << "a late probe starts its own warm-up";
    EXPECT_EQ(f.m_curves[1]->label, "");
}

TEST(AlignedDoubles, ResizeReleasesWhatItOwned)
{
    qvxAlignedDoubles a;
    a.resize(10);
    ASSERT_NE(a.data, nullptr);
    a.data[9] = 4.0;
    a.resize(1000);
    EXPECT_EQ(a.count, 1000);
    EXPECT_EQ(a.data[999], 0.0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % 32, 0u);
}

}  // namespace
