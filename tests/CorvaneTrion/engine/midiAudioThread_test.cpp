// MIDI and host values on the audio thread, as a host hands over its events
// and its parameters before a block: a controller mapped to any id of any
// kind, or a host's value for it, moves the parameter without the audio
// thread allocating, freeing or opening a file; what needs memory or a file
// (an impulse built again, a line rebuilt) is done off that thread, and
// arrives. Every kind of the registry, every stock id, both engines, with
// the impulses of the built installation folder. Its own executable: the
// allocator and the file opens of the whole process are counted here.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/qvxThread.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/support/qvxThreadCallCounter.h"
#include "tests/support/qvxWaitUntil.h"

using namespace cvxTest;

namespace {

// The folder the build lays out, with its impulses, reverbs and speakers,
// copied into the test's own data folder (which the engine writes to).
struct ShippedData : DataFolder {
    ShippedData()
    {
        for (const char* sub : {"impulses", "reverbs", "speakers"})
            std::filesystem::copy(std::string(QVX_TEST_INSTALL_DIR) + "/" + sub, dir.file(sub),
                                  std::filesystem::copy_options::recursive);
    }
};

// One (kind, id) whose messages on the audio thread touched the heap or
// the file system, or left the parameter other than the same messages off
// it.
struct Finding {
    std::string kind;
    int32_t id;
    long heap, frees, opens;
    bool differs;
};

std::string describe(const std::vector<Finding>& found)
{
    std::string text;
    for (const Finding& f : found)
        text += f.kind + " " + std::to_string(f.id) + ": " + std::to_string(f.heap) + " allocations, " +
                std::to_string(f.frees) + " frees, " + std::to_string(f.opens) + " opens" +
                (f.differs ? ", not what the same messages set off the audio thread" : "") + "\n";
    return text;
}

// Kinds and ids ("kind id") whose stage for a new value would take its
// storage on the thread that sets it and does not say so (needsMemoryToSet):
// none. The stages of a stress curve and of the compressor's curve take
// theirs at the prepare. An entry that goes, or a new one, fails here.
const std::set<std::string> g_knownToAllocate = {};

// What a module (or the engine, for none) reads for id, in all three types.
struct Reading {
    bool answered = false;
    float f = 0.0f;
    int32_t i = 0;
    bool b = false;
    bool operator==(const Reading& o) const
    {
        return answered == o.answered && (f == o.f || (f != f && o.f != o.f)) && i == o.i && b == o.b;
    }
};
Reading read(Xi_miscNativeAccess& e, Xi_miscCoreAccess* m, int32_t id)
{
    Reading r;
    if (!m) {
        r.answered = e.getParameterFloat(id, &r.f);
        e.getParameterBool(id, &r.b);
        e.getParameterInt(id, &r.i);
        return r;
    }
    r.answered = m->getParameterFloat(id, &r.f);
    m->getParameterBool(id, &r.b);
    m->getParameterInt(id, &r.i);
    return r;
}
// The chain's module at index, or none for -1.
template <typename E>
Xi_miscCoreAccess* moduleOf(E& e, int32_t index)
{
    return index < 0 ? nullptr : e.getChain().at(size_t(index));
}

// Every finding must be a known one, and every known one found: a kind on
// the list that allocates nothing any more is taken off it.
void expectOnlyKnown(const std::vector<Finding>& found, const std::set<std::string>& known)
{
    std::set<std::string> open;
    std::vector<Finding> wrong;
    for (const Finding& f : found) {
        const std::string name = f.kind + " " + std::to_string(f.id);
        if (known.count(name) && !f.frees && !f.opens && !f.differs)
            open.insert(name);
        else
            wrong.push_back(f);
    }
    EXPECT_TRUE(wrong.empty()) << describe(wrong);
    EXPECT_EQ(open, known) << "a known entry no longer allocates: take it off the list";
}

template <typename P>
class MidiAudioThread : public ::testing::Test {
protected:
    using Engine = typename P::Engine;
    static constexpr int32_t kController = 7;

    // A switch of the impulse's folder set from a controller leaves the
    // name unresolved: the boxes that say so are answered, not shown.
    void SetUp() override { qvxTest::Messages::record(); }

    // An engine at 48 kHz with one module of the kind (none for null),
    // mapped to nothing yet; with audio, this thread runs a block and is
    // its audio thread from then on.
    static void build(Engine& e, const char* kind, bool audio)
    {
        e.postCtor(-1, -1);
        ASSERT_EQ(e.getModuleCount(), 0);
        e.setExternalSampleRate(48000.0f);
        if (kind) {
            e.insertModuleLast(e.findModuleCore(kind));
            ASSERT_EQ(e.getModuleCount(), 1) << kind;
        }
        std::vector<float> l(256, 0.0f), r(256, 0.0f);
        float* io[2] = {l.data(), r.data()};
        if (audio) {
            e.processHostBlock(io, io, 256);
            ASSERT_EQ(e.getCriticalThreadId(), qvxCurrentThreadId());
        } else {
            // The same block, on a thread of its own, which ends.
            std::thread([&] { e.processHostBlock(io, io, 256); }).join();
        }
    }
    // Maps the controller to each id of module (-1: the engine) in turn and
    // sends it three values on the audio thread of one engine and on no
    // audio thread of another; collects what the first thread did wrong.
    void sweep(const char* kind, int32_t module, std::vector<Finding>& found)
    {
        Engine audio, reference;
        build(audio, kind, true);
        build(reference, kind, false);
        if (HasFatalFailure())
            return;
        for (int32_t id = 0; id < QVX_STOCK_PARAMETERS; ++id) {
            for (Engine* e : {&audio, &reference})
                e->addMidiMapEntry(module, id, 0xb0, kController);
            Finding f{kind ? kind : "engine", id, 0, 0, 0, false};
            for (int32_t value : {127, 0, 64}) {
                {
                    qvxThreadCalls::Watch watch;
                    audio.onMidiMessage(0xb0, kController, value);
                    f.heap += watch.heap();
                    f.frees += watch.frees();
                    f.opens += watch.opens();
                }
                reference.onMidiMessage(0xb0, kController, value);
                const Reading wanted = read(reference, moduleOf(reference, module), id);
                // What was handed off arrives on another thread.
                if (!qvxTest::waitUntil([&] { return read(audio, moduleOf(audio, module), id) == wanted; }))
                    f.differs = true;
            }
            for (Engine* e : {&audio, &reference})
                e->addMidiMapEntry(module, id, -1, -1);
            if (f.heap || f.frees || f.opens || f.differs)
                found.push_back(f);
        }
    }

    // Makes every stock id automatable (index = id past the product's own)
    // and sets each in turn to three host values on the audio thread of one
    // engine, as a host's block does, and on no audio thread of another.
    void sweepAutomation(const char* kind, std::vector<Finding>& found)
    {
        Engine audio, reference;
        build(audio, kind, true);
        build(reference, kind, false);
        if (HasFatalFailure())
            return;
        const int32_t first = audio.getAutomatableCount();
        for (Engine* e : {&audio, &reference})
            for (int32_t id = 0; id < QVX_STOCK_PARAMETERS; ++id)
                e->makeAutomatable(id);
        for (int32_t id = 0; id < QVX_STOCK_PARAMETERS; ++id) {
            if (!read(audio, moduleOf(audio, 0), id).answered)
                continue;
            Finding f{kind, id, 0, 0, 0, false};
            for (float value : {1.0f, 0.0f, 0.5f}) {
                {
                    qvxThreadCalls::Watch watch;
                    audio.setHostAutomation(first + id, value);
                    f.heap += watch.heap();
                    f.frees += watch.frees();
                    f.opens += watch.opens();
                }
                reference.setHostAutomation(first + id, value);
                const Reading wanted = read(reference, moduleOf(reference, 0), id);
                if (!qvxTest::waitUntil([&] { return read(audio, moduleOf(audio, 0), id) == wanted; }))
                    f.differs = true;
            }
            if (f.heap || f.frees || f.opens || f.differs)
                found.push_back(f);
        }
    }
    // Every kind of the registry but the splitter's halves, which come only
    // with their group.
    static std::vector<std::string> kinds()
    {
        Engine names;
        names.postCtor(-1, -1);
        std::vector<std::string> found;
        for (const MODULE_CORE_INFO& core : names.getModuleCores())
            if (core.allocFloat && core.sname.rfind("utl_splitter", 0) != 0)
                found.push_back(core.sname);
        return found;
    }

    ShippedData data;
};
TYPED_TEST_SUITE(MidiAudioThread, ProductTypes);

}  // namespace

TYPED_TEST(MidiAudioThread, EveryKindAndIdMovesWithoutHeapOrFiles)
{
    if (!qvxThreadCalls::counting())
        GTEST_SKIP() << "the sanitizer's allocator is not counted";
    std::vector<Finding> found;
    const std::vector<std::string> kinds = TestFixture::kinds();
    ASSERT_GT(kinds.size(), 50u);
    for (const std::string& kind : kinds)
        this->sweep(kind.c_str(), 0, found);
    this->sweep(nullptr, -1, found);
    expectOnlyKnown(found, g_knownToAllocate);
}

// A host's value on its audio thread (the plug-in sets what the host sent
// there at the start of its next block) for every id of every kind, each id
// made automatable: nothing allocated, freed or opened there, and what
// needs memory arrives through the worker.
TYPED_TEST(MidiAudioThread, EveryKindAndIdTakesHostValuesWithoutHeapOrFiles)
{
    if (!qvxThreadCalls::counting())
        GTEST_SKIP() << "the sanitizer's allocator is not counted";
    std::vector<Finding> found;
    const std::vector<std::string> kinds = TestFixture::kinds();
    ASSERT_GT(kinds.size(), 50u);
    for (const std::string& kind : kinds)
        this->sweepAutomation(kind.c_str(), found);
    expectOnlyKnown(found, g_knownToAllocate);
}
