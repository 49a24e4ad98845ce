/*
 * Shows a copy of a drop-down's items in a popup window and hands the chosen index back to the
 * owner. attach must run before the window is shown: it creates the window, copies and orders the
 * rows and works out the scroll position. Painting has two layers: drawList renders the visible
 * rows into the cached m_pListImage, and picture adds the selected and hovered rows to a copy of
 * it. Whatever changes the rows or the thumb resets that cache, and the mouse handlers hit-test
 * against the rectangles the last drawList stored.
 */
#include "widgets/controls/qvxDropDownExpanded2.h"

#include "widgets/controls/qvxDropDown.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

// Left and right buttons share their handlers, so either one chooses a row or drags the thumb.
wxBEGIN_EVENT_TABLE(qvxDropDownExpanded2, wxPopupWindow)
    EVT_LEAVE_WINDOW(qvxDropDownExpanded2::OnLeaveWindow)
    EVT_MOTION(qvxDropDownExpanded2::OnMotion)
    EVT_LEFT_UP(qvxDropDownExpanded2::OnMouseUp)
    EVT_RIGHT_UP(qvxDropDownExpanded2::OnMouseUp)
    EVT_CLOSE(qvxDropDownExpanded2::OnClose)
    EVT_TIMER(qvxDropDownExpanded2::kTimerId, qvxDropDownExpanded2::OnTimer)
    EVT_PAINT(qvxDropDownExpanded2::OnPaint)
    EVT_ERASE_BACKGROUND(qvxDropDownExpanded2::OnEraseBackground)
    EVT_RIGHT_DOWN(qvxDropDownExpanded2::OnMouseDown)
    EVT_LEFT_DOWN(qvxDropDownExpanded2::OnMouseDown)
    EVT_KILL_FOCUS(qvxDropDownExpanded2::OnIgnoredFocus)
    EVT_ACTIVATE(qvxDropDownExpanded2::OnIgnoredActivate)
    EVT_MOUSEWHEEL(qvxDropDownExpanded2::OnMouseWheel)
wxEND_EVENT_TABLE()

qvxDropDownExpanded2::qvxDropDownExpanded2()
{
    QVX_SCOPE("qvxDropDownExpanded2::qvxDropDownExpanded2");
}

qvxDropDownExpanded2::~qvxDropDownExpanded2()
{
    QVX_SCOPE("qvxDropDownExpanded2::~qvxDropDownExpanded2");
    m_timer.Stop();
}

wxPoint qvxDropDownExpanded2::keptOnScreen(const wxPoint& corner, const wxSize& size, const wxRect& display)
{
    wxPoint at = corner;
    // An empty rectangle means that no display was found for the corner, and the position is then
    // left alone.
    if (display.width <= 0 || display.height <= 0)
        return at;
    // GetRight is the last column inside, hence the + 1: on a display 1920 wide starting at 0, a
    // list 300 wide asked for at x = 1800 moves to 1620. The display's own edge is applied last,
    // so a list larger than the display keeps its left and top in view.
    at.x = std::max(std::min(at.x, display.GetRight() + 1 - size.x), display.x);
    at.y = std::max(std::min(at.y, display.GetBottom() + 1 - size.y), display.y);
    return at;
}

void qvxDropDownExpanded2::attach(qvxDropDown* owner)
{
    Create(owner, wxBORDER_NONE);
    m_dragging = m_thumbHot = false;
    m_pOwner = owner;
    m_items.clear();
    for (size_t i = 0; i < owner->m_items.size(); ++i) {
        const qvxDropDownItem& item = owner->m_items[i];
        // The row remembers its index in the owner's list, because sorting may move it and the
        // owner knows only its own order.
        m_items.push_back({item.m_id, item.m_text, item.m_data, item.m_extraText, int32_t(i), wxRect()});
    }
    // Stable, so rows with equal numbers keep the order in which they were added: data 5, 3, 5
    // gives the owner's indices 1, 0, 2.
    if (owner->m_extra && m_items.size() >= 2)
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const qvxDropDownRow& a, const qvxDropDownRow& b) { return a.m_data < b.m_data; });
    QVX_LOG(QVX_LOG_VERBOSE, "qvxDropDown has %d items in the list", int(m_items.size()));
    const int n = int(m_items.size());
    m_visibleRows = std::min(n, int(kMaxRows));
    m_paging = m_visibleRows != n;
    m_margin = 4;
    const wxSize size(kWidth, kRowHeight * m_visibleRows + 2 * m_margin);
    wxPoint corner = owner->GetPosition();
    // GetPosition is relative to the owner's parent, so that parent does the conversion to screen
    // coordinates.
    if (owner->GetParent())
        corner = owner->GetParent()->ClientToScreen(corner);
    // A list near the edge of the display is moved back onto it.
    const int display = wxDisplay::GetFromPoint(corner);
    const wxRect area = display != wxNOT_FOUND ? wxDisplay(unsigned(display)).GetGeometry() : wxRect();
    SetSize(wxRect(keptOnScreen(corner, size, area), size));
    m_currentRow = -1;
    // The owner's selection is an index in its own order, so the row is searched by m_index.
    // Without a match the current row stays -1 and nothing is highlighted.
    for (int i = 0; i < n; ++i)
        if (m_items[size_t(i)].m_index == owner->m_selection) {
            m_currentRow = i;
            break;
        }
    m_hoverRow = -1;
    // Puts the current row near the middle, within the list's ends. With 10 of 40 rows visible,
    // row 20 starts the view at 15, and row 38 would give 33 but is held at 30. A current row of
    // -1 starts at 0.
    const int centred = m_currentRow - m_visibleRows / 2;
    m_firstRow = std::min(centred > 0 ? centred : 0, n - m_visibleRows);
    m_scrollWidth = m_paging ? 12 : 0;
    m_timer.SetOwner(this, kTimerId);
}

bool qvxDropDownExpanded2::Destroy()
{
    // The owner's pointer is cleared only while it still means this list; another list may have
    // taken its place.
    if (m_pOwner && m_pOwner->m_pList == this)
        m_pOwner->m_pList = nullptr;
    m_timer.Stop();
    return wxPopupWindow::Destroy();
}

// --- drawing -----------------------------------------------------------------------

wxRect qvxDropDownExpanded2::band(int row) const
{
    // The row must have been placed by drawList, as its y and height come from there. The band
    // leaves out the number column and the scroll bar: with numbers, paging and an image 300 wide,
    // it starts at 28 and is 300 - 28 - 12 - 1 = 259 wide.
    const qvxDropDownRow& r = m_items[size_t(row)];
    const int textX = m_pOwner && m_pOwner->m_extra ? 32 : 4;
    const int x0 = std::max(textX - 4, 2);
    const int width = m_pListImage ? m_pListImage->getWidth() : GetClientSize().x;
    return wxRect(x0, r.m_rect.y, width - x0 - m_scrollWidth - 1, r.m_rect.height);
}

void qvxDropDownExpanded2::drawList()
{
    const wxSize client = GetClientSize();
    const int w = client.x, h = client.y;
    m_pListImage = std::make_unique<qvxBitmap>(w, h);
    qvxBitmap& l = *m_pListImage;
    if (!l.isUsable())
        return;
    const wxColour fg = m_pOwner ? m_pOwner->GetForegroundColour() : *wxBLACK;
    const wxColour bg = m_pOwner ? m_pOwner->GetBackgroundColour() : *wxWHITE;
    const wxColour stripe = qvxBitmap::mixColours(fg, bg, 0.1f);
    const wxColour thumb = qvxBitmap::mixColours(fg, bg, 0.33f);
    const wxColour hotThumb = qvxBitmap::adjustSaturation(qvxBitmap::mixColours(fg, bg, 0.4f), 0.05f);
    const bool extra = m_pOwner && m_pOwner->m_extra;
    const int textX = extra ? 32 : 4;
    l.fillRect(bg, 0, 0, w, h, 1.0f);
    l.shadeBevel({0, 0, w, h}, -96);
    l.m_textSize = 12;
    l.m_textBold = false;
    l.m_textColour = fg;
    // A width of 0 marks a row as not on view; OnMotion skips such rows, whose old rectangles
    // would otherwise still catch the pointer.
    for (qvxDropDownRow& r : m_items)
        r.m_rect.width = 0;
    const int n = int(m_items.size());
    for (int k = 0; k < m_visibleRows && m_firstRow + k < n; ++k) {
        const int i = m_firstRow + k;
        qvxDropDownRow& r = m_items[size_t(i)];
        const int y = m_margin + kRowHeight * k;
        r.m_rect = wxRect(0, y, kWidth - m_scrollWidth, kRowHeight);
        // Striped by the row's number in the list, not by its place on screen, so the stripes
        // travel with the rows when scrolling.
        if (i % 2 == 1)
            l.fillRectClipped(stripe, 1, y, 298 - m_scrollWidth, y + kRowHeight, -1, -1, -1, -1);
        if (extra) {
            l.m_textBold = true;
            l.drawText(wxString::Format("%d", r.m_data), 4, y + 2, 1.0f);
            l.m_textBold = false;
        }
        l.drawText(r.m_text, textX, y + 2, 1.0f);
    }
    if (m_paging) {
        const int T = kRowHeight * m_visibleRows;
        l.fillRectClipped(stripe, w - 12, 4, w, 4 + T, -1, -1, -1, -1);
        l.shadeBevel({w - 12, 4, 12, T}, 96);
        // Thumb offset and length are the same shares of the track as the first row and the
        // visible rows are of the list: 10 of 40 rows from row 10 on a track 200 high give offset
        // 50 and length 50. The check below keeps the thumb's end on the track.
        int y1 = int(float(m_firstRow) / float(n) * float(T));
        const int t = int(float(m_visibleRows) / float(n) * float(T));
        if (y1 + t > T)
            y1 = T - t;
        // Kept for OnMotion and OnMouseDown, which use it to tell the thumb from the rows.
        m_thumbRect = wxRect(w - 12, 4 + y1, 12, t + 1);
        const bool hot = m_dragging || m_thumbHot;
        l.fillRectClipped(hot ? hotThumb : thumb, m_thumbRect.x, m_thumbRect.y, m_thumbRect.GetRight() + 1,
                          m_thumbRect.GetBottom() + 1, -1, -1, -1, -1);
        l.shadeBevel({m_thumbRect.x, m_thumbRect.y, m_thumbRect.width, m_thumbRect.height}, hot ? -128 : -64);
        const qvxBitmap* light = hot ? m_pThumbLightHot.get() : m_pThumbLight.get();
        l.blitAdd(light, m_thumbRect.x, m_thumbRect.y, m_thumbRect.width - 2, m_thumbRect.height - 2, 0, 0, 1.0f);
    }
    l.blit(m_pSheen.get(), 0, 0, 0.25f);
}

qvxBitmap qvxDropDownExpanded2::picture()
{
    auto fade = [](std::unique_ptr<qvxBitmap>* image, int w, int h, const wxColour& colour) {
        if (*image)
            return;
        *image = std::make_unique<qvxBitmap>(w, h);
        (*image)->fillCornerFade(colour);
    };
    // Each is made once and kept. They must exist before drawList, which blends the sheen and the
    // thumb lights into the list.
    fade(&m_pSheen, 300, 96, *wxWHITE);
    fade(&m_pThumbLight, 24, 24, wxColour(128, 128, 128));
    fade(&m_pThumbLightHot, 32, 32, wxColour(96, 96, 96));
    if (!m_pListImage)
        drawList();
    // Highlights go into a copy, so moving the pointer from row to row repaints without drawing
    // all the texts again.
    qvxBitmap shown(*m_pListImage);
    auto visible = [&](int row) { return row >= m_firstRow && row < m_firstRow + m_visibleRows && row >= 0; };
    if (visible(m_currentRow) && m_currentRow < int(m_items.size())) {
        const wxRect b = band(m_currentRow);
        qvxBitmap inverted(b.width, b.height);
        if (inverted.copyRectChecked(&shown, 0, 0, b.width, b.height, b.x, b.y) && inverted.invert())
            shown.copyRect(&inverted, b.x, b.y, b.width, b.height, 0, 0);
    }
    // The toolkit's inverting pen is unreliable on cairo: the dotted hover
    // outline is inverted into the picture.
    if (visible(m_hoverRow) && m_hoverRow < int(m_items.size()) && !m_dragging && !m_thumbHot) {
        const wxRect b = band(m_hoverRow);
        qvxBitmap outline(b.width, b.height);
        if (outline.copyRectChecked(&shown, 0, 0, b.width, b.height, b.x, b.y)) {
            qvxPushButton::invertDottedFrame(outline, b.width, b.height);
            shown.copyRect(&outline, b.x, b.y, b.width, b.height, 0, 0);
        }
    }
    return shown;
}

void qvxDropDownExpanded2::OnPaint(wxPaintEvent&)
{
    // Created even when nothing is drawn: a paint handler must make its wxPaintDC, or on some
    // platforms the area stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    if (m_items.empty() && !m_pListImage && GetClientSize().y <= 0)
        return;
    const qvxBitmap shown = picture();
    if (shown.isUsable() && shown.getWidth() > 0)
        dc.DrawBitmap(shown.toWxBitmap(), 0, 0, false);
}

// --- mouse ---------------------------------------------------------------------------

void qvxDropDownExpanded2::setFirstRow(int first)
{
    // The lower limit is applied last, so the result is never negative. The cached image goes
    // because every row's place depends on m_firstRow.
    m_firstRow = std::max(std::min(first, int(m_items.size()) - m_visibleRows), 0);
    m_pListImage.reset();
    Refresh(true);
}

void qvxDropDownExpanded2::OnMotion(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    const bool hot = m_thumbRect.Contains(at);
    if (hot != m_thumbHot) {
        // The thumb's colour is part of the cached list image, so a change of hover there needs a
        // new one, unlike a change of row.
        m_thumbHot = hot;
        m_pListImage.reset();
        Refresh(true);
    }
    if (m_dragging) {
        const int n = int(m_items.size());
        // Turns pixels into rows: with 40 rows on a track 200 high, 25 pixels down from a start at
        // row 10 gives 40 / 200 * 25 + 10 = 15. Counting from the start of the drag keeps rounding
        // errors from adding up.
        setFirstRow(int(float(n) / float(kRowHeight * m_visibleRows) * float(at.y - m_dragStartY) +
                        float(m_dragStartFirst)));
        return;
    }
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].m_rect.width > 0 && m_items[i].m_rect.Contains(at)) {
            if (m_hoverRow != int(i)) {
                m_hoverRow = int(i);
                Refresh(true);
            }
            break;
        }
}

void qvxDropDownExpanded2::OnMouseWheel(wxMouseEvent& event)
{
    // Guards the division below against a reported step of 0.
    const int delta = event.GetWheelDelta() != 0 ? event.GetWheelDelta() : 120;
    // Turning the wheel forward is positive and moves up: a rotation of 240 with a step of 120
    // goes back two rows.
    setFirstRow(m_firstRow + int(-float(event.GetWheelRotation()) / float(delta)));
}

// Needs a valid m_hoverRow, which OnMouseDown checks. The index is stored before the event is
// queued, so the owner finds it when the event arrives. Close ends in Destroy, so it comes last
// and no member may be used after it.
void qvxDropDownExpanded2::chooseHoverRow()
{
    Show(false);
    const int index = m_items[size_t(m_hoverRow)].m_index;
    QVX_LOG(QVX_LOG_VERBOSE, "User selected item %d (%d) from the list", m_hoverRow, index);
    if (m_pOwner) {
        m_pOwner->m_pendingSelection = index;
        wxCommandEvent chosen(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_SELECTED_ITEM"));
        m_pOwner->GetEventHandler()->AddPendingEvent(chosen);
    }
    Close(true);
}

void qvxDropDownExpanded2::OnMouseDown(wxMouseEvent& event)
{
    if (m_hoverRow < 0 || m_hoverRow >= int(m_items.size()))
        return;
    const wxPoint at = event.GetPosition();
    // Tested before the client area, which contains the thumb; otherwise grabbing it would choose
    // the hovered row.
    if (m_thumbRect.Contains(at)) {
        m_dragging = true;
        m_dragStartY = at.y;
        m_dragStartFirst = m_firstRow;
        // Keeps motion and the release coming while the pointer is outside the window during a
        // drag.
        CaptureMouse();
        return;
    }
    const wxSize client = GetClientSize();
    if (at.x >= 0 && at.y >= 0 && at.x <= client.x && at.y <= client.y) {
        chooseHoverRow();
        return;
    }
    m_timer.Stop();
    m_timer.StartOnce(kOutsideDelay);
}

void qvxDropDownExpanded2::OnMouseUp(wxMouseEvent&)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // ReleaseMouse may be called only by the window holding the capture, which can have been lost
    // since the press.
    if (HasCapture())
        ReleaseMouse();
}

void qvxDropDownExpanded2::OnLeaveWindow(wxMouseEvent&)
{
    if (m_thumbHot) {
        // Refresh only requests a paint, so the thumb is drawn later, with the flag already
        // cleared below.
        m_pListImage.reset();
        Refresh(true);
    }
    m_thumbHot = false;
    // A drag may leave the window without closing it; otherwise the delay starts anew with each
    // leave.
    if (!m_dragging) {
        m_timer.Stop();
        m_timer.StartOnce(kLeaveDelay);
    }
}

void qvxDropDownExpanded2::OnTimer(wxTimerEvent&)
{
    QVX_SCOPE("qvxDropDownExpanded2::OnTimer");
    // Asks where the pointer is now, not where it was when the delay began, so a list the pointer
    // has come back to stays open.
    const wxPoint at = ScreenToClient(qvxPointerPosition());
    const wxSize client = GetClientSize();
    if (at.x < 0 || at.y < 0 || at.x > client.x || at.y > client.y)
        Close(true);
}

void qvxDropDownExpanded2::OnClose(wxCloseEvent&)
{
    QVX_SCOPE("qvxDropDownExpanded2::OnClose");
    Destroy();
}
