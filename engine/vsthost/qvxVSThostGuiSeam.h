// How the VST host reaches windows. The host object lives below the GUI:
// the GUI layer installs a maker at start-up that opens the plug-in's editor
// window, runs the plug-in manager and posts work to the GUI thread. With no
// maker installed no window ever opens and loading a plug-in by its id takes
// the path that has no parent window.
#pragma once

#include "base/core/qvxGuiHandle.h"

#include <functional>
#include <string>

class qvxVSThost;

// The open editor window, as the host object holds it.
class qvxVSThostEditorWindow {
public:
    virtual ~qvxVSThostEditorWindow() = default;
    // GUI thread: closes the plug-in's editor and has the window deleted later.
    virtual bool destroyWindow() = 0;
    // Any thread: closes the plug-in's editor and lets go of plug-in and
    // host, leaving the window itself to destroyWindow on the GUI thread.
    virtual void detach() = 0;
};

class qvxVSThostGuiMaker {
public:
    virtual ~qvxVSThostGuiMaker() = default;
    // Whether the calling thread is the GUI thread.
    virtual bool isGuiThread() = 0;
    // Any thread: runs work on the GUI thread later.
    virtual void post(std::function<void()> work) = 0;
    // The rack slot as a parent window.
    virtual qvxWindowHandle windowOf(qvxPanelHandle panel) = 0;
    // GUI thread: the editor window of the host's plug-in; the window enters
    // itself into the host's editor pointer.
    virtual void openEditor(qvxWindowHandle parent, qvxVSThost* host) = 0;
    // GUI thread: the plug-in manager, modal; the path the user picked or "".
    // autoScan is the flag behind "Always refresh on open".
    virtual std::string runManager(qvxWindowHandle parent, bool* autoScan) = 0;
};

// Installs the maker (null: none). Not owned.
void qvxSetVSThostGuiMaker(qvxVSThostGuiMaker* maker);
qvxVSThostGuiMaker* qvxVSThostGui();
