// The eight-band parametric equaliser: its record, the band switches, and
// each band's response against the Audio EQ Cookbook.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/effects/eq8.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::pluck;
using effectTestSupport::cookbook;
using effectTestSupport::dft;
using namespace eq8Ids;

namespace {

// Drives the eight-band equaliser in both engines and checks it from three sides: the bytes of its
// 376-byte record, the filter fields behind each parameter id, and the rendered sound. Settings go
// in through a loaded record or the setters, and are read back from the record, the getters, the
// bands' own fields or the output. Renders that must match exactly each get a fresh module with
// the same settings, because a filter's history would carry over from an earlier render.
constexpr char kKind[] = "eq8";
// The kind's name is a constexpr array at namespace scope because it is a template argument, which
// a string literal cannot be.
template <typename E>
class Eq8 : public effectTestSupport::EqualiserTest<eq8, kKind, E> {};
TYPED_TEST_SUITE(Eq8, Engines);

// Writes the settings over the image it is given and leaves the other bytes alone: the last 16 of
// each 36-byte filter record and the 24 after the eighth, from 352 on. Called with nothing it
// gives a new module's record; called with a filled program, what a reset must leave.
Image defaults(Image image = Image(376))
{
    for (size_t k = 0; k < 8; ++k) {
        // Band off, second order on: 2006 is the word that counts as on. The enable words fill
        // bytes 0 to 31, the order words 32 to 63.
        image.putInt(4 * k, 0).putInt(32 + 4 * k, 2006);
        const size_t at = 64 + 36 * k;
        image.putFloat(at, 1000.0f).putFloat(at + 4, 0.0f).putFloat(at + 8, 0.7f).putFloat(at + 12, 0.0f);
        image.putInt(at + 16, 1);
    }
    return image;
}

}  // namespace

TYPED_TEST(Eq8, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 376);
    EXPECT_EQ(this->module->getCategory(), 1);
    // firstDifference gives -1 when the two images agree.
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults().bytes), -1);

    Image program(376);
    // The multiplier is odd, so no value repeats within 256 bytes and a byte that is lost, moved
    // or zeroed shows.
    for (size_t at = 0; at < 376; ++at)
        program.bytes[at] = uint8_t(at * 7 + 3);
    // Offset 60 is 32 + 4 * 7, the order word of band 8; 64 + 36 is the frequency of band 2.
    program = defaults(program).putInt(0, 2006).putInt(4, 1).putInt(60, 0).putFloat(64 + 36, 250.0f);
    program.putInt(64 + 36 + 16, 8).putFloat(64 + 12, -6.0f);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepare();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    EXPECT_TRUE(this->bench.getBool(*this->module, kBand1.enable));
    EXPECT_FALSE(this->bench.getBool(*this->module, kBand2.enable));   // the word holds 1, not 2006
    EXPECT_FALSE(this->bench.getBool(*this->module, kBand8.order));
    EXPECT_EQ(this->eq().m_band[1].m_type, 8);
    // exp(-6 / 8.656) is about 0.5: the record's fourth float is in decibels, and the filter holds
    // it as a factor.
    EXPECT_NEAR(double(this->eq().m_band[0].m_gain), std::exp(-6.0 / 8.656), 1e-6);   // only from a record

    this->module->resetPreset();
    // Compared with defaults(program), not defaults(), so the reset must also keep the bytes that
    // are no settings.
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults(program).bytes), -1);

    Bench<double, 1> doubles;
    auto d = doubles.create("eq8");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
}

TYPED_TEST(Eq8, IdsReachTheFilterOfTheirBand)
{
    this->prepare();
    auto& eq = this->eq();
    for (int band = 0; band < 8; ++band) {
        const Band& ids = kBands[band];
        SCOPED_TRACE(band);
        EXPECT_TRUE(this->bench.setBool(*this->module, ids.enable, true));
        EXPECT_TRUE(eq.m_bandOn[band]);
        EXPECT_TRUE(this->bench.setBool(*this->module, ids.order, false));
        EXPECT_FALSE(eq.m_secondOrder[band]);
        EXPECT_EQ(eq.state().secondOrder[band], 0);
        // A different frequency for each band, 200 Hz for the first up to 900 Hz for the last, so
        // an id that reaches another band's filter fails.
        EXPECT_TRUE(this->bench.setFloat(*this->module, ids.freq, 200.0f + 100.0f * float(band)));
        EXPECT_TRUE(this->bench.setFloat(*this->module, ids.db, -3.0f));
        EXPECT_TRUE(this->bench.setFloat(*this->module, ids.q, 1.5f));
        EXPECT_TRUE(this->module->setParameterInt(ids.type, 6));
        EXPECT_NEAR(double(eq.m_band[band].m_frequency), 200.0 + 100.0 * band, 1e-3);
        EXPECT_NEAR(double(eq.m_band[band].m_bandGainDb), -3.0, 1e-6);
        EXPECT_NEAR(double(eq.m_band[band].m_q), 1.5, 1e-6);
        EXPECT_EQ(eq.m_band[band].m_type, 6);
    }
    this->module->setParameterInt(kBand8.type, 0);
    int32_t type = -1;
    this->module->getParameterInt(kBand8.type, &type);
    EXPECT_EQ(type, 0);
    // An infinite Q reads back as 0.5, which is neither the default 0.7 nor the 1.5 set above.
    this->bench.setFloat(*this->module, kBand1.q, std::numeric_limits<float>::infinity());
    EXPECT_EQ(this->bench.getFloat(*this->module, kBand1.q), 0.5f);
    // ids beside the bands' rows, and far from them
    for (int32_t id : {0, kBand2.type + 1, kBand1.enable - 1, kBand3.type + 1, kBand1.order - 1, kBand8.order + 1,
                       999}) {
        // Starts as true, so the refusal has to come from the getter.
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(Eq8, AllBandsOffIsBitExactAndFlatBandsPassTheLevel)
{
    this->prepare();
    // Samples the float engine holds exactly, so its conversion changes none.
    std::vector<double> x = pluck(4096, 48000, 0.8);
    for (double& v : x)
        v = double(float(v));
    // Tiny but still a normal float, so a path that flushed small values to zero would fail the
    // exact comparison.
    x[7] = double(1e-30f);
    x[8] = -0.0;
    EXPECT_EQ(this->bench.render(*this->module, x, 256), x);
    // A default band is flat; a peak, notch or band pass in its first-order
    // section passes the signal as it is.
    this->bench.setBool(*this->module, kBand1.enable, true);
    // In second order the 12 dB peak and the notch would plainly change the pluck, so the near
    // equality below also shows that the order switch took effect.
    for (auto [ids, type] : {std::pair{kBand4, 1}, {kBand5, 6}, {kBand6, 7}}) {
        this->bench.setBool(*this->module, ids.enable, true);
        this->bench.setBool(*this->module, ids.order, false);
        this->module->setParameterInt(ids.type, type);
        this->bench.setFloat(*this->module, ids.db, 12.0f);
    }
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 5e-6) << i;   // the float recursion's rounding, -106 dB
}

TYPED_TEST(Eq8, EachBandIsTheCookbooksSection)
{
    // band 6, with band 2 on and flat in front of it
    this->expectCookbookSections([this](auto& fresh, int type, float hz, float dB, float q) {
        // Band 2 keeps its 0 dB peak, where A = 1 makes numerator and denominator equal, so the
        // cascade must still measure as band 6 alone. The order words stay at their default,
        // second order.
        this->bench.setBool(fresh, kBand2.enable, true);
        this->bench.setBool(fresh, kBand6.enable, true);
        fresh.setParameterInt(kBand6.type, type);
        this->bench.setFloat(fresh, kBand6.freq, hz);
        this->bench.setFloat(fresh, kBand6.db, dB);
        this->bench.setFloat(fresh, kBand6.q, q);
    });
}

// Compares without tolerance: the filters must carry their histories over block borders and keep
// one set for each channel.
TYPED_TEST(Eq8, BlocksAndChannelsDoNotChangeASample)
{
    const std::vector<double> x = pluck(9000, 48000, 0.5);
    const std::vector<double> z = pluck(9000, 30000, 0.2);
    auto setUp = [this](auto& m) {
        this->bench.setRate(48000);
        this->bench.prepare(m);
        for (int32_t id : {kBand1.enable, kBand2.enable, kBand3.enable, kBand8.enable})
            this->bench.setBool(m, id, true);
        // Band 2 runs in first order and the other three in second, so both kinds of section meet
        // the block borders.
        this->bench.setBool(m, kBand2.order, false);
        m.setParameterInt(kBand1.type, 8);
        m.setParameterInt(kBand2.type, 4);
        this->bench.setFloat(m, kBand1.db, 6.0f);
        this->bench.setFloat(m, kBand8.db, -8.0f);
    };
    std::vector<double> reference;
    // The first size, 4096, fills the reference that the other three must match.
    for (int32_t block : {4096, 1, 7, 256}) {
        auto fresh = this->bench.create("eq8");
        setUp(*fresh);
        const std::vector<double> y = this->bench.render(*fresh, x, block);
        EXPECT_TRUE(allFinite(y));
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference) << block;
    }
    auto mono = this->bench.create("eq8");
    setUp(*mono);
    // The second signal rendered alone is what the right channel must give; it differs from x, so
    // swapped or mixed channels fail.
    const std::vector<double> zAlone = this->bench.render(*mono, z, 256);
    auto stereo = this->bench.create("eq8");
    setUp(*stereo);
    std::vector<double> left = x, right = z;
    this->bench.renderStereo(*stereo, left, right, 256);
    EXPECT_EQ(left, reference);
    EXPECT_EQ(right, zAlone);
    // One channel leaves the channel-1 histories alone.
    EXPECT_EQ(double(dynamic_cast<typename TestFixture::Module&>(*mono).m_band[0].m_proc.y1[1]), 0.0);

    // Finite values far outside any useful range, put on bands that setUp has switched on. Only a
    // finite output is asked for, not a particular sound.
    for (auto [id, v] : {std::pair{kBand1.freq, -1e30f}, {kBand1.db, 1e30f}, {kBand1.q, -1e30f}, {kBand8.freq, 1e30f},
                         {kBand8.db, -1e30f}}) {
        auto odd = this->bench.create("eq8");
        setUp(*odd);
        this->bench.setFloat(*odd, id, v);
        EXPECT_TRUE(allFinite(this->bench.render(*odd, x, 256))) << id << " = " << v;
    }
}
