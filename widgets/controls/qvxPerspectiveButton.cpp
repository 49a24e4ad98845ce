/*
 * Draws a push button whose look depends on where it sits in its parent. loadBitmaps takes the
 * fourfold faces and derives the control's size from them; OnDoComposeBitmap then fetches the body
 * strip and reduces both faces on first use, and afterwards reuses them. Each composition blends
 * two neighbouring strip frames for the body and lays the face for the current state on top. The
 * XML handler creates the button and passes on the strip number.
 */
#include "widgets/controls/qvxPerspectiveButton.h"

#include "base/core/qvxAppPaths.h"

#include <wx/filename.h>

#include <algorithm>
#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(qvxPerspectiveButton, qvxPushButton);
wxIMPLEMENT_DYNAMIC_CLASS(qvxPerspectiveButtonXmlHandler, qvxPushButtonXmlHandler);

qvxPerspectiveButton::qvxPerspectiveButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxValidator& validator, const wxString& name)
    : qvxPushButton(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
}

qvxPerspectiveButton::~qvxPerspectiveButton()
{
    // The strip is shared, so the reference taken in OnDoComposeBitmap is given back here instead
    // of the bitmap being deleted.
    qvxBitmap::releaseSharedBitmap(m_pFilmStrip);
}

// A button at x 100 in a parent 400 wide gives 0.25. Without a parent width the result is NAN,
// which both callers test for before converting to an integer.
float qvxPerspectiveButton::place() const
{
    const int W = GetParent() ? GetParent()->GetSize().GetWidth() : 0;
    return W > 0 ? float(GetPosition().x) / float(W) : NAN;
}

int qvxPerspectiveButton::faceShift() const
{
    const float p = place();
    if (!std::isfinite(p))
        return 0;
    // The factor is six tenths of the reduced width, in whole pixels. Width 50 gives 30, so place
    // 0.25 yields 7.5, cut to 7 pixels to the right; a button starting at the parent's middle gets
    // no shift.
    const float factor = float(m_controlWidth * 6 / 10);
    return int(std::clamp(-(p - 0.5f) * factor, -1e6f, 1e6f));
}

bool qvxPerspectiveButton::bodyFrames(int* a, int* b, float* weight) const
{
    const float p = place();
    if (!m_pFilmStrip || m_pFilmStrip->getWidth() <= 0 || !std::isfinite(p))
        return false;
    // Frames are square and stacked downwards, so height over width counts them. A strip 40 by 800
    // has 20 frames, 10 per state; place 0.25 gives f = 2.25, hence frames 2 and 3 with weight
    // 0.75 for frame 2, or 12 and 13 while pressed.
    const int n = m_pFilmStrip->getHeight() / m_pFilmStrip->getWidth();
    const int half = n / 2;
    if (half < 1)
        return false;
    const float f = std::clamp(p, -1.0f, 2.0f) * float(half - 1);
    const float i = std::floor(f);
    *weight = 1.0f - (f - i);
    *a = std::min(std::max(int(i), 0), half - 1);
    *b = std::min(std::max(*a + 1, 0), half - 1);
    if (m_pressed) {
        *a += half;
        *b += half;
    }
    return true;
}

std::shared_ptr<qvxBitmap> qvxPerspectiveButton::reduceFace(const qvxBitmap& fourfold, int shift)
{
    const int w = fourfold.getWidth(), h = fourfold.getHeight();
    qvxBitmap moved(w, h);
    moved.clear();
    // The shift happens at four times the size, so a step of one pixel here moves the final face
    // by a quarter pixel.
    moved.blit(&fourfold, shift, 0, 1.0f);
    qvxBitmap half(w / 2, h / 2);
    half.shrinkFrom(&moved);
    auto face = std::make_shared<qvxBitmap>(w / 4, h / 4);
    face->shrinkFrom(&half);
    return face;
}

bool qvxPerspectiveButton::loadBitmaps()
{
    if (m_pBitmapOn || m_pBitmapOff)
        return false;
    const wxString base = wxString::FromUTF8(qvxDataFolder().c_str()) + "/" + BITMAP_PATH + "/";
    auto load = [](const wxString& path) -> std::unique_ptr<qvxBitmap> {
        if (!wxFileName::FileExists(path))
            return nullptr;
        auto image = std::make_unique<qvxBitmap>(path, qvxBitmap::kAnyType);
        return image->isUsable() && image->getWidth() > 0 ? std::move(image) : nullptr;
    };
    // One missing face is replaced by a copy of the other, so both states have a picture.
    m_pBitmapOn = load(base + wxString::Format("perspectivebutton_on_%d.png", Type));
    m_pBitmapOff = load(base + wxString::Format("perspectivebutton_off_%d.png", Type));
    if (m_pBitmapOn && !m_pBitmapOff)
        m_pBitmapOff = std::make_unique<qvxBitmap>(*m_pBitmapOn);
    else if (m_pBitmapOff && !m_pBitmapOn)
        m_pBitmapOn = std::make_unique<qvxBitmap>(*m_pBitmapOff);
    if (m_pBitmapOn && m_pBitmapOff) {
        m_controlWidth = m_pBitmapOn->getWidth() / 4;
        m_controlHeight = m_pBitmapOn->getHeight() / 4;
    } else {
        // These placeholders fail the width test in OnDoComposeBitmap, so no face is reduced from
        // them.
        m_pBitmapOn = std::make_unique<qvxBitmap>(1, 1);
        m_pBitmapOff = std::make_unique<qvxBitmap>(1, 1);
        m_pBitmapOn->clear();
        m_pBitmapOff->clear();
        m_controlWidth = m_controlHeight = 1;
    }
    return true;
}

bool qvxPerspectiveButton::OnDoComposeBitmap()
{
    if (!m_pComposed || !m_pComposed->isUsable())
        return false;
    if (!m_pFilmStrip && m_shapeID != -1) {
        const wxString path = wxString::Format("%s/%s/filmstrip_%d.png", wxString::FromUTF8(qvxDataFolder().c_str()),
                                               BITMAP_PATH, m_shapeID);
        if (wxFileName::FileExists(path))
            m_pFilmStrip = qvxBitmap::getSharedBitmap(path);
    }
    // The shift is baked into the cached face, so it reflects the button's place at the first
    // composition.
    if (!m_pFaceOn && m_pBitmapOn && m_pBitmapOn->getWidth() >= 5)
        m_pFaceOn = reduceFace(*m_pBitmapOn, faceShift());
    if (!m_pFaceOff && m_pBitmapOff && m_pBitmapOff->getWidth() >= 5)
        m_pFaceOff = reduceFace(*m_pBitmapOff, 0);

    int a = 0, b = 0;
    float weight = 1.0f;
    if (bodyFrames(&a, &b, &weight)) {
        const int side = m_pFilmStrip->getWidth();
        m_pComposed->crossFade(m_pFilmStrip, m_pFilmStrip, weight, 0, 0, side, side, 0, a * side, 0, b * side,
                               m_opacity);
    }
    if (const auto& face = m_pressed ? m_pFaceOn : m_pFaceOff)
        m_pComposed->blit(face, 0, 0, m_opacity);
    return true;
}

bool qvxPerspectiveButtonXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxPerspectiveButton");
}

wxObject* qvxPerspectiveButtonXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(button, qvxPerspectiveButton)
    button->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                   GetName());
    readButtonProperties(button);
    if (HasParam("ShapeID"))
        button->m_shapeID = int32_t(integer("ShapeID"));
    SetupWindow(button);
    button->SetInitialSize(GetSize());
    button->adjustBackgroundColour();
    return button;
}
