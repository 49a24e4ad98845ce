// The main panel while blocks run on an audio thread of their own and a
// worker thread edits the chain: the build of a rack of eight modules and
// two hundred inserts, moves, deletes, program loads and edits posted for
// modules that go meanwhile. Every window call stays on the GUI thread, the
// rack ends up showing the engine's chain, and no block waits for the GUI.
// The longest block is printed; the bound asserted is a generous one on
// waiting, not a speed target, and holds for blocks the system did not
// preempt (a crowded machine takes the CPU from any thread; that is not a
// wait of ours, and it is counted and printed apart). A block also counts as
// preempted when a thread that takes the engine's lock, the GUI's or the
// worker's, lost the CPU meanwhile: a holder the system stops holds the
// lock until it runs again, however short its own hold.
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "gui/hooks/qvxGuiHooks.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/gui/rack/rackTestSupport.h"
#include "tests/support/qvxSanitizerSlowdown.h"

#include <wx/frame.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace qvxEngineTest;
using qvxRackTest::pumpUntil;

namespace {

using Engine = CvxNative_regular<float, 0>;
using Clock = std::chrono::steady_clock;

pid_t thisThread() { return pid_t(syscall(SYS_gettid)); }

// How often the system has taken the CPU from a thread of this process, from
// its status in /proc; 0 for none.
long preemptionsOf(pid_t thread)
{
    if (thread == 0)
        return 0;
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    const std::string key = "nonvoluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Light kinds that ask for no cabinet and, without the panels' skin, show
// name plates (64 pixels high).
const char* const kKinds[] = {"fx_02", "chorus", "eq8", "ped_screamer", "delay", "compressor_simple",
                              "fx_tremolo", "utl_levels"};

// Blocks of 256 frames at 44.1 kHz through the engine's host entry, paced as
// a sound card would ask for them; the longest call that the system did not
// preempt, nor a lock holder it watches, is kept, and the others are counted.
class AudioThread {
public:
    // Made on the GUI thread, which it watches from the start.
    explicit AudioThread(Engine& engine) : m_engine(engine), m_holders{thisThread(), 0}
    {
        m_thread = std::thread([this] { run(); });
    }
    ~AudioThread()
    {
        m_stop = true;
        m_thread.join();
    }
    // A second thread that takes the engine's lock.
    void watch(pid_t thread) { m_holders[1].store(thread); }
    void restartMeasure()
    {
        m_longestUs = 0;
        m_preempted = 0;
        m_longestPreemptedUs = 0;
    }
    double longestMs() const { return m_longestUs.load() / 1000.0; }
    int preempted() const { return m_preempted.load(); }
    double longestPreemptedMs() const { return m_longestPreemptedUs.load() / 1000.0; }
    int blocks() const { return m_blocks.load(); }

private:
    void run()
    {
        constexpr int frames = 256;
        std::vector<float> in[2], out[2];
        std::mt19937 noise(7);
        std::uniform_real_distribution<float> sample(-0.1f, 0.1f);
        for (int c = 0; c < 2; ++c) {
            in[c].resize(frames);
            out[c].resize(frames);
            for (float& s : in[c])
                s = sample(noise);
        }
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        const auto period = std::chrono::microseconds(1000000 * frames / 44100);
        auto next = Clock::now();
        while (!m_stop) {
            rusage before{}, after{};
            long holdersBefore[2], holdersAfter[2];
            for (int h = 0; h < 2; ++h)
                holdersBefore[h] = preemptionsOf(m_holders[h].load());
            getrusage(RUSAGE_THREAD, &before);
            const auto start = Clock::now();
            m_engine.processHostBlock(inputs, outputs, frames);
            const long us = long(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            getrusage(RUSAGE_THREAD, &after);
            for (int h = 0; h < 2; ++h)
                holdersAfter[h] = preemptionsOf(m_holders[h].load());
            bool preempted = after.ru_nivcsw != before.ru_nivcsw;
            for (int h = 0; h < 2; ++h)
                preempted = preempted || holdersAfter[h] != holdersBefore[h];
            if (preempted)
                ++m_preempted;
            std::atomic<long>& longest = preempted ? m_longestPreemptedUs : m_longestUs;
            long seen = longest.load();
            while (us > seen && !longest.compare_exchange_weak(seen, us)) {
            }
            ++m_blocks;
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    Engine& m_engine;
    std::atomic<pid_t> m_holders[2];           // threads of the engine's lock; 0 for none
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_longestUs{0};            // blocks that kept the CPU
    std::atomic<int> m_preempted{0};
    std::atomic<long> m_longestPreemptedUs{0};
    std::atomic<int> m_blocks{0};
    std::thread m_thread;
};

class RackThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        ZtmGUI::installMaker();
        qvxInstallGuiHooks();
        MessageLog::record();
        data = std::make_unique<cvxTest::DataFolder>("unit_height = 5\n");
        // The build's skin pictures, the source's resource file.
        const std::string skins = data->dir.file("skins");
        std::filesystem::create_directories(skins);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(QVX_TEST_INSTALL_DIR) + "/skins"))
            if (entry.path().extension() != ".xrc")
                std::filesystem::copy_file(entry.path(), skins + "/" + entry.path().filename().string());
        {
            std::ifstream in(qvxRackTest::sourceSkin());
            std::ofstream(skins + "/CorvaneTrion.xrc") << in.rdbuf();
        }
        // Name plates of their own: a kind with a panel shows its face (higher
        // than a plate) where the panels' skin is missing, as here.
        for (const char* name : kKinds)
            qvxRackTest::writeImage(skins + "/" + name + "_background.jpg", 750, 64, qvxRackTest::kPlateColour);
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(10, 10), wxSize(900, 700));
        holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(900, 700));
        frame->Show();
        engine = std::make_unique<Engine>(&host);
        engine->LoadModuleCoreCategories();
        engine->LoadModuleCoreList();
        engine->setExternalSampleRate(44100.0f);
        engine->setChannels(2);
        engine->prepareProcessing();
    }
    void TearDown() override
    {
        delete frame;
        engine.reset();
        qvxRemoveGuiHooks();
        qvxSetMainPanelMaker(nullptr);
        for (const char* name : {"/CorvaneTrion.xrc"})
            while (wxXmlResource::Get()->Unload(wxString::FromUTF8(data->dir.file("skins") + name))) {
            }
    }
    int kind(const char* name) { return engine->findModuleCore(name); }
    // The rack shows the engine's chain, panel by panel, stacked from the top.
    void expectRackShowsTheChain(ZtmGUI* rack)
    {
        std::lock_guard<std::recursive_mutex> lock(*engine->getLock());
        const auto& chain = engine->getChain();
        ASSERT_EQ(rack->modulePanels().size(), chain.size());
        ASSERT_NE(rack->chainHeader(), nullptr);
        const int header = rack->chainHeader()->GetSize().GetHeight();
        // Name plates and faces differ in height: each slot starts where the one above ends.
        int y = rack->getScrollY() + header;
        for (size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(rack->modulePanels()[i]->m_pModuleCore, chain[i]) << i;
            EXPECT_EQ(rack->modulePanels()[i]->GetPosition().y, y) << i;
            y += rack->modulePanels()[i]->GetSize().GetHeight();
        }
    }

    TestWrapper host;
    std::unique_ptr<cvxTest::DataFolder> data;
    std::unique_ptr<Engine> engine;
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
};

}  // namespace

TEST_F(RackThreadsTest, BuildingARackOfEightModulesKeepsNoBlockWaiting)
{
    for (const char* name : kKinds)
        engine->insertModuleLast(kind(name));
    ASSERT_EQ(engine->getModuleCount(), 8);
    AudioThread audio(*engine);
    ASSERT_TRUE(pumpUntil([&] { return audio.blocks() > 20; }));
    audio.restartMeasure();
    // The window under the engine's lock, then the module panels from the
    // event loop.
    const auto start = Clock::now();
    auto* rack = dynamic_cast<ZtmGUI*>(engine->createGUI(qvxWindowHandleOf(holder)));
    const double windowMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ASSERT_NE(rack, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return rack->modulePanels().size() == 8 && !rack->isFrozenOnce(); }));
    const double buildMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int blocksBefore = audio.blocks();
    // A few blocks after the build, so that one held up by it has ended.
    ASSERT_TRUE(pumpUntil([&] { return audio.blocks() > blocksBefore + 5; }));
    const double longest = audio.longestMs();
    std::printf("[ figures  ] main panel made in %.1f ms, rack of 8 modules built in %.1f ms; longest block "
                "meanwhile %.3f ms (%d blocks preempted, the longest %.3f ms)\n",
                windowMs, buildMs, longest, audio.preempted(), audio.longestPreemptedMs());
    RecordProperty("build_ms", std::to_string(buildMs));
    RecordProperty("longest_block_ms", std::to_string(longest));
    EXPECT_EQ(rack->modulePanels().size(), 8u);
    // What the window does under the lock runs slower under the sanitizers,
    // and the block that waits for it with it.
    EXPECT_LT(longest, 10.0 * kSanitizerSlowdown);
    expectRackShowsTheChain(rack);
}

TEST_F(RackThreadsTest, TwoHundredEditsFromAWorkerWhileTheGuiRuns)
{
    auto* rack = dynamic_cast<ZtmGUI*>(engine->createGUI(qvxWindowHandleOf(holder)));
    ASSERT_NE(rack, nullptr);
    // Three programs to load, made from chains of the engine itself.
    std::vector<std::vector<uint8_t>> programs;
    for (int p = 0; p < 3; ++p) {
        engine->clearPreset(true);
        for (int m = 0; m <= p + 1; ++m)
            engine->insertModuleLast(kind(kKinds[(p * 3 + m) % 8]));
        uint8_t* bytes = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(engine->getPreset(&bytes, &length));
        programs.emplace_back(bytes, bytes + length);
        delete[] bytes;
    }
    qvxGuiTest::pump(50);
    const int offThread = qvxGenericGUI::offGuiThreadCalls();
    const int deleteEvent = XRCID("IDS_DELETE_MODULE_BY_MODULECORE");
    const int replaceEvent = XRCID("IDS_REPLACE_MODULE_BY_MODULECORE_WITH_ID");

    AudioThread audio(*engine);
    ASSERT_TRUE(pumpUntil([&] { return audio.blocks() > 10; }));
    audio.restartMeasure();
    std::atomic<bool> done{false};
    std::atomic<int> edits{0};
    std::thread worker([&] {
        audio.watch(thisThread());
        std::mt19937 pick(2024);
        auto any = [&](int n) { return int(pick() % uint32_t(std::max(n, 1))); };
        // A module of the chain as it stands now; null when it is empty.
        auto someModule = [&]() -> Xi_miscCoreAccess* {
            std::lock_guard<std::recursive_mutex> lock(*engine->getLock());
            const auto& chain = engine->getChain();
            return chain.empty() ? nullptr : chain[size_t(any(int(chain.size())))];
        };
        for (int i = 0; i < 200; ++i) {
            const int k = kind(kKinds[any(8)]);
            int op = i % 8;
            if (engine->getModuleCount() > 12 && op < 3)
                op = 4;
            switch (op) {
            case 0:
                engine->insertModuleLast(k);
                break;
            case 1:
                if (Xi_miscCoreAccess* m = someModule())
                    engine->insertModuleAfter(m, k);
                break;
            case 2:
                if (Xi_miscCoreAccess* m = someModule())
                    engine->insertModuleBefore(m, k);
                break;
            case 3:
                engine->moveModule(any(engine->getModuleCount()), any(engine->getModuleCount()));
                break;
            case 4:
                if (Xi_miscCoreAccess* m = someModule())
                    engine->deleteModule(m);
                break;
            case 5: {
                const auto& program = programs[size_t(any(3))];
                engine->setPreset(program.data(), int32_t(program.size()), true);
                break;
            }
            case 6:
                if (Xi_miscCoreAccess* m = someModule())
                    engine->replaceModule(m, k);
                break;
            default:
                // Edits posted for a module that goes before they arrive.
                if (Xi_miscCoreAccess* m = someModule()) {
                    auto* remove = new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, deleteEvent);
                    remove->SetClientData(m);
                    wxQueueEvent(rack, remove);
                    auto* replace = new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, replaceEvent);
                    replace->SetClientData(m);
                    replace->SetInt(k);
                    wxQueueEvent(rack, replace);
                    engine->deleteModule(m);
                }
                break;
            }
            ++edits;
            std::this_thread::sleep_for(std::chrono::microseconds(500 + any(2500)));
        }
        done = true;
    });
    const bool finished = pumpUntil([&] { return done.load(); }, 120000);
    worker.join();
    ASSERT_TRUE(finished);
    qvxGuiTest::pump(50);
    ASSERT_TRUE(pumpUntil([&] { return !rack->isFrozenOnce(); }));
    const double longest = audio.longestMs();
    std::printf("[ figures  ] %d edits with %d blocks; longest block %.3f ms (%d blocks preempted, the longest "
                "%.3f ms)\n",
                edits.load(), audio.blocks(), longest, audio.preempted(), audio.longestPreemptedMs());
    RecordProperty("longest_block_ms", std::to_string(longest));

    EXPECT_EQ(edits.load(), 200);
    EXPECT_EQ(qvxGenericGUI::offGuiThreadCalls(), offThread) << "a window call came from another thread";
    EXPECT_LT(longest, 10.0);
    expectRackShowsTheChain(rack);
    // Only the chain's panels remain as slots, with the header and the units.
    int slots = 0;
    for (wxWindow* child : rack->GetChildren())
        slots += dynamic_cast<qvxModulePanel*>(child) != nullptr;
    int units = 0;
    for (int i = 0; i < qvxGenericGUI::kEmptySlots; ++i)
        units += rack->emptyUnit(i) != nullptr;
    EXPECT_EQ(slots, 1 + engine->getModuleCount() + units);
    EXPECT_TRUE(MessageLog::texts().empty()) << MessageLog::texts().front();
}
