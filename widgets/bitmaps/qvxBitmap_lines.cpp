// Anti-aliased lines, rectangles and bevels.
#include "widgets/bitmaps/qvxBitmap.h"

#include "base/message/qvxLog.h"

#include <algorithm>
#include <cmath>

namespace {

// w is the share of the line colour, 0 leaving the pixel as it is. Alpha is not touched.
void blendColour(uint8_t* p, const wxColour& c, float w)
{
    p[0] = qvxToByte(c.Blue() * w + p[0] * (1.0f - w));
    p[1] = qvxToByte(c.Green() * w + p[1] * (1.0f - w));
    p[2] = qvxToByte(c.Red() * w + p[2] * (1.0f - w));
}

}  // namespace

// Each sample blends into what the earlier ones left (no coverage buffer), so
// overlapping samples darken toward the line colour.
void qvxBitmap::drawLine(float x0, float y0, float x1, float y1, const wxColour& colour, float intensity)
{
    if (!isUsable())
        return;
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that NaN is refused together with zero; the steps below divide by
    // length.
    if (!(length > 0.0f) || !std::isfinite(length) || !std::isfinite(intensity))
        return;
    // A line longer than any bitmap side pair would only draw outside it.
    const float limit = 4.0f * kMaxSide;
    // The limit is applied before the conversion, so a huge length cannot overflow the int.
    const int n = int(std::min(length, limit));
    const float stepX = dx / length, stepY = dy / length, rest = length - float(n);
    float x = x0, y = y0;
    for (int i = 0; i <= n; ++i, x += stepX, y += stepY) {
        const float k = i == n ? intensity * rest : intensity;
        // A sample writes to its pixel and to the next column and row, so it must stay below the
        // last ones. Positions at exactly 0 are skipped as well.
        if (!(x > 0.0f && x < getWidth() - 1 && y > 0.0f && y < getHeight() - 1))
            continue;
        const int ix = int(x), iy = int(y);
        const float fx = x - ix, fy = y - iy;
        // The four weights add up to k. With fx = 0.25 and fy = 0.5 they are 0.375 and 0.375 for
        // the left pair, 0.125 and 0.125 for the right.
        blendColour(pixel(ix, iy), colour, (1 - fx) * (1 - fy) * k);
        blendColour(pixel(ix, iy + 1), colour, (1 - fx) * fy * k);
        blendColour(pixel(ix + 1, iy), colour, fx * (1 - fy) * k);
        blendColour(pixel(ix + 1, iy + 1), colour, fx * fy * k);
    }
}

// points holds count pairs of x and y, so 2 * count floats are read. The line is not closed, and
// the offset is added to both coordinates of each point.
void qvxBitmap::drawPolyline(int count, const float* points, const wxColour& colour, float intensity, int offsetX,
                             int offsetY)
{
    if (count < 2 || !points) {
        QVX_LOG(QVX_LOG_WARNING, "Need more than 1 point to draw a line. Duh.");
        return;
    }
    for (int i = 1; i < count; ++i)
        drawLine(offsetX + points[2 * i - 2], offsetY + points[2 * i - 1], offsetX + points[2 * i],
                 offsetY + points[2 * i + 1], colour, intensity);
}

// x1 and y1 are exclusive, and a clip side of -1 means no limit on that side. Only the colour
// bytes are written; alpha stays.
void qvxBitmap::fillRectClipped(const wxColour& colour, int x0, int y0, int x1, int y1, int clipLeft, int clipTop,
                                int clipRight, int clipBottom)
{
    if (!isUsable())
        return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, getWidth());
    y1 = std::min(y1, getHeight());
    if (x0 >= x1 || y0 >= y1)
        return;
    // The clip can only narrow a range already held inside the bitmap, so the pixel access stays
    // in bounds. If it empties the range, the loops do not run.
    if (clipLeft != -1)
        x0 = std::max(x0, clipLeft);
    if (clipTop != -1)
        y0 = std::max(y0, clipTop);
    if (clipRight != -1)
        x1 = std::min(x1, clipRight);
    if (clipBottom != -1)
        y1 = std::min(y1, clipBottom);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = pixel(x, y);
            p[0] = colour.Blue();
            p[1] = colour.Green();
            p[2] = colour.Red();
        }
}

// One pixel wide, with alpha kept. Corners are written twice with the same value, and a side of
// one pixel simply has both edges on the same line.
void qvxBitmap::drawBorder(const wxColour& colour)
{
    if (!isUsable() || getWidth() <= 0 || getHeight() <= 0)
        return;
    auto set = [&](int x, int y) {
        uint8_t* p = pixel(x, y);
        p[0] = colour.Blue();
        p[1] = colour.Green();
        p[2] = colour.Red();
    };
    for (int x = 0; x < getWidth(); ++x) {
        set(x, 0);
        set(x, getHeight() - 1);
    }
    for (int y = 0; y < getHeight(); ++y) {
        set(0, y);
        set(getWidth() - 1, y);
    }
}

// Replaces the whole bitmap with one colour whose alpha is full at the top left corner and reaches
// zero at a distance equal to the shorter side.
void qvxBitmap::fillCornerFade(const wxColour& colour)
{
    if (!isUsable() || getWidth() <= 0 || getHeight() <= 0)
        return;
    const float radius = float(std::min(getWidth(), getHeight()));
    for (int y = 0; y < getHeight(); ++y) {
        uint8_t* p = pixel(0, y);
        for (int x = 0; x < getWidth(); ++x, p += 4) {
            // With a shorter side of 100, the pixel (30, 40) is 50 away, so d = 0.5 and the alpha
            // is half. The clamp keeps everything farther out at zero.
            const float d = std::clamp(std::sqrt(float(x) * x + float(y) * y) / radius, 0.0f, 1.0f);
            p[0] = colour.Blue();
            p[1] = colour.Green();
            p[2] = colour.Red();
            p[3] = qvxToByte((1.0f - d) * 255.0f);
        }
    }
}

namespace {

// One edge of a bevel: pixels from `from` to `to` - 1 along a row or column;
// those before 0 are skipped without taking a step of w, and the edge ends
// at the far border.
template <typename Paint>
void bevelEdge(int64_t from, int64_t to, int limit, float w, float step, Paint paint)
{
    for (int64_t i = std::max<int64_t>(from, 0); i < to; ++i) {
        if (i >= limit)
            break;
        paint(int(i), w);
        w += step;
    }
}

}  // namespace

// Paints edges from base alone, ignoring what the pixels held. Top and left go towards light,
// bottom and right towards dark, and sunken swaps the two. Alpha is kept.
void qvxBitmap::drawBevel(const qvxRect& rect, const wxColour& base, bool sunken)
{
    if (!isUsable())
        return;
    const int W = getWidth(), H = getHeight();
    const uint8_t b[3] = {base.Blue(), base.Green(), base.Red()};
    uint8_t light[3], dark[3];
    for (int k = 0; k < 3; ++k) {
        // The sums are done in int and limited before narrowing: 230 gives 255 and not a wrapped
        // 38.
        light[k] = uint8_t(std::min(b[k] + 64, 255));
        dark[k] = uint8_t(std::max(b[k] - 64, 0));
    }
    if (sunken)
        std::swap(light, dark);
    // x1 and y1 are the last column and row, in 64 bits so that a far rectangle cannot overflow.
    const int64_t x = rect.x, y = rect.y, x1 = x + int64_t(rect.width) - 1, y1 = y + int64_t(rect.height) - 1;
    // Vertical edges start at the first visible row, and their fade is spread over what is left.
    // With y = -10 and height 30, ys = 0 and y1 = 19, so vStep is 0.5 / 20. The inner max keeps
    // the clamp bounds in order for an empty bitmap.
    const int64_t ys = std::clamp<int64_t>(y, 0, std::max(H - 1, 0));
    auto paint = [&](int px, int py, const uint8_t* edge, float w) {
        uint8_t* p = pixel(px, py);
        for (int k = 0; k < 3; ++k)
            p[k] = qvxToByte(b[k] * (1.0f - w) + edge[k] * w);
    };
    // The top fades from 1 towards 0.5 and the bottom grows from 0.5 towards 1. At width 10 the
    // step is 0.05, so the nine top pixels run from 1.0 to 0.6.
    const float hStep = 0.5f / float(rect.width);
    const float vStep = 0.5f / float(y1 - ys + 1);
    if (y >= 0 && y < H)
        bevelEdge(x, x1, W, 1.0f, -hStep, [&](int c, float w) { paint(c, int(ys), light, w); });
    if (y1 >= 0 && y1 < H && y1 - 1 >= 0)
        bevelEdge(x, x1, W, 0.5f, hStep, [&](int c, float w) { paint(c, int(y1 - 1), dark, w); });
    if (x >= 0 && x < W)
        bevelEdge(ys, y1, H, 1.0f, -vStep, [&](int r, float w) { paint(int(x), r, light, w); });
    if (x1 >= 0 && x1 < W)
        bevelEdge(ys, y1, H, 0.5f, vStep, [&](int r, float w) { paint(int(x1), r, dark, w); });
}

// Shifts the existing pixels instead of painting a base colour. A positive amount darkens top and
// left and lightens bottom and right; a negative one does the reverse.
void qvxBitmap::shadeBevel(const qvxRect& rect, int amount)
{
    if (!isUsable())
        return;
    const int W = getWidth(), H = getHeight();
    const int64_t x = rect.x, y = rect.y, x1 = x + int64_t(rect.width) - 1, y1 = y + int64_t(rect.height) - 1;
    auto shade = [&](int px, int py, float w, int sign) {
        uint8_t* p = pixel(px, py);
        // Truncated towards zero: amount 25 at w = 0.5 shifts by 12. The shift is the same for all
        // three colour channels, and 64 bits leave room for any int amount.
        const int64_t delta = int64_t(w * float(amount));
        for (int k = 0; k < 3; ++k)
            p[k] = uint8_t(std::clamp<int64_t>(p[k] + sign * delta, 0, 255));
    };
    // Widened before adding 1 so that the largest width cannot overflow.
    const float hStep = 0.5f / float(int64_t(rect.width) + 1);
    const float vStep = 0.5f / float(int64_t(rect.height) + 1);
    if (y >= 0 && y < H)
        bevelEdge(x, x1, W, 1.0f, -hStep, [&](int c, float w) { shade(c, int(y), w, -1); });
    if (y1 - 1 >= 0 && y1 - 1 < H)
        bevelEdge(x, x1, W, 0.5f, hStep, [&](int c, float w) { shade(c, int(y1 - 1), w, +1); });
    // The step comes from the full height here, and bevelEdge uses none of it for rows above the
    // bitmap: the first visible row still gets w = 1.
    if (x >= 0 && x < W)
        bevelEdge(y, y1, H, 1.0f, -vStep, [&](int r, float w) { shade(int(x), r, w, -1); });
    if (x1 >= 0 && x1 < W)
        bevelEdge(y, y1, H, 0.5f, vStep, [&](int r, float w) { shade(int(x1), r, w, +1); });
}
