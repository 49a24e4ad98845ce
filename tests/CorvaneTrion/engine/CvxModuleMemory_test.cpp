// What each module kind takes from the heap once prepared, in both engines
// and at two rates, as the C library counts it.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxModuleMemory.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

using namespace cvxTest;

namespace {

// Bytes in use on the heap, every arena and every mapped block.
int64_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks) + int64_t(m.hblkhd);
}

// Every knob of module at its top: the lengths, times, depths and counts a
// record may hold within them.
void setLargestKnobs(Xi_miscCoreAccess* module)
{
    for (const CvxStockParameter& p : cvxStockParameters()) {
        if (p.type == bIsFloat)
            module->setParameterFloat(p.id, p.maximum);
        else if (p.type == bIsInt)
            module->setParameterInt(p.id, int32_t(p.maximum));
    }
}

// One module of kind inserted (made and prepared) in engine: what it took,
// at its largest knobs when asked. The second of two, so that what every
// module of a kind shares (tables made once per process) is not counted.
template <typename T, int Q>
int64_t measureKind(ProductEngine<T, Q>& engine, int32_t kind, bool largest)
{
    int64_t taken = -1;
    const MODULE_CORE_INFO info = engine.getModuleCores()[size_t(kind)];
    for (int round = 0; round < 2; ++round) {
        while (engine.getModuleCount() > 0)
            engine.deleteModule(engine.getChain().back());
        const int64_t before = heapInUse();
        Xi_miscCoreAccess* module = (Q ? info.allocDouble : info.allocFloat)(&engine);
        if (!module)
            return -1;
        module->resetProcessChannels();
        if (largest)
            setLargestKnobs(module);
        engine.insertModuleAt(module, 0);
        const int64_t after = heapInUse();
        taken = engine.getModuleCount() == 1 ? after - before : -1;
    }
    return taken;
}

// every(name, measured bytes, internal rate) for each kind alone in an
// engine at the host rate; the splitter's parts come and go as a group and
// are left out.
template <typename T, int Q, typename Each>
void forEveryKind(float rate, Each&& every, bool largest = false)
{
    DataFolder folder;
    qvxEngineTest::MessageLog::record();
    RecordingWrapper wrapper;
    ProductEngine<T, Q> engine(&wrapper);
    engine.postCtor(-1, -1);
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(rate);
    engine.setMemoryBudget(INT64_MAX);
    const std::vector<MODULE_CORE_INFO> kinds = engine.getModuleCores();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const std::string name = kinds[k].sname;
        if (name.empty() || name.rfind("utl_splitter", 0) == 0)
            continue;
        every(name, measureKind(engine, int32_t(k), largest), double(engine.getInternalSampleRate()));
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

}  // namespace

// The figures the budget adds up are what each kind takes, at rates apart
// from those they were measured at: within a tenth, and a quarter of a
// mebibyte for the small kinds the table leaves out.
TEST(ModuleMemory, EveryKindsFigureIsWhatItTakesInBothEngines)
{
    if (SANITIZED)
        GTEST_SKIP() << "the sanitizers keep a heap of their own, which the C library does not count";
    int kinds = 0;
    const auto check = [&](int32_t sampleBytes) {
        return [&, sampleBytes](const std::string& name, int64_t measured, double internal) {
            SCOPED_TRACE(name + " at " + std::to_string(int(internal)) + " Hz, " + std::to_string(sampleBytes) +
                         "-byte samples");
            ASSERT_GE(measured, 0) << "not inserted";
            const int64_t estimate = cvxEstimateKindBytes(name.c_str(), internal, sampleBytes);
            EXPECT_NEAR(double(estimate), double(measured), 0.1 * double(measured) + 256.0 * 1024.0);
            ++kinds;
        };
    };
    for (float rate : {44100.0f, 96000.0f}) {
        forEveryKind<float, 0>(rate, check(4));
        forEveryKind<double, 1>(rate, check(8));
    }
    EXPECT_GT(kinds, 200);
}

// Prints every kind's measured bytes at its largest knobs at 48 and 192 kHz
// in both engines, and the table's rows fitted to them (run with
// --gtest_also_run_disabled_tests).
TEST(ModuleMemory, DISABLED_PrintEveryKind)
{
    struct Row {
        double at[2][2] = {};   // [engine][rate]: bytes
        double internal[2][2] = {};
    };
    std::vector<std::pair<std::string, Row>> rows;
    const auto record = [&](int engine, int rate) {
        return [&, engine, rate](const std::string& name, int64_t measured, double internal) {
            auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == name; });
            if (found == rows.end()) {
                rows.push_back({name, Row{}});
                found = rows.end() - 1;
            }
            found->second.at[engine][rate] = double(measured);
            found->second.internal[engine][rate] = internal;
        };
    };
    forEveryKind<float, 0>(48000.0f, record(0, 0), true);
    forEveryKind<float, 0>(192000.0f, record(0, 1), true);
    forEveryKind<double, 1>(48000.0f, record(1, 0), true);
    forEveryKind<double, 1>(192000.0f, record(1, 1), true);
    constexpr double mib = 1024.0 * 1024.0;
    for (const auto& [name, r] : rows)
        std::printf("figure %-28s 32-bit %8.2f %8.2f MiB  64-bit %8.2f %8.2f MiB\n", name.c_str(), r.at[0][0] / mib,
                    r.at[0][1] / mib, r.at[1][0] / mib, r.at[1][1] / mib);
    for (const auto& [name, r] : rows) {
        double fixed[2], perHz[2];
        for (int e = 0; e < 2; ++e) {
            perHz[e] = std::max(0.0, (r.at[e][1] - r.at[e][0]) / (r.internal[e][1] - r.internal[e][0]));
            fixed[e] = std::max(0.0, r.at[e][0] - perHz[e] * r.internal[e][0]);
        }
        if (std::max(r.at[0][1], r.at[1][1]) > 256.0 * 1024.0)
            std::printf("    {\"%s\", %.0f, %.3f, %.0f, %.3f},\n", name.c_str(), fixed[0], perHz[0], fixed[1],
                        perHz[1]);
    }
}
