// Renders the skin images of the installation folder's "skins" into the
// folder given as the first argument: PNG, JPEG, "live.ico" and ".aeg" (our
// writer). "--contact-sheet FILE" also writes a small overview picture of
// them, "--lettering FILE" the names lettered on each picture (for the check
// that they are the chooser's). Needs an X display for the labels' fonts (the build runs it under
// xvfb-run).
#include "tools/qvxSkinGen/qvxSkinPainter.h"
#include "tools/qvxSkinGen/qvxSkinNames.h"
#include "tools/qvxSkinGen/qvxSkinAmpPanels.h"
#include "tools/qvxSkinGen/qvxSkinChainHeader.h"
#include "tools/qvxSkinGen/qvxSkinChooser.h"
#include "tools/qvxSkinGen/qvxSkinModuleFaces.h"
#include "tools/qvxSkinGen/qvxSkinToolPictures.h"
#include "tools/qvxSkinGen/qvxSkinRack.h"
#include "tools/qvxSkinGen/qvxSkinDialogs.h"
#include "tools/qvxSkinGen/qvxSkinTweak.h"
#include "tools/qvxSkinGen/qvxSkinTube.h"

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "widgets/bitmaps/qvxPngToAegStreamer.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/splash/qvxSplash.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace qvxSkin;

namespace {

// One picture handed to save. Despite its name, thumb holds the picture at full size; contactSheet
// shrinks its own copy.
struct Written {
    wxString name;
    wxImage thumb;
};

// Set once in main before the first picture is drawn, as save builds its paths from it.
wxString g_folder;
// In the order of the calls in main, which is also the order of the cells on the contact sheet.
std::vector<Written> g_written;
// The skin functions take save as a plain function pointer without a result, so a failed write can
// only be reported through this flag. Once false it stays false, and main turns it into the exit
// code.
bool g_ok = true;

// The ending of the name chooses the format, with PNG for whatever is not .aeg, .jpg or .ico. A
// failed write does not stop the run: the picture is still listed, and the remaining files are
// still tried.
void save(const qvxBitmap& b, const wxString& name)
{
    const wxString path = g_folder + "/" + name;
    wxImage image = b.toImage();
    bool done = false;
    if (name.EndsWith(".aeg")) {
        done = qvxWriteAeg(b, path);
    } else if (name.EndsWith(".jpg")) {
        // JPEG has no alpha channel. The same image goes into g_written, so its thumbnail is
        // opaque too.
        image.ClearAlpha();
        image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
        done = image.SaveFile(path, wxBITMAP_TYPE_JPEG);
    } else if (name.EndsWith(".ico")) {
        done = image.SaveFile(path, wxBITMAP_TYPE_ICO);
    } else {
        done = image.SaveFile(path, wxBITMAP_TYPE_PNG);
    }
    if (!done) {
        std::fprintf(stderr, "qvxSkinGen: could not write %s\n", static_cast<const char*>(path.utf8_str()));
        g_ok = false;
    }
    g_written.push_back({name, image});
}

// --- sliders -------------------------------------------------------------

// A fader cap 16 pixels wide: steel with a cream line; lit amber at the top.
void sliders()
{
    for (bool horizontal : {false, true}) {
        for (bool topEnd : {true, false}) {
            // The canvas is turned rather than the finished picture, so shadow and sheen keep
            // their direction on both caps.
            const int w = horizontal ? 28 : 16, h = horizontal ? 16 : 28;
            auto big = blank(4 * w, 4 * h);
            roundedPlate(*big, 4, 4, 4 * w - 8, 4 * h - 8, 10, kPanelDeep, 1.0f);
            roundedPlate(*big, 8, 8, 4 * w - 16, 4 * h - 16, 8, kSteel, 1.0f);
            verticalSheen(*big, 8, 4 * h / 2, 0.25f, 0.0f);
            const wxColour line = topEnd ? kAmber : kCream;
            // The line runs across the direction of travel: upright on a horizontal fader, level
            // on a vertical one.
            if (horizontal)
                stroke(*big, 2 * w, 12, 2 * w, 4 * h - 12, 5, line, 1.0f);
            else
                stroke(*big, 12, 2 * h, 4 * w - 12, 2 * h, 5, line, 1.0f);
            auto cap = reduce4(*big);
            const wxString name = wxString::Format("slider_1%s_%s.png", horizontal ? "_h" : "", topEnd ? "top" : "bottom");
            save(*cap, name);
            // Slider type 2 has horizontal caps only, and they are the same pictures as type 1.
            if (horizontal)
                save(*cap, wxString::Format("slider_2_h_%s.png", topEnd ? "top" : "bottom"));
        }
    }
}

// --- knobs ---------------------------------------------------------------

// The turning face at twice the knob's size; the pointer's direction is
// counter-clockwise from 3 o'clock (up unless told otherwise).
Bitmap knobFace(int side2, bool amberPointer, float pointer = 1.5707963f)
{
    // For a 48-pixel knob side2 is 96, the centre 48 and the skirt's radius 38.4. The layers must
    // go from the skirt inwards, since the disc covers the inner ends of the ridges and the
    // pointer has to lie over the cap.
    auto face = blank(side2, side2);
    const float c = side2 / 2.0f, r = side2 * 0.40f;
    // Knurled skirt, then the cap.
    for (int i = 0; i < 48; ++i) {
        // 48 ridges, 7.5 degrees apart.
        const float a = float(i) * 6.2831853f / 48.0f;
        stroke(*face, c + std::cos(a) * r * 0.86f, c + std::sin(a) * r * 0.86f, c + std::cos(a) * r, c + std::sin(a) * r,
               side2 / 60.0f + 1.0f, kPanelDeep, 1.0f);
    }
    disc(*face, c, c, r * 0.9f, wxColour(30, 31, 34), 1.0f);
    metalCap(*face, c, c, r * 0.74f, wxColour(64, 66, 72));
    // The sine is subtracted because rows grow downwards while the angle counts counter-clockwise.
    stroke(*face, c + std::cos(pointer) * r * 0.2f, c - std::sin(pointer) * r * 0.2f, c + std::cos(pointer) * r * 0.95f,
           c - std::sin(pointer) * r * 0.95f, side2 / 22.0f, amberPointer ? kAmber : kCream, 1.0f);
    return face;
}

// Scale behind the knob: cream ticks from 7 to 5 o'clock, the first and last longer.
Bitmap knobScale(int side, bool decorated)
{
    auto back = blank(side, side);
    const float c = side / 2.0f, r0 = side * 0.44f, r1 = side * 0.49f;
    for (int i = 0; i <= 10; ++i) {
        // The scale spans 270 degrees: p 0 gives 3.927 (225 degrees, lower left), p 0.5 gives
        // 1.571 (straight up) and p 1 gives -0.785 (lower right). stripAngle uses the same two
        // numbers, so changing them here alone would part the ticks from the pointer.
        const float p = i / 10.0f, screen = 3.926875f - 4.7122498f * p;   // counter-clockwise from 3 o'clock
        // The middle tick is a long one as well. On a 48-pixel scale a long tick is 4.8 pixels and
        // a short one about 2.9.
        const float len = (i == 0 || i == 10 || i == 5) ? 1.0f : 0.6f;
        stroke(*back, c + std::cos(screen) * (r1 - (r1 - r0) * 2 * len), c - std::sin(screen) * (r1 - (r1 - r0) * 2 * len),
               c + std::cos(screen) * r1, c - std::sin(screen) * r1, side / 64.0f + 0.8f, kCream, 0.9f);
    }
    // The amber ring appears only on the backs drawn at double size for the film strips.
    if (decorated)
        ring(*back, c, c, r0 - side * 0.05f, r0 - side * 0.035f, kAmber, 0.6f);
    return back;
}

// Position 0 gives about -2.356 (135 degrees to the left of up), 0.5 gives nearly 0 and 1 gives
// about +2.356. A face to be turned by this angle must therefore be drawn with its pointer up.
float stripAngle(float position)
{
    // The pointer's direction counter-clockwise from 3 o'clock, as the
    // control maps positions; drawRotated turns clockwise from "up".
    return 1.5707963f - (3.926875f - 4.7122498f * position);
}

void knobs()
{
    const int side = 48;
    // Drawn pointing up, for the two handle pictures that stripAngle turns further down.
    auto face = knobFace(2 * side, true);
    // The knob turns its layer from the bottom of its range: the layer
    // points there.
    save(*knobFace(2 * side, true, 3.926875f), "knob_rotate_1.png");
    auto shadow = blank(side, side);
    disc(*shadow, side / 2.0f, side / 2.0f, side * 0.41f, wxColour(0, 0, 0), 0.55f);
    // The blurred shadow serves twice: as a file of its own, and inside the two handle pictures
    // below.
    qvxBitmap softShadow(side, side);
    softShadow.boxBlurFrom(shadow.get(), 5);
    save(softShadow, "knob_rotateshadow_1.png");
    auto overlay = blank(side, side);
    disc(*overlay, side * 0.42f, side * 0.38f, side * 0.16f, wxColour(255, 255, 255), 0.10f);
    save(*overlay, "knob_overlay_1.png");
    save(*knobScale(side, false), "knob_back_1.png");
    // Whole knobs at both ends of the range, put together from the same face, shadow and highlight
    // that are also saved as separate layers.
    auto handleMin = blank(side, side), handleMax = blank(side, side);
    handleMin->drawRotated(face.get(), overlay.get(), &softShadow, stripAngle(0.0f), 1.0f);
    handleMax->drawRotated(face.get(), overlay.get(), &softShadow, stripAngle(1.0f), 1.0f);
    save(*handleMin, "knob_handle_min_1.png");
    save(*handleMax, "knob_handle_max_1.png");

    // Film strips: 101 frames, top to bottom, position 0 to 1.
    for (auto [type, frame, aeg] : {std::tuple{100, 48, false}, {34, 32, true}}) {
        // Type 100 gets an amber pointer, type 34 a cream one.
        auto stripFace = knobFace(2 * frame, type == 100);
        auto clearOverlay = blank(frame, frame);
        qvxBitmap stripShadow(frame, frame);
        {
            auto s = blank(frame, frame);
            disc(*s, frame / 2.0f, frame / 2.0f, frame * 0.41f, wxColour(0, 0, 0), 0.5f);
            stripShadow.boxBlurFrom(s.get(), 5);
        }
        // Cell k begins at row k * frame, so the strip for type 100 is 48 by 4848 and the one for
        // type 34 is 32 by 3232.
        auto strip = blank(frame, frame * 101);
        for (int k = 0; k <= 100; ++k) {
            qvxBitmap cell(frame, frame);
            // The alpha step below judges a pixel by its colour, so nothing but what drawRotated
            // paints may be in the cell.
            cell.clear();
            cell.drawRotated(stripFace.get(), clearOverlay.get(), &stripShadow, stripAngle(k / 100.0f), 1.0f);
            // Where the face drew, it is opaque; the rest stays clear.
            for (int y = 0; y < frame; ++y)
                for (int x = 0; x < frame; ++x) {
                    uint8_t* p = cell.pixel(x, y);
                    // Alpha is all or nothing. A pixel with any channel above zero, even (0, 0,
                    // 3), becomes opaque, and pure black becomes clear, so a face colour of pure
                    // black would leave a hole.
                    p[3] = uint8_t(std::max({p[0], p[1], p[2]}) > 0 ? 255 : 0);
                }
            strip->copyRect(&cell, 0, k * frame, frame, frame, 0, 0);
        }
        save(*strip, wxString::Format("filmstrip_%d.%s", type, aeg ? "aeg" : "png"));
        save(*knobScale(frame, false), wxString::Format("filmstrip_%d_b.%s", type, aeg ? "aeg" : "png"));
        // The double-size back is a PNG for both types, even where the strip itself is .aeg.
        save(*knobScale(2 * frame, true), wxString::Format("filmstrip_%d_2x_b.png", type));
    }
}

// --- push buttons --------------------------------------------------------

using ButtonKind = CvxButtonFace;

// Draws one state of one button, with the plates at four times the size and the word at final
// size. The layers follow the order shadow, dark edge, face, sheen, lamp, and each covers part of
// the one before.
void pushButton(const ButtonKind& k, bool on)
{
    auto big = blank(4 * k.w, 4 * k.h);
    const float r = std::min(k.w, k.h) * 0.9f;
    roundedPlate(*big, 2, 6, 4 * k.w - 4, 4 * k.h - 6, r, wxColour(0, 0, 0), 0.45f);   // shadow below
    roundedPlate(*big, 2, 2, 4 * k.w - 4, 4 * k.h - 8, r, kPanelDeep, 1.0f);
    roundedPlate(*big, 6, 6, 4 * k.w - 12, 4 * k.h - 16, r * 0.8f, on ? wxColour(70, 60, 48) : wxColour(58, 60, 66), 1.0f);
    verticalSheen(*big, 6, 2 * k.h, 0.16f, 0.0f);
    const float lamp = std::min(k.w, k.h) * 0.45f;
    // Buttons lower than 18 pixels have no lamp, and their word is centred. On taller ones the
    // word moves 3 pixels left to make room. The wide halo has zero opacity when off, so only a
    // lit lamp glows.
    if (k.h >= 18) {
        disc(*big, 4 * k.w - 6 - lamp * 1.6f, 6 + lamp * 1.6f, lamp * 1.3f, on ? kAmber : kAmberDim, on ? 0.30f : 0.0f);
        disc(*big, 4 * k.w - 6 - lamp * 1.6f, 6 + lamp * 1.6f, lamp * 0.6f, on ? kAmber : kAmberDim, 1.0f);
    }
    // The lettering goes on after the reduction, so its size and place are in final pixels. A
    // button 20 high gets size 10 at y 4, which is 10 - 5 - 1.
    auto small = reduce4(*big);
    const int size = k.h >= 40 ? 11 : k.h >= 20 ? 10 : 9;
    label(*small, k.text, k.h >= 18 ? k.w / 2 - 3 : k.w / 2, k.h / 2 - size / 2 - 1, size, true, on ? kAmber : kCream,
          Align::Centre);
    save(*small, wxString::Format("pushbutton_%s_%d.png", on ? "on" : "off", k.type));
}

// The buttons with their word on them, as the MIDI map reads it too.
void pushButtons()
{
    for (const ButtonKind& k : cvxButtonFaces()) {
        pushButton(k, false);
        // An offOnly kind gets no "on" file.
        if (!k.offOnly)
            pushButton(k, true);
    }
}

// The slot header's buttons: 16-pixel squares whose faces are kept at four
// times that size, as perspective buttons reduce them when they compose.
// The face covers the whole square, so no body frame shows around it.
void perspectiveButtons()
{
    constexpr int big = 64;
    for (int type : {1, 6, 7, 95, 8, 9}) {
        for (bool on : {false, true}) {
            auto face = blank(big, big);
            roundedPlate(*face, 0, 0, big, big, 12, kPanelDeep, 1.0f);
            // A pressed face sits 2 large pixels lower, and y moves the symbol by the same amount
            // so that both sink together. The colours chosen here are repeated in the power
            // symbol.
            roundedPlate(*face, 4, on ? 6 : 4, big - 8, big - 10, 9, on ? wxColour(70, 60, 48) : wxColour(58, 60, 66),
                         1.0f);
            verticalSheen(*face, 4, 30, on ? 0.08f : 0.18f, 0.0f);
            const wxColour ink = on ? kAmber : kCream;
            const float w = 5.0f, c = big / 2.0f, y = on ? 2.0f : 0.0f;
            switch (type) {
            case 1:   // power: an open ring and its bar
                ring(*face, c, c + 2 + y, 13, 13 + w, ink, 1.0f);
                // A plate in the colour of the face cuts the gap into the top of the ring, and the
                // bar is then drawn through it. It must come after the ring and before the bar,
                // and its colours must match the face's.
                roundedPlate(*face, c - 6, 8 + y, 12, 16, 2, on ? wxColour(70, 60, 48) : wxColour(58, 60, 66), 1.0f);
                stroke(*face, c, 12 + y, c, 31 + y, w, ink, 1.0f);
                break;
            case 6:   // tweak: a screwdriver
                stroke(*face, 18, 46 + y, 34, 30 + y, 9.0f, ink, 1.0f);
                stroke(*face, 34, 30 + y, 46, 18 + y, 3.5f, ink, 1.0f);
                break;
            case 7:   // mono or stereo: two channels overlapping
                ring(*face, c - 7, c + y, 9, 9 + w * 0.8f, ink, 1.0f);
                ring(*face, c + 7, c + y, 9, 9 + w * 0.8f, ink, 1.0f);
                break;
            case 95:   // normalize: a level raised to the top line
                stroke(*face, 16, 15 + y, 48, 15 + y, w, ink, 1.0f);
                stroke(*face, c, 48 + y, c, 24 + y, w, ink, 1.0f);
                stroke(*face, c - 9, 33 + y, c, 24 + y, w, ink, 1.0f);
                stroke(*face, c + 9, 33 + y, c, 24 + y, w, ink, 1.0f);
                break;
            case 8:   // load: an arrow into the tray
            case 9: {  // save: an arrow out of it
                // Loading has its tip at 38 and its barbs at 29, so it points down; saving has its
                // tip at 13 and its barbs at 22, so it points up. The sign of head keeps the barbs
                // on the tail's side of the tip.
                const float tip = type == 8 ? 38.0f : 13.0f, tail = type == 8 ? 13.0f : 38.0f;
                const float head = type == 8 ? -9.0f : 9.0f;
                stroke(*face, c, tail + y, c, tip + y, w, ink, 1.0f);
                stroke(*face, c - 9, tip + head + y, c, tip + y, w, ink, 1.0f);
                stroke(*face, c + 9, tip + head + y, c, tip + y, w, ink, 1.0f);
                stroke(*face, 15, 42 + y, 15, 50 + y, w, ink, 1.0f);
                stroke(*face, 15, 50 + y, 49, 50 + y, w, ink, 1.0f);
                stroke(*face, 49, 50 + y, 49, 42 + y, w, ink, 1.0f);
                break;
            }
            }
            // Types 8 and 9 also exist as push buttons in the module chooser; the file name's
            // prefix keeps the two sets apart.
            save(*face, wxString::Format("perspectivebutton_%s_%d.png", on ? "on" : "off", type));
        }
    }
}

// A foot switch whose faces are kept at four times its 40-pixel size, and
// its body seen from five places along a panel, released then pressed.
void perspectiveSwitch()
{
    const int side = 40;
    for (bool on : {false, true}) {
        auto big = blank(4 * side, 4 * side);
        const float c = 2.0f * side;
        // Pressing lowers the cap by 4 large pixels, which is one final pixel and equals the drop
        // of the body in the strip below.
        metalCap(*big, c, c - (on ? 2.0f : 6.0f), 1.1f * side, kSteel);
        if (on)
            disc(*big, c, c - 2.0f, 0.35f * side, kAmber, 0.55f);
        save(*big, wxString::Format("perspectivebutton_%s_40.png", on ? "on" : "off"));
    }
    auto strip = blank(side, 10 * side);
    for (int k = 0; k < 10; ++k) {
        // Cells 0 to 4 are released and 5 to 9 pressed, with a lean of -4, -2, 0, 2 and 4 pixels
        // in both halves. Cell 7, for example, is pressed and seen straight on. The shadow takes
        // the full lean and the body half of it, which gives the impression of depth.
        const float lean = float(k % 5 - 2) * 2.0f, drop = k >= 5 ? 1.0f : 0.0f;
        auto cell = blank(side, side);
        disc(*cell, side / 2.0f + lean, side / 2.0f + 3.0f + drop, 0.47f * side, wxColour(0, 0, 0), 0.45f);
        disc(*cell, side / 2.0f + 0.5f * lean, side / 2.0f + drop, 0.44f * side, kPanelDeep, 1.0f);
        strip->copyRect(cell.get(), 0, k * side, side, side, 0, 0);
    }
    save(*strip, "filmstrip_140.png");
}

// --- displays ------------------------------------------------------------

void displays()
{
    for (bool max : {false, true}) {
        auto bar = blank(120, 10);
        roundedPlate(*bar, 0, 0, 120, 10, 3, kPanelDeep, 1.0f);
        // 24 segments, 4.9 pixels apart: the last starts at 114.7 and ends at 118.3, inside the
        // 120-pixel bar. On the full picture segments 20 to 23 are red. Both pictures share this
        // layout, so a segment lights in its place.
        for (int i = 0; i < 24; ++i)
            roundedPlate(*bar, 2 + i * 4.9f, 2, 3.6f, 6, 1, max ? (i > 19 ? wxColour(255, 90, 40) : kAmber) : kAmberDim, 1.0f);
        save(*bar, wxString::Format("progress_%s_1.png", max ? "max" : "min"));
    }
    for (bool highlight : {false, true}) {
        auto lcd = blank(160, 24);
        roundedPlate(*lcd, 0, 0, 160, 24, 4, kPanelDeep, 1.0f);
        roundedPlate(*lcd, 2, 2, 156, 20, 3, highlight ? wxColour(58, 40, 16) : wxColour(30, 24, 14), 1.0f);
        verticalSheen(*lcd, 2, 10, 0.07f, 0.0f);
        save(*lcd, wxString::Format("textdisplay_%s_1.png", highlight ? "highlight" : "background"));
    }
    // A lit display that black rows read on, under a clear glass sheen.
    auto lit = blank(160, 48);
    roundedPlate(*lit, 0, 0, 160, 48, 4, kPanelDeep, 1.0f);
    roundedPlate(*lit, 2, 2, 156, 44, 3, wxColour(196, 168, 96), 1.0f);
    save(*lit, "textdisplay_background_2.png");
    auto glass = blank(160, 48);
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 158; ++x) {
            uint8_t* p = glass->pixel(x, y);
            p[0] = p[1] = p[2] = 255;
            // The white fades out downwards: alpha is 46 in row 2 and 2 in row 19. The division
            // has to be done in float, as integers would give 0 from row 3 on.
            p[3] = uint8_t(46.0f * float(20 - y) / 18.0f);
        }
    save(*glass, "textdisplay_highlight_2.png");
    // Graph: a dark grid with cream lines, a ring marker and its icons.
    auto grid = brushedPanel(300, 150, 7);
    grid->fillRect(kPanelDeep, 6, 6, 294, 144, 0.85f);
    // The half pixel puts each line on the middle of a pixel column. Steps of 24 give 12 columns
    // from 6 to 270, and steps of 23 give 6 rows from 6 to 121; the far edges at 294 and 144 get
    // no line.
    for (int x = 6; x < 294; x += 24)
        grid->drawLine(float(x) + 0.5f, 7, float(x) + 0.5f, 143, kCream, 0.25f);
    for (int y = 6; y < 144; y += 23)
        grid->drawLine(7, float(y) + 0.5f, 293, float(y) + 0.5f, kCream, 0.25f);
    save(*grid, "graph_overlay_1.png");
    auto circle = brushedPanel(16, 16, 8);
    ring(*circle, 8, 8, 4.5f, 6.5f, kAmber, 1.0f);
    save(*circle, "graph_circle_1.jpg");
    auto highlight = brushedPanel(16, 16, 9);
    disc(*highlight, 8, 8, 6.5f, kAmber, 1.0f);
    save(*highlight, "graph_highlight_1.jpg");
    for (const char* suffix : {"", "b", "c"}) {
        auto icon = blank(20, 20);
        // Icons b and c have the dim amber plate, and only c draws its second stroke in amber.
        roundedPlate(*icon, 1, 1, 18, 18, 4, suffix[0] ? kAmberDim : kPanelDeep, 1.0f);
        stroke(*icon, 5, 14, 9, 7, 1.6f, kCream, 1.0f);
        stroke(*icon, 9, 7, 15, 11, 1.6f, suffix[0] == 'c' ? kAmber : kCream, 1.0f);
        save(*icon, wxString::Format("graph_icon_1%s.png", suffix));
    }
}

// --- rack backgrounds, boxes and plates -----------------------------------

void rackImages()
{
    for (const char* name : {"empty_above.jpg", "empty_below.jpg"}) {
        // Index 6 is the first letter after "empty_", so the two slots are brushed with different
        // numbers.
        auto empty = brushedPanel(750, 64, name[6] == 'a' ? 12 : 13);
        empty->fillRect(kPanelDeep, 0, 0, 750, 64, 0.45f);
        empty->shadeBevel({8, 8, 734, 48}, -30);
        label(*empty, "empty slot", 375, 26, 11, false, kCream, Align::Centre, 0.4f);
        save(*empty, name);
    }
    auto box = brushedPanel(400, 150, 15);
    box->fillRect(kPanelDeep, 0, 0, 400, 24, 0.5f);
    save(*box, "mb_background.jpg");
    struct Icon {
        const char* name;
        wxColour colour;
        const char* mark;
    } icons[] = {{"mb_error", wxColour(200, 50, 40), "x"}, {"mb_exclamation", kAmber, "!"}, {"mb_question", kSteel, "?"}};
    for (const Icon& i : icons) {
        auto icon = blank(48, 48);
        // The shadow is made from a disc on a canvas of its own and painted into the icon first;
        // the coloured disc of the same size then covers all but the offset edge.
        auto shape = blank(48, 48);
        disc(*shape, 22, 22, 19, wxColour(0, 0, 0), 1.0f);
        dropShadow(*icon, *shape, 2, 3, 5, 0.6f);
        disc(*icon, 22, 22, 19, i.colour, 1.0f);
        verticalSheen(*icon, 3, 22, 0.22f, 0.0f);
        label(*icon, i.mark, 22, 9, 24, true, kPanelDeep, Align::Centre);
        save(*icon, wxString(i.name) + ".png");
    }

    auto del = blank(16, 16);
    disc(*del, 8, 8, 7.5f, wxColour(150, 40, 34), 1.0f);
    stroke(*del, 5, 5, 11, 11, 2, kCream, 1.0f);
    stroke(*del, 11, 5, 5, 11, 2, kCream, 1.0f);
    save(*del, "deletemodule.png");
    auto here = blank(750, 8);
    roundedPlate(*here, 0, 1, 750, 6, 3, kAmber, 0.85f);
    save(*here, "move_here.png");
    auto noLogo = brushedPanel(160, 40, 16);
    label(*noLogo, "- - -", 80, 13, 12, true, kCream, Align::Centre, 0.5f);
    save(*noLogo, "no_logo.jpg");

    // One logo and one name-plate background per module kind.
    std::vector<MODULE_CORE_INFO> cores;
    CvxLoadModuleCores(cores);
    // The index becomes part of the number given to brushedPanel, so a kind inserted into the
    // registry changes the number of those behind it. Logos count from 100 and plates from 300,
    // which keeps the ranges apart for up to 200 kinds.
    for (size_t i = 0; i < cores.size(); ++i) {
        const MODULE_CORE_INFO& core = cores[i];
        const wxString name = qvxSkin::kindTitle(core.sname), category = qvxSkin::kindCategory(core.sname);
        const wxString logoName = wxString::FromUTF8(core.sname.c_str()) + "_logo.jpg";
        auto logo = brushedPanel(160, 40, uint32_t(100 + i));
        logo->fillRect(kPanelDeep, 3, 3, 157, 37, 0.55f);
        fittedLabel(*logo, name, 80, 6, 148, 12, 7, true, kCream, Align::Centre, false);
        label(*logo, category, 80, 22, 9, false, kAmber, Align::Centre);
        save(*logo, logoName);
        // Notes the very strings that were drawn, for the file that --lettering writes. The two
        // kinds left out below have only their logo noted here.
        qvxSkin::noteLettering(core.sname, logoName, name, category);

        // The two overdrive pedals show the overdrive faces instead; a kind
        // with a face of its own has it drawn over its plate later.
        if (core.sname == "ped_screamer" || core.sname == "ped_guvnor")
            continue;
        const wxString plateName = wxString::FromUTF8(core.sname.c_str()) + "_background.jpg";
        auto plate = brushedPanel(750, 64, uint32_t(300 + i));
        plate->fillRect(kPanelDeep, 0, 0, 120, 64, 0.35f);
        plate->fillRect(kAmber, 118, 6, 120, 58, 1.0f);
        // The category's row follows from what fittedLabel returns, 3 pixels further down, whereas
        // the logo puts it at a fixed 22.
        const int below = fittedLabel(*plate, name, 12, 8, 100, 14, 9, true, kCream);
        label(*plate, category, 12, below + 3, 9, false, kAmber);
        save(*plate, plateName);
        qvxSkin::noteLettering(core.sname, plateName, name, category);
    }
}

// --- splash, icon and tweak pictures --------------------------------------

void splashAndIcon()
{
    // The emblem keeps to the top third, which the splash leaves free of
    // text; its lines fill the rest, up to about twenty of them.
    const int w = 500, h = 420, band = qvxSplash::textAreaTop(h);
    auto splash = brushedPanel(w, h, 21);
    auto glow = blank(w, h);
    // The glow's disc has radius 46 and the cap 38, and the blurred glow is laid down before the
    // cap, so it shows only as a rim around it.
    disc(*glow, 70, 66, 46, kAmber, 0.18f);
    qvxBitmap soft(w, h);
    soft.boxBlurFrom(glow.get(), 21);
    splash->blit(&soft, 0, 0, 1.0f);
    metalCap(*splash, 70, 66, 38, wxColour(64, 66, 72));
    stroke(*splash, 70, 66, 44, 40, 5, kAmber, 1.0f);
    label(*splash, "CORVANE", 130, 14, 36, true, kCream);
    label(*splash, "TRION", 132, 60, 28, false, kAmber);
    splash->fillRect(kCream, 132, band - 22, w - 20, band - 21, 0.6f);
    save(*splash, "splash.jpg");

    auto big = blank(128, 128);
    disc(*big, 64, 64, 62, kPanelDeep, 1.0f);
    metalCap(*big, 64, 64, 46, wxColour(64, 66, 72));
    stroke(*big, 64, 64, 34, 34, 9, kAmber, 1.0f);
    // The 128-pixel drawing becomes a 32-pixel icon.
    save(*reduce4(*big), "live.ico");
}

void tweakPictures()
{
    const char* names[] = {"tweak_cabinet_box", "tweak_db", "tweak_frequency_response", "tweak_genfilter", "tweak_ir",
                           "tweak_mike_none", "tweak_nfb", "tweak_oscilloscope", "tweak_pentode", "tweak_rectifier",
                           "tweak_signalio", "tweak_thd_analysis", "tweak_tonestack", "tweak_transformer",
                           "tweak_transient", "tweak_tube_v2", "tweak_input", "tweak_output", "tweak_arrow_right",
                           "tweak_diode", "tweak_gain", "tweak_none", "tweak_nothing", "tweak_taps",
                           "tweak_speakers_1", "tweak_speakers_2"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        const wxString name = names[i];
        auto pic = brushedPanel(64, 64, uint32_t(500 + i));
        pic->fillRect(kPanelDeep, 3, 3, 61, 61, 0.5f);
        const wxColour ink = kCream;
        // The first branch with a word that occurs anywhere in the name wins. The test for "ir" is
        // the loosest: a new name such as "tweak_circuit" would get the waveform. Names that match
        // nothing fall through to lettering.
        if (name.Contains("tube") || name.Contains("pentode") || name.Contains("rectifier")) {
            ring(*pic, 32, 30, 17, 19, ink, 1.0f);
            stroke(*pic, 24, 38, 40, 38, 2, kAmber, 1.0f);
            stroke(*pic, 24, 22, 40, 22, 2, ink, 1.0f);
            stroke(*pic, 32, 49, 32, 60, 2, ink, 1.0f);
        } else if (name.Contains("transformer")) {
            for (int k = 0; k < 4; ++k) {
                ring(*pic, 22, 16 + 10.0f * k, 3.5f, 5.0f, ink, 1.0f);
                ring(*pic, 42, 16 + 10.0f * k, 3.5f, 5.0f, ink, 1.0f);
            }
            stroke(*pic, 32, 10, 32, 54, 2, kAmber, 1.0f);
        } else if (name.Contains("speaker") || name.Contains("cabinet")) {
            roundedPlate(*pic, 12, 10, 40, 44, 4, kPanelDeep, 1.0f);
            ring(*pic, 32, 32, 11, 14, ink, 1.0f);
            disc(*pic, 32, 32, 5, kAmber, 1.0f);
        } else if (name.Contains("mike")) {
            disc(*pic, 32, 22, 9, ink, 1.0f);
            stroke(*pic, 32, 31, 32, 52, 4, ink, 1.0f);
            if (name.Contains("none"))
                stroke(*pic, 14, 50, 50, 14, 3, wxColour(200, 50, 40), 1.0f);
        } else if (name.Contains("oscilloscope") || name.Contains("transient") || name.Contains("ir")) {
            float prev = 32;
            for (int x = 8; x < 56; ++x) {
                // Just under two cycles across the picture. Only "transient" contains "sient", and
                // its swing decays with a constant of 14 pixels. The first point merely sets prev,
                // as a line needs two.
                const float y = 32 - 16 * std::sin((x - 8) * 0.26f) * (name.Contains("sient") ? std::exp(-(x - 8) / 14.0f) : 1.0f);
                if (x > 8)
                    pic->drawLine(float(x - 1), prev, float(x), y, kAmber, 1.0f);
                prev = y;
            }
        } else if (name.Contains("response") || name.Contains("filter") || name.Contains("tonestack") ||
                   name.Contains("thd")) {
            float prev = 44;
            for (int x = 8; x < 56; ++x) {
                // A smooth step from y 44 up to 22, halfway (33) at x 30. The tone stack adds up
                // to 8 around x 34, which dents the curve downwards.
                const float y = 44 - 22 / (1 + std::exp(-(x - 30) / 4.0f)) + (name.Contains("tone") ? 8 * std::exp(-std::pow((x - 34) / 6.0f, 2)) : 0);
                if (x > 8)
                    pic->drawLine(float(x - 1), prev, float(x), y, kAmber, 1.0f);
                prev = y;
            }
        } else if (name.Contains("arrow") || name.Contains("input") || name.Contains("output") || name.Contains("signalio")) {
            stroke(*pic, 12, 32, 50, 32, 4, kAmber, 1.0f);
            stroke(*pic, 50, 32, 40, 22, 4, kAmber, 1.0f);
            stroke(*pic, 50, 32, 40, 42, 4, kAmber, 1.0f);
        } else if (name.Contains("diode")) {
            stroke(*pic, 10, 32, 54, 32, 2, ink, 1.0f);
            stroke(*pic, 24, 20, 24, 44, 2, ink, 1.0f);
            stroke(*pic, 24, 20, 40, 32, 2, ink, 1.0f);
            stroke(*pic, 24, 44, 40, 32, 2, ink, 1.0f);
            stroke(*pic, 40, 20, 40, 44, 3, kAmber, 1.0f);
        } else {
            // Mid(6) drops "tweak_" and Left(6) keeps the word within the picture, so "tweak_nfb"
            // reads NFB and "tweak_nothing" reads NOTHIN.
            const wxString word = name.Mid(6).Upper().Left(6);
            label(*pic, word, 32, 24, 12, true, ink, Align::Centre);
        }
        // The board's columns hold 48-pixel pictures and 36-pixel arrows, so
        // the longest preamp (15 columns) fits the 750-pixel board; the top
        // row keeps 64.
        static const wxString topRow[] = {"tweak_frequency_response", "tweak_thd_analysis", "tweak_oscilloscope",
                                          "tweak_transient", "tweak_ir", "tweak_rectifier", "tweak_transformer",
                                          "tweak_nfb", "tweak_signalio"};
        // The list holds names without their ending, so this comparison has to use name before
        // ".png" is added.
        if (std::find(std::begin(topRow), std::end(topRow), name) == std::end(topRow)) {
            wxImage smaller = pic->toImage();
            smaller.Rescale(48, 48, wxIMAGE_QUALITY_HIGH);
            // Scaled by 48/64 the arrow runs from x 9 to 37.5; cutting 6 pixels off both sides
            // leaves it whole in the 36-pixel picture, from 3 to 31.5.
            if (name == "tweak_arrow_right")
                smaller = smaller.GetSubImage(wxRect(6, 0, 36, 48));
            save(qvxBitmap(smaller), name + ".png");
        } else {
            save(*pic, name + ".png");
        }
    }
}

// Thumbnails of everything written, in a grid: the README's picture.
bool contactSheet(const wxString& path)
{
    const int cell = 72, columns = 16;
    // Pointers into g_written, valid only while nothing is added to it, so save must not be called
    // in here.
    std::vector<const Written*> shown;
    // A picture has to pass all three filters. They thin out the logos, backgrounds and tweak
    // pictures, of which there are many alike; a name that is none of these passes straight
    // through.
    for (const Written& w : g_written)
        if (!w.name.EndsWith("_logo.jpg") || w.name.StartsWith("amp_tolvik"))
            if (!w.name.EndsWith("_background.jpg") || w.name.StartsWith("amp_tolvikT") || w.name.StartsWith("chain") ||
                w.name.StartsWith("mb_") || w.name.StartsWith("utl_splitter"))
                if (!w.name.StartsWith("tweak_") || w.name.EndsWith("_1.png") || w.name.Contains("tube") ||
                    w.name.Contains("transformer") || w.name.Contains("oscillo") || w.name.Contains("diode"))
                    shown.push_back(&w);
    // Rounds up, so 33 pictures take 3 rows.
    const int rows = int((shown.size() + columns - 1) / columns);
    // A flat ground keeps the committed picture small.
    auto sheet = std::make_unique<qvxBitmap>(columns * cell, rows * cell);
    sheet->fillColour(kPanelDeep, true);
    for (size_t i = 0; i < shown.size(); ++i) {
        wxImage t = shown[i]->thumb;
        if (!t.IsOk())
            continue;
        // Of a tall film strip only the top is shown, three times its width: 48 by 4848 is cut to
        // 48 by 144. Scaled whole it would shrink to a thread.
        if (t.GetHeight() > 4 * t.GetWidth() && t.GetHeight() > cell)
            t = t.GetSubImage(wxRect(0, 0, t.GetWidth(), std::min(t.GetHeight(), t.GetWidth() * 3)));
        // Fits the picture into 66 pixels and never enlarges it, as k is at most 1.
        const double k = std::min(1.0, std::min(double(cell - 6) / t.GetWidth(), double(cell - 6) / t.GetHeight()));
        // The lower limit of 1 matters for flat pictures: 750 by 8 scales by 0.088, and its height
        // would otherwise round down to 0.
        t.Rescale(std::max(1, int(t.GetWidth() * k)), std::max(1, int(t.GetHeight() * k)), wxIMAGE_QUALITY_HIGH);
        const qvxBitmap thumb(t);
        const int x = int(i % columns) * cell + (cell - t.GetWidth()) / 2, y = int(i / columns) * cell + (cell - t.GetHeight()) / 2;
        sheet->blit(&thumb, x, y, 1.0f);
    }
    wxImage image = sheet->toImage();
    // The ground is opaque throughout, so the sheet needs no alpha channel.
    image.ClearAlpha();
    image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 9);
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

}  // namespace

// Exit codes: 2 for missing arguments, 1 when the display, the folder or any file failed, 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qvxSkinGen FOLDER [--contact-sheet FILE] [--lettering FILE]\n");
        return 2;
    }
    // The last argument 0 keeps a value the caller has already set. It has to come before
    // wxEntryStart, which opens the display.
    setenv("GDK_BACKEND", "x11", 0);
    wxApp::SetInstance(new wxApp);
    // wxWidgets is told of the program name only, so it does not try to read our own options.
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "qvxSkinGen: no display for the fonts (run under xvfb-run)\n");
        return 1;
    }
    // Without the handlers SaveFile knows none of the formats that save uses.
    wxInitAllImageHandlers();
    g_folder = wxString::FromUTF8(argv[1]);
    // With the full flag missing parent folders are made too, and a folder that already exists is
    // no error.
    if (!wxFileName::Mkdir(g_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        std::fprintf(stderr, "qvxSkinGen: cannot make %s\n", argv[1]);
        return 1;
    }
    sliders();
    knobs();
    pushButtons();
    perspectiveButtons();
    perspectiveSwitch();
    displays();
    // Must run before ampPanelSkins and moduleFaces: it writes a plain name plate for nearly every
    // kind, and their faces replace some of these under the same file name.
    rackImages();
    qvxSkin::rackSkin(&save);
    qvxSkin::ampPanelSkins(&save);
    qvxSkin::moduleFaces(&save);
    splashAndIcon();
    tweakPictures();
    qvxSkin::tweakSkin(&save);
    // The call stands on the left so that it always runs, and g_ok is read after it. Failures that
    // save notes during the call are therefore kept as well.
    g_ok = qvxSkinChooser(g_folder, &save) && g_ok;
    qvxSkinChainHeader(&save);
    qvxSkinDialogs(&save);
    qvxSkin::tubeSkin(&save);
    qvxSkin::toolPictures(&save);
    // Options are read in pairs of name and file, and only now, because both outputs describe the
    // pictures of the whole run. The writers are called inside the conditions, so a branch is
    // entered only when its file failed.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const wxString file = wxString::FromUTF8(argv[i + 1]);
        if (option == "--contact-sheet" && !contactSheet(file)) {
            std::fprintf(stderr, "qvxSkinGen: could not write the contact sheet\n");
            g_ok = false;
        } else if (option == "--lettering" && !qvxSkin::writeLettering(file)) {
            std::fprintf(stderr, "qvxSkinGen: could not write the lettering notes\n");
            g_ok = false;
        }
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return g_ok ? 0 : 1;
}
