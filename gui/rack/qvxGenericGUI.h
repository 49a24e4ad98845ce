// The rack: the window in which an engine's whole GUI lives. A panel 750
// pixels wide (a vertical scroll bar at its right edge) and 64 x H pixels
// tall for the engine's module height H. From the top it stacks the chain
// header, one module panel per module of the chain and empty units of 64
// pixels up to the visible height, the first of them carrying the button that
// appends a module. It rebuilds that stack after every change of the chain,
// scrolls it, carries out the chain edits that slots post, inserts a
// convolver when a new module asks for its default cabinet, keeps the stack
// of open modal windows (module panels are disabled while it is not empty),
// shows the skinned message box and accepts dropped files.
//
// Abstract: the main panel creates the window and the scroll bar and
// supplies the chain header and the empty units' pictures.
//
// Threads. Every window call runs on the GUI thread. The engine reaches the
// rack from any thread through the GUI seam: what comes from another thread
// (a rebuild, a freeze, a panel's destruction, a default cabinet) is posted
// and done when the GUI thread's event loop delivers it. What the audio
// thread asks (a panel or the chain header to show its state again, a
// panel's controls to follow its module's switch) is only marked: on the
// module (its refreshGUI) or in an atomic of the rack, never posted, since
// posting allocates and takes the toolkit's locks. The rack's timer finds
// the marks every tick (kMarkTick) and shows them on the GUI thread. Module
// panels reach their modules only under the engine lock (or with the module
// kept for an off-lock call) and not at all once the engine has taken the
// module out of the chain.
#pragma once

#include <wx/dnd.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/qvxGUISink.h"
#include "gui/modulepanel/qvxRackAccess.h"

class qvxBitmap;
class qvxGenericGUI;
class qvxMissingSkinFiles;
class qvxModulePanel;
class wxScrollBar;

// Hands each file dropped on the rack (or on one of its slots) to the rack.
class qvxFileDropTarget : public wxFileDropTarget {
public:
    explicit qvxFileDropTarget(qvxGenericGUI* rack) : m_pRack(rack) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    qvxGenericGUI* m_pRack;   // not owned
};

class qvxGenericGUI : public wxPanel, public qvxGUISink, public qvxRackAccess {
public:
    static constexpr int kRackWidth = 750;
    static constexpr int kUnitHeight = 64;
    // H never exceeds 16, so at most 15 empty units exist.
    static constexpr int kEmptySlots = 16;
    // Milliseconds between two looks for marked panels: what the audio
    // thread marks is shown this late at most, and a knob under automation
    // moves at 25 frames a second.
    static constexpr int kMarkTick = 40;

    // The panel object without its window; the rack is the application's
    // top window (the default parent of dialogs) from here on.
    qvxGenericGUI(Xi_miscNativeAccess* plugin, wxWindow* parent);
    // The engine stops handing the rack out; the slots go with the window.
    ~qvxGenericGUI() override;

    // The subclass's operations.
    // Creates the window and the scroll bar and rebuilds the rack once.
    virtual bool OnCreatePanel() = 0;
    // A file was dropped on the rack.
    virtual bool OnFileDropped(const wxString& path);
    // The chain header at a position; the base has none.
    virtual qvxModulePanel* createChainHeader(const wxPoint& position);

    // OnCreatePanel, then the drop target, then a rebuild posted for the
    // module panels and the timer started that shows marked panels. The
    // engine calls it once.
    bool createPanel();
    // true: rebuilds now (GUI thread); false, or any call off the GUI
    // thread: the rebuild is posted and runs from the GUI thread's loop.
    void refreshModuleConfiguration(bool synchronous) override;
    // Any thread: the rack stops drawing until the next rebuild has run.
    void freezeOnce() override;
    void thawOnce();
    // Sets the content's offset (0: top, negative: scrolled down) and
    // places the scroll bar and the panels.
    void setScrollPosition(int y, bool updateScrollBar, bool movePanels);

    // The modal-window stack: the dialogs open over the rack, in the order
    // they opened; module panels are disabled while any is open. A window
    // that is not on the stack changes nothing.
    void storeModalWindowOnStack(wxWindow* window);
    void removeModalWindowOnStack(wxWindow* window);
    bool hasOpenDialogs();

    // The skinned message box over rack: the style bits and results of the
    // toolkit's message box (buttons 4 Ok, 2 Yes, 8 No, 16 Cancel; icons
    // 0x100, 0x200, 0x400, 0x800). Returns the button pressed, 10 when
    // formatting or showing failed. Where the caller must not wait (off the
    // GUI thread, under the engine lock, no rack window) the box is posted to
    // the GUI thread and the answer that changes nothing comes back at once.
    static int32_t qvxMessage(qvxGenericGUI* rack, int32_t style, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // GUI thread: a box posted by qvxMessage; boxes posted while one is open
    // follow it, one at a time.
    void showPostedBox(int32_t style, const std::string& text);

    // The GUI seam.
    void OnNotify(int32_t) override {}
    int32_t getGUIValue() override { return 0; }
    // now on the GUI thread: at once; otherwise marked for the next tick.
    void reflectChainHeader(bool now) override;
    void postLoadDefaultCabinet(Xi_miscCoreAccess* module, const std::string& cabinet) override;
    // GUI thread, engine lock held: the panel object (its window comes with
    // the next rebuild's set-up); null off the GUI thread.
    qvxPanelHandle createModulePanel(Xi_miscCoreAccess* module, qvxWindowHandle parent, void* extra) override;
    void reflectPresetOnGUI(qvxPanelHandle panel, bool now) override;
    // Engine lock held, any thread: the panel reaches its module no more; it
    // is destroyed at once on the GUI thread, else as soon as that runs.
    void destroyModulePanel(qvxPanelHandle panel) override;
    void destroyMainPanel() override;
    // The panel's address is noted for the next tick in one of a few atomic
    // slots (all full: every panel follows its switches then); the panel is
    // not reached, so the call is as safe on the audio thread as a mark.
    void enableDisableControls(qvxPanelHandle panel) override;

    // GUI thread, once a tick: the panels noted by enableDisableControls
    // follow their switches, every module panel whose module is marked
    // shows its state again, and so does the chain header when it was asked.
    // Answers how many module panels showed their state.
    int showMarkedPanels();
    // GUI thread, a set-up panel: follows its module's switches when
    // switched is true, then shows its state again if its module is marked;
    // answers whether it was marked. For any sink of module panels: the
    // mark is taken the way the panel reaches its module, so a module gone
    // from the chain is not reached.
    static bool showMarkedPanel(qvxModulePanel* panel, bool switched);

    // What slots ask of the rack.
    bool isEmptyUnitImage(const qvxBitmap* image) const override;
    qvxModulePanel* chainHeader() const override { return m_pChainHeader; }
    wxWindow* rackWindow() override { return this; }

    // The module panels as the last rebuild stacked them, chain order.
    const std::vector<qvxModulePanel*>& modulePanels() const { return m_modulePanels; }
    qvxModulePanel* emptyUnit(int index) const
    {
        return index >= 0 && index < kEmptySlots ? m_pEmptyPanels[index] : nullptr;
    }
    int getScrollY() const { return m_scrollY; }
    int getTotalHeight() const { return m_totalHeight; }
    bool isFrozenOnce() const { return m_frozen; }
    // Module height H in rack units as the engine uses it now.
    int units() const;
    // How many window calls reached the rack off the GUI thread (each is
    // logged as a bug and posted or refused, never carried out there).
    static int offGuiThreadCalls();

    Xi_miscNativeAccess* m_pXiPlugin;          // the engine whose chain the rack shows; not owned
    wxWindow* m_pParent;                       // the window OnCreatePanel creates the rack under; not owned
    qvxBitmap* m_pEmptyAbove = nullptr;        // first empty unit's picture; owned by the subclass
    qvxBitmap* m_pEmptyBelow = nullptr;        // the other empty units' picture; owned by the subclass
    qvxModulePanel* m_pChainHeader = nullptr;  // child window; null until the first rebuild
    qvxModulePanel* m_pEmptyPanels[kEmptySlots] = {};   // child windows, index 0 at the top; null where absent
    bool m_frozen = false;                     // drawing frozen by freezeOnce
    wxScrollBar* m_pScrollBar = nullptr;       // child window, made by the subclass
    int32_t m_scrollY = 0;                     // content offset: 0 top, negative scrolled down
    int32_t m_totalHeight = 0;                 // height of everything stacked by the last rebuild
    bool m_hasFilmStripSkin = false;           // "/skins/filmstrip_100.png" exists in the data folder
    std::recursive_mutex m_modalLock;          // guards m_modalWindows
    std::vector<wxWindow*> m_modalWindows;     // the modal-window stack, not owned

protected:
    // The panel of a module kind: the splitter panels for the splitter
    // kinds, else the kind's name plate with its header buttons. Engine lock
    // held, GUI thread.
    virtual qvxModulePanel* makeModulePanel(Xi_miscCoreAccess* module, wxWindow* parent);
    // Off the GUI thread: counts and logs the call and answers false.
    static bool onGuiThread(const char* entry);

private:
    void rebuild();
    void setUpModulePanel(qvxModulePanel* panel);
    void placeEmptyUnits();
    void addInsertButton(qvxModulePanel* unit);
    // Moves every panel after the offset changed by d, in an order that
    // never lays one over another.
    void movePanels(int d);
    void setModulePanelsEnabled(bool enabled);
    // GUI thread: the panel's window goes and the rack forgets it.
    void discardPanel(qvxModulePanel* panel);
    bool isLivePanel(qvxModulePanel* panel) const { return m_livePanels.count(panel) != 0; }

    void OnDeleteModuleByModuleCore(wxCommandEvent& event);
    void OnReplaceModuleByModuleCoreWithId(wxCommandEvent& event);
    void OnInsertModuleAfterByModuleCoreWithId(wxCommandEvent& event);
    void OnInsertModuleBeforeByModuleCoreWithId(wxCommandEvent& event);
    void OnAsyncRefreshModules(wxCommandEvent& event);
    void OnMarkTick(wxTimerEvent&) { showMarkedPanels(); }
    // Ends the collection opened by createPanel: its message is posted.
    void endStartCollection();
    void OnLoadDefaultCabinet(wxCommandEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnPaint(wxPaintEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    // The chain edit of a slot, when its module is still in the chain.
    void chainEdit(wxCommandEvent& event, int edit);

    // Ids of the posted events, made on the GUI thread at construction:
    // other threads post them without asking the resource system.
    const int m_idAsyncRefresh;
    const int m_idLoadDefaultCabinet;
    wxTimer m_markTimer;                           // runs showMarkedPanels every kMarkTick once the window exists
    std::atomic<bool> m_chainHeaderMarked{false};  // reflectChainHeader asked off the GUI thread
    // Panels enableDisableControls noted since the last tick; null where free.
    std::array<std::atomic<qvxModulePanel*>, 8> m_switchedPanels{};
    std::atomic<bool> m_allSwitched{false};        // a panel found no free slot: every panel follows
    std::vector<qvxModulePanel*> m_modulePanels;   // the chain's panels as last stacked
    std::set<qvxModulePanel*> m_livePanels;        // module panels made and not yet destroyed; GUI thread
    bool m_rebuilding = false;                     // inside rebuild: destruction waits for the loop
    std::deque<std::pair<int32_t, std::string>> m_postedBoxes;   // posted boxes not shown yet
    bool m_showingPostedBox = false;               // a posted box is open
    // Open from createPanel until the first posted rebuild has set up the
    // module panels: a start without skin images says so once.
    std::unique_ptr<qvxMissingSkinFiles> m_pStartCollection;

    wxDECLARE_EVENT_TABLE();
};
