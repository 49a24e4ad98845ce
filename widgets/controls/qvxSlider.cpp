/*
 * Implements a skinned slider whose handle is a top and a bottom image mixed by the value. Drawing
 * goes from value to position, through curve(), to a pixel; dragging goes back through
 * pixelToFraction() and inverseCurve() to a value, which is stored and then announced as a scroll
 * event. Both directions depend on m_track and the image size, so layout() has to run before any
 * pixel arithmetic, as composition, press and motion do. The XRC handler builds a slider and
 * applies its properties in a fixed order.
 */
#include "widgets/controls/qvxSlider.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxValueFormat.h"
#include "base/message/qvxLog.h"


#include <wx/xml/xml.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(qvxSlider, qvxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxSliderXmlHandler, wxXmlResourceHandler);

qvxSlider::qvxSlider()
{
    resetSlider();
}

qvxSlider::qvxSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                     const wxValidator& validator, const wxString& name)
    : qvxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
    resetSlider();
}

qvxSlider::~qvxSlider()
{
    releaseBitmaps();
}

void qvxSlider::resetSlider()
{
    // Drops the pointers without deleting, so it belongs in the constructors only, before any
    // image is loaded.
    m_pTopImage = m_pBottomImage = nullptr;
    m_imageWidth = m_imageHeight = 0;
    IsVertical = true;
    m_grabOffset = 0;
    ValuePrintf = "%.02f %s";
}

void qvxSlider::setVertical(bool vertical)
{
    IsVertical = vertical;
    // The orientation is part of the image file names, and loadBitmaps() keeps a complete pair, so
    // the old images must go before new ones can be read.
    releaseBitmaps();
    prepareBitmaps();
}

// --- geometry ---------------------------------------------------------------

void qvxSlider::layout()
{
    const int W = m_controlWidth, H = m_controlHeight;
    if (IsVertical) {
        m_track = wxRect(0, 0, m_imageWidth, H);
        if (!Label.empty()) {
            // A vertical slider with a label gives up 12 pixels above for the readout and 12 below
            // for the label: H = 200 leaves a track of 176 from y = 12. A horizontal one puts both
            // texts in a single row above.
            m_track.y = 12;
            m_track.height = H - 24;
        }
    } else {
        m_track = wxRect(0, 0, W, m_imageHeight);
        if (!Label.empty())
            m_track.y = 12;
    }
}

int qvxSlider::travel() const
{
    // The distance the handle can move, which is shorter than the track by the handle itself: 176
    // with a 20 pixel image gives 156. It is negative when the image is longer than the track.
    return IsVertical ? m_track.height - m_imageHeight : m_track.width - m_imageWidth;
}

int qvxSlider::fractionToPixel(float f) const
{
    const float t = float(travel());
    // Gives the handle's centre; vertical sliders have fraction 1 at the top. With the track at
    // 12, travel 156 and a 20 pixel image, 0.25 gives 10 + 117 + 12 = 139.
    const float p = IsVertical ? m_imageHeight / 2 + (1.0f - f) * t + m_track.y : m_imageWidth / 2 + f * t + m_track.x;
    // Limited before the cast, because converting a float outside int's range is undefined.
    return std::isfinite(p) ? int(std::clamp(p, -1e9f, 1e9f)) : 0;
}

float qvxSlider::pixelToFraction(int a) const
{
    const float t = float(travel());
    // A handle as long as its track cannot move, and the division below would be by zero.
    if (t == 0.0f)
        return 0.0f;
    // Undoes fractionToPixel(): 139 gives 1 - 117 / 156 = 0.25. A pointer past either end of the
    // track gives a result outside 0 to 1.
    return IsVertical ? 1.0f - float(a - m_imageHeight / 2 - m_track.y) / t : float(a - m_imageWidth / 2 - m_track.x) / t;
}

wxRect qvxSlider::handleRect(int centre) const
{
    // Reaches equally far to both sides of the centre: a 20 pixel image covers 21 rows, from
    // centre - 10 to centre + 10.
    if (IsVertical)
        return wxRect(0, centre - m_imageHeight / 2, m_imageWidth + 1, 2 * (m_imageHeight / 2) + 1);
    return wxRect(centre - m_imageWidth / 2, m_track.y, 2 * (m_imageWidth / 2) + 1, m_imageHeight + 1);
}

float qvxSlider::curve(float p) const
{
    // Spreads out the low end while keeping 0 and 1 fixed: with fLog = 2, 0.5 is drawn at about
    // 0.72. inverseCurve() must stay its exact opposite, or the handle would drift from the
    // pointer during a drag.
    return fLog > 0.0f ? std::log(p * (std::exp(fLog) - 1.0f) + 1.0f) / fLog : p;
}

float qvxSlider::inverseCurve(float f) const
{
    // Written as a negation so that a NaN fLog also means a straight scale.
    if (!(fLog > 0.0f))
        return f;
    return std::clamp((std::exp(fLog * f) - 1.0f) / (std::exp(fLog) - 1.0f), 0.0f, 1.0f);
}

wxSize qvxSlider::DoGetBestSize() const
{
    // The length stays as it is; only the thickness follows the image, plus the text row of a
    // labelled horizontal slider.
    wxSize size = GetSize();
    if (IsVertical)
        size.SetWidth(m_imageWidth);
    else
        size.SetHeight(m_imageHeight + (Label.empty() ? 0 : 12));
    return size;
}

// --- skin images --------------------------------------------------------------

bool qvxSlider::loadBitmaps()
{
    if (m_pTopImage && m_pBottomImage)
        return false;
    // Frees a single leftover image before both pointers are overwritten.
    releaseBitmaps();
    const wxString base = wxString::FromUTF8(qvxDataFolder().c_str()) + "/" + BITMAP_PATH + "/";
    const wxString orientation = IsVertical ? "" : "_h";
    const wxString top = base + wxString::Format("slider_%d%s_top.png", Type, orientation);
    const wxString bottom = base + wxString::Format("slider_%d%s_bottom.png", Type, orientation);
    // The object is kept even when its file cannot be read, so later calls return false and do not
    // try again until releaseBitmaps() has run.
    m_pTopImage = new qvxBitmap(top, qvxBitmap::kAnyType);
    m_pBottomImage = new qvxBitmap(bottom, qvxBitmap::kAnyType);
    // A missing image no longer passes in silence; the groove, the frame and
    // the texts still draw without it.
    if (!m_pTopImage->isUsable())
        QVX_LOG(QVX_LOG_ERROR, "Slider image %s is missing or unreadable", static_cast<const char*>(top.utf8_str()));
    if (!m_pBottomImage->isUsable())
        QVX_LOG(QVX_LOG_ERROR, "Slider image %s is missing or unreadable",
                static_cast<const char*>(bottom.utf8_str()));
    // The top image alone sets the handle's size, for layout as well as hit testing.
    m_imageWidth = m_pTopImage->getWidth();
    m_imageHeight = m_pTopImage->getHeight();
    ensureAlpha(m_pTopImage);
    ensureAlpha(m_pBottomImage);
    return true;
}

void qvxSlider::ensureAlpha(qvxBitmap* image)
{
    if (!image)
        return;
    if (!image->isUsable()) {
        QVX_LOG(QVX_LOG_ERROR, "Could not access raw data of bitmap");
        return;
    }
    // One pixel with non-zero alpha is enough to keep the channel. If all are zero the image is
    // taken to have no alpha and made opaque, which also turns a deliberately transparent image
    // solid.
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x)
            if (image->pixel(x, y)[3] != 0) {
                QVX_LOG(QVX_LOG_STATUS, "Bitmap has alpha, leaving alpha channel untouced");
                return;
            }
    QVX_LOG(QVX_LOG_STATUS, "Bitmap has no alpha, solidifying alpha channel");
    image->setAlpha(1.0f);
}

bool qvxSlider::releaseBitmaps()
{
    delete m_pTopImage;
    delete m_pBottomImage;
    // Nulled so that a repeated call deletes nothing and loadBitmaps() sees that images are
    // needed. The measured size is kept.
    m_pTopImage = m_pBottomImage = nullptr;
    return true;
}

void qvxSlider::applyHSLModifiers()
{
    if (!m_pTopImage || !m_pBottomImage)
        return;
    // Works on the loaded images themselves, with no untouched copy beside them: calling it again
    // without a reload shifts the colours further.
    m_pTopImage->modifyHSL(m_hue, m_saturation, m_lightness, 1.0f);
    m_pBottomImage->modifyHSL(m_hue, m_saturation, m_lightness, 1.0f);
}

// --- composition --------------------------------------------------------------

bool qvxSlider::OnDoComposeBitmap()
{
    if (!m_pComposed || !m_pComposed->isUsable())
        return false;
    qvxBitmap& c = *m_pComposed;
    layout();
    const int iw = m_imageWidth, ih = m_imageHeight, T = travel();
    if (m_track.width < iw)
        return false;
    // The groove follows the path of the handle's centre, so it starts half a handle into the
    // track and is as long as the travel.
    if (IsVertical)
        c.shadeBevel({m_track.x + m_track.width / 2 - 1, m_track.y + ih / 2, 2, T}, 64);
    else
        c.shadeBevel({m_track.x + iw / 2, m_track.y + m_track.height / 2 - 1, T, 3}, 64);
    c.shadeBevel({m_track.x + 3, m_track.y + 3, m_track.width - 5, m_track.height - 5}, 64);

    const float position = getPosition();
    const float k = std::isfinite(curve(position)) ? curve(position) : 0.0f;
    const float o = m_opacity;
    if (IsVertical) {
        float offset = std::trunc((1.0f - k) * T);
        // The lower limit is applied last, so a handle longer than its track sits at the start
        // instead of at a negative offset.
        offset = std::max(std::min(offset, float(m_track.height - ih)), 0.0f);
        c.blit(m_pTopImage, m_track.x, m_track.y + int(offset), o);
        // Laid over the top image with the rest of the fraction: at 1 only the top image shows, at
        // 0 the bottom one covers it.
        c.blit(m_pBottomImage, m_track.x, m_track.y + int(offset), (1.0f - k) * o);
    } else {
        c.crossFade(m_pTopImage, m_pBottomImage, k, int(std::trunc(k * T)) + m_track.x, m_track.y, -1, -1, 0, 0, o);
    }

    c.m_textColour = GetForegroundColour();
    if (!Label.empty()) {
        const wxString readout = qvxFormatValue(ValuePrintf, fValue, Unit);
        c.m_textBold = false;
        if (IsVertical) {
            // Shrinks the text from size 12 down to 10 at the least until it fits the handle's
            // width. The size found stays set in the bitmap, so each text must be drawn straight
            // after its own fit.
            auto fit = [&](const wxString& text) {
                int w = 0;
                c.m_textSize = 12;
                c.getTextExtent(text, &w, nullptr);
                while (w > iw && c.m_textSize > 10) {
                    --c.m_textSize;
                    c.getTextExtent(text, &w, nullptr);
                }
                return w;
            };
            int w = fit(Label);
            c.drawText(Label, iw / 2 - w / 2, m_track.y + m_track.height - 1, o);
            w = fit(readout);
            c.drawText(readout, iw / 2 - w / 2, m_track.y - 12, o);
        } else {
            c.m_textSize = 12;
            int w = 0;
            c.drawText(Label, 3, m_track.y - 12, o);
            c.getTextExtent(readout, &w, nullptr);
            c.drawText(readout, m_track.x + m_track.width - w - 4, m_track.y - 12, o);
        }
    }
    m_dirty = false;
    return true;
}

// --- mouse ------------------------------------------------------------------

void qvxSlider::OnLDownControl(wxMouseEvent& event)
{
    m_pressPoint = event.GetPosition();
    layout();
    const int centre = fractionToPixel(curve(getPosition()));
    // Remembers where on the handle it was gripped, so it does not jump: with the centre at 139
    // and a press at 145 the offset is 6, which OnMotionControl() subtracts again.
    if (handleRect(centre).Contains(m_pressPoint))
        m_grabOffset = (IsVertical ? m_pressPoint.y : m_pressPoint.x) - centre;
}

wxScrollEvent qvxSlider::valueEvent(float v)
{
    // The event carries a whole number. The limit is the largest float below 2^31, so the cast
    // cannot overflow; the fraction is lost, and handlers that need it must read the slider's own
    // value.
    const float clamped = std::isfinite(v) ? std::clamp(v, -2147483520.0f, 2147483520.0f) : 0.0f;
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, GetId(), int(clamped), 0);
    event.SetEventObject(this);
    return event;
}

void qvxSlider::OnMotionControl(wxMouseEvent& event)
{
    if (!m_mouseDown)
        return;
    layout();
    const int a = (IsVertical ? event.GetPosition().y : event.GetPosition().x) - m_grabOffset;
    float p = inverseCurve(pixelToFraction(a));
    // The mirroring comes after the curve is undone, because it applies to the position and not to
    // the drawn fraction.
    if (m_reversed)
        p = 1.0f - p;
    const float v = positionToValue(p);
    // Stored before the event is sent, so a handler that reads the slider finds the new value.
    setValue(v);
    wxScrollEvent scroll = valueEvent(v);
    ProcessWindowEvent(scroll);
    m_dirty = true;
    Refresh(true);
}

void qvxSlider::sendValueEvent()
{
    if (!GetParent())
        return;
    wxScrollEvent scroll = valueEvent(fValue);
    // Goes straight to the parent's handler, whereas a drag sends its event through the slider's
    // own handlers first.
    GetParent()->GetEventHandler()->ProcessEvent(scroll);
}

// --- XRC --------------------------------------------------------------------

qvxSliderXmlHandler::qvxSliderXmlHandler()
{
    AddWindowStyles();
}

bool qvxSliderXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxSlider");
}

float qvxSliderXmlHandler::number(const wxString& key)
{
    double v = 0.0;
    // The whole text must be a number once blanks are stripped: "0.5" is read the same in every
    // locale, but "12 dB" gives 0.
    if (!GetParamValue(key).Strip(wxString::both).ToCDouble(&v) || !std::isfinite(v))
        return 0.0f;
    return float(std::clamp(v, -3.0e38, 3.0e38));
}

// The toolkit's own text reader runs past the end of a text whose last
// character is a backslash (as a skin folder "skins\amp\" may well be), so
// texts are read here: \n, \t and \\ are its escapes, a lone trailing
// backslash stays.
wxString qvxSliderXmlHandler::text(const wxString& key)
{
    const wxXmlNode* node = GetParamNode(key);
    const wxString raw = node ? node->GetNodeContent() : wxString();
    wxString out;
    for (size_t i = 0; i < raw.length(); ++i) {
        const wxUniChar c = raw[i];
        if (c != '\\' || i + 1 == raw.length()) {
            out += c;
            continue;
        }
        const wxUniChar next = raw[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == '\\')
            out += '\\';
        else {
            // An unknown escape keeps both characters, so the "\a" in "skins\amp\" survives; a
            // folder name starting with n or t after a single backslash would not.
            out += c;
            out += next;
        }
    }
    return out;
}

wxObject* qvxSliderXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(slider, qvxSlider)
    slider->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                   "control");
    if (HasParam("midiAware"))
        slider->midiAware = GetBool("midiAware");
    if (HasParam("fLog"))
        slider->fLog = number("fLog");
    if (HasParam("IsVertical"))
        slider->setVertical(GetBool("IsVertical"));
    if (HasParam("fMin"))
        slider->setMin(number("fMin"));
    if (HasParam("fMax"))
        slider->setMax(number("fMax"));
    // Follows fMin and fMax, so the value is set against the final range.
    if (HasParam("fValue"))
        slider->setValue(number("fValue"));
    if (HasParam("BITMAP_PATH")) {
        wxString path = text("BITMAP_PATH");
        // One trailing separator is dropped, since loadBitmaps() adds its own "/": "skins\amp\"
        // becomes "skins\amp".
        if (!path.empty() && (path.Last() == '/' || path.Last() == '\\'))
            path.RemoveLast();
        slider->BITMAP_PATH = path;
        slider->prepareBitmaps();
    }
    if (HasParam("Type"))
        slider->setType(int(GetLong("Type", 0)));
    if (HasParam("Label"))
        slider->setLabel(text("Label"));
    if (HasParam("ValuePrintf"))
        slider->setValuePrintf(text("ValuePrintf"));
    SetupWindow(slider);
    slider->adjustBackgroundColour();
    return slider;
}
