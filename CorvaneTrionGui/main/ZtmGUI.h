// The product's main panel: the rack that the engine builds as its GUI in
// the standalone program's frame or in a host's editor window. It prepares
// the skin's resources (the toolkit's standard XRC handlers, the image
// handlers and the skinned controls' handlers, once per process, and the
// skin's resource file), loads the two pictures of the empty units, creates
// the rack's window with its scroll bar and supplies the chain header. All
// layout, scrolling and chain editing is the rack's.
//
// GUI thread only, except what the rack takes from any thread (see
// qvxGenericGUI).
#pragma once

#include "gui/rack/qvxGenericGUI.h"

#include <string>
#include <vector>

class ZtmGUI : public qvxGenericGUI {
public:
    // Makes every engine's createGUI build a ZtmGUI under the window it is
    // given. The programs call it once at start-up, before their first
    // createGUI; it replaces any maker installed before. It also makes the
    // skinned file selector the one every file choice opens.
    static void installMaker();
    // Registers the XRC handlers the skin needs, once per process; the main
    // panel calls it, and so may anything that loads skin resources before.
    static void registerXmlHandlers();

    ZtmGUI(Xi_miscNativeAccess* plugin, wxWindow* parent);
    // Detaches the empty units from their pictures before it deletes them.
    ~ZtmGUI() override;

    // Creates the window at the size the engine asks for, the scroll bar
    // beside the slots, and stacks the rack. False when the toolkit could
    // not create the window.
    bool OnCreatePanel() override;
    void OnRefreshGUI() override;
    bool OnFileDropped(const wxString& path) override;
    qvxModulePanel* createChainHeader(const wxPoint& position) override;
    // The about box: the splash picture with the engine's lines, over parent;
    // it never shows a parent and closes after a minute or on a click.
    void showAbout(qvxWindowHandle parent, const std::string& image, const std::vector<std::string>& lines) override;
    // The module's circuit as the tweak dialog's board, over its panel.
    void runTweakDialog(qvxPanelHandle panel) override;
    // The "MIDI map" dialog over parent (the main panel when null); the
    // engine runs it and deletes it.
    qvxMidiLearner* createMidiMapDialog(qvxWindowHandle parent) override;
    // The snapshot command: the module's panel, made in a window of its own
    // outside the rack, writes its documentation and goes again.
    void writeModuleDocumentation(Xi_miscCoreAccess* module, int32_t category) override;
    // The chain header's program lists and CPU read-out. Any thread.
    void refreshPresetList() override;
    void showCpuLoad(float percent) override;

protected:
    // The kind's own panel from the panel registry, else the rack's.
    qvxModulePanel* makeModulePanel(Xi_miscCoreAccess* module, wxWindow* parent) override;

private:
    static qvxGUISink* makeMainPanel(Xi_miscNativeAccess* engine, qvxWindowHandle parent);
    void loadResources();
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnScroll(wxScrollEvent& event);

    wxDECLARE_EVENT_TABLE();
};
