// A panel's setter reaches its module off the engine lock: the module's
// derivation runs while blocks go on, and a module taken out of the chain
// meanwhile (as a program load on another thread does) stays alive until
// the call has ended, then goes. Calls that begin after the module left do
// not reach it. Both engines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/qvxOffLockCall.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxWaitUntil.h"

using namespace qvxEngineTest;

namespace {

using qvxTest::waitUntil;

std::atomic<int> g_alive{0};

// A module whose derivation lasts until the test lets it go, as a table
// built for a new value does; it counts its instances.
template <typename T, int Q>
class slowDerivingModule : public testModule<T, Q> {
public:
    explicit slowDerivingModule(qvxcGenericNative<T, Q>* e) : testModule<T, Q>(e) { ++g_alive; }
    ~slowDerivingModule() override { --g_alive; }
    void deriveParameter(int32_t, float, int32_t, bool) override
    {
        deriving.store(true);
        release.store(waitUntil([this] { return letGo.load(); }));
    }
    std::atomic<bool> deriving{false}, letGo{false}, release{false};
};

// Blocks back to back on a thread of their own.
class Blocks {
public:
    explicit Blocks(Xi_miscNativeAccess& e) : m_engine(e)
    {
        m_thread = std::thread([this] {
            std::vector<float> l(64, 0.1f), r(64, 0.1f);
            while (!m_stop.load()) {
                float* io[2] = {l.data(), r.data()};
                m_engine.processHostBlock(io, io, 64);
                m_count.fetch_add(1);
                std::this_thread::yield();
            }
        });
    }
    ~Blocks()
    {
        m_stop.store(true);
        m_thread.join();
    }
    uint64_t count() const { return m_count.load(); }

private:
    Xi_miscNativeAccess& m_engine;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_count{0};
    std::thread m_thread;
};

template <typename P>
class OffLockCallTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Engine = typename P::Engine;
    using Slow = slowDerivingModule<T, Q>;

    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        engine = std::make_unique<Engine>(&host);
        module = new Slow(engine.get());
        engine->append(module);
    }
    // The panel's call, on a thread of its own as the GUI thread is.
    std::thread setFromPanel(const std::atomic<bool>& gone, std::atomic<bool>& called)
    {
        return std::thread([this, &gone, &called] {
            called.store(qvxCallModuleOffLock(engine.get(), module, gone, [](Xi_miscCoreAccess* m) {
                m->setParameterFloat(0, 0.5f);
            }));
        });
    }

    TestWrapper host;
    std::unique_ptr<Engine> engine;
    Slow* module = nullptr;
};
TYPED_TEST_SUITE(OffLockCallTest, EngineTypes);

}  // namespace

TYPED_TEST(OffLockCallTest, BlocksGoOnWhileAPanelSetterDerives)
{
    Blocks blocks(*this->engine);
    std::atomic<bool> gone{false}, called{false};
    std::thread panel = this->setFromPanel(gone, called);
    ASSERT_TRUE(waitUntil([&] { return this->module->deriving.load(); }));
    // Blocks held up by the derivation would stop counting here.
    const uint64_t before = blocks.count();
    EXPECT_TRUE(waitUntil([&] { return blocks.count() >= before + 20; }));
    this->module->letGo.store(true);
    panel.join();
    EXPECT_TRUE(called.load());
    EXPECT_TRUE(this->module->release.load());
    EXPECT_FLOAT_EQ(this->module->state.gain, 0.5f);
}

TYPED_TEST(OffLockCallTest, AModuleTakenOutMeanwhileLivesUntilTheCallEnds)
{
    const int alive = g_alive.load();
    std::atomic<bool> gone{false}, called{false};
    std::thread panel = this->setFromPanel(gone, called);
    ASSERT_TRUE(waitUntil([&] { return this->module->deriving.load(); }));
    // What the rack does when the module leaves: its panel is told, then the
    // engine lets the module go.
    gone.store(true);
    this->engine->deleteModule(this->module);
    EXPECT_EQ(this->engine->getModuleCount(), 0);
    EXPECT_EQ(g_alive.load(), alive) << "deleted under a running setter";
    this->module->letGo.store(true);
    panel.join();
    EXPECT_TRUE(called.load());
    EXPECT_EQ(g_alive.load(), alive - 1);

    // A call after the module left reaches nothing.
    std::atomic<bool> late{true};
    EXPECT_FALSE(qvxCallModuleOffLock(this->engine.get(), static_cast<Xi_miscCoreAccess*>(this->module), gone,
                                      [&](Xi_miscCoreAccess*) { late.store(false); }));
    EXPECT_TRUE(late.load());
}

// The host's automation takes the same road: the chain's picture under the
// lock, the offer off it.
TYPED_TEST(OffLockCallTest, HostAutomationDerivesOffTheLockAndKeepsAModuleTakenOut)
{
    this->engine->makeAutomatable(0);
    const int32_t index = this->engine->getAutomatableCount() - 1;
    const int alive = g_alive.load();
    Blocks blocks(*this->engine);
    std::atomic<bool> taken{false};
    std::thread host([&] { taken.store(this->engine->setHostAutomationValue(index, 0.25f)); });
    ASSERT_TRUE(waitUntil([&] { return this->module->deriving.load(); }));
    const uint64_t before = blocks.count();
    EXPECT_TRUE(waitUntil([&] { return blocks.count() >= before + 20; })) << "blocks waited for the derivation";
    // A program load on another thread takes the module out meanwhile.
    this->engine->deleteModule(this->module);
    EXPECT_EQ(g_alive.load(), alive) << "deleted under a running offer";
    this->module->letGo.store(true);
    host.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(g_alive.load(), alive - 1);
}

// A host that automates from its audio thread: the offer neither waits for
// another thread holding the kept modules' list nor deletes there; a module
// taken out while the offer derives lives on past it, until a call on
// another thread ends.
TYPED_TEST(OffLockCallTest, AutomationOnTheAudioThreadWaitsForNoOtherThread)
{
    this->engine->makeAutomatable(0);
    const int32_t index = this->engine->getAutomatableCount() - 1;
    const int alive = g_alive.load();
    std::atomic<int> step{0};
    std::atomic<bool> taken{false};
    std::thread audio([&] {
        std::vector<float> l(64, 0.1f), r(64, 0.1f);
        float* io[2] = {l.data(), r.data()};
        // The first block makes this the audio thread.
        this->engine->processHostBlock(io, io, 64);
        step.store(1);
        while (step.load() < 2)
            std::this_thread::yield();
        taken.store(this->engine->setHostAutomationValue(index, 0.25f));
        this->engine->processHostBlock(io, io, 64);
        step.store(3);
    });
    ASSERT_TRUE(waitUntil([&] { return step.load() == 1; }));
    bool derived = false;
    {
        std::unique_lock<std::mutex> held(this->engine->retiredLock());
        step.store(2);
        derived = waitUntil([&] { return this->module->deriving.load(); });
        EXPECT_TRUE(derived) << "the offer waits for the list's lock";
        held.unlock();
        if (derived) {
            // A program load on another thread takes the module out
            // meanwhile; then the list is held again while the offer ends.
            this->engine->deleteModule(this->module);
            EXPECT_EQ(g_alive.load(), alive) << "deleted under a running offer";
            held.lock();
        }
        this->module->letGo.store(true);
        EXPECT_TRUE(waitUntil([&] { return step.load() == 3; })) << "the audio thread waited for the list's lock";
    }
    audio.join();
    if (!derived)
        return;
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(g_alive.load(), alive) << "deleted on the audio thread";
    // The next call that ends elsewhere lets the module go.
    { qvxOffLockScope elsewhere(this->engine.get()); }
    EXPECT_EQ(g_alive.load(), alive - 1);
}

TYPED_TEST(OffLockCallTest, HostAutomationStillReachesTheFirstModuleThatTakesIt)
{
    this->module->letGo.store(true);
    using Plain = testModule<typename TestFixture::T, TestFixture::Q>;
    auto* second = new Plain(this->engine.get());
    this->engine->append(second);
    this->engine->makeAutomatable(0);
    const int32_t index = this->engine->getAutomatableCount() - 1;
    EXPECT_TRUE(this->engine->setHostAutomationValue(index, 0.75f));
    EXPECT_FLOAT_EQ(this->module->state.gain, 0.75f);
    EXPECT_NE(second->state.gain, 0.75f) << "offered past the first that took it";
    // An index the engine never offered is refused.
    EXPECT_FALSE(this->engine->setHostAutomationValue(index + 1, 0.5f));
}

// A mapped MIDI controller moves its parameter the same way: the map read
// under the lock, the module's setter off it.
TYPED_TEST(OffLockCallTest, MappedMidiDerivesOffTheLockAndKeepsAModuleTakenOut)
{
    AutomatableParameter& r = this->engine->stockRecord(0);
    r.minimum = 0.0f;
    r.maximum = 2.0f;
    r.type = bIsFloat;
    this->engine->addMidiMapEntry(0, 0, 0xb0, 7);
    const int alive = g_alive.load();
    Blocks blocks(*this->engine);
    std::thread midi([&] { this->engine->dispatchMidiMessage(0xb1, 7, 127); });
    ASSERT_TRUE(waitUntil([&] { return this->module->deriving.load(); }));
    const uint64_t before = blocks.count();
    EXPECT_TRUE(waitUntil([&] { return blocks.count() >= before + 20; })) << "blocks waited for the derivation";
    this->engine->deleteModule(this->module);
    EXPECT_EQ(g_alive.load(), alive) << "deleted under a running move";
    this->module->letGo.store(true);
    midi.join();
    EXPECT_EQ(g_alive.load(), alive - 1);
}

TYPED_TEST(OffLockCallTest, MappedMidiStillMovesWhatTheMapBinds)
{
    this->module->letGo.store(true);
    AutomatableParameter& r = this->engine->stockRecord(0);
    r.minimum = 0.0f;
    r.maximum = 2.0f;
    r.type = bIsFloat;
    AutomatableParameter& flag = this->engine->stockRecord(2);
    flag.type = bIsBool;
    this->engine->addMidiMapEntry(0, 0, 0xb0, 7);
    this->engine->addMidiMapEntry(0, 2, 0x90, -1);   // any note toggles
    EXPECT_TRUE(this->engine->dispatchMidiMessage(0xb0, 7, 127));
    EXPECT_FLOAT_EQ(this->module->state.gain, 2.0f);
    EXPECT_TRUE(this->engine->dispatchMidiMessage(0xb0, 8, 0));   // another controller: nothing
    EXPECT_FLOAT_EQ(this->module->state.gain, 2.0f);
    const int32_t flagBefore = this->module->state.flag;
    EXPECT_TRUE(this->engine->dispatchMidiMessage(0x90, 60, 100));
    EXPECT_NE(this->module->state.flag, flagBefore);
    EXPECT_TRUE(this->engine->dispatchMidiMessage(0x90, 61, 0));   // a note-off moves nothing
    EXPECT_NE(this->module->state.flag, flagBefore);
    EXPECT_TRUE(this->engine->dispatchMidiMessage(0x93, 62, 100));
    EXPECT_EQ(this->module->state.flag, flagBefore);
}
