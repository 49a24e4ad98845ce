/*
 * Shows a wxMenu as a chain of popup windows, one per open submenu level. create measures the
 * items, renders the whole menu once in normal and once in highlighted colours, and places the
 * window near the pointer. The root window holds the mouse capture and the timer, and passes
 * pointer events to whichever window of the chain lies under the pointer. Choosing an item queues
 * a wxEVT_MENU for the target window, and closing starts at the root and takes down the deepest
 * submenu first.
 */
#include "widgets/controls/qvxPopupMenu.h"

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "base/message/qvxLog.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/settings.h>

wxBEGIN_EVENT_TABLE(qvxPopupMenu, wxPopupWindow)
    EVT_PAINT(qvxPopupMenu::OnPaint)
    EVT_ERASE_BACKGROUND(qvxPopupMenu::OnEraseBackground)
    EVT_MOUSE_EVENTS(qvxPopupMenu::OnMouse)
    EVT_MOUSE_CAPTURE_LOST(qvxPopupMenu::OnCaptureLost)
    EVT_CLOSE(qvxPopupMenu::OnClose)
    EVT_TIMER(qvxPopupMenu::kTimerId, qvxPopupMenu::OnTimer)
wxEND_EVENT_TABLE()

namespace {

int itemHeight(const wxMenuItem* item)
{
    switch (item->GetKind()) {
    case wxITEM_SEPARATOR: return qvxPopupMenu::kSeparatorHeight;
    case wxITEM_NORMAL:
    case wxITEM_CHECK: return qvxPopupMenu::kItemHeight;
    default: return 0;   // radio items take no room and are never chosen
    }
}

// A tick in the text colour, its left end at x, its bend just below the
// middle line y; two strokes side by side so it reads as bold as the text.
void drawCheckMark(qvxBitmap& picture, int x, int y)
{
    for (float dx : {0.0f, 1.0f}) {
        picture.drawLine(x + dx, y, x + 3 + dx, y + 4, picture.m_textColour, 1.0f);
        picture.drawLine(x + 3 + dx, y + 4, x + 9 + dx, y - 5, picture.m_textColour, 1.0f);
    }
}

}  // namespace

// Takes ownership of the menu: it is deleted at once when there is no window, otherwise by the
// root's destructor. The returned window destroys itself on closing, so the caller must not delete
// it.
qvxPopupMenu* qvxPopupMenu::popup(wxWindow* window, wxMenu* menu)
{
    if (!window || !menu) {
        delete menu;
        return nullptr;
    }
    auto* root = new qvxPopupMenu();
    root->create(window, window, nullptr, menu);
    return root;
}

qvxPopupMenu::qvxPopupMenu()
{
    QVX_SCOPE("qvxPopupMenu::qvxPopupMenu");
}

qvxPopupMenu::~qvxPopupMenu()
{
    QVX_SCOPE("qvxPopupMenu::~qvxPopupMenu");
    m_hoverTimer.Stop();
    if (HasCapture())
        ReleaseMouse();
    // Submenus belong to the wxMenu that contains them, so only the root deletes its menu;
    // deleting in the other windows would free them twice.
    if (m_pRoot == this)
        delete m_pMenu;
}

wxRect qvxPopupMenu::screenAround(const wxPoint& point)
{
    const int index = wxDisplay::GetFromPoint(point);
    if (index != wxNOT_FOUND)
        return wxDisplay(unsigned(index)).GetGeometry();
    // A point on no display falls back to a rectangle of the main display's size at the origin.
    return wxRect(wxPoint(0, 0), wxGetDisplaySize());
}

wxPoint qvxPopupMenu::placeOnScreen(const wxPoint& wanted, const wxSize& size, const wxRect& screen)
{
    // Pushed back inside from the right and bottom edges first; a menu
    // larger than the screen keeps its top left corner on it, where its
    // first items are.
    const auto along = [](int at, int length, int start, int extent) {
        // On a screen from 0 to 1920, a menu 200 wide wanted at 1850 moves to 1720. One 2000 wide
        // would get -80, which the outer max turns back into 0.
        return std::max(std::min(at, start + extent - length), start);
    };
    return wxPoint(along(wanted.x, size.GetWidth(), screen.GetX(), screen.GetWidth()),
                   along(wanted.y, size.GetHeight(), screen.GetY(), screen.GetHeight()));
}

wxPoint qvxPopupMenu::placeSubmenu(const wxRect& parent, int pointerY, const wxSize& size, const wxRect& screen)
{
    // To the right of the parent while it fits there, else to its left.
    int x = parent.GetRight() + 1;
    // With a 1920 wide screen and a parent at 1700 that is 200 wide, a submenu 150 wide would end
    // at 2050, so it goes left to 1550, less the 2 pixels below. If neither side has room it stays
    // on the right and placeOnScreen pushes it back.
    if (x + size.GetWidth() > screen.GetRight() + 1 && parent.GetX() - size.GetWidth() >= screen.GetX())
        x = parent.GetX() - size.GetWidth();
    return placeOnScreen(wxPoint(x - 2, pointerY - 6), size, screen);
}

// For the root, parent and target are the same window and root is null. For a submenu, parent is
// the menu window that opened it, while target and root are handed down unchanged.
void qvxPopupMenu::create(wxWindow* parent, wxWindow* target, qvxPopupMenu* root, wxMenu* menu)
{
    Create(parent, wxBORDER_NONE);
    m_pMenu = menu;
    m_pTarget = target;
    m_pressed = -1;
    m_mouse = wxPoint(-1, -1);
    m_pChild = nullptr;
    m_openChild = -1;
    m_pRoot = root ? root : this;

    qvxBitmap measure;
    measure.m_textSize = 14;
    measure.m_textBold = false;
    int widest = 0, total = 0;
    bool anySubmenu = false, anyCheck = false;
    const wxMenuItemList& list = menu->GetMenuItems();
    for (const wxMenuItem* item : list) {
        int w = 0;
        // GetItemLabelText leaves out mnemonic marks and accelerator text, so shortcuts are
        // neither measured here nor drawn below.
        measure.getTextExtent(item->GetItemLabelText(), &w, nullptr);
        widest = std::max(widest, w);
        total += itemHeight(item);
        anySubmenu = anySubmenu || item->GetSubMenu();
        anyCheck = anyCheck || item->IsCheck();
    }
    int arrow = 0;
    measure.getTextExtent(">", &arrow, nullptr);
    if (anySubmenu)
        widest += arrow;
    // Every label of a menu with check items moves right by the mark's
    // column, so the labels stay aligned whichever item is checked.
    const int gutter = anyCheck ? kCheckGutter : 0;
    widest += gutter;
    // Labels start 6 pixels in, after any gutter, and the other 6 pixels are the right margin.
    const int width = widest + 12;

    m_pNormal = std::make_unique<qvxBitmap>(width, total);
    m_pHighlighted = std::make_unique<qvxBitmap>(width, total);
    m_pNormal->fillRect(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU), 0, 0, 10000, 10000, 1.0f);
    m_pNormal->m_textSize = 14;
    m_pNormal->m_textColour = wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT);
    m_pNormal->drawBorder(wxColour(0, 0, 0));
    m_pHighlighted->fillRect(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 0, 0, 10000, 10000, 1.0f);
    m_pHighlighted->m_textSize = 14;
    m_pHighlighted->m_textColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);

    int y = 0;
    for (const wxMenuItem* item : list) {
        const int h = itemHeight(item);
        // Both pictures share one layout, so OnPaint can copy a highlighted row from the same
        // coordinates it has in the normal picture.
        for (qvxBitmap* picture : {m_pNormal.get(), m_pHighlighted.get()}) {
            picture->drawText(item->GetItemLabelText(), 6 + gutter, y + 6, 1.0f);
            if (item->IsCheck() && item->IsChecked())
                drawCheckMark(*picture, 6, y + h / 2);
            if (item->GetSubMenu())
                picture->drawText(">", widest - arrow, y + h / 2 - 7, 1.0f);
            if (item->IsSeparator())
                picture->drawBevel({3, y + h - 1, width - 5, 2}, wxColour(128, 128, 128), true);
        }
        // Every item gets a rectangle, even one of height 0, because the index in m_items doubles
        // as the item's position in the wxMenu.
        m_items.emplace_back(0, y, width, h);
        y += h;
    }

    const wxPoint pointer = qvxPointerPosition();
    // A menu without items has a total of 0; the window still gets a height of 1.
    const wxSize size(width, std::max(total, 1));
    const wxRect screen = screenAround(pointer);
    wxPoint at;
    if (parent != target)
        at = placeSubmenu(wxRect(parent->GetScreenPosition(), parent->GetSize()), pointer.y, size, screen);
    else
        at = placeOnScreen(wxPoint(pointer.x - 2, pointer.y - 6), size, screen);
    SetSize(at.x, at.y, size.GetWidth(), size.GetHeight(), wxSIZE_AUTO);
    if (m_pRoot == this) {
        m_hoverTimer.SetOwner(this, kTimerId);
        m_hoverTimer.Stop();
        m_hoverTimer.Start(500);
    }
    Show();
    // Capture comes after Show, since some platforms refuse the pointer to a window that is not
    // visible.
    if (m_pRoot == this && !HasCapture())
        CaptureMouse();
}

void qvxPopupMenu::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_pNormal || !m_pHighlighted || !m_pNormal->isUsable())
        return;
    dc.DrawBitmap(m_pNormal->toWxBitmap(), 0, 0, false);
    for (const wxRect& r : m_items) {
        if (!r.Contains(m_mouse) || r.height < 3)
            continue;
        qvxBitmap part(r.width - 4, r.height - 4);
        // The highlight is inset by 2 pixels on each side, which keeps the normal picture's border
        // visible. A row 120 by 24 at y 48 copies 116 by 20 pixels from (2, 50).
        part.copyRectChecked(m_pHighlighted.get(), 0, 0, r.width - 4, r.height - 4, r.x + 2, r.y + 2);
        if (part.isUsable())
            dc.DrawBitmap(part.toWxBitmap(), r.x + 2, r.y + 2, false);
    }
}

bool qvxPopupMenu::contains(const wxPoint& screen) const
{
    return wxRect(GetScreenPosition(), GetSize()).Contains(screen);
}

// The walk runs from the root to the deepest submenu and keeps the last match, so where a submenu
// overlaps its parent the submenu wins. Null means the pointer is outside the whole chain.
qvxPopupMenu* qvxPopupMenu::windowAt(const wxPoint& screen)
{
    qvxPopupMenu* found = nullptr;
    for (qvxPopupMenu* w = m_pRoot; w; w = w->m_pChild)
        if (w->contains(screen))
            found = w;
    return found;
}

void qvxPopupMenu::OnMouse(wxMouseEvent& event)
{
    // The root holds the grab, so every pointer event of the chain arrives
    // here; each goes to the window under the pointer.
    const wxPoint screen = ClientToScreen(event.GetPosition());
    qvxPopupMenu* w = m_pRoot == this ? windowAt(screen) : this;
    if (!w) {
        // A press of any button outside the chain dismisses it. Mere movement outside is ignored
        // here and left to the timer.
        if (event.ButtonDown())
            closeChain();
        return;
    }
    // The event's position is relative to the window that received it, so it goes through screen
    // coordinates to reach the one under the pointer.
    const wxPoint at = w->ScreenToClient(screen);
    if (event.Moving() || event.Dragging())
        w->motion(at);
    else if (event.LeftDown() || event.RightDown())
        w->buttonDown(at);
    else if (event.LeftUp() || event.RightUp())
        w->buttonUp(at);
}

void qvxPopupMenu::motion(const wxPoint& at)
{
    // Only the window under the pointer gets a new m_mouse, so a parent keeps its last row
    // highlighted while the pointer is in the submenu.
    m_mouse = at;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Contains(at) && m_items[i].height > 2) {
            // Called for rows without a submenu too, which closes the one left open by another
            // row.
            openSubmenu(int(i));
            break;
        }
    Refresh(false);
}

void qvxPopupMenu::buttonDown(const wxPoint& at)
{
    m_mouse = at;
    m_pressed = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Contains(at) && m_items[i].height > 2)
            m_pressed = int(i);
}

void qvxPopupMenu::buttonUp(const wxPoint& at)
{
    m_mouse = at;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].Contains(at))
            continue;
        // The release must hit the row that was pressed: pressing row 2 and letting go on row 3
        // does nothing. A row with a submenu sends no command, yet the chain still closes.
        if (m_items[i].height > 2 && int(i) == m_pressed) {
            const wxMenuItem* item = m_pMenu->FindItemByPosition(i);
            if (m_pTarget && item && !item->GetSubMenu()) {
                wxCommandEvent command(wxEVT_MENU, item->GetId());
                // The event is queued as a copy, so the target handles it later from the event
                // loop and not in the middle of this mouse handler.
                m_pTarget->GetEventHandler()->AddPendingEvent(command);
            }
            closeChain();
            return;
        }
    }
}

void qvxPopupMenu::openSubmenu(int index)
{
    // Movement within the same row ends here; otherwise each motion event would close and rebuild
    // the submenu.
    if (index == m_openChild)
        return;
    if (m_pChild) {
        m_pChild->closeChainFrom();
        m_pChild = nullptr;
    }
    m_openChild = -1;
    if (index < 0 || size_t(index) >= m_pMenu->GetMenuItemCount())
        return;
    wxMenuItem* item = m_pMenu->FindItemByPosition(size_t(index));
    if (!item || !item->GetSubMenu())
        return;
    m_openChild = index;
    m_pChild = new qvxPopupMenu();
    m_pChild->create(this, m_pTarget, m_pRoot, item->GetSubMenu());
}

// Closes this window and everything opened from it. m_closing stops a second entry, for example
// from events raised while the window goes away. The caller clears its own pointer to this window,
// and nothing may touch members after Destroy.
void qvxPopupMenu::closeChainFrom()
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_pChild) {
        m_pChild->closeChainFrom();
        m_pChild = nullptr;
    }
    m_hoverTimer.Stop();
    if (HasCapture())
        ReleaseMouse();
    Hide();
    Destroy();
}

// Close(true) reaches OnClose on the root, which closes every level. Callers return straight
// afterwards because their own window is among those destroyed.
void qvxPopupMenu::closeChain()
{
    m_pRoot->Close(true);
}

void qvxPopupMenu::OnClose(wxCloseEvent&)
{
    QVX_SCOPE("qvxPopupMenu::OnClose");
    closeChainFrom();
}

// The close is deferred with CallAfter so that no window is destroyed while the capture loss is
// still being handled.
void qvxPopupMenu::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Someone else took the pointer: the menu can no longer see the click
    // that would close it, so it closes now.
    if (m_pRoot == this && !m_closing)
        CallAfter([this] { closeChain(); });
}

// Polls the real pointer position every 500 ms, so the menu closes within about half a second
// after the pointer leaves the chain, without a click.
void qvxPopupMenu::OnTimer(wxTimerEvent&)
{
    QVX_SCOPE("qvxPopupMenu::OnTimer");
    if (!windowAt(qvxPointerPosition()))
        closeChain();
}
