// The product engine's least form: names and magics, the stock parameters
// the engine relies on, offering a parameter to the host, the GUI size and
// the main panel through the GUI seam, in both engines.
#include <gtest/gtest.h>

#include <memory>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/engine/CvxStockParameters.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "base/message/qvxPathReports.h"

using namespace qvxEngineTest;

namespace {

// Typed fixture: each test below runs once for every entry of EngineTypes, whose Sample and
// Quality pick the engine. The fixture holds what must outlive an engine, and each test body makes
// its own engine once the sink or options file it needs is in place.
template <typename P>
class ProductEngineTest : public ::testing::Test {
protected:
    using Engine = CvxNative_regular<typename P::Sample, P::Quality>;
    void SetUp() override
    {
        // The registry has to point at the temporary folder before the paths are asked for. The
        // tests rely on that: one writes its options.ini there, another expects the splash image
        // under it.
        qvxTest::useRegistry(dir, dir.path());
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
    }
    // The sinks are locals of the test bodies and are gone by now, so a pointer left installed
    // would dangle into the next test.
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
    // Only the first array ends in a zero. The other two are exactly four bytes, so a check that
    // read on past the fourth would leave the array.
    const uint8_t kz2a[] = {'K', 'Z', '2', 'a', 0}, kz3a[] = {'K', 'Z', '3', 'a'}, kz4a[] = {'K', 'Z', '4', 'a'};
    EXPECT_TRUE(e.isKnownChunkMagic(kz2a));
    EXPECT_TRUE(e.isKnownChunkMagic(kz3a));
    // Differs from the known magics in its third character alone, so a match on "KZ" is not
    // enough.
    EXPECT_FALSE(e.isKnownChunkMagic(kz4a));
    EXPECT_FALSE(e.isKnownChunkMagic(nullptr));
}

TYPED_TEST(ProductEngineTest, StockParametersTheEngineReliesOnAndOfferingOne)
{
    typename TestFixture::Engine e(&this->host);
    // The map queries read names from the stock table.
    e.addMidiMapEntry(-1, CvxStockIds::kInputLevel, -1, -1);
    // 0xb0 is MIDI's control change status and 7 the controller number. The entries around it pass
    // -1 for both, which leaves them without a MIDI assignment.
    e.addMidiMapEntry(0, CvxStockIds::kDryWetMix, 0xb0, 7);
    e.addMidiMapEntry(0, 999, -1, -1);
    // Taken after the last add, so no insertion can invalidate it. The checks then walk the
    // entries in the order they were added.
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
    // 999 has no stock name: the entry stays in the map and its name reads as empty.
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
    // The cached value starts at the range's minimum, not at 0, the middle of -32 to 32.
    EXPECT_EQ(out->cachedValue, -32.0f);
}

TYPED_TEST(ProductEngineTest, GuiSizeFollowsTheUnitHeightOption)
{
    struct Case {
        const char* option;
        int32_t units;
    };
    // One case above the range, one below and one inside: 40 is held to 16 units, 1 is raised to
    // 2, and 5 passes unchanged, giving a height of 5 * 64 = 320.
    for (const Case& c : {Case{"unit_height = 40\n", 16}, Case{"unit_height = 1\n", 2}, Case{"unit_height = 5\n", 5}}) {
        // Written before the engine is made, with a new engine each pass, so no case sees the
        // option of the one before.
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
    // Creating the panel already refreshes it once, so the explicit refresh below brings the count
    // to 2.
    EXPECT_EQ(rack.refreshes, 1);
    e.OnRefreshGUI();
    EXPECT_EQ(rack.refreshes, 2);
    e.OnDestroyGUI();
    EXPECT_EQ(rack.mainPanelDestroyed, 1);
    // The first destroy clears the engine's GUI pointer, which is why the second leaves the count
    // at 1.
    EXPECT_EQ(e.getGUIPointer(), nullptr);
    e.OnDestroyGUI();   // nothing left to destroy
    EXPECT_EQ(rack.mainPanelDestroyed, 1);
}

TYPED_TEST(ProductEngineTest, AboutBoxAndCredits)
{
    cvxTest::ProductSink rack;
    installSink(&rack);
    typename TestFixture::Engine e(&this->host);
    e.OnOpenAbout(nullptr);   // no GUI: nothing to show
    // The sink is installed, yet gets nothing: what counts is whether createGUI has run.
    EXPECT_TRUE(rack.aboutLines.empty());

    e.createGUI(nullptr);
    e.OnOpenAbout(nullptr);
    // Fatal on a mismatch, since the lines up to index 9 are read below.
    ASSERT_EQ(rack.aboutLines.size(), 10u);
    EXPECT_EQ(rack.aboutImage, this->dir.path() + "/skins/splash.jpg");
    EXPECT_EQ(rack.aboutLines[0], "Tolvik Electronics Corvane Trion " QVX_VERSION);
    // rfind with position 0 tests for a prefix; the date itself changes with the build.
    EXPECT_EQ(rack.aboutLines[1].rfind("Build date: ", 0), 0u);
    EXPECT_NE(rack.aboutLines[2].find("Tolvik Electronics"), std::string::npos);
    EXPECT_EQ(rack.aboutLines[3], " ");
    EXPECT_EQ(rack.aboutLines[4].rfind("Built with wxWidgets 3.", 0), 0u);
    EXPECT_EQ(rack.aboutLines[5], std::string(TypeParam::Quality ? "64" : "32") + " bit DSP / x86_64 binary");
    EXPECT_EQ(rack.aboutLines[7], e.getLibraryCredits());
    EXPECT_EQ(rack.aboutLines[9], e.getThanksCredits());

    // The credits name the libraries the product uses, and nothing else's.
    const std::string credits = e.getLibraryCredits();
    for (const char* used : {"wxWidgets", "PortAudio", "PortMidi", "FFTW"})
        EXPECT_NE(credits.find(used), std::string::npos) << used;
    // The search is for case-sensitive substrings, so a harmless word such as "silicon" in either
    // text would fail on "icon".
    for (const std::string& text : {credits, e.getThanksCredits()})
        for (const char* other : {"ASIO", "VST", "FFTReal", "impulse", "icon"})
            EXPECT_EQ(text.find(other), std::string::npos) << other;
}

TYPED_TEST(ProductEngineTest, OneTweakDialogAtATime)
{
    cvxTest::ProductSink rack;
    installSink(&rack);
    typename TestFixture::Engine e(&this->host);
    // No window lies behind this handle; the test only compares it.
    const qvxPanelHandle panel(reinterpret_cast<void*>(uintptr_t(0x4000)));
    e.openModuleTweak(panel);   // no GUI
    EXPECT_TRUE(rack.tweakDialogs.empty());

    e.createGUI(nullptr);
    // A second press while the dialog runs does nothing.
    rack.whileTweakOpen = [&] { e.openModuleTweak(panel); };
    // The hook presses again from inside this call, before it returns. The single entry expected
    // below shows that the inner press opened nothing.
    e.openModuleTweak(panel);
    EXPECT_EQ(rack.tweakDialogs, std::vector<qvxPanelHandle>{panel});
    // Closed: the next press opens one again.
    rack.whileTweakOpen = nullptr;
    e.openModuleTweak(panel);
    // One dialog from before and one from this press. Had the first left the engine marked as
    // busy, the count would still be 1.
    EXPECT_EQ(rack.tweakDialogs.size(), 2u);
}

TYPED_TEST(ProductEngineTest, BankAndProgramChangesRefreshTheProgramList)
{
    cvxTest::ProductSink rack;
    installSink(&rack);
    typename TestFixture::Engine e(&this->host);
    e.OnBankChanged();
    e.OnProgramChanged();
    // Without a GUI neither change reaches the list, so the counts below start from zero.
    EXPECT_EQ(rack.presetListRefreshes, 0);
    e.createGUI(nullptr);
    e.OnBankChanged();
    EXPECT_EQ(rack.presetListRefreshes, 1);

    // A program change checks the map against the chain: a module's missing
    // entries come back.
    auto* m = new qvxTestModules::test_stereo<typename TypeParam::Sample, TypeParam::Quality>(&e);
    e.insertModuleAt(m, 0);
    // Inserting the module fills the map by itself, and two entries in all means it was empty
    // before.
    const size_t entries = e.getParamMap().size();   // its gain and its on/off switch
    ASSERT_EQ(entries, 2u);
    e.getParamMap().clear();
    e.OnProgramChanged();
    EXPECT_EQ(rack.presetListRefreshes, 2);
    // The same size again: the missing entries are back and none is doubled.
    ASSERT_EQ(e.getParamMap().size(), entries);
    EXPECT_EQ(e.getParamMap().front().parameter, qvxTestModules::PARAM_GAIN);
}
