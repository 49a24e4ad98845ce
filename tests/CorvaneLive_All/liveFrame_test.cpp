// CorvaneLive's application and frame in one process, as the program starts
// them: the real OnInit over a data folder of the test's own (logging off, as
// on a first run), the rack panel's size, the menus and splash lines, a close
// before audio starts, and the last rack written by OnExit.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneLive_All/MyApp.h"
#include "CorvaneLive_All/mainFrame.h"
#include "primitives/qvxAudioPlugin/qvxGUISink.h"
#include "primitives/qvxAudioPlugin/qvxDisplayMetrics.h"
#include "primitives/qvxSplash/qvxSplash.h"
#include "tests/primitives/qvxBitmap/guiSession.h"
#include "tests/support/qvxTestDataFolder.h"
#include "tests/support/qvxTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The data folder, a folder of its own in the test's folder (whose
// docs/skins the snapshots write to): the build's skins beside nothing else,
// so no options (logging off) and no preferences or last rack (a first run).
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

class LiveSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        const fs::path built = fs::canonical("/proc/self/exe").parent_path().parent_path() / "CorvaneTrion";
        fs::create_directories(dataFolder());
        for (const char* shared : {"skins", "impulses", "reverbs", "speakers"})
            fs::create_directory_symlink(built / shared, fs::path(dataFolder()) / shared);
        qvxTest::useRegistry(root(), dataFolder());
        setenv("GDK_BACKEND", "x11", 0);
        int argc = 1;
        static char name[] = "CorvaneLive";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new MyApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxSetAssertHandler(&qvxGuiTest::assertFailed);
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override { wxEntryCleanup(); }
};

const auto* const session = ::testing::AddGlobalTestEnvironment(new LiveSession);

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

TEST(LiveFrame, RackPanelKeepsTheSizeTheEngineAskedFor)
{
    mainFrame* frame = g_pMyApp->getFrame();
    ASSERT_NE(frame, nullptr);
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

TEST(LiveFrame, MenusAndSplashWithLoggingOff)
{
    mainFrame* frame = g_pMyApp->getFrame();
    ASSERT_NE(frame, nullptr);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Help");
    EXPECT_EQ(menuLabels(bar->GetMenu(0)),
              (std::vector<wxString>{"Audio devices", "MIDI devices", "MIDI mapping", "E&xit\tAlt-X"}));
    EXPECT_EQ(menuLabels(bar->GetMenu(1)), (std::vector<wxString>{"&About...", "Userguide", "Go to web site"}));
    EXPECT_NE(bar->FindItem(wxID_EXIT), nullptr);
    EXPECT_NE(bar->FindItem(wxID_ABOUT), nullptr);

    ASSERT_NE(g_pQvxSplash, nullptr);
    wxArrayString lines;
    for (const wxString& line : g_pQvxSplash->getLines())
        lines.Add(wxString(line).Trim());
    EXPECT_TRUE(hasLine(lines, "32 bit DSP / x86_64 binary"));
    EXPECT_TRUE(hasLine(lines, wxString::Format("Portaudio version: %d", Pa_GetVersion())));
    EXPECT_FALSE(hasLine(lines, "Logging is turned on"));
    bool checked = false;
    for (const wxString& line : lines)
        checked = checked || (line.StartsWith("Systems check ") && line.EndsWith(" ms."));
    EXPECT_TRUE(checked);
}

TEST(LiveFrame, LoggingOnAddsSnapshotsAndItsSplashLine)
{
    wxLog::EnableLogging(true);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    auto* frame = new mainFrame("logging");
    wxMenu* file = frame->GetMenuBar()->GetMenu(0);
    EXPECT_EQ(menuLabels(file), (std::vector<wxString>{"Audio devices", "MIDI devices", "MIDI mapping",
                                                       "Save snapshots", "E&xit\tAlt-X"}));
    ASSERT_NE(g_pQvxSplash, nullptr);
    bool said = false;
    for (const wxString& line : g_pQvxSplash->getLines())
        said = said || wxString(line).Trim() == "Logging is turned on";
    EXPECT_TRUE(said);
    // "Save snapshots": the module table, then the two credit files beside
    // the installation folder, an existing one left as the user has it.
    const std::string docs = root().file("docs/skins");
    fs::create_directories(docs);
    qvxTest::writeFile(docs + "/copyrights.txt", "the user's own");
    qvxTest::Messages::record();   // a module's complaint would show no box here
    wxCommandEvent snapshots(wxEVT_MENU, XRCID("IDS_SAVE_SNAPSHOTS"));
    snapshots.SetEventObject(frame);
    frame->ProcessWindowEvent(snapshots);
    EXPECT_TRUE(fs::exists(dataFile("performance.ini")));
    EXPECT_EQ(qvxTest::readFile(docs + "/credits.txt"), g_pMyApp->getHost().getThanksCredits());
    EXPECT_EQ(qvxTest::readFile(docs + "/copyrights.txt"), "the user's own");
    for (const std::string& text : qvxTest::Messages::texts())
        ADD_FAILURE() << "message while every kind was measured: " << text;

    // Its start timer goes with the close; the window with the next pump.
    frame->Close(true);
    delete wxLog::SetActiveTarget(nullptr);
    wxLog::EnableLogging(false);
    EXPECT_EQ(g_pMyApp->getFrame()->GetTitle(), "Tolvik Electronics Corvane Trion");
}

TEST(LiveFrame, ClosedBeforeAudioStarts)
{
    // No event has been handled yet, so the start timer cannot have fired.
    mainFrame* frame = g_pMyApp->getFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->startTimerPending());
    EXPECT_FALSE(frame->getAudio().isPrepared());

    frame->Close(true);
    qvxGuiTest::pump(200);
    EXPECT_EQ(g_pMyApp->getFrame(), nullptr);

    // What the program does once the event loop has ended.
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(g_pMyApp->getHost().getCurrentEngine()->getPreset(&chunk, &length));
    const std::string expected(reinterpret_cast<char*>(chunk), size_t(length));
    delete[] chunk;
    EXPECT_EQ(wxTheApp->OnExit(), 0);
    EXPECT_EQ(qvxTest::readFile(dataFile("live_preset.dat")), expected);
    EXPECT_EQ(g_pMyApp->getHost().getCurrentEngine(), nullptr);
    for (const auto& entry : fs::directory_iterator(dataFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
