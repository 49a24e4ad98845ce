// MIDI at the product engine: every module hears every message, mapped
// controllers move float parameters over their range, mapped switches
// toggle, program changes load programs on the engine's worker (after the
// guard when the host just set one),
// and while the MIDI map dialog is open it learns instead. Both engines.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/support/qvxWritableBanks.h"
#include "tests/support/qvxWaitUntil.h"

using namespace cvxTest;
using namespace qvxTestModules;

namespace {

using qvxTest::waitUntil;

// test_all that also records what MIDI it hears.
template <typename T, int Q>
class midi_listener : public test_all<T, Q> {
public:
    explicit midi_listener(qvxcGenericNative<T, Q>* e) : test_all<T, Q>(e) {}
    void OnMidiMessage(int32_t status, int32_t data1, int32_t data2) override
    {
        heard.push_back({status, data1, data2});
    }
    std::vector<std::array<int32_t, 3>> heard;
};

template <typename P>
class MidiTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;
    using Listener = midi_listener<typename P::Sample, P::Quality>;

    void SetUp() override
    {
        qvxEngineTest::installSink(&rack);
        qvxEngineTest::MessageLog::record();
    }
    void TearDown() override { qvxEngineTest::installSink(nullptr); }
    // The map's entry of (module, parameter) learned for a message kind.
    static void learn(Engine& e, int32_t module, int32_t parameter, int32_t kind, int32_t data1)
    {
        e.addMidiMapEntry(module, parameter, kind, data1);
    }

    DataFolder data;
    qvxTest::WritableBanks banks;   // the tests store programs in bank 0
    ProductSink rack;
};
TYPED_TEST_SUITE(MidiTest, ProductTypes);

}  // namespace

TYPED_TEST(MidiTest, ControllersMoveFloatParametersOverTheirRange)
{
    typename TestFixture::Engine e;
    auto* m = e.template add<midi_listener>();
    this->learn(e, 0, PARAM_GAIN, 0xb0, 7);
    this->learn(e, -1, 28, 0xb0, 11);   // the engine's output level, -32..32 dB

    struct Case {
        int32_t value;
        float gain;
        float level;
    };
    for (const Case& c : {Case{0, 0.0f, -32.0f}, Case{64, 10.0f * 64 / 127, -32.0f + 64.0f * 64 / 127},
                          Case{127, 10.0f, 32.0f}}) {
        SCOPED_TRACE(c.value);
        // Any channel: the map ignores the channel bits.
        EXPECT_EQ(e.onMidiMessage(0xb5, 7, c.value), 1);
        EXPECT_FLOAT_EQ(m->state.gain, c.gain);
        EXPECT_EQ(e.onMidiMessage(0xb0, 11, c.value), 1);
        float level = 0.0f;
        ASSERT_TRUE(e.getParameterFloat(QVX_PARAM_OUTPUT_LEVEL, &level));
        EXPECT_FLOAT_EQ(level, c.level);
    }
    // Another controller number moves nothing; a byte beyond MIDI's 127
    // reaches the maximum and no further.
    EXPECT_EQ(e.onMidiMessage(0xb0, 8, 0), 1);
    EXPECT_FLOAT_EQ(m->state.gain, 10.0f);
    e.onMidiMessage(0xb0, 7, 200);
    EXPECT_FLOAT_EQ(m->state.gain, 10.0f);
    // Every module heard every message, whole.
    ASSERT_EQ(m->heard.size(), 8u);
    EXPECT_EQ(m->heard[0], (std::array<int32_t, 3>{0xb5, 7, 0}));
}

TYPED_TEST(MidiTest, WhichEntriesMatch)
{
    typename TestFixture::Engine e;
    auto* a = e.template add<test_stereo>();
    auto* b = e.template add<test_all>();
    this->learn(e, 0, PARAM_GAIN, 0xb0, -1);   // every controller
    this->learn(e, 1, PARAM_GAIN, -1, -1);     // mappable, not learned
    this->learn(e, 1, PARAM_BASS, 0xb0, 1);

    e.onMidiMessage(0xb0, 93, 127);
    EXPECT_FLOAT_EQ(a->state.gain, 10.0f);
    EXPECT_FLOAT_EQ(b->state.gain, 1.0f);
    EXPECT_FLOAT_EQ(b->state.bass, 5.0f);
    // One message, two entries: both move.
    e.onMidiMessage(0xb0, 1, 0);
    EXPECT_FLOAT_EQ(a->state.gain, 0.0f);
    EXPECT_FLOAT_EQ(b->state.bass, 0.0f);

    // Entries a program may bring that this rack cannot serve are passed by.
    e.getParamMap().push_back(qvxMidiMapEntry{40, PARAM_GAIN, 0xb0, 2});
    e.getParamMap().push_back(qvxMidiMapEntry{0, 9000, 0xb0, 2});
    e.getParamMap().push_back(qvxMidiMapEntry{0, -3, 0xb0, 2});
    EXPECT_EQ(e.onMidiMessage(0xb0, 2, 64), 1);
}

TYPED_TEST(MidiTest, SwitchesToggleOnEveryMessage)
{
    typename TestFixture::Engine e;
    e.createGUI(nullptr);
    auto* m = e.template add<test_all>();
    qvxPanelHandle panel = e.getGUI(0, nullptr, nullptr);
    this->learn(e, 0, PARAM_INVERT, 0xb0, 64);
    this->learn(e, 0, PARAM_FACTOR, 0xb0, 65);   // integers: no value change
    this->rack.reflects.clear();
    m->takeGUIMark();

    for (int32_t value : {127, 0, 0, 64}) {
        const bool was = m->state.invert == QVX_SWITCH_ON;
        e.onMidiMessage(0xb0, 64, value);
        EXPECT_EQ(m->state.invert == QVX_SWITCH_ON, !was) << value;
    }
    EXPECT_EQ(this->rack.enableDisabled, std::vector<qvxPanelHandle>(4, panel));
    e.onMidiMessage(0xb0, 65, 127);
    EXPECT_EQ(m->state.factor, 1);
    // The panel follows at the rack's next tick: the module is marked, and
    // nothing is asked of the rack on this thread.
    EXPECT_TRUE(m->takeGUIMark());
    EXPECT_TRUE(this->rack.reflects.empty());
    EXPECT_TRUE(qvxEngineTest::MessageLog::texts().empty());

    // The engine's own entries refresh the chain header.
    this->learn(e, -1, 202, 0xb0, 3);
    this->rack.chainHeaderReflects.clear();
    e.onMidiMessage(0xb0, 3, 100);
    EXPECT_EQ(this->rack.chainHeaderReflects, std::vector<bool>{false});
}

TYPED_TEST(MidiTest, NoteOnWithVelocityZeroMovesNothing)
{
    typename TestFixture::Engine e;
    auto* m = e.template add<midi_listener>();
    this->learn(e, 0, PARAM_INVERT, 0x90, 60);
    e.onMidiMessage(0x90, 60, 0);
    EXPECT_EQ(m->state.invert, 0);
    e.onMidiMessage(0x91, 60, 100);
    EXPECT_EQ(m->state.invert, QVX_SWITCH_ON);
    EXPECT_EQ(m->heard.size(), 2u);
}

TYPED_TEST(MidiTest, ProgramChangeLoadsAProgramOnTheWorkerAndAfterTheGuardOfAHostChunk)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::Quality;
    typename TestFixture::Engine e;
    e.useTestKinds = true;
    e.postCtor(-1, -1);   // an empty bank 0
    e.template add<test_stereo>();
    ASSERT_EQ(e.saveProgram("", 0, "Stereo", 0), 0);
    e.loadDefaultPreset();
    e.template add<test_all>();
    this->learn(e, 0, PARAM_INVERT, 0xc0, 0);   // learned on a program change: never fires
    ASSERT_EQ(e.saveProgram("", 0, "All", 1), 1);
    auto kindAt0 = [&] { return std::string(e.getChain().at(0)->getModuleName()); };
    auto settled = [&] { return waitUntil([&] { return !e.isProgramRequestPending(); }); };

    e.programsLoaded.clear();
    EXPECT_EQ(e.onMidiMessage(0xc3, 0, 0), 1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(e.programsLoaded, std::vector<int32_t>{0});
    ASSERT_EQ(e.getModuleCount(), 1);
    EXPECT_EQ(kindAt0(), "test_stereo");
    EXPECT_EQ(e.getCurrentProgramID(), 0);
    EXPECT_EQ(e.onMidiMessage(0xc0, 1, 0), 1);
    ASSERT_TRUE(settled());
    ASSERT_EQ(e.getModuleCount(), 1);
    EXPECT_EQ(kindAt0(), "test_all");
    EXPECT_EQ((asTestModule<T, Q>(e.getChain()[0])->state.invert), 0);
    EXPECT_EQ(e.getSkipCounter(), 0);

    // The host just set a program chunk: the change waits for the guard's
    // end (it is not dropped), and the host is told it meanwhile.
    e.programsLoaded.clear();
    e.resetPresetTimer();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(e.onMidiMessage(0xc0, 0, 0), 1);
    EXPECT_EQ(e.getCurrentProgram(), 0);
    EXPECT_EQ(e.getSkipCounter(), 0);   // the sound goes on until then
    ASSERT_TRUE(settled());
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(900));
    EXPECT_EQ(e.programsLoaded, std::vector<int32_t>{0});
    EXPECT_EQ(kindAt0(), "test_stereo");
    EXPECT_EQ(e.getCurrentProgram(), 0);
    EXPECT_EQ(e.getSkipCounter(), 0);
}

TYPED_TEST(MidiTest, TheMidiMapDialogLearnsWhileItIsOpen)
{
    typename TestFixture::Engine e;
    // Without a GUI there is no dialog.
    EXPECT_TRUE(e.openMidiMap(nullptr, 0, PARAM_GAIN));
    EXPECT_EQ(this->rack.midiMapDialogs, 0);

    e.createGUI(nullptr);
    auto* m = e.template add<midi_listener>();
    ASSERT_EQ(e.getParamMap().front().kind, -1);
    LearnerScript script;
    script.messagesWhileOpen = {{0xb2, 21, 100}};
    this->rack.nextLearner = new FakeLearner(script);
    EXPECT_TRUE(e.openMidiMap(nullptr, 0, PARAM_GAIN));
    EXPECT_TRUE(script.deleted);
    EXPECT_EQ(script.module, 0);
    EXPECT_EQ(script.parameter, PARAM_GAIN);
    EXPECT_EQ(script.answers, std::vector<int32_t>{1});
    // The message went to the dialog only.
    EXPECT_TRUE(m->heard.empty());
    EXPECT_FLOAT_EQ(m->state.gain, 1.0f);
    bool learned = false;
    for (const qvxMidiMapEntry& entry : e.getParamMap())
        if (entry.module == 0 && entry.parameter == PARAM_GAIN)
            learned = entry.kind == 0xb0 && entry.data1 == 21;
    EXPECT_TRUE(learned);

    // Closed: the learned controller drives the parameter, from any thread.
    std::thread midi([&] { e.onMidiMessage(0xb0, 21, 127); });
    midi.join();
    EXPECT_FLOAT_EQ(m->state.gain, 10.0f);
    EXPECT_EQ(m->heard.size(), 1u);

    // A rack that makes no dialog: nothing happens.
    EXPECT_TRUE(e.openMidiMap(nullptr, -1, -1));
    EXPECT_EQ(this->rack.midiMapDialogs, 2);
}
