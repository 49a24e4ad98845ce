// The plug-in's editor open in a host's window while host automation and
// mapped MIDI moves arrive on the audio thread: the moves and the blocks
// that apply them allocate nothing and take no lock that could wait (a
// toolkit event posted from there would do both), while the host's own
// thread runs the editor's events; and the editor then shows the moves. Its
// own executable: the counting allocator replaces operator new and the lock
// counter stands in front of the mutex entries for the whole process, the
// loaded library included.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "tests/CorvaneVst/engineStore.h"
#include "tests/CorvaneVst/waitingLocks.h"
#include "tests/CorvaneVst/x11HostSession.h"
#include "tests/support/qvxAllocationCounter.h"

using namespace vstTest;

namespace {

constexpr int32_t BLOCK = 256;
constexpr unsigned long FILL = 0x204060;

// Controllers of the rack's map: 7 moves the amp's mid, 64 toggles its
// clean switch, 11 moves the engine's own output level.
constexpr int CC_MID = 7, CC_CLEAN = 64, CC_LEVEL = 11;

// An amp whose panel shows its tone controls and switch, with the map
// above, as a chunk.
std::vector<uint8_t> rackChunk(const PluginCopy& copy)
{
    std::vector<uint8_t> bytes;
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        engine.insertModuleLast(engine.findModuleCore("amp_04"));
        ASSERT_GE(engine.getModuleCount(), 1);
        engine.addMidiMapEntry(0, CvxStockIds::kMid, 0xb0, CC_MID);
        engine.addMidiMapEntry(0, CvxStockIds::kClean, 0xb0, CC_CLEAN);
        engine.addMidiMapEntry(-1, QVX_PARAM_OUTPUT_LEVEL, 0xb0, CC_LEVEL);
        uint8_t* data = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(engine.getPreset(&data, &length));
        bytes.assign(data, data + length);
        delete[] data;
    });
    return bytes;
}

void controller(AEffect* effect, int number, int value)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.midiData[0] = char(0xb0);
    e.midiData[1] = char(number);
    e.midiData[2] = char(value);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&e);
    qvxVst2Dispatch(effect, effProcessEvents, 0, 0, &list);
}

// The host's index of a stock parameter: its place in the automatable order.
int32_t automatableIndex(int32_t id)
{
    const std::span<const int32_t> order = cvxAutomatableOrder();
    const auto at = std::find(order.begin(), order.end(), id);
    return at == order.end() ? -1 : int32_t(at - order.begin());
}

// The host's audio thread: blocks of the effect, and between them the
// moves of the job it is given, for as many blocks as the job asks, while
// the host's thread goes on with the editor. What the moves and the blocks
// allocate and which locks they take are counted on this thread alone.
class AudioThread {
public:
    struct Count {
        long allocations = 0;
        long waitingLocks = 0;
    };
    using Moves = std::function<void(AEffect*, int block)>;

    explicit AudioThread(AEffect* effect) : m_effect(effect), m_thread([this] { loop(); }) {}
    ~AudioThread()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void start(Moves moves, int blocks)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_moves = std::move(moves);
        m_blocks = blocks;
        m_done.store(false);
        m_wake.notify_all();
    }
    bool done() const { return m_done.load(); }
    Count count() const { return m_count; }   // once done

private:
    void block()
    {
        float* ins[2] = {m_left.data(), m_right.data()};
        float* outs[2] = {m_outLeft.data(), m_outRight.data()};
        m_effect->processReplacing(m_effect, ins, outs, BLOCK);
    }
    void loop()
    {
        // The effect's audio thread from its first block on.
        block();
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stop || m_moves; });
            if (m_stop)
                return;
            const Moves moves = std::move(m_moves);
            m_moves = nullptr;
            const int blocks = m_blocks;
            hold.unlock();
            Count count;
            {
                const long allocations = t_allocations;
                qvxWaitingLocks::Watch watch;
                for (int k = 0; k < blocks; ++k) {
                    moves(m_effect, k);
                    block();
                }
                count.waitingLocks = watch.waitingLocks();
                count.allocations = t_allocations - allocations;
            }
            hold.lock();
            m_count = count;
            m_done.store(true);
        }
    }

    AEffect* m_effect;
    std::vector<float> m_left = std::vector<float>(BLOCK, 0.1f), m_right = std::vector<float>(BLOCK, 0.1f);
    std::vector<float> m_outLeft = std::vector<float>(BLOCK), m_outRight = std::vector<float>(BLOCK);
    std::mutex m_lock;
    std::condition_variable m_wake;
    Moves m_moves;
    int m_blocks = 0;
    bool m_stop = false;
    std::atomic<bool> m_done{true};
    Count m_count;
    std::thread m_thread;   // last: starts once the rest is made
};

class EditorAudioThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "the editor needs an X display (the test runs under Xvfb)";
        const std::string shown = display;
        copy = std::make_unique<PluginCopy>(Registry::Beside, "unit_height = 4");
        for (const char* folder : {"skins", "impulses", "reverbs", "speakers"})
            std::filesystem::create_directory_symlink(std::string(QVX_TEST_INSTALL_DIR) + "/" + folder,
                                                      copy->data() + "/" + folder);
        const std::vector<uint8_t> rack = rackChunk(*copy);
        ASSERT_FALSE(rack.empty());
        // The copy's constructor left the display out for the engine above.
        setenv("DISPLAY", shown.c_str(), 1);

        session = std::make_unique<x11host::Session>(copy->library(), x11host::Loop::Idle);
        ASSERT_EQ(session->error(), "");
        ASSERT_TRUE(session->hasEditor());
        effect = session->effect();
        std::vector<uint8_t> bytes(rack);
        session->dispatch(effSetChunk, 1, intptr_t(bytes.size()), bytes.data());
        // The amp's bass and its power amp's drive, as the host's rows.
        bass = automatableIndex(CvxStockIds::kAmpBass);
        drive = automatableIndex(CvxStockIds::kPowerAmpDrive);
        ASSERT_GE(bass, 0);
        ASSERT_GE(drive, 0);

        const ERect r = session->rect();
        width = r.right - r.left;
        height = r.bottom - r.top;
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        ASSERT_TRUE(session->makeWindow(0, 0, width, height, FILL));
        ASSERT_EQ(session->openEditor(), 1);
        ASSERT_GE(session->waitPainted(0, 0, width, height, FILL), 0.0) << "the editor never painted";

        audio = std::make_unique<AudioThread>(effect);
        // A first move through each road and a redraw, so that whatever is
        // set up once is set up before anything is counted.
        play([this](AEffect* e, int k) {
            e->setParameter(e, bass, 0.5f);
            controller(e, CC_MID, 64 + k);
            controller(e, CC_LEVEL, 64 + k);
        }, 8);
        session->pumpFor(300);
    }
    void TearDown() override
    {
        audio.reset();
        session.reset();
        copy.reset();
    }
    // The moves on the audio thread for the given number of blocks, the
    // editor's events running meanwhile; what the audio thread counted.
    AudioThread::Count play(AudioThread::Moves moves, int blocks)
    {
        audio->start(std::move(moves), blocks);
        const bool finished = session->pumpUntil([this] { return audio->done(); }, 60000);
        EXPECT_TRUE(finished) << "the audio thread's moves did not end";
        return audio->count();
    }
    // Whether the editor's picture leaves `before` within the deadline.
    bool showsAnother(const x11host::Image& before)
    {
        return session->pumpUntil([&] { return !(session->grabWindow() == before); }, 20000);
    }

    std::unique_ptr<PluginCopy> copy;
    std::unique_ptr<x11host::Session> session;
    std::unique_ptr<AudioThread> audio;
    AEffect* effect = nullptr;
    int32_t bass = -1, drive = -1;
    int width = 0, height = 0;
};

}  // namespace

TEST_F(EditorAudioThread, MovesOnTheAudioThreadNeitherAllocateNorLockAndTheEditorShowsThem)
{
    // The counters see the library: a chunk read on the host's thread
    // allocates and takes locks. (One test: each load of another copy of the
    // library in the process would add its classes to wx's once more.)
    {
        const long before = t_allocations;
        qvxWaitingLocks::Watch watch;
        void* chunk = nullptr;
        EXPECT_GT(session->dispatch(effGetChunk, 1, 0, &chunk), 0);
        EXPECT_GT(t_allocations - before, 0);
        EXPECT_GT(watch.waitingLocks(), 0);
    }

    struct Case {
        const char* road;
        AudioThread::Moves moves;
        int blocks;
    };
    // Each road ends on a value other than the one it found, so the editor's
    // picture changes.
    const Case cases[] = {
        {"host automation of one knob",
         [this](AEffect* e, int k) { e->setParameter(e, bass, float(k % 11) / 10.0f); }, 41},
        {"host automation of two knobs, several values a block",
         [this](AEffect* e, int k) {
             for (float v : {0.1f, 0.9f, float(k % 7) / 7.0f}) {
                 e->setParameter(e, bass, v);
                 e->setParameter(e, drive, 1.0f - v);
             }
         },
         30},
        {"mapped controller", [](AEffect* e, int k) { controller(e, CC_MID, (k * 13) % 128); }, 40},
        {"mapped switch", [](AEffect* e, int) { controller(e, CC_CLEAN, 127); }, 1},
        {"mapped switch, many toggles", [](AEffect* e, int) { controller(e, CC_CLEAN, 127); }, 31},
        {"the engine's own parameter", [](AEffect* e, int k) { controller(e, CC_LEVEL, k % 2 ? 0 : 127); }, 21},
        {"every road at once",
         [this](AEffect* e, int k) {
             e->setParameter(e, drive, float(k % 5) / 5.0f);
             controller(e, CC_MID, k % 128);
             controller(e, CC_LEVEL, (k * 7) % 128);
             if (k % 10 == 0)
                 controller(e, CC_CLEAN, 127);
         },
         101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        session->pumpFor(200);
        const x11host::Image before = session->grabWindow();
        const AudioThread::Count count = play(c.moves, c.blocks);
        EXPECT_EQ(count.allocations, 0);
        EXPECT_EQ(count.waitingLocks, 0) << "the audio thread took a lock it could wait on";
        EXPECT_TRUE(showsAnother(before)) << "the editor did not show the moves";
    }
}
