// The product engine in real time: a program change from the audio thread
// is loaded on the engine's worker and other MIDI never waits for an edit;
// delay lines and reverberation ring out whole whatever the block length and
// rate, and the chain idles once they are done; a module's fade-in keeps
// time on silence; a resume forgets the sound from before; heavy setters
// derive off the engine lock. Both engines, real module kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "CorvaneTrion/modules/dynamics/fx_noisegate.h"
#include "CorvaneTrion/modules/dynamics/limiter.h"
#include "CorvaneTrion/modules/effects/reverb_2.h"
#include "CorvaneTrion/modules/effects/stereo_delay.h"
#include "CorvaneTrion/modules/modulation/delay.h"
#include "CorvaneTrion/modules/modulation/wah.h"
#include "CorvaneTrion/modules/stomps/ped_screamer.h"
#include "platform/qvxThread.h"
#include "dsp/filters/qvxNonFinite.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/support/qvxWritableBanks.h"
#include "tests/support/qvxWaitUntil.h"

using namespace cvxTest;

namespace {

using Clock = std::chrono::steady_clock;

using qvxTest::waitUntil;

// The product engine noting the thread of every program load.
template <typename T, int Q>
class LoadingEngine : public ProductEngine<T, Q> {
public:
    // The worker calls loadProgram: it stops before the list it writes goes.
    ~LoadingEngine() override { this->stopProgramWorker(); }
    bool loadProgram(int32_t program) override
    {
        loaders.push_back(qvxCurrentThreadId());
        return ProductEngine<T, Q>::loadProgram(program);
    }
    std::vector<uint32_t> loaders;
};

template <typename P>
class RealtimeTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Engine = LoadingEngine<T, Q>;

    // A module of the kind at the end of the chain.
    static Xi_miscCoreAccess* add(Engine& e, const char* kind)
    {
        const int32_t index = e.findModuleCore(kind);
        EXPECT_GE(index, 0) << kind;
        e.insertModuleLast(index);
        return e.getChain().empty() ? nullptr : e.getChain().back();
    }
    // Mono input through the engine in host blocks of the given length;
    // the left output.
    static std::vector<float> run(Engine& e, const std::vector<float>& in, int32_t block)
    {
        std::vector<float> l(in), r(in);
        for (size_t at = 0; at < in.size(); at += size_t(block)) {
            const int32_t n = int32_t(std::min(in.size() - at, size_t(block)));
            float* io[2] = {l.data() + at, r.data() + at};
            e.processHostBlock(io, io, n);
        }
        return l;
    }
    static double peak(const std::vector<float>& x, size_t from, size_t to)
    {
        double p = 0.0;
        for (size_t i = from; i < std::min(to, x.size()); ++i)
            p = std::max(p, std::fabs(double(x[i])));
        return p;
    }

    void SetUp() override
    {
        // The shipped impulses, for the convolution reverb.
        std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/reverbs", data.dir.file("reverbs"),
                              std::filesystem::copy_options::recursive);
    }

    DataFolder data;
    qvxTest::WritableBanks banks;   // the tests store programs in bank 0
};
TYPED_TEST_SUITE(RealtimeTest, ProductTypes);

}  // namespace

// A stage that met NaN or infinity counts it on the audio thread; the
// engine's worker reports it off that thread within a second or so.
TYPED_TEST(RealtimeTest, TheWorkerReportsStagesThatReturnedToRest)
{
    typename TestFixture::Engine e;
    e.postCtor(-1, -1);
    qvxCountNonFiniteReset("a test stage");
    const int64_t counted = qvxNonFiniteResets();
    EXPECT_TRUE(waitUntil([counted] { return qvxNonFiniteResetsReported() >= counted; }))
        << "told of " << qvxNonFiniteResetsReported() << " of " << counted;
}

TYPED_TEST(RealtimeTest, ProgramChangeOnTheAudioThreadIsLoadedByTheWorker)
{
    typename TestFixture::Engine e;
    e.postCtor(-1, -1);
    TestFixture::add(e, "delay");
    e.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, -6.0f);
    ASSERT_EQ(e.saveProgram("", 0, "Echo", 3), 3);
    e.loadDefaultPreset();
    // This thread runs the blocks: it is the audio thread.
    TestFixture::run(e, std::vector<float>(256, 0.0f), 256);
    ASSERT_EQ(e.getCriticalThreadId(), qvxCurrentThreadId());

    e.loaders.clear();
    EXPECT_EQ(e.onMidiMessage(0xc0, 3, 0), 1);
    // The host is told what will play before it plays.
    EXPECT_EQ(e.getCurrentProgram(), 3);
    ASSERT_TRUE(waitUntil([&] { return !e.isProgramRequestPending(); }));
    ASSERT_EQ(e.loaders.size(), 1u);
    EXPECT_NE(e.loaders[0], qvxCurrentThreadId());
    ASSERT_EQ(e.getModuleCount(), 1);
    EXPECT_STREQ(e.getChain()[0]->getModuleName(), "delay");
    EXPECT_EQ(e.getCurrentProgramID(), 3);
    float level = 0.0f;
    EXPECT_TRUE(e.getParameterFloat(QVX_PARAM_OUTPUT_LEVEL, &level));
    EXPECT_EQ(level, -6.0f);
    EXPECT_EQ(e.getSkipCounter(), 0);

    // Requests faster than loads: the last one wins.
    e.loaders.clear();
    for (int32_t program : {7, 9, 3})
        e.onMidiMessage(0xc0, program, 0);
    ASSERT_TRUE(waitUntil([&] { return !e.isProgramRequestPending(); }));
    ASSERT_FALSE(e.loaders.empty());
    EXPECT_EQ(e.loaders.back(), e.loaders.front());
    EXPECT_EQ(e.getCurrentProgramID(), 3);
    EXPECT_EQ(e.getSkipCounter(), 0);
}

TYPED_TEST(RealtimeTest, MidiOnTheAudioThreadDoesNotWaitForAnEditAndIsAppliedAfterIt)
{
    typename TestFixture::Engine e;
    TestFixture::run(e, std::vector<float>(64, 0.0f), 64);
    e.addMidiMapEntry(-1, QVX_PARAM_OUTPUT_LEVEL, 0xb0, 11);   // the engine's output level, -32..32 dB

    // An edit holds the lock, as a program load does, until this thread's
    // message has returned (or for two seconds, if it waits).
    std::atomic<bool> held{false}, returned{false}, waited{false};
    std::thread edit([&] {
        qvxSkippingEdit skip(&e);
        qvxEngineLock lock(*e.getLock());
        held.store(true);
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (!returned.load() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waited.store(!returned.load());
    });
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    EXPECT_EQ(e.onMidiMessage(0xb0, 11, 127), 1);
    returned.store(true);
    edit.join();
    EXPECT_FALSE(waited.load()) << "the message waited for the edit";
    float level = 0.0f;
    ASSERT_TRUE(waitUntil([&] {
        e.getParameterFloat(QVX_PARAM_OUTPUT_LEVEL, &level);
        return level == 32.0f;
    }));
}

// A click through each kind that holds sound, at three rates: the samples do
// not depend on the host's block length (the chain is not cut while its
// lines still sound), the echoes are there, and once the tail has passed the
// chain stops running.
TYPED_TEST(RealtimeTest, TailsRingOutWholeAtAnyBlockLengthAndThenTheChainIdles)
{
    const bool fast = TestFixture::Q == 1;   // the 64-bit chain runs at four times the rate
    for (const char* kind : {"delay", "delay2", "stereo_delay", "fx_02", "reverb_2", "reverb_3"}) {
        for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
            if (fast && rate == 48000.0f)
                continue;
            SCOPED_TRACE(std::string(kind) + " at " + std::to_string(int(rate)));
            std::vector<float> out[3];
            const int32_t blocks[3] = {1024, 256, 64};
            const size_t lead = size_t(rate / 2), length = lead + size_t(rate * (fast ? 1.0f : 1.4f));
            for (int b = 0; b < 3; ++b) {
                typename TestFixture::Engine e;
                e.postCtor(-1, -1);
                e.setExternalSampleRate(rate);
                Xi_miscCoreAccess* m = TestFixture::add(e, kind);
                ASSERT_NE(m, nullptr);
                const std::string k(kind);
                const bool tapped = k == "delay" || k == "delay2";
                if (tapped)
                    m->setParameterFloat(delayIds::kDelay, 300.0f);
                if (k == "stereo_delay") {
                    m->setParameterFloat(stereo_delayIds::kDelayLeft, 120.0f);
                    m->setParameterFloat(stereo_delayIds::kDelayRight, 90.0f);
                }
                // Without the wobble, whose phase runs only while the chain
                // does: what is left to differ is where the chain stops.
                if (tapped)
                    m->setParameterFloat(delayIds::kDepth, 0.0f);
                if (k == "reverb_2")
                    m->setParameterFloat(reverb_2Ids::kDepth, 0.0f);
                std::vector<float> in(length, 0.0f);
                in[lead] = 0.5f;
                out[b] = TestFixture::run(e, in, blocks[b]);
                if (b == 2) {
                    // The chain idles within its tail (at most 30 s) and some slack.
                    std::vector<float> silence(size_t(rate), 0.0f);
                    bool idle = false;
                    for (int k = 0; k < 45 && !idle; ++k) {
                        TestFixture::run(e, silence, 1024);
                        idle = !e.didLastBlockRunChain();
                    }
                    EXPECT_TRUE(idle);
                    EXPECT_LE(e.getTailLeft(), 0);
                }
            }
            double worst[2] = {0.0, 0.0};
            for (int b = 1; b < 3; ++b)
                for (size_t i = 0; i < length; ++i)
                    worst[b - 1] = std::max(worst[b - 1], std::fabs(double(out[b][i]) - double(out[0][i])));
            EXPECT_LT(worst[0], 1e-5) << "blocks of 256";
            EXPECT_LT(worst[1], 1e-5) << "blocks of 64";
            // The click's echoes and reverberation are there.
            EXPECT_GT(TestFixture::peak(out[2], lead + size_t(rate * 0.02f), length), 1e-4);
        }
    }
}

// A module's fade-in after it was prepared (as by a program load) runs on
// time on silence: a click half a second later comes out as a click long
// after does.
TYPED_TEST(RealtimeTest, StartFadeRunsOnTimeOnSilence)
{
    for (int32_t block : {64, 512}) {
        SCOPED_TRACE(block);
        typename TestFixture::Engine e;
        e.postCtor(-1, -1);
        e.setExternalSampleRate(48000.0f);
        TestFixture::add(e, "delay")->setParameterFloat(delayIds::kDelay, 300.0f);
        std::vector<float> in(48000 * 7, 0.0f);
        in[24000] = 0.25f;
        in[24000 * 12] = 0.25f;
        const std::vector<float> out = TestFixture::run(e, in, block);
        double worst = 0.0;
        for (size_t i = 0; i < 2000; ++i)
            worst = std::max(worst, std::fabs(double(out[24000 + i]) - double(out[24000 * 12 + i])));
        EXPECT_GT(TestFixture::peak(out, 24000, 26000), 0.1);
        EXPECT_LT(worst, 1e-5);
    }
}

// Suspend and resume, as a host does around a stop or a locate: the
// delay's echoes and the reverberation of the sound before are gone.
TYPED_TEST(RealtimeTest, ResumeForgetsTheSoundFromBefore)
{
    for (const char* kind : {"delay", "reverb_2", "fx_02", "reverb_3"}) {
        SCOPED_TRACE(kind);
        typename TestFixture::Engine e;
        e.postCtor(-1, -1);
        e.setExternalSampleRate(48000.0f);
        Xi_miscCoreAccess* m = TestFixture::add(e, kind);
        ASSERT_NE(m, nullptr);
        if (std::string(kind) == "delay")
            m->setParameterFloat(delayIds::kDelay, 300.0f);
        std::vector<float> tone(48000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.5 * std::sin(2 * 3.14159265358979 * 440.0 * double(i) / 48000.0));
        const std::vector<float> sounding = TestFixture::run(e, tone, 256);
        ASSERT_GT(TestFixture::peak(sounding, 24000, 48000), 0.05);
        e.OnStopStream();
        e.OnStartStream();
        const std::vector<float> after = TestFixture::run(e, std::vector<float>(48000 * 2, 0.0f), 256);
        EXPECT_LT(TestFixture::peak(after, 0, after.size()), 1e-6);
        // And it plays again at once.
        const std::vector<float> again = TestFixture::run(e, tone, 256);
        EXPECT_GT(TestFixture::peak(again, 2000, 48000), 0.05);
    }
}

// The heavy part of a setter (wah's sweep tables, the limiter's and the
// noise gate's curves, the screamer's clipper, the cabinet convolver's
// impulse) is derived before the setter takes the engine lock, which it
// then holds only to take the result over: the staged result is gone, what
// it replaced is what the stage holds now, and what the setters left equals
// designs in place. (How long each setter holds the lock: setter_hold_bench.)
TYPED_TEST(RealtimeTest, HeavySettersDeriveOffTheEngineLock)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    typename TestFixture::Engine e;
    e.postCtor(-1, -1);
    auto* w = static_cast<wah<T, Q>*>(TestFixture::add(e, "wah"));
    auto* l = static_cast<limiter<T, Q>*>(TestFixture::add(e, "limiter"));
    auto* g = static_cast<fx_noisegate<T, Q>*>(TestFixture::add(e, "fx_noisegate"));
    ASSERT_TRUE(w && l && g);
    for (float f : {350.0f, 420.0f}) {
        const auto before = w->m_tableA;
        w->setParameterFloat(wahIds::kMinFrequency, f);
        EXPECT_FALSE(w->m_bStaged);
        EXPECT_EQ(w->m_stagedA, before) << "the new tables were not swapped in";
        EXPECT_NE(w->m_tableA, before);
    }
    for (float threshold : {-24.0f, -30.0f}) {
        const float before = float(l->m_pair.blocks[0].gainAt(T(0.5)));
        l->setParameterFloat(limiterIds::kThreshold, threshold);
        EXPECT_FALSE(l->m_stage.staged);
        EXPECT_EQ(float(l->m_stage.pair.blocks[0].gainAt(T(0.5))), before) << "the new curve was not swapped in";
        EXPECT_NE(float(l->m_pair.blocks[0].gainAt(T(0.5))), before);
    }
    g->setParameterFloat(fx_noisegateIds::kDepth[0], -30.0f);
    EXPECT_FALSE(g->m_bStaged);
    g->setParameterFloat(fx_noisegateIds::kFrequency, 2500.0f);
    EXPECT_FALSE(g->m_bStaged);
    // The screamer's clipping curve for the other diode.
    auto* d = static_cast<ped_screamer<T, Q>*>(TestFixture::add(e, "ped_screamer"));
    ASSERT_NE(d, nullptr);
    for (bool germanium : {true, false}) {
        const T before = d->m_diode.processSymmetric(T(0.3));
        d->setParameterBool(ped_screamerIds::kGermanium, germanium);
        EXPECT_FALSE(d->m_bStaged);
        EXPECT_EQ(d->m_stagedDiode.processSymmetric(T(0.3)), before);
        EXPECT_NE(d->m_diode.processSymmetric(T(0.3)), before);
    }
    // The cabinet convolver's impulse, built again for a new resolution:
    // the one it replaced waits in the stage.
    auto* c = static_cast<convolver<T, Q>*>(TestFixture::add(e, "convolver"));
    ASSERT_NE(c, nullptr);
    for (bool hiRes : {true, false}) {
        const auto* before = c->m_pConvolver.get();
        c->setParameterBool(convolverIds::kHiRes, hiRes);
        EXPECT_FALSE(c->m_bStaged);
        EXPECT_EQ(c->m_pStaged.get(), before);
        EXPECT_NE(c->m_pConvolver.get(), before);
    }

    // What the take-overs left is what designs in place give.
    qvxEngineLock lock(*e.getLock());
    const auto tableA = w->m_tableA, tableB = w->m_tableB;
    w->updateSweepTables();
    EXPECT_EQ(w->m_tableA, tableA);
    EXPECT_EQ(w->m_tableB, tableB);
    const float gainAt = float(l->m_pair.blocks[0].gainAt(T(0.5)));
    l->m_pair.prepare(T(l->getSampleRate()), l->state(), false);
    EXPECT_EQ(float(l->m_pair.blocks[0].gainAt(T(0.5))), gainAt);
    std::vector<T> gate(&g->m_table[0][0][0], &g->m_table[0][0][0] + sizeof g->m_table / sizeof(T));
    g->updateGateTables(-1);
    EXPECT_TRUE(std::equal(gate.begin(), gate.end(), &g->m_table[0][0][0]));
}

// A cabinet prepared beside the rack (a program's build) holds its own lock
// and never waits for the engine's: the swap takes a module's lock while it
// holds the engine's, so the other order could hold both threads for good.
// Here an edit holds the engine lock all through the cabinet's preparation.
TYPED_TEST(RealtimeTest, ACabinetPreparedBesideTheRackNeverWaitsForTheEngineLock)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/impulses", this->data.dir.file("impulses"),
                          std::filesystem::copy_options::recursive);
    typename TestFixture::Engine e;
    e.postCtor(-1, -1);
    const MODULE_CORE_INFO& info = e.getModuleCores().at(size_t(e.findModuleCore("convolver")));
    std::unique_ptr<Xi_miscCoreAccess> made((Q == 0 ? info.allocFloat : info.allocDouble)(&e));
    auto* c = dynamic_cast<convolver<T, Q>*>(made.get());
    ASSERT_NE(c, nullptr);
    c->setOffRack(true);

    // Runs job on a thread of its own while this one holds the engine lock;
    // whether it ended before the lock was let go.
    auto endsWhileTheEngineIsLocked = [&](const std::function<void()>& job) {
        std::atomic<bool> done{false};
        std::thread other;
        {
            qvxEngineLock lock(*e.getLock());
            other = std::thread([&] {
                job();
                done.store(true);
            });
            // A generous deadline: a job that waited is held here.
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (!done.load() && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const bool ended = done.load();
        other.join();
        return ended;
    };
    EXPECT_TRUE(endsWhileTheEngineIsLocked([&] { c->prepare(); })) << "the preparation waited for the engine lock";
    ASSERT_TRUE(c->isPrepared());
    EXPECT_GT(c->m_pConvolver ? c->m_pConvolver->length() : 0, 0) << "the shipped impulse was not loaded";
    // Its setters follow the same order while it is off the rack.
    EXPECT_TRUE(endsWhileTheEngineIsLocked([&] {
        c->setParameterFloat(convolverIds::kStressTypeA, 3.0f);
        c->setParameterBool(convolverIds::kHiRes, true);
    })) << "a setter off the rack waited for the engine lock";
    c->unprepare();
}
