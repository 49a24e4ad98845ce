// A program replacing a rack that does not fit beside it: the old rack lets
// go of its memory before the new one takes its own, so the heap holds one
// rack's at a time. This executable's operator new counts the bytes in use
// and their peak.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "tests/CorvaneTrion/engine/productTestSupport.h"

namespace {
std::atomic<int64_t> g_inUse{0};
std::atomic<int64_t> g_peak{0};
}  // namespace

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const int64_t now = g_inUse.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
// The replacement pair is malloc/free underneath, which GCC cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    g_inUse.fetch_sub(int64_t(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

using namespace cvxTest;

namespace {

// kind's index in engine's registry.
template <typename Engine>
int32_t kindIndex(Engine& engine, const std::string& name)
{
    const std::vector<MODULE_CORE_INFO> kinds = engine.getModuleCores();
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k].sname == name)
            return int32_t(k);
    return -1;
}

}  // namespace

// Sixteen delays at 192 kHz replaced by the same program again, under a
// budget that holds one rack and not two: the heap's peak during the load
// stays near one rack's, not two.
TEST(RackSwapMemory, TheOldRackLetsGoOfItsMemoryBeforeTheNewOneTakesItsOwn)
{
    DataFolder folder;
    qvxEngineTest::MessageLog::record();
    RecordingWrapper wrapper;
    ProductEngine<float, 0> engine(&wrapper);
    engine.postCtor(-1, -1);
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(192000.0f);
    engine.setMemoryBudget(INT64_MAX);
    while (engine.getModuleCount() > 0)
        engine.deleteModule(engine.getChain().back());

    const int32_t delay = kindIndex(engine, "delay");
    ASSERT_GE(delay, 0);
    const int64_t empty = g_inUse.load();
    for (int k = 0; k < 16; ++k)
        engine.insertModuleLast(delay);
    ASSERT_EQ(engine.getModuleCount(), 16);
    const int64_t rack = g_inUse.load() - empty;
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(engine.getPreset(&chunk, &length));
    std::unique_ptr<uint8_t[]> kept(chunk);

    // One rack fits, two do not: the load takes the path that unprepares
    // the old rack first.
    engine.setMemoryBudget(int64_t(1.5 * double(rack)));
    const int64_t before = g_inUse.load();
    g_peak.store(before);
    ASSERT_TRUE(engine.setPreset(chunk, length, false));
    const int64_t peak = g_peak.load() - before;
    ASSERT_EQ(engine.getModuleCount(), 16);
    EXPECT_TRUE(qvxEngineTest::MessageLog::texts().empty());
    constexpr double mib = 1024.0 * 1024.0;
    std::printf("rack swap: one rack %.1f MiB, the load's peak above it %.1f MiB\n", double(rack) / mib,
                double(peak) / mib);
    // Above the rack the heap held: what the wobbles keep through an
    // unprepare (a tenth of the rack) and the new rack's modules before they
    // are prepared. Both racks' lines at once would be a whole rack more.
    EXPECT_LT(double(peak), 0.25 * double(rack));
}
