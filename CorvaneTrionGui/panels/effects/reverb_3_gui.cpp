#include "CorvaneTrionGui/panels/effects/reverb_3_gui.h"

#include "CorvaneTrionGui/panels/frame/qvxImpulseNames.h"

#include "base/core/qvxAppPaths.h"
#include "CorvaneTrion/params/ids/reverb_3Ids.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxDropDown.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

wxString reverb_3_gui::loadFolder;

namespace {

wxString installationFolderWithoutSeparator()
{
    return qvxFolderWithoutSeparator(qvxInstallationFolder());
}

bool hasExtension(const std::filesystem::path& path, const char* extension)
{
    return wxString::FromUTF8(path.extension().string()).IsSameAs(wxString(".") + extension, false);
}

}  // namespace

wxBEGIN_EVENT_TABLE(reverb_3_gui, qvxModulePanel)
    EVT_BUTTON(XRCID("IDS_LOAD"), reverb_3_gui::OnButtonLoad)
    EVT_COMBOBOX(XRCID("IDS_DROPDOWN_FILES"), reverb_3_gui::OnDropDownFiles)
    EVT_COMMAND_SCROLL(XRCID("IDS_WET_MIX"), reverb_3_gui::OnKnobWetMix)
wxEND_EVENT_TABLE()

std::vector<reverb_3_gui::ImpulseItem> reverb_3_gui::listImpulses(const wxString& folder)
{
    namespace fs = std::filesystem;
    std::vector<ImpulseItem> items;
    const fs::path root(folder.utf8_string());
    std::error_code error;
    if (!fs::is_directory(root, error))
        return items;
    // Relative paths of the regular files (or links to them) under root; a
    // folder that cannot be read is left out.
    std::vector<std::string> ewav, wav;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && walk != end; walk.increment(error)) {
        std::error_code ignored;
        if (!walk->is_regular_file(ignored))
            continue;
        const fs::path& path = walk->path();
        const std::string relative = path.lexically_relative(root).string();
        if (hasExtension(path, "ewav"))
            ewav.push_back(relative);
        else if (hasExtension(path, "wav"))
            wav.push_back(relative);
    }
    std::sort(ewav.begin(), ewav.end());
    std::sort(wav.begin(), wav.end());
    for (const std::vector<std::string>* group : {&ewav, &wav})
        for (const std::string& relative : *group) {
            ImpulseItem item;
            item.relative = wxString::FromUTF8(relative);
            item.shown = qvxImpulseShownName(item.relative);
            items.push_back(item);
        }
    return items;
}

wxString reverb_3_gui::loadTip(const wxString& dataFolder)
{
    // The tip is a format for the tip window: a '%' in a folder name is
    // doubled. A loaded file is kept by its full path, so the tip says so.
    wxString folder = dataFolder;
    folder.Replace("%", "%%");
    return "Load external *.wav file. (The full path of the file will be stored in preset.)\n"
           "Please consider copying the file(s) or directory directly into\n\n" +
        folder + wxString(wxFileName::GetPathSeparator()) + "reverbs\n\ninstead of using \"Load\".";
}

bool reverb_3_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_REVERB_3_GUI");
    m_pLoad = lookUp<qvxPushButton>("IDS_LOAD");
    m_pDropdownFiles = lookUp<qvxDropDown>("IDS_DROPDOWN_FILES");
    m_pWetMix = lookUp<qvxControl>("IDS_WET_MIX");
    if (m_pLoad)
        m_pLoad->setToolTip(loadTip(installationFolderWithoutSeparator()), false);
    fillImpulseList(installationFolderWithoutSeparator() + "/reverbs");
    return loaded;
}

void reverb_3_gui::fillImpulseList(const wxString& folder)
{
    if (!m_pDropdownFiles)
        return;
    m_pDropdownFiles->setFolder(folder);
    for (const ImpulseItem& item : listImpulses(folder))
        m_pDropdownFiles->addItem(item.shown, item.relative, 0, false);
}

void reverb_3_gui::OnReflectPresetOnGUI()
{
    // A full path stored by Load matches no item: the list then shows nothing.
    std::string name;
    getParameterData(reverb_3Ids::kImpulse, name);
    if (m_pDropdownFiles)
        m_pDropdownFiles->selectByFile(wxString::FromUTF8(name));
    float value = 0.0f;
    showFloat(m_pWetMix, reverb_3Ids::kReverbAmount, value);
}

void reverb_3_gui::OnDropDownFiles(wxCommandEvent&)
{
    const wxString relative = m_pDropdownFiles ? m_pDropdownFiles->getSelectionExtra() : wxString();
    // The module resolves the name with the flag it holds when the name comes.
    setParameterBool(reverb_3Ids::kRelative, true, false);
    setParameterData(reverb_3Ids::kImpulse, relative.utf8_string());
}

void reverb_3_gui::OnButtonLoad(wxCommandEvent&)
{
    if (loadFolder.empty())
        loadFolder = installationFolderWithoutSeparator() + "/impulses";
    wxFileDialog dialog(this, "Load impulse files", loadFolder, wxEmptyString,
                        "Impulse files (*.wav)|" + qvxEveryCasePattern("wav"), wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK)
        return;
    QVX_SCOPE("reverb_3_gui::OnButtonLoad");
    const wxString path = dialog.GetPath();
    const std::string bytes = path.utf8_string();
    if (bytes.size() > kMaxNameBytes) {
        // Refused before the flag goes: a flag of false with the old relative
        // name left in place would make the next prepare load that name as a
        // full path.
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_EXCLAMATION,
                   "The path of the impulse file is %zu bytes long; the reverb keeps at most %zu. "
                   "Please move the file to a shorter path, or into the reverbs folder:\n\n%s",
                   bytes.size(), kMaxNameBytes, bytes.c_str());
        return;
    }
    setParameterBool(reverb_3Ids::kRelative, false, false);
    setParameterData(reverb_3Ids::kImpulse, bytes);
    if (m_pDropdownFiles)
        m_pDropdownFiles->setText(path);
    loadFolder = dialog.GetDirectory();
}

void reverb_3_gui::OnKnobWetMix(wxScrollEvent&)
{
    sendKnob(m_pWetMix, reverb_3Ids::kReverbAmount);
}
