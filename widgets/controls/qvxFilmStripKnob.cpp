/*
 * Shows a value as a frame of a tall strip image, over an optional decoration and text labels.
 * loadBitmaps finds the images by type number and settles the control size and frame count from
 * them. Each composition turns the position into a place along the strip with shownPosition and
 * the curve, picks two neighbouring frames with framesAt and cross-fades them over labels and
 * decoration. Label setters only store their input and mark the labels dirty, because rendering
 * one needs the background that is in m_pComposed at composition time.
 */
#include "widgets/controls/qvxFilmStripKnob.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/bitmaps/qvxFontBunch.h"

#include <wx/filename.h>

#include <algorithm>
#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(qvxFilmStripKnob, qvxKnob);
wxIMPLEMENT_DYNAMIC_CLASS(qvxFilmStripControl, qvxFilmStripKnob);
wxIMPLEMENT_DYNAMIC_CLASS(qvxFilmStripControl2, qvxFilmStripKnob);

qvxFilmStripKnob::qvxFilmStripKnob(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style, const wxValidator& validator, const wxString& name)
    : qvxKnob(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
}

qvxFilmStripKnob::~qvxFilmStripKnob()
{
    m_pDecoration.reset();
    m_pTopLabelBitmap.reset();
    m_pBottomLabelBitmap.reset();
    // The strip belongs to the shared-bitmap table, so the reference is handed back there instead
    // of being deleted.
    qvxBitmap::releaseSharedBitmap(m_pFilmStrip);
}

void qvxFilmStripKnob::setTopLabel(const wxString& text)
{
    m_topLabelText = text;
    m_labelDirty = true;
    refresh(false);
}

void qvxFilmStripKnob::setBottomLabel(const wxString& text)
{
    m_bottomLabelText = text;
    m_labelDirty = true;
    refresh(false);
}

void qvxFilmStripKnob::setLabelSize(int size)
{
    m_labelSize = std::clamp(size, kMinLabelSize, kMaxLabelSize);
    m_labelDirty = true;
}

void qvxFilmStripKnob::setColorDepthEffect(float effect)
{
    // std::clamp would pass a NaN through, so a non-finite effect becomes 0, which means no
    // darkening.
    m_colorDepthEffect = std::isfinite(effect) ? std::clamp(effect, 0.0f, 1.0f) : 0.0f;
}

float qvxFilmStripKnob::depthFactor() const
{
    // With effect 0.4 at 75 percent across the panel this is 1 - 25 * 0.4 / 50 = 0.8.
    return 1.0f - std::fabs(m_horizontalPercent - 50.0f) * m_colorDepthEffect / 50.0f;
}

// --- images -------------------------------------------------------------------

wxString qvxFilmStripKnob::skinFile(const wxString& name) const
{
    return wxString::FromUTF8(qvxDataFolder().c_str()) + "/" + BITMAP_PATH + "/" + name;
}

bool qvxFilmStripKnob::loadBitmaps()
{
    // True comes only from the call that completes a load; with a strip already held nothing is
    // read again.
    if (m_pFilmStrip)
        return false;
    // The png wins: the second extension is tried only while no strip has been obtained.
    for (const char* extension : {"png", "aeg"}) {
        const wxString path = skinFile(wxString::Format("filmstrip_%d.%s", Type, extension));
        if (!m_pFilmStrip && wxFileName::FileExists(path))
            m_pFilmStrip = qvxBitmap::getSharedBitmap(path);
    }

    // The decoration: the type's own, then the family's ("12x" for 123).
    wxString family = wxString::Format("%d", m_alternativeDecorationType >= 0 ? m_alternativeDecorationType : Type);
    // Type 123 gives "12x", so types differing only in the last digit share a decoration; a
    // one-digit type gives just "x".
    family.RemoveLast();
    family += "x";
    const wxString candidates[] = {
        wxString::Format("filmstrip_%d_b.png", Type), wxString::Format("filmstrip_%d_b.aeg", Type),
        "filmstrip_" + family + "_b.png", "filmstrip_" + family + "_b.aeg"};
    for (const wxString& name : candidates) {
        if (m_pPristineDecoration)
            break;
        const wxString path = skinFile(name);
        if (!wxFileName::FileExists(path))
            continue;
        auto decoration = std::make_unique<qvxBitmap>(path, qvxBitmap::kAnyType);
        if (decoration->isUsable() && decoration->getWidth() > 0)
            m_pPristineDecoration = std::move(decoration);
    }

    if (!m_pFilmStrip || m_pFilmStrip->getWidth() <= 0)
        return false;
    int frameWidth = m_pFilmStrip->getWidth(), frameHeight = frameWidth;
    // Frames are square, as wide as the strip, unless the decoration sets their size.
    if (m_frameFromDecoration && m_pPristineDecoration) {
        frameWidth = m_pPristineDecoration->getWidth();
        frameHeight = m_pPristineDecoration->getHeight();
    }
    m_controlWidth = frameWidth;
    m_controlHeight = frameHeight;
    // Integer division drops a partial frame at the end: a strip 64 wide and 650 high holds 10
    // square frames.
    m_frameCount = m_pFilmStrip->getHeight() / frameHeight;
    if (m_pPristineDecoration)
        m_pDecoration = std::make_shared<qvxBitmap>(*m_pPristineDecoration);
    darkenDecoration();
    return true;
}

// The decoration drawn at this place: the loaded image darkened once by the
// factor of where the control stands, however often it moved.
void qvxFilmStripKnob::darkenDecoration()
{
    if (!m_pDecoration || !m_pPristineDecoration)
        return;
    m_pDecoration->copyPixelsFrom(m_pPristineDecoration.get());
    const float f = depthFactor();
    m_pDecoration->scaleChannels(f, f, f, 1.0f);
}

// --- labels -------------------------------------------------------------------

std::shared_ptr<qvxBitmap> qvxFilmStripKnob::renderLabel(const wxString& text, int y)
{
    const int W = m_pComposed->getWidth(), L = m_labelSize;
    auto label = std::make_shared<qvxBitmap>(W, L);
    if (!label->isUsable())
        return nullptr;
    // The label starts as a copy of the background it will cover, so this must run before anything
    // is drawn there in the current composition.
    label->blitRect(m_pComposed.get(), 0, 0, W, L, 0, y, 1.0f);
    qvxBitmap doubled(2 * W, 2 * L);
    doubled.zoomFrom(label.get());
    {
        qvxMemoryDC dc(&doubled);
        wxCoord tw = 0, th = 0;
        // Takes the tallest font that fits, from twice the label height downwards: for size 10 it
        // tries 20 to 12. If none fits, the smallest stays selected and the text is cut off.
        for (int h = 2 * L; h >= 2 * L - 8; --h) {
            dc.SetFont(*m_pFontBunch->getFont(h, false));
            dc.GetTextExtent(text, &tw, &th);
            if (th <= 2 * L && tw <= 2 * W)
                break;
        }
        const float f = depthFactor();
        const wxColour fg = GetForegroundColour();
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(wxColour((unsigned char)(fg.Red() * f), (unsigned char)(fg.Green() * f),
                                      (unsigned char)(fg.Blue() * f)));
        // W is the middle of the doubled bitmap, so the text is centred; text wider than 2 * W
        // loses both ends.
        dc.DrawText(text, W - tw / 2, 1);
        dc.release();
    }
    label->shrinkFrom(&doubled);
    label->setAlpha(1.0f);
    return label;
}

// --- composition ----------------------------------------------------------------

float qvxFilmStripKnob::shownPosition() const
{
    const float P = getPosition();
    if (!integerMode())
        return P;
    // A range of one value has no steps to show: the first frame stands.
    if (fMax == fMin)
        return 0.0f;
    // On a reversed knob the position runs against the value, so the whole number is taken from
    // the mirrored position.
    const float v = m_reversed ? positionToValue(1.0f - P) : fValue;
    const float n = std::max(std::min(std::floor(v), std::floor(fMax)), std::ceil(fMin));
    // One third follows the drag and two thirds the whole number, so the picture moves in steps
    // yet still gives a little under the hand. For 0 to 4 with P = 0.625 and n = 2 it is (0.625 +
    // 1) / 3, about 0.54.
    return (P + 2.0f * (n - fMin) / (fMax - fMin)) / 3.0f;
}

void qvxFilmStripKnob::framesAt(float d, int* a, int* b, float* weight) const
{
    const int last = std::max(m_frameCount - 1, 0);
    // With 11 frames and d = 0.225, x is 2.25: frames 2 and 3, weight 0.75 for frame 2. At d = 1
    // both are the last frame with weight 1. Out-of-range input lands on an end frame, and a
    // non-finite d shows the first.
    const float x = std::isfinite(d) ? std::clamp(d, -1.0f, 2.0f) * float(last) : 0.0f;
    const float floorX = std::floor(x);
    *a = std::clamp(int(floorX), 0, last);
    *b = std::clamp(*a + 1, 0, last);
    *weight = 1.0f - (x - floorX);
}

bool qvxFilmStripKnob::OnDoComposeBitmap()
{
    if (!m_pComposed || !m_pComposed->isUsable() || !m_pFilmStrip)
        return false;
    qvxBitmap& c = *m_pComposed;
    const int W = c.getWidth(), H = c.getHeight();
    if (m_moved)
        darkenDecoration();
    // Moving the control changes both the background copied into a label and its depth factor, so
    // the labels are rendered again. Both are rendered before either is drawn.
    if (m_labelDirty || m_moved) {
        m_labelDirty = false;
        m_pTopLabelBitmap = m_topLabelText.empty() ? nullptr : renderLabel(m_topLabelText, m_topLabelOffsetY);
        m_pBottomLabelBitmap = m_bottomLabelText.empty()
                                   ? nullptr
                                   : renderLabel(m_bottomLabelText, H - m_labelSize + m_bottomLabelOffsetY);
    }
    if (m_pTopLabelBitmap)
        c.blit(m_pTopLabelBitmap, 0, m_topLabelOffsetY, m_opacity);
    if (m_pBottomLabelBitmap)
        c.blit(m_pBottomLabelBitmap, 0, H - m_pBottomLabelBitmap->getHeight() + m_bottomLabelOffsetY, m_opacity);
    if (m_pDecoration)
        c.blit(m_pDecoration, 0, m_internalYOffset, m_opacity);

    float d = shownPosition();
    if (fLog > 0.0f)
        d = curve(d);
    if (m_frameCount < 1) {
        // Less than one frame in the strip: what there is of the first.
        c.blitRect(m_pFilmStrip, 0, m_internalYOffset, W, m_pFilmStrip->getHeight(), 0, 0, m_opacity);
        return true;
    }
    int a = 0, b = 0;
    float weight = 1.0f;
    framesAt(d, &a, &b, &weight);
    // Both sources are the same strip, read at rows a * H and b * H, so the composed height must
    // equal the frame height loadBitmaps counted with.
    c.crossFade(m_pFilmStrip, m_pFilmStrip, weight, 0, m_internalYOffset, W, H, 0, a * H, 0, b * H, m_opacity);
    return true;
}

// --- the one-label control -------------------------------------------------------

void qvxFilmStripControl::setLabel(const wxString& text)
{
    m_labelText = text;
    placeLabel();
}

void qvxFilmStripControl::setLabelAtTop(bool top)
{
    m_labelAtBottom = !top;
    placeLabel();
}

void qvxFilmStripControl::placeLabel()
{
    // The unused side gets an empty text, so a label moved from one edge to the other leaves none
    // behind.
    setTopLabel(m_labelAtBottom ? wxString() : m_labelText);
    setBottomLabel(m_labelAtBottom ? m_labelText : wxString());
}
