#include "tools/qvxSkinGen/qvxSkinModuleFaces.h"

#include "tools/qvxSkinGen/qvxSkinNames.h"
#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <cmath>
#include <string>

namespace qvxSkin {

namespace {

// The module kind a face belongs to: most faces are named after theirs.
std::string faceKind(const std::string& face)
{
    static const struct {
        const char* face;
        const char* kind;
    } others[] = {{"comp_simple", "compressor_simple"}, {"ped_overdrive", "ped_screamer"},
                  {"ped_overdrive_eq", "ped_guvnor"}};
    for (const auto& o : others)
        if (face == o.face)
            return o.kind;
    return face;
}

void face(const FaceLayout& layout, uint32_t seed, void (*save)(const qvxBitmap&, const wxString&))
{
    const std::string kind = layout.kind;
    const bool tolvik = kind.find("tolvik") != std::string::npos;
    auto b = brushedPanel(750, layout.height, seed);
    // The name strip at the left, as on the name plates, with an amber edge.
    b->fillRect(kPanelDeep, 0, 0, 120, layout.height, 0.4f);
    b->fillRect(kAmber, 118, 6, 120, layout.height - 6, 1.0f);
    // The kind's display name and category, as the chooser shows them,
    // kept inside the strip; the Tolvik series' maker's name stands apart.
    const std::string module = faceKind(kind);
    const wxString name = kindTitle(module), category = kindCategory(module);
    int y = 12;
    wxString title = name;
    if (tolvik && name.StartsWith("Tolvik ")) {
        label(*b, "Tolvik", 12, y, 11, false, kAmber);
        y += 16;
        title = name.Mid(7);
    }
    y = fittedLabel(*b, title, 12, y, 100, 16, 9, true, kCream);
    label(*b, category, 12, y + 4, 9, false, kAmber);
    noteLettering(module, layout.kind + std::string("_background.jpg"), name, category);
    // The Tolvik series' band: its header buttons sit below it.
    if (tolvik) {
        b->fillRect(kPanelDeep, 120, 0, 750, 4, 0.6f);
        label(*b, "TOLVIK", 736, 24, 12, true, kAmber, Align::Right, 0.8f);
    }
    for (const FaceLabel& l : layout.labels)
        label(*b, wxString::FromUTF8(l.text), l.x, l.y, 8, true, kCream, Align::Centre, 0.9f);
    b->shadeBevel({0, 0, 750, layout.height}, 24);
    save(*b, wxString::FromUTF8((kind + "_background.jpg").c_str()));
}

// A round selector seen from above, pointer at the position's angle.
void typeStrip(void (*save)(const qvxBitmap&, const wxString&))
{
    const int side = 40, frames = 7;
    auto strip = blank(side, side * frames);
    for (int k = 0; k < frames; ++k) {
        auto big = blank(4 * side, 4 * side);
        const float c = 2.0f * side, angle = -2.3561945f + 4.712389f * float(k) / float(frames - 1);
        disc(*big, c + 3, c + 6, 1.55f * side, wxColour(0, 0, 0), 0.45f);
        disc(*big, c, c, 1.55f * side, kPanelDeep, 1.0f);
        metalCap(*big, c, c, 1.25f * side, wxColour(64, 66, 72));
        stroke(*big, c + std::sin(angle) * 0.45f * side, c - std::cos(angle) * 0.45f * side,
               c + std::sin(angle) * 1.15f * side, c - std::cos(angle) * 1.15f * side, 7, kAmber, 1.0f);
        auto small = reduce4(*big);
        label(*small, wxString::Format("%d", k + 1), side / 2, side / 2 - 6, 10, true, kCream, Align::Centre);
        strip->copyRect(small.get(), 0, k * side, side, side, 0, 0);
    }
    save(*strip, "filmstrip_112.png");
}

// A button plate of 48 x 48 drawn at 4 x; the picture goes on it.
Bitmap buttonPlate(bool on)
{
    const int side = 48;
    auto big = blank(4 * side, 4 * side);
    roundedPlate(*big, 4, 10, 4 * side - 8, 4 * side - 12, 24, wxColour(0, 0, 0), 0.45f);
    roundedPlate(*big, 4, 4, 4 * side - 8, 4 * side - 12, 24, kPanelDeep, 1.0f);
    roundedPlate(*big, 12, 12, 4 * side - 24, 4 * side - 28, 18, on ? wxColour(70, 60, 48) : wxColour(52, 54, 60), 1.0f);
    verticalSheen(*big, 12, 2 * side, 0.14f, 0.0f);
    return big;
}

void cone(qvxBitmap& big, float cx, float cy, float r)
{
    disc(big, cx, cy, r, wxColour(22, 22, 24), 1.0f);
    ring(big, cx, cy, r * 0.82f, r, kSteel, 0.8f);
    disc(big, cx, cy, r * 0.3f, kSteel, 1.0f);
}

void speakerButtons(void (*save)(const qvxBitmap&, const wxString&))
{
    for (bool on : {false, true}) {
        const wxColour ink = on ? kAmber : kCream;
        // 30: the box itself, with its three measures.
        auto box = buttonPlate(on);
        roundedPlate(*box, 56, 48, 80, 96, 6, wxColour(22, 22, 24), 1.0f);
        stroke(*box, 56, 160, 136, 160, 4, ink, 1.0f);
        stroke(*box, 150, 48, 150, 144, 4, ink, 1.0f);
        stroke(*box, 136, 48, 160, 30, 4, ink, 1.0f);
        save(*reduce4(*box), wxString::Format("pushbutton_%s_30.png", on ? "on" : "off"));
        // 31 to 33: one, two and four cones.
        const struct {
            int type, count;
        } speakers[] = {{31, 1}, {32, 2}, {33, 4}};
        for (const auto& s : speakers) {
            auto b = buttonPlate(on);
            roundedPlate(*b, 40, 36, 112, 120, 8, wxColour(34, 30, 26), 1.0f);
            if (s.count == 1)
                cone(*b, 96, 96, 40);
            else if (s.count == 2) {
                cone(*b, 96, 66, 26);
                cone(*b, 96, 126, 26);
            } else
                for (int k = 0; k < 4; ++k)
                    cone(*b, 70 + 52 * (k % 2), 68 + 56 * (k / 2), 22);
            save(*reduce4(*b), wxString::Format("pushbutton_%s_%d.png", on ? "on" : "off", s.type));
        }
        // 40: no microphone; 41 to 60: microphones 1 to 20, drawn alike with
        // heads of growing size and their number.
        for (int type = 40; type <= 60; ++type) {
            auto b = buttonPlate(on);
            const int n = type - 40;
            const float head = n == 0 ? 22.0f : 16.0f + float((n - 1) % 5) * 3.0f;
            const bool side = n > 0 && (n - 1) / 5 % 2 == 1;
            stroke(*b, 96, 96, 96, 160, 12, kSteel, 1.0f);
            if (side)
                roundedPlate(*b, 96 - head, 56 - head, 2 * head, 2.4f * head, head * 0.6f, kSteel, 1.0f);
            else
                disc(*b, 96, 64, head, kSteel, 1.0f);
            ring(*b, 96, 64, head * 0.55f, head * 0.7f, kPanelDeep, 0.8f);
            if (n == 0)
                stroke(*b, 40, 150, 152, 38, 10, wxColour(200, 50, 40), 1.0f);
            auto small = reduce4(*b);
            if (n > 0)
                label(*small, wxString::Format("%d", n), 38, 30, 9, true, ink, Align::Right);
            save(*small, wxString::Format("pushbutton_%s_%d.png", on ? "on" : "off", type));
        }
    }
}

// The dynamics panels' vertical meters, 14 x 72, filled from the bottom. A
// vertical bar shows its "max" picture above the cut and "min" below it, so
// "min" holds the lit segments (the top quarter red) and "max" the dark.
void verticalMeter(void (*save)(const qvxBitmap&, const wxString&))
{
    for (bool lit : {false, true}) {
        auto bar = blank(14, 72);
        roundedPlate(*bar, 0, 0, 14, 72, 3, kPanelDeep, 1.0f);
        for (int i = 0; i < 14; ++i) {
            const float y = 67.0f - 4.9f * float(i + 1);
            const wxColour colour = !lit ? kAmberDim : i >= 11 ? wxColour(255, 90, 40) : kAmber;
            roundedPlate(*bar, 2, y, 10, 3.6f, 1, colour, 1.0f);
        }
        save(*bar, wxString::Format("progress_%s_176.png", lit ? "min" : "max"));
    }
}

}  // namespace

void moduleFaces(void (*save)(const qvxBitmap&, const wxString&))
{
    uint32_t seed = 700;
    for (const FaceLayout& layout : moduleFaceLayouts())
        face(layout, seed++, save);
    typeStrip(save);
    speakerButtons(save);
    verticalMeter(save);
}

}  // namespace qvxSkin
