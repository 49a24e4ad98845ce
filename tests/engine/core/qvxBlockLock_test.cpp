// The audio thread against edits on other threads: a block never waits for
// an edit that skips processing (it leaves silent instead), a parameter
// setter that does not skip is waited for and silences nothing, a host call
// that keeps the lock is waited for only a slice of a block's period, and
// after an edit the sound comes back through the ramps, after a call along
// the skip fade. Built for the ThreadSanitizer run as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/engine/core/qvxChainTestSupport.h"

using namespace qvxEngineTest;
using namespace qvxChainTest;
using namespace qvxTestModules;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double PI = 3.14159265358979323846;

// How long the next test_slow modules take to be made and to be prepared.
std::atomic<int> g_makeMs{0};
std::atomic<int> g_prepareMs{0};

void napMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A kind that is slow to make and to prepare, as an amplifier is while it
// builds its tables and partitions its impulse.
template <typename T, int Q>
class test_slow : public testModuleBase<T, Q> {
public:
    explicit test_slow(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_slow", 1, 2, HAS_GAIN)
    {
        napMs(g_makeMs.load());
    }
    void OnPrepare() override
    {
        napMs(g_prepareMs.load());
        testModuleBase<T, Q>::OnPrepare();
    }
};

// A host's audio thread running 64-frame blocks of a constant back to back,
// noting the longest block and every output sample.
class AudioThread {
public:
    AudioThread(Xi_miscNativeAccess& engine, float input, int32_t frames = 64)
        : m_engine(engine), m_input(input), m_frames(frames)
    {
    }
    ~AudioThread() { stop(); }

    void start()
    {
        m_thread = std::thread([this] {
            std::vector<float> l(static_cast<size_t>(m_frames)), r(static_cast<size_t>(m_frames));
            float* io[2] = {l.data(), r.data()};
            while (!m_stop.load()) {
                std::fill(l.begin(), l.end(), m_input);
                std::fill(r.begin(), r.end(), m_input);
                const auto begin = Clock::now();
                m_engine.processHostBlock(io, io, m_frames);
                const auto took = Clock::now() - begin;
                m_longest = std::max(m_longest, took);
                m_output.insert(m_output.end(), l.begin(), l.end());
                ++m_blocks;
            }
        });
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    void waitBlocks(int n)
    {
        const int target = m_blocks.load() + n;
        while (m_blocks.load() < target)
            std::this_thread::yield();
    }
    int blocks() const { return m_blocks.load(); }
    // Read after stop().
    double longestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }
    const std::vector<float>& output() const { return m_output; }

private:
    Xi_miscNativeAccess& m_engine;
    float m_input;
    int32_t m_frames;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_blocks{0};
    Clock::duration m_longest{};
    std::vector<float> m_output;
};

// The rack's test engine, reading back the programs it writes.
template <typename T, int Q>
class LockEngine : public ChainEngine<T, Q> {
public:
    bool isKnownChunkMagic(const uint8_t* data) override { return std::memcmp(data, this->getChunkMagic(), 4) == 0; }
};

template <typename T, int Q>
struct LockType {
    using Sample = T;
    static constexpr int Quality = Q;
    using Engine = LockEngine<T, Q>;
};
using LockTypes = ::testing::Types<LockType<float, 0>, LockType<double, 1>>;

template <typename P>
class BlockLockTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Engine = typename P::Engine;

    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        g_makeMs.store(0);
        g_prepareMs.store(0);
        engine = std::make_unique<Engine>();
        engine->getModuleCores().push_back(
            MODULE_CORE_INFO("test_slow", QVX_CATEGORY_EFFECTS, THE_MODULE_ALLOCATORS(test_slow)));
    }
    void TearDown() override
    {
        g_makeMs.store(0);
        g_prepareMs.store(0);
    }

    std::unique_ptr<Engine> engine;
};
TYPED_TEST_SUITE(BlockLockTest, LockTypes);

// Samples from the last silent one on: the sound coming back after an edit.
std::vector<float> afterLastSilence(const std::vector<float>& x)
{
    size_t last = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] == 0.0f)
            last = i;
    return std::vector<float>(x.begin() + std::ptrdiff_t(last), x.end());
}

}  // namespace

TYPED_TEST(BlockLockTest, ABlockNeverWaitsForAnEditThatSkips)
{
    auto& e = *this->engine;
    const int32_t slow = e.kind("test_slow");
    uint8_t* program = nullptr;
    int32_t programLength = 0;
    struct Case {
        const char* name;
        std::function<void()> before;   // runs quickly, before the audio starts
        std::function<void()> edit;     // takes half a second
    };
    const Case cases[] = {
        {"insert a module slow to make and prepare", [] {}, [&] { e.insertModuleLast(slow); }},
        {"replace a module by a slow one", [&] { e.insertModuleLast(e.kind("test_stereo")); },
         [&] { e.replaceModule(e.getChain()[0], slow); }},
        {"change the rate under a slow module", [&] { e.insertModuleLast(slow); },
         [&] { e.setExternalSampleRate(e.getSampleRate() == 48000.0f ? 44100.0f : 48000.0f); }},
        {"load a program holding a slow module",
         [&] {
             e.insertModuleLast(slow);
             ASSERT_TRUE(e.getPreset(&program, &programLength));
         },
         [&] { EXPECT_TRUE(e.setPreset(program, programLength, false)); }},
        {"prepare the chain again", [&] { e.insertModuleLast(slow); e.unprepareProcessing(); },
         [&] { e.prepareProcessing(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (e.getModuleCount() > 0)
            e.deleteModule(e.getChain()[0]);
        c.before();
        AudioThread audio(e, 0.25f);
        audio.start();
        audio.waitBlocks(20);
        g_makeMs.store(30);
        g_prepareMs.store(500);
        const auto begin = Clock::now();
        const int blocksBefore = audio.blocks();
        c.edit();
        const double editMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        const int blocksDuring = audio.blocks() - blocksBefore;
        g_makeMs.store(0);
        g_prepareMs.store(0);
        audio.stop();
        EXPECT_GE(editMs, 500.0);
        // About waiting, not speed: a block that waited for the edit lasts
        // its 500 ms; one merely preempted on a crowded machine (blocks of
        // 130 ms were seen at load 30) stays well below that.
        EXPECT_LT(audio.longestMs(), 350.0);
        EXPECT_GT(blocksDuring, 20);
        EXPECT_EQ(e.getSkipCounter(), 0);
    }
    delete[] program;
}

TYPED_TEST(BlockLockTest, AParameterSetterIsWaitedForAndSilencesNoBlock)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    auto* module = asTestModule<typename TestFixture::T, TestFixture::Q>(e.getChain()[0]);
    AudioThread audio(e, 0.25f);
    audio.start();
    // Past every ramp: the 64-bit engine's module ramps last a tenth of a
    // second at four times the rate.
    while (audio.blocks() < 2000 || e.getOutputRamp() < 1)
        std::this_thread::yield();
    const size_t settled = size_t(audio.blocks()) * 64;
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        while (!stop.load()) {
            e.setParameterFloat(QVX_PARAM_INPUT_LEVEL, 0.0f);
            module->setParameterFloat(PARAM_GAIN, 1.0f);
        }
    });
    audio.waitBlocks(2000);
    stop.store(true);
    setter.join();
    audio.stop();
    const std::vector<float>& out = audio.output();
    ASSERT_GT(out.size(), settled);
    size_t silent = 0;
    for (size_t i = settled; i < out.size(); ++i)
        silent += std::fabs(out[i] - 0.25f) > 1e-4f;
    EXPECT_EQ(silent, 0u);
}

TYPED_TEST(BlockLockTest, SoundComesBackAlongTheFadeAfterTheEdit)
{
    auto& e = *this->engine;
    const float target = 0.25f;
    AudioThread audio(e, target);
    audio.start();
    audio.waitBlocks(20);
    g_prepareMs.store(200);
    e.insertModuleLast(e.kind("test_slow"));
    g_prepareMs.store(0);
    // Until the engine's ramps and the module's own start ramp are done.
    while (e.getOutputRamp() < 1 || e.getInputRamp() < 1)
        std::this_thread::yield();
    audio.waitBlocks(TestFixture::Q == 1 ? 1000 : 200);
    audio.stop();

    const std::vector<float> back = afterLastSilence(audio.output());
    ASSERT_GT(back.size(), 1000u);
    // A fade, not a jump: no step up above the steepest of the 20 ms half
    // cosine, pi / 2 of the signal over the fade's length per sample,
    // nothing non-finite, nothing above the signal, and the whole signal at
    // the end.
    const double largestStep = 1.01 * target * (PI / 2) / (0.02 * 44100.0);
    for (size_t i = 1; i < back.size(); ++i) {
        ASSERT_TRUE(std::isfinite(back[i])) << i;
        EXPECT_LE(back[i] - back[i - 1], largestStep) << i;
        EXPECT_LE(back[i], target * 1.001f) << i;
    }
    EXPECT_NEAR(back.back(), target, 1e-4f);
}

TYPED_TEST(BlockLockTest, AnEditWaitsForTheFadeWhenTheAudioWaitedForAnotherHolder)
{
    // The audio thread waits for the lock a third thread holds. An edit that
    // holds no lock must not take that wait for its own: the holder lets go,
    // the blocks run on, and the edit waits for their fade before it skips,
    // so that the sound fades out rather than stops from one sample to the
    // next. Long blocks keep the edit's patience (four of them) far above the
    // holder's nap on a crowded machine.
    auto& e = *this->engine;
    constexpr int32_t frames = 4096;
    e.reserveHostBlock(frames);
    const float level = 0.25f;
    AudioThread audio(e, level, frames);
    audio.start();
    while (e.getOutputRamp() < 1 || e.getInputRamp() < 1)
        std::this_thread::yield();
    audio.waitBlocks(2);

    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        qvxEngineLock lock(&e);
        held.store(true);
        while (!release.load())
            std::this_thread::yield();
    });
    while (!held.load() || !e.isAudioWaitingForLock())
        std::this_thread::yield();
    std::thread edit([&] {
        e.doSkipProcessing(false, false);
        audio.waitBlocks(2);
        e.dontSkipProcessing();
    });
    // Long enough for an edit that trusted the waiting flag to have skipped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.store(true);
    holder.join();
    edit.join();
    audio.waitBlocks(2);
    audio.stop();

    // Down no faster than the fade: a half cosine over its time, at most
    // pi / 2 of the level per fade length, at the host rate.
    const double steepest = level * 0.5 * std::acos(-1.0) / (QVX_SKIP_FADE_SECONDS * e.getSampleRate());
    const std::vector<float>& out = audio.output();
    double largestFall = 0.0;
    for (size_t i = 1; i < out.size(); ++i)
        largestFall = std::max(largestFall, double(out[i - 1]) - double(out[i]));
    EXPECT_LE(largestFall, 1.05 * steepest);
    EXPECT_EQ(e.getSkipCounter(), 0);
}

TYPED_TEST(BlockLockTest, AHostCallThatKeepsTheLockSkipsBlocksAndTheSoundComesBackAlongTheFade)
{
    // A host call (a save, a parameter read) that holds the lock far past a
    // block's patience: the blocks meanwhile are skipped, never held, and
    // once it lets go the sound comes back along the 20 ms half cosine of a
    // swap, not through the ramps' pause and slow climb: nothing in the rack
    // changed.
    using Engine = typename TestFixture::Engine;
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    const float level = 0.25f;
    AudioThread audio(e, level);
    audio.start();
    while (e.getOutputRamp() < 1 || e.getInputRamp() < 1)
        std::this_thread::yield();
    audio.waitBlocks(20);
    const uint32_t skipsBefore = e.getHostCallSkips();

    std::atomic<bool> held{false}, done{false};
    std::thread host([&] {
        {
            typename Engine::HostCall call(e);
            qvxEngineLock lock(&e);
            held.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        done.store(true);
    });
    double lowestRamp = 1.0;
    while (!done.load())
        lowestRamp = std::min({lowestRamp, double(e.getOutputRamp()), double(e.getInputRamp())});
    host.join();
    EXPECT_EQ(e.getSkipCounter(), 0);
    audio.waitBlocks(TestFixture::Q == 1 ? 400 : 100);
    audio.stop();

    EXPECT_GE(e.getHostCallSkips() - skipsBefore, 20u);
    EXPECT_EQ(lowestRamp, 1.0) << "the ramps began again";
    // About waiting, not speed: a block that waited for the call lasts its
    // 600 ms.
    EXPECT_LT(audio.longestMs(), 300.0);
    const std::vector<float> back = afterLastSilence(audio.output());
    const double fade = QVX_SKIP_FADE_SECONDS * e.getSampleRate();
    ASSERT_GT(back.size(), size_t(2 * fade));
    const double steepest = 1.01 * level * (PI / 2) / fade;
    for (size_t i = 1; i < back.size(); ++i) {
        ASSERT_TRUE(std::isfinite(back[i])) << i;
        EXPECT_LE(back[i] - back[i - 1], steepest) << i;
        EXPECT_LE(back[i], level * 1.001f) << i;
    }
    // Whole once the fade is over (the 64-bit engine's down-sampler delays
    // it by a few samples), where the ramps took some 200 ms.
    EXPECT_NEAR(back[size_t(fade) + 32], level, 1e-3 * level);
}

TYPED_TEST(BlockLockTest, AHostCallThatKeepsTheLockWhileASwapHasFadedTheSoundOutLeavesTheFadeToBringItBack)
{
    // A swap has faded the sound out and a host call then holds the lock
    // past the blocks' patience: the blocks skipped meanwhile were silent
    // already, so the sound comes back along the swap's fade, as quickly as
    // it left, and not through the ramps of a cut.
    using Engine = typename TestFixture::Engine;
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    const float level = 0.25f;
    AudioThread audio(e, level);
    audio.start();
    while (e.getOutputRamp() < 1 || e.getInputRamp() < 1)
        std::this_thread::yield();
    audio.waitBlocks(20);
    const uint32_t skipsBefore = e.getHostCallSkips();

    std::atomic<bool> held{false}, done{false};
    std::thread host([&] {
        typename Engine::SwapFade fade(e);
        {
            typename Engine::HostCall call(e);
            qvxEngineLock lock(&e);
            held.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        done.store(true);
    });
    double lowestRamp = 1.0;
    while (!done.load())
        lowestRamp = std::min(lowestRamp, double(e.getOutputRamp()));
    host.join();
    audio.waitBlocks(TestFixture::Q == 1 ? 400 : 100);
    audio.stop();

    EXPECT_GT(e.getHostCallSkips() - skipsBefore, 0u);
    EXPECT_EQ(lowestRamp, 1.0) << "the ramps began again";
    const std::vector<float> back = afterLastSilence(audio.output());
    const double fade = 0.02 * e.getSampleRate();
    ASSERT_GT(back.size(), size_t(2 * fade));
    const double steepest = 1.01 * level * (PI / 2) / fade;
    for (size_t i = 1; i < back.size(); ++i)
        EXPECT_LE(back[i] - back[i - 1], steepest) << i;
    // Whole once the fade is over (the 64-bit engine's down-sampler delays
    // it by a few samples).
    EXPECT_NEAR(back[size_t(fade) + 32], level, 1e-3 * level);
}
