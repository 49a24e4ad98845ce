// CorvaneLive's application and frame in one process, as the program starts
// them: the real OnInit over a data folder of the test's own (no options:
// logging off, as on a first run), the rack panel's size, the menus and
// splash lines, the session log's menu item, closing before audio starts
// and while the splash and the about box show, the last rack written by
// OnExit, and the splash pictures as the X server shows them. Every test
// starts the program afresh over an emptied data folder and ends it.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneLive_All/MyApp.h"
#include "CorvaneLive_All/mainFrame.h"
#include "engine/core/qvxDisplayMetrics.h"
#include "engine/core/qvxGUISink.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "base/message/qvxLog.h"
#include "widgets/splash/qvxSplash.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxGuiPump.h"
#include "tests/support/qvxScreenPixels.h"
#include "tests/support/qvxTestDataFolder.h"
#include "tests/support/qvxTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Deadline of every wait for the toolkit: generous, as a busy machine may
// hold a window test up for seconds; a test that passes never waits it out.
constexpr int kDeadlineMs = 60000;

// The data folder, a folder of its own in the test's folder (whose
// docs/skins the snapshots write to), with the build's skins beside nothing
// else.
qvxTest::TempDir& root()
{
    static qvxTest::TempDir dir;
    return dir;
}

const std::string& dataFolder()
{
    static const std::string path = root().file("CorvaneTrion");
    return path;
}

std::string dataFile(const std::string& name)
{
    return dataFolder() + "/" + name;
}

const fs::path& builtInstallation()
{
    static const fs::path built =
        fs::canonical("/proc/self/exe").parent_path().parent_path() / "share" / "CorvaneTrion";
    return built;
}

// wxWidgets and the display, once for the process; the program itself is
// started by each test.
class LiveSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        fs::create_directories(dataFolder());
        for (const char* shared : {"skins", "impulses", "reverbs", "speakers"})
            fs::create_directory_symlink(builtInstallation() / shared, fs::path(dataFolder()) / shared);
        qvxTest::useRegistry(root(), dataFolder());
        setenv("GDK_BACKEND", "x11", 0);
        int argc = 1;
        static char name[] = "CorvaneLive";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new MyApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxSetAssertHandler(&qvxGuiTest::assertFailed);
    }
    void TearDown() override { wxEntryCleanup(); }
};

const auto* const session = ::testing::AddGlobalTestEnvironment(new LiveSession);

class LiveFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wxTopLevelWindows.empty()) << "a window was left from before";
        // What a run leaves (options, preferences, the last rack, logs,
        // performance figures, credit files) goes: every test is a first run.
        for (const auto& entry : fs::directory_iterator(dataFolder()))
            if (!entry.is_symlink())
                fs::remove_all(entry.path());
        fs::remove_all(root().file("docs"));
    }

    void TearDown() override
    {
        if (m_running) {
            if (mainFrame* frame = g_pMyApp->getFrame())
                frame->Close(true);
            EXPECT_TRUE(qvxGuiPump::closeAllWindows(kDeadlineMs)) << "windows still there after the deadline";
            exitProgram();
        }
        EXPECT_TRUE(qvxGuiPump::closeAllWindows(kDeadlineMs));
        // Logging off again, as the next test expects. A session log, once
        // started, stays the process's log target.
        qvxDisableLogging();
    }

    // MyApp::OnInit as the program calls it; the frame shows nothing yet.
    // Should a busy machine hold a test up past the start delay, the audio
    // and MIDI start must not wait on a device dialog or a message box that
    // nobody answers: none is shown, messages are kept.
    void start()
    {
        ASSERT_TRUE(wxTheApp->CallOnInit());
        m_running = true;
        mainFrame* frame = g_pMyApp->getFrame();
        ASSERT_NE(frame, nullptr);
        frame->getAudio().setDeviceChoice(nullptr);
        frame->getMidi().setDeviceChoice(nullptr);
        qvxTest::Messages::record();
    }

    // What the program does once its event loop has ended.
    int exitProgram()
    {
        m_running = false;
        return wxTheApp->OnExit();
    }

    // Runs the program's main loop as wxEntry does, until the loop ends by
    // itself (the last window went) or the deadline passes; true when it
    // ended by itself.
    static bool runMainLoop(int deadlineMilliseconds)
    {
        bool overdue = false;
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [&overdue](wxTimerEvent&) {
            overdue = true;
            wxTheApp->ExitMainLoop();
        });
        watchdog.StartOnce(deadlineMilliseconds);
        // OnRun as wxEntry calls it: from now on the loop ends with the last
        // window.
        wxTheApp->OnRun();
        watchdog.Stop();
        return !overdue;
    }

    bool m_running = false;
};

std::vector<wxString> menuLabels(wxMenu* menu)
{
    std::vector<wxString> labels;
    for (wxMenuItem* item : menu->GetMenuItems())
        labels.push_back(item->GetItemLabel());
    return labels;
}

bool hasLine(const wxArrayString& lines, const wxString& line)
{
    return lines.Index(line) != wxNOT_FOUND;
}

void sendMenu(wxWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

// Counts the activation changes of a window (and lets them go on).
std::shared_ptr<int> countActivations(wxWindow* w)
{
    auto count = std::make_shared<int>(0);
    w->Bind(wxEVT_ACTIVATE, [count](wxActivateEvent& e) {
        ++*count;
        e.Skip();
    });
    return count;
}

// Where the splash's lines lie over its picture, each with a margin: laid
// out as the splash lays them, bottom up from 5 pixels above the bottom
// edge, right-aligned 10 pixels from the right one, each in the font of its
// codes.
std::vector<wxRect> lineBoxes(const qvxSplash& splash, const wxSize& size)
{
    qvxFontBunch fonts{wxString()};
    wxBitmap canvas(1, 1, 24);
    wxMemoryDC dc(canvas);
    std::vector<wxRect> boxes;
    int y = size.GetHeight() - 5;
    const wxArrayString& lines = splash.getLines();
    for (size_t i = lines.size(); i-- > 0;) {
        int fontSize = 12;
        bool bold = false;
        const wxString bare = qvxSplash::parseCodes(lines[i], &fontSize, &bold);
        if (wxFont* font = fonts.getFont(fontSize, bold))
            dc.SetFont(*font);
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(bare, &w, &h);
        y -= h;
        if (y <= 0)
            break;
        boxes.push_back(wxRect(size.GetWidth() - w - 10, y, w, h).Inflate(3, 3));
    }
    return boxes;
}

// Reads the splash back from the X server until its picture shows (the
// frame line round it and the text lines over it left out), or the deadline
// passes; the mean absolute difference per channel it last read (-1 when it
// read nothing, or the splash went meanwhile).
double screenDifference(const wxWeakRef<qvxSplash>& splash, const wxImage& picture)
{
    const wxRect inside(2, 2, picture.GetWidth() - 4, picture.GetHeight() - 4);
    double difference = -1.0;
    qvxGuiPump::pumpUntil(
        [&] {
            if (!splash) {
                difference = -1.0;
                return true;
            }
            // Laid out anew each time: the start-up steps add lines.
            const std::vector<wxRect> text = lineBoxes(*splash, picture.GetSize());
            const wxRect onScreen(splash->ClientToScreen(wxPoint(0, 0)), splash->GetClientSize());
            difference =
                qvxScreen::largest(qvxScreen::meanDifference(qvxScreen::grab(onScreen), picture, inside, text));
            return difference >= 0.0 && difference < 2.0;
        },
        kDeadlineMs);
    return difference;
}

TEST_F(LiveFrame, RackPanelKeepsTheSizeTheEngineAskedFor)
{
    start();
    mainFrame* frame = g_pMyApp->getFrame();
    const qvxGUISize asked = g_pMyApp->getHost().getModuleHeight();
    EXPECT_EQ(asked.width, 750 + qvxGetDisplayMetrics().verticalScrollbar);
    wxWindow* panel = frame->FindWindow("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetSize(), wxSize(asked.width, asked.height));
    EXPECT_EQ(panel->GetBestSize(), wxSize(asked.width, asked.height));
    EXPECT_EQ(frame->GetClientSize(), wxSize(asked.width, asked.height));
    auto* rack = dynamic_cast<wxWindow*>(g_pMyApp->getHost().getGUIPointer());
    ASSERT_NE(rack, nullptr) << "the engine built its rack";
    EXPECT_EQ(rack->GetParent(), panel);
    EXPECT_EQ(rack->GetSize(), panel->GetSize());
    EXPECT_FALSE(frame->IsShown()) << "the splash shows the frame";
    EXPECT_EQ(frame->GetTitle(), "Tolvik Electronics Corvane Trion");
}

TEST_F(LiveFrame, MenusAndSplashWithLoggingOff)
{
    start();
    mainFrame* frame = g_pMyApp->getFrame();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Help");
    EXPECT_EQ(menuLabels(bar->GetMenu(0)),
              (std::vector<wxString>{"Audio devices", "MIDI devices", "MIDI mapping", "E&xit\tAlt-X"}));
    // No "website" in the options: no entry that would lead nowhere.
    EXPECT_EQ(menuLabels(bar->GetMenu(1)), (std::vector<wxString>{"&About...", "Userguide"}));
    EXPECT_NE(bar->FindItem(wxID_EXIT), nullptr);
    EXPECT_NE(bar->FindItem(wxID_ABOUT), nullptr);

    ASSERT_NE(g_pQvxSplash, nullptr);
    EXPECT_EQ(g_pQvxSplash->GetParent(), frame);
    wxArrayString lines;
    for (const wxString& line : g_pQvxSplash->getLines())
        lines.Add(wxString(line).Trim());
    EXPECT_TRUE(hasLine(lines, "32 bit DSP / x86_64 binary"));
    const wxString version = mainFrame::portAudioVersionLine();
    EXPECT_TRUE(hasLine(lines, version));
    EXPECT_TRUE(version.StartsWith("PortAudio V")) << version;
    EXPECT_TRUE(wxString::FromUTF8(Pa_GetVersionText()).StartsWith(version));
    EXPECT_EQ(version.Find(wxString::Format("%d", Pa_GetVersion())), wxNOT_FOUND) << "the raw version number";
    EXPECT_FALSE(hasLine(lines, "Logging is turned on"));
    bool checked = false;
    for (const wxString& line : lines)
        checked = checked || (line.StartsWith("Systems check ") && line.EndsWith(" ms."));
    EXPECT_TRUE(checked);
}

TEST_F(LiveFrame, AWebSiteAddressOffersItsEntry)
{
    qvxTest::writeFile(dataFile("options.ini"), "[options]\nwebsite = http://127.0.0.1/\n");
    start();
    wxMenuBar* bar = g_pMyApp->getFrame()->GetMenuBar();
    EXPECT_EQ(menuLabels(bar->GetMenu(1)), (std::vector<wxString>{"&About...", "Userguide", "Go to web site"}));
}

// "Go to web site" hands the address to the browser; where none starts,
// the player is told so, the address named.
TEST_F(LiveFrame, GoToWebSiteSaysWhenNoBrowserOpensTheAddress)
{
    static std::vector<wxString> opened;
    static bool browserStarts = true;
    opened.clear();
    mainFrame::setWebLauncher([](const wxString& address) {
        opened.push_back(address);
        return browserStarts;
    });
    qvxTest::writeFile(dataFile("options.ini"), "[options]\nwebsite = http://127.0.0.1/trion\n");
    start();
    wxCommandEvent item(wxEVT_MENU, XRCID("IDS_WEBSITE"));
    qvxTest::Messages::texts().clear();
    for (const bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "a browser starts" : "no browser starts");
        browserStarts = starts;
        qvxTest::Messages::texts().clear();
        g_pMyApp->getFrame()->GetEventHandler()->ProcessEvent(item);
        EXPECT_EQ(opened.back(), "http://127.0.0.1/trion");
        if (starts) {
            EXPECT_TRUE(qvxTest::Messages::texts().empty());
        } else {
            ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
            EXPECT_EQ(qvxTest::Messages::texts()[0],
                      "Could not open the web site:\nhttp://127.0.0.1/trion\n\nNo web browser could be started on "
                      "this system. Install one, or open the address above in one you have.");
        }
    }
    mainFrame::setWebLauncher(nullptr);
}

TEST_F(LiveFrame, LoggingOnAddsSnapshotsAndItsSplashLine)
{
    // As a user turns it on: "log = true" in the options, and the program's
    // session log becomes wx's log target. It starts once per process: a
    // later start in this process finds it and leaves logging as it is.
    qvxTest::writeFile(dataFile("options.ini"), "[options]\nlog = true\n");
    wxLog::EnableLogging(true);
    start();
    mainFrame* frame = g_pMyApp->getFrame();
    EXPECT_TRUE(mainFrame::isLoggingOn());
    wxMenu* file = frame->GetMenuBar()->GetMenu(0);
    EXPECT_EQ(menuLabels(file), (std::vector<wxString>{"Audio devices", "MIDI devices", "MIDI mapping",
                                                       "Save snapshots", "E&xit\tAlt-X"}));
    ASSERT_NE(g_pQvxSplash, nullptr);
    bool said = false;
    for (const wxString& line : g_pQvxSplash->getLines())
        said = said || wxString(line).Trim() == "Logging is turned on";
    EXPECT_TRUE(said);

    // "Save snapshots": the module table, then the two credit files beside
    // the installation folder, an existing one left as the user has it. The
    // table runs every module kind through 2 x 102400 samples, seconds of
    // work on a busy machine.
    const std::string docs = root().file("docs/skins");
    fs::create_directories(docs);
    qvxTest::writeFile(docs + "/copyrights.txt", "the user's own");
    qvxTest::Messages::record();   // a module's complaint would show no box here
    sendMenu(frame, XRCID("IDS_SAVE_SNAPSHOTS"));
    EXPECT_TRUE(fs::exists(dataFile("performance.ini")));
    EXPECT_EQ(qvxTest::readFile(docs + "/credits.txt"), g_pMyApp->getHost().getThanksCredits());
    EXPECT_EQ(qvxTest::readFile(docs + "/copyrights.txt"), "the user's own");
    for (const std::string& text : qvxTest::Messages::texts())
        ADD_FAILURE() << "message while every kind was measured: " << text;
}

TEST_F(LiveFrame, ClosedBeforeAudioStarts)
{
    // No event has been handled yet, so the start timer cannot have fired.
    start();
    mainFrame* frame = g_pMyApp->getFrame();
    ASSERT_TRUE(frame->startTimerPending());
    EXPECT_FALSE(frame->getAudio().isPrepared());

    frame->Close(true);
    EXPECT_EQ(g_pQvxSplash, nullptr) << "the splash goes with the frame";
    ASSERT_TRUE(qvxGuiPump::pumpUntil([] { return g_pMyApp->getFrame() == nullptr && wxTopLevelWindows.empty(); },
                                      kDeadlineMs));

    uint8_t* chunk = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(g_pMyApp->getHost().getCurrentEngine()->getPreset(&chunk, &length));
    const std::string expected(reinterpret_cast<char*>(chunk), size_t(length));
    delete[] chunk;
    EXPECT_EQ(exitProgram(), 0);
    EXPECT_EQ(qvxTest::readFile(dataFile("live_preset.dat")), expected);
    EXPECT_EQ(g_pMyApp->getHost().getCurrentEngine(), nullptr);
    for (const auto& entry : fs::directory_iterator(dataFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// The user opens the about box while the start-up splash still shows, then
// ends the program: by File > Exit, or by SIGTERM (which wx hands to the
// main loop). Both splashes go with the frame at once, and the main loop
// ends by itself, as the program's does.
class LiveFrameEnding : public LiveFrame {
protected:
    void endWhileTheSplashAndTheAboutBoxShow(bool bySignal)
    {
        start();
        mainFrame* frame = g_pMyApp->getFrame();
        const wxWeakRef<qvxSplash> startup(g_pQvxSplash);
        ASSERT_TRUE(startup);
        sendMenu(frame, wxID_ABOUT);
        const wxWeakRef<qvxSplash> about(g_pQvxSplash);
        ASSERT_TRUE(about);
        ASSERT_NE(about.get(), startup.get());
        EXPECT_EQ(about->GetParent(), frame);
        const auto changes = countActivations(startup);
        const auto aboutChanges = countActivations(about);

        if (bySignal) {
            std::raise(SIGTERM);
        } else {
            sendMenu(frame, wxID_EXIT);
            EXPECT_FALSE(startup && startup->IsShown());
            EXPECT_FALSE(about && about->IsShown());
            EXPECT_EQ(g_pQvxSplash, nullptr);
            // Nothing is left to take the focus to and fro while the frame
            // waits for idle time to be destroyed: hiding moves the focus a
            // few times (and a busy X server may deliver the changes of the
            // last raises late), windows that pass it between them do so
            // thousands of times a second.
            qvxGuiPump::dispatchFor(500, false);
            EXPECT_LE(*changes + *aboutChanges, 20);
        }
        EXPECT_TRUE(runMainLoop(kDeadlineMs)) << "the main loop was still running after the deadline";
        EXPECT_EQ(g_pMyApp->getFrame(), nullptr);
        EXPECT_TRUE(wxTopLevelWindows.empty());
        EXPECT_EQ(exitProgram(), 0);
        EXPECT_TRUE(fs::exists(dataFile("live_preset.dat")));
    }
};

TEST_F(LiveFrameEnding, ByExitWhileTheSplashAndTheAboutBoxShow)
{
    endWhileTheSplashAndTheAboutBoxShow(false);
}

TEST_F(LiveFrameEnding, BySigtermWhileTheSplashAndTheAboutBoxShow)
{
    endWhileTheSplashAndTheAboutBoxShow(true);
}

TEST_F(LiveFrame, TheSplashAndTheAboutBoxShowThePicture)
{
    start();   // adds the image handlers
    const std::string path = (builtInstallation() / "skins/splash.jpg").string();
    const wxImage picture(path, wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(picture.IsOk()) << path;
    mainFrame* frame = g_pMyApp->getFrame();
    const wxWeakRef<qvxSplash> startup(g_pQvxSplash);
    ASSERT_TRUE(startup);
    ASSERT_EQ(startup->GetClientSize(), picture.GetSize());
    const size_t startupLines = startup->getLines().size();
    const double startupDifference = screenDifference(startup, picture);
    std::printf("start-up splash on the screen: mean absolute difference %.3f per channel (%zu lines)\n",
                startupDifference, startupLines);
    EXPECT_GE(startupDifference, 0.0);
    EXPECT_LT(startupDifference, 2.0);

    // The splash shows the frame after 2 s and stays over it until 6 s.
    ASSERT_TRUE(qvxGuiPump::pumpUntil([frame] { return frame->IsShown(); }, kDeadlineMs));
    const double overFrameDifference = screenDifference(startup, picture);
    std::printf("start-up splash over the frame: mean absolute difference %.3f per channel\n", overFrameDifference);
    EXPECT_GE(overFrameDifference, 0.0);
    EXPECT_LT(overFrameDifference, 2.0);

    // A click closes it (and shows the frame); then Help > About.
    ASSERT_TRUE(startup) << "the start-up splash closed by its delay meanwhile";
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    startup->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([frame] { return frame->IsShown() && wxTopLevelWindows.size() == 1; },
                                      kDeadlineMs));
    sendMenu(frame, wxID_ABOUT);
    const wxWeakRef<qvxSplash> about(g_pQvxSplash);
    ASSERT_TRUE(about);
    ASSERT_EQ(about->GetClientSize(), picture.GetSize());
    const size_t aboutLines = about->getLines().size();
    const double aboutDifference = screenDifference(about, picture);
    std::printf("about box on the screen: mean absolute difference %.3f per channel (%zu lines)\n",
                aboutDifference, aboutLines);
    EXPECT_GE(aboutDifference, 0.0);
    EXPECT_LT(aboutDifference, 2.0);
}

}  // namespace

TEST_F(LiveFrame, UserguideOpensTheBuiltGuideFromTheDataFolder)
{
    static std::vector<wxString> opened;
    opened.clear();
    mainFrame::setGuideLauncher([](const wxString& path) {
        opened.push_back(path);
        return true;
    });
    start();
    mainFrame* frame = g_pMyApp->getFrame();
    wxCommandEvent item(wxEVT_MENU, XRCID("IDS_USERGUIDE"));
    // No guide in the data folder: nothing is opened.
    frame->GetEventHandler()->ProcessEvent(item);
    EXPECT_TRUE(opened.empty());
    // The guide the build made, in the data folder: the launcher gets its path.
    ASSERT_TRUE(fs::exists(builtInstallation() / "userguide.pdf")) << "the build makes the guide";
    fs::copy_file(builtInstallation() / "userguide.pdf", dataFile("userguide.pdf"));
    qvxTest::Messages::texts().clear();
    frame->GetEventHandler()->ProcessEvent(item);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], wxString::FromUTF8(dataFile("userguide.pdf")));
    EXPECT_TRUE(qvxTest::Messages::texts().empty());
    // No program opens it: the box names the file by its whole path.
    mainFrame::setGuideLauncher([](const wxString&) { return false; });
    frame->GetEventHandler()->ProcessEvent(item);
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_EQ(qvxTest::Messages::texts()[0], "Could not open the help file:\n" + dataFile("userguide.pdf") +
                                                 "\n\nNo program on this system opens PDF files. Install a PDF "
                                                 "reader, or open the file above with one you have.");
    mainFrame::setGuideLauncher(nullptr);
}
