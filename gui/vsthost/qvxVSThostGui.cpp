#include "gui/vsthost/qvxVSThostGui.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/thread.h>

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
        if (wxTheApp)
            wxTheApp->CallAfter([work = std::move(work)] { work(); });
    }
    wxWindow* windowOf(qvxModulePanel* panel) override { return panel; }
    void openEditor(wxWindow* parent, qvxVSThost* host) override
    {
        // The window enters itself into the host's editor pointer; the
        // toolkit deletes it after it is destroyed.
        new qvxVSTEditorProxy(parent, &host->m_pEditor, host->effect(), host);
    }
    std::string runManager(wxWindow* parent, bool* autoScan) override
    {
        VSTpluginsgui dialog(parent, autoScan, VSTpluginsgui::ID_DIALOG, wxGetTranslation("VST plug-ins"));
        dialog.ShowModal();
        return dialog.m_list.m_selected.path;
    }
};

}  // namespace

void qvxInstallVSThostGui()
{
    static GuiMaker maker;
    qvxSetVSThostGuiMaker(&maker);
}
