// Small helpers for the bitmap tests: filled bitmaps, pixel reads and a
// headless toolkit (image handlers without a display).
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/init.h>

#include <array>
#include <cstdint>
#include <random>

namespace qvxBitmapTest {

using Px = std::array<int, 4>;   // blue, green, red, alpha

inline Px px(const qvxBitmap& b, int x, int y)
{
    // The four bytes lie in blue, green, red, alpha order. Nothing here checks x and y, so callers
    // must stay inside getWidth() and getHeight().
    const uint8_t* p = b.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline void set(qvxBitmap& b, int x, int y, Px v)
{
    uint8_t* p = b.pixel(x, y);
    for (int k = 0; k < 4; ++k)
        p[k] = uint8_t(v[k]);
}

inline void fill(qvxBitmap& b, Px v)
{
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            set(b, x, y, v);
}

inline void randomize(qvxBitmap& b, uint32_t seed)
{
    // A fixed seed makes the bytes repeat from run to run; tests give two bitmaps different seeds
    // so that their contents differ. Alpha is random too.
    std::mt19937 rng(seed);
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            for (int k = 0; k < 4; ++k)
                b.pixel(x, y)[k] = uint8_t(rng());
}

inline bool samePixels(const qvxBitmap& a, const qvxBitmap& b)
{
    // Differing sizes return before the loops, which would otherwise read past the smaller bitmap.
    // Two 0 x 0 bitmaps count as equal.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (px(a, x, y) != px(b, x, y))
                return false;
    return true;
}

class Headless : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The toolkit has to be up before the handlers are added; without them PNG files would not
        // load or save.
        ASSERT_TRUE(wxInitialize());
        wxInitAllImageHandlers();
    }
    void TearDown() override { wxUninitialize(); }
};

}  // namespace qvxBitmapTest
