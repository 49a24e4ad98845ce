// The modal dialog from which the player picks a module kind to insert into
// the rack or to put in place of a module: a row of category buttons over a
// scrolled list of the category's kinds, each with its logo, name and
// description. The opener reads m_iSelectedModule after the modal loop.
//
// A kind's logo is "skins/<kind>_logo.jpg" and its name and description come
// from "skins/<kind>.ini" ("Module name = ...", "Description = ...") in the
// data folder. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "engine/core/qvxEngineTypes.h"

class wxBoxSizer;
class wxPanel;
class wxScrolledWindow;

class chooseModuleDialog : public wxDialog {
public:
    static constexpr int kScrolledWindowId = 10019;
    static constexpr int kFirstSelectId = 20000;     // + kind index: the entries' "Select" buttons
    static constexpr int kFirstCategoryId = 21000;   // + category id: the category buttons
    static constexpr int kTwoColumnsWidth = 810;     // screens at least this wide get two columns

    chooseModuleDialog();
    chooseModuleDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                       const wxSize& size, long style = wxDEFAULT_DIALOG_STYLE);
    ~chooseModuleDialog() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                const wxSize& size, long style = wxDEFAULT_DIALOG_STYLE);

    // Shows the categories and the kinds of the registry (index = kind);
    // category -1 keeps the one shown last. Only kinds that the engine can
    // create are offered: pass true from the 64-bit engine, whose kinds need
    // their double allocator.
    void setModuleLists(const std::vector<MODULE_CATEGORY_INFO>& categories,
                        const std::vector<MODULE_CORE_INFO>& modules, int category, bool doubleEngine = false);

    // Makes the category the one shown: presses its button and fills the
    // list with its kinds.
    void selectCategory(int category);
    // Whether kind index gets an entry: it exists, is offered in the chooser
    // (bShowInChooser; the opener clears it to disable a kind) and has an
    // allocator for the engine's sample type.
    bool offers(int index) const;

    // The web address of the knowledge base's help pages; a kind without its
    // ini file opens the address followed by "<kind>_dot_ini". Empty (the
    // default): no page is opened. Only http and https addresses are opened.
    static void setHelpPageAddress(const wxString& address);
    static wxString helpPageAddress();
    // Opens a page in the user's browser; true when it did. Tests install
    // their own; null restores the toolkit's default browser.
    using BrowserLauncher = bool (*)(const wxString& url);
    static void setBrowserLauncher(BrowserLauncher launcher);
    // The screen width the number of columns follows; 0 (the default) asks
    // the display.
    static void setScreenWidth(int pixels);

    int m_iSelectedModule = -1;                        // index of the chosen kind; -1 until one is chosen
    wxPanel* m_pModulePanel = nullptr;                 // the entries, inside the scrolled window; rebuilt per category
    bool m_bCentred = false;                           // centred on the screen once
    std::vector<MODULE_CATEGORY_INFO> m_vCategories;   // the tabs, in the order shown
    std::vector<MODULE_CORE_INFO> m_vModules;          // the registry; an index is a kind
    wxBoxSizer* m_pCategorySizer = nullptr;            // row of category columns
    wxScrolledWindow* m_pScrolledWindow = nullptr;     // scrolled area of the entries
    bool m_bDoubleEngine = false;                      // offer kinds by their double allocator
    int m_iListWidth = 0;                              // the widest tab's list, in pixels: every tab is this wide
    int m_iMeasuredColumns = 0;                        // the columns m_iListWidth was measured with; 0: not yet
    bool m_bMeasuring = false;                         // lists built only to be measured: no error boxes

    static int s_iCategory;   // the category shown, kept from one chooser to the next

protected:
    void CreateControls();
    void PopulateScrollWindow();
    // The kinds a category's tab lists, in the order shown: by the entries'
    // names, in natural order.
    std::vector<int> kindsShown(int category) const;
    // A new panel in the scrolled window holding the category's entries.
    wxPanel* buildList(int category, int columns);
    // The width of the widest category's list.
    int widestList(int columns);
    // One kind's entry in the list, a child of parent; null when the kind is not offered.
    wxPanel* addModuleEntry(wxPanel* parent, int index);
    // The help page of a kind whose ini file is missing, when an address is set.
    void openHelpPage(const wxString& kind);

    void OnSelectModule(wxCommandEvent& event);
    void OnCategoryButton(wxCommandEvent& event);
    // A wheel notch anywhere over the list moves it by one row of entries.
    void OnWheel(wxMouseEvent& event);
    // Tops of the list's rows, top down, in the list's own pixels.
    std::vector<int> rowTops() const;

private:
    wxDECLARE_DYNAMIC_CLASS(chooseModuleDialog);
    wxDECLARE_EVENT_TABLE();
};
