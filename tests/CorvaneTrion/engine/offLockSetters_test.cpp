// Setters whose derivation is heavy (the Rostan's and Fernhold's spring
// switched off, the Jorx's noise control, speaker_01's two stress amounts,
// the noise gate's learn) derive off the engine lock and take the result
// over under it: what they leave is what the derivation in place leaves,
// sample for sample, and what they take is the staged result (the staged
// store holds what it replaced). Both engines. How long each setter holds
// the lock: setter_hold_bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/amps/amp_tolvikJorx.h"
#include "CorvaneTrion/modules/amps/amp_tolvikRostan.h"
#include "CorvaneTrion/modules/cabinets/speaker_01.h"
#include "CorvaneTrion/modules/dynamics/fx_noisegate.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "engine/core/qvxEngineLock.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

namespace {

// The spring and its stage in view, whichever member holds the spring.
template <typename Base, typename T, int Q>
class RostanSpring : public Base {
public:
    using Base::Base;
    Xi_fftconv<T, Q>*& spring() { return this->m_spring; }
    using Base::m_springStage;
};
template <typename Base, typename T, int Q>
class FernholdSpring : public Base {
public:
    using Base::Base;
    Xi_fftconv<T, Q>*& spring() { return this->m_pReverb; }
    using Base::m_springStage;
};
template <typename Base>
class JorxGate : public Base {
public:
    using Base::Base;
    using Base::m_noiseGate;
    using Base::m_stagedGate;
    using Base::m_bGateStaged;
};

template <typename E>
class OffLockSetters : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = qvxcModuleCore<T, Q>;

    OffLockSetters() { bench.setRate(48000.0f); }

    // Plucked strings with a little noise under them, the same every call.
    static std::vector<double> playing(size_t n, uint32_t seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> noise(-0.002, 0.002);
        std::vector<double> x(n);
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i % 12000) / 48000.0;
            x[i] = 0.4 * std::exp(-t * 9.0) * std::sin(6.283 * 110.0 * t) + noise(random);
        }
        return x;
    }

    // The same module twice: one set through its typed setter (which
    // derives off the lock), the other through setParameter under the lock
    // (which derives in place); both play the same before and after.
    template <typename M, typename Set, typename Plain>
    void sameAsInPlace(M& viaSetter, M& inPlace, Set set, Plain plain)
    {
        const std::vector<double> before = playing(6000, 1);
        EXPECT_EQ(bench.render(viaSetter, before, 64), bench.render(inPlace, before, 64));
        set(viaSetter);
        {
            qvxEngineLock lock(&bench.engine());
            plain(inPlace);
        }
        const std::vector<double> after = playing(24000, 2);
        EXPECT_EQ(bench.render(viaSetter, after, 64), bench.render(inPlace, after, 64));
    }

    template <typename M>
    std::unique_ptr<M> prepared()
    {
        auto m = std::make_unique<M>(&bench.engine());
        bench.prepare(*m);
        return m;
    }

    // The spring switched off after it played is traded for a clean one
    // made off the lock, which plays nothing afterwards from before.
    template <typename M>
    void springSwitchedOff(int32_t reverb)
    {
        auto m = prepared<M>();
        m->setParameterFloat(reverb, 7.0f);
        bench.render(*m, playing(12000, 3), 64);
        Xi_fftconv<T, Q>* played = m->spring();
        ASSERT_NE(played, nullptr);
        m->setParameterFloat(reverb, 0.0f);
        EXPECT_NE(m->spring(), played) << "the spring was cleared under the lock";
        EXPECT_EQ(m->m_springStage.held(), played) << "the spring it replaced waits in the stage";
        EXPECT_FALSE(m->spring()->m_enabled);
        // Off again: nothing to clear, nothing traded.
        Xi_fftconv<T, Q>* clean = m->spring();
        m->setParameterFloat(reverb, 0.0f);
        EXPECT_EQ(m->spring(), clean);

        // Switched on again it gives nothing of what it heard before (a
        // clear in place left some of it, up to about -55 dB), and then
        // plays what it hears.
        m->setParameterFloat(reverb, 7.0f);
        qvxEngineLock lock(&bench.engine());
        Xi_fftconv<T, Q>& spring = *m->spring();
        const int n = 3 << spring.m_order;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(spring.processSample(T(0), 0, 1), T(0)) << "sample " << i;
        double wet = 0.0;
        for (int i = 0; i < 2 * n; ++i)
            wet = std::max(wet, double(std::fabs(spring.processSample(i < 200 ? T(0.5) : T(0), 0, 1))));
        EXPECT_GT(wet, 1e-4);
    }

    template <typename M>
    void jorxNoiseControl(int32_t noiseControl)
    {
        auto m = prepared<M>();
        for (float v : {7.5f, 2.0f}) {
            qvxcDiodeGate<T, Q> inPlace = m->m_noiseGate;
            inPlace.setNoiseControl(v);
            m->setParameterFloat(noiseControl, v);
            EXPECT_FALSE(m->m_bGateStaged) << "the staged design was not taken";
            for (int k = 0; k < qvxcDiodeGate<T, Q>::kSteps; k += 37) {
                EXPECT_EQ(m->m_stagedGate.coefficients(k).b0, inPlace.coefficients(k).b0);
                EXPECT_EQ(m->m_noiseGate.coefficients(k).b0, inPlace.coefficients(k).b0);
                EXPECT_EQ(m->m_noiseGate.coefficients(k).a1, inPlace.coefficients(k).a1);
            }
        }
        auto a = prepared<M>(), b = prepared<M>();
        sameAsInPlace(
            *a, *b, [noiseControl](M& x) { x.setParameterFloat(noiseControl, 8.0f); },
            [noiseControl](M& x) { x.setParameter(noiseControl, 8.0f, 0, false); });
    }

    qvxModuleHarness::Bench<T, Q> bench;
};
TYPED_TEST_SUITE(OffLockSetters, Engines);

}  // namespace

TYPED_TEST(OffLockSetters, SpringSwitchedOffIsTradedForACleanOne)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    {
        SCOPED_TRACE("pre_tolvikRostan");
        this->template springSwitchedOff<RostanSpring<pre_tolvikRostan<T, Q>, T, Q>>(
            pre_tolvikRostanIds::kReverbAmount);
    }
    {
        SCOPED_TRACE("amp_tolvikRostan");
        this->template springSwitchedOff<RostanSpring<amp_tolvikRostan<T, Q>, T, Q>>(amp_tolvikRostanIds::kReverb);
    }
    {
        SCOPED_TRACE("pre_tolvikFernhold");
        this->template springSwitchedOff<FernholdSpring<pre_tolvikFernhold<T, Q>, T, Q>>(
            pre_tolvikFernholdIds::kReverbAmount);
    }
    {
        SCOPED_TRACE("amp_tolvikFernhold");
        this->template springSwitchedOff<FernholdSpring<amp_tolvikFernhold<T, Q>, T, Q>>(
            amp_tolvikFernholdIds::kReverb);
    }
}

TYPED_TEST(OffLockSetters, JorxNoiseControlTakesAGateDesignedOffTheLock)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    {
        SCOPED_TRACE("pre_tolvikJorx");
        this->template jorxNoiseControl<JorxGate<pre_tolvikJorx<T, Q>>>(pre_tolvikJorxIds::kNoiseGate);
    }
    {
        SCOPED_TRACE("amp_tolvikJorx");
        this->template jorxNoiseControl<JorxGate<amp_tolvikJorx<T, Q>>>(amp_tolvikJorxIds::kNoiseGate);
    }
}

TYPED_TEST(OffLockSetters, SpeakerStressAmountsTakeTablesFilledOffTheLock)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    using M = speaker_01<T, Q>;
    auto m = this->template prepared<M>();
    const T rate = T(m->getSampleRate());
    speaker_dist<T, Q>& dist = m->m_speakerModel.m_speakerDist;
    using speaker_01Ids::kStressTypeA;
    using speaker_01Ids::kStressTypeB;
    for (int id : {kStressTypeA, kStressTypeB}) {
        SCOPED_TRACE(id);
        typename speaker_dist<T, Q>::Table& table = id == kStressTypeA ? dist.m_logTable : dist.m_atanTable;
        const T* before = table.tables[0];
        m->setParameterFloat(id, 3.3f);
        EXPECT_FALSE(m->m_stressStaging.waiting) << "the staged table was not taken";
        typename speaker_dist<T, Q>::Table& traded =
            id == kStressTypeA ? m->m_stressStaging.stage.m_logTable : m->m_stressStaging.stage.m_atanTable;
        EXPECT_EQ(traded.tables[0], before) << "the table it replaced waits in the stage";
        // The same table a set-up in place fills.
        speaker_dist<T, Q> inPlace;
        const speaker_distParams amounts = m->state().distortion;
        if (id == kStressTypeA)
            inPlace.setLogStage(rate, &amounts);
        else
            inPlace.setAtanStage(rate, &amounts);
        const typename speaker_dist<T, Q>::Table& expected =
            id == kStressTypeA ? inPlace.m_logTable : inPlace.m_atanTable;
        EXPECT_EQ(std::memcmp(table.tables[0], expected.tables[0], sizeof(T) * speaker_dist<T, Q>::kTableSize), 0);
        EXPECT_EQ(table.slopeHigh, expected.slopeHigh);
        EXPECT_EQ(table.scale, expected.scale);
    }
    auto a = this->template prepared<M>(), b = this->template prepared<M>();
    this->sameAsInPlace(
        *a, *b,
        [](M& x) {
            x.setParameterFloat(kStressTypeA, 6.5f);
            x.setParameterFloat(kStressTypeB, 0.0f);
        },
        [](M& x) {
            x.setParameter(kStressTypeA, 6.5f, 0, false);
            x.setParameter(kStressTypeB, 0.0f, 0, false);
        });
}

TYPED_TEST(OffLockSetters, NoiseGateLearnTakesTablesDesignedOffTheLock)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    using M = fx_noisegate<T, Q>;
    auto m = this->template prepared<M>();
    // A range other than the full one learn ends on.
    m->setParameterFloat(fx_noisegateIds::kRange, 3.0f);
    this->bench.render(*m, this->playing(12000, 4), 64);
    m->setParameterBool(fx_noisegateIds::kLearn, true);
    EXPECT_FALSE(m->m_bStaged) << "the staged tables were not taken";
    EXPECT_EQ(m->state().range, 10.0f);
    EXPECT_EQ(std::memcmp(m->m_staged.get(), m->m_table, sizeof m->m_table), 0)
        << "learn designed its tables under the lock";
    const std::vector<T> learnt(&m->m_table[0][0][0], &m->m_table[0][0][0] + sizeof m->m_table / sizeof(T));
    {
        qvxEngineLock lock(&this->bench.engine());
        m->updateGateTables(-1);
    }
    EXPECT_TRUE(std::equal(learnt.begin(), learnt.end(), &m->m_table[0][0][0]));

    auto a = this->template prepared<M>(), b = this->template prepared<M>();
    a->setParameterFloat(fx_noisegateIds::kRange, 2.0f);
    b->setParameterFloat(fx_noisegateIds::kRange, 2.0f);
    this->sameAsInPlace(
        *a, *b, [](M& x) { x.setParameterBool(fx_noisegateIds::kLearn, true); },
        [](M& x) { x.setParameter(fx_noisegateIds::kLearn, 0.0f, 0, true); });
}
