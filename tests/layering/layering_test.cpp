// Layers are folders: the tree's includes against the folders' declarations,
// and the checker itself on a small tree with a planted upward include.
#include "tests/layering/qvxLayering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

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

TEST(Layering, EveryIncludeOfTheTreeIsDeclared)
{
    ASSERT_TRUE(tree().count("engine/core")) << "no declarations read from " << QVX_FOLDERS_FILE;
    const std::vector<std::string> violations = qvxFindIncludeViolations(QVX_SOURCE_DIR, tree());
    EXPECT_TRUE(violations.empty()) << joined(violations);
}

TEST(Layering, DeclarationsFormNoCycle)
{
    const std::vector<std::string> cycles = qvxFindDeclarationCycles(tree());
    EXPECT_TRUE(cycles.empty()) << joined(cycles);
}

TEST(Layering, DspReachesNeitherTheEngineNorTheGui)
{
    const std::vector<std::string> above = {"storage/programs", "storage/fileselector",
                                            "engine/core", "engine/wrapper",
                                            "gui/hooks"};
    for (const char* dsp : {"dsp/filters", "dsp/resampling",
                            "dsp/measure", "dsp/circuit",
                            "dsp/dynamics", "dsp/modulation",
                            "dsp/cabinet", "dsp/convolver",
                            "dsp/soundfiles"}) {
        ASSERT_TRUE(tree().count(dsp)) << dsp;
        for (const std::string& f : qvxFolderClosure(tree(), dsp)) {
            EXPECT_TRUE(std::find(above.begin(), above.end(), f) == above.end()) << dsp << " reaches " << f;
            EXPECT_NE(f.rfind("CorvaneTrion/", 0), 0u) << dsp << " reaches " << f;
            for (const std::string& component : tree().at(f).wx)
                EXPECT_EQ(component, "base") << dsp << " reaches " << f << ", which links wx " << component;
        }
    }
}

TEST(Layering, ModelingFoldersKeepTheirOrder)
{
    // filters under everything; the circuit parts under the blocks built of
    // them; the resamplers, measurement and the cabinet reach no circuit.
    const std::string m = "dsp/";
    const std::vector<std::pair<std::string, std::vector<std::string>>> below = {
        {"filters", {"resampling", "measure", "circuit", "dynamics", "modulation", "cabinet"}},
        {"resampling", {"filters", "measure", "circuit", "dynamics", "modulation", "cabinet"}},
        {"measure", {"filters", "resampling", "circuit", "dynamics", "modulation", "cabinet"}},
        {"circuit", {"resampling", "measure", "dynamics", "modulation", "cabinet"}},
        {"dynamics", {"resampling", "measure", "modulation", "cabinet"}},
        {"modulation", {"resampling", "measure", "dynamics", "cabinet"}},
        {"cabinet", {"resampling", "measure", "circuit", "dynamics", "modulation"}},
    };
    for (const auto& [folder, unreachable] : below) {
        ASSERT_TRUE(tree().count(m + folder)) << folder;
        const std::vector<std::string> closure = qvxFolderClosure(tree(), m + folder);
        for (const std::string& other : unreachable)
            EXPECT_TRUE(std::find(closure.begin(), closure.end(), m + other) == closure.end())
                << folder << " reaches " << other;
    }
    EXPECT_FALSE(tree().count("dsp")) << "the modeling folders are declared one by one";
}

// The fixture: low/ and high/, where high may include low.
const std::string fixtureRoot = std::string(QVX_TEST_FIXTURES) + "/layering";

TEST(Layering, PlantedUpwardIncludeIsNamedWithFileAndLine)
{
    const qvxFolderDeclarations folders = qvxParseFolderDeclarations("low||\nhigh|low|\n");
    const std::vector<std::string> violations = qvxFindIncludeViolations(fixtureRoot, folders);
    ASSERT_EQ(violations.size(), 1u) << joined(violations);
    EXPECT_EQ(violations[0], "low/upward.cpp:2: includes \"high/high.h\" of high, which low does not declare");
}

TEST(Layering, IncludeOfNoDeclaredFolderIsAViolation)
{
    // Without a declaration of its own, high's header is nobody's.
    const qvxFolderDeclarations folders = qvxParseFolderDeclarations("low||\n");
    const std::vector<std::string> violations = qvxFindIncludeViolations(fixtureRoot, folders);
    ASSERT_EQ(violations.size(), 1u) << joined(violations);
    EXPECT_EQ(violations[0], "low/upward.cpp:2: includes \"high/high.h\" of no declared folder, which low does not declare");
}

TEST(Layering, DeclaringTheUpwardIncludeMakesACycle)
{
    // Declaring the include away only trades the violation for a cycle.
    const qvxFolderDeclarations folders = qvxParseFolderDeclarations("low|high|\nhigh|low|\n");
    EXPECT_TRUE(qvxFindIncludeViolations(fixtureRoot, folders).empty());
    const std::vector<std::string> cycles = qvxFindDeclarationCycles(folders);
    ASSERT_EQ(cycles.size(), 1u) << joined(cycles);
    EXPECT_EQ(cycles[0], "high -> low -> high");
}

TEST(Layering, CyclesAreFoundOnceAndChainsAreNotCycles)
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

}  // namespace
