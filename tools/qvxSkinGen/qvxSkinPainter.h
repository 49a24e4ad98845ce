// The house look of our skins, drawn with the graphics base: dark brushed
// panels, cream scales and lettering, amber accents, bevels, sheen and soft
// shadows. Shapes that the base has no primitive for (discs, rings, rounded
// plates) are drawn here by coverage, then composed with the base's blits.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

#include <memory>
#include <string>

namespace qvxSkin {

using Bitmap = std::unique_ptr<qvxBitmap>;

// The palette.
extern const wxColour kPanel;       // brushed dark grey
extern const wxColour kPanelDeep;   // recesses and shadows
extern const wxColour kCream;       // scales and lettering
extern const wxColour kAmber;       // accents, lit lamps
extern const wxColour kAmberDim;    // unlit lamps
extern const wxColour kSteel;       // knob caps, metal

Bitmap blank(int w, int h);
// A brushed metal panel: horizontal grain, a sheen from the top, a darker rim.
Bitmap brushedPanel(int w, int h, uint32_t seed);
// A shape's alpha blurred and laid under, offset to the lower right.
void dropShadow(qvxBitmap& target, const qvxBitmap& shape, int dx, int dy, int blur, float strength);

// Coverage-drawn shapes, blended source-over (straight alpha).
void disc(qvxBitmap& b, float cx, float cy, float r, const wxColour& c, float alpha);
void ring(qvxBitmap& b, float cx, float cy, float r0, float r1, const wxColour& c, float alpha);
void roundedPlate(qvxBitmap& b, float x, float y, float w, float h, float radius, const wxColour& c, float alpha);
// A metal cap: conic sheen around the centre, darker rim.
void metalCap(qvxBitmap& b, float cx, float cy, float r, const wxColour& base);
// A thick line from (x0, y0) to (x1, y1) with round ends.
void stroke(qvxBitmap& b, float x0, float y0, float x1, float y1, float width, const wxColour& c, float alpha);
// A vertical gradient laid over [y0, y1).
void verticalSheen(qvxBitmap& b, int y0, int y1, float top, float bottom);

// Text in DejaVu through the glyph strips: left, centred or right of x.
enum class Align { Left, Centre, Right };
void label(qvxBitmap& b, const wxString& text, int x, int y, int size, bool bold, const wxColour& c,
           Align align = Align::Left, float opacity = 1.0f);
// Text kept inside width from its measured extent: at size or smaller, down
// to smallest, on one line or, when two are allowed, broken at the blank
// that balances the two. Gives the row below the text.
int fittedLabel(qvxBitmap& b, const wxString& text, int x, int y, int width, int size, int smallest, bool bold,
                const wxColour& c, Align align = Align::Left, bool twoLines = true);

// A picture drawn at 4 x the size and reduced with two box halvings.
Bitmap reduce4(const qvxBitmap& big);

}  // namespace qvxSkin
