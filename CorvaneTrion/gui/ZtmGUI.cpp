/*
 * Builds and paints the rack window that the engine uses as its GUI. installMaker hands
 * makeMainPanel to the engine side; a call to it constructs the object, then createPanel asks the
 * engine for the size, creates the window and its scroll bar and lays the rack out. Painting
 * depends on m_units and the two skin images, both settled by then. Destruction reports back to
 * the engine through forgetGUI, so the engine must outlive the panel.
 */
#include "CorvaneTrion/gui/ZtmGUI.h"

#include "primitives/qvxAudioPlugin/Xi_miscNativeAccess.h"
#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxBitmap/qvxBitmap.h"
#include "primitives/qvxMessage/qvxLog.h"
#include "primitives/qvxSplash/qvxSplash.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/scrolbar.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(ZtmGUI, wxPanel)
    EVT_SIZE(ZtmGUI::OnSize)
    EVT_MOVE(ZtmGUI::OnMove)
    EVT_PAINT(ZtmGUI::OnPaint)
    EVT_ERASE_BACKGROUND(ZtmGUI::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {

bool isPaintable(const std::unique_ptr<qvxBitmap>& image)
{
    // Covers both a null pointer and an image that failed to load, so the painting code needs no
    // other test.
    return image && image->isUsable() && image->getWidth() > 0 && image->getHeight() > 0;
}

std::unique_ptr<qvxBitmap> loadSkinImage(const std::string& folder, const char* name)
{
    // With no data folder the path would point at the filesystem root.
    if (folder.empty())
        return nullptr;
    // The name must start with a slash, since the folder is joined to it as it is.
    return std::make_unique<qvxBitmap>(wxString::FromUTF8(folder + name), qvxBitmap::kAnyType);
}

}  // namespace

void ZtmGUI::installMaker()
{
    qvxSetMainPanelMaker(&ZtmGUI::makeMainPanel);
}

qvxGUISink* ZtmGUI::makeMainPanel(Xi_miscNativeAccess* engine, wxWindow* parent)
{
    if (!engine || !parent) {
        QVX_LOG(QVX_LOG_ERROR, "No window to hold the main panel. No GUI is made.");
        return nullptr;
    }
    auto* gui = new ZtmGUI(engine, parent);
    if (!gui->createPanel()) {
        QVX_LOG(QVX_LOG_ERROR, "Could not create the main panel's window.");
        // The destructor runs on this path too, so the top window is cleared and the engine's
        // forgetGUI is called even though no window was created.
        delete gui;
        return nullptr;
    }
    return gui;
}

ZtmGUI::ZtmGUI(Xi_miscNativeAccess* plugin, wxWindow* parent) : m_pXiPlugin(plugin), m_pParent(parent)
{
    // The application object may be absent, so both this call and its counterpart in the
    // destructor test for it.
    if (wxTheApp)
        wxTheApp->SetTopWindow(this);
    QVX_LOG(QVX_LOG_VERBOSE, "this = %p, m_pXiPlugin = %p, pParent = %p", static_cast<void*>(this),
            static_cast<void*>(m_pXiPlugin), static_cast<void*>(m_pParent));
    // A host that loads the plug-in has registered no image handlers of ours;
    // the list is the process's, so a handler is added only once.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);

    QVX_LOG(QVX_LOG_VERBOSE, "Loading 'empty bitmaps'...");
    // Both skins are .jpg files, so they are loaded after the image handlers have been registered.
    const std::string folder = qvxDataFolder();
    m_pEmptyAbove = loadSkinImage(folder, "/skins/empty_above.jpg");
    m_pEmptyBelow = loadSkinImage(folder, "/skins/empty_below.jpg");
    QVX_LOG(QVX_LOG_VERBOSE, "Loading 'empty bitmaps' done.");
}

ZtmGUI::~ZtmGUI()
{
    if (wxTheApp)
        wxTheApp->SetTopWindow(nullptr);
    // The pointer is used without a test: makeMainPanel refuses a null engine, and a direct caller
    // of the constructor must do the same.
    m_pXiPlugin->forgetGUI();
}

bool ZtmGUI::createPanel()
{
    return OnCreatePanel();
}

bool ZtmGUI::OnCreatePanel()
{
    // Asked once: the engine rereads its options and logs the height it uses.
    const qvxGUISize size = m_pXiPlugin->getModuleHeight();
    // The engine's height is a multiple of the unit, so 512 / 64 gives 8 units; a negative height
    // is taken as none.
    m_units = std::max(size.height / kUnitHeight, 0);
    if (!Create(m_pParent, wxID_ANY, wxPoint(0, 0), wxSize(size.width, size.height), wxTAB_TRAVERSAL | wxNO_BORDER,
                "panel"))
        return false;
    Show();
    m_pScrollBar = new wxScrollBar(this, wxID_ANY, wxPoint(kRackWidth, 0), wxSize(wxDefaultCoord, m_units * kUnitHeight),
                                   wxSB_VERTICAL, wxDefaultValidator, "scrollBar");
    m_pScrollBar->SetScrollbar(0, 16, 50, 15);
    SetBackgroundColour(wxColour(0, 0, 0));
    // Runs last because it returns early while m_pScrollBar is null.
    refreshModuleConfiguration(true);
    return true;
}

void ZtmGUI::refreshModuleConfiguration(bool synchronous)
{
    if (!synchronous) {
        QVX_LOG(QVX_LOG_STATUS, "refreshModuleConfiguration called asyncronously, posting event");
        // The posted call comes back with true on the GUI thread, so it takes the direct path and
        // does not post again.
        CallAfter([this] { refreshModuleConfiguration(true); });
        return;
    }
    QVX_LOG(QVX_LOG_STATUS, "refreshModuleConfiguration called syncronously, proceeding");
    if (!m_pScrollBar)
        return;
    // The empty units fill the rack exactly, so there is nothing to scroll.
    m_pScrollBar->SetScrollbar(0, 0, 100, 1, true);
    m_pScrollBar->Enable(false);
    // Refresh marks the window as needing paint; Update then paints it at once instead of waiting
    // for the event loop.
    Refresh();
    Update();
}

void ZtmGUI::OnRefreshGUI()
{
    if (m_pScrollBar)
        Refresh();
}

void ZtmGUI::destroyMainPanel()
{
    // The window is a child, which the toolkit deletes at once, so neither this object nor the
    // caller's pointer may be used afterwards.
    Destroy();
}

void ZtmGUI::storeModalWindowOnStack(wxWindow* window)
{
    std::lock_guard<std::recursive_mutex> lock(m_modalLock);
    QVX_LOG(QVX_LOG_STATUS, "A modal dialog is now opened.");
    m_modalWindows.push_back(window);
}

void ZtmGUI::removeModalWindowOnStack(wxWindow* window)
{
    std::lock_guard<std::recursive_mutex> lock(m_modalLock);
    QVX_LOG(QVX_LOG_STATUS, "A modal dialog is now closed.");
    // Searched by value instead of popping the last entry, because dialogs need not close in the
    // reverse of the order they opened.
    const auto found = std::find(m_modalWindows.begin(), m_modalWindows.end(), window);
    if (found != m_modalWindows.end())
        m_modalWindows.erase(found);
}

bool ZtmGUI::hasOpenDialogs()
{
    std::lock_guard<std::recursive_mutex> lock(m_modalLock);
    return !m_modalWindows.empty();
}

void ZtmGUI::paintRack(wxDC& dc)
{
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (m_units > 0 && isPaintable(m_pEmptyAbove))
        dc.DrawBitmap(m_pEmptyAbove->toWxBitmap(), 0, 0, false);
    if (m_units > 1 && isPaintable(m_pEmptyBelow)) {
        // Converted once ahead of the loop. With three units the copies land at y = 64 and y =
        // 128, the first unit being covered by the other image.
        const wxBitmap below = m_pEmptyBelow->toWxBitmap();
        for (int unit = 1; unit < m_units; ++unit)
            dc.DrawBitmap(below, 0, unit * kUnitHeight, false);
    }
}

void ZtmGUI::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    paintRack(dc);
}

void ZtmGUI::OnSize(wxSizeEvent& event)
{
    QVX_LOG(QVX_LOG_STATUS, "ZtmGUI (re)sized: %d x % d", event.GetSize().GetWidth(), event.GetSize().GetHeight());
    // Skip lets the toolkit's own handling of the event go on after the log line.
    event.Skip();
}

void ZtmGUI::OnMove(wxMoveEvent& event)
{
    const wxSize size = GetSize();
    QVX_LOG(QVX_LOG_STATUS, "ZtmGUI moved: %d , % d. Size is %d x %d", event.GetPosition().x, event.GetPosition().y,
            size.GetWidth(), size.GetHeight());
    event.Skip();
}

void ZtmGUI::showAbout(wxWindow* parent, const std::string& image, const std::vector<std::string>& lines)
{
    // The splash manages its own life and is not deleted here. Only its address is compared below,
    // because the object may already be gone.
    auto* about = new qvxSplash(parent, wxString::FromUTF8(image), -1, 60000);
    // A splash without its picture has destroyed itself already.
    if (g_pQvxSplash != about)
        return;
    for (const std::string& line : lines)
        about->addLine(wxString::FromUTF8(line));
}
