// The image object of the interface: every skin image, composed control face
// and off-screen surface. Pixels live in a buffer of our own, 4 bytes each in
// memory order blue, green, red, alpha, straight (not premultiplied) alpha,
// rows from the top; the buffer is open for the object's whole life, so the
// drawing operations below work on bytes and never go through the toolkit.
// The toolkit sees a converted copy only when a bitmap is painted (toWxBitmap)
// or selected into a qvxMemoryDC.
//
// A bitmap is usable when its pixel store exists. Creating or loading that
// fails leaves an unusable bitmap of recorded size 0 x 0; every operation
// leaves an unusable bitmap untouched and answers false where it answers.
// GUI thread only, except the shared-bitmap table, which has its own lock.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

class wxImage;
class wxBitmap;
class wxInputStream;

// A rectangle of drawBevel and shadeBevel.
struct qvxRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

class qvxBitmap;

// One text size and weight rendered once: black glyphs, coverage in alpha.
struct qvxGlyphStrip {
    int32_t size;                       // pixel height of the text
    bool bold;                          // weight
    std::unique_ptr<qvxBitmap> strip;   // 768 x size by 3 x size pixels
    struct Glyph {
        int32_t x;       // left edge in the strip
        int32_t width;   // advance width
    } glyphs[256];       // by byte code
};

class qvxBitmap {
public:
    // Limits of a pixel store: a side above 32767 or more than 2^26 pixels is
    // refused like a failed creation.
    static constexpr int32_t kMaxSide = 32767;
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;
    // The toolkit's "any image type".
    static constexpr long kAnyType = 50;

    // 1 x 1 store, recorded size 0 x 0: serves to measure text.
    qvxBitmap();
    qvxBitmap(int width, int height);
    qvxBitmap(const wxString& fileName, long type);
    qvxBitmap(wxInputStream& stream, long type);
    explicit qvxBitmap(const wxImage& image);
    qvxBitmap(const qvxBitmap& source);
    explicit qvxBitmap(std::shared_ptr<qvxBitmap> source);
    ~qvxBitmap();
    qvxBitmap& operator=(const qvxBitmap&) = delete;

    bool isUsable() const { return m_pPixelData != nullptr; }
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    int32_t getStride() const { return m_stride; }
    // Pixel (x, y) from the top-left; callers keep (x, y) inside the recorded size.
    uint8_t* pixel(int32_t x, int32_t y) { return m_pPixelData.get() + int64_t(y) * m_stride + 4 * int64_t(x); }
    const uint8_t* pixel(int32_t x, int32_t y) const
    {
        return m_pPixelData.get() + int64_t(y) * m_stride + 4 * int64_t(x);
    }
    static int getBitsPerPixel() { return 32; }

    // Image of the recorded size with an alpha channel.
    wxImage toImage() const;
    // What the toolkit paints: the pixels with their alpha.
    wxBitmap toWxBitmap() const;
    bool copyPixelsFrom(const qvxBitmap* source);
    // Records a new size; a size beyond the store makes a new, cleared store.
    void create(int width, int height);

    // Compositing (source first; all return false for a null or unusable
    // bitmap, a failed size requirement or a non-finite opacity or weight).
    bool blit(const qvxBitmap* source, int x, int y, float opacity);
    bool blit(std::shared_ptr<qvxBitmap> source, int x, int y, float opacity);
    bool blitRect(const qvxBitmap* source, int x, int y, int width, int height, int sourceX, int sourceY,
                  float opacity);
    bool blitAdd(const qvxBitmap* source, int x, int y, float opacity);
    bool blitAdd(const qvxBitmap* source, int x, int y, int width, int height, int sourceX, int sourceY,
                 float opacity);
    bool crossFade(const qvxBitmap* a, const qvxBitmap* b, float weight, int x, int y, int width, int height,
                   int sourceX, int sourceY, float opacity);
    bool crossFade(const qvxBitmap* a, const qvxBitmap* b, float weight, int x, int y, int width, int height,
                   int aX, int aY, int bX, int bY, float opacity);
    bool copyRect(const qvxBitmap* source, int x, int y, int width, int height, int sourceX, int sourceY);
    bool copyRectChecked(const qvxBitmap* source, int x, int y, int width, int height, int sourceX, int sourceY);
    bool zoomFrom(const qvxBitmap* source);
    bool zoomFrom(std::shared_ptr<qvxBitmap> source);
    bool shrinkFrom(const qvxBitmap* source);
    bool boxBlurFrom(const qvxBitmap* source, int size);

    // Colour model: hue as a fraction of the circle (pure red is 1), the
    // saturation of HSV, and l = V / (1 + s), so that V = l (1 + s).
    static void colourToHSL(const wxColour& colour, float* h, float* s, float* l);
    static wxColour colourFromHSL(float h, float s, float l, float brightness);
    static wxColour adjustSaturation(const wxColour& colour, float delta);
    static wxColour mixColours(const wxColour& a, const wxColour& b, float t);

    void modifyHSL(float dh, float ds, float dl, float brightness);
    void scaleChannels(float red, float green, float blue, float alpha);
    bool invert();
    void fillColour(const wxColour& colour, bool opaque);
    void clear();
    void scaleAlpha(float factor);
    void setAlpha(float opacity);
    // saturation is taken and, as the controls pass 1.0, has no effect.
    void makeRelief(float saturation, float contrast);
    void applyRelief(const qvxBitmap* relief);
    wxColour getPixelColour(int x, int y, int radius) const;

    // Lines, rectangles and bevels; none but fillCornerFade changes alpha.
    void drawLine(float x0, float y0, float x1, float y1, const wxColour& colour, float intensity);
    void drawPolyline(int count, const float* points, const wxColour& colour, float intensity, int offsetX,
                      int offsetY);
    void fillRectClipped(const wxColour& colour, int x0, int y0, int x1, int y1, int clipLeft, int clipTop,
                         int clipRight, int clipBottom);
    void drawBorder(const wxColour& colour);
    void fillCornerFade(const wxColour& colour);
    void drawBevel(const qvxRect& rect, const wxColour& base, bool sunken);
    void shadeBevel(const qvxRect& rect, int amount);

    // The source (2W x 2H) turned by angle (radians, clockwise on screen) into
    // this W x H bitmap, under the overlay and over the optional shadow; both
    // must be at least this bitmap's size.
    bool drawRotated(const qvxBitmap* source, const qvxBitmap* overlay, const qvxBitmap* shadow, float angle,
                     float opacity);
    bool drawRotated(std::shared_ptr<qvxBitmap> source, std::shared_ptr<qvxBitmap> overlay,
                     std::shared_ptr<qvxBitmap> shadow, float angle, float opacity);

    // Text through glyph strips. Text is UTF-8 in memory; each character is
    // drawn as its Latin-1 code, '?' for characters beyond.
    static const qvxGlyphStrip* getGlyphStrip(int size, bool bold);
    void getTextExtent(const wxString& text, int* width, int* height) const;
    void drawText(const wxString& text, int x, int y, float opacity);
    bool blitTinted(const qvxBitmap* source, const wxColour& tint, int x, int y, int width, int height,
                    int sourceX, int sourceY, float opacity);
    void fillRect(const wxColour& colour, int x0, int y0, int x1, int y1, float opacity);
    void darknessToAlpha();

    // Shared bitmaps by file name (case-insensitive): one load, counted users.
    static qvxBitmap* getSharedBitmap(const wxString& name);
    static void releaseSharedBitmap(qvxBitmap* bitmap);

    wxColour m_textColour;   // colour of drawText; black by default
    int32_t m_textSize;      // pixel height of text, key of the glyph strip; 11
    bool m_textBold;         // bold text; false

private:
    friend class qvxMemoryDC;

    bool makeStore(int width, int height);
    void resetText();
    void fromImage(const wxImage& image);

    int32_t m_width = 0;    // recorded size; 0 x 0 when creation failed
    int32_t m_height = 0;
    int32_t m_storeWidth = 0;    // size of the pixel store (1 x 1 for the default object)
    int32_t m_storeHeight = 0;
    int32_t m_stride = 0;        // bytes from one row to the next
    std::unique_ptr<uint8_t[]> m_pPixelData;   // the open pixel store; null: unusable
};

// Channel bytes: truncate toward zero, then clamp to 0..255 (NaN gives 0).
inline uint8_t qvxToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(v));
}
inline uint8_t qvxToByte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(v));
}

// Alpha of a straight-alpha blend, 1 - (1 - s)(1 - d) in bytes, computed so
// that an exact whole result stays whole: a transparent source must not wear
// the destination's alpha down by truncation.
inline uint8_t qvxOverAlpha(int s, int d)
{
    return qvxToByte(float(255 * (s + d) - s * d) / 255.0f);
}
