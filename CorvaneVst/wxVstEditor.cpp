#include "CorvaneVst/wxVstEditor.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include <X11/Xlib.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/nativewin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CorvaneVst/qvxVSTWrapper.h"
#include "platform/qvxGtkX11.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "gui/rack/qvxGenericGUI.h"
#include "base/message/qvxLog.h"

namespace {

void* gdkDisplay()
{
    return qvxGtkX11::defaultDisplay();
}

// X errors of the calls in its scope are kept from GDK, which would end the
// process on them; ok() says whether there was none.
class XErrorTrap {
public:
    XErrorTrap() : m_display(gdkDisplay())
    {
        if (m_display)
            qvxGtkX11::errorTrapPush(m_display);
    }
    ~XErrorTrap() { pop(); }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // Waits for the server's answers; the first error's code, 0 for none.
    int pop()
    {
        if (!m_display)
            return 0;
        const int error = qvxGtkX11::errorTrapPop(m_display);
        m_display = nullptr;
        if (error)
            QVX_LOG(QVX_LOG_WARNING, "X error %d around the editor's window (the host's window may be gone)", error);
        return error;
    }

private:
    void* m_display;
};

bool windowExists(Display* display, Window window)
{
    XErrorTrap trap;
    XWindowAttributes attributes;
    const Status ok = XGetWindowAttributes(display, window, &attributes);
    return trap.pop() == 0 && ok != 0;
}

bool isInside(wxWindow* window, wxWindow* ancestor)
{
    for (; window; window = window->GetParent())
        if (window == ancestor)
            return true;
    return false;
}

}  // namespace

// The wrapper of the window the rack lives in. wx deletes it when the
// native window goes under it (the host destroyed its window while the
// editor was open); the editor hears of it first and forgets it.
class qvxVstContainer : public wxNativeContainerWindow {
public:
    explicit qvxVstContainer(wxVstEditor* owner) : m_owner(owner) {}
    void disown() { m_owner = nullptr; }
    void OnNativeDestroyed() override
    {
        QVX_LOG(QVX_LOG_WARNING, "The host destroyed the editor's window while it was open");
        if (m_owner)
            m_owner->containerGone();
        // The rack's windows went with the host's: GTK's calls on them fail.
        XErrorTrap trap;
        wxNativeContainerWindow::OnNativeDestroyed();
    }

private:
    wxVstEditor* m_owner;
};

wxVstEditor::wxVstEditor(qvxVSTWrapper* effect, Xi_miscNativeAccess* engine)
    : m_pEffect(effect), m_pEngine(engine)
{
}

wxVstEditor::~wxVstEditor()
{
    close();
    deleteDoomed();
}

bool wxVstEditor::getRect(ERect** rect)
{
    const qvxGUISize size = m_pEngine->getModuleHeight();
    m_rect.top = 0;
    m_rect.left = 0;
    m_rect.bottom = int16_t(size.height);
    m_rect.right = int16_t(size.width);
    *rect = &m_rect;
    return true;
}

void wxVstEditor::logHost()
{
    char vendor[70] = {};
    char product[70] = {};
    m_pEffect->callHost(audioMasterGetVendorString, 0, 0, vendor);
    m_pEffect->callHost(audioMasterGetProductString, 0, 0, product);
    vendor[sizeof vendor - 1] = '\0';
    product[sizeof product - 1] = '\0';
    const intptr_t vendorVersion = m_pEffect->callHost(audioMasterGetVendorVersion);
    const intptr_t version = m_pEffect->callHost(audioMasterVersion);
    QVX_LOG(QVX_LOG_STATUS, "VST host Vendor: \"%s\"", vendor);
    QVX_LOG(QVX_LOG_STATUS, "VST host Product: \"%s\"", product);
    QVX_LOG(QVX_LOG_STATUS, "VST host Product version: %d", int(vendorVersion));
    QVX_LOG(QVX_LOG_STATUS, "VST host version, %d", int(version));
}

bool wxVstEditor::open(void* window)
{
    QVX_SCOPE("wxVstEditor::open");
    if (isOpen()) {
        QVX_LOG(QVX_LOG_WARNING, "The editor is opened again while open: closing it first");
        close();
    }
    void* gdk = gdkDisplay();
    const Window host = Window(reinterpret_cast<uintptr_t>(window));
    if (!host || !gdk)
        return false;
    Display* display = qvxGtkX11::xDisplay(gdk);
    if (!windowExists(display, host)) {
        QVX_LOG(QVX_LOG_ERROR, "The host's window 0x%lx does not exist: no editor", host);
        return false;
    }
    m_systemWindow = host;
    m_pEngine->doSkipProcessing(false, false);
    logHost();

    const int32_t x = m_pEffect->getGuiOffsetX();
    const int32_t y = m_pEffect->getGuiOffsetY();
    QVX_LOG(QVX_LOG_STATUS, "GUI offset (%d, %d)", x, y);
    Window parent = host;
    if (x != 0 || y != 0) {
        QVX_LOG(QVX_LOG_STATUS, "GUI offset is not zero. Adjusting...");
        const qvxGUISize size = m_pEngine->getModuleHeight();
        XErrorTrap trap;
        const Window child = XCreateSimpleWindow(display, host, x, y, unsigned(std::max(1, size.width)),
                                                 unsigned(std::max(1, size.height)), 0, 0, 0);
        XMapWindow(display, child);
        if (trap.pop() == 0 && child) {
            m_offsetWindow = child;
            parent = child;
        } else {
            QVX_LOG(QVX_LOG_ERROR, "The offset window could not be made: the editor fills the host's window");
        }
    }

    {
        XErrorTrap trap;
        auto* container = new qvxVstContainer(this);
        if (container->Create(wxNativeContainerWindowId(parent)) && container->GetHandle()) {
            m_pWxWindow = container;
        } else {
            container->disown();
            delete container;
        }
    }
    if (m_pWxWindow) {
        const qvxGUISize size = m_pEngine->getModuleHeight();
        m_pWxWindow->SetClientSize(size.width, size.height);
        const wxSize got = m_pWxWindow->GetSize();
        const wxPoint at = m_pWxWindow->GetPosition();
        QVX_LOG(QVX_LOG_STATUS, "GetSize of parent window %dx%d", got.x, got.y);
        QVX_LOG(QVX_LOG_STATUS, "GetPosition of parent window %dx%d", at.x, at.y);
        m_pEngine->createGUI(qvxWindowHandleOf(m_pWxWindow));
        if (wxTheApp)
            wxTheApp->SetTopWindow(m_pWxWindow);
        m_pWxWindow->Show();
    } else {
        QVX_LOG(QVX_LOG_ERROR, "The host's window could not be wrapped: no editor");
    }
    m_pEngine->dontSkipProcessing();
    if (!m_pWxWindow) {
        close();
        return false;
    }
    return true;
}

void wxVstEditor::containerGone()
{
    m_pWxWindow = nullptr;
    // The offset window was a child of the host's window: it went with it.
    m_offsetWindow = 0;
}

void wxVstEditor::detach()
{
    void* own = m_pWxWindow ? qvxGtkX11::widgetWindow(m_pWxWindow->GetHandle()) : nullptr;
    void* gdk = gdkDisplay();
    if (!own || !gdk)
        return;
    XErrorTrap trap;
    m_pWxWindow->Hide();
    qvxGtkX11::reparentToRoot(own);
    qvxGtkX11::displaySync(gdk);
}

void wxVstEditor::close()
{
    if (!isOpen())
        return;
    QVX_SCOPE("wxVstEditor::close");
    auto* rack = dynamic_cast<qvxGenericGUI*>(m_pEngine->getGUIPointer());
    std::vector<wxDialog*> modal;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal() && isInside(dialog, m_pWxWindow))
            modal.push_back(dialog);
    }
    const bool dialogs = (rack && rack->hasOpenDialogs()) || !modal.empty();
    if (dialogs) {
        QVX_LOG(QVX_LOG_WARNING, "A dialog window is still opened.");
        // Ended as their close box ends them; their callers go on once the
        // host's call has returned, and the rack goes after them.
        for (wxDialog* dialog : modal)
            dialog->EndModal(wxID_CANCEL);
    }
    if (m_pWxWindow) {
        detach();
        auto* container = static_cast<qvxVstContainer*>(m_pWxWindow);
        container->disown();
        m_pWxWindow = nullptr;
        // Called from inside a dispatch (a dialog's loop, a menu's, or a
        // GLib host's own), callers up the stack may still use the rack:
        // it goes at idle time, and the engine builds a new one at the next
        // open whatever happens to the old one. Otherwise it goes now.
        if (dialogs || wxEventLoopBase::GetActive() || qvxGtkX11::mainDepth() > 0) {
            if (rack && m_pEngine->getGUIPointer() == rack)
                m_pEngine->forgetGUI();
            container->Destroy();
            m_doomed.emplace_back(container);
        } else {
            XErrorTrap trap;
            delete container;
        }
    }
    if (m_offsetWindow) {
        if (void* gdk = gdkDisplay()) {
            XErrorTrap trap;
            XDestroyWindow(qvxGtkX11::xDisplay(gdk), m_offsetWindow);
        }
        m_offsetWindow = 0;
    }
    m_systemWindow = 0;
}

void wxVstEditor::deleteDoomed()
{
    // A rack left for idle time that has not gone yet refers to the engine,
    // which goes with the effect: it goes first.
    for (wxWeakRef<wxWindow>& doomed : m_doomed)
        if (wxWindow* window = doomed.get()) {
            wxPendingDelete.DeleteObject(window);
            XErrorTrap trap;
            delete window;
        }
    m_doomed.clear();
}

void wxVstEditor::idle()
{
    // A loop of the context runs already (a host's, or ours under a
    // dialog): it dispatches, and a nested one here would run its sources
    // inside their own dispatch.
    if (qvxGtkX11::mainDepth() != 0)
        return;
    // A host may destroy its window before closing the editor: GTK's calls
    // on the windows that went with it must not end the process.
    XErrorTrap trap;
    for (int i = 0; i < 1000 && qvxGtkX11::iterateDefaultContext(); ++i) {
    }
}
