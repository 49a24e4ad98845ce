// The measurement pages over a module that plays. A thread feeds host blocks
// of a sine through pre_tolvikHexan and a four-tap FIR whose process, called
// from the GUI thread, can be held on a latch. Each module-mode page, and
// the impulse-response save, measuring the FIR while the latch holds it
// inside the engine lock, sees at least 100 blocks pass, silent: the audio
// thread never waits for a measurement. Afterwards the skip count is as it
// was and sound returns. The stage-mode pages leave the rack playing.
#include "gui/tweak/qvxMeasurePages.h"

#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "dsp/circuit/qvxcTube3.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/gui/tweak/tweakTestSupport.h"
#include "tests/support/qvxTestDataFolder.h"
#include "tests/support/qvxTestModules.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace qvxTweakTest;
using namespace qvxEngineTest;
using namespace qvxTestModules;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

constexpr int kBlock = 512;

// The FIR whose process, called on the armed thread, waits until released.
template <typename T, int Q>
class latched_fir : public test_fir<T, Q> {
public:
    using test_fir<T, Q>::test_fir;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        if (std::this_thread::get_id() == m_gui)
            ++callsFromGui;
        if (m_armed.load() && std::this_thread::get_id() == m_gui) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_inside = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            m_armed.store(false);
        }
        test_fir<T, Q>::process(buffers, count, channelCount);
    }
    // The next call from this thread waits for release().
    void arm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gui = std::this_thread::get_id();
        m_inside = m_released = false;
        m_armed.store(true);
    }
    bool waitInside()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_inside; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    void watchFrom(std::thread::id gui) { m_gui = gui; }

    std::atomic<int> callsFromGui{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<bool> m_armed{false};
    bool m_inside = false, m_released = false;
    std::thread::id m_gui;
};

// The audio thread: host blocks of a sine, one after another, counted.
template <typename Engine>
class Feeder {
public:
    explicit Feeder(Engine& e) : m_engine(e), m_thread([this] { run(); }) {}
    ~Feeder()
    {
        m_stop.store(true);
        m_thread.join();
    }
    int blocks() const { return m_blocks.load(); }
    int silentBlocks() const { return m_silent.load(); }
    int loudBlocks() const { return m_blocks.load() - m_silent.load(); }

private:
    void run()
    {
        std::vector<float> l(kBlock), r(kBlock);
        float* io[2] = {l.data(), r.data()};
        int64_t n = 0;
        while (!m_stop.load()) {
            for (int k = 0; k < kBlock; ++k, ++n)
                l[size_t(k)] = r[size_t(k)] = float(0.25 * std::sin(2 * M_PI * 440.0 / 44100.0 * double(n)));
            m_engine.processHostBlock(io, io, kBlock);
            bool silent = true;
            for (int k = 0; k < kBlock; ++k)
                silent = silent && l[size_t(k)] == 0.0f && r[size_t(k)] == 0.0f;
            m_silent += silent;
            ++m_blocks;
        }
    }

    Engine& m_engine;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_blocks{0};
    std::atomic<int> m_silent{0};
    std::thread m_thread;
};

// Watches a page while it runs modally: 50 blocks pass, the silent ones
// among them and the skip count are noted, then the page is closed.
class ModalWatch : public wxTimer {
public:
    template <typename F, typename E>
    ModalWatch(F& feeder, E& engine, int* silent, int* skip)
        : m_blocks([&feeder] { return feeder.blocks(); }), m_silent([&feeder] { return feeder.silentBlocks(); }),
          m_skip([&engine] { return engine.getSkipCounter(); }), m_pSilent(silent), m_pSkip(skip)
    {
        Start(10);
    }
    ~ModalWatch() override { Stop(); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                if (m_from < 0) {
                    m_from = m_blocks();
                    m_silentFrom = m_silent();
                    m_end = wxGetLocalTimeMillis() + 60000;
                    return;
                }
                if (m_blocks() < m_from + 50 && wxGetLocalTimeMillis() < m_end)
                    return;
                *m_pSilent = m_silent() - m_silentFrom;
                *m_pSkip = m_skip();
                d->EndModal(0);
                return;
            }
    }

private:
    std::function<int()> m_blocks, m_silent, m_skip;
    int* m_pSilent;
    int* m_pSkip;
    int m_from = -1, m_silentFrom = 0;
    wxLongLong m_end;
};

template <typename P>
class MeasureLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvxTest::dataFolder();
        qvxTest::Messages::record();
        TweakModuleTransient::s_analysisLength = 100.0f;
    }
};
TYPED_TEST_SUITE(MeasureLive, EngineTypes);

TYPED_TEST(MeasureLive, AudioNeverWaitsForAMeasurement)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::Quality;
    TestEngine<T, Q> engine;
    auto* preamp = new pre_tolvikHexan<T, Q>(&engine);
    preamp->resetProcessChannels();
    engine.append(preamp);
    preamp->prepare();
    auto* fir = new latched_fir<T, Q>(&engine);
    fir->resetProcessChannels();
    engine.append(fir);
    fir->prepare();
    fir->watchFrom(std::this_thread::get_id());

    Feeder<TestEngine<T, Q>> feeder(engine);
    ASSERT_TRUE(pumpUntil([&] { return feeder.loudBlocks() > 20; }, 60000)) << "no sound to begin with";
    const int skipBefore = engine.getSkipCounter();

    // Runs a measurement on this (the GUI) thread while a watcher holds the
    // FIR inside it until 110 further blocks have passed.
    auto whileHeld = [&](const char* what, const std::function<void()>& measure) {
        fir->arm();
        int blocksDuring = 0, silentDuring = 0;
        bool entered = false;
        std::thread watcher([&] {
            entered = fir->waitInside();
            const int blocks0 = feeder.blocks(), silent0 = feeder.silentBlocks();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (entered && feeder.blocks() < blocks0 + 110 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            blocksDuring = feeder.blocks() - blocks0;
            silentDuring = feeder.silentBlocks() - silent0;
            fir->release();
        });
        measure();
        watcher.join();
        EXPECT_TRUE(entered) << what << " never ran the module";
        EXPECT_GE(blocksDuring, 100) << what << ": the audio thread waited";
        EXPECT_GE(silentDuring, 100) << what << ": the blocks were not silent";
        EXPECT_EQ(engine.getSkipCounter(), skipBefore) << what;
        const int loud = feeder.loudBlocks();
        EXPECT_TRUE(pumpUntil([&] { return feeder.loudBlocks() > loud + 10; }, 60000)) << what << ": no sound after";
    };

    whileHeld("frequency response", [&] {
        TweakModuleFrequencyResponse page(nullptr, wxID_ANY, "Frequency response");
        page.set(fir);
    });
    whileHeld("impulse response", [&] {
        TweakModuleIR page(nullptr, wxID_ANY, "Save as IR...");
        page.set(fir);
    });
    whileHeld("impulse response save", [&] {
        TweakModuleIR page(nullptr, wxID_ANY, "Save as IR...");
        page.m_pModule = fir;
        const std::string path = qvxTest::dataFolder() + "/live_ir.wav";
        EXPECT_TRUE(page.saveImpulseResponse(wxString::FromUTF8(path)));
        EXPECT_TRUE(std::filesystem::exists(path));
    });
    whileHeld("harmonic distortion", [&] {
        TweakModuleThdAnalysis page(nullptr, wxID_ANY, "Harmonic Distortion Analysis");
        page.set(fir);
    });
    whileHeld("oscilloscope", [&] {
        TweakModuleOscilloscope page(nullptr, wxID_ANY, "Oscilloscope");
        page.set(fir);
    });
    whileHeld("transient", [&] {
        TweakModuleTransient page(nullptr, wxID_ANY, "Transient");
        page.set(fir);
    });

    // Stage mode: while the pages are open the rack keeps playing, and the
    // module is never run from here.
    qvxcTubeParams params{};
    qvxcTube3<float, 0>::loadTubeType(1, &params);
    qvxcTube3<float, 0> stage;
    stage.prepare(fir->getSampleRate(), &params);
    const int callsBefore = fir->callsFromGui.load();
    for (int which : {0, 1}) {
        int silentWhileOpen = -1, skipWhileOpen = -1;
        auto* watch = new ModalWatch(feeder, engine, &silentWhileOpen, &skipWhileOpen);
        if (which == 0)
            qvxRunStageOscilloscope(nullptr, fir, &stage);
        else
            qvxRunStageTransient(nullptr, fir, &stage);
        delete watch;
        EXPECT_EQ(silentWhileOpen, 0) << "stage page " << which;
        EXPECT_EQ(skipWhileOpen, skipBefore) << "stage page " << which;
    }
    EXPECT_EQ(fir->callsFromGui.load(), callsBefore);
}

}  // namespace
