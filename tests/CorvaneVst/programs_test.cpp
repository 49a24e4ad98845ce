// Programs, chunks and MIDI through the loaded plug-in, against banks and
// chunks written by the engine's own code in this process: names cut for
// the host, the program guard after a chunk, refused program numbers,
// chunks that survive unloading, damaged chunks refused with the rack kept,
// and program changes arriving as MIDI events.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <new>
#include <thread>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/CorvaneVst/vstHarness.h"

using namespace vstTest;

namespace {

const double MINUS_6_DB = std::exp(-6.0 / 8.656);   // 0.499993
const std::string NAME_30 = "Thirty characters of a name!!!";
static_assert(sizeof("Thirty characters of a name!!!") == 31);

// The effect's gain on a 1 kHz sine, past the fade that a program change starts.
double gainOf(const Effect& effect)
{
    const std::vector<float> in = sine(1000.0, -12.0, 48000.0, 48000);
    return rms(effect.run(in, 256), 24000) / rms(in, 24000);
}

std::vector<uint8_t> chunkOf(const Effect& effect, int32_t isPreset = 1)
{
    void* data = nullptr;
    const intptr_t n = effect.dispatch(effGetChunk, isPreset, 0, &data);
    if (n <= 0 || !data)
        return {};
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + n);
}

void setChunk(const Effect& effect, std::vector<uint8_t> bytes, size_t n)
{
    effect.dispatch(effSetChunk, 1, intptr_t(n), bytes.data());
}

void programChange(const Effect& effect, int32_t program, int32_t byteSize)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = byteSize;
    e.midiData[0] = 0xc0;
    e.midiData[1] = uint8_t(program);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&e);
    EXPECT_EQ(effect.dispatch(effProcessEvents, 0, 0, &list), 1);
}

// Polls until the host was told to read everything again n times, for at
// most ten seconds.
bool waitForDisplayUpdates(size_t n)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (displayUpdates().all().size() < n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Polls until the effect's program has the name, for at most ten seconds.
bool waitForProgramName(const Effect& effect, const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (effect.text(effGetProgramName) != name) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

TEST(CorvaneVstPrograms, NamesGuardAndRefusedNumbers)
{
    PluginCopy copy;
    storeBank(copy, {{1, NAME_30, -6.0f}, {2, "Unity", 0.0f}});
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    effect.start();

    EXPECT_EQ(effect.text(effGetProgramNameIndexed, 1), NAME_30.substr(0, 24));
    EXPECT_EQ(effect.text(effGetProgramNameIndexed, 2), "Unity");
    EXPECT_EQ(effect.dispatch(effGetProgramNameIndexed, 128, 0, nullptr), 0);

    effect.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(effect.dispatch(effGetProgram), 1);
    EXPECT_EQ(effect.text(effGetProgramName), NAME_30.substr(0, 24));
    EXPECT_NEAR(gainOf(effect), MINUS_6_DB, 1e-5);

    // The current program again loads nothing: a name the host gave stays.
    effect.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Renamed"));
    effect.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(effect.text(effGetProgramName), "Renamed");

    // Programs that do not exist leave the rack.
    for (intptr_t program : {intptr_t(500), intptr_t(-1), intptr_t(128), intptr_t(1) << 33}) {
        effect.dispatch(effSetProgram, 0, program);
        EXPECT_EQ(effect.dispatch(effGetProgram), 1);
        EXPECT_EQ(effect.text(effGetProgramName), "Renamed");
    }
    EXPECT_NEAR(gainOf(effect), MINUS_6_DB, 1e-5);

    // Within 1000 ms of a chunk a program change waits for the guard's end:
    // the host is told it at once, and it plays from then on.
    const std::vector<uint8_t> chunk = chunkOf(effect);
    setChunk(effect, chunk, chunk.size());
    const auto set = std::chrono::steady_clock::now();
    effect.dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(effect.dispatch(effGetProgram), 2);
    EXPECT_NEAR(gainOf(effect), MINUS_6_DB, 1e-5);
    EXPECT_TRUE(waitForProgramName(effect, "Unity"));
    EXPECT_GE(std::chrono::steady_clock::now() - set, std::chrono::milliseconds(900));
    EXPECT_EQ(effect.dispatch(effGetProgram), 2);
    EXPECT_NEAR(gainOf(effect), 1.0, 1e-5);
}

// A host's program name is read to 24 bytes, even from a buffer it did not end.
TEST(CorvaneVstPrograms, HostProgramNameReadTo24Bytes)
{
    PluginCopy copy;
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    struct {
        char name[24];
        char after[8];
    } buffer;
    std::fill(std::begin(buffer.name), std::end(buffer.name), 'n');
    std::fill(std::begin(buffer.after), std::end(buffer.after), 'X');
    effect.dispatch(effSetProgramName, 0, 0, &buffer);
    EXPECT_EQ(effect.text(effGetProgramName), std::string(24, 'n'));
    // A character cut in half is left out whole.
    const std::string wide = std::string(23, 'a') + "\xc3\xa9";
    effect.dispatch(effSetProgramName, 0, 0, const_cast<char*>(wide.c_str()));
    EXPECT_EQ(effect.text(effGetProgramName), std::string(23, 'a'));
}

TEST(CorvaneVstPrograms, ChunkSetsTheRackAndSurvivesUnloading)
{
    PluginCopy copy;
    const std::vector<uint8_t> written = chunkWithOutputLevel(copy, -6.0f);
    ASSERT_EQ(written.size(), 76u);

    std::vector<uint8_t> returned;
    std::vector<float> first;
    const std::vector<float> in = sine(1000.0, -12.0, 48000.0, 48000);
    {
        qvxVst2Loader loader(copy.library());
        Effect effect(loader);
        ASSERT_NE(effect.get(), nullptr);
        effect.start();
        setChunk(effect, written, written.size());
        first = effect.run(in, 256);
        EXPECT_NEAR(rms(first, 24000) / rms(in, 24000), MINUS_6_DB, 1e-5);
        returned = chunkOf(effect);
        EXPECT_EQ(returned, written);
        EXPECT_EQ(chunkOf(effect, 0), written) << "a bank request gets the program";

        // Every cut of the chunk, and its map count damaged, leave the rack.
        for (size_t n = 1; n < written.size(); ++n)
            setChunk(effect, written, n);
        for (uint32_t count : {0xffffffffu, 1u, 0x7fffffffu}) {
            std::vector<uint8_t> damaged = written;
            std::memcpy(damaged.data() + 18 * 4, &count, 4);
            setChunk(effect, damaged, damaged.size());
        }
        effect.dispatch(effSetChunk, 1, 76, nullptr);
        effect.dispatch(effSetChunk, 1, -1, returned.data());
        EXPECT_EQ(chunkOf(effect), written);
        EXPECT_NEAR(gainOf(effect), MINUS_6_DB, 1e-5);

        effect.close();
        loader.close();
    }
    {
        qvxVst2Loader loader(copy.library());
        Effect a(loader);
        ASSERT_NE(a.get(), nullptr);
        a.start();
        setChunk(a, returned, returned.size());
        // Equal but for the engine's anti-denormal noise, far below hearing.
        const std::vector<float> again = a.run(in, 256);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(again[i], first[i], 1e-9) << i;
    }
}

TEST(CorvaneVstPrograms, ProgramChangesArriveAsMidiEventsOfEitherSize)
{
    PluginCopy copy;
    storeBank(copy, {{1, "Quiet", -6.0f}, {2, "Unity", 0.0f}});
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    effect.start();

    // The host hears of the program at once; the engine's worker loads it.
    programChange(effect, 2, 24);
    EXPECT_EQ(effect.dispatch(effGetProgram), 2);
    EXPECT_TRUE(waitForProgramName(effect, "Unity"));
    programChange(effect, 1, 32);
    EXPECT_EQ(effect.dispatch(effGetProgram), 1);
    EXPECT_TRUE(waitForProgramName(effect, "Quiet"));
    EXPECT_NEAR(gainOf(effect), MINUS_6_DB, 1e-5);

    // Lists a careless host may send: none, a negative count, holes, other types.
    EXPECT_EQ(effect.dispatch(effProcessEvents, 0, 0, nullptr), 1);
    VstEvent sysex{};
    sysex.type = 6;
    sysex.data[0] = char(0xc0);
    sysex.data[1] = 2;
    VstEvents list{};
    list.numEvents = -3;
    list.events[0] = &sysex;
    EXPECT_EQ(effect.dispatch(effProcessEvents, 0, 0, &list), 1);
    list.numEvents = 2;
    list.events[0] = nullptr;
    list.events[1] = &sysex;
    EXPECT_EQ(effect.dispatch(effProcessEvents, 0, 0, &list), 1);
    EXPECT_EQ(effect.dispatch(effGetProgram), 1);

    // A longer list, allocated as hosts do: room for every pointer after
    // the header, the program change the last of four.
    VstMidiEvent change{};
    change.type = kVstMidiType;
    change.byteSize = 32;
    change.midiData[0] = 0xc0;
    change.midiData[1] = 2;
    std::vector<unsigned char> bytes(offsetof(VstEvents, events) + 4 * sizeof(VstEvent*));
    auto* longer = new (bytes.data()) VstEvents{};
    longer->numEvents = 4;
    VstEvent* const pointers[4] = {&sysex, &sysex, nullptr, reinterpret_cast<VstEvent*>(&change)};
    std::memcpy(bytes.data() + offsetof(VstEvents, events), pointers, sizeof pointers);
    EXPECT_EQ(effect.dispatch(effProcessEvents, 0, 0, longer), 1);
    EXPECT_EQ(effect.dispatch(effGetProgram), 2);
    EXPECT_TRUE(waitForProgramName(effect, "Unity"));
}

// A whole program changes every parameter without one automated change: the
// host is asked to read them again, once the program plays, and never on its
// audio thread.
TEST(CorvaneVstPrograms, HostReadsEverythingAgainAfterAProgramLoads)
{
    PluginCopy copy;
    // One rack, a preamp, whose output level the host sees as parameter 18.
    withEngine(copy, [](Xi_miscNativeAccess& engine) {
        engine.insertModuleLast(engine.findModuleCore("pre_01"));
        Xi_miscCoreAccess* preamp = engine.findModuleByName("pre_01");
        ASSERT_NE(preamp, nullptr);
        for (const StoredProgram& p : {StoredProgram{1, "Quiet", -6.0f}, StoredProgram{2, "Unity", 0.0f}}) {
            ASSERT_TRUE(preamp->setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, p.outputDb));
            ASSERT_EQ(engine.saveProgram("Test bank", 0, p.name, p.slot), p.slot);
        }
    });
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    effect.start();
    // Blocks on a thread of their own, as a host runs them.
    std::thread::id audioThread;
    std::thread([&] {
        audioThread = std::this_thread::get_id();
        effect.run(std::vector<float>(512), 256);
    }).join();
    displayUpdates().clear();

    // By MIDI: the engine's worker loads it and tells the host.
    programChange(effect, 2, 24);
    ASSERT_TRUE(waitForDisplayUpdates(1));
    EXPECT_TRUE(waitForProgramName(effect, "Unity"));
    const float unity = effect.get()->getParameter(effect.get(), 18);
    // By the host's program request, on its own thread: told before it returns.
    effect.dispatch(effSetProgram, 0, 1);
    const float quiet = effect.get()->getParameter(effect.get(), 18);
    EXPECT_NEAR(unity, 0.5f, 1e-6);
    EXPECT_NEAR(quiet, 0.40625f, 1e-6);

    const std::vector<DisplayUpdate> told = displayUpdates().all();
    ASSERT_EQ(told.size(), 2u);
    struct Expected {
        int32_t program;
        const char* name;
        float outVol;
    };
    const Expected expected[] = {{2, "Unity", unity}, {1, "Quiet", quiet}};
    for (size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(told[i].program, expected[i].program);
        EXPECT_EQ(told[i].programName, expected[i].name);
        EXPECT_EQ(told[i].outVol, expected[i].outVol);
        EXPECT_NE(told[i].thread, audioThread);
    }
    EXPECT_EQ(told[1].thread, std::this_thread::get_id());

    // The current program again loads nothing and tells nothing.
    effect.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(displayUpdates().all().size(), 2u);
}

// A new effect starts on the bank the player chose last (in the editor, in
// CorvaneLive), so that a host without the editor, which picks programs of
// the current bank only, reaches the player's programs. A bank chosen that
// has since gone, or none chosen, leaves the first bank.
TEST(CorvaneVstPrograms, ANewEffectStartsOnTheBankChosenLast)
{
    struct Case {
        const char* what;
        bool choose;         // the player picks their own bank
        const char* option;  // then "last bank" set by hand, or null
        const char* first;   // the new effect's program 0
    };
    const Case cases[] = {
        {"chosen in the editor", true, nullptr, "Mine"},
        {"never chosen", false, nullptr, "Factory"},
        {"chosen, since gone", true, "last bank = 9", "Factory"},
        {"set by hand", false, "last bank = 1", "Mine"},
    };
    for (const Case& c : cases) {
        PluginCopy copy;
        withEngine(copy, [&](Xi_miscNativeAccess& engine) {
            ASSERT_EQ(engine.saveProgram("Starter", 0, "Factory", 0), 0);
            const int32_t own = engine.newBank();
            ASSERT_EQ(own, 1);
            ASSERT_EQ(engine.saveProgram("Own", own, "Mine", 0), 0);
            // newBank selects it: the start's bank again, as if never chosen.
            ASSERT_TRUE(engine.selectBank(0));
            if (c.choose) {
                ASSERT_TRUE(engine.selectBank(own));
            }
        });
        if (c.option)
            qvxTest::writeFile(copy.data() + "/options.ini", std::string("[options]\n") + c.option + "\n");
        qvxVst2Loader loader(copy.library());
        Effect effect(loader);
        ASSERT_NE(effect.get(), nullptr) << c.what;
        effect.start();
        EXPECT_EQ(effect.text(effGetProgramNameIndexed, 0), c.first) << c.what;
        EXPECT_EQ(effect.text(effGetProgramName), c.first) << c.what;
    }
}
