// What the X server shows: a rectangle of the root window read back with
// XGetImage (every mapped window's pixels as they are on the screen, which
// under Xvfb with no compositor is what a screenshot shows), and the mean
// difference of such a read-back from a picture file's pixels.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qvxScreen {

namespace detail {

// The 8-bit value of the channel under mask in pixel.
inline unsigned channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1ul))
        ++shift;
    const unsigned long max = mask >> shift;
    return unsigned(((pixel & mask) >> shift) * 255ul / max);
}

}  // namespace detail

// The screen rectangle as RGB; an invalid image without a display or when
// the rectangle is not on the screen.
inline wxImage grab(const wxRect& rect)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxImage();
    wxImage out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, unsigned(rect.width),
                              unsigned(rect.height), AllPlanes, ZPixmap);
    if (image) {
        out.Create(rect.width, rect.height, false);
        unsigned char* rgb = out.GetData();
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                *rgb++ = (unsigned char)detail::channel(pixel, image->red_mask);
                *rgb++ = (unsigned char)detail::channel(pixel, image->green_mask);
                *rgb++ = (unsigned char)detail::channel(pixel, image->blue_mask);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return out;
}

// Mean absolute difference per channel (red, green, blue) of two images of
// the same size over the rectangle area, less the pixels inside any of the
// rectangles left out; -1 in each channel when the sizes differ or no pixel
// is left to compare.
inline std::array<double, 3> meanDifference(const wxImage& a, const wxImage& b, const wxRect& area,
                                            const std::vector<wxRect>& leftOut = {})
{
    std::array<double, 3> mean = {-1.0, -1.0, -1.0};
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return mean;
    const wxRect inside = area.Intersect(wxRect(a.GetSize()));
    std::array<uint64_t, 3> sum = {0, 0, 0};
    uint64_t count = 0;
    for (int y = inside.y; y < inside.y + inside.height; ++y)
        for (int x = inside.x; x < inside.x + inside.width; ++x) {
            bool skipped = false;
            for (const wxRect& r : leftOut)
                skipped = skipped || r.Contains(x, y);
            if (skipped)
                continue;
            sum[0] += uint64_t(std::abs(int(a.GetRed(x, y)) - int(b.GetRed(x, y))));
            sum[1] += uint64_t(std::abs(int(a.GetGreen(x, y)) - int(b.GetGreen(x, y))));
            sum[2] += uint64_t(std::abs(int(a.GetBlue(x, y)) - int(b.GetBlue(x, y))));
            ++count;
        }
    if (count == 0)
        return mean;
    for (int k = 0; k < 3; ++k)
        mean[k] = double(sum[k]) / double(count);
    return mean;
}

inline double largest(const std::array<double, 3>& channels)
{
    double m = channels[0];
    for (double c : channels)
        m = c > m ? c : m;
    return m;
}

}  // namespace qvxScreen
