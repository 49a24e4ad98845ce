/*
 * Lets the user choose an impulse file and sends it to the module as two parameters: a flag
 * telling whether the name is relative, and the name itself in UTF-8. The drop-down, filled once
 * while the panel is created, sends relative names; the file dialog sends full paths. Both send
 * the flag before the name, and the reflection uses the same flag to decide how the stored name is
 * shown. The remaining controls send one parameter each, and the two stress knobs also restart the
 * fade.
 */
#include "CorvaneTrionGui/panels/cabinets/convolver_gui.h"

#include "CorvaneTrionGui/panels/frame/qvxImpulseNames.h"

#include "CorvaneTrion/params/ids/convolverIds.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxDropDown.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

wxString convolver_gui::lastImpulseFolder;

namespace {

// Collects the files whose extension is the wanted one in any case; the
// toolkit's own pattern match is case-sensitive here.
class ImpulseWalk : public wxDirTraverser {
public:
    // The array is held by reference, so it must outlive the walk; this lets successive walks
    // append to one list.
    ImpulseWalk(const wxString& extension, wxArrayString& found) : m_extension(extension), m_found(found) { }
    wxDirTraverseResult OnFile(const wxString& path) override
    {
        // The whole extension is compared, so "Room.WAV" matches "wav" but "Room.ewav" does not.
        // The two passes of listImpulses therefore never list the same file twice.
        if (wxFileName(path).GetExt().IsSameAs(m_extension, false))
            m_found.Add(path);
        return wxDIR_CONTINUE;
    }
    // Continuing here makes the traversal enter each sub-folder, so nested impulses are found as
    // well.
    wxDirTraverseResult OnDir(const wxString&) override { return wxDIR_CONTINUE; }

private:
    wxString m_extension;
    wxArrayString& m_found;
};

wxString dataFolderWithoutSeparator()
{
    return qvxFolderWithoutSeparator(qvxDataFolder());
}

}  // namespace

wxBEGIN_EVENT_TABLE(convolver_gui, qvxModulePanel)
    EVT_BUTTON(XRCID("IDS_LOAD"), convolver_gui::OnButtonLoad)
    EVT_BUTTON(XRCID("IDS_FORCE_DOWNSAMPLING"), convolver_gui::OnButtonForceDownsampling)
    EVT_BUTTON(XRCID("IDS_HIRES"), convolver_gui::OnButtonHires)
    EVT_COMBOBOX(XRCID("IDS_DROPDOWN_FILES"), convolver_gui::OnDropDownFiles)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), convolver_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), convolver_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_TYPE_A"), convolver_gui::OnKnobTypeA)
    EVT_COMMAND_SCROLL(XRCID("IDS_TYPE_B"), convolver_gui::OnKnobTypeB)
wxEND_EVENT_TABLE()

std::vector<convolver_gui::ImpulseItem> convolver_gui::listImpulses(const wxString& folder)
{
    // The root must end in a separator so that cutting its length leaves a clean relative path:
    // with "/d/impulses/" (12 characters), "/d/impulses/a/b.wav" becomes "a/b.wav".
    std::vector<ImpulseItem> items;
    wxString root = folder;
    if (!root.EndsWith("/") && !root.EndsWith("\\"))
        root += "/";
    // A missing folder gives an empty list and is not an error.
    if (!wxDir::Exists(folder))
        return items;
    wxArrayString found;
    // A sub-folder that cannot be read is left out, without a toolkit box.
    wxLogNull quiet;
    // The order of the extensions is the order of the list, since both walks append to the same
    // array.
    for (const char* extension : {"ewav", "wav"}) {
        wxDir dir(folder);
        if (!dir.IsOpened())
            break;
        ImpulseWalk walk(extension, found);
        // The empty file pattern lets every file through to ImpulseWalk, which does the filtering;
        // hidden files and folders are included.
        dir.Traverse(walk, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    }
    for (const wxString& path : found) {
        ImpulseItem item;
        item.relative = path.Mid(root.length());
        item.shown = qvxImpulseShownName(item.relative);
        items.push_back(item);
    }
    return items;
}

wxString convolver_gui::loadTip(const wxString& dataFolder)
{
    // The tip is a format for the tip window: a '%' in a folder name is doubled.
    wxString folder = dataFolder;
    // Every occurrence is replaced, so a folder named "50%wet" goes into the tip as "50%%wet".
    folder.Replace("%", "%%");
    return "Load external *.wav IR file. (Only the file name will be stored in preset.)\n"
           "Please consider copying the file(s) or directory directly into\n\n" +
        folder + wxString(wxFileName::GetPathSeparator()) + "impulses\n\ninstead of using \"Load\".";
}

bool convolver_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_CONVOLVER_GUI");
    m_pForceDownsampling = lookUp<qvxPushButton>("IDS_FORCE_DOWNSAMPLING");
    m_pHires = lookUp<qvxPushButton>("IDS_HIRES");
    m_pLoad = lookUp<qvxPushButton>("IDS_LOAD");
    m_pDropdownFiles = lookUp<qvxDropDown>("IDS_DROPDOWN_FILES");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pTypeA = lookUp<qvxControl>("IDS_TYPE_A");
    m_pTypeB = lookUp<qvxControl>("IDS_TYPE_B");
    // Must follow the lookups, because filling the list does nothing while the drop-down pointer
    // is null. This is the only fill, so files added to the folder later do not appear in an open
    // panel.
    fillImpulseList(dataFolderWithoutSeparator() + "/impulses");
    if (m_pLoad)
        m_pLoad->setToolTip(loadTip(dataFolderWithoutSeparator()), false);
    return loaded;
}

void convolver_gui::fillImpulseList(wxString folder)
{
    if (!m_pDropdownFiles)
        return;
    m_pDropdownFiles->setFolder(folder);
    // The shown name has its folders and extension rewritten and cannot serve as a path, so the
    // relative path is stored beside it for OnDropDownFiles to send.
    for (const ImpulseItem& item : listImpulses(folder))
        m_pDropdownFiles->addItem(item.shown, item.relative, 0, false);
}

void convolver_gui::OnReflectPresetOnGUI()
{
    bool on = false;
    showPressed(m_pHires, convolverIds::kHiRes, on);
    showPressed(m_pForceDownsampling, convolverIds::kForceDownsampling, on);
    bool relative = false;
    getParameterBool(convolverIds::kRelative, relative);
    std::string name;
    getParameterData(convolverIds::kImpulse, name);
    if (m_pDropdownFiles) {
        // A relative name is looked for among the list's entries. A full path came from the file
        // dialog and has no entry of its own, so it is put in as plain text.
        if (relative)
            m_pDropdownFiles->selectByFile(wxString::FromUTF8(name));
        else
            m_pDropdownFiles->setText(wxString::FromUTF8(name));
    }
    float value = 0.0f;
    showFloat(m_pBass, convolverIds::kBassAdjust, value);
    showFloat(m_pTreble, convolverIds::kTrebleAdjust, value);
    showFloat(m_pTypeA, convolverIds::kStressTypeA, value);
    showFloat(m_pTypeB, convolverIds::kStressTypeB, value);
}

void convolver_gui::OnButtonHires(wxCommandEvent&)
{
    sendToggle(m_pHires, convolverIds::kHiRes, false, false);
}

void convolver_gui::OnButtonForceDownsampling(wxCommandEvent&)
{
    sendToggle(m_pForceDownsampling, convolverIds::kForceDownsampling, false, false);
}

void convolver_gui::OnDropDownFiles(wxCommandEvent&)
{
    // Without a drop-down the name sent is empty.
    const wxString relative = m_pDropdownFiles ? m_pDropdownFiles->getSelectionExtra() : wxString();
    // The module resolves the name with the flag it holds when the name comes.
    setParameterBool(convolverIds::kRelative, true, false);
    setParameterData(convolverIds::kImpulse, std::string(relative.utf8_str()));
}

void convolver_gui::OnButtonLoad(wxCommandEvent&)
{
    if (lastImpulseFolder.empty())
        lastImpulseFolder = dataFolderWithoutSeparator() + "/impulses";
    // The dialog offers only ".wav" files; ".ewav" files are reached through the drop-down list.
    wxFileDialog dialog(this, "Load impulse files", lastImpulseFolder, wxEmptyString,
                        "Impulse files (*.wav)|" + qvxEveryCasePattern("wav"), wxFD_OPEN);
    // Cancelling leaves the parameters, the shown name and the remembered folder as they were.
    if (dialog.ShowModal() != wxID_OK)
        return;
    QVX_SCOPE("convolver_gui::OnButtonLoad");
    const wxString path = dialog.GetPath();
    if (path.length() > kMaxPathLength) {
        // The module's name field would cut it and load another file, or none.
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_EXCLAMATION,
                   "The path of the impulse file is %zu characters long; the convolver keeps at most %zu. "
                   "Please move the file to a shorter path, or into the impulses folder:\n\n%s",
                   path.length(), kMaxPathLength, static_cast<const char*>(path.utf8_str()));
        return;
    }
    // The flag goes first here too, so that the module takes the name that follows as a full path
    // and not as one under the impulses folder.
    setParameterBool(convolverIds::kRelative, false, false);
    setParameterData(convolverIds::kImpulse, std::string(path.utf8_str()));
    if (m_pDropdownFiles)
        m_pDropdownFiles->setText(path);
    // Remembered only for a file that was sent, so a cancelled or refused choice does not move the
    // next dialog.
    lastImpulseFolder = wxFileName(path).GetPath();
}

void convolver_gui::restartFade()
{
    // The two calls belong together and in this order: the second ends the skip that the first
    // began. Without a plug-in there is nothing to restart.
    if (m_pXiPlugin) {
        m_pXiPlugin->doSkipProcessing(false, true);
        m_pXiPlugin->dontSkipProcessing();
    }
}

void convolver_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, convolverIds::kBassAdjust);
}

void convolver_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, convolverIds::kTrebleAdjust);
}

void convolver_gui::OnKnobTypeA(wxScrollEvent&)
{
    // The new amount is sent before the fade restarts, so that the fade follows the change that
    // makes the module rebuild its tables.
    sendKnob(m_pTypeA, convolverIds::kStressTypeA);
    restartFade();
}

void convolver_gui::OnKnobTypeB(wxScrollEvent&)
{
    sendKnob(m_pTypeB, convolverIds::kStressTypeB);
    restartFade();
}
