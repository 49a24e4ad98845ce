// A toolkit menu shown as our own popup: every item drawn into a normal and a
// highlighted picture; submenus open to the right when the pointer rests on
// their item; choosing an item posts the ordinary menu command to the window
// that asked. Not modal: popup() returns at once.
//
// GTK gives popup windows no keyboard focus, so the chain cannot close on a
// focus change: the root window grabs the pointer instead, routes pointer
// events to the window of the chain under the pointer, and closes the chain
// on a press outside every one of them; its 500 ms timer also closes the
// chain once the pointer is outside all of them. GUI thread only.
#pragma once

#include <wx/popupwin.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class qvxBitmap;
class wxMenu;

class qvxPopupMenu : public wxPopupWindow {
public:
    static constexpr int kTimerId = 501;
    static constexpr int kItemHeight = 26;
    static constexpr int kSeparatorHeight = 2;
    static constexpr int kCheckGutter = 14;   // the check mark's column, in menus that have check items

    // Shows the menu (taken over) for the window at the pointer.
    static qvxPopupMenu* popup(wxWindow* window, wxMenu* menu);

    qvxPopupMenu();
    ~qvxPopupMenu() override;
    void create(wxWindow* parent, wxWindow* target, qvxPopupMenu* root, wxMenu* menu);
    void openSubmenu(int index);
    // Closes every window of the chain, the open submenus first.
    void closeChain();
    // Closes this window and its open submenus, the deepest first.
    void closeChainFrom();

    const std::vector<wxRect>& getItems() const { return m_items; }
    // Every item as drawn when the pointer is on none.
    const qvxBitmap* getPicture() const { return m_pNormal.get(); }

    // Where a window of this size goes so that all of it is on the screen:
    // the wanted corner, moved back inside by as little as it takes.
    static wxPoint placeOnScreen(const wxPoint& wanted, const wxSize& size, const wxRect& screen);
    // A submenu beside its parent window (screen rectangle) at the pointer's
    // height: on the right, or on the left where the right has no room.
    static wxPoint placeSubmenu(const wxRect& parent, int pointerY, const wxSize& size, const wxRect& screen);
    // The screen (display) that holds the point.
    static wxRect screenAround(const wxPoint& point);
    qvxPopupMenu* getChild() const { return m_pChild; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);

    // Pointer handling of one window, position in its own coordinates.
    void motion(const wxPoint& at);
    void buttonDown(const wxPoint& at);
    void buttonUp(const wxPoint& at);
    // The chain's window under a screen position, deepest first; null: none.
    qvxPopupMenu* windowAt(const wxPoint& screen);
    bool contains(const wxPoint& screen) const;

    wxMenu* m_pMenu = nullptr;                   // owned by the root only
    std::vector<wxRect> m_items;                 // one per item, window coordinates
    wxTimer m_hoverTimer;                        // root only
    std::unique_ptr<qvxBitmap> m_pNormal;        // every item plain
    std::unique_ptr<qvxBitmap> m_pHighlighted;   // every item highlighted
    wxWindow* m_pTarget = nullptr;               // receives the command
    wxPoint m_mouse{0, 0};                       // last pointer position, (-1, -1) before the first motion
    qvxPopupMenu* m_pChild = nullptr;            // open submenu
    int m_openChild = -1;                        // its item
    qvxPopupMenu* m_pRoot = nullptr;             // first window of the chain
    int m_pressed = -1;                          // item under the pointer at the press
    bool m_closing = false;

    wxDECLARE_EVENT_TABLE();
};
