// Text through glyph strips: each text size and weight is rendered once into
// a strip whose alpha holds the glyph coverage; texts are then measured and
// drawn by blending strip rectangles, tinted with the target's text colour.
#include "widgets/bitmaps/qvxBitmap.h"

#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/bitmaps/qvxFontBunch.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// Records are only appended and never move, so a pointer handed out stays
// valid; neither the strips nor the font set are freed before exit.
std::deque<qvxGlyphStrip>& strips()
{
    static auto* table = new std::deque<qvxGlyphStrip>();
    return *table;
}

qvxFontBunch*& textFonts()
{
    static qvxFontBunch* fonts = nullptr;
    return fonts;
}

// The 256 codes are Latin-1; other characters show as '?'.
unsigned char codeOf(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    return v < 256 ? static_cast<unsigned char>(v) : static_cast<unsigned char>('?');
}

}  // namespace

// Searches the strips already made and renders one only when none matches. The result is never
// null, but a size without a font, such as 0 or 128, gets a record whose glyphs are all 0 wide.
// That record stays in the table, so such text measures 0 wide and draws nothing on later calls
// too.
const qvxGlyphStrip* qvxBitmap::getGlyphStrip(int size, bool bold)
{
    if (!textFonts())
        textFonts() = new qvxFontBunch(wxString());
    for (const qvxGlyphStrip& s : strips())
        if (s.size == size && s.bold == bold)
            return &s;

    qvxGlyphStrip& record = strips().emplace_back();
    record.size = size;
    record.bold = bold;
    std::fill(std::begin(record.glyphs), std::end(record.glyphs), qvxGlyphStrip::Glyph{0, 0});
    // Each of the 256 codes is allowed three times the size, so size 12 gives 9216 by 36 pixels.
    // The products are 64-bit, so a huge size fails the kMaxSide test instead of wrapping to a
    // small number.
    const int64_t stripWidth = 768 * int64_t(size), stripHeight = 3 * int64_t(size);
    const bool fits = size > 0 && stripWidth <= kMaxSide && stripHeight <= kMaxSide;
    record.strip = fits ? std::make_unique<qvxBitmap>(int(stripWidth), int(stripHeight)) : std::make_unique<qvxBitmap>(0, 0);
    qvxBitmap& strip = *record.strip;
    // The whole strip is made white, also beyond the first 10000 columns.
    strip.fillRect(wxColour(255, 255, 255), 0, 0, strip.getWidth(), strip.getHeight(), 1.0f);

    wxFont* font = textFonts()->getFont(size, bold);
    if (!font)
        return &record;
    qvxMemoryDC dc;
    if (strip.isUsable())
        dc.selectBitmap(&strip);
    else {
        qvxBitmap measure;
        dc.selectBitmap(&measure);   // widths are still measured
    }
    dc.SetFont(*font);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int x = 0;
    for (int c = 0; c < 256; ++c) {
        const wxString text(1, wxUniChar(wxUint32(c)));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(text, &w, &h);
        // Control codes are measured but not drawn: they advance a text and leave a blank.
        if (strip.isUsable() && c >= 32 && !(c >= 127 && c < 160))
            dc.DrawText(text, x, 0);
        record.glyphs[c] = {x, int32_t(w)};
        // The two spare columns keep a slight overhang out of the next glyph's rectangle.
        x += int(w) + 2;
    }
    // The drawing reaches the strip only on release, so this must come before darknessToAlpha,
    // which would otherwise see plain white and give zero coverage everywhere.
    dc.release();
    strip.darknessToAlpha();
    return &record;
}

// Adds up the same glyph widths by which drawText advances, so measuring and drawing agree. The
// height is the text size whatever the text, even an empty one.
void qvxBitmap::getTextExtent(const wxString& text, int* width, int* height) const
{
    const qvxGlyphStrip* record = getGlyphStrip(m_textSize, m_textBold);
    if (height)
        *height = m_textSize;
    if (!width)
        return;
    int64_t sum = 0;
    for (wxUniChar c : text)
        sum += record->glyphs[codeOf(c)].width;
    *width = int(std::min<int64_t>(sum, INT32_MAX));
}

void qvxBitmap::drawText(const wxString& text, int x, int y, float opacity)
{
    if (!isUsable())
        return;
    const qvxGlyphStrip* record = getGlyphStrip(m_textSize, m_textBold);
    for (wxUniChar c : text) {
        const qvxGlyphStrip::Glyph& g = record->glyphs[codeOf(c)];
        // Takes the top rows of the strip, as many as the height getTextExtent reports. A glyph
        // left of the bitmap is clipped in the call, while x still advances by its full width.
        blitTinted(record->strip.get(), m_textColour, x, y, g.width, record->size, g.x, 0, opacity);
        x += g.width;
        if (x > getWidth())
            break;
    }
}

bool qvxBitmap::blitTinted(const qvxBitmap* source, const wxColour& tint, int x, int y, int width, int height,
                           int sourceX, int sourceY, float opacity)
{
    if (!source || !source->isUsable() || !isUsable())
        return false;
    if (!std::isfinite(opacity))
        return false;
    // Cutting at the left or top moves the source start by the same amount: x -3, width 10 and
    // sourceX 20 become x 0, width 7 and source column 23. 64-bit values keep these sums from
    // overflowing.
    int64_t cx = x, cy = y, w = width, h = height, sx = sourceX, sy = sourceY;
    if (cx < 0) {
        sx -= cx;
        w += cx;
        cx = 0;
    }
    if (cy < 0) {
        sy -= cy;
        h += cy;
        cy = 0;
    }
    if (cy + h >= getHeight())
        h = getHeight() - cy;
    if (cx + w >= getWidth())
        w = getWidth() - cx;
    sx = std::max<int64_t>(sx, 0);
    sy = std::max<int64_t>(sy, 0);
    // The source rectangle is kept inside the source as well.
    w = std::min<int64_t>(w, source->getWidth() - sx);
    h = std::min<int64_t>(h, source->getHeight() - sy);
    // A rectangle clipped away entirely still counts as success; false is kept for unusable
    // bitmaps and a non-finite opacity.
    if (w <= 0 || h <= 0)
        return true;
    const float tr = tint.Red(), tg = tint.Green(), tb = tint.Blue();
    for (int64_t k = 0; k < h; ++k) {
        uint8_t* d = pixel(int(cx), int(cy + k));
        const uint8_t* s = source->pixel(int(sx), int(sy + k));
        for (int64_t i = 0; i < w; ++i, d += 4, s += 4) {
            // Bytes run blue, green, red, alpha. Strip colours are 0, so the sum is the tint
            // alone: coverage 128 at opacity 1 gives v of about 0.5, and tint 200 over 100 becomes
            // about 150.
            const float v = (s[3] / 255.0f) * opacity;
            d[0] = qvxToByte((s[0] + tb) * v + d[0] * (1.0f - v));
            d[1] = qvxToByte((s[1] + tg) * v + d[1] * (1.0f - v));
            d[2] = qvxToByte((s[2] + tr) * v + d[2] * (1.0f - v));
            d[3] = qvxOverAlpha(s[3], d[3]);
        }
    }
    return true;
}

// Blends the colour over the rectangle, with x1 and y1 exclusive: 200 at opacity 0.25 over 100
// gives 125. Alpha becomes 255 even where the opacity is partial.
void qvxBitmap::fillRect(const wxColour& colour, int x0, int y0, int x1, int y1, float opacity)
{
    if (!isUsable() || !std::isfinite(opacity))
        return;
    // Corners left of or above the bitmap are cut there, like the far ones.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, getWidth());
    y1 = std::min(y1, getHeight());
    const float r = colour.Red() * opacity, g = colour.Green() * opacity, b = colour.Blue() * opacity;
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = pixel(x0, y);
        for (int x = x0; x < x1; ++x, p += 4) {
            p[0] = qvxToByte(b + p[0] * (1.0f - opacity));
            p[1] = qvxToByte(g + p[1] * (1.0f - opacity));
            p[2] = qvxToByte(r + p[2] * (1.0f - opacity));
            p[3] = 255;
        }
    }
}

void qvxBitmap::darknessToAlpha()
{
    if (!isUsable())
        return;
    for (int y = 0; y < getHeight(); ++y) {
        uint8_t* p = pixel(0, y);
        for (int x = 0; x < getWidth(); ++x, p += 4) {
            // Black text on white turns into coverage: white gives 0, black 255, a mean of 150
            // gives 105. The colour is then zeroed because blitTinted adds the tint to it.
            p[3] = uint8_t(255 - (p[0] + p[1] + p[2]) / 3);
            p[0] = p[1] = p[2] = 0;
        }
    }
}
