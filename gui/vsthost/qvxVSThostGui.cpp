/*
 * Gives the engine's VST host a way to reach the GUI without knowing its window classes. The
 * engine calls the installed GuiMaker, which turns opaque handles into toolkit windows and opens
 * the editor or the plug-in manager.
 */
#include "gui/vsthost/qvxVSThostGui.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/thread.h>

#include "gui/modulepanel/qvxGuiHandles.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "engine/vsthost/qvxVSThost.h"
#include "gui/vsthost/VSTpluginsgui.h"
#include "gui/vsthost/qvxVSTEditorProxy.h"

namespace {

class GuiMaker : public qvxVSThostGuiMaker {
public:
    bool isGuiThread() override { return wxThread::IsMain(); }
    void post(std::function<void()> work) override
    {
        // CallAfter queues the work for the event loop on the main thread; without an application
        // object it is dropped.
        if (wxTheApp)
            wxTheApp->CallAfter([work = std::move(work)] { work(); });
    }
    qvxWindowHandle windowOf(qvxPanelHandle panel) override
    {
        return qvxWindowHandleOf(qvxPanelOf(panel));
    }
    void openEditor(qvxWindowHandle parent, qvxVSThost* host) override
    {
        // The window enters itself into the host's editor pointer; the
        // toolkit deletes it after it is destroyed.
        new qvxVSTEditorProxy(qvxWindowOf(parent), &host->m_pEditor, host->effect(), host);
    }
    std::string runManager(qvxWindowHandle parent, bool* autoScan) override
    {
        VSTpluginsgui dialog(qvxWindowOf(parent), autoScan, VSTpluginsgui::ID_DIALOG, wxGetTranslation("VST plug-ins"));
        dialog.ShowModal();
        // The path is copied out before the dialog on the stack is destroyed.
        return dialog.m_list.m_selected.path;
    }
};

}  // namespace

void qvxInstallVSThostGui()
{
    // Static, because the engine is handed its address.
    static GuiMaker maker;
    qvxSetVSThostGuiMaker(&maker);
}
