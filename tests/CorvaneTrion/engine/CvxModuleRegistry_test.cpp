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

struct Kind {
    const char* name;
    int32_t category;
    bool shown;
};

// The registry as the chooser and the stored programs know it.
const Kind g_kinds[] = {
    {"vsthost", 1, true},
    {"fx_volume", 1, true},
    {"fx_01", 1, true},
    {"fx_gr8", 1, true},
    {"eq8", 1, true},
    {"fx_02", 1, true},
    {"reverb_2", 1, true},
    {"reverb_3", 1, true},
    {"compressor2", 1, true},
    {"compressor_tube", 1, true},
    {"stereo_delay", 1, true},
    {"pre_tolvikHexan", 0, true},
    {"pre_tolvikFernhold", 0, true},
    {"pre_tolvikRostan", 0, true},
    {"pre_tolvikJorx", 0, true},
    {"pre_01", 0, true},
    {"pre_02", 0, true},
    {"pre_03", 0, true},
    {"pre_04", 0, true},
    {"pre_05", 0, true},
    {"pre_06", 0, true},
    {"pre_07", 0, true},
    {"pre_08", 0, true},
    {"power_tolvikHexan", 2, true},
    {"power_tolvikFernhold", 2, true},
    {"power_tolvikRostan", 2, true},
    {"power_01", 2, true},
    {"power_02", 2, true},
    {"power_03", 2, true},
    {"power_04", 2, true},
    {"power_05", 2, true},
    {"power_06", 2, true},
    {"convolver", 3, true},
    {"speaker_01", 3, true},
    {"ped_screamer", 5, true},
    {"compressor_simple", 5, true},
    {"chorus", 5, true},
    {"ped_guvnor", 5, true},
    {"treblebooster", 5, true},
    {"fx_noisegate", 5, true},
    {"ped_qvs01", 5, true},
    {"ped_qvs04", 5, true},
    {"ped_qvs03", 5, true},
    {"wah", 5, true},
    {"fx_tremolo", 5, true},
    {"vibrato", 5, true},
    {"flanger", 5, true},
    {"fx_03", 5, true},
    {"delay", 5, true},
    {"delay2", 5, true},
    {"limiter", 5, true},
    {"fx_auto_swell", 5, true},
    {"fx_octapus", 5, true},
    {"utl_tuner", 6, true},
    {"utl_multi_tuner", 6, true},
    {"utl_levels", 6, true},
    {"utl_stereo_levels", 6, true},
    {"utl_fanalyzer", 6, true},
    {"utl_tube", 6, true},
    {"utl_tonestack", 6, true},
    {"utl_splitter_a", 6, false},
    {"utl_splitter_b", 6, false},
    {"utl_splitter_merge", 6, true},
    {"amp_tolvikHexan", 4, true},
    {"amp_tolvikHexanplus", 4, true},
    {"amp_tolvikRostan", 4, true},
    {"amp_tolvikJorx", 4, true},
    {"amp_tolvikTierce", 4, true},
    {"amp_tolvikFernhold", 4, true},
    {"amp_06", 4, true},
    {"amp_07", 4, true},
    {"amp_09", 4, true},
    {"amp_03", 4, true},
    {"amp_04", 4, true},
    {"amp_01", 4, true},
    {"amp_05", 4, true},
    {"amp_08", 4, true},
    {"amp_10", 4, true},
};
static_assert(sizeof g_kinds / sizeof g_kinds[0] == 78);

template <typename P>
class RegistryTest : public ::testing::Test {
protected:
    using Engine = CvxNative_regular<typename P::Sample, P::Quality>;
    static constexpr int Q = P::Quality;
    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        engine = std::make_unique<Engine>(&host);
        engine->LoadModuleCoreCategories();
        engine->LoadModuleCoreList();
    }
    void TearDown() override { installSink(nullptr); }

    TestWrapper host;
    std::unique_ptr<Engine> engine;
};
TYPED_TEST_SUITE(RegistryTest, EngineTypes);

}  // namespace

TYPED_TEST(RegistryTest, SevenCategoriesInChooserOrder)
{
    const struct {
        int32_t category;
        const char* name;
        int32_t buttonType;
    } expected[] = {{5, "Stomp boxes", 11}, {4, "Amps", 14},    {0, "Preamps", 8}, {2, "Poweramps", 9},
                    {3, "Speakers", 10},    {1, "Effects", 12}, {6, "Tools", 13}};
    const auto& categories = this->engine->getModuleCategories();
    ASSERT_EQ(categories.size(), 7u);
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(categories[k].category, expected[k].category) << k;
        EXPECT_EQ(categories[k].name, expected[k].name) << k;
        EXPECT_EQ(categories[k].buttonType, expected[k].buttonType) << k;
    }
}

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
    other.LoadModuleCoreList();
    ASSERT_EQ(other.getModuleCores().size(), 78u);
    EXPECT_EQ(other.getModuleCores()[40].sname, cores[40].sname);
    EXPECT_NE(&other.getModuleCores(), &cores);

    // The chooser's tools: seven tools and the merge, not splitters A and B.
    std::vector<std::string> tools;
    for (const MODULE_CORE_INFO& c : cores)
        if (c.category == 6 && c.bShowInChooser)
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
        std::unique_ptr<Xi_miscCoreAccess> made(e.createNewModule(uint32_t(k), false));
        std::unique_ptr<Xi_miscCoreAccess> byName(e.createNewModule(cores[k].sname.c_str()));
        if (cores[k].allocFloat) {
            ASSERT_NE(made, nullptr);
            ASSERT_NE(byName, nullptr);
            EXPECT_EQ(made->getModuleName(), cores[k].sname);
            // These Tolvik kinds answer the amplifiers' code, though filed
            // under their own category.
            const std::set<std::string> answerAmps = {"pre_tolvikHexan",   "pre_tolvikRostan",     "pre_tolvikJorx",
                                                      "power_tolvikHexan", "power_tolvikFernhold", "power_tolvikRostan"};
            // The convolution reverb, filed with the effects, answers the speakers' code.
            const int32_t answered = answerAmps.count(cores[k].sname) ? 4 : cores[k].sname == "reverb_3" ? 3 : cores[k].category;
            EXPECT_EQ(made->getCategory(), answered);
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
    unbuilt.allocFloat = unbuilt.allocDouble = nullptr;
    e.insertModuleLast(e.findModuleCore("amp_01"));
    EXPECT_EQ(e.getModuleCount(), 0);
}

TYPED_TEST(RegistryTest, LookupsByExactName)
{
    auto& e = *this->engine;
    EXPECT_EQ(e.findModuleCategory("amp_01"), 4);
    EXPECT_EQ(e.findModuleCategory("utl_splitter_a"), 6);
    EXPECT_EQ(e.findModuleCategory("amp_1"), -1);
    EXPECT_EQ(e.findModuleCore("vsthost"), 0);
    EXPECT_EQ(e.findModuleCore("amp_10"), 77);
    EXPECT_EQ(e.findModuleCore("Amp_10"), -1);
    EXPECT_EQ(e.findModuleCore("convolver"), 32);

    // Removed from stock: gone by name, still counted, nothing else moved.
    e.deleteModuleFromStock("vsthost");
    EXPECT_EQ(e.findModuleCore("vsthost"), -1);
    EXPECT_EQ(e.createNewModule("vsthost"), nullptr);
    EXPECT_EQ(e.createNewModule(0u, true), nullptr);
    EXPECT_EQ(e.getModuleCores().size(), 78u);
    EXPECT_EQ(e.findModuleCore("fx_volume"), 1);
}

TYPED_TEST(RegistryTest, TheMergeKindBringsItsGroup)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.findModuleCore("utl_splitter_merge"));
    ASSERT_EQ(e.getModuleCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(e.getModuleSplitterRole(i), i + 1);
    // The product maps the merge's parameters and every module's switch.
    int32_t mergeEntries = 0, switches = 0;
    for (const qvxMidiMapEntry& m : e.getParamMap()) {
        mergeEntries += m.module == 2;
        switches += m.parameter == QVX_PARAM_MODULE_ENABLE;
        EXPECT_TRUE(m.module == 2 || m.parameter == QVX_PARAM_MODULE_ENABLE) << m.module << " " << m.parameter;
    }
    EXPECT_EQ(mergeEntries, 5);
    EXPECT_EQ(switches, 3);
    e.deleteModule(e.getChain()[1]);
    EXPECT_EQ(e.getModuleCount(), 0);
    EXPECT_TRUE(e.getParamMap().empty());
}
