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

// The merge panel's buttons, 40 x 20 like the header buttons: a dark plate,
// a lamp at the right for the switch, the word.
Bitmap mergeButton(const wxString& text, bool on, bool lamp)
{
    const int w = 40, h = 20;
    auto big = blank(4 * w, 4 * h);
    const float r = h * 0.9f;
    roundedPlate(*big, 2, 6, 4 * w - 4, 4 * h - 6, r, wxColour(0, 0, 0), 0.45f);
    roundedPlate(*big, 2, 2, 4 * w - 4, 4 * h - 8, r, kPanelDeep, 1.0f);
    roundedPlate(*big, 6, 6, 4 * w - 12, 4 * h - 16, r * 0.8f, on ? wxColour(70, 60, 48) : wxColour(58, 60, 66), 1.0f);
    verticalSheen(*big, 6, 2 * h, 0.16f, 0.0f);
    if (lamp) {
        const float l = h * 0.45f;
        disc(*big, 4 * w - 6 - l * 1.6f, 6 + l * 1.6f, l * 1.3f, kAmber, on ? 0.30f : 0.0f);
        disc(*big, 4 * w - 6 - l * 1.6f, 6 + l * 1.6f, l * 0.6f, on ? kAmber : kAmberDim, 1.0f);
    }
    auto small = reduce4(*big);
    label(*small, text, lamp ? w / 2 - 3 : w / 2, h / 2 - 6, 10, true, on ? kAmber : kCream, Align::Centre);
    return small;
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

    // The merge panel: 190 evens the mix (momentary), 191 inverts chain B.
    for (bool on : {false, true}) {
        save(*mergeButton("1:1", on, false), wxString::Format("pushbutton_%s_190.png", on ? "on" : "off"));
        save(*mergeButton("INV", on, true), wxString::Format("pushbutton_%s_191.png", on ? "on" : "off"));
    }
}

}  // namespace qvxSkin
