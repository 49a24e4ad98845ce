#include "gui/rack/qvxGenericGUI.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "widgets/controls/qvxControl.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMissingSkinFiles.h"
#include "base/message/qvxMessage.h"
#include "gui/rack/qvxNamePlatePanel.h"
#include "gui/rack/utl_splitter_gui.h"
#include "base/message/qvxLog.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/scrolbar.h>
#include <wx/thread.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

namespace {

std::atomic<int> g_offGuiThreadCalls{0};

// The chain edits a slot posts, as chainEdit tells them apart.
enum Edit { kDelete, kReplace, kInsertAfter, kInsertBefore };

// The insert button's skin image set.
constexpr int kInsertButtonType = 192;

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(qvxGenericGUI, wxPanel)
    EVT_MENU(XRCID("IDS_DELETE_MODULE_BY_MODULECORE"), qvxGenericGUI::OnDeleteModuleByModuleCore)
    EVT_MENU(XRCID("IDS_REPLACE_MODULE_BY_MODULECORE_WITH_ID"), qvxGenericGUI::OnReplaceModuleByModuleCoreWithId)
    EVT_MENU(XRCID("IDS_INSERT_MODULE_AFTER_BY_MODULECORE_WITH_ID"), qvxGenericGUI::OnInsertModuleAfterByModuleCoreWithId)
    EVT_MENU(XRCID("IDS_INSERT_MODULE_BEFORE_BY_MODULECORE_WITH_ID"), qvxGenericGUI::OnInsertModuleBeforeByModuleCoreWithId)
    EVT_MENU(XRCID("IDS_ASYNC_REFRESH_MODULES"), qvxGenericGUI::OnAsyncRefreshModules)
    EVT_MENU(XRCID("IDS_LOAD_DEFAULT_CABINET"), qvxGenericGUI::OnLoadDefaultCabinet)
    EVT_ERASE_BACKGROUND(qvxGenericGUI::OnEraseBackground)
    EVT_PAINT(qvxGenericGUI::OnPaint)
    EVT_MOUSEWHEEL(qvxGenericGUI::OnMouseWheel)
wxEND_EVENT_TABLE()
// clang-format on

bool qvxFileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    for (const wxString& path : files)
        m_pRack->OnFileDropped(path);
    return true;
}

qvxGenericGUI::qvxGenericGUI(Xi_miscNativeAccess* plugin, wxWindow* parent)
    : m_pXiPlugin(plugin),
      m_pParent(parent),
      m_idAsyncRefresh(XRCID("IDS_ASYNC_REFRESH_MODULES")),
      m_idLoadDefaultCabinet(XRCID("IDS_LOAD_DEFAULT_CABINET")),
      m_markTimer(this, wxWindow::NewControlId())
{
    Bind(wxEVT_TIMER, &qvxGenericGUI::OnMarkTick, this, m_markTimer.GetId());
    if (wxTheApp)
        wxTheApp->SetTopWindow(this);
    const std::string folder = qvxDataFolder();
    m_hasFilmStripSkin = !folder.empty() && wxFileExists(wxString::FromUTF8(folder + "/skins/filmstrip_100.png"));
}

qvxGenericGUI::~qvxGenericGUI()
{
    m_markTimer.Stop();
    if (wxTheApp && wxTheApp->GetTopWindow() == this)
        wxTheApp->SetTopWindow(nullptr);
    // The engine may have let go of this rack already and built a new one
    // (an editor closed under a dialog): that one it keeps.
    if (m_pXiPlugin && m_pXiPlugin->getGUIPointer() == static_cast<qvxGUISink*>(this))
        m_pXiPlugin->forgetGUI();
    // The slots go while the rack they refer to is still whole.
    m_livePanels.clear();
    m_modulePanels.clear();
    DestroyChildren();
    endStartCollection();
}

bool qvxGenericGUI::onGuiThread(const char* entry)
{
    if (wxIsMainThread())
        return true;
    ++g_offGuiThreadCalls;
    QVX_LOG(QVX_LOG_BUG, "%s was called off the GUI thread; the window is left alone", entry);
    return false;
}

int qvxGenericGUI::offGuiThreadCalls()
{
    return g_offGuiThreadCalls.load();
}

int qvxGenericGUI::units() const
{
    return m_pXiPlugin ? std::clamp(m_pXiPlugin->getModuleHeightInUse(), 0, kEmptySlots) : 0;
}

bool qvxGenericGUI::OnFileDropped(const wxString&)
{
    return true;
}

qvxModulePanel* qvxGenericGUI::createChainHeader(const wxPoint&)
{
    return nullptr;
}

bool qvxGenericGUI::createPanel()
{
    m_pStartCollection = std::make_unique<qvxMissingSkinFiles>();
    const bool created = OnCreatePanel();
    if (created && GetHandle()) {
        SetDropTarget(new qvxFileDropTarget(this));
        m_markTimer.Start(kMarkTick);
        // The engine learns of its GUI only when this returns, and its
        // modules make their panels only for a GUI it knows: they come with
        // a rebuild from the event loop, outside the engine's lock.
        refreshModuleConfiguration(false);
    } else {
        endStartCollection();
    }
    return created;
}

void qvxGenericGUI::endStartCollection()
{
    if (!m_pStartCollection)
        return;
    qvxMessageNoWaitZone post;
    m_pStartCollection.reset();
}

// ---------------------------------------------------------------- rebuild

void qvxGenericGUI::refreshModuleConfiguration(bool synchronous)
{
    const bool gui = wxIsMainThread();
    if (synchronous && gui) {
        rebuild();
        return;
    }
    if (synchronous)
        onGuiThread("refreshModuleConfiguration(true)");
    QVX_LOG(QVX_LOG_STATUS, "refreshModuleConfiguration called asyncronously, posting event");
    // Off the GUI thread the freeze is the posted rebuild's first step.
    if (gui)
        freezeOnce();
    wxQueueEvent(this, new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, m_idAsyncRefresh));
}

void qvxGenericGUI::OnAsyncRefreshModules(wxCommandEvent&)
{
    freezeOnce();
    rebuild();
    thawOnce();
    if (!m_rebuilding)
        endStartCollection();
}

void qvxGenericGUI::freezeOnce()
{
    if (!wxIsMainThread()) {
        CallAfter([this] { freezeOnce(); });
        return;
    }
    if (!m_frozen && GetHandle()) {
        Freeze();
        m_frozen = true;
    }
}

void qvxGenericGUI::thawOnce()
{
    if (!onGuiThread("thawOnce"))
        return;
    if (m_frozen) {
        Thaw();
        m_frozen = false;
    }
}

void qvxGenericGUI::rebuild()
{
    QVX_LOG(QVX_LOG_STATUS, "refreshModuleConfiguration called syncronously, proceeding");
    if (!GetHandle())
        return;
    if (m_rebuilding) {
        // A rebuild asked for from inside one runs after it.
        wxQueueEvent(this, new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, m_idAsyncRefresh));
        return;
    }
    m_rebuilding = true;
    wxBusyCursor busy;
    // A slot that cannot load its face says so after the rebuild: no dialog
    // runs an event loop while the panels are half placed.
    qvxMessageNoWaitZone noWait;
    // However many skin images are missing, a rebuild names them in one.
    qvxMissingSkinFiles missing;

    m_totalHeight = 0;
    if (!m_pChainHeader)
        m_pChainHeader = createChainHeader(wxPoint(0, m_scrollY));
    if (m_pChainHeader) {
        QVX_LOG(QVX_LOG_VERBOSE, "Setting up chainheader panel");
        m_pChainHeader->setUpPanel();
        m_pChainHeader->moveTo(m_scrollY + m_totalHeight);
        m_totalHeight += m_pChainHeader->GetSize().GetHeight();
    }

    // One picture of the chain: another thread's edit lands before or after
    // it, and asks for its own rebuild. Panel objects are made here; their
    // windows come with the set-up, outside the lock.
    std::vector<qvxModulePanel*> panels;
    {
        qvxEngineLock lock(m_pXiPlugin);
        const int32_t count = m_pXiPlugin->getModuleCount();
        QVX_LOG(QVX_LOG_VERBOSE, "Apparently there are %d modules. Setting up panels", count);
        for (int32_t m = 0; m < count; ++m)
            panels.push_back(qvxPanelOf(m_pXiPlugin->getGUI(m, qvxWindowHandleOf(this), nullptr)));
    }
    std::vector<qvxModulePanel*> previous;
    previous.swap(m_modulePanels);
    for (size_t m = 0; m < panels.size(); ++m) {
        QVX_LOG(QVX_LOG_VERBOSE, "Setting up panel %d", int(m));
        qvxModulePanel* panel = panels[m];
        if (!panel)
            continue;
        setUpModulePanel(panel);
        panel->moveTo(m_scrollY + m_totalHeight);
        m_totalHeight += panel->GetSize().GetHeight();
        m_modulePanels.push_back(panel);
    }
    // A panel whose module left the chain waits, hidden, for its destruction.
    for (qvxModulePanel* panel : previous) {
        const bool stacked = std::find(m_modulePanels.begin(), m_modulePanels.end(), panel) != m_modulePanels.end();
        if (isLivePanel(panel) && !stacked)
            panel->Hide();
    }

    placeEmptyUnits();

    Show();
    const int visible = kUnitHeight * units();
    if (m_scrollY < 0 && m_scrollY + m_totalHeight < visible) {
        setScrollPosition(0, true, true);
    } else {
        Refresh(false);
        Update();
        setScrollPosition(m_scrollY, true, true);
    }
    m_rebuilding = false;
}

void qvxGenericGUI::setUpModulePanel(qvxModulePanel* panel)
{
    panel->setUpPanel();
    if (!panel->IsShown())
        panel->Show();
    // A module inserted while a dialog is open starts disabled like the rest.
    std::lock_guard<std::recursive_mutex> lock(m_modalLock);
    if (!m_modalWindows.empty() && panel->IsThisEnabled())
        panel->Enable(false);
}

void qvxGenericGUI::placeEmptyUnits()
{
    QVX_LOG(QVX_LOG_VERBOSE, "Setting up empty panels");
    const int H = units();
    // Slots beyond H - 2 go too: the module height may have shrunk.
    for (int i = 0; i < kEmptySlots; ++i) {
        const bool needed = i <= H - 2 && (i == 0 || kUnitHeight * H > m_totalHeight);
        qvxModulePanel*& unit = m_pEmptyPanels[i];
        if (!needed) {
            if (unit) {
                unit->m_pRackBackground = nullptr;
                unit->Destroy();
                unit = nullptr;
            }
            continue;
        }
        if (!unit)
            unit = new qvxModulePanel(this, nullptr, m_pXiPlugin, wxPoint(0, m_scrollY + m_totalHeight));
        unit->setUpPanel();
        // A unit without its picture is black, as the rack is.
        unit->SetBackgroundColour(GetBackgroundColour());
        unit->m_pRackBackground = i == 0 ? m_pEmptyAbove : m_pEmptyBelow;
        if (i == 0)
            addInsertButton(unit);
        unit->moveTo(m_scrollY + m_totalHeight);
        m_totalHeight += unit->GetSize().GetHeight();
    }
}

void qvxGenericGUI::addInsertButton(qvxModulePanel* unit)
{
    // One button, however often the rack is rebuilt.
    const int id = XRCID("IDS_INSERT_MODULE_LAST");
    for (wxWindow* child : unit->GetChildren())
        if (child->GetId() == id)
            return;
    auto* button = new qvxPushButton(unit, id, wxPoint(800, 0), wxDefaultSize, 0, wxDefaultValidator, "control");
    button->setBitmapPath("skins");
    button->prepareBitmaps();
    button->setType(kInsertButtonType);
    const wxSize best = button->GetBestSize();
    // Centred on the unit's picture; on the unit itself when it has none.
    const bool picture = m_pEmptyAbove && m_pEmptyAbove->isUsable() && m_pEmptyAbove->getWidth() > 0;
    const int w = picture ? m_pEmptyAbove->getWidth() : unit->GetSize().GetWidth();
    const int h = picture ? m_pEmptyAbove->getHeight() : unit->GetSize().GetHeight();
    button->SetSize(wxRect(wxPoint(w / 2 - best.GetWidth() / 2, h / 2 - best.GetHeight() / 2), best));
    button->setToolTip("Click to insert an additional module here.", false);
    button->m_ppBackgroundSource = &m_pEmptyAbove;
    button->refresh(false);
    button->m_sticky = false;
    button->m_hoveringSquare = true;
}

bool qvxGenericGUI::isEmptyUnitImage(const qvxBitmap* image) const
{
    return image && (image == m_pEmptyAbove || image == m_pEmptyBelow);
}

// ---------------------------------------------------------------- scrolling

void qvxGenericGUI::setScrollPosition(int y, bool updateScrollBar, bool moveThem)
{
    if (!onGuiThread("setScrollPosition"))
        return;
    const int d = y - m_scrollY;
    m_scrollY = y;
    const int visible = kUnitHeight * units();
    if (updateScrollBar && m_pScrollBar) {
        if (m_totalHeight > visible) {
            m_pScrollBar->SetScrollbar(-m_scrollY, visible, m_totalHeight, 1, true);
        } else {
            m_pScrollBar->Enable(true);
            m_pScrollBar->SetScrollbar(0, 0, 100, 1, true);
        }
        m_pScrollBar->Enable(visible < m_totalHeight);
    }
    if (moveThem && d != 0)
        movePanels(d);
    Refresh(true);
    Update();
}

void qvxGenericGUI::movePanels(int d)
{
    auto height = [](wxWindow* w) { return w->GetSize().GetHeight(); };
    if (d < 0) {
        // The content moves up: the top panel first.
        int y = m_scrollY;
        auto place = [&](qvxModulePanel* p) {
            p->moveTo(y);
            y += height(p);
        };
        if (m_pChainHeader)
            place(m_pChainHeader);
        for (qvxModulePanel* p : m_modulePanels)
            place(p);
        for (qvxModulePanel* unit : m_pEmptyPanels)
            if (unit)
                place(unit);
        return;
    }
    // The content moves down: the bottom panel first.
    int bottom = m_scrollY + m_totalHeight;
    auto place = [&](qvxModulePanel* p) {
        bottom -= height(p);
        p->moveTo(bottom);
    };
    for (int i = kEmptySlots - 1; i >= 0; --i)
        if (m_pEmptyPanels[i])
            place(m_pEmptyPanels[i]);
    for (auto p = m_modulePanels.rbegin(); p != m_modulePanels.rend(); ++p)
        place(*p);
    if (m_pChainHeader)
        place(m_pChainHeader);
}

void qvxGenericGUI::OnMouseWheel(wxMouseEvent& event)
{
    QVX_LOG(QVX_LOG_STATUS, "Scroll wheel event in qvxGenericGUI");
    int y = m_scrollY + (event.GetWheelRotation() > 0 ? kUnitHeight : -kUnitHeight);
    // Never above the top, never past the point where the content's end
    // meets the rack's bottom; content that fits does not move.
    y = std::min(y, 0);
    y = std::max(y, std::min(0, kUnitHeight * units() - m_totalHeight));
    setScrollPosition(y, true, true);
}

void qvxGenericGUI::OnPaint(wxPaintEvent&)
{
    // What no slot and no scroll bar covers is black.
    wxPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
}

// ---------------------------------------------------------------- chain edits

void qvxGenericGUI::chainEdit(wxCommandEvent& event, int edit)
{
    auto* module = static_cast<Xi_miscCoreAccess*>(event.GetClientData());
    if (!module || !m_pXiPlugin)
        return;
    // A new module is built and prepared while the rack plays; the engine
    // takes the lock only to join or part it, between its fades, and drops
    // the edit if the module it names has left the chain by then.
    switch (edit) {
    case kInsertAfter:
        m_pXiPlugin->insertModuleAfter(module, event.GetInt());
        break;
    case kInsertBefore:
        m_pXiPlugin->insertModuleBefore(module, event.GetInt());
        break;
    case kDelete:
        m_pXiPlugin->deleteModule(module);
        break;
    case kReplace:
        m_pXiPlugin->replaceModule(module, event.GetInt());
        break;
    default:
        break;
    }
}

void qvxGenericGUI::OnDeleteModuleByModuleCore(wxCommandEvent& event)
{
    chainEdit(event, kDelete);
}

void qvxGenericGUI::OnReplaceModuleByModuleCoreWithId(wxCommandEvent& event)
{
    chainEdit(event, kReplace);
}

void qvxGenericGUI::OnInsertModuleAfterByModuleCoreWithId(wxCommandEvent& event)
{
    chainEdit(event, kInsertAfter);
}

void qvxGenericGUI::OnInsertModuleBeforeByModuleCoreWithId(wxCommandEvent& event)
{
    chainEdit(event, kInsertBefore);
}

void qvxGenericGUI::postLoadDefaultCabinet(Xi_miscCoreAccess* module, const std::string& cabinet)
{
    auto* request = new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, m_idLoadDefaultCabinet);
    request->SetString(wxString::FromUTF8(cabinet));
    request->SetClientData(module);
    wxQueueEvent(this, request);
}

void qvxGenericGUI::OnLoadDefaultCabinet(wxCommandEvent& event)
{
    auto* module = static_cast<Xi_miscCoreAccess*>(event.GetClientData());
    const std::string path = event.GetString().utf8_string();
    if (!module || !m_pXiPlugin)
        return;
    {
        // A look at the chain, no more: the rack plays on while the cabinet
        // is made.
        qvxEngineLock lock(m_pXiPlugin);
        // The module may have gone since it asked.
        if (m_pXiPlugin->getModuleIndex(module) < 0)
            return;
        if (m_pXiPlugin->findModuleByName("convolver") || m_pXiPlugin->findModuleByName("speaker_01"))
            return;
    }
    const int32_t kind = m_pXiPlugin->findModuleCore("convolver");
    if (kind == -1) {
        QVX_LOG(QVX_LOG_BUG, "Don't we have RIR in stock?");
        return;
    }
    // The cabinet reads its impulse before it joins the rack: the rack
    // fades out and in once, for the cabinet as it will sound, and no block
    // waits for the file or goes silent while it is read.
    m_pXiPlugin->insertConfiguredModuleAfter(module, kind, [&path](Xi_miscCoreAccess* cabinet) {
        QVX_LOG(QVX_LOG_STATUS, "We have a new RIR module");
        cabinet->loadDefaultCabinet(path);
    });
    qvxEngineLock lock(m_pXiPlugin);
    if (!m_pXiPlugin->findModuleByName("convolver"))
        QVX_LOG(QVX_LOG_BUG, "Could not create RIR module to load default cab into.");
}

// ---------------------------------------------------------------- module panels

qvxPanelHandle qvxGenericGUI::createModulePanel(Xi_miscCoreAccess* module, qvxWindowHandle parent, void*)
{
    if (!module || !onGuiThread("createModulePanel"))
        return nullptr;
    qvxModulePanel* panel = makeModulePanel(module, parent ? qvxWindowOf(parent) : this);
    if (panel)
        m_livePanels.insert(panel);
    return qvxPanelHandleOf(panel);
}

qvxModulePanel* qvxGenericGUI::makeModulePanel(Xi_miscCoreAccess* module, wxWindow* parent)
{
    const wxPoint position(0, m_scrollY + m_totalHeight);
    switch (module->getSplitterRole()) {
    case QVX_SPLITTER_A:
        return new utl_splitter_a_gui(parent, module, m_pXiPlugin, position);
    case QVX_SPLITTER_B: {
        auto* panel = new utl_splitter_a_gui(parent, module, m_pXiPlugin, position);
        panel->setChainB();
        return panel;
    }
    case QVX_SPLITTER_MERGE:
        return new utl_splitter_merge_gui(parent, module, m_pXiPlugin, position);
    default:
        return new qvxNamePlatePanel(parent, module, m_pXiPlugin, position, module->getModuleName());
    }
}

void qvxGenericGUI::reflectPresetOnGUI(qvxPanelHandle handle, bool now)
{
    qvxModulePanel* panel = qvxPanelOf(handle);
    if (!panel)
        return;
    if (now && wxIsMainThread() && isLivePanel(panel)) {
        if (panel->m_setUp)
            panel->reflectPresetOnGUI(true);
        return;
    }
    // The panel may be gone when the GUI thread comes to it.
    CallAfter([this, panel] {
        if (isLivePanel(panel) && panel->m_setUp && !panel->isModuleGone())
            panel->reflectPresetOnGUI(true);
    });
}

void qvxGenericGUI::enableDisableControls(qvxPanelHandle handle)
{
    qvxModulePanel* panel = qvxPanelOf(handle);
    if (!panel)
        return;
    for (std::atomic<qvxModulePanel*>& slot : m_switchedPanels) {
        qvxModulePanel* held = nullptr;
        if (slot.compare_exchange_strong(held, panel) || held == panel)
            return;
    }
    m_allSwitched.store(true);
}

void qvxGenericGUI::reflectChainHeader(bool now)
{
    if (now && wxIsMainThread()) {
        if (m_pChainHeader && m_pChainHeader->m_setUp)
            m_pChainHeader->reflectPresetOnGUI(true);
        return;
    }
    m_chainHeaderMarked.store(true);
}

bool qvxGenericGUI::showMarkedPanel(qvxModulePanel* panel, bool switched)
{
    if (!panel || !panel->m_setUp || panel->isModuleGone())
        return false;
    if (switched)
        panel->OnEnableDisable();
    // Taken as the panel's setters reach the module: the module stays whole
    // while its mark is read, and a module gone from the chain is not read.
    bool marked = false;
    panel->callModule([&marked](Xi_miscCoreAccess* module) { marked = module->takeGUIMark(); });
    if (marked)
        panel->reflectPresetOnGUI(true);
    return marked;
}

int qvxGenericGUI::showMarkedPanels()
{
    if (!onGuiThread("showMarkedPanels") || m_rebuilding)
        return 0;
    const bool all = m_allSwitched.exchange(false);
    std::array<qvxModulePanel*, std::tuple_size_v<decltype(m_switchedPanels)>> switched{};
    for (size_t k = 0; k < switched.size(); ++k)
        switched[k] = m_switchedPanels[k].exchange(nullptr);
    int shown = 0;
    // By index and the list read afresh each time: showing runs no event
    // loop, but nothing here counts on it.
    for (size_t k = 0; k < m_modulePanels.size(); ++k) {
        qvxModulePanel* panel = m_modulePanels[k];
        if (!isLivePanel(panel))
            continue;
        const bool follows = all || std::find(switched.begin(), switched.end(), panel) != switched.end();
        if (showMarkedPanel(panel, follows))
            ++shown;
    }
    if (m_chainHeaderMarked.exchange(false) && m_pChainHeader && m_pChainHeader->m_setUp)
        m_pChainHeader->reflectPresetOnGUI(true);
    return shown;
}

void qvxGenericGUI::destroyModulePanel(qvxPanelHandle handle)
{
    qvxModulePanel* panel = qvxPanelOf(handle);
    if (!panel)
        return;
    panel->moduleGone();
    if (wxIsMainThread() && !m_rebuilding) {
        discardPanel(panel);
        return;
    }
    // The rack stays frozen until the rebuild that follows every chain edit.
    CallAfter([this, panel] {
        freezeOnce();
        discardPanel(panel);
    });
}

void qvxGenericGUI::discardPanel(qvxModulePanel* panel)
{
    m_livePanels.erase(panel);
    m_modulePanels.erase(std::remove(m_modulePanels.begin(), m_modulePanels.end(), panel), m_modulePanels.end());
    if (panel->HasCapture())
        panel->ReleaseMouse();
    // A panel made but never set up has no window to destroy.
    if (panel->GetHandle())
        panel->Destroy();
    else
        delete panel;
}

void qvxGenericGUI::destroyMainPanel()
{
    if (onGuiThread("destroyMainPanel"))
        Destroy();
}

// ---------------------------------------------------------------- modal windows

void qvxGenericGUI::setModulePanelsEnabled(bool enabled)
{
    // The chain header and the empty units stay enabled.
    // A value tip never stays over the dialog that disabled its control.
    if (!enabled)
        qvxControl::destroyTipWindow();
    // A panel's controls learn nothing of it: each is composed and painted
    // anew, or one painted while a dialog covered it would stay dimmed.
    for (qvxModulePanel* panel : m_modulePanels)
        if (panel->GetHandle() && panel->IsThisEnabled() != enabled) {
            panel->Enable(enabled);
            qvxControl::refreshWithin(panel);
        }
}

void qvxGenericGUI::storeModalWindowOnStack(wxWindow* window)
{
    if (!onGuiThread("storeModalWindowOnStack"))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_modalLock);
    QVX_LOG(QVX_LOG_STATUS, "A modal dialog is now opened.");
    m_modalWindows.push_back(window);
    // No message filter on this platform: windows outside the toolkit do not
    // exist in the rack, so disabling the module panels is all there is.
    setModulePanelsEnabled(false);
}

void qvxGenericGUI::removeModalWindowOnStack(wxWindow* window)
{
    if (!onGuiThread("removeModalWindowOnStack"))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_modalLock);
    QVX_LOG(QVX_LOG_STATUS, "A modal dialog is now closed.");
    const auto found = std::find(m_modalWindows.begin(), m_modalWindows.end(), window);
    if (found == m_modalWindows.end())
        return;
    m_modalWindows.erase(found);
    if (m_modalWindows.empty())
        setModulePanelsEnabled(true);
}

bool qvxGenericGUI::hasOpenDialogs()
{
    std::lock_guard<std::recursive_mutex> lock(m_modalLock);
    return !m_modalWindows.empty();
}
