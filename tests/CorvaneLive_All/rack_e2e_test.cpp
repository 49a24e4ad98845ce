// The rack as a new player meets it, in the program's own arrangement: the
// product engines behind the standalone's host, the main panel in a frame,
// the audio service on a JACK server (the dummy CTest starts beside this
// test) and a JACK client of the test's own playing a sine into it. The
// pointer is moved and clicked through the X server: the insert button opens
// the chooser, the amp picked there comes with its default cabinet, the
// sound passes through both, the amp is dragged below the cabinet and then
// dragged sideways out of the rack. The engine's chain is read after every
// step. Screenshots of the empty rack, the chooser, a drag frame and a rack
// of five kinds are kept beside the test as artefacts. A Plug-in host's
// manager, opened from its slot, leaves the sound playing.
#include "CorvaneLive_All/qvxFormatWrapperLive.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "CorvaneLive_All/qvxLiveAudio.h"
#include "CorvaneLive_All/qvxPaDeviceTable.h"
#include "CorvaneLive_All/wxPanelDiscrete.h"
#include "CorvaneTrion/engine/CreateDestroy.h"
#include "CorvaneTrion/params/ids/vsthostIds.h"
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "gui/chooser/chooseModuleDialog.h"
#include "gui/vsthost/VSTpluginsgui.h"
#include "engine/vsthost/qvxVSThost.h"
#include "widgets/controls/qvxDropDown.h"
#include "base/preferences/qvxPref.h"
#include "tests/CorvaneLive_All/jackSineProbe.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/gui/rack/rackTestSupport.h"
#include "tests/support/qvxGuiPump.h"
#include "tests/support/qvxProgramHole.h"
#include "tests/support/qvxScreenPixels.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using qvxRackTest::pumpUntil;

namespace {

using Engine = CvxNative_regular<float, 0>;

std::vector<std::string> chainOf(Engine& engine)
{
    std::lock_guard<std::recursive_mutex> lock(*engine.getLock());
    std::vector<std::string> names;
    for (auto* module : engine.getChain())
        names.push_back(module->getModuleName());
    return names;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return "[" + text + "]";
}

// The window's pixels as the X server shows them, saved beside the test.
void keepScreenshot(wxWindow* window, const std::string& name)
{
    const wxImage shot = qvxScreen::grab(window->GetScreenRect());
    ASSERT_TRUE(shot.IsOk()) << name;
    const std::string path = std::string(QVX_E2E_ARTEFACTS) + "/" + name + ".png";
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << path;
    std::printf("screenshot %s\n", path.c_str());
}

// The build's installation folder copied into the test's data folder: the
// program's skins, impulses, banks and speakers, nothing a run left there.
void copyInstallation(const std::string& to)
{
    namespace fs = std::filesystem;
    for (const char* folder : {"skins", "impulses", "banks", "reverbs", "speakers"}) {
        const fs::path from = fs::path(QVX_INSTALL_DIR) / folder;
        if (fs::exists(from))
            fs::copy(from, fs::path(to) / folder, fs::copy_options::recursive);
    }
}

// Runs a step from a timer, so that it goes on inside a modal dialog's own
// loop as it does outside; the step answers true when it is done.
class Stepper : public wxTimer {
public:
    explicit Stepper(std::function<bool()> step) : m_step(std::move(step)) { Start(40); }
    void Notify() override
    {
        // A step that pumps the toolkit must not be entered again by this
        // timer from inside that pump.
        if (m_done || m_inside)
            return;
        m_inside = true;
        m_done = m_step();
        m_inside = false;
    }

private:
    std::function<bool()> m_step;
    bool m_done = false;
    bool m_inside = false;
};

// The pointer moved to a point on the screen, then the next call clicks:
// one toolkit round between them, as a hand would take.
class Pointer {
public:
    // True once the click at the point was made.
    bool clickAt(const wxPoint& screen)
    {
        if (wxGetMousePosition() != screen) {
            m_user.MouseMove(screen);
            return false;
        }
        m_user.MouseClick();
        return true;
    }
    void moveTo(const wxPoint& screen) { m_user.MouseMove(screen); }
    void press() { m_user.MouseDown(); }
    void release() { m_user.MouseUp(); }

private:
    wxUIActionSimulator m_user;
};

double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

class RackEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        copyInstallation(m_data.dir.path());
        qvxInstallGuiHooks();
        if (precision() == 1)
            std::ofstream(m_data.dir.file("options.ini")) << "qualitymode=true\n";
        createOurNativePlug(&m_host);
        ASSERT_NE(m_host.getCurrentEngine(), nullptr);
        m_engine = dynamic_cast<Engine*>(m_host.getCurrentEngine());
        ASSERT_TRUE(m_engine || precision() != 0);

        const qvxGUISize size = m_host.getCurrentEngine()->getModuleHeight();
        m_frame = new wxFrame(nullptr, wxID_ANY, "CorvaneLive", wxPoint(0, 0), wxDefaultSize);
        m_frame->SetClientSize(size.width, size.height);
        auto* panel = new wxPanelDiscrete(m_frame, -1, wxPoint(0, 0), wxSize(size.width, size.height),
                                          wxNO_BORDER | wxCLIP_CHILDREN, "panel");
        ZtmGUI::installMaker();
        m_rack = dynamic_cast<ZtmGUI*>(m_host.getCurrentEngine()->createGUI(qvxWindowHandleOf(panel)));
        ASSERT_NE(m_rack, nullptr);
        m_frame->Show();
        ASSERT_TRUE(pumpUntil([this] { return m_frame->IsShownOnScreen() && !m_rack->isFrozenOnce(); }));
        qvxGuiPump::dispatchFor(300);
    }
    // 0 for the 32-bit engine behind the rack, 1 for the 64-bit one.
    virtual int32_t precision() const { return 0; }
    void TearDown() override
    {
        if (m_audio) {
            m_audio->stopAudio();
            m_audio->unprepareAudioSubSystem();
            m_audio.reset();
        }
        delete m_frame;
        destroyOurNativePlug(&m_host);
        qvxRemoveGuiHooks();
        qvxSetMainPanelMaker(nullptr);
        m_prefs.setPath("");
    }

    void startAudio(qvxJackTest::SineProbe& probe)
    {
        m_prefs.setPath(m_data.dir.file("preferences.dat"));
        m_audio = std::make_unique<qvxLiveAudio>(&m_host, &m_prefs, &m_devices);
        m_audio->setDeviceChoice([this](qvxAudioSettings& s, const std::string&) {
            const PaHostApiInfo* jack = m_devices.hostApiInfo(m_devices.hostApiTypeIdToHostApiIndex(paJACK));
            ASSERT_NE(jack, nullptr);
            s.inputDevice = jack->defaultInputDevice;
            s.outputDevice = jack->defaultOutputDevice;
        });
        ASSERT_TRUE(m_audio->prepareAudioSubSystem());
        ASSERT_TRUE(m_audio->isStreamOpen());
        ASSERT_EQ(probe.connectTo("CorvaneLive"), 4);
    }

    // Half a second of both outputs once the ramps of the last edit passed,
    // pumping the toolkit meanwhile; the RMS of each channel.
    std::vector<double> listen(qvxJackTest::SineProbe& probe)
    {
        qvxGuiPump::dispatchFor(1000);
        std::vector<double> rms;
        std::vector<std::vector<float>> recording;
        std::thread recorder([&] { recording = probe.record(size_t(probe.rate() / 2)); });
        while (!pumpUntil([&] { return !recording.empty(); }, 50)) {
        }
        recorder.join();
        for (const auto& channel : recording)
            for (float x : channel)
                EXPECT_TRUE(std::isfinite(x));
        return qvxJackTest::SineProbe::rms(recording);
    }

    // The measurement the two disabled cases at the end print.
    void printTheHoleOfProgramsPicked();

    // By the kind's name, not its address: in a build whose folders are
    // shared libraries the module's name is another copy of the text.
    qvxModulePanel* panelOf(const std::string& kind)
    {
        for (qvxModulePanel* panel : m_rack->modulePanels())
            if (panel->m_pModuleCore && panel->m_pModuleCore->getModuleName() == kind)
                return panel;
        return nullptr;
    }
    bool rackShows(const std::vector<std::string>& kinds)
    {
        if (m_rack->isFrozenOnce() || m_rack->modulePanels().size() != kinds.size())
            return false;
        for (size_t i = 0; i < kinds.size(); ++i) {
            qvxModulePanel* panel = m_rack->modulePanels()[i];
            if (!panel->m_pModuleCore || panel->m_pModuleCore->getModuleName() != kinds[i] || !panel->IsShown())
                return false;
        }
        return true;
    }

    cvxTest::DataFolder m_data;
    qvxFormatWrapperLive m_host;
    qvxPref m_prefs;
    qvxPaDeviceTableReal m_devices;
    std::unique_ptr<qvxLiveAudio> m_audio;
    Engine* m_engine = nullptr;
    wxFrame* m_frame = nullptr;
    ZtmGUI* m_rack = nullptr;
    Pointer m_pointer;
};

}  // namespace

TEST_F(RackEndToEnd, InsertFromTheChooserPlayDragBelowAndDragOutSideways)
{
    qvxJackTest::SineProbe probe;
    ASSERT_TRUE(probe.ok()) << "no JACK server";
    startAudio(probe);

    // No step of this test opens a dialog other than the chooser: one that
    // opens anyway is closed after a while and reported, so the test fails
    // instead of waiting in its loop.
    std::vector<std::string> unexpected;
    int modalTicks = 0;
    Stepper watchdog([&]() -> bool {
        wxDialog* open = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(window);
                d && d->IsModal() && !dynamic_cast<chooseModuleDialog*>(d))
                open = d;
        modalTicks = open ? modalTicks + 1 : 0;
        if (open && modalTicks > 250) {
            unexpected.push_back(open->GetTitle().utf8_string());
            open->EndModal(wxID_CANCEL);
            modalTicks = 0;
        }
        return false;
    });

    // A new player starts on the starter bank's first program (when the
    // build has made the bank); emptied, the rack shows the chain header and
    // the empty units, one insert button.
    m_engine->clearPreset(true);
    ASSERT_TRUE(pumpUntil([&] { return rackShows({}); }));
    ASSERT_TRUE(chainOf(*m_engine).empty()) << joined(chainOf(*m_engine));
    qvxModulePanel* unit = m_rack->emptyUnit(0);
    ASSERT_NE(unit, nullptr);
    wxWindow* insert = unit->FindWindow(XRCID("IDS_INSERT_MODULE_LAST"));
    ASSERT_NE(insert, nullptr);
    ASSERT_TRUE(insert->IsShownOnScreen());
    keepScreenshot(m_frame, "rack_empty");
    const double input = qvxJackTest::SineProbe::AMPLITUDE / std::sqrt(2.0);
    for (double r : listen(probe))
        EXPECT_NEAR(dB(r / input), 0.0, 0.1) << "an empty chain passes the sound as it is";

    // The insert button opens the chooser; "amp_tolvikHexan" is picked there.
    const int hexan = m_engine->findModuleCore("amp_tolvikHexan");
    ASSERT_GE(hexan, 0);
    // One click on each button, as a hand makes it: a second click on the
    // "Select" spot would land on the rack behind the closed chooser.
    enum class Step { ClickInsert, AwaitChooser, ClickSelect, AwaitClose, Done };
    Step step = Step::ClickInsert;
    bool chooserSeen = false;
    Stepper chooseHexan([&]() -> bool {
        chooseModuleDialog* chooser = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* d = dynamic_cast<chooseModuleDialog*>(window); d && d->IsModal())
                chooser = d;
        wxWindow* select = chooser ? chooser->FindWindow(chooseModuleDialog::kFirstSelectId + hexan) : nullptr;
        switch (step) {
        case Step::ClickInsert:
            if (m_pointer.clickAt(insert->ClientToScreen(wxPoint(insert->GetSize().x / 2, insert->GetSize().y / 2))))
                step = Step::AwaitChooser;
            break;
        case Step::AwaitChooser: {
            if (!select)
                break;
            // The player scrolls the list until the amp's entry is in view.
            const wxPoint inList = chooser->m_pScrolledWindow->CalcUnscrolledPosition(
                select->GetScreenPosition() - chooser->m_pScrolledWindow->GetScreenPosition());
            int unitX = 1, unitY = 1;
            chooser->m_pScrolledWindow->GetScrollPixelsPerUnit(&unitX, &unitY);
            chooser->m_pScrolledWindow->Scroll(0, std::max(0, inList.y / std::max(1, unitY) - 1));
            chooser->Update();
            chooserSeen = true;
            qvxGuiPump::dispatchFor(200);
            keepScreenshot(chooser, "rack_chooser");
            step = Step::ClickSelect;
            break;
        }
        case Step::ClickSelect:
            if (select && m_pointer.clickAt(select->ClientToScreen(wxPoint(select->GetSize().x / 2,
                                                                           select->GetSize().y / 2))))
                step = Step::AwaitClose;
            break;
        case Step::AwaitClose:
            if (!chooser)
                step = Step::Done;
            break;
        case Step::Done:
            break;
        }
        return step == Step::Done;
    });
    ASSERT_TRUE(pumpUntil([&] { return rackShows({"amp_tolvikHexan", "convolver"}); }, 60000))
        << "chain " << joined(chainOf(*m_engine));
    chooseHexan.Stop();
    EXPECT_TRUE(chooserSeen);
    EXPECT_EQ(chainOf(*m_engine), (std::vector<std::string>{"amp_tolvikHexan", "convolver"}))
        << "the amp comes with its default cabinet";

    // The sine passes through the amp and its cabinet.
    const std::vector<double> played = listen(probe);
    ASSERT_EQ(played.size(), 2u);
    for (double r : played) {
        std::printf("amp and cabinet: output/input %.2f dB\n", dB(r / input));
        EXPECT_GT(r, input * 1e-2) << "no sound through the amp and its cabinet";
        EXPECT_GT(std::fabs(dB(r / input)), 1.0) << "the sound passed unchanged";
    }

    // The amp's drag handle is pressed and the pointer taken down onto the
    // cabinet: the amp goes below it.
    // The rack may still be rebuilding its panels after the insert.
    qvxModulePanel* amp = nullptr;
    qvxModulePanel* cabinet = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        amp = panelOf("amp_tolvikHexan");
        cabinet = panelOf("convolver");
        return amp && cabinet;
    }));
    const wxPoint grip = amp->ClientToScreen(wxPoint(10, amp->GetSize().y / 2));
    const wxPoint onCabinet = cabinet->ClientToScreen(wxPoint(10, cabinet->GetSize().y / 2));
    m_pointer.moveTo(grip);
    ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == grip; }));
    m_pointer.press();
    ASSERT_TRUE(pumpUntil([&] { return amp->HasCapture(); })) << "the drag did not start";
    for (int step = 1; step <= 8; ++step) {
        m_pointer.moveTo(grip + (onCabinet - grip) * step / 8);
        qvxGuiPump::dispatchFor(60);
    }
    ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == onCabinet; }));
    qvxGuiPump::dispatchFor(200);
    keepScreenshot(m_frame, "rack_drag");
    m_pointer.release();
    ASSERT_TRUE(pumpUntil([&] { return rackShows({"convolver", "amp_tolvikHexan"}); }))
        << "chain " << joined(chainOf(*m_engine));
    EXPECT_EQ(chainOf(*m_engine), (std::vector<std::string>{"convolver", "amp_tolvikHexan"}));
    for (double r : listen(probe))
        EXPECT_GT(r, input * 1e-2) << "no sound through the cabinet and the amp";

    // The amp's right-hand handle is dragged sideways out of the rack: the
    // amp is deleted and the cabinet stays.
    amp = panelOf("amp_tolvikHexan");
    ASSERT_NE(amp, nullptr);
    const wxPoint rightGrip = amp->ClientToScreen(wxPoint(qvxModulePanel::kHandleRight + 15, amp->GetSize().y / 2));
    const wxPoint outside =
        amp->ClientToScreen(wxPoint(amp->GetSize().x + 4 * qvxModulePanel::kDeleteDistance, amp->GetSize().y / 2));
    m_pointer.moveTo(rightGrip);
    ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == rightGrip; }));
    m_pointer.press();
    ASSERT_TRUE(pumpUntil([&] { return amp->HasCapture(); })) << "the drag did not start";
    for (int step = 1; step <= 6; ++step) {
        m_pointer.moveTo(rightGrip + (outside - rightGrip) * step / 6);
        qvxGuiPump::dispatchFor(60);
    }
    ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == outside; }));
    qvxGuiPump::dispatchFor(150);
    m_pointer.release();
    ASSERT_TRUE(pumpUntil([&] { return rackShows({"convolver"}); })) << "chain " << joined(chainOf(*m_engine));
    EXPECT_EQ(chainOf(*m_engine), (std::vector<std::string>{"convolver"}));
    for (double r : listen(probe))
        EXPECT_GT(r, input * 1e-2) << "no sound through the cabinet alone";

    // A rack of five kinds, for the picture.
    for (const char* kind : {"ped_screamer", "pre_tolvikHexan", "power_tolvikHexan", "reverb_3"})
        m_engine->insertModuleLast(m_engine->findModuleCore(kind));
    ASSERT_TRUE(pumpUntil([&] {
        return rackShows({"convolver", "ped_screamer", "pre_tolvikHexan", "power_tolvikHexan", "reverb_3"});
    })) << "chain " << joined(chainOf(*m_engine));
    qvxGuiPump::dispatchFor(300);
    keepScreenshot(m_frame, "rack_five_kinds");
    watchdog.Stop();
    EXPECT_TRUE(unexpected.empty()) << "a dialog opened: " << unexpected.front();
}

// A Plug-in host's PLUG-INS clicked in the rack: the rack plays on through
// the JACK server while the manager scans its folder and while it is open,
// and the plug-in picked there (the recorder, which passes its input
// through) joins the rack and plays.
TEST_F(RackEndToEnd, ThePluginManagerLeavesTheRackPlaying)
{
    qvxJackTest::SineProbe probe;
    ASSERT_TRUE(probe.ok()) << "no JACK server";
    startAudio(probe);
    const std::string folder = m_data.dir.file("plug-ins");
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(QVX_RECORDER_PLUGIN, folder + "/Recorder.so");
    std::ofstream(qvxVstPluginList::pathsFile()) << "[Paths]\r\n0 = " << folder << "\r\n";
    std::remove(qvxVstPluginList::listFile().c_str());

    m_engine->clearPreset(true);
    ASSERT_TRUE(pumpUntil([&] { return rackShows({}); }));
    m_engine->insertModuleLast(m_engine->findModuleCore("vsthost"));
    ASSERT_TRUE(pumpUntil([&] { return rackShows({"vsthost"}); })) << joined(chainOf(*m_engine));
    qvxModulePanel* slot = panelOf("vsthost");
    ASSERT_NE(slot, nullptr);
    wxWindow* load = slot->FindWindow(XRCID("IDS_LOAD"));
    ASSERT_NE(load, nullptr);
    const double input = qvxJackTest::SineProbe::AMPLITUDE / std::sqrt(2.0);
    for (double r : listen(probe))
        EXPECT_NEAR(dB(r / input), 0.0, 0.1) << "the empty host passes the sound as it is";

    enum class Step { ClickLoad, AwaitList, Listening, Pick, Done };
    Step step = Step::ClickLoad;
    std::vector<std::vector<float>> whileOpen;
    std::thread recorder;
    bool recorded = false;
    Stepper drive([&]() -> bool {
        VSTpluginsgui* manager = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* d = dynamic_cast<VSTpluginsgui*>(window); d && d->IsModal())
                manager = d;
        switch (step) {
        case Step::ClickLoad:
            if (m_pointer.clickAt(load->ClientToScreen(wxPoint(load->GetSize().x / 2, load->GetSize().y / 2))))
                step = Step::AwaitList;
            break;
        case Step::AwaitList:
            // The folder is scanned once the manager is up.
            if (manager && manager->m_pRefreshNow->IsEnabled() && manager->m_pPlugins->GetCount() == 1) {
                recorder = std::thread([&] {
                    whileOpen = probe.record(size_t(probe.rate() / 2));
                    recorded = true;
                });
                step = Step::Listening;
            }
            break;
        case Step::Listening:
            if (recorded) {
                recorder.join();
                step = Step::Pick;
            }
            break;
        case Step::Pick:
            if (manager) {
                manager->m_pPlugins->SetSelection(0);
                wxCommandEvent pick(wxEVT_LISTBOX, VSTpluginsgui::ID_PLUGINS);
                pick.SetInt(0);
                pick.SetEventObject(manager->m_pPlugins);
                manager->GetEventHandler()->ProcessEvent(pick);
            }
            step = Step::Done;
            break;
        case Step::Done:
            break;
        }
        return step == Step::Done;
    });
    ASSERT_TRUE(pumpUntil([&] { return step == Step::Done; }, 60000)) << "step " << int(step);
    if (recorder.joinable())
        recorder.join();
    ASSERT_TRUE(pumpUntil([&] {
        std::string name;
        slot = panelOf("vsthost");
        if (slot)
            slot->getParameterData(vsthostIds::kName, name);
        return name == "Recorder";
    }, 20000));
    ASSERT_EQ(whileOpen.size(), 2u);
    for (double r : qvxJackTest::SineProbe::rms(whileOpen))
        EXPECT_NEAR(dB(r / input), 0.0, 0.5) << "the rack is not heard while the manager is open";
    for (double r : listen(probe))
        EXPECT_NEAR(dB(r / input), 0.0, 0.1) << "the recorder passes the sound as it is";
}

// By hand (--gtest_also_run_disabled_tests), a measurement rather than a
// check: programs of the starter bank picked in the chain header's list, as
// the list reports a player's choice, and modules inserted after a program's
// last through the engine's insert, as the rack's own edits reach it, while the probe plays its
// -12 dBFS sine through the rack on the JACK server. For each it prints how
// long the output stays more than 20 dB under the new rack's steady level
// and from when on it keeps within 1 dB of it, in 1 ms windows from the
// step (to a period of the server: the step falls in the period the
// recording counts when it is made). The new racks are steady ones, amps
// and cabinets, whose level a sine settles within the recording.
void RackEndToEnd::printTheHoleOfProgramsPicked()
{
    qvxJackTest::SineProbe probe;
    ASSERT_TRUE(probe.ok()) << "no JACK server: run beside tests/with_jack_dummy";
    startAudio(probe);
    Xi_miscNativeAccess* engine = m_host.getCurrentEngine();
    auto* list = dynamic_cast<qvxDropDown*>(m_frame->FindWindow(XRCID("IDS_DROPDOWN_PROGRAMS")));
    ASSERT_NE(list, nullptr);
    const auto pick = [&](int32_t program) {
        ASSERT_TRUE(list->selectByData(program)) << program;
        wxCommandEvent event(wxEVT_COMMAND_COMBOBOX_SELECTED, list->GetId());
        list->GetParent()->GetEventHandler()->ProcessEvent(event);
    };
    const size_t window = probe.rate() / 1000, before = probe.rate() * 3 / 10, after = probe.rate() * 17 / 10;
    const auto measure = [&](const std::string& what, const std::function<void()>& setUp,
                             const std::function<void()>& step) {
        setUp();
        qvxGuiPump::dispatchFor(1500);
        probe.startRecording(before + after);
        ASSERT_TRUE(pumpUntil([&] { return probe.recordedSoFar() >= before; }, 3000));
        const size_t at = probe.recordedSoFar();
        step();
        ASSERT_TRUE(pumpUntil([&] { return probe.recordedSoFar() >= before + after; }, 5000));
        const std::vector<std::vector<float>> recording = probe.takeRecording();
        ASSERT_FALSE(recording[0].empty());
        std::vector<double> meanSquares;
        for (size_t w = at; w + window <= recording[0].size(); w += window) {
            double sum = 0;
            for (size_t k = w; k < w + window; ++k)
                sum += double(recording[0][k]) * recording[0][k];
            meanSquares.push_back(sum / double(window));
        }
        const qvxProgramHole hole = qvxHoleOf(meanSquares, meanSquares.size() - 500);
        std::printf("%s engine, %s: %d ms more than 20 dB under, within 1 dB from %d ms on (new level %.1f dBFS)\n",
                    precision() ? "64-bit" : "32-bit", what.c_str(), hole.under, hole.within, hole.steadyDb);
        std::fflush(stdout);
    };
    const std::pair<int32_t, int32_t> changes[] = {{1, 2}, {12, 3}, {0, 2}, {9, 3}, {4, 2}, {14, 3}};
    for (int round = 0; round < 2; ++round)
        for (const auto& [from, to] : changes)
            measure("program " + std::to_string(from) + " -> " + std::to_string(to) + " (\"" +
                        engine->getPresetNameIndexed(to) + "\")",
                    [&] { pick(from); }, [&] { pick(to); });
    // An amp inserted where no cabinet is brings its own, which the rack
    // inserts after it as soon as it hears of it.
    const auto noCabinet = [&] {
        pick(2);
        engine->deleteModule(engine->findModuleByName("convolver"));
    };
    for (int round = 0; round < 3; ++round) {
        for (const char* kind : {"eq8", "amp_07"})
            measure(std::string(kind) + " inserted after program 2's last", [&] { pick(2); },
                    [&] { engine->insertModuleLast(engine->findModuleCore(kind)); });
        measure("amp_07 inserted after program 2's amp alone, with its cabinet", noCabinet,
                [&] { engine->insertModuleLast(engine->findModuleCore("amp_07")); });
    }
}

TEST_F(RackEndToEnd, DISABLED_PrintTheHoleOfAProgramPickedInTheHeader)
{
    printTheHoleOfProgramsPicked();
}

namespace {

class RackEndToEnd64 : public RackEndToEnd {
protected:
    int32_t precision() const override { return 1; }
};

}  // namespace

TEST_F(RackEndToEnd64, DISABLED_PrintTheHoleOfAProgramPickedInTheHeader)
{
    printTheHoleOfProgramsPicked();
}
