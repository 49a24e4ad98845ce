/*
 * Makes the chooser's files in two passes that share no state. The first runs over button types 8
 * to 14, draws an off and an on face for each through categoryButton and hands them to save. The
 * second loads the registered module kinds and lets writeText look up, check and write one ini
 * file per kind. Only the second pass feeds the returned flag, because save has no result to pass
 * back.
 */
#include "tools/qvxSkinGen/qvxSkinChooser.h"

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "tools/qvxSkinGen/qvxModuleTexts.h"
#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace qvxSkin;

namespace {

// Category buttons: 64 x 64, drawn at four times the size. The caption
// under the button names the category, so the face carries a pictogram.
constexpr int kSide = 64, kBig = 4 * kSide;
const wxColour kFaceOff(58, 60, 66);
const wxColour kFaceOn(70, 60, 48);

// An outline made of a filled plate with the face laid inside it.
void plateOutline(qvxBitmap& b, float x, float y, float w, float h, float r, float line, const wxColour& ink,
                  const wxColour& face)
{
    roundedPlate(b, x, y, w, h, r, ink, 1.0f);
    roundedPlate(b, x + line, y + line, w - 2 * line, h - 2 * line, std::max(r - line, 1.0f), face, 1.0f);
}

void preampTube(qvxBitmap& b, const wxColour& ink, const wxColour& face, bool on)
{
    plateOutline(b, 92, 58, 72, 132, 36, 8, ink, face);
    stroke(b, 114, 96, 114, 160, 7, ink, 1.0f);
    stroke(b, 142, 96, 142, 160, 7, ink, 1.0f);
    stroke(b, 114, 96, 142, 96, 7, ink, 1.0f);
    disc(b, 128, 172, 9, on ? kAmber : kAmberDim, 1.0f);
    // The pins start at y 190, the plate's lower edge (58 + 132), and stand evenly about its
    // centre line at x 128.
    for (float x : {108.0f, 128.0f, 148.0f})
        stroke(b, x, 190, x, 212, 7, ink, 1.0f);
}

void powerTransformer(qvxBitmap& b, const wxColour& ink, const wxColour& face)
{
    plateOutline(b, 64, 72, 128, 128, 6, 12, ink, face);
    roundedPlate(b, 112, 72, 32, 128, 2, ink, 1.0f);   // the middle leg
    // Six bars from y 92 to 182 stay inside the rim, whose inner edges are at 84 and 188. They
    // reach 20 pixels past the middle leg on both sides.
    for (int k = 0; k < 6; ++k) {
        const float y = 92 + 18.0f * k;
        stroke(b, 92, y, 164, y, 7, ink, 1.0f);        // the winding round it
    }
}

void speakerCabinet(qvxBitmap& b, const wxColour& ink, const wxColour& face)
{
    plateOutline(b, 64, 70, 128, 132, 8, 8, ink, face);
    ring(b, 128, 136, 40, 50, ink, 1.0f);
    ring(b, 128, 136, 26, 30, ink, 0.6f);
    disc(b, 128, 136, 13, ink, 1.0f);
}

void stompBox(qvxBitmap& b, const wxColour& ink, const wxColour& face, bool on)
{
    plateOutline(b, 80, 58, 96, 152, 16, 8, ink, face);
    disc(b, 106, 90, 11, ink, 1.0f);
    disc(b, 150, 90, 11, ink, 1.0f);
    disc(b, 128, 116, 5, on ? kAmber : kAmberDim, 1.0f);   // the lamp
    ring(b, 128, 168, 20, 26, ink, 1.0f);                    // the foot switch
    disc(b, 128, 168, 13, ink, 1.0f);
}

void effectWaves(qvxBitmap& b, const wxColour& ink)
{
    // A tone and its echoes, each smaller than the last.
    float px = 56, py = 136;
    // Three full cycles over 144 pixels, 48 pixels each. The decay takes the swing from 46 down to
    // about 5, since exp(-2.2) is about 0.11. The first crest is at x 68, where t is 1/12 and y is
    // about 98. The curve is at 136 when t is 0, so px and py start on it.
    for (int x = 57; x <= 200; ++x) {
        const float t = float(x - 56) / 144.0f;
        const float y = 136.0f - 46.0f * std::exp(-2.2f * t) * std::sin(t * 6.2831853f * 3.0f);
        stroke(b, px, py, float(x), y, 9, ink, 1.0f);
        px = float(x);
        py = y;
    }
}

void toolMeter(qvxBitmap& b, const wxColour& ink, bool on)
{
    const float cx = 128, cy = 178;
    for (int k = 0; k <= 8; ++k) {
        // Rows grow downwards, so angles between pi and two pi lie above the pivot: k 0 points
        // left, k 4 up and k 8 right. The marks at 0, 4 and 8 start further in and so come out
        // longer.
        const float a = 3.1415927f * (1.0f + float(k) / 8.0f);   // left to right over the top
        const float r0 = k % 4 == 0 ? 70.0f : 80.0f, r1 = 92.0f;
        stroke(b, cx + r0 * std::cos(a), cy + r0 * std::sin(a), cx + r1 * std::cos(a), cy + r1 * std::sin(a), 7, ink,
               1.0f);
    }
    // 1.62 pi is 0.62 of the way through the sweep, just right of upright; the tip lands near x
    // 159, y 100.
    const float needle = 3.1415927f * 1.62f;
    stroke(b, cx, cy, cx + 84 * std::cos(needle), cy + 84 * std::sin(needle), 7, on ? kAmber : ink, 1.0f);
    disc(b, cx, cy, 12, ink, 1.0f);
}

void ampHead(qvxBitmap& b, const wxColour& ink, const wxColour& face, bool on)
{
    // The handle comes before the case: its feet end at y 84, inside the rim that starts at 82, so
    // the two join without a gap.
    stroke(b, 104, 84, 104, 66, 8, ink, 1.0f);   // the handle
    stroke(b, 104, 66, 152, 66, 8, ink, 1.0f);
    stroke(b, 152, 66, 152, 84, 8, ink, 1.0f);
    plateOutline(b, 52, 82, 152, 112, 10, 8, ink, face);
    for (int k = 0; k < 5; ++k)
        disc(b, 80 + 24.0f * k, 104, 7, k == 4 && on ? kAmber : ink, 1.0f);
    for (int k = 0; k < 5; ++k) {
        const float y = 130 + 12.0f * k;
        stroke(b, 70, y, 186, y, 5, ink, 0.75f);   // the grille
    }
}

// One face of a category button.
Bitmap categoryButton(int type, bool on)
{
    auto big = blank(kBig, kBig);
    const float r = kSide * 0.9f;
    const wxColour face = on ? kFaceOn : kFaceOff;
    // The layers go from the back forwards. The shadow plate reaches down to y 256 and the dark
    // plate only to 250, so 6 large pixels of shadow, 1.5 after the reduction, stay visible below.
    roundedPlate(*big, 2, 6, kBig - 4, kBig - 6, r, wxColour(0, 0, 0), 0.45f);   // shadow below
    roundedPlate(*big, 2, 2, kBig - 4, kBig - 8, r, kPanelDeep, 1.0f);
    roundedPlate(*big, 6, 6, kBig - 12, kBig - 16, r * 0.8f, face, 1.0f);
    const wxColour ink = on ? kAmber : kCream;
    // A type without a case of its own gets the amplifier head; from the loop in qvxSkinChooser
    // that is 14 alone.
    switch (type) {
    case 8: preampTube(*big, ink, face, on); break;
    case 9: powerTransformer(*big, ink, face); break;
    case 10: speakerCabinet(*big, ink, face); break;
    case 11: stompBox(*big, ink, face, on); break;
    case 12: effectWaves(*big, ink); break;
    case 13: toolMeter(*big, ink, on); break;
    default: ampHead(*big, ink, face, on); break;
    }
    // Laid on after the pictogram, so that it goes over ink and face alike.
    verticalSheen(*big, 6, kBig / 2, 0.16f, 0.0f);
    return reduce4(*big);
}

// Accepts bytes 0x20 to 0x7e only. A line break would split the "key = value" line it is written
// into, and the bytes of a UTF-8 sign lie above the range. An empty text passes.
bool asciiLine(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) > 0x7e || static_cast<unsigned char>(*p) < 0x20)
            return false;
    return true;
}

// "<kind>.ini": ASCII, which the reader takes as it is, marks written as
// "(TM)" and the like for the chooser to turn into their signs.
bool writeText(const wxString& folder, const MODULE_CORE_INFO& kind)
{
    // A kind without a text is an error and gets no file, so a newly registered kind needs its
    // entry before the generator succeeds.
    const qvxModuleText* text = qvxFindModuleText(kind.sname);
    if (!text) {
        std::fprintf(stderr, "qvxSkinGen: module kind %s has no chooser text\n", kind.sname.c_str());
        return false;
    }
    if (!asciiLine(text->name) || !asciiLine(text->description)) {
        std::fprintf(stderr, "qvxSkinGen: the chooser text of %s is not one line of ASCII\n", kind.sname.c_str());
        return false;
    }
    const std::string path = std::string(folder.utf8_str()) + "/" + kind.sname + ".ini";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "Module name = " << text->name << "\n"
        << "Description = " << text->description << "\n";
    // Closing flushes what is still buffered, so the test after it catches a failed open, a failed
    // write and a failed flush together.
    out.close();
    if (!out) {
        std::fprintf(stderr, "qvxSkinGen: could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool qvxSkinChooser(const wxString& folder, void (*save)(const qvxBitmap& image, const wxString& name))
{
    for (int type = 8; type <= 14; ++type)
        for (bool on : {false, true})
            save(*categoryButton(type, on), wxString::Format("pushbutton_%s_%d.png", on ? "on" : "off", type));

    std::vector<MODULE_CORE_INFO> kinds;
    CvxLoadModuleCores(kinds);
    bool ok = true;
    // writeText stands before ok on purpose: the other way round, the first failure would
    // short-circuit the rest and leave the later kinds without their files.
    for (const MODULE_CORE_INFO& kind : kinds)
        ok = writeText(folder, kind) && ok;
    return ok;
}
