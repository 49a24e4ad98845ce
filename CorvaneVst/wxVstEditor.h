// The effect's editor: the rack the engine builds, inside the X11 window the
// host hands over (or inside a child window of it placed at the offset the
// RTAS shell sent). Only on wx's thread and only where the GUI application
// runs; the effect checks both before it calls in.
//
// Hosts are not always orderly, so: an open while open closes first; a close
// while a dialog of the rack is open ends the dialogs and still takes the
// rack down (a rack left alive would be reused under a window the host is
// about to destroy); and every X call that touches the host's window is made
// with X errors trapped, since the host may have destroyed it already.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/weakref.h>
#include <wx/window.h>

#include "platform/vst2/qvxVst2Abi.h"

class Xi_miscNativeAccess;
class qvxVSTWrapper;
class wxNativeContainerWindow;

class wxVstEditor {
public:
    wxVstEditor(qvxVSTWrapper* effect, Xi_miscNativeAccess* engine);
    ~wxVstEditor();
    wxVstEditor(const wxVstEditor&) = delete;
    wxVstEditor& operator=(const wxVstEditor&) = delete;

    // The rack's size from the engine, asked every time; the offset is not in it.
    bool getRect(ERect** rect);
    // window: the host's X11 Window. False for none.
    bool open(void* window);
    void close();
    // Runs what the toolkit has waiting, without blocking, unless a loop of
    // the default GLib context is running already (the host's or a dialog's).
    void idle();

    bool isOpen() const { return m_systemWindow != 0; }
    // wx deleted the window the rack lived in: the host destroyed its own.
    void containerGone();

private:
    void logHost();
    // The rack's windows leave the host's window for the root window, so
    // that whatever comes next never touches the host's windows.
    void detach();
    void deleteDoomed();

    qvxVSTWrapper* m_pEffect;
    unsigned long m_systemWindow = 0;       // the host's window while open
    Xi_miscNativeAccess* m_pEngine;         // the effect's engine when the editor was made
    ERect m_rect{0, 0, 10, 10};
    wxNativeContainerWindow* m_pWxWindow = nullptr;  // wraps the window the rack lives in, while open
    unsigned long m_offsetWindow = 0;       // our child window at the offset, when one was made
    std::vector<wxWeakRef<wxWindow>> m_doomed;   // racks closed under a dispatch, left for idle time
};
