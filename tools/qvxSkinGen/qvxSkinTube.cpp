#include "tools/qvxSkinGen/qvxSkinTube.h"

#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <algorithm>
#include <cmath>

namespace qvxSkin {

namespace {

// Ink on paper, as a schematic is read.
const wxColour kPaper(236, 232, 220);
const wxColour kInk(30, 30, 34);
const wxColour kSignal(178, 84, 30);
constexpr float kWire = 1.6f;

void wire(qvxBitmap& b, float x0, float y0, float x1, float y1)
{
    stroke(b, x0, y0, x1, y1, kWire, kInk, 1.0f);
}

// A vertical resistor from y0 to y1 at x: leads and a zigzag body.
void resistor(qvxBitmap& b, float x, float y0, float y1)
{
    const float body0 = y0 + (y1 - y0) * 0.25f, body1 = y1 - (y1 - y0) * 0.25f;
    wire(b, x, y0, x, body0);
    wire(b, x, body1, x, y1);
    const int teeth = 6;
    float px = x, py = body0;
    for (int k = 1; k <= teeth; ++k) {
        const float ny = body0 + (body1 - body0) * float(k) / float(teeth);
        const float nx = k == teeth ? x : x + (k % 2 ? 5.0f : -5.0f);
        wire(b, px, py, nx, ny);
        px = nx;
        py = ny;
    }
}

// A vertical capacitor between y0 and y1 at x: two plates in the middle.
void capacitor(qvxBitmap& b, float x, float y0, float y1)
{
    const float m = (y0 + y1) / 2;
    wire(b, x, y0, x, m - 3);
    wire(b, x, m + 3, x, y1);
    stroke(b, x - 8, m - 3, x + 8, m - 3, 2.2f, kInk, 1.0f);
    stroke(b, x - 8, m + 3, x + 8, m + 3, 2.2f, kInk, 1.0f);
}

void ground(qvxBitmap& b, float x, float y)
{
    stroke(b, x - 9, y, x + 9, y, 2.0f, kInk, 1.0f);
    stroke(b, x - 6, y + 4, x + 6, y + 4, 1.6f, kInk, 1.0f);
    stroke(b, x - 3, y + 8, x + 3, y + 8, 1.4f, kInk, 1.0f);
}

// A tube in its glass at (cx, cy): plate on top, one grid (dashed) from the
// left, or two more grids for a pentode, cathode below. The plate lead leaves
// at (cx, cy - r), the cathode's at (cx, cy + r), the first grid's at (cx - r, cy).
void tube(qvxBitmap& b, float cx, float cy, float r, bool pentode)
{
    ring(b, cx, cy, r - 1.0f, r + 0.6f, kInk, 1.0f);
    stroke(b, cx - r * 0.45f, cy - r * 0.5f, cx + r * 0.45f, cy - r * 0.5f, 2.4f, kInk, 1.0f);
    wire(b, cx, cy - r, cx, cy - r * 0.5f);
    const int grids = pentode ? 3 : 1;
    for (int g = 0; g < grids; ++g) {
        const float gy = cy + r * (pentode ? -0.25f + 0.22f * float(g) : 0.0f);
        for (float x = cx - r * 0.45f; x < cx + r * 0.45f; x += 5.0f)
            stroke(b, x, gy, std::min(x + 2.5f, cx + r * 0.45f), gy, 1.4f, kInk, 1.0f);
    }
    const float gy = cy + r * (pentode ? -0.25f : 0.0f);
    wire(b, cx - r, gy, cx - r * 0.45f, gy);
    stroke(b, cx - r * 0.4f, cy + r * 0.5f, cx + r * 0.4f, cy + r * 0.5f, 2.0f, kInk, 1.0f);
    stroke(b, cx - r * 0.4f, cy + r * 0.5f, cx - r * 0.4f, cy + r * 0.4f, 1.4f, kInk, 1.0f);
    wire(b, cx, cy + r * 0.5f, cx, cy + r);
}

// A transformer's primary, vertical: four loops on the right of x from y0 down.
void primary(qvxBitmap& b, float x, float y0, float y1)
{
    const float step = (y1 - y0) / 4.0f;
    for (int k = 0; k < 4; ++k)
        ring(b, x, y0 + step * (float(k) + 0.5f), step * 0.5f - 1.2f, step * 0.5f + 0.2f, kInk, 1.0f);
    b.fillRect(kPaper, int(x - step), int(y0), int(x), int(y1), 1.0f);
    wire(b, x, y0 - 6, x, y0);
    wire(b, x, y1, x, y1 + 6);
}

Bitmap paper(const char* title)
{
    auto b = blank(200, 200);
    b->fillColour(kPaper, true);
    label(*b, title, 100, 184, 10, true, kInk, Align::Centre);
    return b;
}

void inputArrow(qvxBitmap& b, float x, float y)
{
    stroke(b, x, y, x + 16, y, 2.0f, kSignal, 1.0f);
    stroke(b, x + 16, y, x + 11, y - 4, 2.0f, kSignal, 1.0f);
    stroke(b, x + 16, y, x + 11, y + 4, 2.0f, kSignal, 1.0f);
}

Bitmap plateFollower()
{
    auto b = paper("PLATE FOLLOWER");
    const float cx = 92, cy = 92, r = 22;
    tube(*b, cx, cy, r, false);
    label(*b, "VPP", cx, 8, 9, true, kInk, Align::Centre);
    resistor(*b, cx, 22, cy - r);
    label(*b, "Rp", cx + 10, 38, 9, false, kInk);
    wire(*b, cx, 50, cx + 60, 50);
    capacitor(*b, cx + 60, 50, 80);
    label(*b, "Co", cx + 72, 62, 9, false, kInk);
    wire(*b, cx + 60, 80, cx + 60, 92);
    inputArrow(*b, cx + 60, 92);
    // Grid: input through Rg.
    wire(*b, 16, cy, cx - r, cy);
    inputArrow(*b, 4, cy);
    resistor(*b, 40, cy, cy + 60);
    label(*b, "Rg", 48, cy + 24, 9, false, kInk);
    ground(*b, 40, cy + 62);
    // Cathode: Rk with Ck beside it.
    wire(*b, cx, cy + r, cx, cy + 34);
    wire(*b, cx - 14, cy + 34, cx + 14, cy + 34);
    resistor(*b, cx - 14, cy + 34, cy + 70);
    capacitor(*b, cx + 14, cy + 34, cy + 70);
    label(*b, "Rk", cx - 34, cy + 46, 9, false, kInk);
    label(*b, "Ck", cx + 26, cy + 46, 9, false, kInk);
    wire(*b, cx - 14, cy + 70, cx + 14, cy + 70);
    ground(*b, cx, cy + 72);
    return b;
}

Bitmap singleEnded()
{
    auto b = paper("SINGLE ENDED");
    const float cx = 80, cy = 100, r = 24;
    tube(*b, cx, cy, r, true);
    label(*b, "VPP", cx, 8, 9, true, kInk, Align::Centre);
    primary(*b, cx, 28, cy - r - 10);
    label(*b, "Z", cx - 18, 40, 9, true, kInk);
    wire(*b, cx, cy - r - 10, cx, cy - r);
    // The secondary to the speaker.
    for (int k = 0; k < 3; ++k)
        ring(*b, cx + 22, 34 + 10.0f * float(k), 3.8f, 5.0f, kInk, 1.0f);
    b->fillRect(kPaper, int(cx + 23), 26, int(cx + 30), 70, 1.0f);
    stroke(*b, cx + 11, 26, cx + 11, 70, 1.2f, kInk, 1.0f);
    stroke(*b, cx + 14, 26, cx + 14, 70, 1.2f, kInk, 1.0f);
    wire(*b, cx + 22, 29, cx + 70, 29);
    wire(*b, cx + 22, 63, cx + 70, 63);
    inputArrow(*b, cx + 70, 46);
    wire(*b, cx + 70, 29, cx + 70, 63);
    const float gy = cy - r * 0.25f;
    wire(*b, 20, gy, cx - r, gy);
    inputArrow(*b, 4, gy);
    wire(*b, cx, cy + r, cx, cy + 34);
    resistor(*b, cx, cy + 34, cy + 66);
    label(*b, "Rk", cx + 10, cy + 44, 9, false, kInk);
    ground(*b, cx, cy + 68);
    return b;
}

Bitmap pushPull()
{
    auto b = paper("PUSH-PULL");
    const float r = 20, cy = 112;
    const float left = 58, right = 142;
    tube(*b, left, cy, r, true);
    tube(*b, right, cy, r, true);
    label(*b, "VPP", 100, 8, 9, true, kInk, Align::Centre);
    // The centre-tapped primary lies across the two plates.
    for (int k = 0; k < 6; ++k)
        ring(*b, 70 + 12.0f * float(k), 52, 5.0f, 6.4f, kInk, 1.0f);
    b->fillRect(kPaper, 62, 53, 140, 60, 1.0f);
    wire(*b, 100, 20, 100, 46);
    wire(*b, left, 52, 64, 52);
    wire(*b, 136, 52, right, 52);
    wire(*b, left, 52, left, cy - r);
    wire(*b, right, 52, right, cy - r);
    stroke(*b, 62, 40, 138, 40, 1.2f, kInk, 1.0f);
    stroke(*b, 62, 37, 138, 37, 1.2f, kInk, 1.0f);
    label(*b, "Z", 120, 22, 9, true, kInk);
    // The two phases, x and -x.
    const float gy = cy - r * 0.25f;
    wire(*b, 20, gy, left - r, gy);
    inputArrow(*b, 4, gy);
    label(*b, "+", 22, gy - 18, 10, true, kSignal);
    wire(*b, right + r, gy, 184, gy);
    stroke(*b, 196, gy, 184, gy, 2.0f, kSignal, 1.0f);
    label(*b, "-", 178, gy - 18, 10, true, kSignal);
    wire(*b, left, cy + r, left, cy + 40);
    wire(*b, right, cy + r, right, cy + 40);
    wire(*b, left, cy + 40, right, cy + 40);
    ground(*b, 100, cy + 42);
    return b;
}

}  // namespace

void tubeSkin(void (*save)(const qvxBitmap& picture, const wxString& name))
{
    save(*plateFollower(), "tube_config_pf.jpg");
    save(*singleEnded(), "tube_config_se.jpg");
    save(*pushPull(), "tube_config_pp.jpg");

    // Graph type 0: a light sheen from the top, added faintly over the plot,
    // and a dark ring on the plot's own grey (the picture is drawn opaque).
    auto sheen = blank(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = sheen->pixel(x, y);
            const uint8_t v = uint8_t(std::lround(255.0 * std::pow(1.0 - y / 63.0, 2.0)));
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    save(*sheen, "graph_highlight_0.jpg");
    auto circle = blank(13, 13);
    circle->fillColour(wxColour(215, 215, 210), true);
    ring(*circle, 6.5f, 6.5f, 3.4f, 5.2f, wxColour(160, 30, 30), 1.0f);
    save(*circle, "graph_circle_0.jpg");
}

}  // namespace qvxSkin
