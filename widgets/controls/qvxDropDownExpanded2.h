// The list a drop-down opens: a borderless popup 300 pixels wide over the
// drop-down's corner, up to 15 rows of 16 pixels with a scroll column when
// there are more, drawn with the bitmap primitives in the drop-down's
// colours. A click hands the row under the pointer to the drop-down and
// closes the popup; it also closes shortly after the pointer leaves it.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

#include <wx/popupwin.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class qvxDropDown;

struct qvxDropDownRow {
    int32_t m_id = 0;
    wxString m_text;
    int32_t m_data = 0;
    wxString m_extraText;
    int32_t m_index = 0;   // the item's index in the drop-down
    wxRect m_rect;         // its area while visible; width 0 while not
};

class qvxDropDownExpanded2 : public wxPopupWindow {
public:
    static constexpr int kTimerId = 501;
    static constexpr int kWidth = 300;
    static constexpr int kRowHeight = 16;
    static constexpr int kMaxRows = 15;
    static constexpr int kLeaveDelay = 500;   // ms after the pointer left
    static constexpr int kOutsideDelay = 100; // ms after a click outside

    qvxDropDownExpanded2();
    ~qvxDropDownExpanded2() override;

    void attach(qvxDropDown* owner);
    // The owner goes first: the popup no longer reports to it.
    void detach() { m_pOwner = nullptr; }
    bool Destroy() override;
    // Where the popup goes for a corner at the given screen point: moved
    // back onto the display it would leave.
    static wxPoint keptOnScreen(const wxPoint& corner, const wxSize& size, const wxRect& display);

    qvxDropDown* m_pOwner = nullptr;
    wxTimer m_timer;
    std::unique_ptr<qvxBitmap> m_pListImage;       // the drawn list; null: draw anew
    std::unique_ptr<qvxBitmap> m_pSheen;           // 300 x 96 white fade over the list
    std::unique_ptr<qvxBitmap> m_pThumbLight;      // 24 x 24 grey fade on the thumb
    std::unique_ptr<qvxBitmap> m_pThumbLightHot;   // 32 x 32 on the hot or dragged thumb
    int32_t m_currentRow = -1;
    int32_t m_hoverRow = -1;
    bool m_paging = false;
    int32_t m_firstRow = 0;
    int32_t m_visibleRows = 0;
    int32_t m_margin = 4;
    int32_t m_scrollWidth = 0;
    wxRect m_thumbRect;
    bool m_dragging = false;
    bool m_thumbHot = false;
    int32_t m_dragStartY = 0;
    int32_t m_dragStartFirst = 0;
    std::vector<qvxDropDownRow> m_items;

    // The picture the next paint shows (list, current row inverted, hover
    // outline inverted in dots).
    qvxBitmap picture();
    void chooseHoverRow();

private:
    void drawList();
    wxRect band(int row) const;
    void setFirstRow(int first);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnIgnoredFocus(wxFocusEvent&) {}
    void OnIgnoredActivate(wxActivateEvent&) {}

    wxDECLARE_EVENT_TABLE();
};
