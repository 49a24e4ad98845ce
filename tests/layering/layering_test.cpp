// Layers are folders: the tree against the folders' declarations and ranks,
// and each rule on a small fixture that breaks it.
#include "tests/layering/qvxLayering.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

const qvxFolderDeclarations& tree()
{
    static const qvxFolderDeclarations folders = qvxParseFolderDeclarations(readFile(QVX_FOLDERS_FILE));
    return folders;
}

// The layers that run without a display: everything below the widgets, and
// the product's engine and modules.
const std::vector<std::string> headless = {"platform", "base/", "dsp/", "storage/", "engine/", "CorvaneTrion/"};

// The tests' own folders, which test the tree as a whole or serve every test.
const std::vector<std::string> testsOwnFolders = {"support", "fixtures", "fuzz", "layering"};

TEST(Layering, EveryIncludeOfTheTreeIsDeclared)
{
    ASSERT_TRUE(tree().count("engine/core")) << "no declarations read from " << QVX_FOLDERS_FILE;
    EXPECT_EQ(joined(qvxFindIncludeViolations(QVX_SOURCE_DIR, tree())), "");
}

TEST(Layering, EveryDeclarationLiesBelowTheDeclaringFolder)
{
    EXPECT_EQ(joined(qvxFindUpwardDeclarations(tree())), "");
    EXPECT_EQ(joined(qvxFindDeclarationCycles(tree())), "");
}

TEST(Layering, EveryDeclarationIsUsed)
{
    EXPECT_EQ(joined(qvxFindUnusedDeclarations(QVX_SOURCE_DIR, tree())), "");
}

TEST(Layering, HeadlessLayersUseWxBaseAtMost)
{
    EXPECT_EQ(joined(qvxFindHeadlessViolations(tree(), headless)), "");
}

TEST(Layering, WidgetsNeverReachTheEngine)
{
    EXPECT_EQ(joined(qvxFindForbiddenReach(tree(), {"widgets/"}, {"engine/", "gui/", "CorvaneTrion/"})), "");
}

TEST(Layering, DspModelingFoldersKeepTheirOrder)
{
    // filters under everything; the circuit parts under the blocks built of
    // them; the resamplers, measurement and the cabinet reach no circuit.
    struct Case {
        std::string folder;
        std::vector<std::string> unreachable;
    } cases[] = {
        {"dsp/filters", {"dsp/resampling", "dsp/measure", "dsp/circuit", "dsp/dynamics", "dsp/modulation", "dsp/cabinet"}},
        {"dsp/resampling", {"dsp/filters", "dsp/measure", "dsp/circuit", "dsp/dynamics", "dsp/modulation", "dsp/cabinet"}},
        {"dsp/measure", {"dsp/filters", "dsp/resampling", "dsp/circuit", "dsp/dynamics", "dsp/modulation", "dsp/cabinet"}},
        {"dsp/circuit", {"dsp/resampling", "dsp/measure", "dsp/dynamics", "dsp/modulation", "dsp/cabinet"}},
        {"dsp/dynamics", {"dsp/resampling", "dsp/measure", "dsp/modulation", "dsp/cabinet"}},
        {"dsp/modulation", {"dsp/resampling", "dsp/measure", "dsp/dynamics", "dsp/cabinet"}},
        {"dsp/cabinet", {"dsp/resampling", "dsp/measure", "dsp/circuit", "dsp/dynamics", "dsp/modulation"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tree().count(c.folder)) << c.folder;
        EXPECT_EQ(joined(qvxFindForbiddenReach(tree(), {c.folder}, c.unreachable)), "");
    }
}

TEST(Layering, EveryPanelSitsInTheFamilyFolderOfItsModule)
{
    EXPECT_EQ(joined(qvxFindMisplacedPanels(QVX_SOURCE_DIR, "CorvaneTrion/modules", "CorvaneTrionGui/panels")), "");
}

TEST(Layering, PanelsNeverReachTheModules)
{
    // A panel reads its kind's ids from CorvaneTrion/params/ids: a module
    // header would compile the kind's circuit into the panel, and rebuild
    // every panel when a tube stage changes.
    const std::vector<std::string> from = {"CorvaneTrionGui/panels/"};
    const std::vector<std::string> modules = {"CorvaneTrion/modules/"};
    EXPECT_EQ(joined(qvxFindForbiddenIncludes(QVX_SOURCE_DIR, tree(), from, modules)), "");
    EXPECT_EQ(joined(qvxFindForbiddenReach(tree(), from, modules)), "");
}

TEST(Layering, EveryTestFolderHasASourceTwin)
{
    EXPECT_EQ(joined(qvxFindTestFoldersWithoutTwin(QVX_SOURCE_DIR, "tests", testsOwnFolders)), "");
}

// The fixture: low/ and high/ (high/inner belongs to high), where high
// includes low, and low/upward.cpp includes high as low/angled.h does in
// angle brackets; product/ holds two module
// families and panels, one of them misplaced and one family without its
// twin, and one panel includes its module; tests/ holds a twin, an orphan
// and a folder of the tests' own.
const std::string fixtureRoot = std::string(QVX_TEST_FIXTURES) + "/layering";

TEST(LayeringRules, PlantedUpwardIncludeIsNamedWithFileAndLine)
{
    // In quotes or in angle brackets alike; system headers are no folder's.
    const qvxFolderDeclarations folders = qvxParseFolderDeclarations("low||\nhigh|low|\n");
    EXPECT_EQ(joined(qvxFindIncludeViolations(fixtureRoot, folders)),
              "low/angled.h:5: includes \"high/inner/inner.h\" of high, which low does not declare\n"
              "low/upward.cpp:2: includes \"high/high.h\" of high, which low does not declare\n");
}

TEST(LayeringRules, IncludeOfNoDeclaredFolderIsAViolation)
{
    // Without a declaration of its own, high's header is nobody's.
    const qvxFolderDeclarations folders = qvxParseFolderDeclarations("low||\n");
    EXPECT_EQ(joined(qvxFindIncludeViolations(fixtureRoot, folders)),
              "low/angled.h:5: includes \"high/inner/inner.h\" of no declared folder, which low does not declare\n"
              "low/upward.cpp:2: includes \"high/high.h\" of no declared folder, which low does not declare\n");
}

TEST(LayeringRules, DeclaringTheUpwardIncludeFailsByRankAndByCycle)
{
    // Declaring the include away trades the violation for an upward
    // declaration, and for a cycle.
    const qvxFolderDeclarations folders = qvxParseFolderDeclarations("low|high|\nhigh|low|\n");
    EXPECT_TRUE(qvxFindIncludeViolations(fixtureRoot, folders).empty());
    EXPECT_EQ(joined(qvxFindUpwardDeclarations(folders)),
              "low declares high, which does not lie below it (rank 0 against 1)\n");
    EXPECT_EQ(joined(qvxFindDeclarationCycles(folders)), "high -> low -> high\n");
}

TEST(LayeringRules, RankFollowsTheOrderOfTheDeclarations)
{
    struct Case {
        const char* declarations;
        const char* upward;
    } cases[] = {
        {"a||\nb|a|\nc|a b|\n", ""},
        {"b|a|\na||\n", "b declares a, which does not lie below it (rank 0 against 1)\n"},
        {"a|a|\n", "a declares a, which does not lie below it (rank 0 against 0)\n"},
        {"a|missing|\n", "a declares missing, which does not lie below it (rank 0 against none)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(qvxFindUpwardDeclarations(qvxParseFolderDeclarations(c.declarations))), c.upward)
            << c.declarations;
}

TEST(LayeringRules, CyclesAreFoundOnceAndChainsAreNotCycles)
{
    struct Case {
        const char* declarations;
        std::vector<std::string> cycles;
    } cases[] = {
        {"a|b|\nb|c|\nc||\n", {}},
        {"a|b c|\nb|c|\nc||\n", {}},
        {"a|a|\n", {"a -> a"}},
        {"a|b|\nb|c|\nc|a|\nd|a|\n", {"a -> b -> c -> a"}},
        {"a|b|\nb|a c|\nc|b|\n", {"a -> b -> a", "b -> c -> b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvxFindDeclarationCycles(qvxParseFolderDeclarations(c.declarations)), c.cycles) << c.declarations;
}

TEST(LayeringRules, ADeclarationNoIncludeReachesIsUnused)
{
    // high includes low; low includes only itself and high (undeclared here).
    EXPECT_EQ(joined(qvxFindUnusedDeclarations(fixtureRoot, qvxParseFolderDeclarations("low||\nhigh|low|\n"))), "");
    EXPECT_EQ(joined(qvxFindUnusedDeclarations(fixtureRoot,
                                               qvxParseFolderDeclarations("platform||\nlow|platform|\nhigh|low|\n"))),
              "low declares platform but includes none of its files\n");
}

TEST(LayeringRules, HeadlessFoldersReachNoGuiFolderAndNoWxBeyondBase)
{
    const qvxFolderDeclarations folders =
        qvxParseFolderDeclarations("engine/a||base\nwidgets/b||base core\nengine/c|widgets/b|base\nengine/d||base xml\n");
    EXPECT_EQ(joined(qvxFindHeadlessViolations(folders, {"engine/"})),
              "engine/c reaches widgets/b\n"
              "engine/d reaches engine/d, which links wx xml\n");
}

TEST(LayeringRules, AForbiddenReachIsFoundThroughEveryStep)
{
    const qvxFolderDeclarations folders =
        qvxParseFolderDeclarations("engine/core||\nwidgets/seam||\nwidgets/a|widgets/seam|\nwidgets/b|widgets/a engine/core|\n");
    EXPECT_EQ(joined(qvxFindForbiddenReach(folders, {"widgets/"}, {"engine/"})), "widgets/b reaches engine/core\n");
    EXPECT_EQ(joined(qvxFindForbiddenReach(folders, {"widgets/a"}, {"engine/"})), "");
}

TEST(LayeringRules, APanelOutsideItsModulesFamilyOrAFamilyWithoutModulesIsNamed)
{
    EXPECT_EQ(joined(qvxFindMisplacedPanels(fixtureRoot, "product/modules", "product/panels")),
              "product/panels/effects/ped_drive_gui.h: its module ped_drive is in product/modules/stomps\n"
              "product/panels/pedals: no module folder product/modules/pedals\n"
              "product/panels/pedals/eq_gui.h: its module eq is in product/modules/effects\n");
}

TEST(LayeringRules, APanelIncludingAModuleIsNamedByFileAndByReach)
{
    // product/panels/effects/eq_gui.h includes its module; the stomps
    // panels' folder reaches the modules only through its declarations.
    const qvxFolderDeclarations folders = qvxParseFolderDeclarations(
        "product/modules/effects||\nproduct/modules/stomps||\nproduct/panels/effects|product/modules/effects|\n"
        "product/panels/stomps|product/panels/effects|\n");
    EXPECT_EQ(joined(qvxFindForbiddenIncludes(fixtureRoot, folders, {"product/panels/"}, {"product/modules/"})),
              "product/panels/effects/eq_gui.h:3: includes \"product/modules/effects/eq.h\" of product/modules/effects, "
              "which lies below product/modules/\n");
    EXPECT_EQ(joined(qvxFindForbiddenReach(folders, {"product/panels/"}, {"product/modules/"})),
              "product/panels/effects reaches product/modules/effects\n"
              "product/panels/stomps reaches product/modules/effects\n");
    // Only the places named are forbidden.
    EXPECT_EQ(joined(qvxFindForbiddenIncludes(fixtureRoot, folders, {"product/panels/"}, {"product/modules/stomps"})),
              "");
}

TEST(LayeringRules, ATestFolderWithoutSourceTwinIsNamed)
{
    EXPECT_EQ(joined(qvxFindTestFoldersWithoutTwin(fixtureRoot, "tests", {"support"})),
              "tests/orphan: no source folder orphan\n");
}

}  // namespace
