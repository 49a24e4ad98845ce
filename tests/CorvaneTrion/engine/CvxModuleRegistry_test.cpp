// The product's module registry and chooser categories in both engines:
// the 78 kinds in their fixed order with categories and chooser flags, the
// seven categories, creation of every kind (built kinds give their module,
// the others fail cleanly), lookups, removal from stock, and the splitter
// group through the registry.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "tests/engine/core/qvxEngineTestSupport.h"

using namespace qvxEngineTest;

namespace {

// One expected row of the registry. Its position in the table is part of the expectation too: the
// tests compare row k with the engine's entry k, so moving a row here changes the index that is
// checked.
struct Kind {
    const char* name;
    int32_t category;
    // False for just two rows, utl_splitter_a and utl_splitter_b. Those two arrive together with
    // utl_splitter_merge, which is the row of the group that is offered.
    bool shown;
};

// The registry as the chooser and the stored programs know it.
const Kind g_kinds[] = {
    {"vsthost", QVX_CATEGORY_EFFECTS, true},
    {"fx_volume", QVX_CATEGORY_EFFECTS, true},
    {"fx_01", QVX_CATEGORY_EFFECTS, true},
    {"fx_gr8", QVX_CATEGORY_EFFECTS, true},
    {"eq8", QVX_CATEGORY_EFFECTS, true},
    {"fx_02", QVX_CATEGORY_EFFECTS, true},
    {"reverb_2", QVX_CATEGORY_EFFECTS, true},
    {"reverb_3", QVX_CATEGORY_EFFECTS, true},
    {"compressor2", QVX_CATEGORY_EFFECTS, true},
    {"compressor_tube", QVX_CATEGORY_EFFECTS, true},
    {"stereo_delay", QVX_CATEGORY_EFFECTS, true},
    {"pre_tolvikHexan", QVX_CATEGORY_PREAMPS, true},
    {"pre_tolvikFernhold", QVX_CATEGORY_PREAMPS, true},
    {"pre_tolvikRostan", QVX_CATEGORY_PREAMPS, true},
    {"pre_tolvikJorx", QVX_CATEGORY_PREAMPS, true},
    {"pre_01", QVX_CATEGORY_PREAMPS, true},
    {"pre_02", QVX_CATEGORY_PREAMPS, true},
    {"pre_03", QVX_CATEGORY_PREAMPS, true},
    {"pre_04", QVX_CATEGORY_PREAMPS, true},
    {"pre_05", QVX_CATEGORY_PREAMPS, true},
    {"pre_06", QVX_CATEGORY_PREAMPS, true},
    {"pre_07", QVX_CATEGORY_PREAMPS, true},
    {"pre_08", QVX_CATEGORY_PREAMPS, true},
    {"power_tolvikHexan", QVX_CATEGORY_POWERAMPS, true},
    {"power_tolvikFernhold", QVX_CATEGORY_POWERAMPS, true},
    {"power_tolvikRostan", QVX_CATEGORY_POWERAMPS, true},
    {"power_01", QVX_CATEGORY_POWERAMPS, true},
    {"power_02", QVX_CATEGORY_POWERAMPS, true},
    {"power_03", QVX_CATEGORY_POWERAMPS, true},
    {"power_04", QVX_CATEGORY_POWERAMPS, true},
    {"power_05", QVX_CATEGORY_POWERAMPS, true},
    {"power_06", QVX_CATEGORY_POWERAMPS, true},
    {"convolver", QVX_CATEGORY_SPEAKERS, true},
    {"speaker_01", QVX_CATEGORY_SPEAKERS, true},
    {"ped_screamer", QVX_CATEGORY_STOMP_BOXES, true},
    {"compressor_simple", QVX_CATEGORY_STOMP_BOXES, true},
    {"chorus", QVX_CATEGORY_STOMP_BOXES, true},
    {"ped_guvnor", QVX_CATEGORY_STOMP_BOXES, true},
    {"treblebooster", QVX_CATEGORY_STOMP_BOXES, true},
    {"fx_noisegate", QVX_CATEGORY_STOMP_BOXES, true},
    {"ped_qvs01", QVX_CATEGORY_STOMP_BOXES, true},
    {"ped_qvs04", QVX_CATEGORY_STOMP_BOXES, true},
    {"ped_qvs03", QVX_CATEGORY_STOMP_BOXES, true},
    {"wah", QVX_CATEGORY_STOMP_BOXES, true},
    {"fx_tremolo", QVX_CATEGORY_STOMP_BOXES, true},
    {"vibrato", QVX_CATEGORY_STOMP_BOXES, true},
    {"flanger", QVX_CATEGORY_STOMP_BOXES, true},
    {"fx_03", QVX_CATEGORY_STOMP_BOXES, true},
    {"delay", QVX_CATEGORY_STOMP_BOXES, true},
    {"delay2", QVX_CATEGORY_STOMP_BOXES, true},
    {"limiter", QVX_CATEGORY_STOMP_BOXES, true},
    {"fx_auto_swell", QVX_CATEGORY_STOMP_BOXES, true},
    {"fx_octapus", QVX_CATEGORY_STOMP_BOXES, true},
    {"utl_tuner", QVX_CATEGORY_TOOLS, true},
    {"utl_multi_tuner", QVX_CATEGORY_TOOLS, true},
    {"utl_levels", QVX_CATEGORY_TOOLS, true},
    {"utl_stereo_levels", QVX_CATEGORY_TOOLS, true},
    {"utl_fanalyzer", QVX_CATEGORY_TOOLS, true},
    {"utl_tube", QVX_CATEGORY_TOOLS, true},
    {"utl_tonestack", QVX_CATEGORY_TOOLS, true},
    {"utl_splitter_a", QVX_CATEGORY_TOOLS, false},
    {"utl_splitter_b", QVX_CATEGORY_TOOLS, false},
    {"utl_splitter_merge", QVX_CATEGORY_TOOLS, true},
    {"amp_tolvikHexan", QVX_CATEGORY_AMPS, true},
    {"amp_tolvikHexanplus", QVX_CATEGORY_AMPS, true},
    {"amp_tolvikRostan", QVX_CATEGORY_AMPS, true},
    {"amp_tolvikJorx", QVX_CATEGORY_AMPS, true},
    {"amp_tolvikTierce", QVX_CATEGORY_AMPS, true},
    {"amp_tolvikFernhold", QVX_CATEGORY_AMPS, true},
    {"amp_06", QVX_CATEGORY_AMPS, true},
    {"amp_07", QVX_CATEGORY_AMPS, true},
    {"amp_09", QVX_CATEGORY_AMPS, true},
    {"amp_03", QVX_CATEGORY_AMPS, true},
    {"amp_04", QVX_CATEGORY_AMPS, true},
    {"amp_01", QVX_CATEGORY_AMPS, true},
    {"amp_05", QVX_CATEGORY_AMPS, true},
    {"amp_08", QVX_CATEGORY_AMPS, true},
    {"amp_10", QVX_CATEGORY_AMPS, true},
};
// The order test indexes this table with the engine's own loop counter after asserting 78 entries
// there. The same count here keeps g_kinds[k] inside the array, so adding a kind means changing
// the row, this number and the 78s in the tests together.
static_assert(sizeof g_kinds / sizeof g_kinds[0] == 78);

// P supplies the sample type and the quality number that pick the engine's instantiation. Each
// test gets a fresh engine with both lists loaded by hand and no preset loaded, which is why the
// tests can count modules from an empty chain.
template <typename P>
class RegistryTest : public ::testing::Test {
protected:
    using Engine = CvxNative_regular<typename P::Sample, P::Quality>;
    static constexpr int Q = P::Quality;
    void SetUp() override
    {
        // The data folder and the message recording are set up before the engine exists, so its
        // constructor and both list loads already run with them in place.
        dataFolder();
        MessageLog::record();
        engine = std::make_unique<Engine>(&host);
        engine->LoadModuleCoreCategories();
        engine->LoadModuleCoreList();
    }
    // Runs before the fixture's members are destroyed, so the destructors of the engine and the
    // wrapper come after this call.
    void TearDown() override { installSink(nullptr); }

    // Declared before the engine because the engine is built with its address: members are
    // destroyed in reverse order, so the wrapper outlives the engine that points to it.
    TestWrapper host;
    std::unique_ptr<Engine> engine;
};
// Every TYPED_TEST below runs once for each entry of EngineTypes, with TypeParam passed to the
// fixture as P.
TYPED_TEST_SUITE(RegistryTest, EngineTypes);

}  // namespace

TYPED_TEST(RegistryTest, SevenCategoriesInChooserOrder)
{
    const struct {
        int32_t category;
        const char* name;
        // Checked apart from the position, since the two do not run in step: Stomp boxes come
        // first with 11, while Preamps come third with 8.
        int32_t buttonType;
    } expected[] = {{QVX_CATEGORY_STOMP_BOXES, "Stomp boxes", 11}, {QVX_CATEGORY_AMPS, "Amps", 14},
                    {QVX_CATEGORY_PREAMPS, "Preamps", 8},          {QVX_CATEGORY_POWERAMPS, "Poweramps", 9},
                    {QVX_CATEGORY_SPEAKERS, "Speakers", 10},       {QVX_CATEGORY_EFFECTS, "Effects", 12},
                    {QVX_CATEGORY_TOOLS, "Tools", 13}};
    const auto& categories = this->engine->getModuleCategories();
    // Fatal on purpose: the loop below indexes both lists up to 7, so a shorter list must end the
    // test here.
    ASSERT_EQ(categories.size(), 7u);
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(categories[k].category, expected[k].category) << k;
        EXPECT_EQ(categories[k].name, expected[k].name) << k;
        EXPECT_EQ(categories[k].buttonType, expected[k].buttonType) << k;
    }
}

// Compares the whole list with g_kinds row by row. Order matters as much as content, because
// modules are created and inserted by their index in this list.
TYPED_TEST(RegistryTest, SeventyEightKindsInTheirFixedOrder)
{
    const auto& cores = this->engine->getModuleCores();
    ASSERT_EQ(cores.size(), 78u);
    for (size_t k = 0; k < cores.size(); ++k) {
        SCOPED_TRACE(g_kinds[k].name);
        EXPECT_EQ(cores[k].sname, g_kinds[k].name);
        EXPECT_EQ(cores[k].category, g_kinds[k].category);
        EXPECT_EQ(cores[k].bShowInChooser, g_kinds[k].shown);
        // Both allocators or neither.
        EXPECT_EQ(cores[k].allocFloat == nullptr, cores[k].allocDouble == nullptr);
    }
    // Each engine has its own lists with the same contents.
    CvxNative_regular<double, 1> other(&this->host);
    // The second engine is the double one in every run and shares the wrapper with the fixture's
    // engine. Only the kinds are loaded; the categories are not needed for them.
    other.LoadModuleCoreList();
    ASSERT_EQ(other.getModuleCores().size(), 78u);
    // One row, ped_qvs01 at index 40, is sampled in place of comparing all 78 again.
    EXPECT_EQ(other.getModuleCores()[40].sname, cores[40].sname);
    // Different addresses show that the list belongs to the engine object. The run whose fixture
    // engine is also double is the telling one, as there both objects have the same class and a
    // list shared by the class would show up.
    EXPECT_NE(&other.getModuleCores(), &cores);

    // The chooser's tools: seven tools and the merge, not splitters A and B.
    std::vector<std::string> tools;
    // Collects in registry order, so the comparison checks order as well. Ten rows are filed under
    // tools; the two hidden splitters drop out and eight names remain.
    for (const MODULE_CORE_INFO& c : cores)
        if (c.category == QVX_CATEGORY_TOOLS && c.bShowInChooser)
            tools.push_back(c.sname);
    EXPECT_EQ(tools, (std::vector<std::string>{"utl_tuner", "utl_multi_tuner", "utl_levels", "utl_stereo_levels",
                                               "utl_fanalyzer", "utl_tube", "utl_tonestack", "utl_splitter_merge"}));
}

TYPED_TEST(RegistryTest, EveryKindIsCreatedOrFailsCleanly)
{
    auto& e = *this->engine;
    const auto& cores = e.getModuleCores();
    for (size_t k = 0; k < cores.size(); ++k) {
        SCOPED_TRACE(cores[k].sname);
        // Made by index and again by name, so both ways of creation are covered. Neither module is
        // inserted into the chain, so the test owns them and the unique_ptrs delete them.
        std::unique_ptr<Xi_miscCoreAccess> made(e.createNewModule(uint32_t(k), false));
        std::unique_ptr<Xi_miscCoreAccess> byName(e.createNewModule(cores[k].sname.c_str()));
        // Looking at the float allocator is enough in both engines, because the order test
        // requires both allocators to be set or both to be null.
        if (cores[k].allocFloat) {
            ASSERT_NE(made, nullptr);
            ASSERT_NE(byName, nullptr);
            EXPECT_EQ(made->getModuleName(), cores[k].sname);
            // These Tolvik kinds answer the amplifiers' code, though filed
            // under their own category.
            const std::set<std::string> answerAmps = {"pre_tolvikHexan",   "pre_tolvikRostan",     "pre_tolvikJorx",
                                                      "power_tolvikHexan", "power_tolvikFernhold", "power_tolvikRostan"};
            // The convolution reverb, filed with the effects, answers the speakers' code.
            const int32_t answered = answerAmps.count(cores[k].sname) ? QVX_CATEGORY_AMPS
                                     : cores[k].sname == "reverb_3"   ? QVX_CATEGORY_SPEAKERS
                                                                      : cores[k].category;
            // The registry's category and the module's own answer may differ. For example,
            // power_tolvikHexan is filed under poweramps but answers amps, while
            // pre_tolvikFernhold is not in the set and must answer preamps, as filed.
            EXPECT_EQ(made->getCategory(), answered);
            // Creation alone must not prepare a module.
            EXPECT_FALSE(made->isPrepared());
        } else {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(byName, nullptr);
        }
    }
    // The splitter kinds are built with the engine.
    for (const char* name : {"utl_splitter_a", "utl_splitter_b", "utl_splitter_merge"})
        EXPECT_NE(cores[size_t(e.findModuleCore(name))].allocFloat, nullptr) << name;
    // A kind not built: the chain stays as it was.
    MODULE_CORE_INFO& unbuilt = e.getModuleCores()[size_t(e.findModuleCore("amp_01"))];
    // Clears both pointers through the reference into the engine's own list, so that either engine
    // finds amp_01 without an allocator. The fixture builds a new engine for each test, so the
    // change ends with this one.
    unbuilt.allocFloat = unbuilt.allocDouble = nullptr;
    e.insertModuleLast(e.findModuleCore("amp_01"));
    // Zero is the starting count too: the modules made in the loop above never entered the chain.
    EXPECT_EQ(e.getModuleCount(), 0);
}

// A failed lookup answers -1, for a near miss (amp_1) and for different case (Amp_10) alike. The
// indexes 0, 32 and 77 match the rows of g_kinds, 77 being the last.
TYPED_TEST(RegistryTest, LookupsByExactName)
{
    auto& e = *this->engine;
    EXPECT_EQ(e.findModuleCategory("amp_01"), QVX_CATEGORY_AMPS);
    EXPECT_EQ(e.findModuleCategory("utl_splitter_a"), QVX_CATEGORY_TOOLS);
    EXPECT_EQ(e.findModuleCategory("amp_1"), -1);
    EXPECT_EQ(e.findModuleCore("vsthost"), 0);
    EXPECT_EQ(e.findModuleCore("amp_10"), 77);
    EXPECT_EQ(e.findModuleCore("Amp_10"), -1);
    EXPECT_EQ(e.findModuleCore("convolver"), 32);

    // Removed from stock: gone by name, still counted, nothing else moved.
    e.deleteModuleFromStock("vsthost");
    EXPECT_EQ(e.findModuleCore("vsthost"), -1);
    EXPECT_EQ(e.createNewModule("vsthost"), nullptr);
    // The old index must fail as well as the name. The entry stays in the list as a slot that
    // creates nothing, which keeps later indexes valid: fx_volume is still 1.
    EXPECT_EQ(e.createNewModule(0u, true), nullptr);
    EXPECT_EQ(e.getModuleCores().size(), 78u);
    EXPECT_EQ(e.findModuleCore("fx_volume"), 1);
}

TYPED_TEST(RegistryTest, TheMergeKindBringsItsGroup)
{
    auto& e = *this->engine;
    // One insertion yields three modules in the order A, B, merge. The merge therefore sits at
    // index 2, which the parameter map checks below rely on.
    e.insertModuleLast(e.findModuleCore("utl_splitter_merge"));
    ASSERT_EQ(e.getModuleCount(), 3);
    const int32_t roles[] = {QVX_SPLITTER_A, QVX_SPLITTER_B, QVX_SPLITTER_MERGE};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(e.getModuleSplitterRole(i), roles[i]);
    // The product maps the merge's parameters and every module's switch.
    int32_t mergeEntries = 0, switches = 0;
    for (const qvxMidiMapEntry& m : e.getParamMap()) {
        // An entry can count in both totals. With one switch per module, the merge's five entries
        // include its own switch, and the switches of A and B bring the map to 5 + 2 = 7 entries.
        mergeEntries += m.module == 2;
        switches += m.parameter == QVX_PARAM_MODULE_ENABLE;
        EXPECT_TRUE(m.module == 2 || m.parameter == QVX_PARAM_MODULE_ENABLE) << m.module << " " << m.parameter;
    }
    EXPECT_EQ(mergeEntries, 5);
    EXPECT_EQ(switches, 3);
    // Deletes splitter B, the middle member, to show that removing one part takes the whole group
    // with it, and that the map keeps no entries for modules that are gone.
    e.deleteModule(e.getChain()[1]);
    EXPECT_EQ(e.getModuleCount(), 0);
    EXPECT_TRUE(e.getParamMap().empty());
}
