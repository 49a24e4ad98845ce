// An impulse that cannot get its memory: the rate change or program load it
// belongs to is refused whole, with one message, and the rack plays on as it
// was; the file that is there is never reported missing. The heap runs out
// on purpose: this executable's operator new refuses blocks from a size on
// when a test asks it to, as a heap held by a ulimit would while the old
// rack still holds its memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/CorvaneTrion/engine/shippedDataFolder.h"

namespace {
std::atomic<size_t> g_refuseFrom{0};  // 0: every block is given
std::atomic<int> g_toRefuse{0};       // blocks from that size still to refuse
std::atomic<int> g_refusals{0};       // blocks refused since the test asked
}  // namespace

void* operator new(std::size_t n)
{
    const size_t from = g_refuseFrom.load(std::memory_order_relaxed);
    if (from > 0 && n >= from && g_toRefuse.fetch_sub(1) > 0) {
        g_refusals.fetch_add(1);
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The replacement pair is malloc/free underneath, which GCC cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace cvxTest;

namespace {

// The next `blocks` blocks of a mebibyte (or `from`) or more are refused: an
// impulse of a million frames needs several, the rest of a rack none.
struct HeapRunsOut {
    explicit HeapRunsOut(int blocks, size_t from = size_t(1) << 20)
    {
        g_refusals.store(0);
        g_toRefuse.store(blocks);
        g_refuseFrom.store(from);
    }
    ~HeapRunsOut()
    {
        g_refuseFrom.store(0);
        EXPECT_GT(g_refusals.load(), 0) << "no block was refused";
    }
};

template <typename T, int Q>
struct Rack {
    explicit Rack(float rate)
    {
        qvxEngineTest::MessageLog::record();
        engine.postCtor(-1, -1);
        engine.loadDefaultPreset();
        engine.setExternalSampleRate(rate);
        // What the heap gives decides here, not the budget's figures.
        engine.setMemoryBudget(INT64_MAX);
        while (engine.getModuleCount() > 0)
            engine.deleteModule(engine.getChain().back());
    }
    int32_t kind(const std::string& name)
    {
        const std::vector<MODULE_CORE_INFO> kinds = engine.getModuleCores();
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k].sname == name)
                return int32_t(k);
        return -1;
    }
    // A reverb whose record names the long impulse, at the end of the rack.
    void addLongReverb()
    {
        engine.insertModuleLast(kind("reverb_3"));
        ASSERT_GT(engine.getModuleCount(), 0);
        Xi_miscCoreAccess* reverb = engine.getChain().back();
        ASSERT_STREQ(reverb->getModuleName(), "reverb_3");
        reverb->setParameterTextLocked(116, "Long 48k.ewav");
    }
    // A cabinet whose record names the long cabinet impulse, at the end.
    void addLongCabinet()
    {
        engine.insertModuleLast(kind("convolver"));
        ASSERT_GT(engine.getModuleCount(), 0);
        Xi_miscCoreAccess* cabinet = engine.getChain().back();
        ASSERT_STREQ(cabinet->getModuleName(), "convolver");
        cabinet->setParameterBool(118, true);
        cabinet->setParameterTextLocked(116, "Long 44k.ewav");
    }
    // A spring amplifier whose record names the long impulse; nameAt: where
    // its record keeps the spring's impulse name.
    void addLongSpring(const std::string& name, int32_t nameAt)
    {
        engine.insertModuleLast(kind(name));
        ASSERT_GT(engine.getModuleCount(), 0);
        Xi_miscCoreAccess* amp = engine.getChain().back();
        ASSERT_EQ(amp->getModuleName(), name);
        nameLongImpulse(amp, nameAt);
    }
    static void nameLongImpulse(Xi_miscCoreAccess* module, int32_t nameAt)
    {
        const int32_t size = module->getPresetBlobSize(QVX_BLOB_SHORT);
        std::unique_ptr<uint8_t[]> blob(module->getPresetBlob(QVX_BLOB_SHORT));
        char* field = reinterpret_cast<char*>(blob.get() + QVX_BLOB_SHORT_HEADER_SIZE + nameAt);
        std::memset(field, 0, 256);
        std::strcpy(field, "Long 48k.ewav");
        ASSERT_EQ(module->setPreset(blob.get(), size, QVX_BLOB_SHORT), 1);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> n;
        for (Xi_miscCoreAccess* m : engine.getChain())
            n.push_back(m->getModuleName());
        return n;
    }
    RecordingWrapper wrapper;
    ProductEngine<T, Q> engine{&wrapper};
};

void expectOneNoMemoryMessage()
{
    const std::vector<std::string>& texts = qvxEngineTest::MessageLog::texts();
    for (const std::string& t : texts)
        EXPECT_EQ(t.find("Could not load file"), std::string::npos) << t;
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("could not get the memory it needs"), std::string::npos) << texts[0];
}

}  // namespace

TEST(NoMemory, ARateWhoseImpulsesCannotGetTheirMemoryIsRefusedWithTheRackKept)
{
    shippedData();
    Rack<float, 0> rack(48000.0f);
    rack.engine.insertModuleLast(rack.kind("amp_01"));
    rack.addLongReverb();
    const std::vector<std::string> before = rack.names();
    ASSERT_EQ(before.size(), 2u);
    qvxEngineTest::MessageLog::record();
    {
        // One: the old rack, prepared again at the old rate, gets its memory.
        HeapRunsOut out(1);
        rack.engine.setExternalSampleRate(96000.0f);
    }
    expectOneNoMemoryMessage();
    EXPECT_EQ(rack.engine.getSampleRate(), 48000.0f) << "the rate was taken";
    EXPECT_EQ(rack.names(), before);
    for (Xi_miscCoreAccess* m : rack.engine.getChain())
        EXPECT_TRUE(m->isPrepared()) << m->getModuleName();
}

TEST(NoMemory, AProgramWhoseImpulseCannotGetItsMemoryIsRefusedWithTheRackKept)
{
    shippedData();
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    {
        Rack<double, 1> saving(48000.0f);
        saving.addLongReverb();
        ASSERT_TRUE(saving.engine.getPreset(&chunk, &length));
    }
    std::unique_ptr<uint8_t[]> kept(chunk);
    Rack<double, 1> rack(48000.0f);
    rack.engine.insertModuleLast(rack.kind("amp_01"));
    const std::vector<std::string> before = rack.names();
    qvxEngineTest::MessageLog::record();
    {
        HeapRunsOut out(1 << 30);
        rack.engine.setPreset(chunk, length, false);
    }
    expectOneNoMemoryMessage();
    EXPECT_EQ(rack.names(), before);
    EXPECT_TRUE(rack.engine.getChain().front()->isPrepared());
}

// The cabinet's impulse the same way: the rate, and a program naming it.
// In the 64-bit engine its file's samples widened take a block of a
// mebibyte and more, the rest of the rack none.
TEST(NoMemory, ACabinetWhoseImpulseCannotGetItsMemoryRefusesTheRateOrProgram)
{
    shippedData();
    {
        Rack<double, 1> rack(48000.0f);
        rack.addLongCabinet();
        const std::vector<std::string> before = rack.names();
        qvxEngineTest::MessageLog::record();
        {
            HeapRunsOut out(1);
            rack.engine.setExternalSampleRate(96000.0f);
        }
        expectOneNoMemoryMessage();
        EXPECT_EQ(rack.engine.getSampleRate(), 48000.0f) << "the rate was taken";
        EXPECT_EQ(rack.names(), before);
        EXPECT_TRUE(rack.engine.getChain().back()->isPrepared());
    }
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    {
        Rack<double, 1> saving(48000.0f);
        saving.addLongCabinet();
        ASSERT_TRUE(saving.engine.getPreset(&chunk, &length));
    }
    std::unique_ptr<uint8_t[]> kept(chunk);
    Rack<double, 1> rack(48000.0f);
    rack.engine.insertModuleLast(rack.kind("amp_01"));
    const std::vector<std::string> before = rack.names();
    qvxEngineTest::MessageLog::record();
    {
        HeapRunsOut out(1 << 30);
        rack.engine.setPreset(chunk, length, false);
    }
    expectOneNoMemoryMessage();
    EXPECT_EQ(rack.names(), before);
    EXPECT_TRUE(rack.engine.getChain().front()->isPrepared());
}

// A switch whose impulse, built beside the playing one, cannot get its
// memory: the cabinet loads it in place once the old one has gone, and
// plays on with it rather than silent.
TEST(NoMemory, ACabinetSwitchWhoseStagedImpulseLackedMemoryLoadsItInPlace)
{
    shippedData();
    Rack<double, 1> rack(48000.0f);
    rack.addLongCabinet();
    auto* cabinet = dynamic_cast<convolver<double, 1>*>(rack.engine.getChain().back());
    ASSERT_NE(cabinet, nullptr);
    ASSERT_TRUE(cabinet->m_pConvolver);
    ASSERT_GT(cabinet->m_pConvolver->length(), 0);
    {
        HeapRunsOut out(1);
        cabinet->setParameterBool(119, true);
    }
    ASSERT_TRUE(cabinet->m_pConvolver);
    EXPECT_FALSE(cabinet->m_pConvolver->lackedMemory());
    EXPECT_GT(cabinet->m_pConvolver->length(), 0) << "the cabinet plays silent";
}

// The springs' impulses as reverb_3's: a rate they cannot get their memory
// at is refused whole, not taken with the spring playing dry.
template <typename T, int Q>
void springRateRefused(const std::string& name, int32_t nameAt)
{
    shippedData();
    Rack<T, Q> rack(48000.0f);
    rack.addLongSpring(name, nameAt);
    const std::vector<std::string> before = rack.names();
    ASSERT_EQ(before.size(), 1u);
    qvxEngineTest::MessageLog::record();
    {
        HeapRunsOut out(1);
        rack.engine.setExternalSampleRate(96000.0f);
    }
    expectOneNoMemoryMessage();
    EXPECT_EQ(rack.engine.getSampleRate(), 48000.0f) << name << ": the rate was taken";
    EXPECT_EQ(rack.names(), before);
    EXPECT_TRUE(rack.engine.getChain().front()->isPrepared()) << name;
}

TEST(NoMemory, ARateWhoseSpringCannotGetItsMemoryIsRefusedWithTheRackKept)
{
    springRateRefused<float, 0>("pre_tolvikRostan", 1592);
    springRateRefused<double, 1>("amp_tolvikFernhold", 2232);
}

namespace {
struct OpenRostan : pre_tolvikRostan<float, 0> {
    using pre_tolvikRostan<float, 0>::pre_tolvikRostan;
    Xi_fftconv<float, 0>* spring() const { return m_spring; }
    Xi_fftconv<float, 0>* held() const { return m_springStage.held(); }
};
}  // namespace

// A spring switched off after it sounded is traded for a clean one made off
// the lock; one that could not get its impulse's memory would play nothing
// once switched on again. It is dropped, and the spring cleared in place.
TEST(NoMemory, ASpringStagedWithoutMemoryIsNotTradedIn)
{
    shippedData();
    Rack<float, 0> rack(48000.0f);
    auto* amp = new OpenRostan(&rack.engine);
    amp->resetProcessChannels();
    Rack<float, 0>::nameLongImpulse(amp, 1592);
    rack.engine.insertModuleAt(amp, 0);
    ASSERT_TRUE(amp->isPrepared());
    amp->setParameterFloat(pre_tolvikRostanIds::kReverbAmount, 7.0f);
    Xi_fftconv<float, 0>* played = amp->spring();
    ASSERT_NE(played, nullptr);
    {
        HeapRunsOut out(1 << 30);
        amp->setParameterFloat(pre_tolvikRostanIds::kReverbAmount, 0.0f);
    }
    EXPECT_EQ(amp->spring(), played) << "a spring without its impulse was traded in";
    EXPECT_FALSE(amp->spring()->lackedMemory());
    EXPECT_EQ(amp->held(), nullptr);
}

// The load figures of every kind, measured at start: a kind whose prepare
// cannot get its memory is left out, and the program goes on.
TEST(NoMemory, AKindThatCannotBePreparedIsLeftOutOfTheLoadFigures)
{
    shippedData();
    Rack<float, 0> rack(48000.0f);
    // The shipped impulses are short: every block of 64 KiB or more.
    HeapRunsOut out(1 << 30, size_t(64) << 10);
    EXPECT_NO_THROW(rack.engine.measureModuleLoad());
}
