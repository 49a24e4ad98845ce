#include "CorvaneLive_All/MyApp.h"

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "CorvaneLive_All/mainFrame.h"
#include "CorvaneLive_All/qvxInstanceLock.h"
#include "CorvaneLive_All/wxPanelDiscrete.h"
#include "CorvaneTrion/engine/CreateDestroy.h"
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxFile.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "gui/hooks/qvxGuiMessageBox.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

MyApp* g_pMyApp = nullptr;

namespace {

void addImageHandler(wxImageHandler* handler)
{
    // Handlers are process-wide: a second one of a type is not added.
    std::unique_ptr<wxImageHandler> owned(handler);
    if (!wxImage::FindHandler(handler->GetName()))
        wxImage::AddHandler(owned.release());
}

// Ends every modal window: message boxes as their close box ends them (and
// none opens any more), dialogs as their close box ends them. Their callers
// go on once their loops return.
void endModalWindows()
{
    qvxEndMessageBoxes();
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
}

bool modalWindowOpen()
{
    if (qvxMessageBoxesShowing() > 0)
        return true;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal())
            return true;
    }
    return false;
}

void closeFrameFromMainLoop();

// Tries the close again a little later. A timer, not a posted call: the
// pending calls run in one go, so one that posts itself again would never
// let the ending loops return.
class CloseRetry : public wxTimer {
public:
    void Notify() override { closeFrameFromMainLoop(); }
};

// The frame is closed from the main loop only, once every modal window has
// ended: a box or dialog running on the stack above it would be left with a
// destroyed parent, and its loop would keep the process alive.
void closeFrameFromMainLoop()
{
    if (!wxTheApp)
        return;
    if (wxEventLoopBase::GetActive() != wxTheApp->GetMainLoop() || modalWindowOpen()) {
        // A caller whose dialog just ended may open another.
        endModalWindows();
        static CloseRetry retry;
        retry.StartOnce(10);
        return;
    }
    if (g_pMyApp && g_pMyApp->getFrame())
        g_pMyApp->getFrame()->Close(true);
    else
        wxTheApp->ExitMainLoop();
}

} // namespace

MyApp::MyApp() = default;
MyApp::~MyApp() = default;

std::string MyApp::livePresetPath()
{
    const std::string folder = qvxDataFolder();
    return folder.empty() ? std::string() : folder + "/live_preset.dat";
}

void qvxCloseOnSignal(int)
{
    // wx runs this from its event loop, not inside the signal: from the main
    // loop, or from the loop of whichever box or dialog shows.
    endModalWindows();
    closeFrameFromMainLoop();
}

bool MyApp::OnInit()
{
    g_pMyApp = this;
    qvxInstallGuiHooks();
    addImageHandler(new wxJPEGHandler);
    addImageHandler(new wxPNGHandler);
    addImageHandler(new wxICOHandler);

    createOurNativePlug(&m_host);
    m_host.setLimiter(true);
    m_host.setMidiMappingEnabled(true);

    const std::string folder = qvxDataFolder();
    m_preferences.setPath(folder.empty() ? std::string() : folder + "/preferences.dat");
    m_preferences.load();
    if (!takeInstanceLock(folder)) {
        destroyOurNativePlug(&m_host);
        qvxRemoveGuiHooks();
        return false;
    }
    m_host.getCurrentEngine()->setChannels(m_preferences.getInt("audio device channels", 2));
    m_host.getCurrentEngine()->setExternalSampleRate(float(m_preferences.getInt("audio samplerate", 44100)));

    const std::string preset = livePresetPath();
    if (!preset.empty()) {
        qvxFile file(preset, qvxFile::modeRead);
        if (file.IsOpened()) {
            int32_t length = 0;
            std::unique_ptr<uint8_t[]> data(file.readAll(length));
            if (data)
                m_host.getCurrentEngine()->setPreset(data.get(), length, false);
        }
    }

    const qvxGUISize size = m_host.getModuleHeight();
    m_pFrame = new mainFrame(m_host.getVendorAndProductName());
    m_pFrame->SetClientSize(size.width, size.height);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pFrame->SetSizer(sizer);
    auto* panel = new wxPanelDiscrete(m_pFrame, -1, wxPoint(0, 0), wxSize(size.width, size.height),
                                      wxNO_BORDER | wxCLIP_CHILDREN, "panel");
    sizer->Add(panel, 0, wxEXPAND, 0);

    ZtmGUI::installMaker();
    m_host.createGUI(panel);

    m_pFrame->Fit();
    m_pFrame->Layout();
    m_pFrame->Centre(wxBOTH);
    m_pFrame->showWithoutSplash();

    SetSignalHandler(SIGINT, &qvxCloseOnSignal);
    SetSignalHandler(SIGTERM, &qvxCloseOnSignal);
    return true;
}

bool MyApp::takeInstanceLock(const std::string& folder)
{
    m_pInstanceLock = std::make_unique<qvxInstanceLock>(folder.empty() ? std::string() : folder + "/live.lock");
    if (m_pInstanceLock->held())
        return true;
    // Two programs saving the same files: whichever ends last would undo the
    // other's rack and devices without a word. The player decides here.
    QVX_LOG(QVX_LOG_WARNING, "Another CorvaneLive holds %s/live.lock.", folder.c_str());
    const int32_t answer = qvxMessage(QVX_MSG_YES | QVX_MSG_NO | QVX_MSG_ICON_EXCLAMATION,
                                      "CorvaneLive is running already.\n\n"
                                      "Start another one anyway? It plays, but saves nothing when it ends:\n"
                                      "the rack and the audio devices stay as the first one keeps them.");
    if (answer != QVX_MSG_YES)
        return false;
    m_bSavesNothing = true;
    m_preferences.setPath("");   // read, never written
    return true;
}

int MyApp::OnExit()
{
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    Xi_miscNativeAccess* engine = m_host.getCurrentEngine();
    if (!m_bSavesNothing && engine && engine->getPreset(&chunk, &length)) {
        const std::string path = livePresetPath();
        // Written beside the old file and renamed over it: a failed write
        // keeps the last rack that was saved.
        if (!path.empty() && !qvxWriteFileReplacing(path, chunk, size_t(length))) {
            QVX_LOG(QVX_LOG_ERROR, "Could not write %s; the previous file is kept", path.c_str());
            std::fprintf(stderr, "CorvaneLive: could not write %s; the previous file is kept\n", path.c_str());
        }
    }
    delete[] chunk;
    destroyOurNativePlug(&m_host);
    qvxRemoveGuiHooks();
    return 0;
}
