// The power modules' stored records: each kind's defaults are exactly the
// words its tables name (a Tolvik power section writes only its share of the
// amplifier's record), everything else keeps its bytes, and preparing writes
// the supply's factor into the tube blocks the section owns.
#include <gtest/gtest.h>

#include <functional>

#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::putSupplyWords;
using tolvikImages::putTransformer;
using tolvikImages::putTube;
using tolvikImages::Word;

namespace {

constexpr float kOn = 2006.0f;   // a switch word, put as an int

// A supply record as its template loader leaves it, then the table's words.
void putSupply(Image& image, size_t at, int32_t templ, float drain, float charge, float capacitor)
{
    qvxcPowerSupplyParams p;
    std::memcpy(&p, image.bytes.data() + at, sizeof p);
    qvxcPowerSupply<float, 0>::loadTemplate(templ, &p);
    image.putRecord(at, p);
    putSupplyWords(image, at, templ, drain, charge, capacitor);
}

void putFilter(Image& image, size_t at, float hz, float bandDb, float q, float gainDb, int32_t type)
{
    image.putFloat(at, hz).putFloat(at + 4, bandDb).putFloat(at + 8, q).putFloat(at + 12, gainDb).putInt(at + 16, type);
}

// Bytes [from, to) of `kept` back over `image`: what a module must not write.
Image keep(Image image, const Image& kept, size_t from, size_t to)
{
    std::copy(kept.bytes.begin() + long(from), kept.bytes.begin() + long(to), image.bytes.begin() + long(from));
    return image;
}

Image hexanPower(Image start)
{
    // The amplifier's defaults without the preamp's eight tube stages.
    Image image = keep(keep(tolvikImages::hexan(start), start, 4, 544), start, 552, 1452);
    return image.putFloat(1812 + 56, 0.99f).putFloat(2332, 10.0f);
}

Image fernholdPower(Image start)
{
    return keep(tolvikImages::fernhold(start), start, 0, 900).putFloat(1988, 10.0f);
}

Image rostanPower(Image start)
{
    return tolvikImages::rostan(start).putFloat(1928, 10.0f);
}

Image power01(Image image)
{
    image.putFloat(0, 3.0f).putFloat(4, 0.0f).putFloat(8, 0.0f).putFloat(12, 10.0f).putFloat(16, 0.0f);
    putTube(image, 88, 1, {{28, 5, true}, {72, 3.0f}, {112, 220.0f}, {116, -15.0f}});
    putTube(image, 268, 1, {{28, 4, true}, {72, 3.0f}, {80, 3.5f}, {84, 1.0f}, {116, -5.0f}});
    putTube(image, 448, 8, {});
    image.putFloat(628, -48.0f).putFloat(632, 15.0f).putFloat(636, 250.0f);
    putSupply(image, 672, 1, 0.025f, 0.0002f, 15.0f);
    putTransformer(image, 752, {5, 10.0f, 12000.0f, 0.05f, -1.0f, 0.0003f});
    putFilter(image, 828, 330.0f, 3.0f, 0.5f, 0.0f, 2);
    putFilter(image, 864, 180.0f, 3.0f, 0.5f, 0.0f, 2);
    return image;
}

Image power02(Image image)
{
    image.putFloat(0, 2.0f).putFloat(4, 0.0f);
    putTube(image, 8, 1, {{72, 3.0f}, {80, 5.0f}, {116, -6.0f}});
    putTube(image, 188, 2, {{72, 3.0f}, {80, 4.5f}, {116, -3.0f}});
    putTube(image, 368, 15, {{92, 0.01f}, {124, kOn, true}});
    image.putFloat(548, 15.0f).putFloat(552, 20.0f).putFloat(556, 250.0f);
    putFilter(image, 592, 80.0f, 5.0f, 0.5f, 0.0f, 2);
    putFilter(image, 628, 2350.0f, 0.0f, 0.4f, 0.0f, 1);
    putFilter(image, 664, 375.0f, -6.0f, 0.7f, 16.0f, 2);
    image.putInt(700, 2006);
    putTransformer(image, 704, {3, 10.0f, 12000.0f, 0.05f, -1.0f, 0.0003f});
    putSupply(image, 780, 4, 0.02f, 0.0008f, 15.0f);
    return image;
}

// The phase inverter's two halves: the same words but the plate load.
void putPair(Image& image, size_t at, int type, std::initializer_list<Word> words, float rpPositive, float rpNegative)
{
    putTube(image, at, type, words);
    image.putFloat(at + 96, rpPositive);
    putTube(image, at + 180, type, words);
    image.putFloat(at + 180 + 96, rpNegative);
}

Image power03(Image image)
{
    image.putFloat(0, 10.0f);
    putPair(image, 4, 1,
            {{36, 0.75f}, {40, 380.0f}, {84, 1.0f}, {88, 1.0f}, {92, 0.0f}, {112, 27.0f}, {116, 0.0f},
             {124, kOn, true}},
            82.0f, 100.0f);
    putTube(image, 364, 13, {{28, 5, true}, {36, 0.75f}, {40, 440.0f}, {60, 2, true}});
    putSupply(image, 544, 2, 0.01f, 0.0002f, 15.0f);
    image.putFloat(624, 5.0f).putFloat(628, 0.0f);
    putTransformer(image, 632, {5, 10.0f, 12000.0f, 0.05f, -1.0f, 0.0003f});
    return image.putFloat(708, 1.0f);
}

Image power04(Image image)
{
    image.putFloat(0, 5.0f);
    putPair(image, 4, 5,
            {{36, 0.75f}, {40, 430.0f}, {84, 1.0f}, {88, 0.9f}, {112, 1.0f}, {116, 0.0f}, {124, kOn, true}}, 47.0f,
            47.0f);
    putTube(image, 364, 10, {{28, 5, true}, {36, 0.75f}, {40, 470.0f}, {56, 0.67f}, {60, 2, true}});
    image.putFloat(544, 0.0f);
    putTransformer(image, 548, {5, 10.0f, 12000.0f, 0.05f, -1.0f, 0.0003f});
    putSupply(image, 624, 2, 0.01f, 0.0002f, 15.0f);
    return image.putFloat(704, 1.0f);
}

Image power05(Image image)
{
    image.putFloat(0, 5.0f);
    putPair(image, 4, 1,
            {{36, 0.25f}, {40, 340.0f}, {84, 1.0f}, {88, 2.0f}, {112, 2.0f}, {116, -3.0f}, {124, kOn, true}}, 100.0f,
            100.0f);
    putTube(image, 364, 15, {{28, 5, true}, {40, 350.0f}, {60, 2, true}, {88, 0.0f}, {112, 2.0f}, {124, kOn, true}});
    image.putFloat(544, 0.0f);
    putSupply(image, 548, 5, 0.001f, 0.0008f, 25.0f);
    putTransformer(image, 628, {3, 10.0f, 12000.0f, 0.05f, -1.0f, 0.0003f});
    return image.putFloat(852, 1.0f);   // the presence at 716 is not the defaults'
}

Image power06(Image image)
{
    image.putFloat(0, 0.0f).putFloat(4, 7.0f);
    putPair(image, 8, 1, {{36, 0.75f}, {40, 422.0f}, {88, 2.5f}, {112, 2.0f}, {116, -6.0f}, {124, kOn, true}}, 82.0f,
            90.0f);
    putTube(image, 368, 15,
            {{28, 4, true}, {36, 0.75f}, {40, 454.0f}, {60, 2, true}, {88, 0.0f}, {116, -8.0f}, {124, kOn, true},
             {128, 8.0f}});
    putSupply(image, 548, 3, 0.04f, 0.0008f, 5.0f);
    image.putFloat(628, 0.0f);
    putTransformer(image, 632, {5, 10.0f, 12000.0f, 0.05f, -1.0f, 0.0003f});
    return image.putFloat(708, 1.0f);
}

struct Kind {
    const char* name;
    size_t size;
    std::function<Image(Image)> defaults;
    std::vector<size_t> suppliedTubes;   // tube blocks that get the supply's factor at prepare
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> k = {
        {"power_tolvikHexan", 2704, &hexanPower, {1452, 1632, 1812}},
        {"power_tolvikFernhold", 2696, &fernholdPower, {900, 1080, 1260}},
        {"power_tolvikRostan", 2300, &rostanPower, {16, 196, 380, 560, 740, 920, 1100}},
        {"power_01", 992, &power01, {88, 268, 448}},
        {"power_02", 988, &power02, {}},
        {"power_03", 776, &power03, {}},
        {"power_04", 836, &power04, {}},
        {"power_05", 980, &power05, {}},
        {"power_06", 840, &power06, {}},
    };
    return k;
}

template <typename E>
class PowerRecords : public ::testing::Test {
protected:
    Bench<typename E::Sample, E::kQ> bench;
};
TYPED_TEST_SUITE(PowerRecords, Engines);

}  // namespace

TYPED_TEST(PowerRecords, DefaultsAreTheTablesWordsAndNothingElse)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto m = this->bench.create(k.name);
        ASSERT_TRUE(m);
        EXPECT_STREQ(m->getModuleName(), k.name);
        EXPECT_EQ(m->getStateSize(), int32_t(k.size));
        EXPECT_EQ(m->getDefaultProcessChannels(), 1);
        EXPECT_EQ(firstDifference(this->bench.record(*m), k.defaults(Image(k.size)).bytes), -1);

        // Over a record of another module's bytes a reset writes the same
        // words and keeps every other byte.
        Image foreign(k.size, 0xA5);
        ASSERT_EQ(this->bench.load(*m, foreign.bytes), 1);
        m->resetPreset();
        EXPECT_EQ(firstDifference(this->bench.record(*m), k.defaults(foreign).bytes), -1);
    }
}

TYPED_TEST(PowerRecords, RecordsRoundTripAndPreparingStoresTheSupplyFactor)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto m = this->bench.create(k.name);
        std::vector<uint8_t> any(k.size);
        for (size_t i = 0; i < any.size(); ++i)
            any[i] = uint8_t(31 * i + 7);
        this->bench.load(*m, any);
        EXPECT_EQ(this->bench.record(*m), any);

        m->resetPreset();
        this->bench.setRate(48000);
        this->bench.prepare(*m);
        std::vector<uint8_t> r = this->bench.record(*m);
        Image after(k.size);
        after.bytes = r;
        // 1 - influence / 2 with every default supply's influence of 0.1
        for (size_t tube : k.suppliedTubes)
            EXPECT_FLOAT_EQ(after.floatAt(tube + 36), 0.95f) << tube;
    }
}

TEST(PowerRecords, ASavedPowerSectionLeavesThePreampStagesLoadable)
{
    // The Fernhold and Hexan power sections never write the preamp's tube
    // blocks: on a new record they stay zero, and a zero tube block still
    // prepares into a stage that renders finite samples.
    Bench<float, 0> bench;
    bench.setRate(48000);
    for (const char* kind : {"power_tolvikFernhold", "power_tolvikHexan"}) {
        SCOPED_TRACE(kind);
        auto m = bench.create(kind);
        bench.prepare(*m);
        const std::vector<uint8_t> saved = bench.record(*m);
        const size_t firstTube = std::string(kind) == "power_tolvikHexan" ? 4 : 0;
        qvxcTubeParams zero;
        std::memcpy(&zero, saved.data() + firstTube, sizeof zero);
        EXPECT_EQ(firstDifference(std::vector<uint8_t>(saved.begin() + long(firstTube),
                                                       saved.begin() + long(firstTube + 180)),
                                  std::vector<uint8_t>(180, 0)),
                  -1);
        qvxcTube3<float, 0> stage;
        stage.prepare(48000.0f, &zero);
        bool finite = true;
        for (int i = 0; i < 4800; ++i)
            finite = finite && std::isfinite(stage.processSample(0.5f * std::sin(0.05f * float(i)), 1.0f, 0));
        EXPECT_TRUE(finite);

        // Once the preamp module exists, the saved record drives it too.
        const std::string preKind = std::string("pre_") + (kind + 6);
        if (auto pre = bench.create(preKind.c_str())) {
            ASSERT_EQ(bench.load(*pre, saved), 1);
            bench.prepare(*pre);
            EXPECT_TRUE(allFinite(bench.render(*pre, qvxPowerAmpBench::pluck(9600, 48000, 0.5), 256)));
        }
    }
}
