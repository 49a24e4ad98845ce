// The plug-in manager "VST plug-ins": the folders to search, the list of
// plug-ins found there (refresh, search, delete), and the choice of the
// plug-in the VST host module loads. Modal, GUI thread. The list, its files
// and its scan are qvxVstPluginList's; the folder chooser can be replaced
// (tests answer it without a window).
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <string>

#include "engine/vsthost/qvxVstPluginList.h"

class wxButton;
class wxCheckBox;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

class VSTpluginsgui : public wxDialog {
public:
    enum {
        ID_PATHS = 10001,
        ID_ADD_PATH = 10002,
        ID_DELETE_PATH = 10003,
        ID_PLUGINS = 10004,
        ID_RESCAN = 10005,
        ID_REFRESH = 10006,
        ID_ALWAYS_REFRESH = 10007,
        ID_SEARCH = 10008,
        ID_CLEAR_SEARCH = 10009,
        ID_DELETE_LIST = 10010,
        ID_DIALOG = 10000,
    };
    // Rows of the folder list in view without scrolling.
    static constexpr int kPathRowsShown = 5;
    // (parent, start folder) -> the chosen folder, "" when cancelled.
    using FolderChooser = std::function<std::string(wxWindow*, const std::string&)>;

    VSTpluginsgui();
    VSTpluginsgui(wxWindow* parent, bool* refreshOnOpen, wxWindowID id = ID_DIALOG,
                  const wxString& caption = wxGetTranslation("VST plug-ins"), const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxSize(400, 300), long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~VSTpluginsgui() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void CreateControls();

    // The first activation or the modal start, whichever comes first,
    // schedules startUp once.
    void OnActivate(wxActivateEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);
    void scheduleStartUp();
    void OnTimer(wxTimerEvent& event);
    void OnRefreshNow(wxCommandEvent& event);
    void OnRescan(wxCommandEvent& event);
    void OnAddPath(wxCommandEvent& event);
    void OnDeletePath(wxCommandEvent& event);
    void OnEditPath(wxCommandEvent& event);
    void OnAlwaysRefresh(wxCommandEvent& event);
    void OnSearchText(wxCommandEvent& event);
    void OnClearSearch(wxCommandEvent& event);
    void deleteList(wxCommandEvent& event);
    void OnPluginSelected(wxCommandEvent& event);
    void OnPluginDoubleClick(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // The start-up step the first activation schedules; tests call it.
    void startUp();
    void fillList();
    void fillPathList();
    std::string chooseFolder(const std::string& start);
    void scanForPlugins();

    static void setFolderChooser(FolderChooser chooser);

    qvxVstPluginList m_list;
    bool* m_pbRefreshOnOpen = nullptr;
    bool m_bFirstActivate = false;
    wxTimer m_timer;
    wxCheckBox* m_pAlwaysRefresh = nullptr;
    wxButton* m_pRefreshNow = nullptr;
    wxListBox* m_pPaths = nullptr;
    wxTextCtrl* m_pSearch = nullptr;
    wxListBox* m_pPlugins = nullptr;
    wxStaticText* m_pCount = nullptr;
    wxStaticText* m_pStatus = nullptr;

private:
    static FolderChooser s_chooser;

    wxDECLARE_DYNAMIC_CLASS(VSTpluginsgui);
    wxDECLARE_EVENT_TABLE();
};
