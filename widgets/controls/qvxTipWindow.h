// The value tip beside the pointer: a borderless popup showing one picture at
// a screen position. It is a plain popup, so it neither grabs the pointer nor
// closes itself on a click elsewhere; its owner (qvxControl) hides and
// destroys it. GUI thread only.
#pragma once

#include <wx/popupwin.h>

#include <memory>

class qvxBitmap;
class qvxControl;

class qvxTipWindow : public wxPopupWindow {
public:
    // Takes the picture over.
    qvxTipWindow(wxWindow* parent, qvxBitmap* picture, const wxPoint& position, qvxControl* owner);
    ~qvxTipWindow() override;

    // Replaces the picture (taken over), moves and sizes the window to it.
    void setTip(qvxBitmap* picture, const wxPoint& position, bool refresh, qvxControl* owner);
    qvxControl* getOwner() const { return m_pOwner; }

private:
    void place();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}

    std::unique_ptr<qvxBitmap> m_pPicture;   // what is shown
    qvxControl* m_pOwner;                    // the control that showed it last
    int32_t m_x, m_y;                        // top-left corner on the screen

    wxDECLARE_EVENT_TABLE();
};
