/*
 * Paints a background image, rows of black text and a highlight as one picture that is built on
 * demand and kept. Changing a row, the row count or the window size drops the kept picture, and
 * composed() rebuilds it when it is next asked for. setType() finds the two images by number in
 * the skin folder, so the folder has to be set before it is called. The XRC handler keeps to that
 * order.
 */
#include "widgets/controls/qvxTextDisplay.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "base/message/qvxLog.h"

#include <wx/dcclient.h>
#include <wx/filename.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(qvxTextDisplay, wxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxTextDisplayXmlHandler, wxXmlResourceHandler);

wxBEGIN_EVENT_TABLE(qvxTextDisplay, wxControl)
    EVT_PAINT(qvxTextDisplay::OnPaint)
    EVT_ERASE_BACKGROUND(qvxTextDisplay::OnEraseBackground)
    EVT_SIZE(qvxTextDisplay::OnSize)
wxEND_EVENT_TABLE()

qvxTextDisplay::qvxTextDisplay()
{
    reset();
}

qvxTextDisplay::qvxTextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
{
    reset();
    Create(parent, id, pos, size, style | wxNO_BORDER, validator, name);
}

qvxTextDisplay::~qvxTextDisplay()
{
    m_pComposed.reset();
    m_pBackground.reset();
    m_pFontBunch.reset();
    m_pHighlight.reset();
}

void qvxTextDisplay::reset()
{
    // Leaves the whole surface to OnPaint(), so nothing is erased before the picture is drawn.
    // Both constructors come through here before the window is created.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pFontBunch = std::make_unique<qvxFontBunch>(wxString());
    for (wxString& row : m_rows)
        row.clear();
    m_rows[0] = "Welcome...";
    m_rowCount = 1;
}

void qvxTextDisplay::setType(int32_t type)
{
    QVX_SCOPE("qvxTextDisplay::setType");
    m_type = type;
    wxString folder = m_bitmapPath.empty() ? wxString("resources/images") : m_bitmapPath;
    // One trailing separator is dropped because the patterns add their own. With type 2 and no
    // skin folder set, the background is resources/images/textdisplay_background_2.png under the
    // data folder.
    if (!folder.empty() && (folder.Last() == '/' || folder.Last() == '\\'))
        folder.RemoveLast();
    const wxString base = wxString::FromUTF8(qvxDataFolder().c_str());
    // Replaces the held image only when the file exists and yields a usable bitmap; otherwise the
    // pointer stays as it was.
    auto load = [&](const char* pattern, std::unique_ptr<qvxBitmap>* into) {
        const wxString path = wxString::Format(pattern, base, folder, type);
        if (!wxFileName::FileExists(path))
            return;
        auto image = std::make_unique<qvxBitmap>(path, qvxBitmap::kAnyType);
        if (image->isUsable() && image->getWidth() > 0)
            *into = std::move(image);
    };
    load("%s/%s/textdisplay_highlight_%d.png", &m_pHighlight);
    load("%s/%s/textdisplay_background_%d.png", &m_pBackground);
}

void qvxTextDisplay::setText(const wxString& text, int row)
{
    if (row < 0 || row >= kRows)
        return;
    m_rows[row] = text;
    // Dropping the picture is what makes the paint requested below show the new text.
    m_pComposed.reset();
    Refresh(true);
}

void qvxTextDisplay::setRowCount(int count)
{
    // A count of 0 is allowed and shows the background and highlight without text.
    m_rowCount = std::clamp(count, 0, int(kRows));
    m_pComposed.reset();
}

wxSize qvxTextDisplay::DoGetBestSize() const
{
    // The background decides the size; without one, the window's present size stands.
    if (m_pBackground)
        return wxSize(m_pBackground->getWidth(), m_pBackground->getHeight());
    return GetSize();
}

void qvxTextDisplay::compose()
{
    // Without a background there is nothing to write on: the display stays
    // blank rather than inventing a size.
    if (!m_pBackground)
        return;
    // Built aside and handed over only when finished, so a failure leaves m_pComposed null and the
    // next request tries again.
    auto picture = std::make_unique<qvxBitmap>(m_pBackground->getWidth(), m_pBackground->getHeight());
    if (!picture->isUsable())
        return;
    picture->copyRect(m_pBackground.get(), 0, 0, m_pBackground->getWidth(), m_pBackground->getHeight(), 0, 0);
    if (m_rowCount > 0) {
        qvxMemoryDC dc(picture.get());
        dc.SetFont(*m_pFontBunch->getFont(11, false));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(*wxBLACK);
        // Rows are 11 pixels apart, starting at 5: row 0 is at y = 5, row 2 at 27 and row 7 at 82.
        for (int i = 0; i < m_rowCount; ++i)
            dc.DrawText(m_rows[i], 5, 5 + 11 * i);
        dc.release();
    }
    // Comes after the text so that the highlight lies over it, and after release() so that the
    // bitmap is no longer in use by the device context.
    if (m_pHighlight)
        picture->blit(m_pHighlight.get(), 0, 0, 1.0f);
    m_pComposed = std::move(picture);
}

const qvxBitmap* qvxTextDisplay::composed()
{
    if (!m_pComposed)
        compose();
    return m_pComposed.get();
}

void qvxTextDisplay::OnPaint(wxPaintEvent&)
{
    // Created even when there is no picture: a paint handler must make its wxPaintDC, or on
    // Windows the area stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    if (const qvxBitmap* picture = composed())
        dc.DrawBitmap(picture->toWxBitmap(), 0, 0, false);
}

void qvxTextDisplay::OnSize(wxSizeEvent&)
{
    m_pComposed.reset();
}

bool qvxTextDisplayXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxTextDisplay");
}

wxObject* qvxTextDisplayXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(display, qvxTextDisplay)
    // GTK gives a control a border unless told otherwise; the picture fills
    // the window, as when the display is made in code.
    display->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0) | wxNO_BORDER,
                    wxDefaultValidator, GetName());
    // Goes before TYPE, since setType() builds the file names from this folder.
    if (HasParam("BITMAP_PATH"))
        display->m_bitmapPath = text("BITMAP_PATH");
    if (HasParam("TYPE"))
        display->setType(int32_t(integer("TYPE")));
    if (HasParam("ROWS"))
        display->setRowCount(int(integer("ROWS")));
    SetupWindow(display);
    return display;
}
