/*
 * Copies a bitmap's colours into a toolkit canvas for drawing and writes them back on release.
 * Selecting another bitmap or destroying the context releases first, so a bitmap with pixels must
 * outlive its selection. Until release, the bitmap still shows its old colours.
 */
#include "widgets/bitmaps/qvxMemoryDC.h"

#include "widgets/bitmaps/qvxBitmap.h"

#include <wx/image.h>

wxIMPLEMENT_DYNAMIC_CLASS(qvxMemoryDC, wxMemoryDC);

qvxMemoryDC::qvxMemoryDC() = default;

qvxMemoryDC::qvxMemoryDC(qvxBitmap* bitmap)
{
    selectBitmap(bitmap);
}

qvxMemoryDC::~qvxMemoryDC()
{
    release();
}

void qvxMemoryDC::selectBitmap(qvxBitmap* bitmap)
{
    release();
    if (!bitmap || !bitmap->isUsable())
        return;
    const int w = bitmap->getWidth(), h = bitmap->getHeight();
    // m_pTarget stays null here, so an empty bitmap may be destroyed while the context goes on
    // measuring.
    if (w <= 0 || h <= 0) {
        // A measuring bitmap: something to select, nothing to copy back.
        m_canvas = wxBitmap(1, 1, 24);
        SelectObject(m_canvas);
        return;
    }
    wxImage image(w, h, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = bitmap->pixel(0, y);
        for (int x = 0; x < w; ++x, p += 4) {
            *rgb++ = p[2];
            *rgb++ = p[1];
            *rgb++ = p[0];
        }
    }
    m_canvas = wxBitmap(image, 24);
    m_pTarget = bitmap;
    SelectObject(m_canvas);
}

void qvxMemoryDC::release()
{
    if (!m_canvas.IsOk())
        return;
    // The canvas is deselected before it is read, since a bitmap still selected into a context may
    // not hold the finished drawing.
    SelectObject(wxNullBitmap);
    if (m_pTarget) {
        const wxImage image = m_canvas.ConvertToImage();
        // The smaller size bounds the copy in case the bitmap changed size while selected.
        const int w = std::min(image.GetWidth(), m_pTarget->getWidth());
        const int h = std::min(image.GetHeight(), m_pTarget->getHeight());
        const unsigned char* data = image.GetData();
        for (int y = 0; y < h; ++y) {
            const unsigned char* rgb = data + size_t(y) * image.GetWidth() * 3;
            uint8_t* p = m_pTarget->pixel(0, y);
            for (int x = 0; x < w; ++x, p += 4, rgb += 3) {
                p[2] = rgb[0];
                p[1] = rgb[1];
                p[0] = rgb[2];
            }
        }
    }
    m_pTarget = nullptr;
    m_canvas = wxBitmap();
}
