#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/circuit/qvxcPowerSupply.h"

namespace
{
template <typename T>
class PowerSupplyTest : public ::testing::Test
{
};
using Engines = ::testing::Types<qvxcPowerSupply<float, 0>, qvxcPowerSupply<double, 1>>;
TYPED_TEST_SUITE(PowerSupplyTest, Engines);

qvxcPowerSupplyParams templateRecord(int index)
{
    qvxcPowerSupplyParams p;
    std::memset(&p, 0, sizeof(p));
    qvxcPowerSupply<float, 0>::loadTemplate(index, &p);
    return p;
}

}

// Prepared, the supply is charged and at rest: silence leaves every tap where
// it is, so the stages it feeds see no swing before the first note, and a new
// preparation puts it back there whatever the load did.
TYPED_TEST(PowerSupplyTest, StartsChargedAndAtRest)
{
    using T = decltype(TypeParam::m_drainCoef);
    for (int index = 0; index < 6; ++index)
    {
        qvxcPowerSupplyParams p = templateRecord(index);
        TypeParam supply;
        supply.prepare(48000, &p);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(supply.m_taps[0][c], T(1)) << index;
        T start[4][2];
        std::memcpy(start, supply.m_taps, sizeof(start));
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR(double(start[k][0]), 1.0, sizeof(T) == 4 ? 1e-4 : 1e-9) << index << " tap " << k;
        double drift = 0;
        for (int n = 0; n < 96000; ++n)
            for (int c = 0; c < 2; ++c)
            {
                for (int k = 0; k < 4; ++k)
                    drift = std::max(drift, std::fabs(double(supply.getTap(k, c)) - double(start[k][c])));
                supply.drawCurrent(T(0), c);
            }
        EXPECT_LT(drift, sizeof(T) == 4 ? 1e-6 : 1e-12) << "template " << index;

        for (int n = 0; n < 20000; ++n)
        {
            for (int k = 0; k < 4; ++k)
                supply.getTap(k, 0);
            supply.drawCurrent(T(n % 2 ? 40 : -40), 0);
        }
        if (index != 0)
        {
            EXPECT_LT(supply.getTap(0, 0), T(0.99)) << "a heavy load sags the supply";
        }
        supply.prepare(48000, &p);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(supply.m_taps[k][0], start[k][0]) << index << " tap " << k;
    }
}

TYPED_TEST(PowerSupplyTest, TemplatesAndUnknownIndices)
{
    qvxcPowerSupplyParams p = templateRecord(3);
    EXPECT_EQ(p.templateIndex, 3);
    EXPECT_FLOAT_EQ(p.drain, 0.04f);
    EXPECT_FLOAT_EQ(p.chargeSpeed, 0.0008f);
    EXPECT_FLOAT_EQ(p.filterTapCapacitorUf, 15.0f);
    EXPECT_EQ(p.influenceSet, 2006);
    EXPECT_FLOAT_EQ(p.influence, 0.1f);
    EXPECT_EQ(p.reserved4, 0);

    p.filterTapCapacitorUf = 3.0f;
    p.influence = 0.7f;
    for (int index : {7, -1})
    {
        TypeParam::loadTemplate(index, &p);
        EXPECT_EQ(p.templateIndex, index);
        EXPECT_FLOAT_EQ(p.drain, 0.04f); // kept
        EXPECT_FLOAT_EQ(p.chargeSpeed, 0.0008f);
        EXPECT_FLOAT_EQ(p.filterTapCapacitorUf, 15.0f);
        EXPECT_FLOAT_EQ(p.influence, 0.1f);
    }
}

TYPED_TEST(PowerSupplyTest, SagFactorAndInfluence)
{
    struct Case
    {
        int templateIndex;
        int32_t influenceSet;
        float influence;
        float sag, influenceOut;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0, 2006, 0.3f, 1.0f, 0.0f},  {1, 0, 0.3f, 0.75f, 0.25f},  {1, 2006, 0.5f, 0.75f, 0.5f},
        {2, 2006, inf, 0.75f, 0.5f},  {4, 2006, 0.1f, 0.95f, 0.1f}, {5, 2006, 1e-40f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        qvxcPowerSupplyParams p = templateRecord(c.templateIndex);
        p.influenceSet = c.influenceSet;
        p.influence = c.influence;
        TypeParam supply;
        supply.prepare(44100, &p);
        EXPECT_FLOAT_EQ(supply.getSaggedSupplyFactor(), c.sag) << c.templateIndex;
        EXPECT_FLOAT_EQ(supply.getInfluence(), c.influenceOut) << c.templateIndex;
    }
}

TYPED_TEST(PowerSupplyTest, SmallCapacitorIsCorrectedInTheCallersRecord)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float capacitor : {0.5f, 0.0f, -2.0f, nan})
    {
        qvxcPowerSupplyParams p = templateRecord(1);
        p.filterTapCapacitorUf = capacitor;
        TypeParam supply;
        supply.prepare(44100, &p);
        EXPECT_FLOAT_EQ(p.filterTapCapacitorUf, 15.0f);
        EXPECT_TRUE(std::memcmp(&supply.m_params.filterTapCapacitorUf, &capacitor, 4) == 0); // the copy keeps it
        EXPECT_NEAR(double(supply.m_tapFilters[1].m_frequency), 1.0 / (15e-6 * 62831.8515625), 1e-4);
        EXPECT_NEAR(double(supply.m_tapFilters[1].m_frequency), 1.06, 0.005);
    }
}

// The ideal supply jumps to full on the first sample; taps 1 to 3 then follow
// through one, two and three RC sections of 10 kOhm and 15 uF, whose step
// responses are 1 - e^-x, 1 - (1 + x) e^-x and 1 - (1 + x + x^2/2) e^-x with
// x = t / RC.
TYPED_TEST(PowerSupplyTest, TapsFollowTheRcChain)
{
    using T = decltype(TypeParam::m_drainCoef);
    qvxcPowerSupplyParams p = templateRecord(0);
    TypeParam supply;
    const double rate = 44100;
    supply.prepare(rate, &p);
    supply.empty();
    const double rc = 10000.0 * 15e-6;
    double worst[4] = {};
    for (int n = 0; n < int(rate); ++n)
    {
        T taps[4];
        for (int k = 0; k < 4; ++k)
            taps[k] = supply.getTap(k, 0);
        supply.drawCurrent(T(0.8), 0);
        if (n == 0)
        {
            EXPECT_EQ(taps[0], T(0)); // the stages of the first sample see the empty supply
            continue;
        }
        EXPECT_EQ(taps[0], T(1));
        // the level became 1 after sample 0; tap k has seen it for n samples
        const double x = n / rate / rc;
        const double e = std::exp(-x);
        const double expected[4] = {1.0, 1.0 - e, 1.0 - (1.0 + x) * e, 1.0 - (1.0 + x + x * x / 2.0) * e};
        for (int k = 1; k < 4; ++k)
            worst[k] = std::max(worst[k], std::fabs(double(taps[k]) - expected[k]));
    }
    for (int k = 1; k < 4; ++k)
        EXPECT_LT(worst[k], 2e-3) << k; // one sample in 6600 per section, plus the filter's zero
    EXPECT_EQ(supply.getLevel(), T(1));
    EXPECT_FLOAT_EQ(supply.getSaggedSupplyFactor(), 1.0f);
}

// Template 1 charges from empty as 1 - (1 - c)^n; a constant load then pulls
// the level down towards the balance of drain and charge,
// L* = c / (1 - (1 - j d)(1 - c)), and removing it lets the level climb back
// as 1 - (1 - L0)(1 - c)^n.
TYPED_TEST(PowerSupplyTest, SagAndRecoveryFollowTheHandComputedSteps)
{
    using T = decltype(TypeParam::m_drainCoef);
    qvxcPowerSupplyParams p = templateRecord(1);
    TypeParam supply;
    const double rate = 44100;
    supply.prepare(rate, &p);
    const double c = double(0.0002f), d = double(0.025f) * c;
    supply.empty();

    for (int n = 1; n <= 20000; ++n)
    {
        supply.drawCurrent(T(0), 1);
        if (n % 2500 == 0)
        {
            EXPECT_NEAR(double(supply.getTap(0, 1)), 1.0 - std::pow(1.0 - c, n), 1e-5) << n;
        }
    }
    for (int n = 0; n < 200000; ++n)
        supply.drawCurrent(T(0), 1);
    // full, up to the step that a float level near 1 can still take
    EXPECT_NEAR(double(supply.getTap(0, 1)), 1.0, sizeof(T) == 4 ? 2e-4 : 1e-9);

    // A load of 40 in sample units: once the load filters have settled (50 ms)
    // the level falls geometrically towards the balance.
    const double j = 40.0;
    const double rho = (1.0 - j * d) * (1.0 - c);
    const double balance = c / (1.0 - rho);
    EXPECT_NEAR(balance, 0.5, 1e-3);
    for (int n = 0; n < 2205; ++n)
        supply.drawCurrent(T(n % 2 ? 40 : -40), 1);
    const double start = double(supply.getTap(0, 1));
    EXPECT_LT(start, 0.9);
    for (int n = 1; n <= 30000; ++n)
    {
        supply.drawCurrent(T(n % 2 ? 40 : -40), 1);
        if (n % 5000 == 0)
        {
            const double expected = balance + (start - balance) * std::pow(rho, n);
            EXPECT_NEAR(double(supply.getTap(0, 1)), expected, 2e-3 * expected) << n;
        }
    }
    EXPECT_NEAR(double(supply.getTap(0, 1)), balance, 1e-3);

    // Recovery once the load is gone (the load filters empty within 100 ms).
    for (int n = 0; n < 4410; ++n)
        supply.drawCurrent(T(0), 1);
    const double low = double(supply.getTap(0, 1));
    for (int n = 1; n <= 20000; ++n)
    {
        supply.drawCurrent(T(0), 1);
        if (n % 5000 == 0)
        {
            EXPECT_NEAR(double(supply.getTap(0, 1)), 1.0 - (1.0 - low) * std::pow(1.0 - c, n), 1e-4) << n;
        }
    }
    // channel 0 never saw a sample
    EXPECT_EQ(supply.getLevel(), T(0));
}

TYPED_TEST(PowerSupplyTest, TapOrderAndRepreparation)
{
    using T = decltype(TypeParam::m_drainCoef);
    qvxcPowerSupplyParams p = templateRecord(3);
    TypeParam a, b;
    a.prepare(44100, &p);
    b.prepare(44100, &p);
    a.empty();
    b.empty();
    for (int n = 0; n < 1000; ++n)
    {
        // a: taps in order; b: tap 2 before tap 1, so tap 2 follows last
        // sample's tap 1
        const T a1 = a.getTap(1, 0);
        // the sections run on the sag, and the level is what the sag leaves
        auto tap2 = b.m_tapFilters[2];
        const T expected2 = tap2.runFirstOrderCarried(b.m_sags[1][0], 0);
        EXPECT_EQ(b.getSagTap(2, 0), expected2);
        EXPECT_EQ(b.m_taps[2][0], T(1) - expected2);
        EXPECT_EQ(b.getTap(1, 0), a1);
        a.getTap(2, 0);
        const T level = a.m_taps[0][0];
        EXPECT_EQ(a.getTap(0, 0), level); // tap 0 changes nothing
        EXPECT_EQ(a.m_taps[0][0], level);
        a.drawCurrent(T(0.3), 0);
        b.drawCurrent(T(0.3), 0);
    }
    EXPECT_GT(a.getTap(3, 0), T(0));
    a.prepare(44100, &p);
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(double(a.m_taps[k][c]), 1.0, sizeof(T) == 4 ? 1e-4 : 1e-9);
}

TYPED_TEST(PowerSupplyTest, LevelStaysInRangeWhateverTheRecordAndLoad)
{
    using T = decltype(TypeParam::m_drainCoef);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {-5.0f, 1e30f, 3e38f, -3e38f, inf, nan, 1e-41f};
    const T loads[] = {T(0), T(1e30), T(-7), std::numeric_limits<T>::infinity(), std::numeric_limits<T>::quiet_NaN()};
    for (float v : odd)
        for (int field = 0; field < 3; ++field)
        {
            qvxcPowerSupplyParams p = templateRecord(2);
            (field == 0 ? p.drain : field == 1 ? p.chargeSpeed : p.influence) = v;
            TypeParam supply;
            supply.prepare(100, &p);
            EXPECT_TRUE(std::isfinite(supply.getSaggedSupplyFactor()));
            for (int n = 0; n < 200; ++n)
            {
                supply.drawCurrent(loads[n % 5], 0);
                for (int k = 0; k < 4; ++k)
                {
                    const T tap = supply.getTap(k, 0);
                    ASSERT_TRUE(tap >= T(0) && tap <= T(1)) << v << " " << field << " " << k;
                }
            }
        }
}

// Recovering from a short load, the sag of the last tap shrinks smoothly
// down to a millionth: every sample a new value, however small the sag, where
// a level near 1 would step by its type's resolution and stand still
// between steps. The level taps stay 1 - sag.
TYPED_TEST(PowerSupplyTest, SagKeepsItsResolutionNearFullCharge)
{
    using T = decltype(TypeParam::m_drainCoef);
    qvxcPowerSupplyParams p = templateRecord(1);
    TypeParam supply;
    supply.prepare(48000, &p);
    T peak = 0, previous = 0;
    int unchanged = 0, recovering = 0;
    for (int n = 0; n < 48000 * 20; ++n)
    {
        supply.getSagTap(1, 0);
        supply.getSagTap(2, 0);
        const T sag = supply.getSagTap(3, 0);
        ASSERT_EQ(supply.m_taps[3][0], T(1) - sag);
        supply.drawCurrent(n < 4800 ? T(0.5) : T(0), 0);
        peak = std::max(peak, sag);
        if (sag < peak && sag > T(1e-6) * peak)
        {
            ++recovering;
            unchanged += sag == previous;
        }
        previous = sag;
    }
    EXPECT_GT(peak, T(1e-4));
    EXPECT_GT(recovering, 48000);
    EXPECT_EQ(unchanged, 0);
}
