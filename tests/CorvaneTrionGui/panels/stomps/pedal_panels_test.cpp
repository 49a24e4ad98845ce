// The stomp-box, chorus, simple compressor, noise gate and tube and
// tone-stack tool panels, made as the rack makes them in both engines from
// the shipped skin: each control's table worked as the user works it,
// programs, automation and controllers shown, the tools' page buttons, the
// tube panel's tint, and the dynamics meters read from a running engine: the
// compressor's reading against the gain measured through it, the gate's
// busy period, learn, meters of a module switched off, a module gone while
// its panel polls, and no allocation on the audio thread meanwhile. This file
// holds the process's counting allocator.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"
#include "tests/support/qvxAllocationCounter.h"
#include "tests/support/qvxModalAnswerer.h"

#include "CorvaneTrion/modules/dynamics/compressor_simple.h"
#include "CorvaneTrion/modules/dynamics/fx_noisegate.h"
#include "CorvaneTrion/modules/modulation/chorus.h"
#include "CorvaneTrion/modules/stomps/ped_guvnor.h"
#include "CorvaneTrion/modules/stomps/ped_qvs01.h"
#include "CorvaneTrion/modules/stomps/ped_qvs03.h"
#include "CorvaneTrion/modules/stomps/ped_qvs04.h"
#include "CorvaneTrion/modules/stomps/ped_screamer.h"
#include "CorvaneTrion/modules/stomps/treblebooster.h"
#include "CorvaneTrion/modules/tools/utl_tonestack.h"
#include "CorvaneTrion/modules/tools/utl_tube.h"
#include "CorvaneTrionGui/panels/dynamics/compressor_simple_gui.h"
#include "CorvaneTrionGui/panels/dynamics/fx_noisegate_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_tube_gui.h"
#include "engine/core/qvxTweakBoard.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

using namespace qvxPanelBench;
using namespace qvxPanelTables;

namespace {

// A knob of a panel's table: its parameter, and whether the host hears it.
struct Row {
    const char* xrcId;
    int32_t id;
    bool notify;
};

struct Panel {
    const char* kind;
    const char* face;   // the face picture under skins/
    int height;
    std::vector<Row> knobs;
    // A knob that follows programs, controllers and, where the engine
    // offers its id to hosts, host automation.
    const char* follower;
    int32_t followerId;
    bool offered;
};

const std::vector<Panel>& panels()
{
    static const std::vector<Panel> table = {
        {"utl_tube", "utl_tube_background.jpg", 128,
         {{"IDS_INPUT_ADJUST", utl_tubeIds::kInputLevel, true},
          {"IDS_OUTPUT_ADJUST", utl_tubeIds::kOutputLevel, true}},
         "IDS_OUTPUT_ADJUST", utl_tubeIds::kOutputLevel, true},
        {"utl_tonestack", "utl_tonestack_background.jpg", 128,
         {{"IDS_BASS", utl_tonestackIds::kBass, true}, {"IDS_MID", utl_tonestackIds::kMid, true},
          {"IDS_TREBLE", utl_tonestackIds::kTreble, true}}, "IDS_MID", utl_tonestackIds::kMid, false},
        {"ped_qvs01", "ped_qvs01_background.jpg", 128,
         {{"IDS_GAIN", ped_qvs01Ids::kGain, true}, {"IDS_MIX", ped_qvs01Ids::kMix, true},
          {"IDS_BASS", ped_qvs01Ids::kBass, true}, {"IDS_MID", ped_qvs01Ids::kMid, true},
          {"IDS_TREBLE", ped_qvs01Ids::kTreble, true}, {"IDS_LEVEL", ped_qvs01Ids::kLevel, true},
          {"IDS_MUFFLER", ped_qvs01Ids::kMuffler, true}, {"IDS_COOL1", ped_qvs01Ids::kCool, true}},
         "IDS_TREBLE", ped_qvs01Ids::kTreble, true},
        {"ped_qvs03", "ped_qvs03_background.jpg", 128,
         {{"IDS_GAIN", ped_qvs03Ids::kGain, true}, {"IDS_TURBO", ped_qvs03Ids::kTurbo, true},
          {"IDS_SAG", ped_qvs03Ids::kSag, true}, {"IDS_TONE", ped_qvs03Ids::kTone, true},
          {"IDS_LEVEL", ped_qvs03Ids::kLevel, true}, {"IDS_MIX", ped_qvs03Ids::kMix, true}},
         "IDS_TONE", ped_qvs03Ids::kTone, true},
        {"ped_qvs04", "ped_qvs04_background.jpg", 128,
         {{"IDS_PRE_GAIN", ped_qvs04Ids::kPreGain, true}, {"IDS_POST_GAIN", ped_qvs04Ids::kPostGain, true},
          {"IDS_LEVEL", ped_qvs04Ids::kLevel, true}, {"IDS_MIX", ped_qvs04Ids::kMix, true},
          {"IDS_FEEDBACK", ped_qvs04Ids::kFeedback, true}},
         "IDS_POST_GAIN", ped_qvs04Ids::kPostGain, true},
        {"ped_screamer", "ped_overdrive_background.jpg", 128,
         {{"IDS_DRIVE", ped_screamerIds::kDrive, true}, {"IDS_TONE", ped_screamerIds::kTone, true},
          {"IDS_VOLUME", ped_screamerIds::kVolume, true}, {"IDS_BASS", ped_screamerIds::kBass, true},
          {"IDS_MID", ped_screamerIds::kMid, true}, {"IDS_MIX", ped_screamerIds::kMix, true}},
         "IDS_DRIVE", ped_screamerIds::kDrive, true},
        {"ped_guvnor", "ped_overdrive_eq_background.jpg", 128,
         {{"IDS_GAIN", ped_guvnorIds::kGain, true}, {"IDS_BASS", ped_guvnorIds::kBass, true},
          {"IDS_MID", ped_guvnorIds::kMid, true}, {"IDS_TREBLE", ped_guvnorIds::kTreble, true},
          {"IDS_LEVEL", ped_guvnorIds::kLevel, true}, {"IDS_MIX", ped_guvnorIds::kMix, true}},
         "IDS_LEVEL", ped_guvnorIds::kLevel, true},
        {"treblebooster", "treblebooster_background.jpg", 128,
         {{"IDS_GAIN", trebleboosterIds::kGain, true}, {"IDS_COOL1", trebleboosterIds::kCool, true},
          {"IDS_NOISE_CONTROL", trebleboosterIds::kNoiseControl, true}},
         "IDS_NOISE_CONTROL", trebleboosterIds::kNoiseControl, false},
        {"chorus", "chorus_background.jpg", 128,
         {{"IDS_DELAY", chorusIds::kDelay, true}, {"IDS_MIX", chorusIds::kMix, true},
          {"IDS_FEEDBACK", chorusIds::kFeedback, true}, {"IDS_SPEED", chorusIds::kSpeed, true},
          {"IDS_DEPTH", chorusIds::kDepth, true}, {"IDS_WIDTH", chorusIds::kStereoWidth, true},
          {"IDS_COLORING", chorusIds::kFilterColoring, true}},
         "IDS_DEPTH", chorusIds::kDepth, false},
        {"compressor_simple", "comp_simple_background.jpg", 128,
         {{"IDS_COMPRESSION", compressor_simpleIds::kCompression, true},
          {"IDS_THRESHOLD", compressor_simpleIds::kThreshold, true},
          {"IDS_ATTACK_MS", compressor_simpleIds::kAttack, true},
          {"IDS_VOLUME", compressor_simpleIds::kOutputLevel, true}},
         "IDS_THRESHOLD", compressor_simpleIds::kThreshold, false},
        // The frequency last: moving it greys the others until two seconds
        // of audio have passed, and no audio runs here.
        {"fx_noisegate", "fx_noisegate_background.jpg", 192,
         {{"IDS_RANGE", fx_noisegateIds::kRange, true}, {"IDS_THRESHOLD1", fx_noisegateIds::kThreshold[0], true},
          {"IDS_THRESHOLD2", fx_noisegateIds::kThreshold[1], true},
          {"IDS_THRESHOLD3", fx_noisegateIds::kThreshold[2], true},
          {"IDS_THRESHOLD4", fx_noisegateIds::kThreshold[3], true}, {"IDS_DB2", fx_noisegateIds::kDepth[0], true},
          {"IDS_DB3", fx_noisegateIds::kDepth[1], true}, {"IDS_DB4", fx_noisegateIds::kDepth[2], true},
          {"IDS_FREQ", fx_noisegateIds::kFrequency, false}},
         "IDS_THRESHOLD2", fx_noisegateIds::kThreshold[1], false},
    };
    return table;
}

// The pages the panels asked for, in order.
std::vector<std::pair<Xi_miscCoreAccess*, int32_t>>& pagesAsked()
{
    static std::vector<std::pair<Xi_miscCoreAccess*, int32_t>> asked;
    return asked;
}
void recordPage(Xi_miscCoreAccess* module, int32_t page)
{
    pagesAsked().emplace_back(module, page);
}

// What the tube-stage page saw when it ran in place of the real one.
struct TubeRun {
    int runs = 0;
    wxString caption;
    wxWindowID id = 0;
    const void* record = nullptr;
};
TubeRun& tubeRun()
{
    static TubeRun run;
    return run;
}
void fakeTubePage(wxWindow*, Xi_miscCoreAccess*, const qvxTweakEntry& entry, const wxString& caption, wxWindowID id)
{
    TubeRun& r = tubeRun();
    ++r.runs;
    r.caption = caption;
    r.id = id;
    r.record = entry.pData;
}

using qvxTest::ModalAnswerer;

// The host's audio thread: blocks of 256 frames of a signal through the
// engine at the stream's pace (never catching up on a late block), the
// allocations of every block after the first twenty counted.
class AudioThread {
public:
    static constexpr int kBlock = 256;

    AudioThread(Xi_miscNativeAccess* engine, float amplitude, float hz)
        : m_pEngine(engine), m_amplitude(amplitude), m_hz(hz), m_thread([this] { run(); })
    {
    }
    ~AudioThread() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void setAmplitude(float a) { m_amplitude = a; }
    int64_t frames() const { return m_frames.load(); }
    long allocations() const { return m_allocations.load(); }
    // Waits on the GUI thread, events running, until n more frames passed.
    bool waitFrames(int64_t n)
    {
        const int64_t until = frames() + n;
        return qvxGuiPump::pumpUntil([&] { return frames() >= until; }, 60000);
    }

private:
    void run()
    {
        float inL[kBlock], inR[kBlock], outL[kBlock], outR[kBlock];
        float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration<double>(double(kBlock) / 44100.0);
        auto next = clock::now();
        int blocks = 0;
        int64_t n = 0;
        while (!m_stop) {
            const float a = m_amplitude.load();
            for (int i = 0; i < kBlock; ++i, ++n)
                inL[i] = inR[i] = a * float(std::sin(6.283185307179586 * double(m_hz) * double(n) / 44100.0));
            const long before = t_allocations;
            m_pEngine->processHostBlock(in, out, kBlock);
            if (++blocks > 20)
                m_allocations += t_allocations - before;
            m_frames += kBlock;
            next += std::chrono::duration_cast<clock::duration>(period);
            const auto now = clock::now();
            if (next < now)
                next = now;
            std::this_thread::sleep_until(next);
        }
    }

    Xi_miscNativeAccess* m_pEngine;
    std::atomic<float> m_amplitude;
    float m_hz;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_frames{0};
    std::atomic<long> m_allocations{0};
    std::thread m_thread;
};

// Counts the clicks of one button that reach its panel, and lets them on to
// the panel's own handler.
struct ClickArrivals {
    int count = 0;
    void seen(wxCommandEvent& event)
    {
        ++count;
        event.Skip();
    }
};

template <typename E>
class PedalPanelsTest : public FamilyBench<E> {
protected:
    void TearDown() override
    {
        qvxSetTweakPageOpener(nullptr);
        qvxSetTweakPageRunner(QVX_TWEAK_TUBE_STAGE, nullptr);
        FamilyBench<E>::TearDown();
    }

    qvxControl* knob(const char* xrcId) { return this->template control<qvxControl>(xrcId); }
    qvxPushButton* button(const char* xrcId) { return this->template control<qvxPushButton>(xrcId); }

    // Clicks the button and waits until the click has reached the panel's
    // handler. The simulated user's click travels through the display server
    // and the toolkit's queues; on a busy machine it can arrive well after
    // click() has returned, and what the test reads next must not overtake it.
    void clickArrived(qvxPushButton* b)
    {
        ASSERT_NE(b, nullptr);
        ClickArrivals arrivals;
        b->GetParent()->Bind(wxEVT_BUTTON, &ClickArrivals::seen, &arrivals, b->GetId());
        this->click(b);
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return arrivals.count > 0; }, 20000)) << "the click never arrived";
        b->GetParent()->Unbind(wxEVT_BUTTON, &ClickArrivals::seen, &arrivals, b->GetId());
    }

    // Each knob of the table dragged: its parameter takes the knob's reading,
    // no other parameter of the table moves, the host hears it as listed.
    void drivesTable(const std::vector<Row>& rows)
    {
        std::vector<int32_t> all;
        for (const Row& r : rows)
            all.push_back(r.id);
        for (const Row& r : rows) {
            const auto before = this->snapshot(all);
            this->dragsKnob(r.xrcId, r.id, same, r.notify);
            auto after = this->snapshot(all);
            for (const auto& [id, v] : before) {
                if (id != r.id) {
                    EXPECT_EQ(after[id], v) << r.xrcId << " moved parameter " << id;
                }
            }
        }
    }

    // The module's sample type's module object.
    template <template <typename, int> class M>
    M<typename E::Sample, E::kQ>* as()
    {
        return dynamic_cast<M<typename E::Sample, E::kQ>*>(this->module);
    }

    // RMS of output over input of a sine of amplitude a at 1 kHz after two
    // seconds through the engine, from channel 0's last half second.
    double ratio(float a)
    {
        constexpr int kBlock = 512;
        std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        double sumIn = 0.0, sumOut = 0.0;
        const int blocks = 2 * 44100 / kBlock;
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < kBlock; ++i)
                inL[i] = inR[i] = a * float(std::sin(6.283185307179586 * 1000.0 * double(b * kBlock + i) / 44100.0));
            this->engine->processHostBlock(in, out, kBlock);
            if (b >= blocks - 44100 / 2 / kBlock)
                for (int i = 0; i < kBlock; ++i) {
                    sumIn += double(inL[i]) * inL[i];
                    sumOut += double(outL[i]) * outL[i];
                }
        }
        return std::sqrt(sumOut / sumIn);
    }
};
TYPED_TEST_SUITE(PedalPanelsTest, Engines);

// The panel's face file, as the skin names it.
std::string facePath(const Panel& p)
{
    return qvxDataFolder() + "/skins/" + p.face;
}

}  // namespace

TYPED_TEST(PedalPanelsTest, EveryPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->startLog();
    const std::vector<std::string> registered = CvxPanelKinds();
    for (const Panel& p : panels()) {
        SCOPED_TRACE(p.kind);
        EXPECT_NE(std::find(registered.begin(), registered.end(), p.kind), registered.end());
        qvxModulePanel* panel = this->openAlone(p.kind);
        ASSERT_NE(panel, nullptr);
        auto* frame = dynamic_cast<qvxPanelFrame*>(panel);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->hasFace());
        EXPECT_EQ(panel->getBackgroundName(), p.face);
        const wxImage face(wxString::FromUTF8(facePath(p)));
        ASSERT_TRUE(face.IsOk());
        EXPECT_EQ(face.GetSize(), wxSize(750, p.height));
        EXPECT_EQ(panel->GetSize(), face.GetSize());
        if (TypeParam::kQ == 0) {
            wxUIActionSimulator().MouseMove(panel->GetScreenPosition() + wxPoint(745, 5));
            panel->Refresh();
            qvxGuiPump::dispatchFor(150);
            const wxImage shot = qvxScreen::grab(wxRect(panel->GetScreenPosition(), panel->GetSize()));
            ASSERT_TRUE(shot.IsOk());
            std::filesystem::create_directories(QVX_PANEL_SHOTS_DIR);
            EXPECT_TRUE(
                shot.SaveFile(wxString(QVX_PANEL_SHOTS_DIR) + "/" + p.kind + ".png", wxBITMAP_TYPE_PNG));
        }
    }
    const std::string log = this->logPage();
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(qvxTest::occurrences(log, "no control"), 0u);
    EXPECT_EQ(qvxTest::occurrences(log, "the skin has no panel"), 0u);
}

TYPED_TEST(PedalPanelsTest, EachKnobSetsItsParameterAndFollowsProgramsAutomationAndControllers)
{
    for (const Panel& p : panels()) {
        SCOPED_TRACE(p.kind);
        this->openAlone(p.kind);
        this->drivesTable(p.knobs);
        if (std::string(p.kind) == "fx_noisegate")
            continue;   // its knobs are greyed now; it follows below
        this->followsTheModule(p.follower, p.followerId, same, p.offered);
    }
    // The gate's busy period does not pass without audio: a fresh one.
    this->openAlone("fx_noisegate");
    this->followsTheModule("IDS_THRESHOLD2", fx_noisegateIds::kThreshold[1], same, false);

    // Ctrl held sends whole numbers, never past the whole ends of the range.
    this->openAlone("ped_qvs04");
    held() = true;
    this->moveTo("IDS_FEEDBACK", -0.4f);
    EXPECT_FLOAT_EQ(this->getFloat(ped_qvs04Ids::kFeedback), -1.0f);
    this->moveTo("IDS_FEEDBACK", 0.7f);
    EXPECT_FLOAT_EQ(this->getFloat(ped_qvs04Ids::kFeedback), 0.0f);
    held() = false;
    this->moveTo("IDS_FEEDBACK", 0.7f);
    EXPECT_FLOAT_EQ(this->getFloat(ped_qvs04Ids::kFeedback), 0.7f);
}

TYPED_TEST(PedalPanelsTest, GermaniumSwitchIsSentUntoldAndShowsTheModule)
{
    this->openAlone("ped_screamer");
    this->clicksButton("IDS_GERMANIUM", ped_screamerIds::kGermanium, false, false);
    for (bool on : {true, false}) {
        this->setBool(ped_screamerIds::kGermanium, on);
        this->clearNotified();
        this->reflect();
        EXPECT_EQ(this->button("IDS_GERMANIUM")->isPressed(), on);
        EXPECT_EQ(this->getBool(ped_screamerIds::kGermanium), on) << "the reflect wrote the switch back";
        EXPECT_EQ(this->notified(), 0u);
    }
}

TYPED_TEST(PedalPanelsTest, ToolsPageButtonsAskForTheirPages)
{
    pagesAsked().clear();
    qvxSetTweakPageOpener(&recordPage);
    this->openAlone("utl_tube");
    Xi_miscCoreAccess* tube = this->module;
    this->click(this->button("IDS_TUBE"));
    this->openAlone("utl_tonestack");
    Xi_miscCoreAccess* tonestack = this->module;
    this->click(this->button("IDS_TONESTACK"));
    EXPECT_EQ(pagesAsked(), (std::vector<std::pair<Xi_miscCoreAccess*, int32_t>>{
                                {tube, int32_t(QVX_PAGE_TUBE_STAGE)}, {tonestack, int32_t(QVX_PAGE_TONESTACK)}}));
    // Without an opener the button logs and changes nothing.
    qvxSetTweakPageOpener(nullptr);
    this->startLog();
    this->click(this->button("IDS_TONESTACK"));
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "No tweak page"), 1u);
    EXPECT_EQ(pagesAsked().size(), 2u);
}

// Through the rack's opener: the tube-stage page over the module's stage
// record, then the module prepared again; without a tube-stage page nothing
// runs and nothing is prepared. The tone-stack page likewise, however it is
// closed.
TYPED_TEST(PedalPanelsTest, ToolsPagesRunThroughTheRackAndPrepareTheModuleAgain)
{
    ZtmGUI::installMaker();
    qvxSetMainPanelMaker(&makeSink);

    this->openAlone("utl_tube");
    auto* tube = this->template as<utl_tube>();
    ASSERT_NE(tube, nullptr);
    // A stale output gain that only a new preparation puts right.
    const auto poke = [&] {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        tube->m_outputGain = typename TypeParam::Sample(123);
    };
    const auto preparedAgain = [&] {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        return tube->m_outputGain != typename TypeParam::Sample(123);
    };
    qvxSetTweakPageRunner(QVX_TWEAK_TUBE_STAGE, nullptr);
    poke();
    this->click(this->button("IDS_TUBE"));
    EXPECT_FALSE(preparedAgain()) << "prepared again without a page";

    tubeRun() = TubeRun{};
    qvxSetTweakPageRunner(QVX_TWEAK_TUBE_STAGE, &fakeTubePage);
    this->click(this->button("IDS_TUBE"));
    EXPECT_EQ(tubeRun().runs, 1);
    EXPECT_EQ(tubeRun().caption, "Tube");
    EXPECT_EQ(tubeRun().id, wxID_ANY);
    EXPECT_EQ(tubeRun().record, &tube->state().tubeParams);
    EXPECT_TRUE(preparedAgain());
    EXPECT_TRUE(tube->isActive());
    EXPECT_EQ(this->engine->getSkipCounter(), 0);

    this->openAlone("utl_tonestack");
    auto* stack = this->template as<utl_tonestack>();
    ASSERT_NE(stack, nullptr);
    // The record as a page edits it.
    qvxTweakEntry entry;
    ASSERT_TRUE(stack->fillTonestackPage(&entry, 0));
    auto* record = static_cast<qvxcTonestackParams*>(entry.pData);
    std::vector<std::pair<std::string, int>> opened;
    for (int close : {wxID_CANCEL, wxID_OK}) {
        {
            // A field the stack only copies when it is prepared.
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            record->control4 = float(close) + 0.5f;
        }
        ModalAnswerer answerer([&](wxDialog* d) {
            opened.emplace_back(d->GetTitle().utf8_string(), d->GetId());
            d->EndModal(close);
        });
        this->click(this->button("IDS_TONESTACK"));
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return opened.size() == (close == wxID_CANCEL ? 1u : 2u); }, 20000));
        answerer.Stop();
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        EXPECT_EQ(stack->m_stack.params.control4, float(close) + 0.5f) << "not prepared again";
    }
    // Under an id of its own, as from the tweak dialog's board.
    ASSERT_EQ(opened.size(), 2u);
    for (const auto& [title, id] : opened) {
        EXPECT_EQ(title, "Tonestack");
        EXPECT_LT(id, 0);
    }
    EXPECT_TRUE(stack->isActive());
    EXPECT_EQ(this->engine->getSkipCounter(), 0);
}

// Each tube panel tints its own copy of the face: hue by its address's low
// seven bits, gain by one random number; the file and other panels keep
// theirs. Programs refresh both knobs.
TYPED_TEST(PedalPanelsTest, TubePanelTintsItsOwnFace)
{
    EXPECT_FLOAT_EQ(utl_tube_gui::tintHue(0), 0.05f);
    EXPECT_FLOAT_EQ(utl_tube_gui::tintHue(127), 0.05f - 0.127f);
    EXPECT_FLOAT_EQ(utl_tube_gui::tintHue(128 + 5), 0.05f - 0.005f);
    EXPECT_FLOAT_EQ(utl_tube_gui::tintGain(0), 1.1f);
    EXPECT_FLOAT_EQ(utl_tube_gui::tintGain(99), 1.1f - 0.198f);

    const Panel& p = panels()[0];
    const qvxBitmap file(wxString::FromUTF8(facePath(p)), qvxBitmap::kAnyType);
    ASSERT_TRUE(file.isUsable());
    // The random number the panel drew: the one whose tint gives its face.
    const auto drawn = [&](qvxModulePanel* panel) {
        const uintptr_t n = reinterpret_cast<uintptr_t>(static_cast<utl_tube_gui*>(panel)) % 128;
        for (int m = 0; m < 100; ++m) {
            qvxBitmap tinted(file);
            tinted.modifyHSL(utl_tube_gui::tintHue(n), 0.0f, 0.0f, utl_tube_gui::tintGain(m));
            bool same = true;
            for (int y = 3; y < file.getHeight() && same; y += 17)
                for (int x = 5; x < file.getWidth() && same; x += 23)
                    same = std::memcmp(tinted.pixel(x, y), panel->m_pBackground->pixel(x, y), 3) == 0;
            if (same)
                return m;
        }
        return -1;
    };
    qvxModulePanel* first = this->open("utl_tube");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->m_pBackground, nullptr);
    const int m1 = drawn(first);
    EXPECT_GE(m1, 0) << "the face is not the file tinted by the panel's address";
    qvxModulePanel* second = this->open("utl_tube");
    ASSERT_NE(second, nullptr);
    EXPECT_GE(drawn(second), 0);
    EXPECT_EQ(drawn(first), m1) << "the second panel's tint reached the first";
    const qvxBitmap again(wxString::FromUTF8(facePath(p)), qvxBitmap::kAnyType);
    EXPECT_EQ(std::memcmp(again.pixel(40, 40), file.pixel(40, 40), 3), 0);
}

TYPED_TEST(PedalPanelsTest, ValuesThatAreNoNumbersLeaveEveryControlFinite)
{
    for (const Panel& p : panels()) {
        SCOPED_TRACE(p.kind);
        this->openAlone(p.kind);
        for (const Row& r : p.knobs)
            this->oddValuesLeaveEveryControlFinite({r.id});
    }
}

// A sine of 0.5 through the compressor: the meter shows the gain change
// measured through it, -G / 24, G = 8.656 ln(r(0.5) / r(0.01)) with r the
// output over the input (the make-up gain cancels); 0.01 lies below the
// threshold. Switched off, the meter shows 0.
TYPED_TEST(PedalPanelsTest, CompressorMeterShowsTheGainTakenAway)
{
    this->openAlone("compressor_simple");
    this->setFloat(compressor_simpleIds::kThreshold, -30.0f);
    auto* meter = this->knob("IDS_PROGRESS_COMPRESSION");
    ASSERT_NE(meter, nullptr);
    const double quiet = this->ratio(0.01f);
    const double loud = this->ratio(0.5f);
    const double G = 8.656 * std::log(loud / quiet);
    ASSERT_LT(G, -3.0) << "no compression to show";
    const float want = float(-G / 24.0);
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return std::fabs(meter->fValue - want) <= 0.5f / 24.0f; }, 20000))
        << meter->fValue << " for " << want;
    EXPECT_FLOAT_EQ(compressor_simple_gui::meterValue(-12.0f, true), 0.5f);
    EXPECT_FLOAT_EQ(compressor_simple_gui::meterValue(-12.0f, false), 0.0f);
    // Off: an empty meter; -30 dB fills it no further than full.
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return meter->fValue == 0.0f; }, 20000));
    meter->setValue(compressor_simple_gui::meterValue(-30.0f, true));
    EXPECT_FLOAT_EQ(meter->fValue, 1.0f);
    // Half full: lit from the bottom, dark above.
    meter->setValue(0.5f);
    meter->refresh(true);
    ASSERT_NE(meter->composed(), nullptr);
    const qvxBitmap& bar = *meter->composed();
    const int x = bar.getWidth() / 2;
    EXPECT_GT(int(bar.pixel(x, bar.getHeight() - 8)[2]), int(bar.pixel(x, 8)[2]) + 60);
}

// Under audio: moving the frequency greys all but it for two seconds of
// audio; learn shows the learnt thresholds and range and is released, the
// host told of none of it; the meters show 1 - gain, and 0 while the module
// is off, which leaves the controls as the base set them.
TYPED_TEST(PedalPanelsTest, NoiseGateBusyPeriodLearnAndMeters)
{
    this->openAlone("fx_noisegate");
    AudioThread audio(this->engine.get(), 0.002f, 440.0f);
    ASSERT_TRUE(audio.waitFrames(44100 / 2));
    const std::vector<const char*> others = {"IDS_RANGE",      "IDS_LEARN",      "IDS_LEVEL1",     "IDS_LEVEL2",
                                             "IDS_LEVEL3",     "IDS_LEVEL4",     "IDS_THRESHOLD1", "IDS_THRESHOLD2",
                                             "IDS_THRESHOLD3", "IDS_THRESHOLD4", "IDS_DB2",        "IDS_DB3",
                                             "IDS_DB4"};
    const auto othersEnabled = [&](bool on) {
        for (const char* id : others)
            if (this->panel->FindWindow(XRCID(id))->IsEnabled() != on)
                return false;
        return true;
    };
    ASSERT_TRUE(othersEnabled(true));

    // The busy period, from the frequency's last event on.
    this->dragsKnob("IDS_FREQ", fx_noisegateIds::kFrequency, same, false);
    this->scrollEvent(this->knob("IDS_FREQ"));
    const int64_t moved = audio.frames();
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return othersEnabled(false); }, 20000));
    EXPECT_TRUE(this->knob("IDS_FREQ")->IsEnabled());
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return othersEnabled(true); }, 60000));
    const int64_t busy = audio.frames() - moved;
    EXPECT_GE(busy, 2 * 44100 - 2 * AudioThread::kBlock);
    EXPECT_LT(busy, 2 * 44100 + 5 * 44100) << "greyed far longer than two seconds";

    // Learn.
    this->setFloat(fx_noisegateIds::kRange, 3.0f);
    this->clearNotified();
    auto* learn = this->button("IDS_LEARN");
    // Until the click has arrived the button is up and nothing was learnt.
    this->clickArrived(learn);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return !learn->isPressed(); }, 20000)) << "learn never released";
    EXPECT_FLOAT_EQ(this->getFloat(fx_noisegateIds::kRange), 10.0f);
    EXPECT_FLOAT_EQ(this->knob("IDS_RANGE")->fValue, 10.0f);
    const char* thresholds[] = {"IDS_THRESHOLD1", "IDS_THRESHOLD2", "IDS_THRESHOLD3", "IDS_THRESHOLD4"};
    for (int n = 0; n < 4; ++n) {
        auto* t = this->knob(thresholds[n]);
        const float learnt = this->getFloat(fx_noisegateIds::kThreshold[n]);
        EXPECT_TRUE(std::isfinite(learnt));
        // The knob shows what its range can show of the learnt value.
        EXPECT_FLOAT_EQ(t->fValue, std::clamp(learnt, std::min(t->fMin, t->fMax), std::max(t->fMin, t->fMax)))
            << thresholds[n];
    }
    EXPECT_EQ(this->notified(), 0u) << "the host heard of learn";

    // Meters, with the audio stopped so the gains hold still.
    audio.setAmplitude(0.0f);
    ASSERT_TRUE(audio.waitFrames(44100));
    audio.stop();
    EXPECT_EQ(audio.allocations(), 0);
    auto* gate = this->template as<fx_noisegate>();
    ASSERT_NE(gate, nullptr);
    const auto metersShowGains = [&] {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        for (int n = 0; n < 4; ++n) {
            const float want = 1.0f - float(gate->m_gain[0][n]);
            if (std::fabs(this->knob(("IDS_LEVEL" + std::to_string(n + 1)).c_str())->fValue - want) > 1e-6f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(qvxGuiPump::pumpUntil(metersShowGains, 20000));
    // A gain that is no number still leaves the meter a number.
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        gate->m_gain[0][2] = std::numeric_limits<typename TypeParam::Sample>::quiet_NaN();
    }
    wxTimer timer;
    wxTimerEvent tick(timer);
    static_cast<fx_noisegate_gui*>(this->panel)->OnTimerMeters(tick);
    EXPECT_TRUE(std::isfinite(this->knob("IDS_LEVEL3")->fValue));

    // Switched off: empty meters; the tick leaves the controls as the base set them.
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    this->panel->OnEnableDisable();
    ASSERT_TRUE(othersEnabled(false));
    EXPECT_TRUE(qvxGuiPump::pumpUntil(
        [&] {
            for (int n = 1; n <= 4; ++n)
                if (this->knob(("IDS_LEVEL" + std::to_string(n)).c_str())->fValue != 0.0f)
                    return false;
            return true;
        },
        20000));
    qvxGuiPump::dispatchFor(300);
    EXPECT_TRUE(othersEnabled(false));
}

// The learn button shows a press at once and posts its click for later: a
// meter tick between the two leaves the button pressed, so the click still
// sends the press and the module learns; the next tick releases it.
TYPED_TEST(PedalPanelsTest, NoiseGateTickBeforeTheLearnClickKeepsThePress)
{
    this->openAlone("fx_noisegate");
    this->setFloat(fx_noisegateIds::kRange, 3.0f);
    this->reflect();
    auto* learn = this->button("IDS_LEARN");
    ASSERT_NE(learn, nullptr);
    auto* panel = static_cast<fx_noisegate_gui*>(this->panel);
    wxTimer timer;
    wxTimerEvent tick(timer);
    learn->setPressed(true, false);
    panel->OnTimerMeters(tick);
    EXPECT_TRUE(learn->isPressed()) << "a tick released a press the module never had";
    this->buttonEvent(learn);
    EXPECT_FLOAT_EQ(this->getFloat(fx_noisegateIds::kRange), 10.0f);
    panel->OnTimerMeters(tick);
    EXPECT_FALSE(learn->isPressed());
    EXPECT_FLOAT_EQ(this->knob("IDS_RANGE")->fValue, 10.0f);
}

// Both metered panels poll a running engine: the audio thread allocates
// nothing. Then their modules leave the chain while the panels go on
// polling (the rack destroys a panel only later): the panels reach the
// modules no more and show empty meters.
TYPED_TEST(PedalPanelsTest, MeteredPanelsPollARunningEngineAndOutliveTheirModules)
{
    this->openAlone("compressor_simple");
    qvxModulePanel* compressor = this->panel;
    Xi_miscCoreAccess* compressorModule = this->module;
    qvxModulePanel* gate = this->open("fx_noisegate");
    Xi_miscCoreAccess* gateModule = this->module;
    ASSERT_NE(gate, nullptr);
    {
        AudioThread audio(this->engine.get(), 0.5f, 220.0f);
        auto* meter = dynamic_cast<qvxControl*>(compressor->FindWindow(XRCID("IDS_PROGRESS_COMPRESSION")));
        ASSERT_NE(meter, nullptr);
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return meter->fValue > 0.05f; }, 20000)) << "the meter never moved";
        ASSERT_TRUE(audio.waitFrames(44100));

        for (auto [panel, module] : {std::pair{compressor, compressorModule}, std::pair{gate, gateModule}}) {
            {
                // As the rack does: the slot first learns its module is gone.
                std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
                panel->moduleGone();
                module->forgetGUI();
            }
            this->engine->deleteModule(module);
        }
        ASSERT_EQ(this->engine->getModuleCount(), 0);
        ASSERT_TRUE(audio.waitFrames(44100 / 2));
        audio.stop();
        EXPECT_EQ(audio.allocations(), 0) << "the audio thread allocated while the panels polled";
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return meter->fValue == 0.0f; }, 20000));
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(dynamic_cast<qvxControl*>(gate->FindWindow(XRCID(("IDS_LEVEL" + std::to_string(n)).c_str())))
                          ->fValue,
                      0.0f);
    }
    for (qvxModulePanel* p : {compressor, gate}) {
        this->sink->live.erase(p);
        delete p;
    }
    this->panel = nullptr;
    this->module = nullptr;
}

// A skin without the meters: each missing control is logged once, the
// ticks only restart their timers, and the gate's controls are never greyed
// by them.
TYPED_TEST(PedalPanelsTest, PanelsWithoutTheirMetersTickWithoutThem)
{
    // The log first: the first one of the process moves the test to a new data folder.
    this->startLog();
    this->replaceSkinFile("panels_pedals.xrc",
                          "<?xml version=\"1.0\"?><resource>"
                          "<object class=\"wxPanel\" name=\"IDS_COMPRESSOR_SIMPLE_GUI\"><size>750,128</size>"
                          "<object class=\"qvxFilmStripControl\" name=\"IDS_COMPRESSION\"><size>48,48</size>"
                          "<fMin>0</fMin><fMax>10</fMax><BITMAP_PATH>skins</BITMAP_PATH><Type>100</Type></object>"
                          "</object>"
                          "<object class=\"wxPanel\" name=\"IDS_FX_NOISEGATE_GUI\"><size>750,192</size>"
                          "<object class=\"qvxFilmStripControl\" name=\"IDS_RANGE\"><size>48,48</size>"
                          "<fMin>0</fMin><fMax>10</fMax><BITMAP_PATH>skins</BITMAP_PATH><Type>100</Type></object>"
                          "</object></resource>");
    this->startLog();
    this->openAlone("compressor_simple");
    this->dragsKnob("IDS_COMPRESSION", compressor_simpleIds::kCompression);
    qvxGuiPump::dispatchFor(350);
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "no control"), 4u);

    this->startLog();
    this->openAlone("fx_noisegate");
    // Busy, as after a frequency change: no meter, so nothing is greyed.
    this->setFloat(fx_noisegateIds::kFrequency, 500.0f);
    qvxGuiPump::dispatchFor(350);
    EXPECT_TRUE(this->knob("IDS_RANGE")->IsEnabled());
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "no control"), 13u);
    this->reflect();
}
