/*
 * Draws the file selector's three list icons and its two navigation buttons, on canvases four
 * times the final size that are reduced just before saving. The icons come first, then an off and
 * an on picture of both buttons, which share their plates and arrow and differ by the bar of the
 * root button. Nothing is kept between calls, and results leave only through save.
 */
#include "tools/qvxSkinGen/qvxSkinDialogs.h"

#include "tools/qvxSkinGen/qvxSkinPainter.h"

#include <utility>

using namespace qvxSkin;

namespace {

// A folder: a tab and a body, drawn at 4 x.
Bitmap folderIcon()
{
    auto big = blank(64, 64);
    roundedPlate(*big, 6, 10, 24, 12, 4, kAmberDim, 1.0f);
    // The body overlaps the tab by 6 rows (16 to 22), which hides the tab's rounded lower corners.
    roundedPlate(*big, 4, 16, 56, 40, 6, kAmber, 1.0f);
    verticalSheen(*big, 16, 56, 0.25f, 0.0f);
    return reduce4(*big);
}

// A sheet with a folded corner and lines; lit for a match of the typed name.
Bitmap fileIcon(bool matching)
{
    auto big = blank(64, 64);
    const wxColour sheet = matching ? kAmber : kCream;
    roundedPlate(*big, 12, 4, 40, 56, 4, sheet, 1.0f);
    roundedPlate(*big, 38, 4, 14, 14, 2, kPanelDeep, 0.6f);
    for (int line = 0; line < 4; ++line)
        stroke(*big, 18, 26.0f + line * 8, 46, 26.0f + line * 8, 3, kPanelDeep, 0.8f);
    return reduce4(*big);
}

}  // namespace

void qvxSkinDialogs(void (*save)(const qvxBitmap& image, const wxString& name))
{
    save(*folderIcon(), "generic_folder.png");
    save(*fileIcon(false), "generic_file.png");
    save(*fileIcon(true), "filtered_file.png");
    for (const bool on : {false, true})
        for (const auto& [type, toRoot] : {std::pair{300, false}, std::pair{301, true}}) {
            // The canvas is 112 by 88, so the shaft stands at x 56 and ends at y 66.
            const int w = 28, h = 22;
            auto big = blank(4 * w, 4 * h);
            roundedPlate(*big, 2, 6, 4 * w - 4, 4 * h - 6, 16, wxColour(0, 0, 0), 0.45f);
            roundedPlate(*big, 2, 2, 4 * w - 4, 4 * h - 8, 16, kPanelDeep, 1.0f);
            roundedPlate(*big, 6, 6, 4 * w - 12, 4 * h - 16, 12, on ? wxColour(70, 60, 48) : wxColour(58, 60, 66), 1.0f);
            verticalSheen(*big, 6, 2 * h, 0.16f, 0.0f);
            const wxColour ink = on ? kAmber : kCream;
            const float cx = 2.0f * w, top = toRoot ? 32.0f : 20.0f, bottom = 4.0f * h - 22;
            stroke(*big, cx, top, cx, bottom, 7, ink, 1.0f);
            stroke(*big, cx, top, cx - 16, top + 16, 7, ink, 1.0f);
            stroke(*big, cx, top, cx + 16, top + 16, 7, ink, 1.0f);
            // The root arrow starts at y 32 instead of 20 to leave room for this bar, which covers
            // about y 14.5 to 21.5.
            if (toRoot)
                stroke(*big, cx - 22, 18, cx + 22, 18, 7, ink, 1.0f);
            save(*reduce4(*big), wxString::Format("pushbutton_%s_%d.png", on ? "on" : "off", type));
        }
}
