// Colour model and whole-bitmap colour operations.
#include "widgets/bitmaps/qvxBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The colour model on a pixel's bytes: a colour object of the toolkit
// allocates, once for each pixel where a whole bitmap is recoloured.
void toHSL(uint8_t red, uint8_t green, uint8_t blue, float* h, float* s, float* l)
{
    const float r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
    const float v = std::max({r, g, b}), m = std::min({r, g, b});
    // Black would divide by zero below, so it gets fixed values.
    if (v == 0.0f) {
        *h = 0.0f;
        *s = 1.0f;
        *l = 0.0f;
        return;
    }
    // Saturation is the spread relative to the largest channel, not to the lightness.
    const float sat = (v - m) / v;
    // For greys d would be zero, so hue is set to 0 before any division by it.
    if (sat == 0.0f) {
        *h = 0.0f;
        *s = 0.0f;
        *l = v;
        return;
    }
    const float d = v - m;
    // Each is the channel's distance from the maximum as a share of the spread: 0 for the largest
    // channel, 1 for the smallest.
    const float rr = (v - r) / d, gg = (v - g) / d, bb = (v - b) / d;
    float hue;
    // Hue is counted in sixths of a turn, with the largest and smallest channels choosing the
    // sector. Pure green gives 1 + 1 = 2, hence h = 1/3. Pure red gives 5 + 1 = 6, hence h = 1 and
    // not 0; fromHSL wraps that back.
    if (r == v)
        hue = g == m ? 5.0f + bb : 1.0f - gg;
    else if (g == v)
        hue = b == m ? 1.0f + rr : 3.0f - bb;
    else
        hue = r == m ? 3.0f + gg : 5.0f - rr;
    *h = hue / 6.0f;
    *s = sat;
    *l = v / (1.0f + sat);
}

void fromHSL(float h, float s, float l, float brightness, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    // An infinite or NaN hue would survive the wrap below and make the conversion to int
    // undefined.
    if (!std::isfinite(h))
        h = 0.0f;
    h -= std::floor(h);   // the same as subtracting or adding whole turns
    // NaN is replaced first because std::clamp would let it through.
    s = std::clamp(std::isnan(s) ? 0.0f : s, 0.0f, 1.0f);
    l = std::clamp(std::isnan(l) ? 0.0f : l, 0.0f, 1.0f);
    // Inverse of the division at the end of toHSL: pure red has l = 0.5 and s = 1, which gives v =
    // 1 again. After separate shifts of s and l, v can reach 2.
    const float v = l * (1.0f + s);
    const int i = int(6.0f * h);
    const float f = 6.0f * h - i;
    // p is the smallest channel, q falls and t rises as f crosses the sector.
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    float r = 0, g = 0, b = 0;
    switch (i) {
    case 0:
    // Sector 6 occurs when a tiny negative hue rounds to exactly 1 in the wrap; f is then 0 and
    // the colour is that of sector 0.
    case 6: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
    }
    const float k = 255.0f * brightness;
    *red = qvxToByte(r * k);
    *green = qvxToByte(g * k);
    *blue = qvxToByte(b * k);
}

}  // namespace

void qvxBitmap::colourToHSL(const wxColour& colour, float* h, float* s, float* l)
{
    toHSL(colour.Red(), colour.Green(), colour.Blue(), h, s, l);
}

wxColour qvxBitmap::colourFromHSL(float h, float s, float l, float brightness)
{
    uint8_t r, g, b;
    fromHSL(h, s, l, brightness, &r, &g, &b);
    return wxColour(r, g, b);
}

// The shifted saturation is clamped in fromHSL. Lightness is held, so the largest channel changes
// too. Greys carry hue 0 and turn reddish when delta is positive.
wxColour qvxBitmap::adjustSaturation(const wxColour& colour, float delta)
{
    float h, s, l;
    colourToHSL(colour, &h, &s, &l);
    return colourFromHSL(h, s + delta, l, 1.0f);
}

// t is the share of a: 1 gives a, 0 gives b. The alpha of both colours is dropped.
wxColour qvxBitmap::mixColours(const wxColour& a, const wxColour& b, float t)
{
    return wxColour(qvxToByte(a.Red() * t + b.Red() * (1.0f - t)), qvxToByte(a.Green() * t + b.Green() * (1.0f - t)),
                    qvxToByte(a.Blue() * t + b.Blue() * (1.0f - t)));
}

namespace {

// Hands op a pointer to blue, green, red and alpha, in that byte order. An unusable bitmap is
// passed over silently, so callers that return nothing need no test of their own.
template <typename Op>
void eachPixel(qvxBitmap& b, Op op)
{
    if (!b.isUsable())
        return;
    for (int y = 0; y < b.getHeight(); ++y) {
        uint8_t* p = b.pixel(0, y);
        for (int x = 0; x < b.getWidth(); ++x, p += 4)
            op(p);
    }
}

}  // namespace

void qvxBitmap::modifyHSL(float dh, float ds, float dl, float brightness)
{
    eachPixel(*this, [=](uint8_t* p) {
        float h, s, l;
        // Red sits at p[2] and blue at p[0], hence the reversed arguments here and in the call
        // back. Alpha is left alone.
        toHSL(p[2], p[1], p[0], &h, &s, &l);
        fromHSL(h + dh, s + ds, l + dl, brightness, &p[2], &p[1], &p[0]);
    });
}

void qvxBitmap::scaleChannels(float red, float green, float blue, float alpha)
{
    eachPixel(*this, [=](uint8_t* p) {
        p[0] = qvxToByte(p[0] * blue);
        p[1] = qvxToByte(p[1] * green);
        p[2] = qvxToByte(p[2] * red);
        p[3] = qvxToByte(p[3] * alpha);
    });
}

bool qvxBitmap::invert()
{
    // Tested here because eachPixel does not report that it did nothing.
    if (!isUsable())
        return false;
    eachPixel(*this, [](uint8_t* p) {
        p[0] = uint8_t(255 - p[0]);
        p[1] = uint8_t(255 - p[1]);
        p[2] = uint8_t(255 - p[2]);
    });
    return true;
}

// With opaque false the existing alpha stays, so only the colour under it changes.
void qvxBitmap::fillColour(const wxColour& colour, bool opaque)
{
    const uint8_t r = colour.Red(), g = colour.Green(), b = colour.Blue();
    eachPixel(*this, [=](uint8_t* p) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
        if (opaque)
            p[3] = 255;
    });
}

void qvxBitmap::clear()
{
    eachPixel(*this, [](uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 0; });
}

void qvxBitmap::scaleAlpha(float factor)
{
    eachPixel(*this, [=](uint8_t* p) { p[3] = qvxToByte(p[3] * factor); });
}

void qvxBitmap::setAlpha(float opacity)
{
    // Converted once outside the loop, since all pixels get the same byte.
    const uint8_t a = qvxToByte(opacity * 255.0f);
    eachPixel(*this, [=](uint8_t* p) { p[3] = a; });
}

// Centres each colour channel on 127 and scales its deviation by contrast; the first parameter is
// not used. With mean 100 and contrast 2, a value of 110 becomes 147.
void qvxBitmap::makeRelief(float /*saturation*/, float contrast)
{
    // Empty sizes are refused because the pixel count divides the sums.
    if (!isUsable() || getWidth() <= 0 || getHeight() <= 0)
        return;
    double sum[3] = {0, 0, 0};
    // The means need a full pass of their own before the second pass starts overwriting the
    // pixels.
    eachPixel(*this, [&](uint8_t* p) {
        for (int k = 0; k < 3; ++k)
            sum[k] += p[k];
    });
    const double n = double(getWidth()) * getHeight();
    const float mean[3] = {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)};
    eachPixel(*this, [&](uint8_t* p) {
        for (int k = 0; k < 3; ++k)
            p[k] = qvxToByte(contrast * (p[k] - mean[k]) + 127.0f);
    });
}

void qvxBitmap::applyRelief(const qvxBitmap* relief)
{
    if (!isUsable() || !relief || !relief->isUsable() || relief->getWidth() != getWidth() ||
        relief->getHeight() != getHeight())
        return;
    for (int y = 0; y < getHeight(); ++y) {
        uint8_t* p = pixel(0, y);
        const uint8_t* q = relief->pixel(0, y);
        for (int x = 0; x < getWidth(); ++x, p += 4, q += 4) {
            const float w = q[3] / 255.0f;
            // 127 is the neutral value that makeRelief centres on. A relief value of 147 at full
            // alpha adds 20, one of 107 takes 20 away, and zero alpha changes nothing.
            for (int k = 0; k < 3; ++k)
                p[k] = qvxToByte(p[k] + (q[k] - 127) * w);
        }
    }
}

wxColour qvxBitmap::getPixelColour(int x, int y, int radius) const
{
    // Magenta marks an unusable bitmap; positions outside a usable one give black.
    if (!isUsable())
        return wxColour(255, 0, 255);
    if (radius < 2) {
        if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
            return wxColour(0, 0, 0);
        const uint8_t* p = pixel(x, y);
        return wxColour(p[2], p[1], p[0]);
    }
    float sum[3] = {0, 0, 0};
    float weights = 0.0f;
    // Both ends are inclusive, hence the - 1, and 64 bits keep x + radius from overflowing.
    const int64_t x0 = std::max<int64_t>(int64_t(x) - radius, 0), x1 = std::min<int64_t>(int64_t(x) + radius, getWidth() - 1);
    const int64_t y0 = std::max<int64_t>(int64_t(y) - radius, 0), y1 = std::min<int64_t>(int64_t(y) + radius, getHeight() - 1);
    for (int64_t j = y0; j <= y1; ++j)
        for (int64_t i = x0; i <= x1; ++i) {
            const uint8_t* p = pixel(int(i), int(j));
            // The centre counts eight times as much as a neighbour. For radius 2 away from the
            // borders the 24 neighbours weigh 3 together, so the centre makes up a quarter of the
            // result.
            const float w = (i == x && j == y) ? 1.0f : 0.125f;
            for (int k = 0; k < 3; ++k)
                sum[k] += p[k] * w;
            weights += w;
        }
    // Happens when the whole window lies outside the bitmap.
    if (weights == 0.0f)
        return wxColour(0, 0, 0);
    return wxColour(qvxToByte(sum[2] / weights), qvxToByte(sum[1] / weights), qvxToByte(sum[0] / weights));
}
