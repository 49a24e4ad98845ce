// The seam between the engine and the rack GUI. Everything the engine and
// its modules ask of the rack (rebuild it, refresh panels, create and destroy
// module panels, pass a request to the GUI thread) goes through this one
// interface, so the engine and every module build and run with no display.
// The rack's main panel implements it; tests implement it to record what was
// asked. Windows and module panels reach the engine as opaque handles
// (qvxGuiHandle.h): it only holds them and passes them back.
#pragma once

#include "base/core/qvxGuiHandle.h"

#include <cstdint>
#include <string>
#include <vector>

class qvxMidiLearner;
class Xi_miscCoreAccess;
class Xi_miscNativeAccess;

class qvxGUISink {
public:
    virtual ~qvxGUISink() = default;

    // Rebuilds the rack from the engine's chain. Any thread: false posts the
    // rebuild to the GUI thread and returns; true rebuilds at once (GUI thread).
    virtual void refreshModuleConfiguration(bool synchronous) = 0;
    // Any thread: the rack stops drawing until its next rebuild (a program
    // is about to replace every module).
    virtual void freezeOnce() {}
    // GUI thread, engine lock held: refreshes the whole main panel.
    virtual void OnRefreshGUI() = 0;
    // The main panel's hook for a value the engine passes on; no meaning yet.
    virtual void OnNotify(int32_t value) = 0;
    // The main panel's value field (0 when built, never changed).
    virtual int32_t getGUIValue() = 0;
    // Any thread: the chain header shows the engine's levels again. true on
    // the GUI thread shows them at once; otherwise the update waits for the
    // GUI's next tick, asked for without allocation or lock (the audio
    // thread's mapped MIDI asks).
    virtual void reflectChainHeader(bool now) = 0;
    // Any thread, posted: a newly created module asks for its default
    // cabinet to be inserted after it and loaded.
    virtual void postLoadDefaultCabinet(Xi_miscCoreAccess* module, const std::string& cabinet) = 0;

    // GUI thread, engine lock held: the panel of one module, a child of
    // parent; null when none can be made. The panel belongs to its parent.
    virtual qvxPanelHandle createModulePanel(Xi_miscCoreAccess* module, qvxWindowHandle parent, void* extra) = 0;
    // The panel shows its module's state again; false posts. Not for the
    // audio thread, which marks the module instead (its refreshGUI).
    virtual void reflectPresetOnGUI(qvxPanelHandle panel, bool now) = 0;
    // GUI thread, engine lock held: the panel is destroyed at once.
    virtual void destroyModulePanel(qvxPanelHandle panel) = 0;

    // GUI thread, engine lock held: the main panel deletes itself; the
    // engine forgets the pointer afterwards.
    virtual void destroyMainPanel() = 0;

    // The product engine's dialogs and refreshes; a rack that lacks one keeps
    // the default, which shows nothing.
    // GUI thread, no engine lock: a new "MIDI map" dialog over parent, or
    // null. The engine runs it and deletes it.
    virtual qvxMidiLearner* createMidiMapDialog(qvxWindowHandle) { return nullptr; }
    // GUI thread, no engine lock: runs the "Module Tweak GUI" dialog of the
    // panel's module until the user closes it.
    virtual void runTweakDialog(qvxPanelHandle) {}
    // GUI thread, no engine lock: the about box, the splash image (a path)
    // with the lines under it; it closes by its own rules.
    virtual void showAbout(qvxWindowHandle, const std::string&, const std::vector<std::string>&) {}
    // Any thread: the chain header refills its program list; posted.
    virtual void refreshPresetList() {}
    // Any thread, the engine lock held: the panel enables or disables its
    // controls after its module's switch changed. The caller marks the
    // module too (refreshGUI); the GUI's next tick does both, and the call
    // itself neither allocates nor locks nor reaches the panel.
    virtual void enableDisableControls(qvxPanelHandle) {}
    // GUI thread: the standalone program's CPU load in percent (-1: no
    // stream); the rack shows nothing of it.
    virtual void showCpuLoad(float) {}
    // GUI thread, no engine lock: the panel of a module made for the purpose
    // (outside the rack) writes its documentation under the kind's category.
    virtual void writeModuleDocumentation(Xi_miscCoreAccess*, int32_t) {}
};

// How the product engine makes its main panel: the GUI layer installs the
// maker at start-up; with none installed an engine has no GUI.
using qvxMainPanelMaker = qvxGUISink* (*)(Xi_miscNativeAccess* engine, qvxWindowHandle parent);
void qvxSetMainPanelMaker(qvxMainPanelMaker maker);
// The installed maker's main panel, or null.
qvxGUISink* qvxMakeMainPanel(Xi_miscNativeAccess* engine, qvxWindowHandle parent);
