// Fonts and glyph-strip text on a real X server: the face, the strips'
// metrics against the toolkit's own measurement, and drawing.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"

#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "tests/support/qvxTestSupport.h"

#include <wx/settings.h>

using namespace qvxBitmapTest;

namespace {
// The initialiser runs before main, so the environment is registered in time for its SetUp to
// start wxWidgets ahead of the first test. GoogleTest owns the object and deletes it, so g_session
// must not be deleted here.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);
}

TEST(FontBunch, FaceFallbackAndCache)
{
    // An empty face name takes both face and weight from the system GUI font; an unknown name,
    // further down, falls back to the same face.
    qvxFontBunch fallback(wxString{});
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    EXPECT_EQ(fallback.getFaceName(), gui.GetFaceName());
    EXPECT_EQ(fallback.getWeight(), gui.GetWeight());
    // The face fontconfig gives for it is DejaVu Sans, so metrics are stable.
    const std::string match = qvxTest::run("fc-match -f '%{family[0]}' '" +
                                           std::string(fallback.getFaceName().utf8_str()) + "'");
    EXPECT_EQ(match, "DejaVu Sans");
    EXPECT_EQ(qvxFontBunch("No Such Face 42").getFaceName(), gui.GetFaceName());
    EXPECT_EQ(qvxFontBunch("dejavu sans").getFaceName(), "dejavu sans");   // caller's letter case kept

    qvxFontBunch set("DejaVu Sans");
    wxFont* normal = set.getFont(12, false);
    ASSERT_NE(normal, nullptr);
    // Pointers are compared, not font properties: a second request for the same size and weight
    // must return the very same object, and bold must have one of its own.
    EXPECT_EQ(set.getFont(12, false), normal);
    EXPECT_NE(set.getFont(12, true), normal);
    EXPECT_EQ(set.getFont(12, true)->GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(normal->GetFaceName(), "DejaVu Sans");
    // Sizes 1 to 127 give a font and those outside give null, so callers must check before
    // dereferencing.
    EXPECT_EQ(set.getFont(0, false), nullptr);   // no font of 0 pixels
    EXPECT_NE(set.getFont(1, false), nullptr);
    EXPECT_NE(set.getFont(127, true), nullptr);
    EXPECT_EQ(set.getFont(128, false), nullptr);
    EXPECT_EQ(set.getFont(-1, true), nullptr);
}

TEST(GlyphText, ExtentIsTheSumOfGlyphWidths)
{
    // A default-constructed bitmap is enough for measuring, and its text height is 11, which is
    // why the strip of size 11 is the one compared below.
    const qvxBitmap measuring;
    int width = -1, height = -1;
    measuring.getTextExtent("Gain 7", &width, &height);
    EXPECT_EQ(height, 11);
    const qvxGlyphStrip* strip = qvxBitmap::getGlyphStrip(11, false);
    ASSERT_NE(strip, nullptr);
    int sum = 0;
    for (char c : std::string("Gain 7"))
        sum += strip->glyphs[static_cast<unsigned char>(c)].width;
    EXPECT_EQ(width, sum);
    EXPECT_GT(width, 20);

    // Each glyph's width is the toolkit's own measurement of that character.
    qvxFontBunch fonts{wxString{}};
    qvxBitmap scratch(4, 4);
    qvxMemoryDC dc(&scratch);
    dc.SetFont(*fonts.getFont(11, false));
    // 0xE9 is a Latin-1 letter outside ASCII, so the upper half of the glyph table is checked as
    // well.
    for (int c : {int('G'), int('a'), int(' '), int('7'), 0xE9}) {
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(wxString(1, wxUniChar(c)), &w, &h);
        EXPECT_EQ(strip->glyphs[c].width, w) << c;
    }
    // Neighbouring glyphs sit two pixels apart in the strip.
    EXPECT_EQ(strip->glyphs['b'].x, strip->glyphs['a'].x + strip->glyphs['a'].width + 2);

    // Characters beyond Latin-1 measure as '?'; Latin-1 letters as themselves.
    int euro = 0, question = 0, eAcute = 0;
    // These bytes are the euro sign in UTF-8, U+20AC, which lies beyond the 256 characters of
    // Latin-1. The null height shows that a caller may ask for the width alone.
    measuring.getTextExtent(wxString::FromUTF8("\xE2\x82\xAC"), &euro, nullptr);
    measuring.getTextExtent("?", &question, nullptr);
    measuring.getTextExtent(wxString::FromUTF8("\xC3\xA9"), &eAcute, nullptr);
    EXPECT_EQ(euro, question);
    EXPECT_EQ(eAcute, strip->glyphs[0xE9].width);
    // The width still holds the earlier sum, so reading 0 proves that an empty string writes its
    // result.
    measuring.getTextExtent("", &width, nullptr);
    EXPECT_EQ(width, 0);

    EXPECT_EQ(qvxBitmap::getGlyphStrip(11, false), strip);   // built once
    // Asking for the bold strip adds another record, and the next line shows that pointers handed
    // out earlier stay valid after that.
    EXPECT_NE(qvxBitmap::getGlyphStrip(11, true), strip);
    EXPECT_EQ(qvxBitmap::getGlyphStrip(11, false), strip);   // records never move
}

TEST(GlyphText, DrawingBlendsTintedCoverage)
{
    qvxBitmap b(60, 16);
    fill(b, {255, 255, 255, 40});
    b.m_textColour = wxColour(200, 0, 0);
    b.drawText("HH", 2, 2, 1.0f);
    int inked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 60; ++x)
            if (px(b, x, y)[0] < 128) {
                ++inked;
                // Red only moves between the background's 255 and the ink's 200, so it stays high
                // while blue drops.
                EXPECT_GT(px(b, x, y)[2], 150);   // red ink
                EXPECT_GT(px(b, x, y)[3], 40);    // coverage joined the alpha
            }
    EXPECT_GT(inked, 10);

    // Opacity 0: colours stay, alpha still takes the coverage.
    qvxBitmap ghost(30, 16);
    fill(ghost, {9, 9, 9, 0});
    ghost.drawText("H", 0, 0, 0.0f);
    int covered = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(px(ghost, x, y)[0], 9);
            // The bitmap starts with alpha 0, so anything above that came from glyph coverage.
            covered += px(ghost, x, y)[3] > 0;
        }
    EXPECT_GT(covered, 5);

    // Cut at both sides without touching anything outside.
    qvxBitmap narrow(6, 12);
    fill(narrow, {255, 255, 255, 255});
    // The first call starts left of the bitmap and runs past its right edge; the second starts
    // above it. Together with the bitmap of no size, these calls only have to return.
    narrow.drawText("WWWW", -5, 0, 1.0f);
    narrow.drawText("WWWW", 3, -4, 1.0f);
    qvxBitmap broken(0, 0);
    broken.drawText("W", 0, 0, 1.0f);
}

TEST(GlyphText, AbsurdSizesMeasureButNeverDraw)
{
    qvxBitmap b(20, 20);
    fill(b, {255, 255, 255, 255});
    const qvxBitmap kept(b);
    // Each size lies outside the 1 to 127 for which a font exists, on either side of the range.
    for (int size : {0, 128, -3, 1000000}) {
        b.m_textSize = size;
        int w = -1;
        b.getTextExtent("abc", &w, nullptr);
        EXPECT_GE(w, 0) << size;
        b.drawText("abc", 0, 0, 1.0f);
        // The record itself is never null, even for these sizes; it is the bitmap inside it that
        // is unusable, so drawing has nothing to copy while measuring still gives a width of at
        // least 0.
        EXPECT_FALSE(qvxBitmap::getGlyphStrip(size, false)->strip->isUsable());
    }
    // One comparison after the loop covers all four sizes, since a pixel changed by any of them
    // would remain.
    EXPECT_TRUE(samePixels(b, kept));
}

TEST(MemoryDC, ToolkitDrawingKeepsAlpha)
{
    qvxBitmap b(10, 10);
    fill(b, {255, 255, 255, 77});
    {
        // The inner scope destroys the DC before the pixels are read back.
        qvxMemoryDC dc(&b);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        // The rectangle covers columns and rows 2 to 5, so (3, 3) is painted and (8, 8) is not;
        // both must still have alpha 77.
        dc.DrawRectangle(2, 2, 4, 4);
    }
    EXPECT_EQ(px(b, 3, 3), (Px{0, 0, 0, 77}));
    EXPECT_EQ(px(b, 8, 8), (Px{255, 255, 255, 77}));
}
