// Running the toolkit's events in a window test without ever being held by
// them: events are dispatched one at a time and the clock is read between
// any two, so a stream of events that never ends (two windows taking the
// focus from each other, say) costs the test its deadline, not the run.
// GUI thread only; wxWidgets must have been started.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/time.h>
#include <wx/toplevel.h>

#include <functional>
#include <memory>

namespace qvxGuiPump {

// Dispatches toolkit events for at most the milliseconds given. With idle
// true, idle time (where closed windows are deleted) comes after every few
// events as well; with idle false it never does, as in a program whose
// event queue never runs dry.
inline void dispatchFor(int milliseconds, bool idle = true)
{
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxGUIEventLoop> own;
    std::unique_ptr<wxEventLoopActivator> activator;
    if (!active) {
        own = std::make_unique<wxGUIEventLoop>();
        activator = std::make_unique<wxEventLoopActivator>(own.get());
        active = own.get();
    }
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end) {
        for (int k = 0; k < 16 && active->Pending() && wxGetLocalTimeMillis() < end; ++k)
            active->Dispatch();
        wxTheApp->ProcessPendingEvents();
        if (idle)
            wxTheApp->ProcessIdle();
        if (!active->Pending())
            wxMilliSleep(2);
    }
}

// Dispatches events until done() holds or the deadline passes; true when it
// held. done() is asked between rounds of events, never inside one; idle as
// for dispatchFor.
inline bool pumpUntil(const std::function<bool()>& done, int deadlineMilliseconds, bool idle = true)
{
    const wxLongLong end = wxGetLocalTimeMillis() + deadlineMilliseconds;
    while (!done()) {
        if (wxGetLocalTimeMillis() >= end)
            return false;
        dispatchFor(10, idle);
    }
    return true;
}

// Closes every top-level window that is left and waits until they are all
// deleted; true when they went before the deadline.
inline bool closeAllWindows(int deadlineMilliseconds)
{
    for (wxWindow* window : wxTopLevelWindows)
        if (!window->IsBeingDeleted())
            window->Destroy();
    return pumpUntil([] { return wxTopLevelWindows.empty(); }, deadlineMilliseconds);
}

}  // namespace qvxGuiPump
