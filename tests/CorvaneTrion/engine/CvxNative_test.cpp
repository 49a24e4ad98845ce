// The product engine's least form: names and magics, the stock parameters
// the engine relies on, offering a parameter to the host, the GUI size and
// the main panel through the GUI seam, in both engines.
#include <gtest/gtest.h>

#include <memory>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "tests/primitives/qvxAudioPlugin/qvxEngineTestSupport.h"

using namespace qvxEngineTest;

namespace {

template <typename P>
class ProductEngineTest : public ::testing::Test {
protected:
    using Engine = CvxNative_regular<typename P::Sample, P::Quality>;
    void SetUp() override
    {
        qvxTest::useRegistry(dir, dir.path());
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
    }
    void TearDown() override { installSink(nullptr); }

    qvxTest::TempDir dir;
    TestWrapper host;
};
TYPED_TEST_SUITE(ProductEngineTest, EngineTypes);

}  // namespace

TYPED_TEST(ProductEngineTest, NamesAndMagics)
{
    typename TestFixture::Engine e(&this->host);
    EXPECT_TRUE(e.isProductEngine());
    EXPECT_TRUE(e.getProductFlag());
    EXPECT_EQ(e.getProductName(), "Corvane Trion");
    EXPECT_EQ(e.getVendorAndProductName(), "Tolvik Electronics Corvane Trion");
    EXPECT_EQ(e.getProgramTypeName(), "Tvqprogram");
    EXPECT_EQ(e.getUserGuideName(), "userguide.pdf");
    EXPECT_STREQ(e.getChunkMagic(), "KZ2a");
    const uint8_t kz2a[] = {'K', 'Z', '2', 'a', 0}, kz3a[] = {'K', 'Z', '3', 'a'}, kz4a[] = {'K', 'Z', '4', 'a'};
    EXPECT_TRUE(e.isKnownChunkMagic(kz2a));
    EXPECT_TRUE(e.isKnownChunkMagic(kz3a));
    EXPECT_FALSE(e.isKnownChunkMagic(kz4a));
    EXPECT_FALSE(e.isKnownChunkMagic(nullptr));
}

TYPED_TEST(ProductEngineTest, StockParametersTheEngineReliesOnAndOfferingOne)
{
    typename TestFixture::Engine e(&this->host);
    // The map queries read names from the stock table.
    e.addMidiMapEntry(-1, 202, -1, -1);
    e.addMidiMapEntry(0, 141, 0xb0, 7);
    e.addMidiMapEntry(0, 999, -1, -1);
    auto entry = e.getParamMap().begin();
    EXPECT_EQ(e.getMapEntryParameterName(entry), "Input level");
    EXPECT_EQ(e.getMapEntryModuleName(entry), "Chain header");
    ++entry;
    EXPECT_EQ(e.getMapEntryParameterName(entry), "Dry/wet mix");
    int32_t kind = 0, data1 = 0;
    EXPECT_TRUE(e.getMapEntryMidi(entry, &kind, &data1));
    EXPECT_EQ(kind, 0xb0);
    EXPECT_EQ(data1, 7);
    ++entry;
    EXPECT_EQ(e.getMapEntryParameterName(entry), "");

    // Host parameter 18 is the output level.
    const AutomatableParameter* out = e.getAutomatableRecord(18);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->name, "Output level");
    EXPECT_STREQ(out->shortName, "Out Vol");
    EXPECT_EQ(out->minimum, -32.0f);
    EXPECT_EQ(out->maximum, 32.0f);
    EXPECT_EQ(out->type, bIsFloat);
    EXPECT_EQ(out->autoIndex, 18);
    EXPECT_EQ(out->cachedValue, -32.0f);
}

TYPED_TEST(ProductEngineTest, GuiSizeFollowsTheUnitHeightOption)
{
    struct Case {
        const char* option;
        int32_t units;
    };
    for (const Case& c : {Case{"unit_height = 40\n", 16}, Case{"unit_height = 1\n", 2}, Case{"unit_height = 5\n", 5}}) {
        qvxTest::writeFile(this->dir.file("options.ini"), std::string("[options]\n") + c.option);
        typename TestFixture::Engine e(&this->host);
        const qvxGUISize size = e.getModuleHeight();
        EXPECT_EQ(size.width, 750);
        EXPECT_EQ(size.height, c.units * 64) << c.option;
        EXPECT_EQ(e.getModuleHeightInUse(), c.units);
    }
}

TYPED_TEST(ProductEngineTest, MainPanelComesAndGoesThroughTheSeam)
{
    RecordingSink rack;
    installSink(&rack);
    typename TestFixture::Engine e(&this->host);
    EXPECT_EQ(e.createGUI(nullptr), &rack);
    EXPECT_EQ(rack.refreshes, 1);
    e.OnRefreshGUI();
    EXPECT_EQ(rack.refreshes, 2);
    e.OnDestroyGUI();
    EXPECT_EQ(rack.mainPanelDestroyed, 1);
    EXPECT_EQ(e.getGUIPointer(), nullptr);
    e.OnDestroyGUI();   // nothing left to destroy
    EXPECT_EQ(rack.mainPanelDestroyed, 1);
}
