// The plug-in's effects under several host threads at once, as hosts make
// them: a save on the GUI thread beside an autosave or an undo snapshot, and
// a whole session's traffic on two effects of one library (an audio thread
// each with its MIDI, and host threads loading chunks, setting parameters,
// changing and naming programs, suspending and changing rate and block
// size), and a chunk loaded by a host that holds its own lock through the
// call. Bounded in time; in CI's ThreadSanitizer build, where any race or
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
            // Two seconds, or longer until each thread made 50 rounds (a
            // save takes long under a sanitizer); stopped early after 2000.
            using namespace std::chrono;
            const auto began = steady_clock::now();
            const auto deadline = began + seconds(2 + 30 * kSanitizerSlowdown);
            while (!crowd.eachMade(2000) && steady_clock::now() < deadline &&
                   (steady_clock::now() < began + seconds(2) || !crowd.eachMade(50)))
                std::this_thread::sleep_for(milliseconds(10));
            EXPECT_TRUE(crowd.eachMade(50)) << "the threads hardly ran";
        }
        EXPECT_EQ(wrong.load(), 0) << "answers changed under their thread";
        EXPECT_FALSE(nonFinite.load());
        EXPECT_GT(largest.load(), 1e-3f) << "the rack played nothing meanwhile";
        qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
        qvxVst2Dispatch(effect, effClose);
    }
}

// Two effects of one library, each with its audio thread and four host
// threads of its own, for a few seconds in each engine; then each still
// plays its rack and answers its chunk. Under ThreadSanitizer any race or
// lock-order inversion on the way ends the run.
TEST(CorvaneVstThreads, TwoEffectsUnderManyHostThreads)
{
    using namespace std::chrono;
    for (const bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "64-bit engine" : "float engine");
        PluginCopy copy(Registry::Beside, quality ? "qualitymode=true" : "");
        addShippedData(copy);
        const Racks racks = storeRacks(copy);
        qvxVst2Loader loader(copy.library());
        ASSERT_TRUE(loader.isOpen()) << loader.error();
        AEffect* effects[2] = {loader.createEffect(&readingHost), loader.createEffect(&readingHost)};
        ASSERT_NE(effects[0], nullptr);
        ASSERT_NE(effects[1], nullptr);
        start(effects[0], racks.a);
        start(effects[1], racks.b);
        std::atomic<float> largest[2] = {0.0f, 0.0f};
        std::atomic<bool> nonFinite{false};
        {
            Crowd crowd;
            for (int e = 0; e < 2; ++e) {
                AEffect* effect = effects[e];
                crowd.add([&, effect, e](uint64_t k) { AudioThread::block(effect, k, largest[e], nonFinite); });
                // Chunk loads and saves, as a host's preset browser and its autosave.
                crowd.add([&, effect](uint64_t k) {
                    setChunk(effect, k % 2 ? racks.a : racks.b);
                    (void)chunkOf(effect);
                    std::this_thread::sleep_for(milliseconds(20));
                });
                // Parameters, their names and their texts.
                crowd.add([effect](uint64_t k) {
                    const int32_t index = int32_t(k % uint64_t(std::max(effect->numParams, 1)));
                    effect->setParameter(effect, index, float(k % 11) / 10.0f);
                    (void)effect->getParameter(effect, index);
                    char text[64] = {};
                    qvxVst2Dispatch(effect, effGetParamName, index, 0, text);
                    qvxVst2Dispatch(effect, effGetParamDisplay, index, 0, text);
                    std::this_thread::sleep_for(microseconds(500));
                });
                // Program changes, the programs' names, a rename now and then.
                crowd.add([effect](uint64_t k) {
                    if (k % 40 == 0)
                        qvxVst2Dispatch(effect, effSetProgram, 0, intptr_t(1 + k / 40 % 2));
                    if (k % 25 == 0) {
                        char name[kVstMaxProgNameLen + 1] = "Renamed";
                        qvxVst2Dispatch(effect, effSetProgramName, 0, 0, name);
                    }
                    char name[kVstMaxProgNameLen + 1] = {};
                    (void)qvxVst2Dispatch(effect, effGetProgram);
                    qvxVst2Dispatch(effect, effGetProgramName, 0, 0, name);
                    qvxVst2Dispatch(effect, effGetProgramNameIndexed, int32_t(k % 4), 0, name);
                    std::this_thread::sleep_for(milliseconds(2));
                });
                // Suspend, a new rate and block size, resume.
                crowd.add([effect](uint64_t k) {
                    static constexpr float rates[3] = {44100.0f, 96000.0f, 48000.0f};
                    static constexpr int32_t blocks[3] = {256, 64, BLOCK};
                    qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
                    qvxVst2Dispatch(effect, effSetSampleRate, 0, 0, nullptr, rates[k % 3]);
                    qvxVst2Dispatch(effect, effSetBlockSize, 0, blocks[k % 3]);
                    qvxVst2Dispatch(effect, effMainsChanged, 0, 1);
                    std::this_thread::sleep_for(milliseconds(300));
                });
            }
            const auto began = steady_clock::now();
            std::this_thread::sleep_for(seconds(3));
            // A round may take long under a sanitizer (a chunk load in the
            // 64-bit engine): every thread makes two at least.
            const auto deadline = began + seconds(3 + 15 * kSanitizerSlowdown);
            while (!crowd.eachMade(2) && steady_clock::now() < deadline)
                std::this_thread::sleep_for(milliseconds(50));
            EXPECT_TRUE(crowd.eachMade(2)) << "a thread never finished two rounds";
        }
        EXPECT_FALSE(nonFinite.load());
        // After the crowd: each effect plays its rack again and answers it.
        for (int e = 0; e < 2; ++e) {
            SCOPED_TRACE(e ? "B" : "A");
            AEffect* effect = effects[e];
            qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
            qvxVst2Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
            qvxVst2Dispatch(effect, effSetBlockSize, 0, BLOCK);
            setChunk(effect, e ? racks.b : racks.a);
            qvxVst2Dispatch(effect, effMainsChanged, 0, 1);
            std::atomic<float> after{0.0f};
            for (uint64_t k = 1; k <= 400; ++k)
                AudioThread::block(effect, k, after, nonFinite);
            EXPECT_GT(after.load(), 1e-3f) << "the effect plays nothing after the crowd";
            EXPECT_FALSE(chunkOf(effect).empty());
            qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
            qvxVst2Dispatch(effect, effClose);
        }
        EXPECT_FALSE(nonFinite.load());
    }
}

// A host that holds its own lock through effSetChunk and sends no block
// meanwhile (it clears the outputs itself): the call returns before the new
// rack is built, the old rack plays on at its level once the host lets go,
// a save meanwhile answers the program set, and the new rack follows
// through the swap's fades.
TEST(CorvaneVstThreads, AChunkLoadReturnsBeforeTheNewRackIsBuilt)
{
    using namespace std::chrono;
    PluginCopy copy;
    addShippedData(copy);
    std::vector<uint8_t> loud, quiet;
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        for (const char* kind : {"amp_tolvikRostan", "convolver"})
            engine.insertModuleLast(engine.findModuleCore(kind));
        ASSERT_EQ(engine.getModuleCount(), 2);
        loud = savedChunk(engine);
        engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, -20.0f);
        quiet = savedChunk(engine);
    });
    qvxVst2Loader loader(copy.library());
    ASSERT_TRUE(loader.isOpen()) << loader.error();
    AEffect* effect = loader.createEffect(&readingHost);
    ASSERT_NE(effect, nullptr);
    start(effect, loud);

    // The host's audio thread: while the host holds its lock, no block.
    constexpr size_t BLOCKS = 48000 * 4 / BLOCK;
    std::vector<double> level(BLOCKS, -1.0);   // each block's RMS; -1: none sent
    std::atomic<bool> held{false}, heldSeen{false};
    std::atomic<size_t> played{0};
    std::thread audio([&] {
        const std::vector<float> tone = sine(220.0, -12.0, 48000.0, BLOCK);
        std::vector<float> l(BLOCK), r(BLOCK), outL(BLOCK), outR(BLOCK);
        for (size_t k = 0; k < BLOCKS; ++k) {
            if (held.load()) {
                heldSeen.store(true);
            } else {
                l = tone;
                r = tone;
                float* ins[2] = {l.data(), r.data()};
                float* outs[2] = {outL.data(), outR.data()};
                effect->processReplacing(effect, ins, outs, BLOCK);
                level[k] = rms(outL, 0);
            }
            played.store(k + 1);
            std::this_thread::sleep_for(microseconds(BLOCK * 1000000 / 48000));
        }
    });
    while (played.load() < BLOCKS / 3)
        std::this_thread::sleep_for(milliseconds(1));
    held.store(true);
    while (!heldSeen.load())
        std::this_thread::yield();
    std::vector<uint8_t> bytes(quiet);
    qvxVst2Dispatch(effect, effSetChunk, 1, intptr_t(bytes.size()), bytes.data());
    EXPECT_EQ(chunkOf(effect), quiet) << "a save meanwhile answers another program";
    const size_t released = played.load();
    held.store(false);
    audio.join();

    auto mean = [&](size_t from, size_t to) {
        double sum = 0;
        size_t n = 0;
        for (size_t k = from; k < to; ++k)
            if (level[k] >= 0) {
                sum += level[k];
                ++n;
            }
        return n ? sum / double(n) : 0.0;
    };
    const double before = mean(released - 40, released - 10);
    ASSERT_GT(before, 1e-3) << "the rack played nothing before the load";
    size_t first = released;
    while (first < BLOCKS && level[first] < 0)
        ++first;
    ASSERT_LT(first, BLOCKS);
    // The old rack, or at most the first 2.7 ms of the swap's 20 ms fade
    // out (0.4 dB): not the new rack cut in.
    EXPECT_NEAR(20.0 * std::log10(level[first] / before), 0.0, 1.0)
        << "the first block after the host let go is not the old rack at its level";
    EXPECT_NEAR(20.0 * std::log10(mean(BLOCKS - 60, BLOCKS) / before), -20.0, 1.5) << "the new rack never came";
    qvxVst2Dispatch(effect, effMainsChanged, 0, 0);
    qvxVst2Dispatch(effect, effClose);
}
