// A host's session close, as hosts run it: the audio thread plays both
// effects (an amp with its spring reverb behind a stomp) up to the last
// block, with program changes and parameters coming from it and from the
// host's own thread; then the effects are suspended while it still plays,
// closed one by one while it goes on with the other, and the library is
// unloaded. Many times in one process: under the address and thread
// sanitizers a use after free, a leak or a race in the suspend, close or
// unload paths ends the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <thread>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/CorvaneVst/vstHarness.h"

using namespace vstTest;

namespace {

constexpr int32_t BLOCK = 128;

std::vector<uint8_t> rackChunk(const PluginCopy& copy, const std::vector<const char*>& kinds)
{
    std::vector<uint8_t> bytes;
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        for (const char* kind : kinds)
            engine.insertModuleLast(engine.findModuleCore(kind));
        ASSERT_EQ(engine.getModuleCount(), int32_t(kinds.size()));
        uint8_t* data = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(engine.getPreset(&data, &length));
        bytes.assign(data, data + length);
        delete[] data;
        // Two programs of the bank for the changes during play.
        ASSERT_EQ(engine.saveProgram("Test bank", 0, "Amp", 1), 1);
        engine.insertModuleLast(engine.findModuleCore("delay"));
        ASSERT_EQ(engine.saveProgram("Test bank", 0, "Amp and echo", 2), 2);
    });
    return bytes;
}

void midiProgramChange(AEffect* effect, int32_t program)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.midiData[0] = 0xc0;
    e.midiData[1] = char(program);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&e);
    qvxVst2Dispatch(effect, effProcessEvents, 0, 0, &list);
}

// The host's audio thread: blocks for every effect still in `playing`, a
// MIDI program change now and then and a parameter every block, until told
// to stop. Counts its blocks.
class AudioThread {
public:
    explicit AudioThread(std::vector<AEffect*> effects) : m_effects(std::move(effects))
    {
        for (AEffect* e : m_effects)
            m_playing.emplace_back(e);
        m_thread = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }
    // From the next block on, this effect gets none.
    void drop(AEffect* effect)
    {
        for (std::atomic<AEffect*>& p : m_playing)
            if (p.load() == effect)
                p.store(nullptr);
        // The block that may still be running on it ends first.
        const uint64_t seen = m_blocks.load();
        waitForBlocks(seen + 2);
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    // Until n blocks have run, for at most a minute (only against a hang).
    bool waitForBlocks(uint64_t n) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (m_blocks.load() < n && !m_stop.load()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    uint64_t blocks() const { return m_blocks.load(); }

private:
    void run()
    {
        std::vector<float> l(BLOCK), r(BLOCK), outL(BLOCK), outR(BLOCK);
        const std::vector<float> tone = sine(110.0, -6.0, 48000.0, BLOCK);
        for (uint64_t k = 0; !m_stop.load(); ++k) {
            for (std::atomic<AEffect*>& p : m_playing) {
                AEffect* e = p.load();
                if (!e)
                    continue;
                std::copy(tone.begin(), tone.end(), l.begin());
                std::copy(tone.begin(), tone.end(), r.begin());
                if (k % 97 == 13)
                    midiProgramChange(e, int32_t(1 + k % 2));
                e->setParameter(e, 18, float(k % 10) / 10.0f);
                float* ins[2] = {l.data(), r.data()};
                float* outs[2] = {outL.data(), outR.data()};
                e->processReplacing(e, ins, outs, BLOCK);
            }
            m_blocks.fetch_add(1);
        }
    }

    std::vector<AEffect*> m_effects;
    std::deque<std::atomic<AEffect*>> m_playing;   // null: dropped
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_blocks{0};
    std::thread m_thread;
};

}  // namespace

TEST(CorvaneVstClose, SuspendCloseAndUnloadWithTheAudioThreadBusy)
{
    PluginCopy copy;
    std::filesystem::copy(std::string(QVX_TEST_INSTALL_DIR "/reverbs"), copy.data() + "/reverbs",
                          std::filesystem::copy_options::recursive);
    const std::vector<uint8_t> rack = rackChunk(copy, {"ped_screamer", "amp_tolvikRostan"});
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        qvxVst2Loader loader(copy.library());
        ASSERT_TRUE(loader.isOpen()) << loader.error();
        AEffect* a = loader.createEffect(&hostCallback);
        AEffect* b = loader.createEffect(&hostCallback);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        for (AEffect* e : {a, b}) {
            qvxVst2Dispatch(e, effOpen);
            qvxVst2Dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
            qvxVst2Dispatch(e, effSetBlockSize, 0, BLOCK);
            std::vector<uint8_t> bytes(rack);
            qvxVst2Dispatch(e, effSetChunk, 1, intptr_t(bytes.size()), bytes.data());
            qvxVst2Dispatch(e, effMainsChanged, 0, 1);
        }
        {
            AudioThread audio({a, b});
            ASSERT_TRUE(audio.waitForBlocks(40));
            // The host's own thread changes B's program and reads both
            // while the blocks go on, as a session's last edits do.
            qvxVst2Dispatch(b, effSetProgram, 0, 1 + round % 2);
            for (AEffect* e : {a, b}) {
                (void)e->getParameter(e, 18);
                void* chunk = nullptr;
                EXPECT_GT(qvxVst2Dispatch(e, effGetChunk, 1, 0, &chunk), 0);
            }
            ASSERT_TRUE(audio.waitForBlocks(audio.blocks() + 20));
            // Odd rounds suspend both while the audio thread still plays;
            // even rounds close A with B still playing.
            if (round % 2) {
                qvxVst2Dispatch(a, effMainsChanged, 0, 0);
                qvxVst2Dispatch(b, effMainsChanged, 0, 0);
                ASSERT_TRUE(audio.waitForBlocks(audio.blocks() + 10));
                audio.stop();
                qvxVst2Dispatch(a, effClose);
                qvxVst2Dispatch(b, effClose);
            } else {
                audio.drop(a);
                qvxVst2Dispatch(a, effMainsChanged, 0, 0);
                qvxVst2Dispatch(a, effClose);
                ASSERT_TRUE(audio.waitForBlocks(audio.blocks() + 20));
                audio.stop();
                qvxVst2Dispatch(b, effMainsChanged, 0, 0);
                qvxVst2Dispatch(b, effClose);
            }
        }
        loader.close();
    }
}

namespace {

// A host that reads the program again as soon as it is told the parameters
// changed as a whole, on the thread that told it: the effect's program
// worker finishing a load. Armed, it holds that reading until the host's
// own thread has begun to close the effect.
struct ReadingHost {
    std::thread::id hostThread;
    std::atomic<bool> armed{false};
    std::atomic<bool> told{false};     // a note came from another thread
    std::atomic<bool> closing{false};  // the host's thread is in effClose
    std::atomic<int> reads{0};
};

ReadingHost& readingHost()
{
    static ReadingHost host;
    return host;
}

intptr_t readingHostCallback(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float)
{
    ReadingHost& h = readingHost();
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterGetSampleRate)
        return 48000;
    if (opcode != audioMasterUpdateDisplay || !h.armed.load() || std::this_thread::get_id() == h.hostThread)
        return 0;
    h.told.store(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!h.closing.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The close goes on meanwhile as far as it can.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char name[kVstMaxProgNameLen + 1] = {};
    qvxVst2Dispatch(effect, effGetProgramName, 0, 0, name);
    h.reads.fetch_add(1);
    return 1;
}

}  // namespace

// The host closes the effect while the effect's program worker is in the
// middle of a load and tells the host, which reads the program on that
// thread: the close waits for the load, and the reading still finds the
// effect's engine.
TEST(CorvaneVstClose, AProgramLoadUnderWayAtCloseStillFindsItsEngine)
{
    PluginCopy copy;
    std::filesystem::copy(std::string(QVX_TEST_INSTALL_DIR "/reverbs"), copy.data() + "/reverbs",
                          std::filesystem::copy_options::recursive);
    const std::vector<uint8_t> rack = rackChunk(copy, {"ped_screamer", "amp_tolvikRostan"});
    ReadingHost& host = readingHost();
    host.hostThread = std::this_thread::get_id();
    qvxVst2Loader loader(copy.library());
    ASSERT_TRUE(loader.isOpen()) << loader.error();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        host.armed.store(false);
        host.told.store(false);
        host.closing.store(false);
        const int reads = host.reads.load();
        AEffect* e = loader.createEffect(&readingHostCallback);
        ASSERT_NE(e, nullptr);
        qvxVst2Dispatch(e, effOpen);
        qvxVst2Dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        qvxVst2Dispatch(e, effSetBlockSize, 0, BLOCK);
        qvxVst2Dispatch(e, effMainsChanged, 0, 1);
        std::vector<uint8_t> bytes(rack);
        qvxVst2Dispatch(e, effSetChunk, 1, intptr_t(bytes.size()), bytes.data());
        host.armed.store(true);
        // So soon after the chunk the program waits for the worker, which
        // loads it once the change guard has passed.
        qvxVst2Dispatch(e, effSetProgram, 0, qvxVst2Dispatch(e, effGetProgram) == 2 ? 1 : 2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!host.told.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(host.told.load()) << "the worker never told the host of its load";
        host.closing.store(true);
        qvxVst2Dispatch(e, effClose);
        EXPECT_EQ(host.reads.load(), reads + 1);
    }
    loader.close();
}
