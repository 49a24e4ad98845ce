/*
 * Draws a bar by showing one picture up to a cut and the other after it, the cut following the
 * control's position. loadBitmaps() reads both pictures and takes size and direction from the
 * "min" one; OnDoComposeBitmap() bends the position by fLog, lets cut() turn it into a line and a
 * fraction, and paints the parts. The XRC handler creates the control and applies the properties
 * present.
 */
#include "widgets/controls/qvxSimpleProgress.h"

#include "base/core/qvxAppPaths.h"

#include <wx/filename.h>

#include <algorithm>
#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(qvxSimpleProgress, qvxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxSimpleProgressXmlHandler, wxXmlResourceHandler);

qvxSimpleProgress::qvxSimpleProgress(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style, const wxValidator& validator, const wxString& name)
    : qvxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
}

bool qvxSimpleProgress::loadBitmaps()
{
    // Either picture counts as loaded, so a lone one is not retried.
    if (m_pMin || m_pMax)
        return false;
    const wxString base = wxString::FromUTF8(qvxDataFolder().c_str());
    auto load = [&](const char* pattern) -> std::unique_ptr<qvxBitmap> {
        const wxString path = wxString::Format(pattern, base, BITMAP_PATH, Type);
        auto image = std::make_unique<qvxBitmap>(path, qvxBitmap::kAnyType);
        return image->isUsable() && image->getWidth() > 0 ? std::move(image) : nullptr;
    };
    m_pMin = load("%s/%s/progress_min_%d.png");
    m_pMax = load("%s/%s/progress_max_%d.png");
    // Without the "min" picture the earlier measurements stay as they were, and composition draws
    // nothing.
    if (m_pMin) {
        m_pictureWidth = m_pMin->getWidth();
        m_pictureHeight = m_pMin->getHeight();
        m_vertical = m_pictureWidth < m_pictureHeight;
        m_square = m_pictureWidth == m_pictureHeight;
        m_length = std::max(m_pictureWidth, m_pictureHeight);
        m_controlWidth = m_pictureWidth;
        m_controlHeight = m_pictureHeight;
    }
    return true;
}

void qvxSimpleProgress::cut(float pos, int length, int* s, float* f)
{
    // For position 0.25 and length 50 this is 12.5: s = 12, f = 0.5. Position 1 gives s = 50, one
    // past the last line, with f = 0. A non-finite position counts as 0.
    const float at = std::isfinite(pos) ? std::clamp(pos, 0.0f, 1.0f) * float(length) : 0.0f;
    *s = int(std::floor(at));
    *f = at - float(*s);
}

bool qvxSimpleProgress::OnDoComposeBitmap()
{
    // Both pictures must be there and of one size: the cut spans both.
    if (!m_pComposed || !m_pMin || !m_pMax || m_pMax->getWidth() != m_pictureWidth ||
        m_pMax->getHeight() != m_pictureHeight)
        return false;
    qvxBitmap& c = *m_pComposed;
    std::unique_ptr<qvxBitmap> bare;
    // Keeps the background, so the bar can be painted at full strength and faded as a whole at the
    // end.
    if (m_opacity != 1.0f)
        bare = std::make_unique<qvxBitmap>(c);
    // A reversed range (fMin above fMax) swaps the pictures' roles.
    const qvxBitmap* A = fMin < fMax ? m_pMax.get() : m_pMin.get();
    const qvxBitmap* B = fMin < fMax ? m_pMin.get() : m_pMax.get();
    float pos = getPosition();
    // Leaves 0 and 1 in place and lifts what lies between: with fLog = 2, position 0.5 becomes
    // about 0.72.
    if (fLog > 0.0f)
        pos = std::log(pos * (std::exp(fLog) - 1.0f) + 1.0f) / fLog;
    const int W = m_pictureWidth, H = m_pictureHeight;
    if (m_square) {
        c.crossFade(A, B, std::isfinite(pos) ? std::clamp(pos, 0.0f, 1.0f) : 0.0f, 0, 0, W, H, 0, 0, 0, 0, 1.0f);
    } else {
        int s = 0;
        float f = 0.0f;
        cut(m_vertical ? 1.0f - pos : pos, m_length, &s, &f);
        if (!m_vertical) {
            c.blitRect(A, 0, 0, s, H, 0, 0, 1.0f);
            // With a width of 50 and s = 12, columns 0 to 11 show A, column 12 is mixed and 13 to
            // 49 show B. A full bar has s = W and no column left to mix.
            if (s < W)
                c.crossFade(A, B, f, s, 0, 1, H, s, 0, s, 0, 1.0f);
            c.blitRect(B, s + 1, 0, W - s - 1, H, s + 1, 0, 1.0f);
        } else {
            c.blitRect(A, 0, 0, W, s, 0, 0, 1.0f);
            if (s < H)
                c.crossFade(A, B, f, 0, s, W, 1, 0, s, 0, s, 1.0f);
            c.blitRect(B, 0, s + 1, W, H - s - 1, 0, s + 1, 1.0f);
        }
    }
    // At opacity 0.75 the saved background goes back over the bar at 0.25.
    if (bare)
        c.blit(bare.get(), 0, 0, 1.0f - m_opacity);
    return true;
}

bool qvxSimpleProgressXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxSimpleProgress");
}

wxObject* qvxSimpleProgressXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(bar, qvxSimpleProgress)
    bar->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                GetName());
    if (HasParam("fLog"))
        bar->fLog = number("fLog");
    if (HasParam("fMin"))
        bar->setMin(number("fMin"));
    if (HasParam("fMax"))
        bar->setMax(number("fMax"));
    // Set after both limits, so setValue() meets the final range.
    if (HasParam("fValue"))
        bar->setValue(number("fValue"));
    if (HasParam("BITMAP_PATH"))
        bar->setBitmapPath(text("BITMAP_PATH"));
    if (HasParam("Type"))
        bar->setType(int(integer("Type")));
    if (HasParam("qvxToolTip"))
        bar->setToolTip(text("qvxToolTip"), false);
    SetupWindow(bar);
    bar->SetInitialSize(GetSize());
    bar->adjustBackgroundColour();
    return bar;
}
