#include "tools/qvxSkinGen/qvxSkinRack.h"

#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <cstdint>
#include <random>

namespace qvxSkin {

namespace {

// The box is drawn at twice its size on a canvas the picture is centred on
// and rests at the bottom of: wide and tall enough for long messages.
constexpr int kGroundWidth = 1800;
constexpr int kGroundHeight = 700;
// The caption row stands 32 face pixels above the bottom edge, 22 high: a
// band of 40 face pixels (80 on the canvas) holds it.
constexpr int kBandHeight = 80;

// Warm paper, lightly grained.
Bitmap paper(int w, int h)
{
    auto b = blank(w, h);
    std::mt19937 grain(31);
    std::uniform_int_distribution<int> noise(-2, 2);
    const wxColour base = qvxBitmap::mixColours(kCream, wxColour(255, 255, 255), 0.65f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b->pixel(x, y);
            const int n = noise(grain);
            p[0] = qvxToByte(float(base.Blue() + n));
            p[1] = qvxToByte(float(base.Green() + n));
            p[2] = qvxToByte(float(base.Red() + n));
            p[3] = 255;
        }
    return b;
}

}  // namespace

void rackSkin(void (*save)(const qvxBitmap&, const wxString&))
{
    auto ground = paper(kGroundWidth, kGroundHeight);
    auto band = brushedPanel(kGroundWidth, kBandHeight, 41);
    ground->copyRect(band.get(), 0, kGroundHeight - kBandHeight, kGroundWidth, kBandHeight, 0, 0);
    // An amber rule between the text and the captions.
    ground->fillRect(kAmber, 0, kGroundHeight - kBandHeight - 4, kGroundWidth, kGroundHeight - kBandHeight, 1.0f);
    verticalSheen(*ground, kGroundHeight - kBandHeight, kGroundHeight - kBandHeight / 2, 0.10f, 0.0f);
    save(*ground, "mb_background.jpg");
}

}  // namespace qvxSkin
