// Compositing blits, copies and resampling.
#include "widgets/bitmaps/qvxBitmap.h"

#include <algorithm>
#include <cmath>

namespace {

bool usable(const qvxBitmap* b)
{
    // The null test has to come first, as isUsable is called through the pointer. The callers
    // below rely on this before they ask a source for its size.
    return b && b->isUsable();
}

// The clip shared by the rectangle operations; sums are taken in 64 bits so
// that absurd positions cannot overflow. False when nothing is left.
struct Clip {
    // x and y are the destination corner, sx and sy the source corner, and w and h the size common
    // to both.
    int64_t x, y, w, h, sx, sy;
};

// Cutting columns or rows off the left or top moves the source origin by the same amount, so the
// remaining pixels keep their place. With x = -3, w = 10 and sx = 0 the result is x = 0, w = 7, sx
// = 3. The size may come out zero or negative, and the callers test for that.
void clipToDestination(Clip& c, int dstW, int dstH)
{
    if (c.x < 0) {
        c.sx -= c.x;
        c.w += c.x;
        c.x = 0;
    }
    if (c.y < 0) {
        c.sy -= c.y;
        c.h += c.y;
        c.y = 0;
    }
    // A corner beyond the far side gives a negative size rather than a special case: y = 120 with
    // dstH = 100 leaves h = -20.
    if (c.y + c.h >= dstH)
        c.h = dstH - c.y;
    if (c.x + c.w >= dstW)
        c.w = dstW - c.x;
}

bool clipRect(Clip& c, const qvxBitmap& dst, const qvxBitmap& src)
{
    // The destination goes first because it can raise sx and sy, and the source limits below
    // depend on their final values.
    clipToDestination(c, dst.getWidth(), dst.getHeight());
    // A negative source origin is raised without moving x or taking the difference off w: sx = -5
    // starts reading at column 0 and still draws at x.
    c.sx = std::max<int64_t>(c.sx, 0);
    c.sy = std::max<int64_t>(c.sy, 0);
    c.w = std::min<int64_t>(c.w, src.getWidth() - c.sx);
    c.h = std::min<int64_t>(c.h, src.getHeight() - c.sy);
    // False means an empty rectangle, not a failure, and the callers answer it with true.
    return c.w >= 1 && c.h >= 1;
}


// Calls op once for each pixel pair, with pointers to the four bytes of each. The clip must
// already be reduced to both bitmaps, since nothing is checked here. The pointers are stepped only
// inside a row and fetched again through pixel() for the next one.
template <typename Op>
void walk(qvxBitmap& dst, const qvxBitmap& src, const Clip& c, Op op)
{
    for (int64_t j = 0; j < c.h; ++j) {
        uint8_t* d = dst.pixel(int(c.x), int(c.y + j));
        const uint8_t* s = src.pixel(int(c.sx), int(c.sy + j));
        for (int64_t i = 0; i < c.w; ++i, d += 4, s += 4)
            op(d, s);
    }
}

}  // namespace

bool qvxBitmap::blit(const qvxBitmap* source, int x, int y, float opacity)
{
    // Tested here as well as in blitRect, because the source size is read to build the call.
    if (!usable(source))
        return false;
    return blitRect(source, x, y, source->getWidth(), source->getHeight(), 0, 0, opacity);
}

// The by-value pointer keeps the source alive for the length of the call. An empty one becomes
// null and gives false.
bool qvxBitmap::blit(std::shared_ptr<qvxBitmap> source, int x, int y, float opacity)
{
    return blit(source.get(), x, y, opacity);
}

// Draws part of the source over this bitmap. False is for an unusable bitmap or an opacity that is
// not finite; a rectangle clipped away entirely gives true with nothing drawn.
bool qvxBitmap::blitRect(const qvxBitmap* source, int x, int y, int width, int height, int sourceX, int sourceY,
                         float opacity)
{
    if (!usable(source) || !isUsable() || !std::isfinite(opacity))
        return false;
    Clip c{x, y, width, height, sourceX, sourceY};
    if (!clipRect(c, *this, *source))
        return true;
    walk(*this, *source, c, [opacity](uint8_t* d, const uint8_t* s) {
        // The weight is source alpha times opacity. With alpha 128 and opacity 0.5 it is about
        // 0.251, so 200 over 100 gives about 125.1 before conversion to a byte.
        const float w = (s[3] / 255.0f) * opacity;
        for (int k = 0; k < 3; ++k)
            d[k] = qvxToByte(s[k] * w + d[k] * (1.0f - w));
        // The alpha takes the source alpha as it is; opacity weighs only the colours.
        d[3] = qvxOverAlpha(s[3], d[3]);
    });
    return true;
}

bool qvxBitmap::blitAdd(const qvxBitmap* source, int x, int y, float opacity)
{
    if (!usable(source))
        return false;
    return blitAdd(source, x, y, source->getWidth(), source->getHeight(), 0, 0, opacity);
}

// Same clipping and results as blitRect, but the weighted source is added and the destination is
// not reduced first.
bool qvxBitmap::blitAdd(const qvxBitmap* source, int x, int y, int width, int height, int sourceX, int sourceY,
                        float opacity)
{
    if (!usable(source) || !isUsable() || !std::isfinite(opacity))
        return false;
    Clip c{x, y, width, height, sourceX, sourceY};
    if (!clipRect(c, *this, *source))
        return true;
    walk(*this, *source, c, [opacity](uint8_t* d, const uint8_t* s) {
        const float w = (s[3] / 255.0f) * opacity;
        // The sum can pass the byte range: 200 + 100 at full weight hands 300 to qvxToByte.
        for (int k = 0; k < 3; ++k)
            d[k] = qvxToByte(d[k] + s[k] * w);
        d[3] = qvxOverAlpha(s[3], d[3]);
    });
    return true;
}

namespace {

// Mixes a and b first, then lays the mixture over d. t is the share of a, so 1 gives a alone and 0
// gives b alone. Colours and alpha are mixed separately: the colour of a transparent pixel still
// counts in mc.
void crossFadePixel(uint8_t* d, const uint8_t* a, const uint8_t* b, float t, float opacity)
{
    float mc[3];
    for (int k = 0; k < 3; ++k)
        mc[k] = t * a[k] + (1.0f - t) * b[k];
    const float mixed = t * a[3] + (1.0f - t) * b[3];
    const float m = mixed / 255.0f;
    // Worked on the unrounded mixture, which is why the byte helper is not called. With mixed =
    // 128 and d[3] = 128 the value is (65280 - 16384) / 255, about 191.7.
    d[3] = qvxToByte((255.0f * (mixed + d[3]) - mixed * d[3]) / 255.0f);   // as qvxOverAlpha
    const float w = m * opacity;
    for (int k = 0; k < 3; ++k)
        d[k] = qvxToByte(mc[k] * w + d[k] * (1.0f - w));
}

}  // namespace

bool qvxBitmap::crossFade(const qvxBitmap* a, const qvxBitmap* b, float weight, int x, int y, int width,
                          int height, int sourceX, int sourceY, float opacity)
{
    if (!usable(a) || !usable(b) || !isUsable() || !std::isfinite(weight) || !std::isfinite(opacity))
        return false;
    // Equal sizes let one clip and one source origin serve both images. This bitmap must also be
    // at least as large as they are, even when only a small rectangle is wanted.
    if (a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight() || getWidth() < a->getWidth() ||
        getHeight() < a->getHeight())
        return false;
    // -1 asks for the full destination width, which the clip then trims to the source. Other
    // negative sizes leave an empty rectangle.
    if (width == -1)
        width = getWidth();
    if (height == -1)
        height = getHeight();
    Clip c{x, y, width, height, sourceX, sourceY};
    if (!clipRect(c, *this, *a))
        return true;
    for (int64_t j = 0; j < c.h; ++j) {
        uint8_t* d = pixel(int(c.x), int(c.y + j));
        const uint8_t* pa = a->pixel(int(c.sx), int(c.sy + j));
        const uint8_t* pb = b->pixel(int(c.sx), int(c.sy + j));
        for (int64_t i = 0; i < c.w; ++i, d += 4, pa += 4, pb += 4)
            crossFadePixel(d, pa, pb, weight, opacity);
    }
    return true;
}

// This overload gives each source its own origin and does not ask for a destination as large as
// the sources. A width or height of -1 has no special meaning here and draws nothing.
bool qvxBitmap::crossFade(const qvxBitmap* a, const qvxBitmap* b, float weight, int x, int y, int width,
                          int height, int aX, int aY, int bX, int bY, float opacity)
{
    if (!usable(a) || !usable(b) || !isUsable() || !std::isfinite(weight) || !std::isfinite(opacity))
        return false;
    if (a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight())
        return false;
    Clip c{x, y, width, height, aX, aY};
    const int64_t bx0 = bX, by0 = bY;
    // clipRect knows just one source, so its steps are spelled out here. What the destination clip
    // added to c.sx is also the shift for b: x = -4 moves both origins by 4.
    clipToDestination(c, getWidth(), getHeight());
    // Both origins move with the destination clip, then each is raised alone.
    int64_t bx = bx0 + (c.sx - aX), by = by0 + (c.sy - aY);
    c.sx = std::max<int64_t>(c.sx, 0);
    c.sy = std::max<int64_t>(c.sy, 0);
    bx = std::max<int64_t>(bx, 0);
    by = std::max<int64_t>(by, 0);
    // The size must fit behind both origins. For sources 100 wide with c.sx = 10, bx = 60 and w =
    // 80, the limits are 90 and 40, so 40 columns remain.
    c.w = std::min({c.w, a->getWidth() - c.sx, b->getWidth() - bx});
    c.h = std::min({c.h, a->getHeight() - c.sy, b->getHeight() - by});
    if (c.w < 1 || c.h < 1)
        return true;
    for (int64_t j = 0; j < c.h; ++j) {
        uint8_t* d = pixel(int(c.x), int(c.y + j));
        const uint8_t* pa = a->pixel(int(c.sx), int(c.sy + j));
        const uint8_t* pb = b->pixel(int(bx), int(by + j));
        for (int64_t i = 0; i < c.w; ++i, d += 4, pa += 4, pb += 4)
            crossFadePixel(d, pa, pb, weight, opacity);
    }
    return true;
}

// Replaces pixels instead of blending them, alpha included. The destination has to be at least as
// large as the whole source, whatever the rectangle.
bool qvxBitmap::copyRect(const qvxBitmap* source, int x, int y, int width, int height, int sourceX, int sourceY)
{
    if (!usable(source) || !isUsable() || getWidth() < source->getWidth() || getHeight() < source->getHeight())
        return false;
    Clip c{x, y, width, height, sourceX, sourceY};
    if (!clipRect(c, *this, *source))
        return true;
    walk(*this, *source, c, [](uint8_t* d, const uint8_t* s) { std::copy(s, s + 4, d); });
    return true;
}

// Unlike copyRect, this accepts a destination smaller than the source, and a rectangle running
// over the source's far edge is dropped whole instead of trimmed.
bool qvxBitmap::copyRectChecked(const qvxBitmap* source, int x, int y, int width, int height, int sourceX,
                                int sourceY)
{
    if (!usable(source) || !isUsable())
        return false;
    Clip c{x, y, width, height, sourceX, sourceY};
    clipToDestination(c, getWidth(), getHeight());
    c.sx = std::max<int64_t>(c.sx, 0);
    c.sy = std::max<int64_t>(c.sy, 0);
    // The size is capped before the edge test. With a source 50 wide, w = 80 from column 0 becomes
    // 50 and is copied, while w = 45 from column 10 ends at 55 and copies nothing.
    c.w = std::min<int64_t>(c.w, source->getWidth());
    c.h = std::min<int64_t>(c.h, source->getHeight());
    if (c.sx + c.w > source->getWidth() || c.sy + c.h > source->getHeight())
        return true;
    // A negative size passes the edge test above, so emptiness is tested separately.
    if (c.w < 1 || c.h < 1)
        return true;
    walk(*this, *source, c, [](uint8_t* d, const uint8_t* s) { std::copy(s, s + 4, d); });
    return true;
}

// Doubles by repetition without smoothing; the destination must be exactly twice the source in
// both directions.
bool qvxBitmap::zoomFrom(const qvxBitmap* source)
{
    if (!usable(source) || !isUsable() || getWidth() != 2 * source->getWidth() ||
        getHeight() != 2 * source->getHeight())
        return false;
    for (int y = 0; y < getHeight(); ++y) {
        uint8_t* d = pixel(0, y);
        for (int x = 0; x < getWidth(); ++x, d += 4) {
            // Integer halves make pairs: columns 6 and 7 both read source column 3.
            const uint8_t* s = source->pixel(x / 2, y / 2);
            std::copy(s, s + 4, d);
        }
    }
    return true;
}

bool qvxBitmap::zoomFrom(std::shared_ptr<qvxBitmap> source)
{
    return zoomFrom(source.get());
}

// Each destination pixel is the mean of a 2 by 2 block. An odd source side is accepted: 101
// columns shrink to 50 and the last one is not read.
bool qvxBitmap::shrinkFrom(const qvxBitmap* source)
{
    if (!usable(source) || !isUsable() || getWidth() != source->getWidth() / 2 ||
        getHeight() != source->getHeight() / 2)
        return false;
    for (int y = 0; y < getHeight(); ++y) {
        uint8_t* d = pixel(0, y);
        for (int x = 0; x < getWidth(); ++x, d += 4) {
            const uint8_t* a = source->pixel(2 * x, 2 * y);
            const uint8_t* b = source->pixel(2 * x, 2 * y + 1);
            // k + 4 is the same channel of the right neighbour. Four bytes add up to at most 1020,
            // so the shifted value fits a byte; it rounds down, as 10 + 11 + 12 + 14 = 47 gives
            // 11.
            for (int k = 0; k < 4; ++k)
                d[k] = uint8_t((a[k] + a[k + 4] + b[k] + b[k + 4]) >> 2);
        }
    }
    return true;
}

// The means are written while the source is still being read, so the source has to be a different
// bitmap. The whole window is summed again for every pixel, and the cost grows with the square of
// size.
bool qvxBitmap::boxBlurFrom(const qvxBitmap* source, int size)
{
    if (!usable(source) || !isUsable() || getWidth() != source->getWidth() || getHeight() != source->getHeight())
        return false;
    // Reported as success with the destination left as it was, not filled from the source.
    if (size <= 0)
        return true;
    const int64_t half = size / 2;
    for (int y = 0; y < getHeight(); ++y) {
        // The range is half open. Size 3 covers y - 1 to y + 1; size 4 leans upwards, from y - 2
        // to y + 1.
        const int64_t y0 = std::max<int64_t>(y - half, 0), y1 = std::min<int64_t>(y - half + size, getHeight());
        uint8_t* d = pixel(0, y);
        for (int x = 0; x < getWidth(); ++x, d += 4) {
            const int64_t x0 = std::max<int64_t>(x - half, 0), x1 = std::min<int64_t>(x - half + size, getWidth());
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int64_t j = y0; j < y1; ++j) {
                const uint8_t* s = source->pixel(int(x0), int(j));
                for (int64_t i = x0; i < x1; ++i, s += 4)
                    for (int k = 0; k < 4; ++k)
                        sum[k] += s[k];
            }
            // Only pixels inside the bitmap are counted, so borders do not darken: at x = 0 with
            // size 3 two columns remain. The pixel itself is always in its window, which keeps
            // count above zero.
            const uint64_t count = uint64_t((x1 - x0) * (y1 - y0));
            for (int k = 0; k < 4; ++k)
                d[k] = uint8_t(sum[k] / count);
        }
    }
    return true;
}
