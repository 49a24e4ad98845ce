// Rotated drawing of a supersampled image (the knob faces).
#include "widgets/bitmaps/qvxBitmap.h"

#include <algorithm>
#include <cmath>

namespace {

// 1 / i for the alpha sum of a bilinear sample; entry 0 is 1 so that an
// almost transparent sample stays finite. Filled once, on the GUI thread.
float g_reciprocal[256];
// A plain flag without a lock, so drawRotated has to stay on one thread.
bool g_reciprocalFilled = false;

void fillReciprocal()
{
    if (g_reciprocalFilled)
        return;
    g_reciprocal[0] = 1.0f;
    for (int i = 1; i < 256; ++i)
        g_reciprocal[i] = 1.0f / float(i);
    // Set last, once all entries hold their values.
    g_reciprocalFilled = true;
}

}  // namespace

// Maps each destination pixel back into the double-size source, then layers shadow, face and
// overlay. Source and overlay are required, while a null shadow means drawing without one. The
// destination alpha is not written.
bool qvxBitmap::drawRotated(const qvxBitmap* source, const qvxBitmap* overlay, const qvxBitmap* shadow, float angle,
                            float opacity)
{
    if (!source || !overlay || !source->isUsable() || !isUsable() || !overlay->isUsable())
        return false;
    const int W = getWidth(), H = getHeight();
    // Integer halves let an odd source side pass: 101 columns serve a destination 50 wide.
    if (source->getWidth() / 2 != W || source->getHeight() / 2 != H)
        return false;
    if (shadow && !shadow->isUsable())
        return false;
    // The overlay and the shadow are read at destination positions: a
    // smaller one would be read outside its pixels.
    if (overlay->getWidth() < W || overlay->getHeight() < H)
        return false;
    if (shadow && (shadow->getWidth() < W || shadow->getHeight() < H))
        return false;
    if (!std::isfinite(angle) || !std::isfinite(opacity))
        return false;
    fillReciprocal();

    // k is 1 apart from rounding.
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f / (c * c + s * s);
    const float fW = float(W), fH = float(H);
    const int sw = source->getWidth(), sh = source->getHeight();
    const float shift = fW / 16.0f;
    for (int y = 0; y < H; ++y) {
        uint8_t* d = pixel(0, y);
        const uint8_t* o = overlay->pixel(0, y);
        for (int x = 0; x < W; ++x, d += 4, o += 4) {
            const float N = shadow ? 2.0f * x + 0.5f : 2.0f * x;
            const float M = shadow ? 2.0f * y + 0.5f : 2.0f * y;
            // N and M are the destination position in source pixels. At angle 0 this reduces to X
            // = N - 0.5 and Y = M - 0.5; for a square bitmap the centre stays fixed at every
            // angle.
            const float X = k * ((N + (c - 1.0f) * fW) * c + (M + (s - 1.0f) * fH) * s) - 0.5f;
            const float Y = (fW - N) * s + (fH - 0.5f) + (M - fH - (fH - fW) * s) * c;
            // Leaves room for the neighbours at ix + 1 and iy + 1. A skipped pixel keeps its old
            // value and gets no shadow either.
            if (!(X >= 2.0f && X < sw - 2 && Y >= 2.0f && Y < sh - 2))
                continue;
            const int ix = int(X), iy = int(Y);
            const float fx = X - ix, fy = Y - iy;
            const uint8_t* p00 = source->pixel(ix, iy);
            const uint8_t* p01 = source->pixel(ix, iy + 1);
            const uint8_t* p10 = p00 + 4;
            const uint8_t* p11 = p01 + 4;
            // Bilinear weights times alpha, so transparent neighbours lend no colour to the edge.
            const float w00 = (1 - fx) * (1 - fy) * p00[3], w01 = (1 - fx) * fy * p01[3];
            const float w10 = fx * (1 - fy) * p10[3], w11 = fx * fy * p11[3];
            const float sum = w00 + w01 + w10 + w11;
            // Undoes the alpha weighting by table: a sum of 200.7 uses 1 / 200. The min guards the
            // index against rounding above 255.
            const float r = g_reciprocal[std::min(int(sum), 255)];
            const float m = opacity * sum / 255.0f;

            // The shadow is mixed in as floats first, so the face covers it and the bytes are
            // rounded once.
            float dc[3] = {float(d[0]), float(d[1]), float(d[2])};
            if (shadow) {
                // Same rotation at destination scale, with shift taken off x and y before turning.
                // The shadow therefore falls to the lower right at any angle: 4 pixels each way
                // for W = 64.
                const float P = k * ((x + 0.5f * (c - 1.0f) * fW - shift) * c +
                                     (y + 0.5f * (s - 1.0f) * fH - shift) * s);
                const float Q = (0.5f * fW + shift - x) * s +
                                (y - 0.5f * fH - 0.5f * (fH - fW) * s - shift) * c + 0.5f * fH;
                if (P > -1.0f && Q > -1.0f && P < fW && Q < fH) {
                    // Conversion truncates towards zero, so values between -1 and 0 read column or
                    // row 0.
                    const int px = int(P), py = int(Q);
                    if (px >= 0 && px < W && py >= 0 && py < H) {
                        const uint8_t* sp = shadow->pixel(px, py);
                        const float g = opacity * sp[3] / 255.0f;
                        for (int ch = 0; ch < 3; ++ch)
                            dc[ch] = (1.0f - g) * dc[ch] + g * sp[ch];
                    }
                }
            }
            // The overlay is scaled by the face's coverage and does not show where the face is
            // transparent. With m = 1 and overlay alpha 51, ov is 0.2: four fifths face, one fifth
            // overlay.
            const float ov = m * o[3] / 255.0f;
            for (int ch = 0; ch < 3; ++ch) {
                const float cc = (w00 * p00[ch] + w01 * p01[ch] + w10 * p10[ch] + w11 * p11[ch]) * r;
                d[ch] = qvxToByte(dc[ch] * (1.0f - m) + cc * m * (1.0f - ov) + o[ch] * ov);
            }
        }
    }
    return true;
}

bool qvxBitmap::drawRotated(std::shared_ptr<qvxBitmap> source, std::shared_ptr<qvxBitmap> overlay,
                            std::shared_ptr<qvxBitmap> shadow, float angle, float opacity)
{
    // An empty shadow pointer arrives as null and is accepted; an empty source or overlay gives
    // false.
    return drawRotated(source.get(), overlay.get(), shadow.get(), angle, opacity);
}
