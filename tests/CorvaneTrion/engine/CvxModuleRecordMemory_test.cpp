// What a module takes from the heap for the record it holds: the impulses
// its record names, read from the shipped data folder and from impulses as
// long as the loaders take, and its largest stored settings, against the
// figure the memory budget counts for it, in both engines at two rates.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/CorvaneTrion/engine/shippedDataFolder.h"

using namespace cvxTest;

namespace {

int64_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks) + int64_t(m.hblkhd);
}

// Where a kind keeps its impulse's name in its record: the FFT convolvers'
// 256 bytes of UTF-8, or the cabinet's 1024 of UTF-32BE.
struct ImpulseKind {
    const char* kind;
    int32_t nameOffset;
    bool wideName;
    std::vector<const char*> longest;  // impulses as long as its loader takes
};

const std::vector<ImpulseKind>& impulseKinds()
{
    static const std::vector<ImpulseKind> kinds = {
        {"convolver", 0, true, {"Long 44k.ewav"}},
        {"reverb_3", 0, false, {"Long 48k.ewav", "Long 192k.ewav"}},
        {"pre_tolvikRostan", 1592, false, {"Long 48k.ewav", "Long 192k.ewav"}},
        {"amp_tolvikRostan", 1592, false, {"Long 48k.ewav", "Long 192k.ewav"}},
        {"pre_tolvikFernhold", 2232, false, {"Long 48k.ewav", "Long 192k.ewav"}},
        {"amp_tolvikFernhold", 2232, false, {"Long 48k.ewav", "Long 192k.ewav"}},
    };
    return kinds;
}

void nameImpulse(uint8_t* record, const ImpulseKind& kind, const char* name)
{
    uint8_t* field = record + kind.nameOffset;
    if (kind.wideName) {
        std::memset(field, 0, 1024);
        for (size_t i = 0; name[i]; ++i)
            field[4 * i + 3] = uint8_t(name[i]);
    } else {
        std::memset(field, 0, 256);
        std::strcpy(reinterpret_cast<char*>(field), name);
    }
}

// One engine at a host rate with an empty rack and no budget of its own.
template <typename T, int Q>
struct Bench {
    explicit Bench(float rate)
    {
        qvxEngineTest::MessageLog::record();
        engine.postCtor(-1, -1);
        engine.loadDefaultPreset();
        engine.setExternalSampleRate(rate);
        engine.setMemoryBudget(INT64_MAX);
        clear();
        kinds = engine.getModuleCores();
    }
    void clear()
    {
        while (engine.getModuleCount() > 0)
            engine.deleteModule(engine.getChain().back());
    }
    int32_t kindIndex(const std::string& name) const
    {
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k].sname == name)
                return int32_t(k);
        return -1;
    }
    // A module of kind made, its record set by edit, counted by the budget
    // and inserted. The second of two, so that what every module of a kind
    // shares (tables made once per process) is not counted.
    struct Taken {
        int64_t measured = -1, estimate = -1;
    };
    template <typename Edit>
    Taken take(int32_t kind, Edit&& edit)
    {
        Taken taken;
        for (int round = 0; round < 2; ++round) {
            clear();
            const int64_t before = heapInUse();
            Xi_miscCoreAccess* module = (Q ? kinds[size_t(kind)].allocDouble : kinds[size_t(kind)].allocFloat)(&engine);
            if (!module)
                return taken;
            module->resetProcessChannels();
            edit(module);
            taken.estimate = engine.estimateModuleBytes(module, engine.getInternalSampleRate());
            engine.insertModuleAt(module, 0);
            taken.measured = heapInUse() - before;
        }
        clear();
        return taken;
    }

    RecordingWrapper wrapper;
    ProductEngine<T, Q> engine{&wrapper};
    std::vector<MODULE_CORE_INFO> kinds;
};

// The record of module with its impulse named name (null: the default's).
void setImpulse(Xi_miscCoreAccess* module, const ImpulseKind& kind, const char* name)
{
    if (!name)
        return;
    const int32_t size = module->getPresetBlobSize(QVX_BLOB_SHORT);
    std::unique_ptr<uint8_t[]> blob(module->getPresetBlob(QVX_BLOB_SHORT));
    nameImpulse(blob.get() + QVX_BLOB_SHORT_HEADER_SIZE, kind, name);
    ASSERT_EQ(module->setPreset(blob.get(), size, QVX_BLOB_SHORT), 1);
}

struct Tally {
    double worstOver = 0.0;     // the largest estimate / measured among the larger modules
    double worstTrimmed = 0.0;  // the same for the shipped impulses
    int cases = 0;
};

// The budget never counts less than a module takes. For an impulse that
// sounds to its end (trimmed nothing) not much more either: at most a half
// more than the larger modules take, plus a mebibyte and a half for the
// small ones, whose convolver's fixed part the estimate rounds up. A shipped
// impulse fades into silence, which the loaders trim, and the header does
// not tell how much: the estimate counts it whole.
void compare(const std::string& what, bool trimmed, int64_t measured, int64_t estimate, Tally& tally)
{
    SCOPED_TRACE(what);
    ASSERT_GE(measured, 0) << "not inserted";
    constexpr double mib = 1024.0 * 1024.0;
    EXPECT_GE(estimate, measured) << "the budget counts less than the module takes";
    if (!trimmed) {
        EXPECT_LE(double(estimate), 1.5 * double(measured) + 1.5 * mib);
    }
    std::printf("memory %-56s measured %9.2f MiB, counted %9.2f MiB\n", what.c_str(), double(measured) / mib,
                double(estimate) / mib);
    double& worst = trimmed ? tally.worstTrimmed : tally.worstOver;
    if (measured > 4 * mib)
        worst = std::max(worst, double(estimate) / double(measured));
    ++tally.cases;
}

template <typename T, int Q>
void everyImpulse(float rate, Tally& tally)
{
    Bench<T, Q> bench(rate);
    for (const ImpulseKind& kind : impulseKinds()) {
        const int32_t index = bench.kindIndex(kind.kind);
        ASSERT_GE(index, 0) << kind.kind;
        std::vector<const char*> names = kind.longest;
        names.insert(names.begin(), nullptr);
        for (const char* name : names) {
            const auto taken = bench.take(index, [&](Xi_miscCoreAccess* m) { setImpulse(m, kind, name); });
            compare(std::string(kind.kind) + " " + (name ? name : "shipped default") + " at " +
                        std::to_string(int(rate)) + " Hz, " + (Q ? "64" : "32") + "-bit",
                    name == nullptr, taken.measured, taken.estimate, tally);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

}  // namespace

// Every kind that convolves, with the impulse its default record names from
// the shipped data and with impulses as long as its loader takes.
TEST(ModuleRecordMemory, TheBudgetCountsTheImpulseEachRecordNames)
{
    if (SANITIZED)
        GTEST_SKIP() << "the sanitizers keep a heap of their own, which the C library does not count";
    shippedData();
    Tally tally;
    for (float rate : {48000.0f, 192000.0f}) {
        everyImpulse<float, 0>(rate, tally);
        everyImpulse<double, 1>(rate, tally);
    }
    EXPECT_EQ(tally.cases, 2 * 2 * 17);
    std::printf("memory impulses: the budget counts at most %.2f times what a module of over 4 MiB takes "
                "(%.2f with the shipped impulses)\n",
                tally.worstOver, tally.worstTrimmed);
}

// A program of one reverb naming a long impulse is counted as what the
// reverb takes (17 MiB in the 32-bit engine at 48 kHz, where its kind alone
// counts a quarter of a mebibyte): past a budget of 8 MiB it is refused with
// one message and the rack stays as it was.
TEST(ModuleRecordMemory, AProgramWithALongImpulseIsRefusedPastTheBudget)
{
    shippedData();
    const ImpulseKind& reverb = impulseKinds()[1];
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    {
        Bench<float, 0> saving(48000.0f);
        const int32_t index = saving.kindIndex(reverb.kind);
        Xi_miscCoreAccess* module = saving.kinds[size_t(index)].allocFloat(&saving.engine);
        module->resetProcessChannels();
        setImpulse(module, reverb, "Long 48k.ewav");
        saving.engine.insertModuleAt(module, 0);
        ASSERT_TRUE(saving.engine.getPreset(&chunk, &length));
    }
    std::unique_ptr<uint8_t[]> kept(chunk);

    Bench<float, 0> loading(48000.0f);
    loading.engine.insertModuleLast(loading.kindIndex("amp_01"));
    ASSERT_EQ(loading.engine.getModuleCount(), 1);
    loading.engine.setMemoryBudget(int64_t(8) << 20);
    qvxEngineTest::MessageLog::record();
    loading.engine.setPreset(chunk, length, false);
    ASSERT_EQ(loading.engine.getModuleCount(), 1);
    EXPECT_STREQ(loading.engine.getChain().front()->getModuleName(), "amp_01");
    ASSERT_EQ(qvxEngineTest::MessageLog::texts().size(), 1u);
    EXPECT_NE(qvxEngineTest::MessageLog::texts()[0].find("The program would take"), std::string::npos)
        << qvxEngineTest::MessageLog::texts()[0];
}

// Every kind with its knobs at their tops (the lengths, times, depths and
// counts a record may hold within them), with the impulses the shipped data
// gives the kinds that convolve, at both rates in both engines: the budget
// counts no less than each takes.
TEST(ModuleRecordMemory, TheBudgetCountsEveryKindAtItsLargestKnobs)
{
    if (SANITIZED)
        GTEST_SKIP() << "the sanitizers keep a heap of their own, which the C library does not count";
    shippedData();
    Tally tally;
    const auto every = [&](auto& bench, float rate, const char* engine) {
        for (size_t k = 0; k < bench.kinds.size(); ++k) {
            const std::string name = bench.kinds[k].sname;
            if (name.empty() || name.rfind("utl_splitter", 0) == 0)
                continue;
            const auto taken = bench.take(int32_t(k), [](Xi_miscCoreAccess* m) {
                for (const CvxStockParameter& p : cvxStockParameters()) {
                    if (p.type == bIsFloat)
                        m->setParameterFloat(p.id, p.maximum);
                    else if (p.type == bIsInt)
                        m->setParameterInt(p.id, int32_t(p.maximum));
                }
            });
            compare(name + " at its largest knobs at " + std::to_string(int(rate)) + " Hz, " + engine, true,
                    taken.measured, taken.estimate, tally);
        }
    };
    for (float rate : {48000.0f, 192000.0f}) {
        Bench<float, 0> narrow(rate);
        every(narrow, rate, "32-bit");
        Bench<double, 1> wide(rate);
        every(wide, rate, "64-bit");
    }
}
