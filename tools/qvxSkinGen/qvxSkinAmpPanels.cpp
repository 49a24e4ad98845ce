#include "tools/qvxSkinGen/qvxSkinAmpPanels.h"

#include "tools/qvxSkinGen/qvxSkinNames.h"
#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <cmath>
#include <cstdint>

namespace qvxSkin {

namespace {

struct Face {
    const char* kind;
    int height;   // 128 for one row of controls, 192 for two
};

// Heights by what each panel carries: up to about ten controls in one row
// between the drag strips and the header buttons, more in two.
const Face kFaces[] = {
    {"amp_tolvikHexan", 192}, {"amp_tolvikHexanplus", 128}, {"amp_tolvikRostan", 128}, {"amp_tolvikJorx", 192},
    {"amp_tolvikTierce", 192}, {"amp_tolvikFernhold", 192}, {"amp_01", 128}, {"amp_03", 128},
    {"amp_04", 128}, {"amp_05", 128}, {"amp_06", 192}, {"amp_07", 192},
    {"amp_08", 192}, {"amp_09", 192}, {"amp_10", 128},
};

// The slot's drag strips: x below 32 and from 719 on.
constexpr int kLeftStrip = 32;
constexpr int kRightStrip = 719;
// The name strip's height; the controls lie below it.
constexpr int kNameStrip = 48;

void screw(qvxBitmap& b, float x, float y)
{
    disc(b, x + 1, y + 1.5f, 5.5f, wxColour(0, 0, 0), 0.5f);
    metalCap(b, x, y, 5.0f, wxColour(96, 98, 104));
    stroke(b, x - 3.2f, y + 1.6f, x + 3.2f, y - 1.6f, 1.4f, kPanelDeep, 0.9f);
}

Bitmap face(const Face& f, uint32_t seed)
{
    const int w = 750, h = f.height;
    auto b = brushedPanel(w, h, seed);
    // The drag strips, darker, with a screw at each corner.
    b->fillRect(kPanelDeep, 0, 0, kLeftStrip, h, 0.45f);
    b->fillRect(kPanelDeep, kRightStrip, 0, w, h, 0.45f);
    for (float x : {16.0f, 734.5f})
        for (float y : {14.0f, float(h) - 14.0f})
            screw(*b, x, y);
    // The name strip: lettering on the left, an amber rule under it.
    b->fillRect(kPanelDeep, kLeftStrip, 0, kRightStrip, kNameStrip, 0.38f);
    b->fillRect(kAmber, kLeftStrip + 8, kNameStrip - 3, 640, kNameStrip - 1, 0.85f);
    const wxString name = kindTitle(f.kind), category = kindCategory(f.kind);
    fittedLabel(*b, name, kLeftStrip + 12, 8, 560, 17, 11, true, kCream, Align::Left, false);
    label(*b, category, kLeftStrip + 12, 29, 9, false, kAmber);
    noteLettering(f.kind, f.kind + std::string("_background.jpg"), name, category);
    // The controls' recess.
    roundedPlate(*b, kLeftStrip + 6, kNameStrip + 6, 640 - kLeftStrip - 6, float(h - kNameStrip - 14), 6, kPanelDeep,
                 0.30f);
    b->shadeBevel({kLeftStrip + 6, kNameStrip + 6, 640 - kLeftStrip - 6, h - kNameStrip - 14}, -24);
    return b;
}

// A lamp of 16 pixels: a dark bezel, the lens lit or dark.
Bitmap lamp(const wxColour& colour, bool on)
{
    const int side = 16;
    auto big = blank(4 * side, 4 * side);
    const float c = 2.0f * side;
    disc(*big, c, c + 2, 30, wxColour(0, 0, 0), 0.45f);
    disc(*big, c, c, 29, kPanelDeep, 1.0f);
    const wxColour lens = on ? colour : qvxBitmap::mixColours(colour, kPanelDeep, 0.25f);
    disc(*big, c, c, 22, lens, 1.0f);
    if (on)
        disc(*big, c, c, 13, qvxBitmap::mixColours(colour, wxColour(255, 255, 255), 0.55f), 0.9f);
    disc(*big, c - 7, c - 8, 6, wxColour(255, 255, 255), on ? 0.55f : 0.18f);
    return reduce4(*big);
}

// The toggle: a square key with a lamp stripe, lit and lowered when on.
Bitmap toggle(bool on)
{
    const int w = 32, h = 24;
    auto big = blank(4 * w, 4 * h);
    roundedPlate(*big, 2, 8, 4 * w - 4, 4 * h - 8, 14, wxColour(0, 0, 0), 0.45f);
    roundedPlate(*big, 2, 2, 4 * w - 4, 4 * h - 8, 14, kPanelDeep, 1.0f);
    const float drop = on ? 4.0f : 0.0f;
    roundedPlate(*big, 8, 8 + drop, 4 * w - 16, 4 * h - 24, 10, on ? wxColour(70, 60, 48) : wxColour(60, 62, 68), 1.0f);
    verticalSheen(*big, int(8 + drop), 2 * h, on ? 0.08f : 0.18f, 0.0f);
    roundedPlate(*big, 20, 20 + drop, 4 * w - 40, 12, 5, on ? kAmber : kAmberDim, 1.0f);
    if (on)
        roundedPlate(*big, 14, 14 + drop, 4 * w - 28, 24, 10, kAmber, 0.25f);
    return reduce4(*big);
}

// The momentary button: a round cap, pressed into its ring while held.
Bitmap momentary(bool on)
{
    const int side = 24;
    auto big = blank(4 * side, 4 * side);
    const float c = 2.0f * side;
    disc(*big, c + 2, c + 4, 44, wxColour(0, 0, 0), 0.45f);
    disc(*big, c, c, 44, kPanelDeep, 1.0f);
    ring(*big, c, c, 38, 44, kSteel, 0.35f);
    metalCap(*big, c, c + (on ? 2.0f : -2.0f), on ? 32.0f : 35.0f, on ? wxColour(52, 54, 58) : wxColour(76, 78, 84));
    if (on)
        ring(*big, c, c + 2, 30, 34, kAmber, 0.8f);
    return reduce4(*big);
}

// One frame of a lever switch seen from above: a slotted plate and the bat
// leaning to its position (-1 left ... 1 right).
Bitmap leverFrame(int side, float lean)
{
    auto big = blank(4 * side, 4 * side);
    const float c = 2.0f * side;
    roundedPlate(*big, c - 0.42f * 4 * side, c - 0.16f * 4 * side, 0.84f * 4 * side, 0.32f * 4 * side, 10, kPanelDeep,
                 1.0f);
    disc(*big, c, c, 0.14f * 4 * side, wxColour(96, 98, 104), 1.0f);
    const float tipX = c + lean * 0.34f * 4 * side, tipY = c - 0.30f * 4 * side;
    stroke(*big, c + 3, c + 4, tipX + 3, tipY + 4, 0.10f * 4 * side, wxColour(0, 0, 0), 0.45f);
    stroke(*big, c, c, tipX, tipY, 0.10f * 4 * side, kSteel, 1.0f);
    disc(*big, tipX, tipY, 0.09f * 4 * side, kCream, 1.0f);
    return reduce4(*big);
}

Bitmap leverStrip(int frames)
{
    const int side = 32;
    auto strip = blank(side, side * frames);
    for (int k = 0; k < frames; ++k) {
        const float lean = frames == 1 ? 0.0f : -1.0f + 2.0f * float(k) / float(frames - 1);
        auto cell = leverFrame(side, lean);
        strip->copyRect(cell.get(), 0, k * side, side, side, 0, 0);
    }
    return strip;
}

}  // namespace

void ampPanelSkins(void (*save)(const qvxBitmap&, const wxString&))
{
    uint32_t seed = 700;
    for (const Face& f : kFaces)
        save(*face(f, seed++), wxString(f.kind) + "_background.jpg");
    const wxColour green(70, 210, 96), red(236, 64, 44);
    for (bool on : {true, false}) {
        const char* state = on ? "on" : "off";
        save(*lamp(green, on), wxString::Format("Hexan_green_%s.png", state));
        save(*lamp(red, on), wxString::Format("Hexan_red_%s.png", state));
        save(*toggle(on), wxString::Format("pushbutton_%s_86.png", state));
        save(*momentary(on), wxString::Format("pushbutton_%s_87.png", state));
    }
    save(*leverStrip(2), "filmstrip_110.png");
    save(*leverStrip(3), "filmstrip_111.png");
}

}  // namespace qvxSkin
