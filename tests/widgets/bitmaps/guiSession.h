// wxWidgets started on the Xvfb display the window tests run under; a failed
// toolkit check becomes a test failure and the toolkit's own error messages
// go to standard error, never into a box that waits for a click at the end.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>

namespace qvxGuiTest {

inline void assertFailed(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg)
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
        static char name[] = "qvx_gui_test";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wxWidgets could not start (no display?)";
        m_started = true;
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxSetAssertHandler(&assertFailed);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers();
    }
    // Without a display nothing was started, and the skipped tests leave
    // nothing to end.
    void TearDown() override
    {
        if (!m_started)
            return;
        if (wxTheApp)
            wxTheApp->OnExit();
        wxEntryCleanup();
    }

private:
    bool m_started = false;
};

// Runs the event loop for a while, so windows show, timers fire and posted
// events arrive.
inline void pump(int milliseconds)
{
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    }
}

}  // namespace qvxGuiTest
