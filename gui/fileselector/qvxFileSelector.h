// The program's own modal file dialog: the folders and matching files of one
// folder with skin icons, walking down into folders and up again but never
// above the root the caller sets (by name, and after symbolic links are
// resolved: a link that leads out of the root is neither listed nor
// entered), the list filtered while a name is typed, and a question before
// an existing file is overwritten. The caller reads m_path (getPath) after
// the modal run; empty means nothing was chosen. A dialog serves one use.
//
// GUI thread only.
#pragma once

#include "storage/fileselector/qvxFileSelectorInterface.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>

#include <string>
#include <vector>

class qvxPushButton;
class wxBitmap;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

class qvxFileSelector : public wxDialog, public qvxFileSelectorInterface {
public:
    // The window ids of the dialog and its controls.
    static constexpr int kDialogId = 10000;
    static constexpr int kNameId = 10001;
    static constexpr int kListId = 10002;
    static constexpr int kOkId = 10003;
    static constexpr int kCancelId = 10004;
    static constexpr int kUpId = 10005;
    static constexpr int kRootId = 10006;
    // The style every caller gives it.
    static constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL;

    // An empty dialog, for creation by class name; no controls.
    qvxFileSelector();
    qvxFileSelector(wxWindow* parent, int id, const wxString& caption, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = kStyle);
    ~qvxFileSelector() override;

    // The maker the GUI installs into the seam (qvxSetFileSelectorMaker):
    // the dialog over the main panel's window, titled title.
    static qvxFileSelectorInterface* make(qvxGUISink* mainPanel, const std::string& title);

    void showOpen(const std::string& rootFolder, const std::string& startFolder,
                  const std::vector<std::string>& extensions, const std::string& caption) override;
    void showSave(const std::string& rootFolder, const std::string& startFolder,
                  const std::vector<std::string>& extensions, const std::string& caption) override;
    int ShowModal() override { return wxDialog::ShowModal(); }
    std::string getPath() override { return m_path.utf8_string(); }

    // Lists m_currentFolder anew (also after the caller changed it).
    void listFolder();
    // Refills the list from the last listing for a typed text.
    void fillList(const wxString& typed);
    // Whether name ends in one of the extensions (case ignored).
    bool matches(const wxString& name) const;
    // Whether path, once its symbolic links are resolved, lies in the root.
    bool insideRoot(const wxString& path) const;

    wxTextCtrl* m_textName = nullptr;
    wxButton* m_buttonOk = nullptr;
    wxStaticText* m_labelFilter = nullptr;
    wxButton* m_buttonCancel = nullptr;
    wxListCtrl* m_list = nullptr;
    qvxPushButton* m_buttonUp = nullptr;     // "Up one level"
    qvxPushButton* m_buttonRoot = nullptr;   // back to the root
    wxString m_startFolder;     // shown first; after every listing the folder last listed
    wxString m_rootFolder;      // never listed above this
    wxString m_currentFolder;   // the folder listed
    wxArrayString m_extensions; // with or without their '.'; empty: all files
    wxString m_caption;         // the title of this use
    bool m_openMode = true;     // true: a file to load; false: a name to save to
    wxImageList m_imageList;    // 0 folder, 1 file, 2 file matching the typed name
    std::vector<wxBitmap*> m_icons;   // owned, in the image list's order
    wxArrayString m_files;      // names found in the current folder, unsorted
    wxArrayString m_folders;
    wxString m_path;            // the result; empty until a choice is accepted
    bool m_settingName = false; // the dialog itself writes the name field: no filtering

private:
    void prepare(bool open, const std::string& rootFolder, const std::string& startFolder,
                 const std::vector<std::string>& extensions, const std::string& caption);
    void createControls();
    void loadIcons();
    // The folder, a separator unless it ends in one, and the name.
    wxString childOf(const wxString& folder, const wxString& name) const;
    void accept(const wxString& candidate);
    void setName(const wxString& text);

    void OnNameChanged(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnRoot(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(qvxFileSelector);
    wxDECLARE_EVENT_TABLE();
};
