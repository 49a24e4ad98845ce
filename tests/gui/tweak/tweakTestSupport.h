// Running a modal page or dialog from a test: a script of steps that a timer
// plays inside the modal loop, one step per tick, each step retried until it
// says it is done; the last one ends the dialog. A script that has not ended
// it by the deadline ends it and fails the test.
#pragma once

#include "tests/widgets/bitmaps/guiSession.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

namespace qvxTweakTest {

using Step = std::function<bool()>;

class ModalScript : public wxTimer {
public:
    ModalScript(wxDialog& dialog, std::vector<Step> steps, int deadlineMs)
        : m_dialog(dialog), m_steps(std::move(steps)), m_end(wxGetLocalTimeMillis() + deadlineMs)
    {
        Start(20);
    }
    ~ModalScript() override { Stop(); }
    void Notify() override
    {
        if (m_busy || !m_dialog.IsModal())
            return;
        m_busy = true;
        if (wxGetLocalTimeMillis() > m_end) {
            ADD_FAILURE() << "the script did not end the dialog in time (step " << m_next << ")";
            m_dialog.EndModal(-1);
        } else if (m_next < m_steps.size() && m_steps[m_next]()) {
            ++m_next;
        }
        m_busy = false;
    }

private:
    wxDialog& m_dialog;
    std::vector<Step> m_steps;
    wxLongLong m_end;
    size_t m_next = 0;
    bool m_busy = false;
};

inline int runModal(wxDialog& dialog, std::vector<Step> steps, int deadlineMs = 30000)
{
    ModalScript script(dialog, std::move(steps), deadlineMs);
    return dialog.ShowModal();
}

// Runs the event loop until cond holds or the deadline passes.
inline bool pumpUntil(const std::function<bool()>& cond, int milliseconds = 20000)
{
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (!cond()) {
        if (wxGetLocalTimeMillis() > end)
            return cond();
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    }
    return true;
}

// A click on a button as its handler sees it.
inline void pressButton(wxWindow* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// A step that runs once and is done.
inline Step once(std::function<void()> f)
{
    return [f] {
        f();
        return true;
    };
}

// The pointer to the middle of a window and a left click, through the X
// server: true once the events are sent.
inline Step clickWith(wxUIActionSimulator& sim, std::function<wxWindow*()> target)
{
    return [&sim, target] {
        wxWindow* w = target();
        if (!w || !w->IsShownOnScreen())
            return false;
        const wxRect r = w->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        sim.MouseClick();
        return true;
    };
}

}  // namespace qvxTweakTest
