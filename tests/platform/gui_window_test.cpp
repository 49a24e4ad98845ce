// A real window on a real X server (Xvfb under CTest): opened, shown, painted
// and closed through wxWidgets on GTK, the way every panel of ours will be.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <cstdlib>

namespace {

class GuiSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("GDK_BACKEND", "x11", 0);
        int argc = 1;
        static char name[] = "gui_window_test";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);   // a GUI application, not the console default
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wxWidgets could not start (no display?)";
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};

const auto* g_session = ::testing::AddGlobalTestEnvironment(new GuiSession);

TEST(GuiWindow, OpensShowsAndCloses)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Corvane Trion", wxDefaultPosition, wxSize(320, 200));
    auto* panel = new wxPanel(frame);
    frame->Show();
    for (int i = 0; i < 20 && !frame->IsShownOnScreen(); ++i)
        wxTheApp->Yield();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_GT(panel->GetClientSize().GetWidth(), 0);

    EXPECT_TRUE(frame->Close(true));
    wxTheApp->Yield();   // lets the pending delete run
}

}  // namespace
