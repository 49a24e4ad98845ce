// Every kind lets go of what its prepare took when it is unprepared, so that
// a rack replaced by one that does not fit beside it gives its memory back
// before the new one takes its own.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/CorvaneTrion/engine/shippedDataFolder.h"

using namespace cvxTest;

namespace {

int64_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks) + int64_t(m.hblkhd);
}

struct Kept {
    std::string kind;
    int64_t prepared = 0;  // what the prepare took
    int64_t kept = 0;      // what the unprepare left of it
    bool finite = true;    // a block run while unprepared came out finite
};

// Each kind made beside an engine at rate, prepared, unprepared: what the
// prepare took and what stayed. The second of two, so that what every module
// of a kind shares (tables made once per process) is not counted.
template <typename T, int Q>
std::vector<Kept> everyKind(float rate)
{
    qvxEngineTest::MessageLog::record();
    RecordingWrapper wrapper;
    ProductEngine<T, Q> engine(&wrapper);
    engine.postCtor(-1, -1);
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(rate);
    engine.setMemoryBudget(INT64_MAX);
    while (engine.getModuleCount() > 0)
        engine.deleteModule(engine.getChain().back());
    std::vector<Kept> kinds;
    std::vector<float> left(512), right(512);
    for (const MODULE_CORE_INFO& info : engine.getModuleCores()) {
        if (info.sname.empty() || info.sname.rfind("utl_splitter", 0) == 0)
            continue;
        Kept k{info.sname};
        for (int round = 0; round < 2; ++round) {
            Xi_miscCoreAccess* module = (Q ? info.allocDouble : info.allocFloat)(&engine);
            if (!module)
                break;
            module->resetProcessChannels();
            const int64_t made = heapInUse();
            engine.insertModuleAt(module, 0);
            const int64_t prepared = heapInUse();
            module->unprepare();
            k.prepared = prepared - made;
            k.kept = heapInUse() - made;
            // What lets go of its lines still takes a block run beside the
            // chain (a tweak page's measurement) until it is prepared again.
            for (size_t i = 0; i < left.size(); ++i)
                left[i] = right[i] = float(std::sin(0.05 * double(i)));
            float* channels[2] = {left.data(), right.data()};
            module->processFloatBuffers(channels, int32_t(left.size()), 2);
            for (size_t i = 0; i < left.size(); ++i)
                k.finite = k.finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            engine.deleteModule(module);
        }
        kinds.push_back(k);
    }
    return kinds;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

}  // namespace

// Kinds that keep some of their memory through an unprepare, each for the
// reason beside it: measured and reported, not held to the rule until their
// owners let go of it.
struct KnownOpen {
    const char* kind;
    const char* why;
};
const KnownOpen g_knownOpen[] = {
    {"delay", "the wobbles' onset detectors keep their peak windows"},
    {"delay2", "the wobbles' onset detectors keep their peak windows"},
};

const KnownOpen* knownOpen(const std::string& kind)
{
    for (const KnownOpen& k : g_knownOpen)
        if (kind == k.kind)
            return &k;
    return nullptr;
}

// What a kind keeps is near nothing (a twentieth of what its prepare took,
// and 64 KiB), or no more at 192 kHz than at 48 kHz: the tube stages'
// transfer tables, which every stage of the same settings shares and the
// rate does not size, are held by the stage until it goes.
TEST(UnprepareMemory, EveryKindLetsGoOfWhatItsPrepareTook)
{
    if (SANITIZED)
        GTEST_SKIP() << "the sanitizers keep a heap of their own, which the C library does not count";
    shippedData();
    constexpr double mib = 1024.0 * 1024.0;
    constexpr double slack = 64.0 * 1024.0;
    std::set<std::string> stillOpen;
    const auto check = [&](const std::vector<Kept>& low, const std::vector<Kept>& high, const char* engine) {
        ASSERT_EQ(low.size(), high.size());
        for (size_t k = 0; k < high.size(); ++k) {
            const Kept& h = high[k];
            const Kept& l = low[k];
            ASSERT_EQ(h.kind, l.kind);
            const bool released = double(h.kept) <= 0.05 * double(h.prepared) + slack;
            const bool fixed = double(h.kept - l.kept) <= 0.02 * double(h.kept) + slack;
            std::printf("unprepare %-22s %s at 192 kHz: prepared %8.3f MiB, kept %7.3f MiB (at 48 kHz %7.3f)\n",
                        h.kind.c_str(), engine, double(h.prepared) / mib, double(h.kept) / mib,
                        double(l.kept) / mib);
            EXPECT_TRUE(h.finite && l.finite) << h.kind << " " << engine << ": a block while unprepared";
            const KnownOpen* open = knownOpen(h.kind);
            if (open) {
                if (!released)
                    stillOpen.insert(h.kind + ": " + open->why);
                continue;
            }
            EXPECT_TRUE(released || fixed) << h.kind << " " << engine << " keeps " << double(h.kept) / mib
                                           << " MiB of the " << double(h.prepared) / mib
                                           << " MiB its prepare took (" << double(l.kept) / mib << " at 48 kHz)";
        }
    };
    check(everyKind<float, 0>(48000.0f), everyKind<float, 0>(192000.0f), "32-bit");
    check(everyKind<double, 1>(48000.0f), everyKind<double, 1>(192000.0f), "64-bit");
    for (const std::string& open : stillOpen)
        std::printf("unprepare known open: %s\n", open.c_str());
}
