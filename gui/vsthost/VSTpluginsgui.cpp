/*
 * Shows a dialog in which the user keeps a list of plug-in folders, scans them and picks one
 * plug-in. Once the window is up, a short timer runs the start-up: it loads the folders, asks for
 * one if there are none, loads the known plug-ins and either lists them or queues a refresh. The
 * folder rows mirror the path vector by position, while plug-in rows carry their index as client
 * data because the list is filtered. Folder edits stay in memory until a plug-in is chosen or the
 * dialog is closed. The choice is left in m_list.m_selected, with return code 1.
 */
#include "gui/vsthost/VSTpluginsgui.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "engine/vsthost/qvxVSThost.h"

wxIMPLEMENT_DYNAMIC_CLASS(VSTpluginsgui, wxDialog);

// The timer entry accepts any id, so a second timer owned by the dialog would also end up in
// OnTimer unless the two are told apart.
wxBEGIN_EVENT_TABLE(VSTpluginsgui, wxDialog)
    EVT_ACTIVATE(VSTpluginsgui::OnActivate)
    EVT_INIT_DIALOG(VSTpluginsgui::OnInitDialog)
    EVT_TIMER(wxID_ANY, VSTpluginsgui::OnTimer)
    EVT_CLOSE(VSTpluginsgui::OnClose)
    EVT_CHECKBOX(VSTpluginsgui::ID_ALWAYS_REFRESH, VSTpluginsgui::OnAlwaysRefresh)
    EVT_BUTTON(VSTpluginsgui::ID_REFRESH, VSTpluginsgui::OnRefreshNow)
    EVT_BUTTON(VSTpluginsgui::ID_RESCAN, VSTpluginsgui::OnRescan)
    EVT_BUTTON(VSTpluginsgui::ID_ADD_PATH, VSTpluginsgui::OnAddPath)
    EVT_BUTTON(VSTpluginsgui::ID_DELETE_PATH, VSTpluginsgui::OnDeletePath)
    EVT_LISTBOX_DCLICK(VSTpluginsgui::ID_PATHS, VSTpluginsgui::OnEditPath)
    EVT_TEXT(VSTpluginsgui::ID_SEARCH, VSTpluginsgui::OnSearchText)
    EVT_BUTTON(VSTpluginsgui::ID_CLEAR_SEARCH, VSTpluginsgui::OnClearSearch)
    EVT_BUTTON(VSTpluginsgui::ID_DELETE_LIST, VSTpluginsgui::deleteList)
    EVT_LISTBOX(VSTpluginsgui::ID_PLUGINS, VSTpluginsgui::OnPluginSelected)
    EVT_LISTBOX_DCLICK(VSTpluginsgui::ID_PLUGINS, VSTpluginsgui::OnPluginDoubleClick)
wxEND_EVENT_TABLE()

VSTpluginsgui::FolderChooser VSTpluginsgui::s_chooser;

// The chooser is static and so shared by all dialogs of this class. Handing over an empty one
// brings back the toolkit's folder dialog.
void VSTpluginsgui::setFolderChooser(FolderChooser chooser)
{
    s_chooser = std::move(chooser);
}

VSTpluginsgui::VSTpluginsgui() = default;

// The flag's address is stored before Create runs, because CreateControls reads it for the check
// box. OnAlwaysRefresh writes through it later, so the flag must outlive the dialog.
VSTpluginsgui::VSTpluginsgui(wxWindow* parent, bool* refreshOnOpen, wxWindowID id, const wxString& caption,
                             const wxPoint& pos, const wxSize& size, long style)
    : m_pbRefreshOnOpen(refreshOnOpen)
{
    Create(parent, id, caption, pos, size, style);
}

VSTpluginsgui::~VSTpluginsgui() = default;

bool VSTpluginsgui::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    // Stops command events of the controls from climbing to the parent window, whose handlers
    // might use the same ids.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Fits the window to its contents and makes that the minimum, so the size passed in does not
    // decide the final one.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void VSTpluginsgui::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    auto* pathsBox = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Search paths"));
    column->Add(pathsBox, 0, wxEXPAND | wxALL, 5);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    pathsBox->Add(pathRow, 0, wxALIGN_RIGHT | wxALL, 5);
    m_pAlwaysRefresh = new wxCheckBox(this, ID_ALWAYS_REFRESH, wxGetTranslation("Always refresh on open"));
    // Without a flag the box starts unticked.
    m_pAlwaysRefresh->SetValue(m_pbRefreshOnOpen && *m_pbRefreshOnOpen);
    pathRow->Add(m_pAlwaysRefresh, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pRefreshNow = new wxButton(this, ID_REFRESH, wxGetTranslation("Refresh now"));
    m_pRefreshNow->SetDefault();
    m_pRefreshNow->SetToolTip(wxGetTranslation("Scan disk for new or removed VST plug-ins."));
    pathRow->Add(m_pRefreshNow, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* rescan = new wxButton(this, ID_RESCAN, wxGetTranslation("Rescan"));
    rescan->SetToolTip(wxGetTranslation("Deep scan. Asks plug-in for name and features."));
    // A hidden item gets no room from the sizer; the button's event entry stays in place.
    rescan->Show(false);
    pathRow->Add(rescan, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    pathRow->Add(new wxButton(this, ID_ADD_PATH, wxGetTranslation("Add path")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 5);
    pathRow->Add(new wxButton(this, ID_DELETE_PATH, wxGetTranslation("Delete path")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Five rows in view and a scroll bar for more: the folders are up to
    // kMaxStoredPaths. A row is the text's height and the toolkit's padding.
    const int row = std::max(24, GetCharHeight() * 3 / 2 + 4);
    // With a character height of 16, a row is 16 * 3 / 2 + 4 = 28, and five rows give 5 * 28 + 8 =
    // 148. With a height of 12 the sum is 22, so the floor of 24 applies and the box is 128 high.
    m_pPaths = new wxListBox(this, ID_PATHS, wxDefaultPosition, wxSize(-1, kPathRowsShown * row + 8), 0, nullptr,
                             wxLB_SINGLE | wxLB_NEEDED_SB);
    pathsBox->Add(m_pPaths, 0, wxEXPAND | wxALL, 5);

    auto* pluginsBox = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Available VST plug-ins"));
    column->Add(pluginsBox, 0, wxEXPAND | wxALL, 5);
    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    pluginsBox->Add(searchRow, 0, wxEXPAND | wxALL, 5);
    searchRow->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Type to search list:")), 0,
                   wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pSearch = new wxTextCtrl(this, ID_SEARCH, wxString(), wxDefaultPosition, wxSize(200, -1));
    searchRow->Add(m_pSearch, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* clear = new wxButton(this, ID_CLEAR_SEARCH, wxGetTranslation("Clear search"));
    clear->SetToolTip(wxGetTranslation("Clear search text field."));
    searchRow->Add(clear, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* del = new wxButton(this, ID_DELETE_LIST, wxGetTranslation("Delete!"));
    del->SetToolTip(wxGetTranslation("Deletes and forgets the entire plug-in list."));
    searchRow->Add(del, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pPlugins = new wxListBox(this, ID_PLUGINS, wxDefaultPosition, wxSize(-1, 200), 0, nullptr, wxLB_SINGLE);
    pluginsBox->Add(m_pPlugins, 0, wxEXPAND | wxALL, 5);
    auto* countRow = new wxBoxSizer(wxHORIZONTAL);
    pluginsBox->Add(countRow, 0, wxEXPAND | wxALL, 5);
    wxString counting = wxGetTranslation("Counting...");
    // Padding to 48 characters reserves width for the longer count text set later; the 11
    // characters of the English text get 37 blanks. The comparison is needed because the lengths
    // are unsigned: a translation of 60 characters would make 48 - 60 wrap to a huge number.
    counting.Pad(48 > counting.length() ? 48 - counting.length() : 0);
    m_pCount = new wxStaticText(this, wxID_STATIC, counting);
    countRow->Add(m_pCount, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The blanks hold room for the scan result that scanForPlugins writes here.
    m_pStatus = new wxStaticText(this, wxID_STATIC, wxString(' ', 54));
    countRow->Add(m_pStatus, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Arms scheduleStartUp, now that the controls the start-up fills exist.
    m_bFirstActivate = true;
}

void VSTpluginsgui::OnActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        scheduleStartUp();
    event.Skip();
}

void VSTpluginsgui::OnInitDialog(wxInitDialogEvent& event)
{
    // A dialog that no window manager activates (a host's display without
    // one, a plug-in's window) starts up all the same.
    scheduleStartUp();
    event.Skip();
}

// Activation and dialog initialisation both call this, and the flag lets the first one through.
// The work is left to a one-shot timer of 250 ms, so the event handler returns before any loading
// or message box begins.
void VSTpluginsgui::scheduleStartUp()
{
    if (!m_bFirstActivate)
        return;
    m_bFirstActivate = false;
    m_timer.SetOwner(this, wxID_ANY);
    m_timer.StartOnce(250);
}

void VSTpluginsgui::OnTimer(wxTimerEvent&)
{
    m_timer.Stop();
    startUp();
}

void VSTpluginsgui::startUp()
{
    // Once: a start-up already scheduled or made is not scheduled again.
    m_bFirstActivate = false;
    m_list.loadPaths();
    // If the user cancels the chooser, the list stays empty and the start-up carries on without a
    // folder.
    if (m_list.m_paths.empty()) {
        qvxMessage(QVX_MSG_OK,
                   "There are no VST plug-in folders specified.\n\nPlease continue to specify a folder which either "
                   "contains plug-ins\nor where you intend to install plug-ins at a later time.");
        const std::string chosen = chooseFolder(qvxDataFolder());
        if (!chosen.empty())
            m_list.m_paths.push_back(chosen);
    }
    fillPathList();
    m_list.loadPluginList(GetParent() != nullptr);
    if (m_pbRefreshOnOpen && *m_pbRefreshOnOpen) {
        // The button is disabled until OnRefreshNow enables it again, so a second refresh cannot
        // be clicked while this one waits.
        m_pRefreshNow->Enable(false);
        wxCommandEvent click(wxEVT_BUTTON, ID_REFRESH);
        click.SetEventObject(m_pRefreshNow);
        // Queued rather than called, so the repaint below happens before the scan holds up the
        // window. The queue takes ownership of the event, hence the clone of the local one. This
        // branch does not fill the list itself; OnRefreshNow does so after the scan.
        wxQueueEvent(GetEventHandler(), click.Clone());
    } else {
        fillList();
    }
    Refresh();
    Update();
}

// Updates the plug-in data and the status text but not the list box, so callers follow it with
// fillList. The busy cursor lasts until the function returns.
void VSTpluginsgui::scanForPlugins()
{
    wxBusyCursor busy;
    const bool changed = m_list.scanForPlugins();
    m_pStatus->SetLabel(changed ? wxGetTranslation("(Changes were found!)") : wxString());
}

void VSTpluginsgui::OnRefreshNow(wxCommandEvent&)
{
    scanForPlugins();
    fillList();
    m_pRefreshNow->Enable(true);
}

void VSTpluginsgui::OnRescan(wxCommandEvent&)
{
    scanForPlugins();
    fillList();
}

// Returns the folder as UTF-8, or an empty string when the user cancels. Callers take empty as no
// change, so an installed chooser must keep to the same rule.
std::string VSTpluginsgui::chooseFolder(const std::string& start)
{
    if (s_chooser)
        return s_chooser(this, start);
    wxDirDialog dialog(this, wxGetTranslation("Choose VST path"), wxString::FromUTF8(start),
                       wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return std::string();
    return std::string(dialog.GetPath().utf8_str());
}

// Rebuilds the rows in the order of m_paths. Deleting and editing use the row number as the vector
// index, so the box must stay unsorted and be refilled after each change to the vector.
void VSTpluginsgui::fillPathList()
{
    m_pPaths->Clear();
    for (const std::string& p : m_list.m_paths)
        m_pPaths->Append(wxString::FromUTF8(p));
}

void VSTpluginsgui::OnAddPath(wxCommandEvent&)
{
    const std::string chosen = chooseFolder(std::string());
    if (!chosen.empty())
        m_list.m_paths.push_back(chosen);
    fillPathList();
}

void VSTpluginsgui::OnDeletePath(wxCommandEvent&)
{
    const int at = m_pPaths->GetSelection();
    // Tested before the erase, because an iterator outside the vector would be undefined
    // behaviour.
    if (at == wxNOT_FOUND || at >= int(m_list.m_paths.size()))
        return;
    m_list.m_paths.erase(m_list.m_paths.begin() + at);
    fillPathList();
}

// The new folder takes the old one's place in the order; a cancelled chooser leaves the old one.
void VSTpluginsgui::OnEditPath(wxCommandEvent& event)
{
    const int at = event.GetSelection();
    if (at < 0 || at >= int(m_list.m_paths.size()))
        return;
    const std::string chosen = chooseFolder(m_list.m_paths[size_t(at)]);
    if (!chosen.empty())
        m_list.m_paths[size_t(at)] = chosen;
    fillPathList();
}

void VSTpluginsgui::OnAlwaysRefresh(wxCommandEvent&)
{
    // Written through to the caller's flag at once, not when the dialog closes.
    if (m_pbRefreshOnOpen)
        *m_pbRefreshOnOpen = m_pAlwaysRefresh->GetValue();
}

void VSTpluginsgui::OnSearchText(wxCommandEvent&)
{
    fillList();
}

void VSTpluginsgui::OnClearSearch(wxCommandEvent&)
{
    // SetValue raises a text event, so OnSearchText refills the list. ChangeValue would raise none
    // and leave the filtered rows standing.
    m_pSearch->SetValue(wxString());
}

void VSTpluginsgui::deleteList(wxCommandEvent&)
{
    if (qvxMessage(QVX_MSG_YES | QVX_MSG_NO,
                   "Are you sure you wish to delete the entire list of plug-ins?\nYou must refresh the list manually.") !=
        QVX_MSG_YES)
        return;
    m_list.deleteList();
    fillList();
}

// Rebuilds the visible rows from m_plugins under the search text. Both sides are put in upper
// case, so "rev" finds "Reverb", and an empty search lets any name through. The test sees the name
// alone: typing "crashed" does not find rows by their prefix.
void VSTpluginsgui::fillList()
{
    const wxString search = m_pSearch->GetValue().Upper();
    m_pPlugins->Clear();
    for (size_t i = 0; i < m_list.m_plugins.size(); ++i) {
        const VSTpluginInfo& p = m_list.m_plugins[i];
        const wxString name = wxString::FromUTF8(p.name);
        if (!search.empty() && !name.Upper().Contains(search))
            continue;
        // Our own plug-in would bring a second copy of this program and its
        // toolkit into this one: it is not offered.
        if (p.id == qvxVstPluginList::kNotAPlugin || p.id == uint32_t(qvxVSThost::kOwnPluginId))
            continue;
        wxString label;
        // The prefixes add up, so a plug-in with both marks reads "DISABLED - CRASHED - " and then
        // its name.
        if (!p.enabled)
            label += "DISABLED - ";
        if (p.id == qvxVstPluginList::kCrashed)
            label += "CRASHED - ";
        label += name;
        // Skipped plug-ins make row and index differ: if entry 1 is filtered out, row 1 carries
        // index 2. The number travels in the pointer itself, so there is nothing to free, but it
        // goes stale when m_plugins changes and the list is not refilled.
        m_pPlugins->Append(label, reinterpret_cast<void*>(i));
    }
    // Counts the rows shown, not the plug-ins known.
    m_pCount->SetLabel(wxString::Format(wxGetTranslation("Number of items in list: %d"), int(m_pPlugins->GetCount())));
}

// A single click on a row is already the choice: it copies the plug-in into m_selected and ends a
// modal run. If selectPlugin fails, the dialog stays open.
void VSTpluginsgui::OnPluginSelected(wxCommandEvent&)
{
    const int at = m_pPlugins->GetSelection();
    if (at == wxNOT_FOUND)
        return;
    const auto index = int(reinterpret_cast<intptr_t>(m_pPlugins->GetClientData(unsigned(at))));
    if (!m_list.selectPlugin(index, m_list.m_selected))
        return;
    if (!m_list.m_selected.enabled &&
        qvxMessage(QVX_MSG_YES | QVX_MSG_NO,
                   "The plug-in \"%s\" is marked as disabled.\nDo you wish to override and use it anyway?",
                   m_list.m_selected.name.c_str()) != QVX_MSG_YES) {
        // After a refusal both the row and m_selected are cleared, so the caller does not find the
        // declined plug-in there.
        m_pPlugins->SetSelection(wxNOT_FOUND);
        m_list.m_selected = VSTpluginInfo();
        return;
    }
    // EndModal raises no close event, so OnClose does not run on this path and the folders have to
    // be saved here.
    m_list.savePaths();
    // EndModal is valid only during a modal run; a modeless dialog just records the result and
    // stays open.
    if (IsModal())
        EndModal(1);
    else
        SetReturnCode(1);
}

void VSTpluginsgui::OnPluginDoubleClick(wxCommandEvent& event)
{
    OnPluginSelected(event);
}

void VSTpluginsgui::OnClose(wxCloseEvent& event)
{
    // Keeps folder edits even when the dialog is closed without a choice; skipping the event then
    // lets wxDialog close the window.
    m_list.savePaths();
    event.Skip();
}
