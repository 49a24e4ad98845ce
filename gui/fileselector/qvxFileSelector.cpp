/*
 * Runs a dialog for opening or saving a file beneath one root folder and leaves the chosen path in
 * m_path. showOpen and showSave both go through prepare, which settles the folder, filter and mode
 * and then lists the folder; they start no modal loop themselves. listFolder collects the names
 * and fillList draws them, folders first, an order by which the click handlers tell folders from
 * files. The Ok button and a double click on a file meet in accept, which checks the root again
 * before it ends the loop.
 */
#include "gui/fileselector/qvxFileSelector.h"

#include "engine/core/qvxGUISink.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <system_error>

// Lets the toolkit make the dialog by class name with the default constructor, which creates no
// controls. That is why prepare and fillList test m_list for null.
wxIMPLEMENT_DYNAMIC_CLASS(qvxFileSelector, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(qvxFileSelector, wxDialog)
    EVT_TEXT(qvxFileSelector::kNameId, qvxFileSelector::OnNameChanged)
    EVT_LIST_ITEM_SELECTED(qvxFileSelector::kListId, qvxFileSelector::OnItemSelected)
    EVT_LIST_ITEM_ACTIVATED(qvxFileSelector::kListId, qvxFileSelector::OnItemActivated)
    EVT_BUTTON(qvxFileSelector::kOkId, qvxFileSelector::OnOk)
    EVT_BUTTON(qvxFileSelector::kCancelId, qvxFileSelector::OnCancel)
    EVT_BUTTON(qvxFileSelector::kUpId, qvxFileSelector::OnUp)
    EVT_BUTTON(qvxFileSelector::kRootId, qvxFileSelector::OnRoot)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

constexpr int kIconSide = 16;   // the list's small icons

// Both kinds of slash count, whatever the platform.
bool endsInSeparator(const wxString& s)
{
    return !s.empty() && (s.Last() == '/' || s.Last() == '\\');
}

// The path with its symbolic links resolved as far as it exists; the rest
// normalised by name ("a/../b" is "b").
std::filesystem::path resolved(const wxString& path)
{
    // Works for a path whose last parts do not exist yet, as with a file about to be saved. The
    // error_code form reports a failure instead of throwing.
    std::error_code error;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(path.utf8_string()), error);
    // If links cannot be resolved, the path is compared by its names alone, still with ".." worked
    // out.
    if (error)
        return std::filesystem::path(path.utf8_string()).lexically_normal();
    return p;
}

}  // namespace

qvxFileSelector::qvxFileSelector() = default;

qvxFileSelector::qvxFileSelector(wxWindow* parent, int id, const wxString& caption, const wxPoint& position,
                                 const wxSize& size, long style)
{
    // The window has to exist before createControls can give it children.
    Create(parent, id, caption, position, size, style, "dialog");
    createControls();
    m_settingName = false;
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

qvxFileSelector::~qvxFileSelector()
{
    // The dialog owns the bitmaps that loadIcons made with new.
    for (wxBitmap* icon : m_icons)
        delete icon;
}

qvxFileSelectorInterface* qvxFileSelector::make(qvxGUISink* mainPanel, const std::string& title)
{
    // Null when the sink is not a window; the dialog then has no parent.
    wxWindow* parent = dynamic_cast<wxWindow*>(mainPanel);
    return new qvxFileSelector(parent, kDialogId, wxString::FromUTF8(title));
}

void qvxFileSelector::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* second = new wxBoxSizer(wxVERTICAL);
    top->Add(second, 1, wxEXPAND | wxALL, 0);
    auto* third = new wxBoxSizer(wxVERTICAL);
    second->Add(third, 0, wxEXPAND | wxALL, 0);

    // Three columns filled in the order of the Add calls: label, name and Ok in the first row,
    // then navigation buttons, filter text and Cancel in the second. Moving a block moves its
    // place on the screen.
    auto* grid = new wxFlexGridSizer(3);
    third->Add(grid, 0, wxEXPAND | wxALL, 0);
    grid->Add(new wxStaticText(this, wxID_STATIC, "File name:"), 0, wxALIGN_CENTER | wxALL, 5);
    m_textName = new wxTextCtrl(this, kNameId, wxEmptyString, wxDefaultPosition, wxSize(300, -1), 0,
                                wxDefaultValidator, "text");
    grid->Add(m_textName, 0, wxEXPAND | wxALL, 5);
    m_buttonOk = new wxButton(this, kOkId, "Ok");
    grid->Add(m_buttonOk, 0, wxALIGN_CENTER | wxALL, 5);

    auto* navigation = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(navigation, 0, wxALIGN_CENTER | wxALL, 0);
    // Each row describes one button, and member points to the field that receives it, so the loop
    // can set m_buttonUp and m_buttonRoot alike.
    const struct {
        int id;
        int type;
        const char* tip;
        qvxPushButton** member;
    } buttons[] = {{kUpId, 300, "Up one level", &m_buttonUp},
                   {kRootId, 301, "Go to allowed root level of this file selector", &m_buttonRoot}};
    for (const auto& b : buttons) {
        auto* button = new qvxPushButton(this, b.id, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
        button->setBitmapPath("skins");
        button->m_group = 0;
        button->m_sticky = true;
        button->m_hoveringSquare = true;
        button->setType(b.type);
        button->prepareBitmaps();
        button->SetToolTip(b.tip);
        button->SetMinSize(button->GetBestSize());
        navigation->Add(button, 0, wxALL, 5);
        *b.member = button;
    }
    m_labelFilter = new wxStaticText(this, wxID_STATIC, "Wildcard");
    grid->Add(m_labelFilter, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_buttonCancel = new wxButton(this, kCancelId, "Cancel");
    grid->Add(m_buttonCancel, 0, wxALIGN_CENTER | wxALL, 5);

    m_list = new wxListCtrl(this, kListId, wxDefaultPosition, wxSize(-1, 200), wxLC_LIST | wxLC_SINGLE_SEL,
                            wxDefaultValidator, "listCtrl");
    third->Add(m_list, 0, wxEXPAND | wxALL, 5);

    // Last, because loadIcons hands the images to m_list.
    loadIcons();
}

void qvxFileSelector::loadIcons()
{
    m_imageList.Create(kIconSide, kIconSide, true, 3);
    const wxString folder = wxString::FromUTF8(qvxDataFolder()) + "/skins/";
    // The order of the names fixes the image numbers that fillList uses: 0 for a folder, 1 for a
    // file, 2 for a file matching the typed text. Each name must therefore add an image, or later
    // numbers would shift.
    for (const char* name : {"generic_folder.png", "generic_file.png", "filtered_file.png"}) {
        // A missing icon leaves an empty square: the list still works.
        const qvxBitmap icon(folder + name, qvxBitmap::kAnyType);
        wxImage image = icon.isUsable() && icon.getWidth() > 0 ? icon.toImage() : wxImage();
        if (!image.IsOk()) {
            image.Create(kIconSide, kIconSide);
            // The image needs an alpha channel before SetAlpha may be used; zero in every pixel
            // then makes the square invisible.
            image.InitAlpha();
            for (int y = 0; y < kIconSide; ++y)
                for (int x = 0; x < kIconSide; ++x)
                    image.SetAlpha(x, y, 0);
        } else if (image.GetWidth() != kIconSide || image.GetHeight() != kIconSide) {
            // An image list holds pictures of one size, so others are scaled to 16 by 16.
            image.Rescale(kIconSide, kIconSide, wxIMAGE_QUALITY_HIGH);
        }
        m_icons.push_back(new wxBitmap(image));
        m_imageList.Add(*m_icons.back());
    }
    // SetImageList, unlike AssignImageList, leaves the list with its owner, here the dialog's own
    // member.
    m_list->SetImageList(&m_imageList, wxIMAGE_LIST_SMALL);
}

void qvxFileSelector::showOpen(const std::string& rootFolder, const std::string& startFolder,
                               const std::vector<std::string>& extensions, const std::string& caption)
{
    prepare(true, rootFolder, startFolder, extensions, caption);
}

void qvxFileSelector::showSave(const std::string& rootFolder, const std::string& startFolder,
                               const std::vector<std::string>& extensions, const std::string& caption)
{
    prepare(false, rootFolder, startFolder, extensions, caption);
}

// Can be called again on the same dialog: folder, extensions, caption and mode are all replaced.
// The root is set before insideRoot is asked, since that compares with m_rootFolder. With root
// "/data/a" and start "/data/b", the dialog opens in "/data/a".
void qvxFileSelector::prepare(bool open, const std::string& rootFolder, const std::string& startFolder,
                              const std::vector<std::string>& extensions, const std::string& caption)
{
    m_startFolder = wxString::FromUTF8(startFolder);
    m_rootFolder = wxString::FromUTF8(rootFolder);
    m_currentFolder = m_startFolder.empty() ? m_rootFolder : m_startFolder;
    // A start folder outside the root would let the user work outside it.
    if (!insideRoot(m_currentFolder))
        m_currentFolder = m_rootFolder;
    m_extensions.clear();
    for (const std::string& e : extensions)
        m_extensions.Add(wxString::FromUTF8(e));
    m_caption = wxString::FromUTF8(caption);
    m_openMode = open;
    if (!m_list)
        return;   // made by class name, without controls: nothing to show
    SetTitle(m_caption);

    if (m_extensions.empty()) {
        m_labelFilter->SetLabel("Displaying files of all types.");
    } else {
        wxString label = "Displaying files of type: ";
        for (size_t i = 0; i < m_extensions.size(); ++i) {
            if (i > 0)
                label += ", ";
            // Extensions may come with or without the dot: ".wav" and "wav" both read "*.wav",
            // just as matches treats them alike.
            label += m_extensions[i].StartsWith(".") ? "*" + m_extensions[i] : "*." + m_extensions[i];
        }
        m_labelFilter->SetLabel(label);
    }
    // The new filter text may need more room, so layout and least size are worked out again.
    Layout();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    listFolder();
}

wxString qvxFileSelector::childOf(const wxString& folder, const wxString& name) const
{
    // Avoids a doubled slash: "/" and "a" give "/a". The name is joined as it is, so "../x" is
    // only worked out later by insideRoot.
    return endsInSeparator(folder) ? folder + name : folder + "/" + name;
}

bool qvxFileSelector::insideRoot(const wxString& path) const
{
    // Both sides are resolved, so a link is judged by where it leads and not by where it lies.
    const std::filesystem::path root = resolved(m_rootFolder);
    const std::filesystem::path p = resolved(path);
    // Component by component, so "/data/moduleparams2" is not inside "/data/moduleparams".
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (r->empty())   // the empty name after a trailing separator
            continue;
        // A path that ends before the root does lies above it: for root "/data/a", "/data" fails
        // here, while "/data/a" and "/data/a/b" pass.
        if (q == p.end() || *r != *q)
            return false;
    }
    return true;
}

bool qvxFileSelector::matches(const wxString& name) const
{
    if (m_extensions.empty())
        return true;
    const wxString upper = name.Upper();
    for (const wxString& e : m_extensions) {
        // The dot is part of the comparison, so "wav" accepts "take.wav" but not "mywav". Both
        // sides are in upper case, so "TAKE.WAV" passes as well.
        const wxString dotted = (e.StartsWith(".") ? e : "." + e).Upper();
        if (upper.EndsWith(dotted))
            return true;
    }
    return false;
}

void qvxFileSelector::listFolder()
{
    m_folders.clear();
    m_files.clear();
    // Silences the toolkit's log messages until the function returns.
    wxLogNull quiet;   // an unreadable folder lists nothing, silently
    wxDir dir;
    if (wxDir::Exists(m_currentFolder) && dir.Open(m_currentFolder)) {
        wxString name;
        // The flags leave out hidden entries as well as "." and "..", so going up is left to the
        // button.
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS); more; more = dir.GetNext(&name)) {
            const wxString full = childOf(m_currentFolder, name);
            // A link that leads out of the root is not offered at all.
            if (!insideRoot(full))
                continue;
            // Folders are kept whatever the extensions say; otherwise the user could not reach
            // files deeper down.
            if (wxDir::Exists(full))
                m_folders.Add(name);
            else if (matches(name))
                m_files.Add(name);
        }
    }
    // Shows the whole folder without a filter. Text standing in the name field is left as it is.
    fillList(wxEmptyString);
    m_startFolder = m_currentFolder;
}

// Rows 0 to m_folders.size() - 1 are folders and files follow: with three folders, row 3 is the
// first file. OnItemSelected and OnItemActivated count on this.
void qvxFileSelector::fillList(const wxString& typed)
{
    if (!m_list)
        return;
    m_list->DeleteAllItems();
    long row = 0;
    for (const wxString& folder : m_folders)
        m_list->InsertItem(row++, folder, 0);
    // Typed text filters files by any part of the name, without regard to case: "bass" keeps
    // "SubBass.ini". Folders stay listed.
    const wxString wanted = typed.Upper();
    for (const wxString& file : m_files) {
        if (typed.empty())
            m_list->InsertItem(row++, file, 1);
        else if (file.Upper().Contains(wanted))
            m_list->InsertItem(row++, file, 2);
    }
}

// Puts a picked name in the field without filtering the list by it. ChangeValue sends no text
// event, and the flag makes OnNameChanged pass over one that came all the same.
void qvxFileSelector::setName(const wxString& text)
{
    m_settingName = true;
    m_textName->ChangeValue(text);
    m_settingName = false;
}

void qvxFileSelector::accept(const wxString& candidate)
{
    // Typed names may climb ("../x") or pass a link: the root holds either way.
    if (!insideRoot(candidate)) {
        // SetValue, unlike ChangeValue, sends a text event, so emptying the field also brings the
        // full list back through OnNameChanged.
        m_textName->SetValue(wxEmptyString);
        return;
    }
    if (m_openMode) {
        // Also false for a folder, so opening needs an existing file.
        if (!wxFileName::FileExists(candidate)) {
            m_settingName = false;
            m_textName->SetValue(wxEmptyString);
            return;
        }
    } else if (wxFileName::FileExists(candidate)) {
        wxGenericMessageDialog ask(this, "Overwrite file?", "File exists", wxYES_NO | wxICON_QUESTION);
        // Answering no keeps the dialog open with the name still in the field.
        if (ask.ShowModal() == wxID_NO)
            return;
    }
    // Set before the loop ends, so the path is ready when the modal call returns wxID_OK.
    m_path = candidate;
    EndModal(wxID_OK);
}

void qvxFileSelector::OnNameChanged(wxCommandEvent&)
{
    if (!m_settingName)
        fillList(m_textName->GetValue());
    // Dropped after each event, so one set flag can hide one change at most.
    m_settingName = false;
}

void qvxFileSelector::OnItemSelected(wxListEvent&)
{
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0)
        return;
    // A folder row empties the field, so that a file name picked earlier does not linger there.
    if (item < long(m_folders.size()))
        setName(wxEmptyString);
    else
        setName(m_list->GetItemText(item));
}

void qvxFileSelector::OnItemActivated(wxListEvent& event)
{
    const long item = event.GetIndex();
    // Guards the lookups below against an event that names no row.
    if (item < 0 || item >= m_list->GetItemCount())
        return;
    const wxString name = m_list->GetItemText(item);
    if (item < long(m_folders.size())) {
        const wxString folder = childOf(m_currentFolder, name);
        // Checked again because a link on the disk may have changed since the folder was listed.
        if (!insideRoot(folder))
            return;
        m_currentFolder = folder;
        listFolder();
        return;
    }
    // The same way as Ok, so a double click while saving also asks before overwriting.
    accept(childOf(m_currentFolder, name));
}

void qvxFileSelector::OnOk(wxCommandEvent&)
{
    // The text is always joined to the current folder, so even a name typed with a leading slash
    // is taken as lying beneath it.
    accept(childOf(m_currentFolder, m_textName->GetValue()));
}

void qvxFileSelector::OnCancel(wxCommandEvent&)
{
    // Clears a path left from an earlier use, so that a cancelled dialog reports none.
    m_path.clear();
    EndModal(wxID_CANCEL);
}

void qvxFileSelector::OnUp(wxCommandEvent&)
{
    std::string folder = m_currentFolder.utf8_string();
    // If the path ends in a separator, as "/data/a/b/" does, dropping it leaves the folder's own
    // name at the end for the next call to strip.
    if (!folder.empty())
        folder.pop_back();
    qvxStripFileName(folder);
    m_currentFolder = wxString::FromUTF8(folder);
    // Up from the root stays at the root: for "/data/a" the parent is shorter and is replaced. The
    // length test alone would let a longer path elsewhere through, which insideRoot rules out.
    if (m_currentFolder.length() < m_rootFolder.length() || !insideRoot(m_currentFolder))
        m_currentFolder = m_rootFolder;
    listFolder();
}

void qvxFileSelector::OnRoot(wxCommandEvent&)
{
    m_currentFolder = m_rootFolder;
    listFolder();
}
