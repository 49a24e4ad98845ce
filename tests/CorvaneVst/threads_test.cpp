// The plug-in's effects under several host threads at once, as hosts make
// them: a save on the GUI thread beside an autosave or an undo snapshot, and
// a whole session's traffic on two effects of one library (an audio thread
// each with its MIDI, and host threads loading chunks, setting parameters,
// changing and naming programs, suspending and changing rate and block
// size). Bounded in time; in CI's ThreadSanitizer build, where any race or
// lock-order inversion of ours ends the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/CorvaneVst/vstHarness.h"
#include "tests/support/qvxSanitizerSlowdown.h"

using namespace vstTest;

namespace {

constexpr int32_t BLOCK = 128;

// A host that answers what the effect asks and, like most hosts, reads the
// program and its name again when told the parameters changed as a whole,
// on the thread that told it. Keeps nothing that two threads would share.
intptr_t readingHost(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return 48000;
    case audioMasterWantMidi:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterIOChanged:
        return 1;
    case audioMasterUpdateDisplay: {
        char name[kVstMaxProgNameLen + 1] = {};
        qvxVst2Dispatch(effect, effGetProgramName, 0, 0, name);
        (void)qvxVst2Dispatch(effect, effGetProgram);
        return 1;
    }
    default:
        return 0;
    }
}

void addShippedData(const PluginCopy& copy)
{
    for (const char* folder : {"impulses", "reverbs", "speakers"})
        std::filesystem::copy(std::string(QVX_TEST_INSTALL_DIR "/") + folder, copy.data() + "/" + folder,
                              std::filesystem::copy_options::recursive);
}

std::vector<uint8_t> savedChunk(Xi_miscNativeAccess& engine)
{
    uint8_t* data = nullptr;
    int32_t length = 0;
    EXPECT_TRUE(engine.getPreset(&data, &length));
    std::vector<uint8_t> bytes(data, data + (data ? length : 0));
    delete[] data;
    return bytes;
}

// Two racks as chunks (an amp with its spring, a cabinet's impulse, an echo
// and a room; a preamp with its spring, a power stage and a speaker, whose
// output level a controller moves), and the same two as programs 1 and 2
// of the copy's bank.
struct Racks {
    std::vector<uint8_t> a, b;
};

constexpr int CC_LEVEL = 7;

Racks storeRacks(const PluginCopy& copy)
{
    Racks racks;
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        for (const char* kind : {"ped_screamer", "amp_tolvikRostan", "convolver", "delay", "reverb_3"})
            engine.insertModuleLast(engine.findModuleCore(kind));
        ASSERT_EQ(engine.getModuleCount(), 5);
        racks.a = savedChunk(engine);
        ASSERT_EQ(engine.saveProgram("Test bank", 0, "Amp and room", 1), 1);
        engine.clearPreset(true);
        for (const char* kind : {"pre_tolvikFernhold", "power_01", "speaker_01", "chorus"})
            engine.insertModuleLast(engine.findModuleCore(kind));
        ASSERT_EQ(engine.getModuleCount(), 4);
        engine.addMidiMapEntry(-1, QVX_PARAM_OUTPUT_LEVEL, 0xb0, CC_LEVEL);
        racks.b = savedChunk(engine);
        ASSERT_EQ(engine.saveProgram("Test bank", 0, "Preamp and speaker", 2), 2);
    });
    return racks;
}

void setChunk(AEffect* effect, std::vector<uint8_t> bytes)
{
    qvxVst2Dispatch(effect, effSetChunk, 1, intptr_t(bytes.size()), bytes.data());
}

void start(AEffect* effect, const std::vector<uint8_t>& rack)
{
    qvxVst2Dispatch(effect, effOpen);
    qvxVst2Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    qvxVst2Dispatch(effect, effSetBlockSize, 0, BLOCK);
    setChunk(effect, rack);
    qvxVst2Dispatch(effect, effMainsChanged, 0, 1);
}

void midi(AEffect* effect, int status, int data1, int data2)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.midiData[0] = char(status);
    e.midiData[1] = char(data1);
    e.midiData[2] = char(data2);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&e);
    qvxVst2Dispatch(effect, effProcessEvents, 0, 0, &list);
}

// Threads that each repeat their action until stopped, and the number of
// rounds each made.
class Crowd {
public:
    ~Crowd() { stop(); }
    void add(std::function<void(uint64_t round)> act)
    {
        m_rounds.push_back(std::make_unique<std::atomic<uint64_t>>(0));
        std::atomic<uint64_t>* rounds = m_rounds.back().get();
        m_threads.emplace_back([this, act = std::move(act), rounds] {
            for (uint64_t k = 0; !m_stop.load(); ++k) {
                act(k);
                rounds->fetch_add(1);
            }
        });
    }
    void stop()
    {
        m_stop.store(true);
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }
    // Whether every thread made at least n rounds.
    bool eachMade(uint64_t n) const
    {
        for (const auto& r : m_rounds)
            if (r->load() < n)
                return false;
        return true;
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::unique_ptr<std::atomic<uint64_t>>> m_rounds;
    std::vector<std::thread> m_threads;
};

// The host's audio thread of one effect: a block of a tone every period,
// with MIDI given (a controller now and then and a program change now and
// then); the largest magnitude it played, and whether it ever played a
// sample that is not a number.
struct AudioThread {
    static void block(AEffect* effect, uint64_t k, std::atomic<float>& largest, std::atomic<bool>& nonFinite,
                      bool withMidi = true)
    {
        std::vector<float> l = sine(110.0, -12.0, 48000.0, BLOCK), r = l, outL(BLOCK), outR(BLOCK);
        if (withMidi && k % 5 == 0)
            midi(effect, 0xb0, CC_LEVEL, int(k % 128));
        if (withMidi && k % 211 == 17)
            midi(effect, 0xc0, int(1 + k % 2), 0);
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {outL.data(), outR.data()};
        effect->processReplacing(effect, ins, outs, BLOCK);
        for (float v : outL) {
            if (!std::isfinite(v))
                nonFinite.store(true);
            else if (std::fabs(v) > largest.load())
                largest.store(std::fabs(v));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(BLOCK * 1000000 / 48000));
    }
};

std::vector<uint8_t> chunkOf(AEffect* effect)
{
    void* data = nullptr;
    const intptr_t size = qvxVst2Dispatch(effect, effGetChunk, 1, 0, &data);
    if (!data || size <= 0)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

// Each thread's answer stays its own until that thread asks again, however
// many others ask meanwhile: read after the others have asked, it still
// holds the program, byte for byte.
TEST(CorvaneVstThreads, ChunksAskedOnSeveralThreadsAtOnce)
{
    PluginCopy copy;
    addShippedData(copy);
    const Racks racks = storeRacks(copy);
    for (const int threads : {2, 3}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        qvxVst2Loader loader(copy.library());
        ASSERT_TRUE(loader.isOpen()) << loader.error();
        AEffect* effect = loader.createEffect(&readingHost);
        ASSERT_NE(effect, nullptr);
        start(effect, racks.a);
        const std::vector<uint8_t> program = chunkOf(effect);
        ASSERT_GT(program.size(), 100u);
        std::atomic<float> largest{0.0f};
        std::atomic<bool> nonFinite{false};
        std::atomic<int> wrong{0};
        {
            Crowd crowd;
            crowd.add([&](uint64_t k) { AudioThread::block(effect, k, largest, nonFinite, false); });
            for (int t = 0; t < threads; ++t)
                crowd.add([&](uint64_t) {
                    void* data = nullptr;
                    const intptr_t size = qvxVst2Dispatch(effect, effGetChunk, 1, 0, &data);
                    // The others ask meanwhile.
                    for (int y = 0; y < 20; ++y)
                        std::this_thread::yield();
                    if (!data || size_t(size) != program.size() || std::memcmp(data, program.data(), program.size()))
                        wrong.fetch_add(1);
                });
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < end && !crowd.eachMade(2000))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(crowd.eachMade(50)) << "the threads hardly ran";
        }
        EXPECT_EQ(wrong.load(), 0) << "answers changed under their thread";
        EXPECT_FALSE(nonFinite.load());
        EXPECT_GT(largest.load(), 1e-3f) << "the rack played nothing meanwhile";
        qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
        qvxVst2Dispatch(effect, effClose);
    }
}
