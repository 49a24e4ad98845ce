/*
 * Shows a picture it owns in a popup sized to that picture. The constructor and setTip() both
 * store picture, owner and position and then call place(), and OnPaint() draws whatever picture is
 * held at that time.
 */
#include "widgets/controls/qvxTipWindow.h"

#include "widgets/bitmaps/qvxBitmap.h"
#include "base/message/qvxLog.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(qvxTipWindow, wxPopupWindow)
    EVT_PAINT(qvxTipWindow::OnPaint)
    EVT_ERASE_BACKGROUND(qvxTipWindow::OnEraseBackground)
wxEND_EVENT_TABLE()

qvxTipWindow::qvxTipWindow(wxWindow* parent, qvxBitmap* picture, const wxPoint& position, qvxControl* owner)
    : wxPopupWindow(parent, wxBORDER_NONE), m_pPicture(picture), m_pOwner(owner), m_x(position.x), m_y(position.y)
{
    QVX_SCOPE("qvxTipWindow::qvxTipWindow");
    // Placed before it is shown, so the popup first appears at its proper position and size.
    place();
    Show();
}

qvxTipWindow::~qvxTipWindow()
{
    QVX_SCOPE("qvxTipWindow::~qvxTipWindow");
}

void qvxTipWindow::setTip(qvxBitmap* picture, const wxPoint& position, bool refresh, qvxControl* owner)
{
    // Deletes the previous picture and takes ownership of the new one.
    m_pPicture.reset(picture);
    m_pOwner = owner;
    m_x = position.x;
    m_y = position.y;
    place();
    if (refresh)
        Refresh(false);
}

void qvxTipWindow::place()
{
    const int w = m_pPicture ? m_pPicture->getWidth() : 0, h = m_pPicture ? m_pPicture->getHeight() : 0;
    // Without a picture, or with an empty one, the window is still 1 by 1, never zero-sized.
    SetSize(m_x, m_y, std::max(w, 1), std::max(h, 1), wxSIZE_AUTO);
}

void qvxTipWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_pPicture && m_pPicture->isUsable() && m_pPicture->getWidth() > 0)
        dc.DrawBitmap(m_pPicture->toWxBitmap(), 0, 0, false);
}
