// Each generic preamp's own record, laws and circuit, measured against the
// tables and closed forms they come from.
#include <gtest/gtest.h>

#include <cmath>

#include "CorvaneTrion/modules/preamps/pre_01.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"
#include "tests/support/qvxPreampBench.h"

using namespace qvxModuleHarness;
using namespace qvxPreampBench;

namespace {

template <typename E>
class PreampKinds : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    template <template <typename, int> class M>
    std::pair<typename Bench<T, Q>::Owned, M<T, Q>*> make(const char* kind)
    {
        auto m = bench.create(kind);
        EXPECT_TRUE(m) << kind;
        auto* typed = as<M, T, Q>(m);
        EXPECT_TRUE(typed) << kind;
        bench.setRate(48000.0f);
        return {std::move(m), typed};
    }
    double rate() { return bench.internalRate(); }
};
TYPED_TEST_SUITE(PreampKinds, Engines);

qvxcTubeParams loaded(int type)
{
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(type, &p);
    return p;
}

// A generic filter's settings words at `at`.
void putFilter(Image& im, size_t at, float hz, float bandDb, float q, float outDb, int32_t type)
{
    im.putFloat(at, hz).putFloat(at + 4, bandDb).putFloat(at + 8, q).putFloat(at + 12, outDb).putInt(at + 16, type);
}

void putTonestack(Image& im, size_t at, float b, float m, float t, float fourth, int32_t model)
{
    im.putFloat(at, b).putFloat(at + 4, m).putFloat(at + 8, t).putFloat(at + 12, fourth).putInt(at + 16, model);
}

}  // namespace

// ---------------------------------------------------------------- pre_01

TYPED_TEST(PreampKinds, Pre01DefaultsAreTheTables)
{
    auto [m, p] = this->template make<pre_01>("pre_01");
    Image im(832);
    im.putFloat(0, 3.0f).putFloat(4, 0.0f);
    putFilter(im, 8, 1445.0f, 6.0f, 0.7f, 0.0f, 1);
    putFilter(im, 44, 1445.0f, -6.0f, 0.7f, 0.0f, 1);
    putTonestack(im, 80, 5.0f, 5.0f, 5.0f, 0.0f, 0);
    im.putRecord(228, loaded(1)).putRecord(408, loaded(1)).putRecord(588, loaded(1));
    struct Word {
        size_t at;
        float v1, v2, v3;
    } words[] = {{40, 175, 375, 375}, {80, 1, 5, 1},    {84, 1, 1, 1},    {88, 4, 1, 1},
                 {92, 25, 10, 1},     {96, 47, 67, 68}, {112, 68, 2, 2},  {116, -9, -8, 0}};
    for (const Word& w : words)
        im.putFloat(228 + w.at, w.v1).putFloat(408 + w.at, w.v2).putFloat(588 + w.at, w.v3);
    im.putInt(588 + 124, QVX_SWITCH_ON);
    EXPECT_EQ(firstDifference(this->bench.record(*m), im.bytes), -1);
    EXPECT_EQ(this->bench.getFloat(*m, 0), 3.0f);
    EXPECT_EQ(this->bench.getFloat(*m, 28), 0.0f);
    for (int32_t id : {1, 2, 3})
        EXPECT_EQ(this->bench.getFloat(*m, id), 5.0f);
}

TYPED_TEST(PreampKinds, Pre01LevelFollowsGainAndThePotCorners)
{
    using T = typename TestFixture::T;
    auto [m, p] = this->template make<pre_01>("pre_01");
    this->bench.prepare(*m);
    EXPECT_NEAR(double(p->m_outputGain), 0.017537, 2e-6);   // exp(-35 / 8.656)
    this->bench.setFloat(*m, 0, 0.0f);
    this->bench.setFloat(*m, 28, 32.0f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-6);
    this->bench.setFloat(*m, 0, 10.0f);
    EXPECT_NEAR(double(p->m_outputGain), std::exp(-10.0 / 8.656), 1e-6) << "gain re-sends the level";
    EXPECT_EQ(this->bench.getFloat(*m, 28), 32.0f);
    EXPECT_NEAR(double(p->m_gainPot.m_mix), 1.0, 1e-6);
    this->bench.setFloat(*m, 0, 0.0f);
    EXPECT_NEAR(double(p->m_gainPot.m_mix), 0.01, 1e-7) << "0.1^2 at the bottom, never silent";
    this->bench.setFloat(*m, 0, 0.0f);
    this->bench.setFloat(*m, 28, 1e30f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-6) << "a nonsense level is held at the stock maximum";
    this->bench.setFloat(*m, 28, 32.0f);
    this->bench.setFloat(*m, 0, -1e30f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-6) << "so is a nonsense gain inside the law";
    this->bench.setFloat(*m, 28, qvxSilenceDb);
    EXPECT_EQ(p->m_outputGain, T(0));
}
