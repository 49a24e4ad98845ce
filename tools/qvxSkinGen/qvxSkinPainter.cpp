/*
 * Shapes are drawn by coverage: each primitive gives shape() a bounding box and a function that
 * turns a pixel centre's distance from the outline into a weight from 0 to 1, and over() blends
 * the colour into the bitmap with that weight. The sheens use over() as well but put the old alpha
 * back, so they tint a picture without making its clear parts opaque. Everything is painted in
 * place, so later calls lie on top of earlier ones. Pixels are four bytes: blue, green, red,
 * alpha.
 */
#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <wx/gdicmn.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace qvxSkin {

const wxColour kPanel(46, 48, 52);
const wxColour kPanelDeep(20, 21, 24);
const wxColour kCream(236, 226, 198);
const wxColour kAmber(255, 168, 38);
const wxColour kAmberDim(92, 60, 22);
const wxColour kSteel(150, 154, 160);

namespace {

// Blends colour c with weight a into pixel p; alpha becomes the union.
void over(uint8_t* p, const wxColour& c, float a)
{
    if (a <= 0.0f)
        return;
    a = std::min(a, 1.0f);
    p[0] = qvxToByte(c.Blue() * a + p[0] * (1.0f - a));
    p[1] = qvxToByte(c.Green() * a + p[1] * (1.0f - a));
    p[2] = qvxToByte(c.Red() * a + p[2] * (1.0f - a));
    // Weight 0.2 over alpha 155 gives 51 + 124 = 175, so painting never lowers the alpha.
    p[3] = qvxToByte(255.0f * a + p[3] * (1.0f - a));
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Asks cover for the weight at each pixel's centre, within the box clipped to the bitmap. The box
// may be loose, as zero coverage leaves a pixel alone, but one tighter than the shape cuts off its
// soft edge.
template <typename Coverage>
void shape(qvxBitmap& b, float x0, float y0, float x1, float y1, const wxColour& c, float alpha, Coverage cover)
{
    const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    const int ix1 = std::min(b.getWidth(), int(std::ceil(x1)) + 1), iy1 = std::min(b.getHeight(), int(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x)
            over(b.pixel(x, y), c, alpha * cover(x + 0.5f, y + 0.5f));
}

}  // namespace

Bitmap blank(int w, int h)
{
    auto b = std::make_unique<qvxBitmap>(w, h);
    b->clear();
    return b;
}

Bitmap brushedPanel(int w, int h, uint32_t seed)
{
    auto b = std::make_unique<qvxBitmap>(w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    qvxBitmap grain(w, h);
    for (int y = 0; y < h; ++y) {
        float streak = 0.0f;
        const float rowTone = u(rng) * 5.0f;
        for (int x = 0; x < w; ++x) {
            // Each step keeps 92% of the last value, so neighbours look alike and the noise reads
            // as streaks. The streak stays within 22 either way; with the row's 5 and the pixel's
            // 2 that makes at most 29, which keeps the panel's channels between 17 and 81, clear
            // of clipping.
            streak = 0.92f * streak + 0.08f * u(rng) * 22.0f;   // grain runs along the rows
            const float v = rowTone + streak + u(rng) * 2.0f;
            uint8_t* p = grain.pixel(x, y);
            p[0] = qvxToByte(kPanel.Blue() + v);
            p[1] = qvxToByte(kPanel.Green() + v);
            p[2] = qvxToByte(kPanel.Red() + v);
            p[3] = 255;
        }
    }
    b->copyRect(&grain, 0, 0, w, h, 0, 0);
    verticalSheen(*b, 0, std::max(h / 3, 1), 0.10f, 0.0f);
    verticalSheen(*b, h - std::max(h / 4, 1), h, 0.0f, -0.18f);
    b->shadeBevel({0, 0, w, h}, 36);
    return b;
}

void verticalSheen(qvxBitmap& b, int y0, int y1, float top, float bottom)
{
    for (int y = std::max(y0, 0); y < std::min(y1, b.getHeight()); ++y) {
        // The slope comes from the unclipped y0 and y1, so a range that runs off the bitmap keeps
        // its gradient. Rows 0 to 5 with top 0.10 and bottom 0 get 0.10, 0.075, 0.05, 0.025 and 0;
        // a single row gets top.
        const float t = y1 - y0 > 1 ? float(y - y0) / float(y1 - y0 - 1) : 0.0f;
        const float k = top + (bottom - top) * t;
        const wxColour towards = k >= 0 ? wxColour(255, 255, 255) : wxColour(0, 0, 0);
        for (int x = 0; x < b.getWidth(); ++x) {
            uint8_t* p = b.pixel(x, y);
            const uint8_t a = p[3];
            over(p, towards, std::fabs(k));
            p[3] = a;
        }
    }
}

void dropShadow(qvxBitmap& target, const qvxBitmap& shapeImage, int dx, int dy, int blur, float strength)
{
    qvxBitmap mask(shapeImage.getWidth(), shapeImage.getHeight()), soft(shapeImage.getWidth(), shapeImage.getHeight());
    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x) {
            uint8_t* m = mask.pixel(x, y);
            m[0] = m[1] = m[2] = 0;
            // Only the alpha is taken, over black. The mask is as large as the image, so the blur
            // can spread no further than the clear margin the image leaves. The caller lays the
            // shape itself on top afterwards.
            m[3] = shapeImage.pixel(x, y)[3];
        }
    soft.boxBlurFrom(&mask, blur);
    soft.scaleAlpha(strength);
    target.blit(&soft, dx, dy, 1.0f);
}

void disc(qvxBitmap& b, float cx, float cy, float r, const wxColour& c, float alpha)
{
    // The half pixel centres the soft edge on the radius: with r = 4, a distance of 3.5 gives full
    // coverage, 4 gives half and 4.5 none. The box's extra pixel leaves room for that fringe.
    shape(b, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, c, alpha,
          [=](float x, float y) { return clamp01(r - std::hypot(x - cx, y - cy) + 0.5f); });
}

void ring(qvxBitmap& b, float cx, float cy, float r0, float r1, const wxColour& c, float alpha)
{
    shape(b, cx - r1 - 1, cy - r1 - 1, cx + r1 + 1, cy + r1 + 1, c, alpha, [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy);
        // The lesser of the outer disc's coverage and the inner hole's inverse: for radii 7 and 9,
        // distance 8 is full and both edges are half.
        return std::min(clamp01(r1 - d + 0.5f), clamp01(d - r0 + 0.5f));
    });
}

void roundedPlate(qvxBitmap& b, float x, float y, float w, float h, float radius, const wxColour& c, float alpha)
{
    shape(b, x - 1, y - 1, x + w + 1, y + h + 1, c, alpha, [=](float px, float py) {
        // Measures the distance from an inner rectangle inset by radius, which is zero inside it,
        // plain along the sides and round at the corners. A 48 wide plate with radius 4 has its
        // side 24 from the centre: 24 - 20 = 4, so coverage there is one half.
        const float qx = std::max(std::fabs(px - (x + w / 2)) - (w / 2 - radius), 0.0f);
        const float qy = std::max(std::fabs(py - (y + h / 2)) - (h / 2 - radius), 0.0f);
        return clamp01(radius - std::hypot(qx, qy) + 0.5f);
    });
}

void metalCap(qvxBitmap& b, float cx, float cy, float r, const wxColour& base)
{
    shape(b, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, base, 1.0f,
          [=](float x, float y) { return clamp01(r - std::hypot(x - cx, y - cy) + 0.5f); });
    // Conic sheen: two bright lobes, as light catches turned metal.
    for (int y = std::max(0, int(cy - r)); y < std::min(b.getHeight(), int(cy + r) + 1); ++y)
        for (int x = std::max(0, int(cx - r)); x < std::min(b.getWidth(), int(cx + r) + 1); ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy, d = std::hypot(dx, dy);
            if (d > r)
                continue;
            const float angle = std::atan2(dy, dx);
            // The absolute cosine peaks at 0.8 radians and again directly opposite, hence two
            // lobes. The sixth power narrows them: 60 degrees off the peak only about 0.016 is
            // left.
            const float lobe = std::pow(std::fabs(std::cos(angle - 0.8f)), 6.0f);
            uint8_t* p = b.pixel(x, y);
            const uint8_t a = p[3];
            over(p, wxColour(255, 255, 255), 0.35f * lobe * (0.4f + 0.6f * d / r));
            // The rim starts to darken at 82% of the radius and reaches 0.35 black at the edge.
            over(p, wxColour(0, 0, 0), 0.35f * clamp01((d - 0.82f * r) / (0.18f * r)));
            p[3] = a;
        }
}

void stroke(qvxBitmap& b, float x0, float y0, float x1, float y1, float width, const wxColour& c, float alpha)
{
    const float half = width / 2;
    // The floor keeps a stroke of no length from dividing by zero; it then comes out as a round
    // dot.
    const float vx = x1 - x0, vy = y1 - y0, len2 = std::max(vx * vx + vy * vy, 1e-6f);
    shape(b, std::min(x0, x1) - half - 1, std::min(y0, y1) - half - 1, std::max(x0, x1) + half + 1,
          std::max(y0, y1) + half + 1, c, alpha, [=](float x, float y) {
              // The nearest point on the segment, as a fraction of its length. Clamping holds it
              // at the end points, which is what rounds the ends.
              const float t = clamp01(((x - x0) * vx + (y - y0) * vy) / len2);
              const float d = std::hypot(x - (x0 + t * vx), y - (y0 + t * vy));
              return clamp01(half - d + 0.5f);
          });
}

void label(qvxBitmap& b, const wxString& text, int x, int y, int size, bool bold, const wxColour& c, Align align,
           float opacity)
{
    b.m_textSize = size;
    b.m_textBold = bold;
    b.m_textColour = c;
    int w = 0;
    // Measured only after size and weight are set, since the centred and right-aligned positions
    // depend on this width.
    b.getTextExtent(text, &w, nullptr);
    const int left = align == Align::Left ? x : align == Align::Centre ? x - w / 2 : x - w;
    b.drawText(text, left, y, opacity);
}

int fittedLabel(qvxBitmap& b, const wxString& text, int x, int y, int width, int size, int smallest, bool bold,
                const wxColour& c, Align align, bool twoLines)
{
    const auto extent = [&](const wxString& t, int s) {
        b.m_textSize = s;
        b.m_textBold = bold;
        int w = 0, h = 0;
        b.getTextExtent(t, &w, &h);
        return wxSize(w, h);
    };
    // At each size one line is tried before two, so a broken text at a larger size wins over a
    // single line at a smaller one. The test against smallest at the foot of the loop ends it.
    for (int s = size;; --s) {
        const wxSize whole = extent(text, s);
        if (whole.x <= width) {
            label(b, text, x, y, s, bold, c, align);
            return y + whole.y;
        }
        if (twoLines) {
            // The break that leaves the wider of the two lines narrowest.
            int best = -1, bestWidth = 0;
            // The first and last characters are not tried as breaks, so neither line can be empty.
            for (size_t i = 1; i + 1 < text.length(); ++i) {
                if (text[i] != ' ')
                    continue;
                const int w = std::max(extent(text.Left(i), s).x, extent(text.Mid(i + 1), s).x);
                if (best < 0 || w < bestWidth) {
                    best = int(i);
                    bestWidth = w;
                }
            }
            if (best >= 0 && bestWidth <= width) {
                const wxString first = text.Left(size_t(best)), second = text.Mid(size_t(best) + 1);
                const int h = extent(first, s).y;
                label(b, first, x, y, s, bold, c, align);
                label(b, second, x, y + h, s, bold, c, align);
                return y + 2 * h;
            }
        }
        // Too long even at the smallest size: one line, as it comes.
        if (s <= smallest) {
            label(b, text, x, y, s, bold, c, align);
            return y + whole.y;
        }
    }
}

Bitmap reduce4(const qvxBitmap& big)
{
    // Whole-number halving drops remainders, so sides should be multiples of four: 112 x 96
    // becomes 56 x 48, then 28 x 24, while 10 would end as 2.
    qvxBitmap half(big.getWidth() / 2, big.getHeight() / 2);
    half.shrinkFrom(&big);
    auto quarter = std::make_unique<qvxBitmap>(half.getWidth() / 2, half.getHeight() / 2);
    quarter->shrinkFrom(&half);
    return quarter;
}

}  // namespace qvxSkin
