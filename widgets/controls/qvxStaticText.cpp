/*
 * Draws one line of text into the composed background, in one of two ways: lettered directly at a
 * fixed size, or fitted to the control through a double-size copy. After the text come opacity,
 * colour shift and the dotted hover frame, in that order. The mouse and focus handlers draw
 * nothing themselves; they request a refresh, and the composition asks hoverWanted() whether the
 * frame belongs in the picture. A press on the text is turned into a button click for the parent
 * when an additional id is set.
 */
#include "widgets/controls/qvxStaticText.h"

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "widgets/controls/qvxPushButton.h"

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(qvxStaticText, qvxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxStaticTextXmlHandler, wxXmlResourceHandler);

qvxStaticText::qvxStaticText(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : qvxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
}

void qvxStaticText::setLabel(const wxString& text)
{
    m_text = text;
    // The caption loads no images of its own, so having a text is what marks it ready.
    m_bitmapsReady = true;
    refresh(false);
}

void qvxStaticText::setAdditionalID(const wxString& name)
{
    // An empty name leaves the present id alone. Otherwise the name maps to the same number that
    // XRCID() gives for it elsewhere in the program.
    if (!name.empty())
        m_additionalID = wxXmlResource::GetXRCID(name);
}

// The ids the resource system makes for names are negative, so "no id" is
// the one value -1 (and 0, which no window has), not every number below 1.
void qvxStaticText::SetAdditionalID_int(int32_t id)
{
    // Fills the id only while none is set, so one that came from a name wins. Zero and negative
    // numbers leave it at wxID_ANY.
    if (m_additionalID == wxID_ANY)
        m_additionalID = id > 0 ? id : wxID_ANY;
}

void qvxStaticText::OnLDownControl(wxMouseEvent&)
{
    if (m_additionalID == wxID_ANY || m_additionalID == 0 || !GetParent())
        return;
    // The click is queued as a copy, so the parent's handlers run after this mouse event has
    // returned.
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, m_additionalID);
    GetParent()->GetEventHandler()->AddPendingEvent(click);
}

// --- hover frame ------------------------------------------------------------------

bool qvxStaticText::hoverWanted() const
{
    if (!m_hoveringSquare || m_hoverSuppressed || !IsEnabled())
        return false;
    // The pointer is queried afresh because compositions ask too, without a mouse event at hand.
    // The far edges are excluded: a width of 80 accepts x from 0 to 79.
    const wxPoint at = ScreenToClient(qvxPointerPosition());
    return at.x >= 0 && at.y >= 0 && at.x < m_controlWidth && at.y < m_controlHeight;
}

void qvxStaticText::OnMotionControl(wxMouseEvent&)
{
    // Compares the wanted state with the painted one, so moving about inside the text causes no
    // new composition.
    if (m_hoveringSquare && hoverWanted() != m_hoverShown)
        refresh(false);
}

void qvxStaticText::OnLeaveWindowControl(wxMouseEvent&)
{
    if (m_hoverShown)
        refresh(false);
}

void qvxStaticText::OnLostFocusControl(wxFocusEvent&)
{
    if (!m_hoveringSquare)
        return;
    // Holds for one composition, which clears it after asking hoverWanted(); a later motion over
    // the text can bring the frame back.
    m_hoverSuppressed = true;
    refresh(false);
}

// --- composition ------------------------------------------------------------------

void qvxStaticText::fontHeights(int H, int offsetY, int* first, int* last)
{
    // With H = 20 and no offset, c is 40 and the heights run from 38 down to 30. With H = 3 they
    // run from 4 down to 1, the lower clamp; with H = 100 both ends are 127 and one height is
    // tried.
    const int c = 2 * H - 2 * offsetY;
    *first = std::clamp(c - 2, 1, kMaxFontHeight);
    *last = std::clamp(c - 10, 1, kMaxFontHeight);
}

bool qvxStaticText::OnDoComposeBitmap()
{
    if (!m_pComposed || !m_pComposed->isUsable())
        return false;
    qvxBitmap& c = *m_pComposed;
    const int W = c.getWidth(), H = c.getHeight();
    // Keeps the background as it was before the text, needed only when the text is not fully
    // opaque.
    std::unique_ptr<qvxBitmap> bare;
    if (m_opacity != 1.0f)
        bare = std::make_unique<qvxBitmap>(c);
    if (m_letteringSize > 0)
        letter(c);
    else
        drawFitted(c);
    // Laying the bare background back over the text fades it: at opacity 0.75 the background
    // returns at 0.25.
    if (bare)
        c.blit(bare.get(), 0, 0, 1.0f - m_opacity);
    c.modifyHSL(m_hue, m_saturation, m_lightness, 1.0f);
    // The toolkit's inverting pen is unreliable on cairo, so the dotted
    // frame is inverted into the picture that is painted.
    m_hoverShown = hoverWanted();
    m_hoverSuppressed = false;
    if (m_hoverShown)
        qvxPushButton::invertDottedFrame(c, W, H);
    return true;
}

void qvxStaticText::letter(qvxBitmap& c) const
{
    // Size and weight are set before measuring, since getTextExtent() is given no font.
    c.m_textSize = m_letteringSize;
    c.m_textBold = m_letteringBold;
    c.m_textColour = GetForegroundColour();
    int w = 0;
    c.getTextExtent(m_text, &w, nullptr);
    // The offsets count pixels of the double-size picture of the fitted text.
    c.drawText(m_text, c.getWidth() / 2 - w / 2 + m_textOffsetX / 2, m_textOffsetY / 2, kLetteringOpacity);
}

void qvxStaticText::drawFitted(qvxBitmap& c) const
{
    const int W = c.getWidth(), H = c.getHeight();
    // Starts from the enlarged background, so the glyph edges blend with what lies behind them
    // when the picture is halved.
    qvxBitmap doubled(2 * W, 2 * H);
    doubled.zoomFrom(&c);
    {
        qvxMemoryDC dc(&doubled);
        int first = 0, last = 0;
        fontHeights(H, m_textOffsetY, &first, &last);
        wxCoord tw = 0, th = 0;
        // Stops at the first height whose text fits the doubled picture. If none fits, the
        // smallest one tried stays selected and the text is drawn with it regardless.
        for (int h = first; h >= last; --h) {
            dc.SetFont(*m_pFontBunch->getFont(h, false));
            dc.GetTextExtent(m_text, &tw, &th);
            if (th <= 2 * H && tw <= 2 * W)
                break;
        }
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(GetForegroundColour());
        // W is the middle of the doubled width: with W = 60 and tw = 50 the text starts at 35 and
        // ends at 85 of 120.
        dc.DrawText(m_text, W - tw / 2 + m_textOffsetX, m_textOffsetY + 1);
        dc.release();
    }
    // Runs after the device context has let go of the bitmap, so the drawn text is in it.
    c.shrinkFrom(&doubled);
}

// --- XRC ------------------------------------------------------------------------

bool qvxStaticTextXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxStaticText");
}

wxObject* qvxStaticTextXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(text, qvxStaticText)
    text->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                 GetName());
    if (HasParam("SETLABEL"))
        text->setLabel(this->text("SETLABEL"));
    // The name is applied before the number, which therefore counts only when no name gave an id.
    if (HasParam("setAdditionalID"))
        text->setAdditionalID(this->text("setAdditionalID"));
    if (HasParam("SetAdditionalID_int"))
        text->SetAdditionalID_int(int32_t(integer("SetAdditionalID_int")));
    if (HasParam("qvxToolTip"))
        text->setToolTip(this->text("qvxToolTip"), false);
    // Clamped to 0..127; 0 selects the fitted drawing.
    if (HasParam("letteringSize"))
        text->m_letteringSize = int32_t(std::clamp(GetLong("letteringSize"), 0L, long(qvxStaticText::kMaxFontHeight)));
    if (HasParam("letteringBold"))
        text->m_letteringBold = GetBool("letteringBold");
    SetupWindow(text);
    text->adjustBackgroundColour();
    return text;
}
