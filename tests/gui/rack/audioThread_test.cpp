// The rack open while the audio thread automates: host automation and mapped
// MIDI (a float, a switch, the engine's own parameter) made on the audio
// thread allocate nothing and take no lock but the engine's, so no toolkit
// event is posted from there; the rack's tick then shows each panel's new
// state once however many moves came in between, the switch's panel follows
// its switch, and a panel that went while its module was marked is never
// reached. Its own executable: the counting allocator replaces operator new
// and the lock counter stands in front of pthread_mutex_lock for the whole
// process.
#include "tests/gui/rack/rackTestSupport.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "tests/gui/rack/lockCounter.h"
#include "tests/support/qvxAllocationCounter.h"

#include "gui/rack/qvxNamePlatePanel.h"
#include "engine/core/qvxEngineTypes.h"

#include <wx/app.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace qvxRackTest;

namespace {

// A name plate that shows the gain and the switch of its module, and counts
// how often it was asked to.
class ShowingPanel : public qvxNamePlatePanel {
public:
    using qvxNamePlatePanel::qvxNamePlatePanel;
    ~ShowingPanel() override { ++s_gone; }
    void OnReflectPresetOnGUI() override
    {
        ++reflects;
        callModuleLocked([this](Xi_miscCoreAccess* module) {
            module->getParameterFloat(PARAM_GAIN, &shownGain);
            module->getParameterBool(PARAM_INVERT, &shownInvert);
        });
    }
    void OnEnableDisable() override
    {
        ++switchesFollowed;
        qvxNamePlatePanel::OnEnableDisable();
    }

    int reflects = 0;
    int switchesFollowed = 0;
    float shownGain = NAN;
    bool shownInvert = false;
    static inline int s_gone = 0;   // panels destroyed in the process
};

// The chain header, counting its reflects.
class ShowingHeader : public qvxModulePanel {
public:
    using qvxModulePanel::qvxModulePanel;
    void OnReflectPresetOnGUI() override { ++reflects; }
    int reflects = 0;
};

class ShowingRack : public TestRack {
public:
    using TestRack::TestRack;
    qvxModulePanel* createChainHeader(const wxPoint& position) override
    {
        return new ShowingHeader(this, nullptr, m_pXiPlugin, position);
    }

protected:
    qvxModulePanel* makeModulePanel(Xi_miscCoreAccess* module, wxWindow* parent) override
    {
        return new ShowingPanel(parent, module, m_pXiPlugin, wxPoint(0, m_scrollY + m_totalHeight),
                                module->getModuleName());
    }
};

// A MIDI message as the engine takes it (the test engine's own entry only
// records it).
int32_t midi(RackEngine& engine, int32_t status, int32_t data1, int32_t data2)
{
    return engine.qvxcGenericNative<float, 0>::onMidiMessage(status, data1, data2);
}

qvxGUISink* makeShowingRack(Xi_miscNativeAccess* engine, qvxWindowHandle parent)
{
    auto* rack = new ShowingRack(engine, qvxWindowOf(parent));
    if (!rack->createPanel()) {
        delete rack;
        return nullptr;
    }
    return rack;
}

// One thread that runs the engine's blocks, and the jobs handed to it
// between them: the engine's audio thread from its first block on. What a
// job allocates and which locks it takes are counted on that thread alone.
class AudioThread {
public:
    struct Count {
        long allocations = 0;
        long foreignLocks = 0;   // locks other than the engine's
    };

    explicit AudioThread(RackEngine& engine) : m_engine(engine), m_thread([this] { loop(); }) {}
    ~AudioThread()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Runs job there, between two blocks, and waits for it (without running
    // the GUI's events meanwhile, so no tick falls between its moves).
    Count run(std::function<void()> job)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_job = std::move(job);
        m_done = false;
        m_wake.notify_all();
        m_wake.wait(hold, [this] { return m_done; });
        return m_count;
    }

private:
    void block()
    {
        float* io[2] = {m_left.data(), m_right.data()};
        m_engine.processHostBlock(io, io, int32_t(m_left.size()));
    }
    void loop()
    {
        block();
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stop || m_job; });
            if (m_stop)
                return;
            std::function<void()> job = std::move(m_job);
            m_job = nullptr;
            hold.unlock();
            block();
            const long allocations = t_allocations;
            qvxLockCounter::Watch watch(m_engine.getLock());
            job();
            const long foreign = watch.foreignLocks();
            m_count = Count{t_allocations - allocations, foreign};
            block();
            hold.lock();
            m_done = true;
            m_wake.notify_all();
        }
    }

    RackEngine& m_engine;
    std::vector<float> m_left = std::vector<float>(64, 0.1f), m_right = std::vector<float>(64, 0.1f);
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::function<void()> m_job;
    bool m_done = false;
    bool m_stop = false;
    Count m_count;
    std::thread m_thread;   // last: starts once the rest is made
};

class RackAudioThreadTest : public RackFixture {
protected:
    void SetUp() override
    {
        open(4, &makeShowingRack);
        append("test_all");
        ASSERT_EQ(rack->modulePanels().size(), 1u);
        panel = dynamic_cast<ShowingPanel*>(panelAt(0));
        ASSERT_NE(panel, nullptr);
        header = dynamic_cast<ShowingHeader*>(rack->chainHeader());
        ASSERT_NE(header, nullptr);
        // Host automation of the gain over 0..2; MIDI controller 7 moves the
        // gain, 64 toggles the switch, 11 the engine's output level.
        gainIndex = automate(PARAM_GAIN, bIsFloat, 0.0f, 2.0f);
        automate(PARAM_INVERT, bIsBool, 0.0f, 1.0f);
        automate(QVX_PARAM_OUTPUT_LEVEL, bIsFloat, -32.0f, 32.0f);
        engine->addMidiMapEntry(0, PARAM_GAIN, 0xb0, 7);
        engine->addMidiMapEntry(0, PARAM_INVERT, 0xb0, 64);
        engine->addMidiMapEntry(-1, QVX_PARAM_OUTPUT_LEVEL, 0xb0, 11);
        audio = std::make_unique<AudioThread>(*engine);
        // A first move through each road, so that whatever the engine sets
        // up once is set up before anything is counted.
        audio->run([this] {
            engine->setHostAutomation(gainIndex, 0.5f);
            midi(*engine, 0xb0, 7, 64);
            midi(*engine, 0xb0, 11, 64);
        });
        ASSERT_TRUE(pumpUntil([this] { return panel->shownGain == gainOf(64) && header->reflects > 0; }));
    }
    void TearDown() override
    {
        audio.reset();
        RackFixture::TearDown();
    }
    int32_t automate(int32_t id, int32_t type, float minimum, float maximum)
    {
        engine->makeAutomatable(id);
        AutomatableParameter& record = engine->stockRecord(id);
        record.type = type;
        record.minimum = minimum;
        record.maximum = maximum;
        return engine->getAutomatableCount() - 1;
    }
    // The gain a controller value of 7 sets.
    static float gainOf(int value) { return 2.0f * float(value) / 127.0f; }

    ShowingPanel* panel = nullptr;
    ShowingHeader* header = nullptr;
    int32_t gainIndex = -1;
    std::unique_ptr<AudioThread> audio;
};

}  // namespace

TEST_F(RackAudioThreadTest, MovesOnTheAudioThreadOnlyMarkAndTheTickShowsThemOnce)
{
    struct Case {
        const char* road;
        std::function<void(RackEngine&)> moves;   // several, all on the audio thread
        float gain;                               // shown afterwards
        bool invert;
        bool switched;                            // the panel follows its switch
        bool header;                              // the chain header shows the engine again
    };
    const Case cases[] = {
        {"host automation",
         [this](RackEngine& e) {
             for (float v : {0.1f, 0.2f, 0.3f, 0.375f})
                 e.setHostAutomation(gainIndex, v);
         },
         0.75f, false, false, false},
        {"mapped controller",
         [](RackEngine& e) {
             for (int v : {10, 20, 100})
                 midi(e, 0xb0, 7, v);
         },
         gainOf(100), false, false, false},
        {"mapped switch", [](RackEngine& e) { midi(e, 0xb0, 64, 127); }, gainOf(100), true, true, false},
        {"mapped switch twice",
         [](RackEngine& e) {
             midi(e, 0xb0, 64, 127);
             midi(e, 0xb0, 64, 127);
         },
         gainOf(100), true, true, false},
        {"engine's own parameter",
         [](RackEngine& e) {
             midi(e, 0xb0, 11, 0);
             midi(e, 0xb0, 11, 127);
         },
         gainOf(100), true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        const int reflects = panel->reflects, switches = panel->switchesFollowed, headers = header->reflects;
        const AudioThread::Count count = audio->run([&] { c.moves(*engine); });
        EXPECT_EQ(count.allocations, 0);
        EXPECT_EQ(count.foreignLocks, 0) << "a lock other than the engine's was taken on the audio thread";
        // Nothing shown before the GUI thread's tick.
        EXPECT_EQ(panel->reflects, reflects);
        EXPECT_EQ(header->reflects, headers);

        const bool moduleMoved = !c.header;
        EXPECT_TRUE(pumpUntil([&] {
            return moduleMoved ? panel->reflects > reflects : header->reflects > headers;
        }));
        // One tick more: whatever came in between is shown once, no more.
        rack->showMarkedPanels();
        EXPECT_EQ(panel->reflects, reflects + (moduleMoved ? 1 : 0));
        EXPECT_EQ(header->reflects, headers + (c.header ? 1 : 0));
        EXPECT_EQ(panel->switchesFollowed, switches + (c.switched ? 1 : 0));
        EXPECT_FLOAT_EQ(panel->shownGain, c.gain);
        EXPECT_EQ(panel->shownInvert, c.invert);
    }
}

// The audio thread marks a module, and its panel goes before the GUI's tick:
// deleted with its module, or destroyed with its rack. Nothing reaches the
// panel or a module gone from the chain afterwards (the sanitizers' build
// tells a use after free), and a rack made again shows the module anew.
TEST_F(RackAudioThreadTest, APanelThatWentWhileItsModuleWasMarkedIsNotReached)
{
    // Deleted with its module: the mark and the noted switch go unused.
    audio->run([this] {
        engine->setHostAutomation(gainIndex, 0.25f);
        midi(*engine, 0xb0, 64, 127);
    });
    const int gone = ShowingPanel::s_gone;
    engine->deleteModule(engine->at(0));
    settle();
    EXPECT_TRUE(rack->modulePanels().empty());
    EXPECT_EQ(rack->showMarkedPanels(), 0);
    qvxGuiTest::pump(3 * qvxGenericGUI::kMarkTick);
    EXPECT_EQ(ShowingPanel::s_gone, gone + 1);

    // Destroyed with its rack: the module keeps its mark for the next.
    append("test_all");
    audio->run([this] { engine->setHostAutomation(gainIndex, 0.125f); });
    rack->destroyMainPanel();
    rack = nullptr;
    qvxGuiTest::pump(3 * qvxGenericGUI::kMarkTick);
    EXPECT_EQ(engine->at(0)->takeGUIMark(), true);
    audio->run([this] { engine->setHostAutomation(gainIndex, 0.625f); });
    rack = dynamic_cast<TestRack*>(engine->createGUI(qvxWindowHandleOf(holder)));
    ASSERT_NE(rack, nullptr);
    settle();
    ASSERT_EQ(rack->modulePanels().size(), 1u);
    panel = dynamic_cast<ShowingPanel*>(panelAt(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(pumpUntil([this] { return panel->shownGain == 1.25f; }));
}
