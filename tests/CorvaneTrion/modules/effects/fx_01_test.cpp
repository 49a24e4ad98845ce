// The three-band parametric equaliser: its record, the band switches and
// types, and each band's response against the Audio EQ Cookbook.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/effects/eq8.h"
#include "CorvaneTrion/modules/effects/fx_01.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::pluck;
using effectTestSupport::cookbook;
using effectTestSupport::dft;
using namespace fx_01Ids;

namespace {

// Drives the three-band equaliser in both engines, from its 196-byte record through its parameter
// ids to the rendered sound. A band's type has two numberings here: the record and the getter keep
// the number that was set, while the filter holds its own code, so 2 becomes 8 and 3 becomes 9.
// The tests therefore look at both sides, the stored setting and the band's field. The sound is
// held against the cookbook's formulas, and against other renders of identically set modules.
constexpr char kKind[] = "fx_01";
template <typename E>
class Fx01 : public effectTestSupport::EqualiserTest<fx_01, kKind, E> {};
TYPED_TEST_SUITE(Fx01, Engines);

// Lays the default settings over the given image. Bytes it does not write, which are the last 16
// of each filter record and the 64 from offset 132 to the end, keep what the caller put there, so
// the same function serves a new module and one reset after a load.
Image defaults(Image image = Image(196))
{
    // Only the frequency differs between the bands; the first sits at 600 Hz.
    const float hz[3] = {600.0f, 1000.0f, 1000.0f};
    for (size_t k = 0; k < 3; ++k) {
        // Three enable words at 0, 4 and 8, then three order words at 12, 16 and 20; the filter
        // records follow from 24, 36 bytes apart.
        image.putInt(4 * k, 0).putInt(12 + 4 * k, 2006);
        const size_t at = 24 + 36 * k;
        image.putFloat(at, hz[k]).putFloat(at + 4, 0.0f).putFloat(at + 8, 0.7f).putFloat(at + 12, 0.0f);
        image.putInt(at + 16, 1);
    }
    return image;
}

}  // namespace

TYPED_TEST(Fx01, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 196);
    EXPECT_EQ(this->module->getCategory(), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults().bytes), -1);

    Image program(196);
    for (size_t at = 0; at < 196; ++at)
        program.bytes[at] = uint8_t(at * 7 + 3);
    // Offset 20 is the order word of band 3, and 60 is 24 + 36, the start of band 2's filter
    // record, with its type 16 bytes further on.
    program = defaults(program).putInt(0, 2006).putInt(4, 1).putInt(20, 0).putFloat(60, 250.0f).putInt(60 + 16, 2);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepare();
    // The record must give back type 2 as loaded, although the filter holds 8 for it by now.
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    EXPECT_TRUE(this->bench.getBool(*this->module, kBand1.enable));
    EXPECT_FALSE(this->bench.getBool(*this->module, kBand2.enable));   // the word holds 1, not 2006
    EXPECT_FALSE(this->bench.getBool(*this->module, kBand3.order));
    int32_t type = 0;
    EXPECT_TRUE(this->module->getParameterInt(kBand2.type, &type));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(this->eq().m_band[1].m_type, 8);

    this->module->resetPreset();
    // The expected image starts from the loaded program, so a reset that cleared the whole record
    // would fail.
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults(program).bytes), -1);

    Bench<double, 1> doubles;
    auto d = doubles.create("fx_01");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
    // The double engine has to translate the type on loading too, which the record's bytes alone
    // would not show.
    EXPECT_EQ((dynamic_cast<fx_01<double, 1>*>(d.get())->m_band[1].m_type), 8);
}

// Works on the last band, so a wrong index into the switches, the filters or the record's words
// shows.
TYPED_TEST(Fx01, SwitchesAndTypesReachTheBands)
{
    this->prepare();
    auto& eq = this->eq();
    EXPECT_TRUE(this->bench.setBool(*this->module, kBand3.enable, true));
    EXPECT_TRUE(eq.m_bandOn[2]);
    EXPECT_EQ(eq.state().bandOn[2], 2006);
    EXPECT_TRUE(this->bench.setBool(*this->module, kBand3.order, false));
    EXPECT_FALSE(eq.m_secondOrder[2]);
    EXPECT_EQ(eq.state().secondOrder[2], 0);
    // Each pair is the number set and the code the filter must hold. Only 2 and 3 are translated
    // here; 99, which names no section, passes through unchanged and is neither refused nor
    // clamped.
    for (auto [type, code] : {std::pair{1, 1}, {2, 8}, {3, 9}, {4, 4}, {6, 6}, {7, 7}, {99, 99}}) {
        EXPECT_TRUE(this->module->setParameterInt(kBand3.type, type));
        EXPECT_EQ(eq.m_band[2].m_type, code);
        int32_t stored = 0;
        this->module->getParameterInt(kBand3.type, &stored);
        EXPECT_EQ(stored, type);
    }
    this->bench.setFloat(*this->module, kBand3.freq, 3000.0f);
    this->bench.setFloat(*this->module, kBand3.db, -4.5f);
    this->bench.setFloat(*this->module, kBand3.q, 2.0f);
    EXPECT_NEAR(double(eq.m_band[2].m_frequency), 3000.0, 1e-3);
    EXPECT_NEAR(double(eq.m_band[2].m_bandGainDb), -4.5, 1e-6);
    EXPECT_NEAR(double(eq.m_band[2].m_q), 2.0, 1e-6);
    // A NaN is not kept: the Q reads back as 0.5, not the default 0.7.
    this->bench.setFloat(*this->module, kBand1.q, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(this->bench.getFloat(*this->module, kBand1.q), 0.5f);
    // ids beside the bands' rows, eq8's fourth band, and one far off
    for (int32_t id : {0, kBand1.freq - 1, kBand2.type + 1, kBand1.enable - 1, kBand3.type + 1,
                       eq8Ids::kBand4.enable, 999}) {
        // Preset to true, so an id that is not the module's own must make the getter clear it.
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(Fx01, AllBandsOffIsBitExactAndBandOneAtItsDefaultsIsFlat)
{
    this->prepare();
    // Samples the float engine holds exactly, so its conversion changes none.
    std::vector<double> x = pluck(4096, 48000, 0.8);
    for (double& v : x)
        v = double(float(v));
    x[7] = double(1e-30f);
    x[8] = -0.0;
    // Exact equality: a band that is off must not touch the samples, not even by rounding.
    EXPECT_EQ(this->bench.render(*this->module, x, 256), x);
    // Band 1 is a peak of 0 dB, so A = 10^(0 / 40) = 1 and the section's numerator equals its
    // denominator. What remains is rounding, hence a tolerance in place of equality.
    this->bench.setBool(*this->module, kBand1.enable, true);
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 5e-6) << i;   // the float recursion's rounding, -106 dB
}

TYPED_TEST(Fx01, EachBandIsTheCookbooksSection)
{
    // Bands 1 and 3 stay off, so the measured response is band 2's alone, in the second order that
    // is its default.
    this->expectCookbookSections([this](auto& fresh, int type, float hz, float dB, float q) {
        this->bench.setBool(fresh, kBand2.enable, true);
        fresh.setParameterInt(kBand2.type, type);
        this->bench.setFloat(fresh, kBand2.freq, hz);
        this->bench.setFloat(fresh, kBand2.db, dB);
        this->bench.setFloat(fresh, kBand2.q, q);
    });
}

// The block size and a second channel may not alter even the last bit of a sample, so the vectors
// are compared with ==.
TYPED_TEST(Fx01, BlocksAndChannelsDoNotChangeASample)
{
    const std::vector<double> x = pluck(9000, 48000, 0.5);
    const std::vector<double> z = pluck(9000, 30000, 0.2);
    // Used for every module in this test, so two renders can differ only by block size, channel or
    // input.
    auto setUp = [this](auto& m) {
        this->bench.setRate(48000);
        this->bench.prepare(m);
        for (int32_t id : {kBand1.enable, kBand2.enable, kBand3.enable})
            this->bench.setBool(m, id, true);
        this->bench.setBool(m, kBand2.order, false);
        // Type 2 is one of the translated types, so the filter runs its code 8 here.
        m.setParameterInt(kBand1.type, 2);
        this->bench.setFloat(m, kBand1.db, 6.0f);
        this->bench.setFloat(m, kBand3.db, -8.0f);
    };
    std::vector<double> reference;
    for (int32_t block : {4096, 1, 7, 256}) {
        auto fresh = this->bench.create("fx_01");
        setUp(*fresh);
        const std::vector<double> y = this->bench.render(*fresh, x, block);
        EXPECT_TRUE(allFinite(y));
        // Only the first pass, with blocks of 4096, finds the reference empty and fills it.
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference) << block;
    }
    auto mono = this->bench.create("fx_01");
    setUp(*mono);
    const std::vector<double> zAlone = this->bench.render(*mono, z, 256);
    auto stereo = this->bench.create("fx_01");
    setUp(*stereo);
    // The stereo render writes its output over its inputs, so it gets copies; x is needed again
    // below.
    std::vector<double> left = x, right = z;
    this->bench.renderStereo(*stereo, left, right, 256);
    EXPECT_EQ(left, reference);
    EXPECT_EQ(right, zAlone);

    // Absurd settings stay finite.
    for (auto [id, v] : {std::pair{kBand1.freq, -1e30f}, {kBand1.db, 1e30f}, {kBand1.q, -1e30f}, {kBand2.freq, 1e30f},
                         {kBand2.db, -1e30f}}) {
        auto odd = this->bench.create("fx_01");
        setUp(*odd);
        // Set after setUp, so the extreme value lands on a band that is already on, in second
        // order for band 1 and first order for band 2.
        this->bench.setFloat(*odd, id, v);
        EXPECT_TRUE(allFinite(this->bench.render(*odd, x, 256))) << id << " = " << v;
    }
}
