#include "tools/qvxSkinGen/qvxSkinToolPictures.h"

#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <cmath>

namespace qvxSkin {

namespace {

// A light face, so that the black needle and the note's name are the
// darkest ink on it; the panel draws the cents scale itself. A pale green
// band marks the last five cents on either side of the pivot's line.
void tunerDial(void (*save)(const qvxBitmap&, const wxString&))
{
    const int w = 200, h = 110;
    auto b = blank(w, h);
    roundedPlate(*b, 0, 0, float(w), float(h), 6, kPanelDeep, 1.0f);
    roundedPlate(*b, 3, 3, float(w - 6), float(h - 6), 5, wxColour(236, 228, 204), 1.0f);
    verticalSheen(*b, 3, h / 2, 0.10f, 0.0f);
    const float cx = float(w / 2), cy = float(h - 5);
    for (float r = 94.0f; r <= 99.0f; r += 0.5f)
        for (float d = -5.0f; d <= 5.0f; d += 0.1f) {
            const float a = (1.45f * d - 90.0f) * 3.1415f / 180.0f;
            b->fillRect(wxColour(150, 196, 140), int(cx + r * std::cos(a)), int(cy + r * std::sin(a)),
                        int(cx + r * std::cos(a)) + 1, int(cy + r * std::sin(a)) + 1, 1.0f);
        }
    disc(*b, cx, cy, 4.0f, wxColour(120, 112, 96), 1.0f);
    b->setAlpha(1.0f);
    save(*b, "utl_tuner_dial.png");
}

// A dark window: the bars and the note's name are drawn in red on it.
Bitmap strobeWindow(int w, int h)
{
    auto b = blank(w, h);
    roundedPlate(*b, 0, 0, float(w), float(h), 4, kPanelDeep, 1.0f);
    roundedPlate(*b, 2, 2, float(w - 4), float(h - 4), 3, wxColour(26, 20, 18), 1.0f);
    verticalSheen(*b, 2, h / 2, 0.06f, 0.0f);
    b->setAlpha(1.0f);
    return b;
}

// The meters' bar: "min" is the lit column, "max" the unlit one (the bar
// shows "max" above its cut).
void meterBars(void (*save)(const qvxBitmap&, const wxString&))
{
    const int w = 14, h = 100, segments = 18;
    for (bool lit : {true, false}) {
        auto b = blank(w, h);
        roundedPlate(*b, 0, 0, float(w), float(h), 3, kPanelDeep, 1.0f);
        for (int i = 0; i < segments; ++i) {
            // From the top: the top three segments stand above 0 dB.
            const float y = 2.0f + float(i) * (float(h - 4) / float(segments));
            const wxColour on = i < 3 ? wxColour(255, 90, 40) : kAmber;
            roundedPlate(*b, 2, y, float(w - 4), float(h - 4) / float(segments) - 1.4f, 1, lit ? on : kAmberDim, 1.0f);
        }
        b->setAlpha(1.0f);
        save(*b, lit ? "progress_min_4700.png" : "progress_max_4700.png");
    }
}

}  // namespace

void toolPictures(void (*save)(const qvxBitmap&, const wxString&))
{
    tunerDial(save);
    save(*strobeWindow(320, 72), "utl_tuner_strobe.png");
    save(*strobeWindow(200, 24), "utl_multi_tuner_strobe.png");
    meterBars(save);
}

}  // namespace qvxSkin
