// The tone-stack page over a module that plays: a thread feeds 512-frame
// host blocks of a sine through utl_tonestack while the page, on the GUI
// thread, switches the model from "British" to "Tweed guitar". The levels
// before and after follow the model's closed form (first-order z-domain
// sections, knobs at 5), no sample is ever NaN, and while the module is
// prepared again the blocks keep coming, silent, instead of waiting.
#include "gui/tweak/qvxTweakPages.h"

#include "CorvaneTrion/modules/tools/utl_tonestack.h"
#include "engine/core/qvxTweakBoard.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/gui/tweak/tweakTestSupport.h"
#include "tests/support/qvxTestDataFolder.h"

#include <wx/choice.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

using namespace qvxTweakTest;
using namespace qvxEngineTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

constexpr int kBlock = 512;
constexpr double kRate = 44100.0;
// 4410 samples hold a whole number of periods of 100 Hz, 1 kHz and 4 kHz.
constexpr int kWindow = 4410;

// The tone stack with a prepare that can be held open by the test.
template <typename T, int Q>
class held_tonestack : public utl_tonestack<T, Q> {
public:
    using utl_tonestack<T, Q>::utl_tonestack;
    void OnPrepare() override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_inside = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_hold; });
            m_inside = false;
        }
        utl_tonestack<T, Q>::OnPrepare();
    }
    void hold(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = on;
        m_changed.notify_all();
    }
    bool waitInside()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_inside; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_inside = false;
};

// The tone stack whose next prepare finds the heap run out.
template <typename T, int Q>
class starved_tonestack : public utl_tonestack<T, Q> {
public:
    using utl_tonestack<T, Q>::utl_tonestack;
    void OnPrepare() override
    {
        if (starved.exchange(false))
            throw std::bad_alloc();
        utl_tonestack<T, Q>::OnPrepare();
    }
    std::atomic<bool> starved{false};
};

// The audio thread: a phase-continuous sine at the frequency asked for, one
// host block after another; on request it keeps a window of output.
template <typename Engine>
class Feeder {
public:
    explicit Feeder(Engine& e) : m_engine(e), m_thread([this] { run(); }) {}
    ~Feeder()
    {
        m_stop.store(true);
        m_thread.join();
    }
    // The level of the output at f after the path settled, in the system's
    // decibels (8.656 ln), from the window's projection on the input phase.
    double levelAt(double f)
    {
        m_frequency.store(f);
        const int start = m_blocks.load() + 40;   // past the change and the ramps
        m_captureFrom.store(start);
        if (!pumpUntil([this] { return m_captured.load(); }, 60000))
            return NAN;
        m_captured.store(false);
        const double w = 2 * M_PI * f / kRate;
        double i = 0, q = 0;
        for (int k = 0; k < kWindow; ++k) {
            const double phase = w * double(m_windowStart + k);
            i += m_window[size_t(k)] * std::sin(phase);
            q += m_window[size_t(k)] * std::cos(phase);
        }
        const double amplitude = 2.0 / kWindow * std::sqrt(i * i + q * q);
        return 8.656 * std::log(amplitude / kAmplitude);
    }
    int blocks() const { return m_blocks.load(); }
    int silentBlocks() const { return m_silent.load(); }
    int nanSamples() const { return m_nans.load(); }

    static constexpr double kAmplitude = 0.25;

private:
    void run()
    {
        std::vector<float> l(kBlock), r(kBlock);
        float* io[2] = {l.data(), r.data()};
        int64_t n = 0;
        int kept = -1;
        double f = m_frequency.load();
        while (!m_stop.load()) {
            if (m_frequency.load() != f) {
                f = m_frequency.load();
                n = 0;
            }
            const int64_t first = n;
            for (int k = 0; k < kBlock; ++k, ++n)
                l[size_t(k)] = r[size_t(k)] = float(kAmplitude * std::sin(2 * M_PI * f / kRate * double(n)));
            m_engine.processHostBlock(io, io, kBlock);
            bool silent = true;
            for (int k = 0; k < kBlock; ++k) {
                if (std::isnan(l[size_t(k)]) || std::isnan(r[size_t(k)]))
                    ++m_nans;
                silent = silent && l[size_t(k)] == 0.0f;
            }
            if (silent)
                ++m_silent;
            const int block = ++m_blocks;
            if (!m_captured.load() && kept < 0 && block >= m_captureFrom.load() && m_captureFrom.load() > 0) {
                kept = 0;
                m_windowStart = first;
            }
            if (kept >= 0) {
                for (int k = 0; k < kBlock && kept < kWindow; ++k)
                    m_window[size_t(kept++)] = l[size_t(k)];
                if (kept == kWindow) {
                    kept = -1;
                    m_captureFrom.store(0);
                    m_captured.store(true);
                }
            }
        }
    }

    Engine& m_engine;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_frequency{1000.0};
    std::atomic<int> m_blocks{0};
    std::atomic<int> m_silent{0};
    std::atomic<int> m_nans{0};
    std::atomic<int> m_captureFrom{0};
    std::atomic<bool> m_captured{false};
    int64_t m_windowStart = 0;
    std::vector<double> m_window = std::vector<double>(kWindow);
    std::thread m_thread;
};

template <typename P>
class LiveTonestack : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvxTest::dataFolder();
        qvxTest::Messages::record();
    }
};
TYPED_TEST_SUITE(LiveTonestack, EngineTypes);

// Picks the model on the page as a player does and presses Done.
class ModelPicker : public wxTimer {
public:
    explicit ModelPicker(const char* model) : m_model(model) { Start(15); }
    ~ModelPicker() override { Stop(); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* page = dynamic_cast<TweakModuleTonestack*>(w); page && page->IsModal()) {
                page->m_pModelChoice->SetStringSelection(m_model);
                pressButton(page, QVX_TWEAK_DONE_ID);
                return;
            }
    }

private:
    const char* m_model;
};

TYPED_TEST(LiveTonestack, ModelSwitchWhilePlayingFollowsTheClosedForm)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::Quality;
    TestEngine<T, Q> engine;
    auto* module = new held_tonestack<T, Q>(&engine);
    module->resetProcessChannels();
    engine.append(module);
    module->prepare();
    qvxTweakEntry entry;
    ASSERT_TRUE(module->fillTonestackPage(&entry, 0));
    EXPECT_EQ(entry.kind, QVX_TWEAK_TONESTACK);

    struct Expected {
        double british[3], tweed[3], tolerance;
    };
    const Expected want = Q == 0 ? Expected{{-6.63, -12.27, -8.33}, {-11.66, -19.50, -11.52}, 0.1}
                                 : Expected{{-6.64, -12.47, -8.48}, {-11.66, -19.68, -11.65}, 0.2};
    const double frequencies[] = {100.0, 1000.0, 4000.0};
    {
        Feeder<TestEngine<T, Q>> feeder(engine);
        pumpUntil([&] { return feeder.blocks() > 20; });
        // The engine's own path (the 64-bit engine's resampling) with the
        // module switched off: the model's levels are measured against it.
        double engineLevel[3];
        module->setParameterBool(QVX_PARAM_MODULE_ENABLE, false);   // the locked setter
        for (int i = 0; i < 3; ++i)
            engineLevel[i] = feeder.levelAt(frequencies[i]);
        module->setParameterBool(QVX_PARAM_MODULE_ENABLE, true);
        if (Q == 0) {
            for (double level : engineLevel)
                EXPECT_NEAR(level, 0.0, 0.01) << "the 32-bit engine's own path is flat";
        }
        for (const auto& [model, levels] :
             {std::pair{"British", want.british}, std::pair{"Tweed guitar", want.tweed}}) {
            {
                ModelPicker picker(model);
                qvxOpenTweakPage(nullptr, module, entry, "Tonestack");
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(feeder.levelAt(frequencies[i]) - engineLevel[i], levels[i], want.tolerance)
                    << model << " at " << frequencies[i] << " Hz";
        }
        EXPECT_EQ(module->state().tonestack.modelId, 1);

        // A prepare held open: the blocks go on, silent.
        module->hold(true);
        const int silentBefore = feeder.silentBlocks();
        std::thread gui([&] { qvxTweakPrepareAgain(module); });
        EXPECT_TRUE(module->waitInside());
        // The first blocks may still carry the resampler's tail.
        const int target = feeder.blocks() + 110;
        const bool passed = pumpUntil([&] { return feeder.blocks() >= target; }, 60000);
        EXPECT_TRUE(passed) << "blocks waited for the prepare";
        EXPECT_GE(feeder.silentBlocks() - silentBefore, 100);
        module->hold(false);
        gui.join();
        EXPECT_TRUE(module->isPrepared());
        EXPECT_EQ(feeder.nanSamples(), 0);
    }
}

// A page's change whose prepare cannot get its memory: said once, the
// module left unprepared and so bypassed, and the blocks go on sounding.
TYPED_TEST(LiveTonestack, APrepareAgainWithoutMemoryIsSaidAndTheBlocksGoOn)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::Quality;
    TestEngine<T, Q> engine;
    auto* module = new starved_tonestack<T, Q>(&engine);
    module->resetProcessChannels();
    engine.append(module);
    module->prepare();
    MessageLog::record();
    {
        Feeder<TestEngine<T, Q>> feeder(engine);
        pumpUntil([&] { return feeder.blocks() > 20; });
        module->starved.store(true);
        EXPECT_NO_THROW(qvxTweakPrepareAgain(module));
        EXPECT_FALSE(module->isPrepared());
        EXPECT_EQ(engine.getSkipCounter(), 0) << "the blocks stay skipped";
        // Past the skip's fade back in, the sine plays on through.
        int target = feeder.blocks() + 100;
        EXPECT_TRUE(pumpUntil([&] { return feeder.blocks() >= target; }, 60000));
        const int silentBefore = feeder.silentBlocks();
        target = feeder.blocks() + 50;
        EXPECT_TRUE(pumpUntil([&] { return feeder.blocks() >= target; }, 60000));
        EXPECT_EQ(feeder.silentBlocks() - silentBefore, 0) << "the rack went silent";
        EXPECT_EQ(feeder.nanSamples(), 0);
    }
    ASSERT_EQ(MessageLog::texts().size(), 1u);
    EXPECT_NE(MessageLog::texts()[0].find("could not get the memory it needs"), std::string::npos)
        << MessageLog::texts()[0];
}

}  // namespace
