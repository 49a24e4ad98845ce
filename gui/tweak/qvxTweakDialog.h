// The tweak dialog: a module's circuit as a board of pictures on a circuit
// board. The measurement tools and the top-row components run along the top;
// the module's stages stand in columns centred on the board. Pointing at a
// picture outlines it and names it; a click runs the page of its kind and,
// for the kinds whose record the module reads only when prepared, prepares
// the module again. The board is composed once, at the first paint, and
// drawn as one picture.
#pragma once

#include "engine/core/qvxTweakBoard.h"
#include "widgets/bitmaps/qvxFontBunch.h"

#include <wx/dialog.h>
#include <wx/sizer.h>

#include <memory>
#include <vector>

class qvxBitmap;
class qvxGenericGUI;
class qvxModulePanel;
class Xi_miscCoreAccess;

class tweakModuleDialog : public wxDialog, public qvxTweakBoard {
public:
    static constexpr int kDoneId = 5101;
    static constexpr int kBoardWidth = 750;
    static constexpr int kBoardHeight = 402;
    static constexpr int kPlaceholderSize = 48;

    tweakModuleDialog();
    tweakModuleDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                      long style = wxDEFAULT_DIALOG_STYLE);
    ~tweakModuleDialog() override;

    bool set(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
             long style);
    void buildBoard();
    void layoutColumns();
    // The entry under a point in window pixels, -1 for none; the first
    // appended wins where pictures overlap.
    int hitTest(int x, int y) const;
    // What pointing at an entry shows; empty for nothing.
    wxString hoverText(int index) const;
    // The board's top-left corner in window pixels.
    wxPoint boardOrigin() const;
    // The entry's picture rectangle in board pixels.
    wxRect entryRect(int index) const;
    // Runs the entry's page as a click would.
    void openEntry(int index);
    // The board as composed (background and pictures), composing it first.
    const qvxBitmap* board();

    qvxModulePanel* m_pParentPanel = nullptr;
    qvxGenericGUI* m_pGUI = nullptr;
    Xi_miscCoreAccess* m_pModule = nullptr;
    std::unique_ptr<qvxBitmap> m_pBoard;
    std::vector<std::unique_ptr<qvxBitmap>> m_icons;   // one per entry, same index
    int m_hover = -1;
    qvxFontBunch m_fonts{wxString()};
    int m_topRowX = 10;
    wxBoxSizer* m_pBoardRow = nullptr;

protected:
    void onEntryAdded(qvxTweakEntry& entry) override;

private:
    std::unique_ptr<qvxBitmap> loadPicture(const std::string& name);
    void compose();
    void setHover(int index);
    void OnCloseWindow(wxCloseEvent&)
    {
        if (IsModal())
            EndModal(0);
    }
    void OnSDoneClick(wxCommandEvent&) { EndModal(0); }
    void OnPaint(wxPaintEvent&);
    void OnEraseBackground(wxEraseEvent& event) { event.Skip(); }
    void OnLeftDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent&);

    bool m_loggedMissing = false;

    wxDECLARE_DYNAMIC_CLASS(tweakModuleDialog);
    wxDECLARE_EVENT_TABLE();
};
