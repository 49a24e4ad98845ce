#include "CorvaneLive_All/MyApp.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "CorvaneLive_All/mainFrame.h"
#include "CorvaneLive_All/qvxInstanceLock.h"
#include "CorvaneLive_All/wxPanelDiscrete.h"
#include "CorvaneTrion/engine/CreateDestroy.h"
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "CorvaneTrionGui/main/qvxRunsStandalone.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxDamagedCopy.h"
#include "base/core/qvxFile.h"
#include "devtools/qvxBodePresenterInstall.h"
#include "gui/hooks/qvxAssertLogging.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "gui/hooks/qvxGuiMessageBox.h"
#include "gui/hooks/qvxProgramEnding.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

MyApp* g_pMyApp = nullptr;

namespace {

bool g_declinedToStart = false;

void addImageHandler(wxImageHandler* handler)
{
    // Handlers are process-wide: a second one of a type is not added.
    std::unique_ptr<wxImageHandler> owned(handler);
    if (!wxImage::FindHandler(handler->GetName()))
        wxImage::AddHandler(owned.release());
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
// ended and nothing yields: a box or dialog running on the stack above it
// would be left with a destroyed parent, and its loop would keep the process
// alive; a command that yields (Save snapshots waits so for each panel to
// paint) would go on with the rack's windows destroyed under it.
void closeFrameFromMainLoop()
{
    if (!wxTheApp)
        return;
    // Before the main loop runs (a box while the program starts) there is
    // nothing to close yet: the close waits for the loop.
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    const bool yielding = active && active->IsYielding();
    if (!wxTheApp->GetMainLoop() || active != wxTheApp->GetMainLoop() || yielding || qvxDialogOpen()) {
        // A caller whose dialog just ended may go on to another, which the
        // end refuses or ends in turn.
        qvxEndDialogs();
        // A dialog ended while another's loop ran above its own asked GTK
        // to quit the loop above, not its own, and its loop would run on
        // with nothing to show. Asked again now that it is the innermost,
        // it returns.
        if (active && wxTheApp->GetMainLoop() && active != wxTheApp->GetMainLoop() && active->IsRunning() &&
            !qvxDialogOpen())
            active->Exit(wxID_CANCEL);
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

std::string MyApp::whyNotWritten(const FailedWrite& file)
{
    // A folder or a device where the file goes is refused before anything
    // is written; the error then says nothing a player can act on.
    struct stat info {};
    if (stat(file.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "a folder of that name stands there";
    if (stat(file.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return "something that is no file stands there";
    // The system's own words, as "Permission denied" or "No space left on device".
    return file.error ? std::strerror(file.error) : "the reason is unknown";
}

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
    // loop, or from the loop of whichever box or dialog shows. From here on
    // no box or dialog shows and no timer starts anything.
    if (g_pMyApp)
        g_pMyApp->endedBySignal();
    qvxEndDialogs();
    closeFrameFromMainLoop();
}

bool MyApp::OnInit()
{
    g_pMyApp = this;
    m_bEndedBySignal = false;
    // First: a signal while the program starts (a stored file slow to open,
    // a box at start) still ends it through the handler, as "Exit" does,
    // once its loop runs.
    SetSignalHandler(SIGINT, &qvxCloseOnSignal);
    SetSignalHandler(SIGTERM, &qvxCloseOnSignal);
    qvxInstallAssertLogging();
    qvxInstallGuiHooks();
    qvxInstallBodePresenter();
    addImageHandler(new wxJPEGHandler);
    addImageHandler(new wxPNGHandler);
    addImageHandler(new wxICOHandler);

    qvxSetRunsStandalone(true);
    createOurNativePlug(&m_host);
    m_host.setLimiter(true);
    m_host.setMidiMappingEnabled(true);

    const std::string folder = qvxDataFolder();
    m_preferences.setPath(folder.empty() ? std::string() : folder + "/preferences.dat");
    m_preferences.load();
    if (!takeInstanceLock(folder)) {
        destroyOurNativePlug(&m_host);
        qvxRemoveBodePresenter();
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
            // The next Exit replaces a rack that cannot be read or is
            // refused: a copy of it is kept so that it can be sent.
            if (!data || !m_host.getCurrentEngine()->setPreset(data.get(), length, false)) {
                if (qvxKeepDamagedCopy(preset))
                    QVX_LOG(QVX_LOG_WARNING, "The last rack could not be loaded; it is kept as %s",
                            qvxDamagedCopyPath(preset).c_str());
                else
                    QVX_LOG(QVX_LOG_WARNING, "The last rack could not be loaded, nor a copy of it kept (%s)",
                            std::strerror(errno));
            }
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
    m_host.createGUI(qvxWindowHandleOf(panel));

    m_pFrame->Fit();
    m_pFrame->Layout();
    m_pFrame->Centre(wxBOTH);
    m_pFrame->showWithoutSplash();
    return true;
}

bool MyApp::declinedToStart()
{
    return g_declinedToStart;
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
    if (answer != QVX_MSG_YES) {
        g_declinedToStart = true;
        return false;
    }
    m_bSavesNothing = true;
    m_preferences.setPath("");   // read, never written
    return true;
}

std::vector<MyApp::FailedWrite> MyApp::saveAtEnd()
{
    std::vector<FailedWrite> failed;
    if (m_bSavesNothing)
        return failed;
    // Each written beside its old file and renamed over it: a failed write
    // keeps what was saved before. The reason is read at once, before
    // anything else can change it.
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    Xi_miscNativeAccess* engine = m_host.getCurrentEngine();
    const std::string preset = livePresetPath();
    if (!preset.empty() && engine && engine->getPreset(&chunk, &length)) {
        errno = 0;
        if (!qvxWriteFileReplacing(preset, chunk, size_t(length)))
            failed.push_back({preset, errno});
    }
    delete[] chunk;
    const std::string folder = qvxDataFolder();
    if (!folder.empty()) {
        errno = 0;
        if (!m_preferences.save())
            failed.push_back({folder + "/preferences.dat", errno});
        m_preferences.setPath("");   // saved once: the store's end writes nothing more
    }
    return failed;
}

int MyApp::OnExit()
{
    const std::vector<FailedWrite> failed = saveAtEnd();
    if (!failed.empty()) {
        std::string text = "CorvaneLive could not save:\n";
        for (const FailedWrite& file : failed) {
            const std::string reason = whyNotWritten(file);
            QVX_LOG(QVX_LOG_ERROR, "Could not write %s (%s); the previous file is kept", file.path.c_str(),
                    reason.c_str());
            std::fprintf(stderr, "CorvaneLive: could not write %s (%s); the previous file is kept\n",
                         file.path.c_str(), reason.c_str());
            text += file.path + "\n    " + reason + "\n";
        }
        text += "\nWhat was saved there before is kept.";
        // A player who chose Exit is there to read it; after a signal
        // nobody may be, and the end must not wait for an answer.
        if (!m_bEndedBySignal)
            qvxGuiFinalBox(QVX_MSG_OK | QVX_MSG_ICON_ERROR, text.c_str());
    }
    destroyOurNativePlug(&m_host);
    qvxRemoveBodePresenter();
    qvxRemoveGuiHooks();
    return 0;
}
