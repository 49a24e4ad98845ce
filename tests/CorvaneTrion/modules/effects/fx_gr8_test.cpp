// The graphic equaliser: its record, the boost and cut scales between the
// knobs and the filters, and the bands against the Audio EQ Cookbook.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/effects/eq8.h"
#include "CorvaneTrion/modules/effects/fx_gr8.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::pluck;
using effectTestSupport::cookbook;
using effectTestSupport::dft;
using namespace fx_gr8Ids;

namespace {

// Follows a knob's gain from the 416-byte record, through the band's boost or cut scale, to the
// filter's dB and the rendered response. The fixture's base supplies the bench, the module,
// prepare() and eq(), which exposes the bands. Filter gains are derived at the prepare and again
// when a knob is set, so tests prepare before reading them. Renders that need known settings use
// fresh modules on the same bench, which keep one test case's gains and filter memory out of the
// next.
constexpr char kKind[] = "fx_gr8";
// The kind is a named array because a string literal cannot be a template argument.
template <typename E>
class FxGr8 : public effectTestSupport::EqualiserTest<fx_gr8, kKind, E> {};
TYPED_TEST_SUITE(FxGr8, Engines);

// A positive knob value is multiplied by boost and a negative one by cut: the sixth band turns +12
// into 3.6 dB and -12 into -18 dB.
struct BandDefault {
    float hz, q;
    int32_t type;
    float boost, cut;
};
const BandDefault kDefaults[8] = {
    {115, 0.5f, 2, 1.0f, 1.0f},  {250, 0.5f, 1, 0.5f, 0.5f},   {500, 0.7f, 1, 0.5f, 1.0f}, {700, 1.0f, 1, 0.5f, 1.0f},
    {1000, 0.5f, 1, 0.3f, 1.0f}, {1400, 1.4f, 1, 0.3f, 1.5f}, {2800, 0.33f, 1, 0.5f, 0.5f}, {6200, 0.5f, 3, 1.0f, 1.0f},
};

// Writes just the settings into the image it is given. The last 16 bytes of each 36-byte band and
// the bytes from 352 on keep the caller's values, which is what a reset is expected to do.
Image defaults(Image image = Image(416))
{
    for (size_t k = 0; k < 8; ++k) {
        const size_t at = 36 * k;
        image.putFloat(at, kDefaults[k].hz).putFloat(at + 4, 0.0f).putFloat(at + 8, kDefaults[k].q);
        image.putFloat(at + 12, 0.0f).putInt(at + 16, kDefaults[k].type);
        image.putFloat(288 + 4 * k, kDefaults[k].boost).putFloat(320 + 4 * k, kDefaults[k].cut);
    }
    return image;
}

}  // namespace

TYPED_TEST(FxGr8, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 416);
    EXPECT_EQ(this->module->getCategory(), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults().bytes), -1);
    EXPECT_EQ(this->bench.getFloat(*this->module, kBand1.freq), 115.0f);
    EXPECT_EQ(this->bench.getFloat(*this->module, kBand8.freq), 6200.0f);
    EXPECT_FALSE(this->bench.setFloat(*this->module, kBand1.freq, 300.0f));   // frequencies are read only

    Image program(416);
    for (size_t at = 0; at < 416; ++at)
        program.bytes[at] = uint8_t(at * 7 + 3);
    // The sixth band's gain and the third band's frequency differ from the defaults, so the reset
    // below has something to restore. A record may carry a frequency that the setter refuses.
    program = defaults(program).putFloat(36 * 5 + 4, 12.0f).putFloat(36 * 2, 450.0f);
    program.putFloat(320 + 8, std::numeric_limits<float>::infinity());
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepare();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    EXPECT_NEAR(double(this->eq().m_band[5].m_bandGainDb), 3.6, 1e-5);   // scaled when prepared
    // An infinite cut scale acts as 0.5.
    this->bench.setFloat(*this->module, kBand3.db, -10.0f);
    // The fallback is not the band's default cut scale, which is 1.0 and would give -10 here. The
    // record still keeps the infinity as loaded.
    EXPECT_NEAR(double(this->eq().m_band[2].m_bandGainDb), -5.0, 1e-6);

    this->module->resetPreset();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults(program).bytes), -1);

    Bench<double, 1> doubles;
    auto d = doubles.create("fx_gr8");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
}

TYPED_TEST(FxGr8, GainsReachTheFiltersScaled)
{
    this->prepare();
    auto& eq = this->eq();
    struct Case {
        int band;
        float gain;
        double filterDb;
    };
    // Both signs are tried on the sixth band because its scales differ: 12 * 0.3 = 3.6 and -12 *
    // 1.5 = -18. The last case is a subnormal float, too small to count as a gain.
    const Case cases[] = {{5, 12, 3.6},  {5, -12, -18}, {1, -24, -12}, {0, -24, -24}, {7, 12, 12},
                          {0, 12, 12},   {4, 10, 3},    {3, -6, -6},   {6, 0, 0},     {2, 1e-40f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.band + 1 << " at " << c.gain);
        EXPECT_TRUE(this->bench.setFloat(*this->module, kBands[c.band].db, c.gain));
        EXPECT_NEAR(double(eq.m_band[c.band].m_bandGainDb), c.filterDb, 1e-5);
        // The subnormal is stored as 0, so it reads back as 0; other gains read back as set,
        // before scaling.
        EXPECT_EQ(this->bench.getFloat(*this->module, kBands[c.band].db), c.gain == 1e-40f ? 0.0f : c.gain);
        EXPECT_EQ(eq.m_band[c.band].m_type, kDefaults[c.band].type);
    }
    // the parametric equaliser's Q rows among the bands' own, and ids far off
    for (int32_t id : {0, eq8Ids::kBand1.q, eq8Ids::kBand2.q, eq8Ids::kBand3.q, eq8Ids::kBand8.q, 999}) {
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(FxGr8, TheResponseIsTheCookbooksPeak)
{
    // Every other band at 0 dB is flat, so the module is band 6 alone.
    for (float gain : {12.0f, -12.0f}) {
        SCOPED_TRACE(gain);
        this->prepare();
        auto fresh = this->bench.create("fx_gr8");
        this->bench.prepare(*fresh);
        this->bench.setFloat(*fresh, kBand6.db, gain);
        const double fs = this->bench.internalRate();
        // Long enough for the band's ringing to die away, so the transform sees practically the
        // whole response.
        std::vector<double> impulse(16384, 0.0);
        impulse[0] = 1.0;
        const std::vector<double> h = this->bench.render(*fresh, impulse, 4096);
        const double dB = gain > 0 ? 3.6 : -18.0;
        for (double f = 40; f < 20000; f *= 1.3) {
            const double expected = cookbook(1, 1400, dB, 1.4, f, fs);
            // 0.01 dB relative to the expected level, with a floor for rounding. In float the
            // floor is about 2.4e-4, which takes over near the -18 dB dip, where 0.01 dB is just
            // 1.4e-4.
            const double tolerance = std::max(expected * (std::pow(10.0, 0.01 / 20) - 1),
                                              2e3 * std::numeric_limits<typename TypeParam::Sample>::epsilon());
            EXPECT_NEAR(dft(h, f, fs), expected, tolerance) << f << " Hz, " << 20 * std::log10(expected) << " dB";
        }
    }
}

TYPED_TEST(FxGr8, FlatAtZeroAndBlocksAndChannelsDoNotChangeASample)
{
    this->prepare();
    const std::vector<double> x = pluck(9000, 48000, 0.5);
    const std::vector<double> flat = this->bench.render(*this->module, x, 256);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(flat[i], x[i], 2e-5) << i;   // eight float sections' rounding, -94 dB

    // A signal unlike x, so swapped or leaking channels would show in the stereo comparison.
    const std::vector<double> z = pluck(9000, 30000, 0.2);
    auto setUp = [this](auto& m) {
        this->bench.setRate(48000);
        this->bench.prepare(m);
        // Odd indexes boost and even ones cut, from 0 up to +42 dB, so both scales are at work in
        // one render.
        for (int k = 0; k < 8; ++k)
            this->bench.setFloat(m, kBands[k].db, float(k % 2 ? 6 * k : -3 * k));
    };
    std::vector<double> reference;
    for (int32_t block : {4096, 1, 7, 256}) {
        auto fresh = this->bench.create("fx_gr8");
        setUp(*fresh);
        const std::vector<double> y = this->bench.render(*fresh, x, block);
        EXPECT_TRUE(allFinite(y));
        // The render in blocks of 4096 is the reference, and the others must equal it exactly.
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ(y, reference) << block;
    }
    auto mono = this->bench.create("fx_gr8");
    setUp(*mono);
    const std::vector<double> zAlone = this->bench.render(*mono, z, 256);
    auto stereo = this->bench.create("fx_gr8");
    setUp(*stereo);
    std::vector<double> left = x, right = z;
    this->bench.renderStereo(*stereo, left, right, 256);
    // Each stereo channel must match its signal rendered alone, which holds only if the channels
    // keep separate filter memory.
    EXPECT_EQ(left, reference);
    EXPECT_EQ(right, zAlone);

    // Extreme and NaN gains are set on top of the mixed settings, and the output must stay finite.
    for (auto [id, v] :
         {std::pair{kBand1.db, -1e30f}, {kBand6.db, 1e30f}, {kBand8.db, std::numeric_limits<float>::quiet_NaN()}}) {
        auto odd = this->bench.create("fx_gr8");
        setUp(*odd);
        this->bench.setFloat(*odd, id, v);
        EXPECT_TRUE(allFinite(this->bench.render(*odd, x, 256))) << id << " = " << v;
    }
}
