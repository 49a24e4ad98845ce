// Code outside the engine takes the engine lock only through qvxEngineLock,
// so that no message box waits while it is held and no setter's derivation
// runs under it by accident: nothing but the engine's own folder reaches
// the lock itself (an engine's or a module's getLock, a module's lockEngine).
// The scan over the tree, the scan's rule on a small fixture, and what
// qvxEngineLock and qvxModuleLock promise.
//
// GCC 12 warns, wrongly, of an uninitialised std::function inside
// std::regex's automaton when the sanitizers instrument it; the warning's
// place is in the library's headers, so only a pragma ahead of them all
// keeps the sanitizer builds clean.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/qvxEngineLock.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxWaitUntil.h"

using namespace qvxEngineTest;

namespace {

namespace fs = std::filesystem;

// The source folders of the product; tests and benches hold the lock on
// purpose (probes, fixtures).
const char* const kSourceFolders[] = {"platform", "base",           "dsp",          "storage",    "engine",
                                      "widgets",  "gui",            "CorvaneTrion", "CorvaneTrionGui",
                                      "CorvaneLive_All", "CorvaneVst", "rtas_shell", "devtools", "tools"};

// The engine lock's own code.
const char* const kLockOwner = "engine/core/";

// Files still taking the lock raw, each to move onto qvxEngineLock.
const std::set<std::string> kNotYetMoved = {};

// Whether a line (comments stripped) reaches the engine lock itself rather
// than declaring or forwarding the accessor.
bool takesTheLockRaw(std::string line)
{
    if (const size_t comment = line.find("//"); comment != std::string::npos)
        line.erase(comment);
    static const std::regex use(R"(getLock\s*\(\s*\))");
    static const std::regex moduleTake(R"((->|\.)(un)?lockEngine\s*\()");
    if (std::regex_search(line, moduleTake))
        return true;
    static const std::regex declaration(
        R"((\*\s*|::)getLock\s*\(\s*\)\s*(override|=\s*0|const|\{|;|$))");
    static const std::regex forward(R"(return\s+[\w\->().]*getLock\s*\(\s*\)\s*;)");
    if (!std::regex_search(line, use))
        return false;
    return !std::regex_search(line, declaration) && !std::regex_search(line, forward);
}

std::vector<std::string> rawTakers(const fs::path& root)
{
    std::vector<std::string> found;
    for (const char* folder : kSourceFolders) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            if (relative.rfind(kLockOwner, 0) == 0 || kNotYetMoved.count(relative))
                continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                if (takesTheLockRaw(line))
                    found.push_back(relative + ":" + std::to_string(number) + ": " + line);
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

}  // namespace

TEST(EngineLockTakers, NoCodeOutsideTheEngineTakesTheLockRaw)
{
    ASSERT_TRUE(fs::is_directory(fs::path(QVX_SOURCE_DIR) / kLockOwner));
    EXPECT_EQ(joined(rawTakers(QVX_SOURCE_DIR)), "");
    // An allowance outlives its reason unnoticed otherwise.
    for (const std::string& file : kNotYetMoved)
        EXPECT_TRUE(fs::exists(fs::path(QVX_SOURCE_DIR) / file)) << file;
}

TEST(EngineLockTakers, TheScanTellsATakerFromTheAccessor)
{
    struct Case {
        const char* line;
        bool raw;
    };
    const Case cases[] = {
        {"    std::unique_lock<std::recursive_mutex> hold(*m_pXiPlugin->getLock());", true},
        {"        hold = std::unique_lock<std::recursive_mutex>(*m_pXiPlugin->getLock());", true},
        {"    std::lock_guard<std::recursive_mutex> lock(*engine->getLock());", true},
        {"    std::unique_lock<std::recursive_mutex> lock(*engine->getLock(), std::defer_lock);", true},
        {"    engine->getLock()->lock();", true},
        {"        m_pModule->lockEngine();", true},
        {"        m_pModule->unlockEngine();", true},
        {"    module.lockEngine();", true},
        {"    qvxEngineLock lock(module->getLock());", true},
        {"    qvxModuleLock hold(m_pModule, qvxModuleLock::skipFirst);", false},
        {"    void lockEngine() override;", false},
        {"void qvxcModuleCore<T, Q>::unlockEngine()", false},
        {"    std::recursive_mutex* lock = engine->getLock();", true},
        {"    qvxEngineLock lock(m_pXiPlugin);", false},
        {"    qvxEngineLock lock(engine, std::try_to_lock);", false},
        {"    std::recursive_mutex* getLock() override;", false},
        {"    virtual std::recursive_mutex* getLock() = 0;", false},
        {"std::recursive_mutex* qvxFormatWrapper::getLock() { return current()->getLock(); }", false},
        {"    // the panel used to call getLock() here", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(takesTheLockRaw(c.line), c.raw) << c.line;
}

TEST(EngineLockTakers, TheLockHeldMeansNoMessageBoxWaits)
{
    std::recursive_mutex lock;
    ASSERT_TRUE(qvxMessageMayWait());
    {
        qvxEngineLock held(lock);
        EXPECT_TRUE(held.owns());
        EXPECT_FALSE(qvxMessageMayWait());
        // Taken again on the same thread, as the engine's setters do.
        qvxEngineLock again(lock, std::try_to_lock);
        EXPECT_TRUE(again.owns());
    }
    EXPECT_TRUE(qvxMessageMayWait());

    // Held by another thread: the try form holds nothing and leaves boxes be.
    std::atomic<bool> taken{false}, done{false};
    std::thread other([&] {
        qvxEngineLock held(lock);
        taken.store(true);
        while (!done.load())
            std::this_thread::yield();
    });
    EXPECT_TRUE(qvxTest::waitUntil([&] { return taken.load(); }));
    {
        qvxEngineLock tried(lock, std::try_to_lock);
        EXPECT_FALSE(tried.owns());
        EXPECT_TRUE(qvxMessageMayWait());
    }
    done.store(true);
    other.join();

    // No engine holds nothing.
    {
        qvxEngineLock none(static_cast<Xi_miscNativeAccess*>(nullptr));
        EXPECT_FALSE(none.owns());
        EXPECT_TRUE(qvxMessageMayWait());
    }
}

namespace {

template <typename P>
class ModuleLockTest : public ::testing::Test {};
TYPED_TEST_SUITE(ModuleLockTest, EngineTypes);

// What a module edit holds at a point: the engine's skip count and whether
// this thread holds the engine lock.
template <typename Engine>
std::string heldBy(const Engine& engine)
{
    return "skip " + std::to_string(engine.getSkipCounter()) + ", lock " +
           std::to_string(qvxEngineLock::heldOnThisThread());
}

}  // namespace

// Tweak pages hold the lock through their module across a call and the
// next: held so, it keeps the same rule.
TYPED_TEST(ModuleLockTest, AModuleHoldingTheLockLetsNoMessageBoxWait)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::Quality;
    TestWrapper host;
    typename TypeParam::Engine engine(&host);
    testModule<T, Q> module(&engine);
    ASSERT_TRUE(qvxMessageMayWait());
    {
        qvxModuleLock held(&module);
        EXPECT_TRUE(held.owns());
        EXPECT_FALSE(qvxMessageMayWait());
        EXPECT_EQ(heldBy(engine), "skip 0, lock 1") << "a short store does not wait for the sound to fade";
    }
    EXPECT_TRUE(qvxMessageMayWait());
    EXPECT_EQ(heldBy(engine), "skip 0, lock 0");

    // Held by another thread, the lock is waited for, not skipped.
    std::atomic<bool> taken{false}, done{false};
    std::thread other([&] {
        qvxModuleLock held(&module);
        taken.store(true);
        while (!done.load())
            std::this_thread::yield();
    });
    ASSERT_TRUE(qvxTest::waitUntil([&] { return taken.load(); }));
    EXPECT_FALSE(engine.getLock()->try_lock());
    done.store(true);
    other.join();
    ASSERT_TRUE(engine.getLock()->try_lock());
    engine.getLock()->unlock();
}

// An edit that skips first: the skip is raised before the lock is taken and
// lowered only after the lock was left, also when the edit throws, so a
// block that starts in between stays silent instead of waiting.
TYPED_TEST(ModuleLockTest, ASkippingEditSkipsBeforeTheLockAndResumesAfterIt)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::Quality;
    TestWrapper host;
    typename TypeParam::Engine engine(&host);
    testModule<T, Q> module(&engine);
    {
        qvxModuleSkip skip(&module);
        EXPECT_EQ(heldBy(engine), "skip 1, lock 0");
        {
            qvxModuleLock held(&module, qvxModuleLock::skipFirst);
            EXPECT_EQ(heldBy(engine), "skip 2, lock 1");
        }
        EXPECT_EQ(heldBy(engine), "skip 1, lock 0");
        skip.finish();
        EXPECT_EQ(heldBy(engine), "skip 0, lock 0") << "finish resumes early";
    }
    EXPECT_EQ(heldBy(engine), "skip 0, lock 0") << "and the scope's end does not resume twice";

    EXPECT_THROW(
        {
            qvxModuleLock held(&module, qvxModuleLock::skipFirst);
            throw std::runtime_error("edit failed");
        },
        std::runtime_error);
    EXPECT_EQ(heldBy(engine), "skip 0, lock 0");
    EXPECT_TRUE(qvxMessageMayWait());

    // A page tried on its own has no module: nothing is held or skipped.
    qvxModuleLock none(static_cast<Xi_miscCoreAccess*>(nullptr), qvxModuleLock::skipFirst);
    EXPECT_FALSE(none.owns());
    qvxModuleSkip noSkip(static_cast<Xi_miscCoreAccess*>(nullptr));
    EXPECT_EQ(heldBy(engine), "skip 0, lock 0");
    EXPECT_TRUE(qvxMessageMayWait());
}
