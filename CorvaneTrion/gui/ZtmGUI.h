// The product's main panel: the window that the engine builds as its GUI in
// the standalone program's frame or in a host's editor window. It is the
// empty rack for now: a panel 750 pixels wide with a vertical scroll bar at
// its right edge, 64 x H pixels tall for the engine's module height H, that
// shows H empty rack units. Module panels, the chain header and the skin's
// resources come with the rack itself, which will take this panel's place
// behind the same GUI seam.
//
// GUI thread only, except refreshModuleConfiguration(false), which posts.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "primitives/qvxAudioPlugin/qvxGUISink.h"

class qvxBitmap;
class wxDC;
class wxScrollBar;

class ZtmGUI : public wxPanel, public qvxGUISink {
public:
    // Width of the rack without its scroll bar, and the height of a rack unit.
    static constexpr int kRackWidth = 750;
    static constexpr int kUnitHeight = 64;

    // Makes every engine's createGUI build a ZtmGUI under the window it is
    // given. The programs call it once at start-up, before their first
    // createGUI; it replaces any maker installed before.
    static void installMaker();

    // Builds the panel object without its window; the panel is the
    // application's top window (the default parent of dialogs) from here on.
    ZtmGUI(Xi_miscNativeAccess* plugin, wxWindow* parent);
    // Tells the engine it has no GUI any more and clears the application's
    // top window, so the next createGUI builds a new panel.
    ~ZtmGUI() override;

    // Creates the window under the parent at the size the engine asks for,
    // with its scroll bar, and lays out the rack. False when the toolkit
    // could not create the window.
    bool createPanel();

    // The GUI seam.
    void refreshModuleConfiguration(bool synchronous) override;
    void OnRefreshGUI() override;
    void OnNotify(int32_t) override {}
    int32_t getGUIValue() override { return 0; }
    void reflectChainHeader(bool) override {}
    void postLoadDefaultCabinet(Xi_miscCoreAccess*, const std::string&) override {}
    // No module has a panel yet: null tells the engine that none can be made,
    // and it runs the module without one.
    qvxModulePanel* createModulePanel(Xi_miscCoreAccess*, wxWindow*, void*) override { return nullptr; }
    void reflectPresetOnGUI(qvxModulePanel*, bool) override {}
    void destroyModulePanel(qvxModulePanel*) override {}
    void destroyMainPanel() override;
    // The about box: the splash picture with the engine's lines, over parent;
    // it never shows a parent and closes after a minute or on a click.
    void showAbout(wxWindow* parent, const std::string& image, const std::vector<std::string>& lines) override;

    // The dialogs open over the rack, in the order they opened. A dialog
    // registers itself while it is shown; the plug-in editor keeps the panel
    // alive while any is open. A window that is not registered is ignored.
    void storeModalWindowOnStack(wxWindow* window);
    void removeModalWindowOnStack(wxWindow* window);
    bool hasOpenDialogs();

    // Paints the rack into dc: black, then the first unit's image on top and
    // the other units' image below it; a unit whose image is missing stays
    // black.
    void paintRack(wxDC& dc);

private:
    static qvxGUISink* makeMainPanel(Xi_miscNativeAccess* engine, wxWindow* parent);
    bool OnCreatePanel();
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnPaint(wxPaintEvent& event);
    // paintRack covers every pixel, so the toolkit never erases first.
    void OnEraseBackground(wxEraseEvent&) {}

    Xi_miscNativeAccess* m_pXiPlugin;          // the engine that made the panel, not owned
    wxWindow* m_pParent;                       // the window that holds the panel, not owned
    std::unique_ptr<qvxBitmap> m_pEmptyAbove;  // first empty unit's image; null without a data folder
    std::unique_ptr<qvxBitmap> m_pEmptyBelow;  // the other units' image; likewise
    wxScrollBar* m_pScrollBar = nullptr;       // child window; null until the window exists
    int32_t m_units = 0;                       // module height H in rack units
    std::recursive_mutex m_modalLock;          // guards m_modalWindows
    std::vector<wxWindow*> m_modalWindows;     // open dialogs, not owned

    wxDECLARE_EVENT_TABLE();
};
