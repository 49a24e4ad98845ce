/*
 * Paints a circuit board, a speaker picture, numbered microphones and two slider caps, and hands
 * each to save with its file name. The pictures are temporaries freed once save returns, so save
 * must not keep the reference. The board's layout comes from a fixed seed and repeats from run to
 * run.
 */
#include "tools/qvxSkinGen/qvxSkinTweak.h"

#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <wx/image.h>

#include <algorithm>

namespace qvxSkin {

namespace {

const wxColour kBoardGreen(28, 70, 44);
const wxColour kCopper(176, 128, 60);

// A green board with copper traces and solder pads, dark enough for the
// pictures and the hover texts to stand out on it.
Bitmap circuitBoard()
{
    auto board = blank(750, 402);
    board->fillColour(kBoardGreen, true);
    uint32_t seed = 0x2b0a7d;
    auto next = [&seed](int range) {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The low byte is
        // dropped because its bits repeat soonest. Results run from 0 to range - 1, and each call
        // moves the seed on, so an added or reordered call shifts all later traces.
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    for (int k = 0; k < 46; ++k) {
        const float y = float(14 + next(374));
        const float x0 = float(next(700)), x1 = x0 + float(30 + next(160));
        // A trace starts at 699 at most, so stopping it at 744 keeps it off the right edge without
        // turning it round.
        stroke(*board, x0, y, std::min(x1, 744.0f), y, 2, kCopper, 0.45f);
        disc(*board, x0, y, 4, kCopper, 0.6f);
    }
    for (int k = 0; k < 30; ++k) {
        const float x = float(10 + next(730));
        const float y0 = float(next(380)), y1 = y0 + float(20 + next(90));
        stroke(*board, x, y0, x, std::min(y1, 396.0f), 2, kCopper, 0.35f);
    }
    verticalSheen(*board, 0, 402, 0.12f, 0.0f);
    return board;
}

Bitmap speakers(int count)
{
    auto pic = brushedPanel(64, 64, 900);
    pic->fillRect(kPanelDeep, 3, 3, 61, 61, 0.5f);
    roundedPlate(*pic, 8, 8, 48, 48, 4, kPanelDeep, 1.0f);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            // Four speakers fill a square with centres at 21 and 43; two share one row at height
            // 32, and a single one sits in the middle.
            if (count < 4 && row == 1)
                continue;
            if (count == 1 && col == 1)
                continue;
            const float cx = count == 1 ? 32.0f : 21.0f + 22.0f * col;
            const float cy = count == 4 ? 21.0f + 22.0f * row : 32.0f;
            ring(*pic, cx, cy, 7, 9, kCream, 1.0f);
            disc(*pic, cx, cy, 3, kAmber, 1.0f);
        }
    return pic;
}

// Microphone n: the body and a number, so each model is told apart.
Bitmap microphone(int n)
{
    // Adding n to the seed gives each microphone its own grain.
    auto pic = brushedPanel(64, 64, uint32_t(920 + n));
    pic->fillRect(kPanelDeep, 3, 3, 61, 61, 0.5f);
    disc(*pic, 32, 20, 9, kCream, 1.0f);
    stroke(*pic, 32, 29, 32, 46, 4, kCream, 1.0f);
    label(*pic, wxString::Format("%d", n), 32, 48, 11, true, kAmber, Align::Centre);
    return pic;
}

// The type-0 horizontal cap: 24 pixels high, for the pages' taller sliders.
Bitmap sliderCap(bool topEnd)
{
    const int w = 28, h = 24;
    auto big = blank(4 * w, 4 * h);
    roundedPlate(*big, 4, 4, 4 * w - 8, 4 * h - 8, 10, kPanelDeep, 1.0f);
    roundedPlate(*big, 8, 8, 4 * w - 16, 4 * h - 16, 8, kSteel, 1.0f);
    verticalSheen(*big, 8, 4 * h / 2, 0.25f, 0.0f);
    // The two caps differ only in the colour of this middle line.
    stroke(*big, 2 * w, 12, 2 * w, 4 * h - 12, 5, topEnd ? kAmber : kCream, 1.0f);
    return reduce4(*big);
}

}  // namespace

void tweakSkin(void (*save)(const qvxBitmap& picture, const wxString& name))
{
    save(*circuitBoard(), "circuitboard.jpg");
    // Column pictures are 48 pixels, as the other column pictures.
    auto column = [save](const qvxBitmap& picture, const wxString& name) {
        // The pictures are painted at 64 pixels and scaled to three quarters, so the microphone's
        // head of radius 9 ends up near 6.75.
        wxImage smaller = picture.toImage();
        smaller.Rescale(48, 48, wxIMAGE_QUALITY_HIGH);
        save(qvxBitmap(smaller), name);
    };
    column(*speakers(4), "tweak_speakers_4.png");
    for (int n = 0; n < 20; ++n)
        column(*microphone(n), wxString::Format("tweak_mike_%d.png", n));
    save(*sliderCap(true), "slider_0_h_top.png");
    save(*sliderCap(false), "slider_0_h_bottom.png");
}

}  // namespace qvxSkin
