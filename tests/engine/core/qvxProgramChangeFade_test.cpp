// What a listener hears when the rack changes under a steady level: a
// program change (picked on another thread, set as a host's chunk, sent as
// MIDI on the audio thread), a module inserted or replaced, and a module
// deleted or moved. The new rack is built and prepared while the old one
// plays: its build is slow here (a kind whose prepare sleeps), and the sound
// still keeps its level throughout it; a delete or a move builds nothing and
// fades out at once. Then,
// sample by sample against the formula, the old rack fades out along
// 0.5 * (1 + cos(pi * t / T)) over T = 20 ms, the silence between is only the
// swap's, and the new rack fades in along 0.5 * (1 - cos(pi * t / T)) without
// the linear ramps of a module's or the engine's start. Both engines, blocks
// paced as a host paces them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "tests/engine/core/programTestSupport.h"
#include "tests/support/qvxWaitUntil.h"
#include "tests/support/qvxWritableBanks.h"

using namespace qvxProgramTest;
using namespace qvxTestModules;

namespace {

constexpr double RATE = 44100.0;
constexpr double PI = 3.14159265358979323846;
constexpr int32_t BLOCK = 64;
// A steady level: the fades are then all that moves.
constexpr float LEVEL = 0.5f;
// The fade's length in host samples.
constexpr double FADE = 0.02 * RATE;
// How long a slow module's prepare takes. The silence between the fades
// must stay far below it: the old order was silent for all of it.
constexpr int SLOW_PREPARE_MS = 400;
constexpr double LONGEST_SILENCE_MS = 100.0;

std::atomic<int> g_prepareMs{0};

// A kind slow to prepare, as an amplifier is while it builds its tables.
template <typename T, int Q>
class test_slowprep : public testModuleBase<T, Q> {
public:
    explicit test_slowprep(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "test_slowprep", 1, 2, HAS_GAIN) {}
    void OnPrepare() override
    {
        if (const int ms = g_prepareMs.load(); ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        testModuleBase<T, Q>::OnPrepare();
    }
};

double fadeOutGain(double t) { return 0.5 * (1.0 + std::cos(PI * std::clamp(t / FADE, 0.0, 1.0))); }

// Where x, falling (or rising), passes half of level between two samples,
// from index from on; negative when it never does.
double halfCrossing(const std::vector<float>& x, size_t from, double level, bool rising)
{
    const double half = 0.5 * level;
    for (size_t k = std::max(from, size_t(1)); k < x.size(); ++k) {
        const double a = x[k - 1], b = x[k];
        if (rising ? (a < half && b >= half) : (a > half && b <= half))
            return double(k - 1) + (a - half) / (a - b);
    }
    return -1.0;
}

enum class Change { PickProgram, HostChunk, MidiProgramChange, InsertModule, ReplaceModule, DeleteModule, MoveModule };

// Whether the change builds a module (and so waits for the slow prepare).
bool builds(Change c) { return c != Change::DeleteModule && c != Change::MoveModule; }
// The program the change starts from: a delete and a move need two modules.
int32_t startProgram(Change c) { return builds(c) ? 0 : 1; }
// How many modules the rack holds after it.
int32_t modulesAfter(Change c)
{
    return c == Change::ReplaceModule || c == Change::DeleteModule ? 1 : 2;
}

const char* nameOf(Change c)
{
    switch (c) {
    case Change::PickProgram:
        return "program picked";
    case Change::HostChunk:
        return "host chunk";
    case Change::MidiProgramChange:
        return "MIDI program change";
    case Change::InsertModule:
        return "module insert";
    case Change::ReplaceModule:
        return "module replace";
    case Change::DeleteModule:
        return "module delete";
    case Change::MoveModule:
        return "module move";
    }
    return "";
}

template <typename P>
class ProgramChangeFadeTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;
    using Base = qvxcGenericNative<typename P::Sample, P::Quality>;

    void SetUp() override
    {
        qvxBankTest::Messages::install();
        g_prepareMs.store(0);
        engine = std::make_unique<Engine>();
        engine->getModuleCores().push_back(
            MODULE_CORE_INFO("test_slowprep", QVX_CATEGORY_EFFECTS, THE_MODULE_ALLOCATORS(test_slowprep)));
        engine->setExternalSampleRate(float(RATE));
        ASSERT_EQ(engine->newBank(), 0);
        engine->add("test_stereo");
        ASSERT_EQ(engine->saveProgram("", 0, "First", 0), 0);
        engine->add("test_slowprep");
        ASSERT_EQ(engine->saveProgram("", 0, "Second", 1), 1);
        second = engine->chunk();
        ASSERT_TRUE(engine->loadProgram(0));
        engine->OnStartStream();
    }
    void TearDown() override
    {
        g_prepareMs.store(0);
        engine->OnStopStream();
        engine.reset();
    }

    // One block of the steady level, paced at the host rate; its left
    // output appended to out.
    void block(std::vector<float>* out = nullptr)
    {
        next += std::chrono::microseconds(int64_t(1e6 * BLOCK / RATE));
        std::this_thread::sleep_until(next);
        std::vector<float> left(BLOCK, LEVEL), right(BLOCK, LEVEL);
        float* io[2] = {left.data(), right.data()};
        engine->processHostBlock(io, io, BLOCK);
        if (out)
            out->insert(out->end(), left.begin(), left.end());
    }
    // From the change's program at its steady level: the change made, the blocks played
    // on until it is done and the new rack has faded in. Answers what came
    // out from the change on; steady is the level before it.
    std::vector<float> playThrough(Change change, double& steady)
    {
        auto& e = *engine;
        EXPECT_TRUE(e.loadProgram(startProgram(change)));
        next = std::chrono::steady_clock::now();
        // Until the old rack's start ramps are done and the 64-bit engine's
        // resampler has settled on the level.
        for (int i = 0; i < int(0.3 * RATE) / BLOCK; ++i)
            block();
        std::vector<float> before;
        for (int i = 0; i < 4; ++i)
            block(&before);
        steady = before.back();
        for (float x : before)
            EXPECT_NEAR(x, steady, 1e-6 * steady);
        g_prepareMs.store(SLOW_PREPARE_MS);

        std::vector<float> out;
        std::atomic<bool> done{false};
        std::thread editor;
        switch (change) {
        case Change::PickProgram:
            editor = std::thread([&] {
                EXPECT_TRUE(e.loadProgram(1));
                done.store(true);
            });
            break;
        case Change::HostChunk:
            editor = std::thread([&] {
                EXPECT_TRUE(e.load(second));
                done.store(true);
            });
            break;
        case Change::InsertModule:
            editor = std::thread([&] {
                e.insertModuleLast(e.findModuleCore("test_slowprep"));
                done.store(true);
            });
            break;
        case Change::ReplaceModule:
            editor = std::thread([&] {
                e.replaceModule(e.getChain()[0], e.findModuleCore("test_slowprep"));
                done.store(true);
            });
            break;
        case Change::DeleteModule:
            editor = std::thread([&] {
                e.deleteModule(e.getChain()[1]);
                done.store(true);
            });
            break;
        case Change::MoveModule:
            editor = std::thread([&] {
                EXPECT_TRUE(e.moveModule(1, 0));
                done.store(true);
            });
            break;
        case Change::MidiProgramChange:
            // On the thread that runs the blocks, as a host hands it over;
            // the test engine's own entry records it instead.
            EXPECT_EQ(e.Base::onMidiMessage(0xc0, 1, 0), 1);
            break;
        }
        const auto finished = [&] {
            if (change == Change::MidiProgramChange)
                return e.getCurrentProgramID() == 1 && !e.isProgramRequestPending();
            return done.load();
        };
        EXPECT_TRUE(qvxTest::waitUntil([&] {
            block(&out);
            return finished();
        })) << "the change never happened";
        if (editor.joinable())
            editor.join();
        g_prepareMs.store(0);
        // The fade in, and the 64-bit engine's resampler settled again.
        for (int i = 0; i < int(3 * FADE) / BLOCK; ++i)
            block(&out);
        EXPECT_EQ(e.getModuleCount(), modulesAfter(change));
        // A replace and a move put the slow kind first.
        const bool slowFirst = change == Change::ReplaceModule || change == Change::MoveModule;
        EXPECT_STREQ(e.getChain()[0]->getModuleName(), slowFirst ? "test_slowprep" : "test_stereo");
        return out;
    }

    qvxBankTest::DataFolder folder;   // before the engine: its bank manager reads this folder
    qvxTest::WritableBanks banks;
    std::unique_ptr<Engine> engine;
    Bytes second;   // program 1 as a chunk
    std::chrono::steady_clock::time_point next;
};
TYPED_TEST_SUITE(ProgramChangeFadeTest, ProgramEngineTypes);

}  // namespace

TYPED_TEST(ProgramChangeFadeTest, TheOldRackPlaysWhileTheNewOneIsBuiltThenFadesOutAndTheNewOneInAlongHalfCosines)
{
    for (Change change : {Change::PickProgram, Change::HostChunk, Change::MidiProgramChange, Change::InsertModule,
                          Change::ReplaceModule, Change::DeleteModule, Change::MoveModule}) {
        SCOPED_TRACE(nameOf(change));
        double level = 0.0;
        const std::vector<float> out = this->playThrough(change, level);
        ASSERT_GT(level, 0.05);

        // The old rack went on at its level while the new one was prepared:
        // the fade began only once the slow prepare was over.
        const double down = halfCrossing(out, 0, level, false);
        ASSERT_GE(down, 0.0) << "the output never fell to half its level";
        const double fadeOutFrom = down - 0.5 * FADE;
        if (builds(change)) {
            EXPECT_GT(fadeOutFrom, 0.8 * SLOW_PREPARE_MS * 1e-3 * RATE) << "the sound went before the rack was built";
        }
        for (size_t k = 0; k < size_t(std::max(fadeOutFrom, 0.0)); ++k)
            ASSERT_NEAR(out[k], level, 1e-5 * level) << "sample " << k << " while the new rack was built";

        const double up = halfCrossing(out, size_t(down) + 1, level, true);
        ASSERT_GE(up, 0.0) << "the output never came back to half its level";
        const double fadeInFrom = up - 0.5 * FADE;
        const double silenceMs = (fadeInFrom - (fadeOutFrom + FADE)) / RATE * 1e3;
        EXPECT_GE(silenceMs, -0.05) << "the fades overlap";
        EXPECT_LT(silenceMs, LONGEST_SILENCE_MS) << "the silence grew with the build";

        // Both ends against the formula. The half-way points fix where each
        // curve lies (the 64-bit engine's down-sampler delays it); a linear
        // fade is off by a tenth there, one 1 ms longer or shorter by more
        // than a hundredth, a module's start ramp by far more.
        double worst = 0.0;
        size_t worstAt = 0;
        const size_t end = std::min(out.size(), size_t(fadeInFrom + 2 * FADE));
        for (size_t k = size_t(std::max(fadeOutFrom - 64.0, 0.0)); k < end; ++k) {
            const double t = double(k);
            const double model = t < fadeOutFrom + FADE ? fadeOutGain(t - fadeOutFrom)
                                                        : 1.0 - fadeOutGain(t - fadeInFrom);
            const double deviation = std::fabs(out[k] / level - model);
            if (deviation > worst) {
                worst = deviation;
                worstAt = k;
            }
        }
        EXPECT_LT(worst, 1e-4) << "at sample " << worstAt << ", fades from " << fadeOutFrom << " and " << fadeInFrom;
        // Back at the level: within 1 dB of it a little over two thirds
        // into the fade in, and steady after it.
        for (size_t k = size_t(fadeInFrom + FADE) + 16; k < out.size(); ++k)
            ASSERT_NEAR(out[k], level, 1e-5 * level) << "sample " << k << " after the fade in";

        // Every module of the new rack was prepared before any block reached it.
        for (int32_t m = 0; m < this->engine->getModuleCount(); ++m) {
            auto* module = this->engine->module(m);
            EXPECT_EQ(module->unpreparedProcessCalls.load(), 0) << "module " << m;
            EXPECT_EQ(module->wrongRateProcessCalls.load(), 0) << "module " << m;
        }
    }
}
