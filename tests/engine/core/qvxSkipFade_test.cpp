// What a listener hears when the rack changes while it plays: a module
// inserted, a program picked on the GUI thread and a program change arriving
// through the host's MIDI entry on the audio thread. The sound fades out
// before the silent blocks and back in after them, so that no sample step
// exceeds the music's own and no burst below 20 Hz comes near what a cut
// leaves there; and the change still happens. Both engines, with
// an audio thread of the test's own against the edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/engine/core/programTestSupport.h"
#include "tests/support/qvxWritableBanks.h"
#include "tests/support/qvxWaitUntil.h"

using namespace qvxProgramTest;

namespace {

constexpr double RATE = 44100.0;
constexpr double PI = 3.14159265358979323846;
constexpr int32_t BLOCK = 64;
// A tone well above the fade's own reach and below anything a cut would
// leave behind at its frequency.
constexpr double TONE_HZ = 220.0;
constexpr double TONE_AMPLITUDE = 0.5;

using qvxTest::waitUntil;

// A host's audio thread: blocks of a steady tone through the wrapper back to
// back, a MIDI message handed over before a block as a plug-in host does,
// and what came out kept from the moment the test asks.
class AudioThread {
public:
    explicit AudioThread(qvxFormatWrapper& wrapper) : m_wrapper(wrapper)
    {
        m_recorded.reserve(RECORD_LIMIT);
        m_thread = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    uint64_t blocks() const { return m_blocks.load(); }
    void startRecording() { m_recording.store(true); }
    // Frames recorded so far; the recording ends at its limit.
    size_t recordedFrames() const { return m_recordedFrames.load(); }
    bool recordingFull() const { return m_full.load(); }
    void sendMidi(int32_t status, int32_t data1) { m_midi.store(status | data1 << 8); }
    // After stop().
    const std::vector<float>& recorded() const { return m_recorded; }
    float lastPeak() const { return m_lastPeak.load(); }

private:
    static constexpr size_t RECORD_LIMIT = size_t(RATE) * 60;
    void run()
    {
        float left[BLOCK], right[BLOCK];
        uint64_t frame = 0;
        while (!m_stop.load()) {
            if (const int32_t midi = m_midi.exchange(-1); midi >= 0)
                m_wrapper.onMidiMessage(midi & 0xff, midi >> 8 & 0xff, 0);
            for (int32_t i = 0; i < BLOCK; ++i, ++frame)
                left[i] = right[i] = float(TONE_AMPLITUDE * std::sin(2 * PI * TONE_HZ * double(frame) / RATE));
            float* in[2] = {left, right};
            m_wrapper.processHostBlock(in, in, BLOCK);
            float peak = 0.0f;
            for (float x : left)
                peak = std::max(peak, std::fabs(x));
            m_lastPeak.store(peak);
            if (m_recording.load() && !m_full.load()) {
                m_recorded.insert(m_recorded.end(), left, left + BLOCK);
                m_recordedFrames.store(m_recorded.size());
                m_full.store(m_recorded.size() + BLOCK > RECORD_LIMIT);
            }
            m_blocks.fetch_add(1);
            std::this_thread::yield();
        }
    }

    qvxFormatWrapper& m_wrapper;
    std::vector<float> m_recorded;
    std::atomic<bool> m_stop{false}, m_recording{false}, m_full{false};
    std::atomic<uint64_t> m_blocks{0};
    std::atomic<size_t> m_recordedFrames{0};
    std::atomic<int32_t> m_midi{-1};
    std::atomic<float> m_lastPeak{0.0f};
    std::thread m_thread;
};

// Fourth-order Butterworth low-pass at 20 Hz (two bilinear biquads): what a
// cut leaves below the music.
std::vector<double> belowTwentyHertz(const std::vector<float>& x)
{
    std::vector<double> y(x.begin(), x.end());
    const double k = std::tan(PI * 20.0 / RATE);
    for (double q : {0.54119610, 1.30656296}) {
        const double norm = 1.0 / (1.0 + k / q + k * k);
        const double b0 = k * k * norm, b1 = 2 * b0, b2 = b0;
        const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return y;
}

enum class Change { InsertModule, PickProgram, MidiProgramChange };

const char* nameOf(Change c)
{
    switch (c) {
    case Change::InsertModule:
        return "module insert";
    case Change::PickProgram:
        return "program picked";
    case Change::MidiProgramChange:
        return "MIDI program change";
    }
    return "";
}

// The program engine with the engine's own MIDI entry, which the test
// engine replaces by a record.
template <typename T, int Q>
class FadeEngine : public ProgramEngine<T, Q> {
public:
    using ProgramEngine<T, Q>::ProgramEngine;
    int32_t onMidiMessage(int32_t status, int32_t data1, int32_t data2) override
    {
        return qvxcGenericNative<T, Q>::onMidiMessage(status, data1, data2);
    }
};

template <typename P>
class SkipFadeTest : public ::testing::Test {
protected:
    using Engine = FadeEngine<typename P::Sample, P::Quality>;
    static constexpr int Q = P::Quality;

    void SetUp() override
    {
        qvxBankTest::Messages::install();
        engine = new Engine(&wrapper);
        if constexpr (Q == 0)
            wrapper.setFloatEngine(0, engine);
        else
            wrapper.setDoubleEngine(0, engine);
        wrapper.selectEngine(0, Q);
        ASSERT_EQ(wrapper.getCurrentEngine(), engine);
        // Program 0: one module; program 1: two.
        ASSERT_EQ(engine->newBank(), 0);
        engine->add("test_stereo");
        ASSERT_EQ(engine->saveProgram("", 0, "One", 0), 0);
        engine->add("test_mono");
        ASSERT_EQ(engine->saveProgram("", 0, "Two", 1), 1);
        ASSERT_TRUE(engine->loadProgram(0));
    }
    void TearDown() override { wrapper.destroyEngines(); }

    // Plays until the rack sounds at full level, makes the change and plays
    // on until the sound is back; answers what came out from a while before.
    std::vector<float> playThrough(Change change)
    {
        // Every change starts from program 0 and ends with two modules.
        EXPECT_TRUE(engine->loadProgram(0));
        EXPECT_EQ(engine->getModuleCount(), 1);
        // A stream of its own, as a host starts and stops one.
        engine->OnStartStream();
        AudioThread audio(wrapper);
        EXPECT_TRUE(waitUntil([&] { return engine->getOutputRamp() == 1 && audio.lastPeak() > 0.49f; }))
            << "the rack never sounded";
        // The low-pass settles on the tone before the change.
        audio.startRecording();
        EXPECT_TRUE(waitUntil([&] { return audio.recordedFrames() >= size_t(RATE); }));
        const size_t before = audio.recordedFrames();
        switch (change) {
        case Change::InsertModule:
            engine->insertModuleLast(engine->findModuleCore("test_mono"));
            EXPECT_EQ(engine->getModuleCount(), 2);
            break;
        case Change::PickProgram:
            EXPECT_TRUE(engine->loadProgram(1));
            break;
        case Change::MidiProgramChange:
            audio.sendMidi(0xc0, 1);
            EXPECT_TRUE(waitUntil([&] {
                return engine->getCurrentProgramID() == 1 && !engine->isProgramRequestPending() &&
                       engine->getSkipCounter() == 0;
            })) << "the program never loaded";
            break;
        }
        EXPECT_EQ(engine->getModuleCount(), 2);
        // Back at full level, and a second beyond for the low-pass.
        EXPECT_TRUE(waitUntil([&] { return engine->getOutputRamp() == 1 && audio.lastPeak() > 0.49f; }));
        const size_t back = audio.recordedFrames();
        EXPECT_TRUE(waitUntil([&] { return audio.recordedFrames() >= back + size_t(RATE) || audio.recordingFull(); }));
        EXPECT_FALSE(audio.recordingFull()) << "the recording ran out before the sound came back";
        audio.stop();
        engine->OnStopStream();
        changeFrom = before;
        return audio.recorded();
    }

    qvxBankTest::DataFolder folder;   // before the engine: its bank manager reads this folder
    qvxTest::WritableBanks banks;      // the programs go into bank 0
    qvxEngineTest::TestWrapper wrapper;   // owns the engine
    Engine* engine = nullptr;
    size_t changeFrom = 0;   // first recorded frame that may hear the change
};
TYPED_TEST_SUITE(SkipFadeTest, ProgramEngineTypes);

}  // namespace

TYPED_TEST(SkipFadeTest, ChangesFadeOutAndInWithoutAStepOrALowBurst)
{
    // The tone's own largest step between samples, from its formula.
    const double musicStep = 2 * TONE_AMPLITUDE * std::sin(PI * TONE_HZ / RATE);
    for (Change change : {Change::InsertModule, Change::PickProgram, Change::MidiProgramChange}) {
        SCOPED_TRACE(nameOf(change));
        const std::vector<float> out = this->playThrough(change);
        ASSERT_GT(out.size(), this->changeFrom);

        double largestStep = 0.0;
        size_t silent = 0;
        for (size_t i = this->changeFrom; i < out.size(); ++i) {
            largestStep = std::max(largestStep, std::fabs(double(out[i]) - double(out[i - 1])));
            silent += std::fabs(out[i]) < 1e-6f;
        }
        EXPECT_GT(silent, 0u) << "the change never silenced a block";
        EXPECT_LE(largestStep, musicStep * 1.001 + 1e-6);

        // Below 20 Hz the tone leaves about -90 dBFS. A cut from full level
        // leaves up to about -37 dBFS there; what the fades leave stays
        // below -60 dBFS.
        const std::vector<double> low = belowTwentyHertz(out);
        double idle = 0.0, after = 0.0;
        for (size_t i = size_t(RATE / 2); i < this->changeFrom; ++i)
            idle = std::max(idle, std::fabs(low[i]));
        for (size_t i = this->changeFrom; i < low.size(); ++i)
            after = std::max(after, std::fabs(low[i]));
        EXPECT_LT(idle, 1e-4);
        EXPECT_LT(after, 1e-3) << "idle " << idle;
    }
}
