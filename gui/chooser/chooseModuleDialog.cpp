/*
 * Lets the player pick a module kind from a list sorted into categories and keeps the choice as an
 * index into m_vModules. Create makes the empty frame and must succeed before setModuleLists,
 * which stores the lists, builds the category buttons and ends in selectCategory. That call, also
 * reached from each category button, rebuilds the scrolled list through PopulateScrollWindow,
 * buildList and addModuleEntry. A kind's index travels as the offset in its "Select" button's id,
 * and OnSelectModule turns it back into m_iSelectedModule before it closes the dialog. The
 * category shown, help address, launcher and screen width are shared by all instances.
 */
#include "gui/chooser/chooseModuleDialog.h"
#include "gui/chooser/qvxKindTexts.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

wxIMPLEMENT_DYNAMIC_CLASS(chooseModuleDialog, wxDialog);

// The two id ranges meet without overlapping: 20000 to 20999 carry kind indexes, 21000 to 21999
// category ids. The handlers subtract the start of the range, so id 20042 is kind 42 and id 21003
// is category 3.
wxBEGIN_EVENT_TABLE(chooseModuleDialog, wxDialog)
    EVT_COMMAND_RANGE(chooseModuleDialog::kFirstSelectId, chooseModuleDialog::kFirstSelectId + 999,
                      wxEVT_COMMAND_BUTTON_CLICKED, chooseModuleDialog::OnSelectModule)
    EVT_COMMAND_RANGE(chooseModuleDialog::kFirstCategoryId, chooseModuleDialog::kFirstCategoryId + 999,
                      wxEVT_COMMAND_BUTTON_CLICKED, chooseModuleDialog::OnCategoryButton)
wxEND_EVENT_TABLE()

int chooseModuleDialog::s_iCategory = QVX_CATEGORY_AMPS;   // until a chooser shows another

namespace {

wxString g_helpPageAddress;
chooseModuleDialog::BrowserLauncher g_browserLauncher = nullptr;
// Zero or less means that the display's own width is used.
int g_screenWidth = 0;

bool launchDefaultBrowser(const wxString& url)
{
    // The toolkit hands the address to the desktop as one argument; no shell reads it.
    return wxLaunchDefaultBrowser(url);
}

// Everything but the unreserved characters of a URL escaped, so that a kind
// name can only ever be the query text.
wxString escapedQuery(const wxString& text)
{
    // Escaping works on UTF-8 bytes, not characters: a space becomes %20, and an e with an acute
    // accent, being the two bytes C3 and A9, becomes %C3%A9.
    const wxScopedCharBuffer bytes = text.utf8_str();
    wxString out;
    for (size_t i = 0; i < bytes.length(); ++i) {
        // Unsigned, because a plain char may be negative from 0x80 up and would then print as
        // eight hex digits instead of two.
        const unsigned char c = static_cast<unsigned char>(bytes.data()[i]);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved)
            out += wxUniChar(c);
        else
            out += wxString::Format("%%%02X", unsigned(c));
    }
    return out;
}

wxString dataFile(const wxString& relative)
{
    return wxString::FromUTF8(qvxDataFilePath(std::string(relative.utf8_str())).c_str());
}

// The handler on the window and every window inside it.
void bindWheel(wxWindow* window, const std::function<void(wxMouseEvent&)>& handler)
{
    // The recursion reaches only the windows that exist at the time of the call, so it has to run
    // after a list is complete, and again for each rebuilt list.
    window->Bind(wxEVT_MOUSEWHEEL, handler);
    for (wxWindow* child : window->GetChildren())
        bindWheel(child, handler);
}

}  // namespace

// Makes no window. It serves two-step creation, where Create has to follow before anything else is
// used.
chooseModuleDialog::chooseModuleDialog() = default;

chooseModuleDialog::chooseModuleDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                       const wxPoint& position, const wxSize& size, long style)
{
    Create(parent, id, caption, position, size, style);
}

chooseModuleDialog::~chooseModuleDialog() = default;

bool chooseModuleDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                                const wxSize& size, long style)
{
    m_iSelectedModule = -1;
    m_pModulePanel = nullptr;
    m_bCentred = false;
    // Set before the window is made. The style stops command events from climbing out of the
    // dialog into its parent, where the same ids could mean something else.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // When this fails no controls are made, so the category sizer and the scrolled window stay
    // unset and setModuleLists must not be called.
    if (!wxDialog::Create(parent, id, caption, position, size, style, "dialog"))
        return false;
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // The list is still empty here. PopulateScrollWindow centres once more when the first list has
    // given the dialog its real size.
    Centre(wxBOTH);
    return true;
}

// Stacks three things: the row for the category buttons, left empty until setModuleLists fills it,
// the scrolled window, and a spacer.
void chooseModuleDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_pCategorySizer = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pCategorySizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_pScrolledWindow = new wxScrolledWindow(this, kScrolledWindowId, wxDefaultPosition, wxSize(-1, 512), wxNO_BORDER,
                                             "panel");
    m_pScrolledWindow->SetBackgroundColour(wxColour(255, 255, 255));
    top->Add(m_pScrolledWindow, 0, wxEXPAND | wxALL, 5);
    m_pScrolledWindow->SetScrollbars(1, 1, 0, 0);
    // An invisible spacer 400 wide and 1 high. It keeps the dialog at least as wide as one entry
    // even when the list is empty.
    top->Add(400, 1, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// --- settings ------------------------------------------------------------------

void chooseModuleDialog::setHelpPageAddress(const wxString& address)
{
    g_helpPageAddress = address;
}

wxString chooseModuleDialog::helpPageAddress()
{
    return g_helpPageAddress;
}

void chooseModuleDialog::setBrowserLauncher(BrowserLauncher launcher)
{
    g_browserLauncher = launcher;
}

void chooseModuleDialog::setScreenWidth(int pixels)
{
    g_screenWidth = pixels;
}

// --- categories ----------------------------------------------------------------

void chooseModuleDialog::setModuleLists(const std::vector<MODULE_CATEGORY_INFO>& categories,
                                        const std::vector<MODULE_CORE_INFO>& modules, int category, bool doubleEngine)
{
    // The vectors are copied because later clicks on categories read them again, long after this
    // call has returned.
    m_vCategories = categories;
    m_vModules = modules;
    m_bDoubleEngine = doubleEngine;
    m_iMeasuredColumns = 0;   // other kinds: the widest list is measured again
    if (category != -1)
        s_iCategory = category;

    // A second call replaces the row instead of adding another.
    m_pCategorySizer->Clear(true);
    for (const MODULE_CATEGORY_INFO& c : m_vCategories) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        m_pCategorySizer->Add(column, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

        // The id carries the category, which is how selectCategory finds the button again and
        // OnCategoryButton learns what was clicked.
        auto* button = new qvxPushButton(this, kFirstCategoryId + c.category, wxDefaultPosition, wxSize(64, 64),
                                         wxNO_BORDER, wxDefaultValidator, "control");
        button->setType(c.buttonType);
        button->setToolTip("", false);
        button->setBitmapPath("skins");
        button->m_group = 1;
        button->m_sticky = true;   // one category stays pressed
        column->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

        auto* caption = new qvxStaticText(this, wxID_ANY, wxDefaultPosition, wxSize(64, 14), wxNO_BORDER,
                                          wxDefaultValidator, "control");
        caption->setLabel(wxString::FromUTF8(c.name.c_str()));
        caption->SetAdditionalID_int(kFirstCategoryId + c.category);   // a click on the name is a click on the button
        column->Add(caption, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    }
    Fit();
    Layout();
    // Has to come last: it looks up one of the buttons just made and fills the list from the
    // stored vectors. With category -1, s_iCategory still holds what an earlier chooser showed.
    selectCategory(s_iCategory);
}

void chooseModuleDialog::selectCategory(int category)
{
    s_iCategory = category;
    // The cast gives null when no button has this id, for instance when a remembered category is
    // not among the present ones. The list is filled all the same, then with whatever kinds carry
    // that category.
    if (auto* button = dynamic_cast<qvxPushButton*>(FindWindow(kFirstCategoryId + category)))
        button->setPressed(true, false);
    PopulateScrollWindow();
}

void chooseModuleDialog::OnCategoryButton(wxCommandEvent& event)
{
    const int category = event.GetId() - kFirstCategoryId;
    QVX_LOG(QVX_LOG_STATUS, "Module chooser shows category %d", category);
    selectCategory(category);
}

// --- the list ------------------------------------------------------------------

bool chooseModuleDialog::offers(int index) const
{
    // Comes before the vector is indexed, so -1 or an index past the end is answered with false.
    if (index < 0 || size_t(index) >= m_vModules.size())
        return false;
    const MODULE_CORE_INFO& kind = m_vModules[size_t(index)];
    if (kind.sname.empty() || !kind.bShowInChooser)
        return false;
    // The allocator is only compared with null, not called. A kind that has just allocFloat is
    // offered to the float engine and left out for the double one.
    return (m_bDoubleEngine ? kind.allocDouble : kind.allocFloat) != nullptr;
}

// Reads each offered kind's display name from its ini file on every call, then sorts by it. The
// result holds indexes into m_vModules, not positions in the list, because those indexes become
// button ids.
std::vector<int> chooseModuleDialog::kindsShown(int category) const
{
    // "Select" ids end where the category ids begin: a thousand kinds at most.
    std::vector<std::pair<wxString, int>> named;
    for (size_t i = 0; i < m_vModules.size() && i < 1000; ++i) {
        // Without any categories this filter is off, and the kinds of all categories go into one
        // list.
        if (!m_vCategories.empty() && m_vModules[i].category != category)
            continue;
        if (offers(int(i)))
            named.emplace_back(qvxKindDisplayName(m_vModules[i].sname), int(i));
    }
    // By the name the entry shows, "Amp 2" before "Amp 10"; registry order
    // among equal names.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return wxCmpNaturalGeneric(a.first, b.first) < 0; });
    std::vector<int> kinds;
    for (const auto& [name, index] : named)
        kinds.push_back(index);
    return kinds;
}

// The returned panel belongs to the scrolled window. The caller either keeps it as m_pModulePanel
// or destroys it after measuring.
wxPanel* chooseModuleDialog::buildList(int category, int columns)
{
    auto* panel = new wxPanel(m_pScrolledWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    panel->SetBackgroundColour(wxColour(255, 255, 255));
    // Only the number of columns is fixed; rows are added as needed, filled from left to right.
    // Five entries in two columns make three rows.
    auto* grid = new wxFlexGridSizer(columns, 0, 0);
    panel->SetSizer(grid);
    for (int index : kindsShown(category))
        if (wxPanel* entry = addModuleEntry(panel, index))
            grid->Add(entry, 0, wxEXPAND, 0);
    // Gives the panel the size its entries need. Both widestList and PopulateScrollWindow read
    // that size straight afterwards.
    panel->Fit();
    return panel;
}

int chooseModuleDialog::widestList(int columns)
{
    // Every tab's list is built once, unseen and without the error boxes its
    // entries would raise (those come when the tab is shown), to learn how
    // wide the widest is.
    if (m_vCategories.empty())
        return 0;
    // addModuleEntry reads this flag and then holds back its message boxes, warnings and the help
    // page. Otherwise a missing file would be reported while measuring and again when its tab is
    // shown.
    m_bMeasuring = true;
    int widest = 0;
    for (const MODULE_CATEGORY_INFO& c : m_vCategories) {
        wxPanel* list = buildList(c.category, columns);
        widest = std::max(widest, list->GetSize().x);
        // Deletes the trial list at once, so that its buttons do not stay in the scrolled window
        // with the same ids as those of the list shown.
        list->Destroy();
    }
    m_bMeasuring = false;
    return widest;
}

void chooseModuleDialog::PopulateScrollWindow()
{
    // Back to the top before the old list goes, so that the new one does not open at the old one's
    // scroll position.
    m_pScrolledWindow->Scroll(0, 0);
    // Holds back repainting until Thaw below. The two calls must stay paired, so a return placed
    // between them would leave the dialog frozen.
    Freeze();
    if (m_pModulePanel)
        m_pModulePanel->Destroy();

    const int screenWidth = g_screenWidth > 0 ? g_screenWidth : wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    // A width of 809 gives one column, 810 gives two.
    const int columns = screenWidth < kTwoColumnsWidth ? 1 : 2;
    QVX_LOG(QVX_LOG_STATUS, "Screen width is %d pixels. Using %d columns in module chooser", screenWidth, columns);
    // Measuring builds the list of every category and reads the files of its kinds, so it is done
    // only when the number of columns changes or setModuleLists has put the count back to 0, which
    // never equals 1 or 2.
    if (columns != m_iMeasuredColumns) {
        m_iListWidth = widestList(columns);
        m_iMeasuredColumns = columns;
    }
    m_pModulePanel = buildList(s_iCategory, columns);
    // Every tab as wide as the widest, so the dialog keeps its size when the
    // player switches tabs.
    if (m_pModulePanel->GetSize().x < m_iListWidth)
        m_pModulePanel->SetSize(m_iListWidth, m_pModulePanel->GetSize().y);
    m_pModulePanel->Layout();
    const wxSize size = m_pModulePanel->GetSize();
    m_pScrolledWindow->SetVirtualSize(size);
    // The scrollbar's width is added so that the bar does not take room from the list: a list 800
    // wide with a bar of 15 asks for 815.
    m_pScrolledWindow->SetMinSize(wxSize(size.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pScrolledWindow), 512));
    // One vertical scroll unit is one pixel, with size.y of them. OnWheel depends on this when it
    // compares scroll positions with the pixel tops of rows. Sideways there is a single unit, so
    // the list moves only up and down.
    m_pScrolledWindow->SetScrollbars(10, 1, 1, size.y, 0, 0);
    // The wheel goes to the window under the pointer, which is an entry's
    // text, button or logo more often than the list; each is given it.
    bindWheel(m_pModulePanel, [this](wxMouseEvent& e) { OnWheel(e); });

    Thaw();
    // Runs after the scrolled window has its new least size, which is what the dialog's own size
    // is worked out from.
    Fit();
    Layout();
    Refresh(true);
    Update();
    // Only the first fill centres the dialog; after that it stays where the player has moved it.
    if (!m_bCentred) {
        Centre(wxBOTH);
        m_bCentred = true;
    }
}

// Builds one entry: the logo at the left, beside it the "Select" button and name in a row, and the
// description beneath. A missing logo or ini file still leaves an entry that can be selected.
wxPanel* chooseModuleDialog::addModuleEntry(wxPanel* parent, int index)
{
    if (!offers(index))
        return nullptr;
    const wxString name = wxString::FromUTF8(m_vModules[size_t(index)].sname.c_str());
    const std::string nameBytes(name.utf8_str());

    auto* entry = new wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(400, -1), wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    entry->SetBackgroundColour(wxColour(255, 255, 255));
    auto* V = new wxBoxSizer(wxVERTICAL);
    entry->SetSizer(V);
    auto* H = new wxBoxSizer(wxHORIZONTAL);
    V->Add(H, 0, 0);

    // The logo, or the common stand-in; neither leaves the entry without one.
    auto* logo = new qvxStaticBitmap(entry, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                     "control");
    wxString logoFile = "skins/" + name + "_logo.jpg";
    const wxString logoPath = dataFile(logoFile);
    // The test needs the full path, while the control is given the name relative to the data
    // folder.
    if (logoPath.empty() || !wxFileName::FileExists(logoPath)) {
        if (!m_bMeasuring)
            qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "jpg logo for module %s does not exist.", nameBytes.c_str());
        logoFile = "skins/no_logo.jpg";
    }
    logo->setBitmapFile(logoFile);
    // The control stands in for an image it could not read with one clear pixel.
    const qvxBitmap* image = logo->m_pImage.get();
    if (!image || !image->isUsable() || (image->getWidth() <= 1 && image->getHeight() <= 1)) {
        if (!m_bMeasuring)
            QVX_LOG(QVX_LOG_WARNING, "No logo could be read for module %s", nameBytes.c_str());
        // The logo has not been added to the sizer yet, so nothing there refers to the destroyed
        // control. The pointer image is not used after this.
        logo->Destroy();
    } else {
        logo->m_pImage->drawBorder(wxColour(0, 0, 0));
        logo->SetInitialSize(wxSize(image->getWidth(), image->getHeight()));
        H->Add(logo, 0, wxALL, 5);
    }

    auto* V2 = new wxBoxSizer(wxVERTICAL);
    H->Add(V2, 0, 0);
    auto* H2 = new wxBoxSizer(wxHORIZONTAL);
    V2->Add(H2, 0, 0);
    // The index goes into the id: kind 7 gets 20007.
    auto* select = new wxButton(entry, kFirstSelectId + index, "Select", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    H2->Add(select, 0, wxALL, 5);

    // Only a file that was read fills the two strings below. A missing file is reported here,
    // while an unreadable one has already been logged by qvxReadKindTexts.
    const qvxKindTexts texts = qvxReadKindTexts(nameBytes);
    wxString displayName, description;
    if (texts.source == qvxKindTexts::Source::Missing) {
        if (!m_bMeasuring) {
            qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "*.ini file for module %s does not exist.", nameBytes.c_str());
            QVX_LOG(QVX_LOG_WARNING, "Could not find ini file. Couldn't release filelock?");
            openHelpPage(name);
        }
    } else if (texts.source == qvxKindTexts::Source::File) {
        displayName = texts.name;
        description = texts.description;
    }

    // The texts are shown as written: an '&' is no mnemonic here.
    auto* nameText = new wxStaticText(entry, wxID_ANY, wxControl::EscapeMnemonics(displayName), wxDefaultPosition,
                                      wxDefaultSize, 0, "staticText");
    // Breaks the text into lines at most 250 pixels wide. It is done before the layout, so that
    // the sizer reckons with the wrapped height.
    nameText->Wrap(250);
    H2->Add(nameText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* descriptionText = new wxStaticText(entry, wxID_ANY, wxControl::EscapeMnemonics("Description: " + description));
    descriptionText->Wrap(250);
    V2->Add(descriptionText, 0, wxALL, 5);

    // The entry is made 400 wide, which the toolkit keeps as its least width;
    // its texts would be cut where the sizer needs more.
    V->SetSizeHints(entry);
    entry->Layout();
    return entry;
}

void chooseModuleDialog::openHelpPage(const wxString& kind)
{
    const wxString address = g_helpPageAddress;
    if (address.empty())
        return;
    const wxString lower = address.Lower();
    if (!lower.StartsWith("https://") && !lower.StartsWith("http://")) {
        QVX_LOG(QVX_LOG_WARNING, "Help page address %s is no web address; not opened",
                static_cast<const char*>(address.utf8_str()));
        return;
    }
    // Only the kind's part is escaped. The address is used unchanged and must therefore end where
    // the query text is to follow. Kind "Big Amp" adds "Big%20Amp_dot_ini".
    const wxString url = address + escapedQuery(kind + "_dot_ini");
    QVX_LOG(QVX_LOG_STATUS, "Opening %s", static_cast<const char*>(url.utf8_str()));
    const bool opened = g_browserLauncher ? g_browserLauncher(url) : launchDefaultBrowser(url);
    if (!opened)
        QVX_LOG(QVX_LOG_WARNING, "Could not open %s", static_cast<const char*>(url.utf8_str()));
}

// Entries side by side share the same top, so each row is reported once: tops 0, 0, 180, 180, 400
// become 0, 180, 400. Positions are relative to the panel, so scrolling does not change them.
std::vector<int> chooseModuleDialog::rowTops() const
{
    std::vector<int> tops;
    if (!m_pModulePanel)
        return tops;
    for (wxWindow* entry : m_pModulePanel->GetChildren())
        tops.push_back(entry->GetPosition().y);
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    return tops;
}

void chooseModuleDialog::OnWheel(wxMouseEvent& event)
{
    // Sideways wheels and empty movements go on to the default handling. Other events are not
    // skipped, so the toolkit does not add a scroll of its own.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelRotation() == 0) {
        event.Skip();
        return;
    }
    // Whole notches, and at least one for a wheel that reports finer steps.
    const int delta = std::max(event.GetWheelDelta(), 1);
    // With a delta of 120, a rotation of -240 is two notches, and one of 30, which divides to 0,
    // still counts as one.
    int notches = std::max(std::abs(event.GetWheelRotation()) / delta, 1);
    const bool down = event.GetWheelRotation() < 0;
    const std::vector<int> tops = rowTops();
    // The lowest scroll position: 1200 pixels of list in a window 512 high give 688. A list
    // shorter than the window gives 0 and cannot move.
    const int last = std::max(m_pScrolledWindow->GetVirtualSize().y - m_pScrolledWindow->GetClientSize().y, 0);
    int y = m_pScrolledWindow->GetViewStart().y;
    while (notches-- > 0) {
        // The target when no further row is found: the very end going down, the very top going up.
        int next = down ? last : 0;
        if (down) {
            for (int top : tops)
                if (top > y) {
                    // With tops 0, 180, 360 and y at 200, down goes to 360 if the list reaches
                    // that far. A top beyond the lowest position is cut to it, so further notches
                    // stay there.
                    next = std::min(top, last);
                    break;
                }
        } else {
            for (auto top = tops.rbegin(); top != tops.rend(); ++top)
                if (*top < y) {
                    // The search runs from the bottom up, so this is the nearest row above: from y
                    // at 200 it is 180, and from exactly 180 it is 0.
                    next = *top;
                    break;
                }
        }
        y = next;
    }
    m_pScrolledWindow->Scroll(0, y);
}

// --- choosing ------------------------------------------------------------------

void chooseModuleDialog::OnSelectModule(wxCommandEvent& event)
{
    // Stored before the dialog closes, because the opener reads the choice from this field; the -1
    // passed to EndModal says nothing about it.
    m_iSelectedModule = event.GetId() - kFirstSelectId;
    QVX_LOG(QVX_LOG_STATUS, "Module chooser: kind %d selected", m_iSelectedModule);
    // EndModal may be called only while a modal loop runs, so a chooser shown without one is
    // hidden instead.
    if (IsModal())
        EndModal(-1);
    else
        Hide();
}
