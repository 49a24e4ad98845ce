// The core's display hooks on a real X server (Xvfb, 1280x1024, under CTest):
// real GTK message dialogs, shown and then answered by pressing their buttons.
#include "engine/core/qvxDisplayMetrics.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "gui/hooks/qvxAssertLogging.h"
#include "gui/hooks/qvxGuiMessageBox.h"
#include "gui/hooks/qvxProgramEnding.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

// GTK is loaded with wxWidgets; its few calls that press a dialog's button
// are looked up at run time (the build has no GTK headers).
struct Gtk {
    void (*dialogResponse)(void*, int) = nullptr;
    void* (*widgetForResponse)(void*, int) = nullptr;
    int (*widgetVisible)(void*) = nullptr;
    void (*objectGet)(void*, const char*, ...) = nullptr;

    bool load()
    {
        dialogResponse = reinterpret_cast<decltype(dialogResponse)>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        widgetForResponse = reinterpret_cast<decltype(widgetForResponse)>(
            dlsym(RTLD_DEFAULT, "gtk_dialog_get_widget_for_response"));
        widgetVisible = reinterpret_cast<decltype(widgetVisible)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
        objectGet = reinterpret_cast<decltype(objectGet)>(dlsym(RTLD_DEFAULT, "g_object_get"));
        return dialogResponse && widgetForResponse && widgetVisible && objectGet;
    }
};
Gtk g_gtk;

// GTK's response ids and message types.
constexpr int GTK_OK = -5, GTK_CANCEL = -6, GTK_YES = -8, GTK_NO = -9;
constexpr int GTK_INFO = 0, GTK_WARNING = 1, GTK_QUESTION = 2, GTK_ERROR = 3;

int gtkResponse(int wxId)
{
    switch (wxId) {
    case wxID_OK: return GTK_OK;
    case wxID_CANCEL: return GTK_CANCEL;
    case wxID_YES: return GTK_YES;
    case wxID_NO: return GTK_NO;
    default: return 0;
    }
}

void assertFailed(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wxWidgets assertion " << cond << " (" << msg << ") in " << func << " at " << file << ":"
                  << line;
}

class GuiSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("GDK_BACKEND", "x11", 0);
        int argc = 1;
        static char name[] = "qvxGuiHooks_test";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wxWidgets could not start (no display?)";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxSetAssertHandler(&assertFailed);   // a failed check would otherwise open its own dialog
        ASSERT_TRUE(g_gtk.load());
    }
    void TearDown() override
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};

const auto* g_session = ::testing::AddGlobalTestEnvironment(new GuiSession);

// Ends a dialog that is still open when it fires, and says so.
class Rescue : public wxTimer {
public:
    void Notify() override
    {
        *outlived = true;
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else
            g_gtk.dialogResponse(dialog->GetHandle(), GTK_CANCEL);
    }
    wxDialog* dialog = nullptr;   // open while the timer runs
    bool* outlived = nullptr;
};

// Sees every modal dialog as it opens and, once GTK shows it, presses the
// button chosen beforehand, as a user would.
class User : public wxModalDialogHook {
public:
    Rescue rescue;                            // ends what the end left open
    int press = wxID_OK;                      // the button to press
    int seen = 0;                             // dialogs opened
    std::string message, caption;             // of the last one
    std::set<int> buttons;                    // its GTK responses
    int messageType = -1;                     // its GTK message type
    bool countedAsShowing = false;            // qvxMessageIsShowing() while it showed
    size_t deepest = 0;                       // most boxes showing at once, nested
    bool endInstead = false;                  // the program ends the boxes instead of a press
    bool endAllInstead = false;               // the program ends every dialog instead of a press
    bool openWhenAnswered = false;            // qvxDialogOpen() once it showed
    bool outlived = false;                    // still there long after the end ended every dialog
    wxWindow* parent = nullptr;               // the window the last one stands over
    std::function<void()> onOpen;             // looks around as the dialog opens
    std::function<void()> beforePress;        // acts once it shows, just before the button is pressed
    wxWindow* parentAtEnd = nullptr;          // the window the last one stood over as it ended

protected:
    void Exit(wxDialog* dialog) override { parentAtEnd = dialog->GetParent(); }

    int Enter(wxDialog* dialog) override
    {
        ++seen;
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        message = box ? box->GetMessage().utf8_string() : std::string();
        caption = dialog->GetTitle().utf8_string();
        parent = dialog->GetParent();
        countedAsShowing = qvxMessageIsShowing();
        deepest = std::max(deepest, qvxMessageBoxesShowing());
        if (onOpen)
            onOpen();
        wxTheApp->CallAfter([this, dialog] { answer(dialog, 0); });
        return wxID_NONE;   // show it for real
    }

private:
    void answer(wxDialog* dialog, int tries)
    {
        void* widget = dialog->GetHandle();
        if ((!widget || !g_gtk.widgetVisible(widget)) && tries < 200) {
            wxMilliSleep(5);
            wxTheApp->CallAfter([this, dialog, tries] { answer(dialog, tries + 1); });
            return;
        }
        ASSERT_NE(widget, nullptr);
        if (endAllInstead) {
            openWhenAnswered = qvxDialogOpen();
            qvxEndDialogs();
            // A dialog the end could not end would hold the test: it is
            // ended by hand later (the test stops the rescue once the
            // dialog has returned), and the test fails.
            rescue.dialog = dialog;
            rescue.outlived = &outlived;
            rescue.StartOnce(5000);
            return;
        }
        buttons.clear();
        for (int response : {GTK_OK, GTK_CANCEL, GTK_YES, GTK_NO})
            if (g_gtk.widgetForResponse(widget, response))
                buttons.insert(response);
        g_gtk.objectGet(widget, "message-type", &messageType, nullptr);
        if (beforePress)
            beforePress();
        if (endInstead)
            qvxEndMessageBoxes();
        else
            g_gtk.dialogResponse(widget, gtkResponse(press));
    }
};

// Runs the GUI thread's events until done() or a few seconds have passed.
bool pumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    return true;
}

// Raises a box on a thread of its own and answers whether it came back
// within a second, without the GUI thread doing anything meanwhile.
bool raisedElsewhere(int32_t flags, const char* text, int32_t* answer)
{
    // Detached, so that a thread stuck in a box fails the test instead of hanging it.
    auto done = std::make_shared<std::promise<int32_t>>();
    std::future<int32_t> result = done->get_future();
    std::thread([done, flags, text] { done->set_value(qvxMessage(flags, "%s", text)); }).detach();
    if (result.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
        return false;
    *answer = result.get();
    return true;
}

class GuiHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvxMessageSetCaption("Corvane Trion");
        qvxInstallGuiHooks();
        user.Register();
    }
    void TearDown() override
    {
        user.Unregister();
        qvxRemoveGuiHooks();
        pumpUntil([] { return !wxTheApp->HasPendingEvents(); });
    }
    User user;
};

TEST_F(GuiHooks, BoxOnTheGuiThreadAnswersTheButtonPressed)
{
    const struct {
        int32_t flags;
        int press;
        int32_t expected;
    } cases[] = {
        {10, wxID_YES, QVX_MSG_YES},
        {10, wxID_NO, QVX_MSG_NO},
        {516, wxID_OK, QVX_MSG_OK},
        {276, wxID_CANCEL, QVX_MSG_CANCEL},
        {276, wxID_OK, QVX_MSG_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        user.press = c.press;
        const int before = user.seen;
        EXPECT_EQ(qvxMessage(c.flags, "Impulse \"%s\" not found (%d)", "cab 4x12.wav", c.flags), c.expected);
        EXPECT_EQ(user.seen, before + 1);
        EXPECT_EQ(user.message, "Impulse \"cab 4x12.wav\" not found (" + std::to_string(c.flags) + ")");
        EXPECT_EQ(user.caption, "Corvane Trion");
        EXPECT_TRUE(user.countedAsShowing);
        EXPECT_FALSE(qvxMessageIsShowing());
    }
}

TEST_F(GuiHooks, FlagsGiveTheButtonsAndIconOnScreen)
{
    const std::set<int> ok{GTK_OK}, okCancel{GTK_OK, GTK_CANCEL}, yesNo{GTK_YES, GTK_NO};
    const struct {
        int32_t flags;
        std::set<int> buttons;
        int messageType;
        int press;
        int32_t expected;
    } cases[] = {
        // What the system asks for.
        {516, ok, GTK_ERROR, wxID_OK, QVX_MSG_OK},
        {4, ok, GTK_INFO, wxID_OK, QVX_MSG_OK},
        {10, yesNo, GTK_INFO, wxID_NO, QVX_MSG_NO},
        {522, yesNo, GTK_ERROR, wxID_YES, QVX_MSG_YES},
        {260, ok, GTK_WARNING, wxID_OK, QVX_MSG_OK},
        {2052, ok, GTK_INFO, wxID_OK, QVX_MSG_OK},
        {276, okCancel, GTK_WARNING, wxID_CANCEL, QVX_MSG_CANCEL},
        {0x404, ok, GTK_QUESTION, wxID_OK, QVX_MSG_OK},
        // Combinations the dialog would refuse still make a box that closes.
        {0, ok, GTK_INFO, wxID_OK, QVX_MSG_OK},
        {QVX_MSG_YES, yesNo, GTK_INFO, wxID_YES, QVX_MSG_YES},
        {QVX_MSG_OK | QVX_MSG_NO, yesNo, GTK_INFO, wxID_NO, QVX_MSG_NO},
        {QVX_MSG_CANCEL, okCancel, GTK_INFO, wxID_CANCEL, QVX_MSG_CANCEL},
        {0x200 | 0x400 | 0x4, ok, GTK_ERROR, wxID_OK, QVX_MSG_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        user.press = c.press;
        EXPECT_EQ(qvxMessage(c.flags, "Flags %d", c.flags), c.expected);
        EXPECT_EQ(user.buttons, c.buttons);
        EXPECT_EQ(user.messageType, c.messageType);
    }
}

// A question whose Yes replaces something stored keeps the focus on No, so
// that Enter keeps what is; without No to fall on the flag changes nothing.
TEST(GuiHooksStyle, NoDefaultPutsTheFocusOnNoWhereThereIsOne)
{
    EXPECT_EQ(qvxMessageDialogStyle(QVX_MSG_YES | QVX_MSG_NO) & wxNO_DEFAULT, 0);
    EXPECT_NE(qvxMessageDialogStyle(QVX_MSG_YES | QVX_MSG_NO | QVX_MSG_NO_DEFAULT) & wxNO_DEFAULT, 0);
    EXPECT_EQ(qvxMessageDialogStyle(QVX_MSG_OK | QVX_MSG_NO_DEFAULT) & wxNO_DEFAULT, 0);
}

TEST_F(GuiHooks, BoxFromAnotherThreadAnswersTheDefaultAndShowsLater)
{
    user.press = wxID_YES;
    int32_t answer = -1;
    ASSERT_TRUE(raisedElsewhere(522, "Audio device lost", &answer)) << "the raising thread waited";
    EXPECT_EQ(answer, QVX_MSG_NO);
    EXPECT_EQ(user.seen, 0);

    ASSERT_TRUE(pumpUntil([&] { return user.seen == 1; }));
    EXPECT_EQ(user.message, "Audio device lost");
    EXPECT_EQ(user.buttons, (std::set<int>{GTK_YES, GTK_NO}));
    EXPECT_EQ(user.messageType, GTK_ERROR);
    EXPECT_TRUE(user.countedAsShowing);
    EXPECT_FALSE(qvxMessageIsShowing());

    ASSERT_TRUE(raisedElsewhere(4, "Bank saved", &answer));
    EXPECT_EQ(answer, QVX_MSG_OK);
    ASSERT_TRUE(pumpUntil([&] { return user.seen == 2; }));
    EXPECT_EQ(user.message, "Bank saved");
}

TEST_F(GuiHooks, BoxInsideANoWaitZoneAnswersTheDefaultAndShowsLater)
{
    user.press = wxID_OK;
    {
        qvxMessageNoWaitZone zone;
        EXPECT_EQ(qvxMessage(276, "Rack rebuilt under the lock"), QVX_MSG_CANCEL);
        EXPECT_EQ(qvxMessage(4, "Second"), QVX_MSG_OK);
        EXPECT_EQ(user.seen, 0);
    }
    ASSERT_TRUE(pumpUntil([&] { return user.seen == 2; }));
    EXPECT_EQ(user.message, "Second");
}

// A box asked where the thread may not wait is posted. Should its turn come
// while the GUI thread still may not wait (a window's own loop run under the
// engine lock), it waits for the end of that instead of being asked, and
// posted, again: each question is shown, and answered, once.
int g_presented = 0;

int32_t countingPresenter(int32_t flags, const char* text, const char* caption, bool mayWait, wxWindow* allergic)
{
    ++g_presented;
    return qvxGuiMessageBox(flags, text, caption, mayWait, allergic);
}

TEST_F(GuiHooks, APostedBoxWhoseTurnComesWhereNobodyMayWaitWaitsAndIsAskedOnce)
{
    g_presented = 0;
    qvxMessageSetPresenter(&countingPresenter);
    user.press = wxID_YES;
    {
        qvxMessageNoWaitZone zone;
        EXPECT_EQ(qvxMessage(522, "The plug-in crashed when it was scanned. Load it anyway?"), QVX_MSG_NO);
        // A loop of its own inside the zone, as a modal window's.
        wxGUIEventLoop loop;
        wxTimer end;
        end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
        end.StartOnce(500);
        // A box that posts itself again from its own turn spins this loop
        // for good, its timer never firing: the test fails instead of hanging.
        auto ended = std::make_shared<std::promise<void>>();
        std::thread([done = ended->get_future()]() mutable {
            if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                std::fprintf(stderr, "FAILED: a loop inside the zone never ended: the posted box kept posting itself\n");
                std::_Exit(1);
            }
        }).detach();
        loop.Run();
        ended->set_value();
        EXPECT_EQ(user.seen, 0) << "a box waited for the player inside the zone";
    }
    ASSERT_TRUE(pumpUntil([&] { return user.seen == 1; }));
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    pumpUntil([&] { return std::chrono::steady_clock::now() > settle; });
    EXPECT_EQ(user.seen, 1);
    EXPECT_EQ(user.message, "The plug-in crashed when it was scanned. Load it anyway?");
    EXPECT_TRUE(user.countedAsShowing);
    EXPECT_EQ(g_presented, 1) << "the posted box was asked again by its own turn";
}

// A missing impulse is reported each time the engine prepares: the player
// sees one box, and boxes posted while one shows come after it, not on top.
TEST_F(GuiHooks, PostedBoxesShowOneAtATimeAndRepeatsAreDropped)
{
    user.press = wxID_OK;
    std::vector<std::string> shown;
    user.onOpen = [&] { shown.push_back(user.message); };
    {
        qvxMessageNoWaitZone zone;
        for (int prepare = 0; prepare < 3; ++prepare)
            qvxMessage(516, "Could not load file %s", "cab.wav");
        qvxMessage(516, "Could not load file %s", "room.wav");
        qvxMessage(4, "Could not load file %s", "cab.wav");   // other buttons: another box
    }
    ASSERT_TRUE(pumpUntil([&] { return user.seen == 3; }));
    pumpUntil([] { return !wxTheApp->HasPendingEvents(); });
    EXPECT_EQ(user.seen, 3);
    EXPECT_EQ(shown, (std::vector<std::string>{"Could not load file cab.wav", "Could not load file room.wav",
                                               "Could not load file cab.wav"}));
    EXPECT_EQ(user.deepest, 1u) << "a posted box opened on top of another";

    // Reported again after the player answered: a new box.
    {
        qvxMessageNoWaitZone zone;
        qvxMessage(516, "Could not load file %s", "cab.wav");
    }
    ASSERT_TRUE(pumpUntil([&] { return user.seen == 4; }));
}

// What the program does when it is told to end: the showing box ends as its
// close box ends it, and no box opens after it, posted or asked.
TEST_F(GuiHooks, EndingTheBoxesClosesTheOneShowingAndOpensNoMore)
{
    user.endInstead = true;
    EXPECT_EQ(qvxMessage(10, "Replace current preset?"), QVX_MSG_CANCEL);
    EXPECT_EQ(user.seen, 1);
    EXPECT_EQ(qvxMessageBoxesShowing(), 0u);

    EXPECT_EQ(qvxMessage(10, "Save the bank?"), QVX_MSG_NO);
    {
        qvxMessageNoWaitZone zone;
        qvxMessage(516, "Could not load file %s", "cab.wav");
    }
    pumpUntil([] { return !wxTheApp->HasPendingEvents(); });
    EXPECT_EQ(user.seen, 1);

    qvxAllowMessageBoxes();
    user.endInstead = false;
    EXPECT_EQ(qvxMessage(4, "Bank saved"), QVX_MSG_OK);
    EXPECT_EQ(user.seen, 2);
}

// The end closes whatever runs a loop of its own: a box of ours, wx's own
// message dialog (made by wx or a library, not through qvxMessage) and a
// modal dialog such as "Audio devices"; each as its close box would, and
// none opens while the program is ending.
TEST_F(GuiHooks, TheEndEndsEveryDialogThatRunsALoopOfItsOwn)
{
    const struct {
        const char* what;
        std::function<int()> show;
        int ended;
    } cases[] = {
        {"a box of ours", [] { return int(qvxMessage(10, "Replace current preset?")); }, QVX_MSG_CANCEL},
        {"wx's own message dialog",
         [] {
             wxMessageDialog dialog(nullptr, "failed to create GtkMessageDialog", "wx", wxOK | wxCANCEL);
             return dialog.ShowModal();
         },
         wxID_CANCEL},
        {"a modal dialog",
         [] {
             wxDialog dialog(nullptr, wxID_ANY, "Audio devices", wxDefaultPosition, wxSize(300, 200));
             return dialog.ShowModal();
         },
         wxID_CANCEL},
    };
    user.endAllInstead = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = user.seen;
        user.outlived = false;
        EXPECT_EQ(c.show(), c.ended);
        user.rescue.Stop();
        EXPECT_EQ(user.seen, before + 1);
        EXPECT_TRUE(user.openWhenAnswered);
        EXPECT_FALSE(user.outlived) << "the end left it open";
        EXPECT_TRUE(qvxProgramIsEnding());
        EXPECT_FALSE(qvxDialogOpen());
        EXPECT_EQ(qvxMessage(10, "Save the bank?"), QVX_MSG_NO);
        EXPECT_EQ(user.seen, before + 1) << "a box opened while the program was ending";
        qvxAllowMessageBoxes();
    }
    pumpUntil([&] { return !wxTheApp->HasPendingEvents(); });
}

// The window a box stands over: the one the player works in or the
// application's, never one on its way out (a dialog just closed) or hidden,
// and none, said explicitly, when there is no such window; the box shows in
// each case.
TEST_F(GuiHooks, ABoxStandsOverALiveTopLevelWindowOrNone)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Corvane Trion");
    auto* panel = new wxPanel(frame);
    const struct {
        const char* what;
        bool frameShown;
        bool closingDialog;   // a dialog over the frame, destroyed just now
        wxWindow* expected;
    } cases[] = {
        {"a hidden frame", false, false, nullptr},
        {"a shown frame", true, false, frame},
        {"right after a dialog closed", true, true, frame},
        {"a dialog closed over a hidden frame", false, true, nullptr},
    };
    user.press = wxID_OK;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame->Show(c.frameShown);
        if (c.frameShown)
            panel->SetFocus();
        if (c.closingDialog) {
            auto* dialog = new wxDialog(frame, wxID_ANY, "MIDI devices");
            dialog->Show();
            new wxPanel(dialog);
            dialog->GetChildren().front()->SetFocus();
            dialog->Destroy();
        }
        EXPECT_EQ(qvxMessageBoxParent(), c.expected);
        const int before = user.seen;
        user.parent = reinterpret_cast<wxWindow*>(1);
        EXPECT_EQ(qvxMessage(4, "Bank saved"), QVX_MSG_OK);
        EXPECT_EQ(user.seen, before + 1);
        EXPECT_EQ(user.parent, c.expected);
        pumpUntil([&] { return !wxTheApp->HasPendingEvents(); });
    }
    frame->Destroy();
    pumpUntil([&] { return wxTopLevelWindows.empty(); });
}

// The splash shows over the frame while the program starts and closes by
// itself while a box may show: a box stands over the frame, never over the
// splash, whatever has the focus; with the frame still hidden it stands alone.
TEST_F(GuiHooks, ABoxNeverStandsOverAWindowThatClosesByItself)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Corvane Trion");
    user.press = wxID_OK;
    for (const bool frameShown : {true, false}) {
        SCOPED_TRACE(frameShown ? "frame shown" : "frame hidden");
        frame->Show(frameShown);
        auto* splash = new wxFrame(frame, wxID_ANY, "Splash", wxDefaultPosition, wxSize(200, 100),
                                   wxNO_BORDER | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR);
        auto* face = new wxPanel(splash);
        splash->Show();
        face->SetFocus();
        pumpUntil([&] { return splash->IsShownOnScreen(); });
        wxWindow* const expected = frameShown ? frame : nullptr;
        EXPECT_EQ(qvxMessageBoxParent(), expected);
        // The splash's time runs out while the box shows.
        user.beforePress = [&] {
            splash->Destroy();
            wxTheApp->ProcessIdle();
        };
        const int before = user.seen;
        EXPECT_EQ(qvxMessage(516, "Could not load file %s", "cab.wav"), QVX_MSG_OK);
        EXPECT_EQ(user.seen, before + 1);
        EXPECT_EQ(user.parent, expected);
        EXPECT_EQ(user.parentAtEnd, expected);
        user.beforePress = nullptr;
    }
    frame->Destroy();
    pumpUntil([&] { return wxTopLevelWindows.empty(); });
}

// Should the window a box stands over still go while it shows, the box
// forgets it: its end must not read a window that is gone.
TEST_F(GuiHooks, ABoxWhoseWindowGoesWhileItShowsEndsWithoutIt)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Corvane Trion");
    frame->Show();
    pumpUntil([&] { return frame->IsShownOnScreen(); });
    user.press = wxID_OK;
    user.beforePress = [&] { delete frame; };
    EXPECT_EQ(qvxMessage(516, "Cannot open the sound card"), QVX_MSG_OK);
    EXPECT_EQ(user.seen, 1);
    EXPECT_EQ(user.parent, frame);
    EXPECT_EQ(user.parentAtEnd, nullptr) << "the box still holds the window that went";
}

// wx's failed checks go to standard error (and the log): wx's own dialog
// would stand in front of a player, Stop and Continue, and hold the end up.
TEST_F(GuiHooks, FailedToolkitChecksAreLoggedAndOpenNoDialog)
{
    qvxInstallAssertLogging();
    ::testing::internal::CaptureStderr();
    wxFAIL_MSG("a check of the toolkit's own");
    const std::string said = ::testing::internal::GetCapturedStderr();
    wxSetAssertHandler(&assertFailed);
    EXPECT_EQ(user.seen, 0);
    EXPECT_NE(said.find("a check of the toolkit's own"), std::string::npos) << said;
    pumpUntil([] { return !wxTheApp->HasPendingEvents(); });
    EXPECT_EQ(user.seen, 0);
}

// A frame that tells when it is really gone.
class Watched : public wxFrame {
public:
    explicit Watched(bool* gone) : wxFrame(nullptr, wxID_ANY, "Splash"), m_gone(gone) { *m_gone = false; }
    ~Watched() override { *m_gone = true; }

private:
    bool* m_gone;
};

TEST_F(GuiHooks, AllergicWindowIsHiddenAndDestroyedBeforeTheBoxShows)
{
    bool gone = false;
    auto* splash = new Watched(&gone);
    splash->Show();
    qvxMessageSetAllergicWindow(splash);
    bool hiddenAtOpen = false;
    user.onOpen = [&] { hiddenAtOpen = gone || (!splash->IsShown() && wxPendingDelete.Member(splash)); };
    EXPECT_EQ(qvxMessage(516, "Cannot open the sound card"), QVX_MSG_OK);
    EXPECT_TRUE(hiddenAtOpen);
    EXPECT_TRUE(pumpUntil([&] { return gone; }));

    // Raised from another thread: the window is left alone there and
    // destroyed on the GUI thread just before the posted box shows.
    splash = new Watched(&gone);
    splash->Show();
    qvxMessageSetAllergicWindow(splash);
    hiddenAtOpen = false;
    int32_t answer = -1;
    ASSERT_TRUE(raisedElsewhere(4, "From a host thread", &answer));
    EXPECT_EQ(answer, QVX_MSG_OK);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(splash->IsShown());
    ASSERT_TRUE(pumpUntil([&] { return user.seen == 2; }));
    EXPECT_TRUE(hiddenAtOpen);
    EXPECT_TRUE(pumpUntil([&] { return gone; }));
}

TEST_F(GuiHooks, AllergicWindowThatIsNoTopLevelWindowIsLeftAlone)
{
    bool gone = false;
    auto* frame = new Watched(&gone);
    auto* panel = new wxPanel(frame);
    frame->Show();
    qvxMessageSetAllergicWindow(panel);
    EXPECT_EQ(qvxMessage(4, "Panel stays"), QVX_MSG_OK);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetChildren().GetCount(), 1u);
    EXPECT_EQ(user.seen, 1);

    // The registration was used up: the next box touches nothing.
    EXPECT_EQ(qvxMessage(4, "Still there"), QVX_MSG_OK);
    EXPECT_TRUE(frame->IsShown());
    frame->Destroy();
    EXPECT_TRUE(pumpUntil([&] { return gone; }));
}

TEST_F(GuiHooks, DisplayMetricsComeFromTheScreen)
{
    const qvxDisplayMetrics here = qvxGetDisplayMetrics();
    EXPECT_EQ(here.screenHeight, 1024);
    EXPECT_GE(here.verticalScrollbar, 0);
    EXPECT_LT(here.verticalScrollbar, 100);

    // Other threads may not ask GTK; they get the screen as the GUI thread saw it.
    const qvxDisplayMetrics there = std::async(std::launch::async, [] { return qvxGetDisplayMetrics(); }).get();
    EXPECT_EQ(there.screenHeight, 1024);
    EXPECT_EQ(there.verticalScrollbar, here.verticalScrollbar);
}

TEST_F(GuiHooks, ShiftIsNotHeld)
{
    EXPECT_FALSE(qvxShiftKeyHeld());
    EXPECT_FALSE(std::async(std::launch::async, [] { return qvxShiftKeyHeld(); }).get());
}

TEST_F(GuiHooks, RemovingTheHooksBringsBackTheBehaviourWithoutADisplay)
{
    // Posted before the display went: it is said on standard error, never shown.
    {
        qvxMessageNoWaitZone zone;
        qvxMessage(516, "Posted as the display goes");
    }
    ::testing::internal::CaptureStderr();
    qvxRemoveGuiHooks();
    pumpUntil([] { return !wxTheApp->HasPendingEvents(); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Posted as the display goes"), std::string::npos) << said;
    EXPECT_EQ(user.seen, 0);

    EXPECT_EQ(qvxMessage(10, "Nobody to ask"), QVX_MSG_NO);
    EXPECT_EQ(qvxMessage(516, "Nobody to ask"), QVX_MSG_OK);
    pumpUntil([] { return !wxTheApp->HasPendingEvents(); });
    EXPECT_EQ(user.seen, 0);
    const qvxDisplayMetrics assumed = qvxGetDisplayMetrics();
    EXPECT_EQ(assumed.screenHeight, 1024);
    EXPECT_EQ(assumed.verticalScrollbar, 0);
    EXPECT_FALSE(qvxShiftKeyHeld());

    qvxInstallGuiHooks();
    user.press = wxID_YES;
    EXPECT_EQ(qvxMessage(10, "Back again"), QVX_MSG_YES);
    EXPECT_EQ(user.seen, 1);
}

}  // namespace
