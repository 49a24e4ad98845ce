/*
 * Turns image files, streams, toolkit images and other bitmaps into the pixel store, and converts
 * that store back for painting. The loading constructors check the data, let the toolkit decode it
 * into a wxImage and hand that to fromImage, which repacks it into a store allocated by makeStore.
 * Failures are logged or silent but not returned from a constructor, so callers have to ask
 * isUsable afterwards. The recorded size can be smaller than the store, which is why rows are
 * reached through pixel() and the stride.
 */
#include "widgets/bitmaps/qvxBitmap.h"

#include "widgets/bitmaps/qvxPngToAegStreamer.h"
#include "base/core/qvxFile.h"
#include "base/message/qvxLog.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include <cstring>

namespace {

// PNG's signature (bytes 1 to 3 are what an ".aeg" file alters). Looked at
// and given back, so the stream reads from where it was.
bool startsAsPng(wxInputStream& stream)
{
    unsigned char head[8] = {};
    const size_t got = stream.Read(head, sizeof head).LastRead();
    // A stream shorter than 8 bytes is at its end after this read; the state has to be cleared or
    // later reads would fail. Only the bytes actually got are pushed back.
    stream.Reset();
    stream.Ungetch(head, got);
    return got == sizeof head && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// What the toolkit's decoder may be given: anything but a PNG data stream
// whose chunk list does not hold together (see qvxPngChunksHoldTogether).
bool decodable(wxInputStream& stream)
{
    // The chunk walk runs only for data with a PNG signature; other formats go straight to the
    // decoder.
    return stream.IsOk() && (!startsAsPng(stream) || qvxPngChunksHoldTogether(stream));
}

}  // namespace

qvxBitmap::qvxBitmap()
{
    QVX_SCOPE("qvxBitmap::qvxBitmap");
    resetText();
    makeStore(1, 1);
    // The 1 x 1 store stays, so the object is usable although its recorded size is 0 x 0.
    m_width = m_height = 0;
}

qvxBitmap::qvxBitmap(int width, int height)
{
    resetText();
    if (!makeStore(width, height))
        QVX_LOG(QVX_LOG_ERROR, "Could not create bitmap with size %d x %d", width, height);
}

qvxBitmap::qvxBitmap(const wxString& fileName, long type)
{
    resetText();
    const int dot = fileName.Find('.', true);
    // The last dot counts. A name without one is compared whole, so a file called just "aeg" takes
    // the first branch.
    const wxString extension = dot == wxNOT_FOUND ? fileName : fileName.Mid(dot + 1);
    wxLogNull quiet;   // a bad file is our message, not a toolkit dialog
    bool loaded = false;
    if (extension.CmpNoCase("aeg") == 0) {
        qvxPngToAegStreamer stream(fileName);
        wxImage image;
        if (stream.IsOk() && qvxPngChunksHoldTogether(stream) && image.LoadFile(stream, wxBITMAP_TYPE_PNG))
            fromImage(image);
        // Both tests are needed: decoding can succeed while makeStore refuses the size.
        loaded = image.IsOk() && isUsable();
        if (loaded)
            qvxAegReadTransform(*this);
    } else {
        // Opened as our other stored files are: a FIFO or a device put at
        // a skin image would otherwise hold the start before any window.
        qvxFile file(fileName.utf8_string(), qvxFile::modeRead);
        wxFileInputStream stream(file);
        wxImage image;
        if (decodable(stream) && image.LoadFile(stream, wxBitmapType(type)))
            fromImage(image);
        loaded = image.IsOk() && isUsable();
    }
    const wxScopedCharBuffer name = fileName.utf8_str();
    if (loaded)
        QVX_LOG(QVX_LOG_VERBOSE, "Image %s: %d x %d pixels. Loaded ok.", name.data(), m_width, m_height);
    else
        QVX_LOG(QVX_LOG_VERBOSE, "Image %s:  Failed loading.", name.data());
}

qvxBitmap::qvxBitmap(wxInputStream& stream, long type)
{
    resetText();
    wxLogNull quiet;
    wxImage image;
    if (decodable(stream) && image.LoadFile(stream, wxBitmapType(type)))
        fromImage(image);
    if (image.IsOk() && isUsable())
        QVX_LOG(QVX_LOG_VERBOSE, "Image stream: %d x %d pixels. Loaded ok.", m_width, m_height);
    else
        QVX_LOG(QVX_LOG_VERBOSE, "Image stream:  Failed loading.");
}

qvxBitmap::qvxBitmap(const wxImage& image)
{
    QVX_SCOPE("qvxBitmap::qvxBitmap");
    resetText();
    fromImage(image);
}

qvxBitmap::qvxBitmap(const qvxBitmap& source)
{
    resetText();
    // A source of recorded size 0 x 0, such as a default-constructed one, gives an unusable copy.
    // The new store has the source's recorded size, not its store size, and the text settings stay
    // at their defaults.
    if (source.isUsable() && source.m_width > 0 && source.m_height > 0 && makeStore(source.m_width, source.m_height))
        copyPixelsFrom(&source);
}

qvxBitmap::qvxBitmap(std::shared_ptr<qvxBitmap> source)
{
    resetText();
    if (source && source->isUsable() && source->m_width > 0 && source->m_height > 0 &&
        makeStore(source->m_width, source->m_height))
        copyPixelsFrom(source.get());
}

qvxBitmap::~qvxBitmap() = default;

void qvxBitmap::resetText()
{
    m_textColour = wxColour(0, 0, 0);
    m_textSize = 11;
    m_textBold = false;
}

bool qvxBitmap::makeStore(int width, int height)
{
    // The old store goes first, so every failure below leaves the bitmap unusable with all sizes
    // 0.
    m_pPixelData.reset();
    m_width = m_height = m_storeWidth = m_storeHeight = m_stride = 0;
    // The product is taken in 64 bits. Both limits matter: 32767 x 32767 passes the side test but
    // its 1073676289 pixels exceed 67108864.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels)
        return false;
    // The trailing () zeroes the buffer, so a new store is fully transparent black; nothrow turns
    // lack of memory into the null tested next.
    m_pPixelData.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4]());
    if (!m_pPixelData)
        return false;
    m_width = m_storeWidth = width;
    m_height = m_storeHeight = height;
    m_stride = 4 * width;
    return true;
}

void qvxBitmap::create(int width, int height)
{
    QVX_SCOPE("qvxBitmap::create");
    // A size that fits keeps the store, its stride and its old pixels. With a 100 x 50 store,
    // create(60, 20) leaves the stride at 400, and a later create(100, 50) shows the earlier
    // contents again.
    if (isUsable() && width >= 0 && height >= 0 && width <= m_storeWidth && height <= m_storeHeight) {
        m_width = width;
        m_height = height;
        return;
    }
    if (!makeStore(width, height))
        QVX_LOG(QVX_LOG_ERROR, "Could not create bitmap with size %d x %d", width, height);
}

void qvxBitmap::fromImage(const wxImage& image)
{
    m_pPixelData.reset();
    m_width = m_height = 0;
    if (!image.IsOk())
        return;
    if (!makeStore(image.GetWidth(), image.GetHeight())) {
        QVX_LOG(QVX_LOG_ERROR, "Could not create bitmap with size %d x %d", image.GetWidth(), image.GetHeight());
        return;
    }
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    // The mask colour counts only when there is no alpha channel; matching pixels become
    // transparent but keep their colour bytes.
    const bool mask = !alpha && image.HasMask();
    const unsigned char mr = mask ? image.GetMaskRed() : 0, mg = mask ? image.GetMaskGreen() : 0,
                        mb = mask ? image.GetMaskBlue() : 0;
    for (int y = 0; y < m_height; ++y) {
        uint8_t* p = pixel(0, y);
        for (int x = 0; x < m_width; ++x, p += 4, rgb += 3) {
            p[2] = rgb[0];
            p[1] = rgb[1];
            p[0] = rgb[2];
            if (alpha)
                p[3] = *alpha++;
            else if (mask && rgb[0] == mr && rgb[1] == mg && rgb[2] == mb)
                p[3] = 0;
            else
                p[3] = 255;
        }
    }
}

wxImage qvxBitmap::toImage() const
{
    if (!isUsable() || m_width <= 0 || m_height <= 0)
        return wxImage();
    // false skips clearing the image, as the loop writes every colour and alpha byte.
    wxImage image(m_width, m_height, false);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* p = pixel(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            *rgb++ = p[2];
            *rgb++ = p[1];
            *rgb++ = p[0];
            *alpha++ = p[3];
        }
    }
    return image;
}

wxBitmap qvxBitmap::toWxBitmap() const
{
    const wxImage image = toImage();
    return image.IsOk() ? wxBitmap(image, 32) : wxBitmap();
}

bool qvxBitmap::copyPixelsFrom(const qvxBitmap* source)
{
    if (!source || !source->isUsable() || !isUsable() || source->m_width != m_width || source->m_height != m_height)
        return false;
    // Copied row by row because equal recorded sizes do not mean equal strides: either side may
    // have been shrunk by create.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(pixel(0, y), source->pixel(0, y), size_t(m_width) * 4);
    return true;
}
