/*
 * Reads and writes ".aeg" images, which are PNG files with three signature bytes replaced and the
 * colours mixed. The stream restores the signature as the file is read, so a PNG decoder accepts
 * it; the decoded pixels then still need qvxAegReadTransform. qvxWriteAeg goes the other way: it
 * mixes a copy, encodes it as PNG and changes the signature last. The chunk walk checks a stream's
 * structure without decoding and puts the position back for the reader that follows.
 */
#include "widgets/bitmaps/qvxPngToAegStreamer.h"

#include "widgets/bitmaps/qvxBitmap.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstring>

qvxPngToAegStreamer::qvxPngToAegStreamer(const wxString& fileName)
    : m_pFile(std::make_unique<qvxFile>(fileName.utf8_string(), qvxFile::modeRead))
{
    if (!m_pFile->IsOpened())
        m_lasterror = wxSTREAM_READ_ERROR;
}

qvxPngToAegStreamer::~qvxPngToAegStreamer() = default;

wxFileOffset qvxPngToAegStreamer::GetLength() const
{
    return m_pFile->IsOpened() ? m_pFile->Length() : wxInvalidOffset;
}

bool qvxPngToAegStreamer::IsOk() const
{
    return wxInputStream::IsOk() && m_pFile->IsOpened();
}

// End of file also counts as an error here, so this turns false once a read has met the end.
bool qvxPngToAegStreamer::isFileOk() const
{
    return m_lasterror == wxSTREAM_NO_ERROR && m_pFile->IsOpened();
}

size_t qvxPngToAegStreamer::OnSysRead(void* buffer, size_t size)
{
    if (!m_pFile->IsOpened()) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    // Taken before the read moves the position; seeking back to 0 and reading again therefore
    // restores the signature again.
    const wxFileOffset start = m_pFile->Tell();
    const ssize_t got = m_pFile->Read(buffer, size);
    if (got == 0) {
        m_lasterror = wxSTREAM_EOF;
        return 0;
    }
    if (got == wxInvalidOffset || got < 0) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    m_lasterror = wxSTREAM_NO_ERROR;
    if (start == 0) {
        // Bytes 1 to 3 of a PNG signature. On a file that is already plain PNG this changes
        // nothing.
        static const unsigned char png[3] = {0x50, 0x4E, 0x47};
        unsigned char* bytes = static_cast<unsigned char*>(buffer);
        for (size_t i = 1; i < 4 && i < size_t(got); ++i)
            bytes[i] = png[i - 1];
    }
    return size_t(got);
}

wxFileOffset qvxPngToAegStreamer::OnSysSeek(wxFileOffset pos, wxSeekMode mode)
{
    return m_pFile->IsOpened() ? m_pFile->Seek(pos, mode) : wxInvalidOffset;
}

wxFileOffset qvxPngToAegStreamer::OnSysTell() const
{
    return m_pFile->IsOpened() ? m_pFile->Tell() : wxInvalidOffset;
}

// Steps from chunk to chunk by the stored lengths until IEND. The signature's content and the
// checksums are not examined, and bytes after IEND are accepted.
bool qvxPngChunksHoldTogether(wxInputStream& stream)
{
    const wxFileOffset start = stream.TellI();
    const wxFileOffset length = stream.GetLength();
    if (start == wxInvalidOffset || length == wxInvalidOffset || length < start)
        return false;
    const uint64_t end = uint64_t(length - start);
    uint64_t at = 8;   // the signature
    bool complete = false;
    // Every chunk takes at least 12 bytes, so the walk ends within end / 12 steps.
    while (at + 12 <= end) {
        unsigned char header[8];
        if (stream.SeekI(start + wxFileOffset(at)) == wxInvalidOffset || stream.Read(header, 8).LastRead() != 8)
            break;
        const uint32_t size =
            uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum. The first, with 13
        // data bytes, moves the walk from 8 to 33; one reaching past the end means a cut file.
        if (size > 0x7fffffffu || at + 12 + size > end)
            break;
        at += 12 + uint64_t(size);
        if (std::memcmp(header + 4, "IEND", 4) == 0) {
            complete = true;
            break;
        }
    }
    // A short read leaves an error state behind, so it is cleared before seeking back. A stream
    // that can't return to its start is reported as false.
    stream.Reset();
    return stream.SeekI(start) == start && complete;
}

// Colour bytes are stored relative to their neighbour and mixed with the
// alpha byte, so an ".aeg" file shown by an ordinary viewer looks scrambled;
// alpha is kept, since the PNG encoder may drop colour where it is 0.
void qvxAegReadTransform(qvxBitmap& bitmap)
{
    if (!bitmap.isUsable())
        return;
    for (int y = 0; y < bitmap.getHeight(); ++y) {
        uint8_t* p = bitmap.pixel(0, y);
        for (int x = 0; x < bitmap.getWidth(); ++x, p += 4) {
            const uint8_t a = p[3];
            // The order matters: green needs the restored red, and blue the restored green.
            // Differences wrap at 256, so a stored sum of 44 with green 100 gives blue 200.
            const uint8_t r = uint8_t(p[2] ^ a ^ 0x6C);
            const uint8_t g = uint8_t(p[1] - r);
            const uint8_t b = uint8_t(p[0] ^ 0x95) - g;
            p[0] = uint8_t(b);
            p[1] = g;
            p[2] = r;
        }
    }
}

// Exact inverse of qvxAegReadTransform, to be applied once. Red 10, green 20, blue 30 with alpha
// 255 are stored as 153, 30 and 167, and read back unchanged.
void qvxAegWriteTransform(qvxBitmap& bitmap)
{
    if (!bitmap.isUsable())
        return;
    for (int y = 0; y < bitmap.getHeight(); ++y) {
        uint8_t* p = bitmap.pixel(0, y);
        for (int x = 0; x < bitmap.getWidth(); ++x, p += 4) {
            const uint8_t a = p[3], r = p[2], g = p[1], b = p[0];
            p[0] = uint8_t(uint8_t(b + g) ^ 0x95);
            p[1] = uint8_t(g + r);
            p[2] = uint8_t(r ^ a ^ 0x6C);
        }
    }
}

bool qvxWriteAeg(const qvxBitmap& bitmap, const wxString& fileName)
{
    if (!bitmap.isUsable() || bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0)
        return false;
    // The transform works in place, so it gets a copy and the caller's pixels stay as they were.
    qvxBitmap stored(bitmap);
    qvxAegWriteTransform(stored);
    wxLogNull quiet;
    wxMemoryOutputStream out;
    if (!stored.toImage().SaveFile(out, wxBITMAP_TYPE_PNG))
        return false;
    std::string bytes(size_t(out.GetSize()), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    if (bytes.size() < 8)
        return false;
    std::memcpy(&bytes[1], "AEG", 3);
    // Written beside and renamed over, so a failed write keeps the old file.
    const wxString temporary = fileName + ".tmp";
    {
        // The inner block closes the file before it is renamed.
        wxFile file;
        if (!file.Create(temporary, true) || file.Write(bytes.data(), bytes.size()) != bytes.size()) {
            file.Close();
            wxRemoveFile(temporary);
            return false;
        }
    }
    return wxRenameFile(temporary, fileName, true);
}
