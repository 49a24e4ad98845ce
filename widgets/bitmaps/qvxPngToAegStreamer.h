// Skin images in the ".aeg" form: a PNG data stream whose signature letters
// (bytes 1 to 3) hold "AEG" and whose pixels are stored through a fixed,
// keyless per-pixel transform. The stream gives the PNG decoder its
// signature back on every read that starts at the file's beginning; the
// bitmap's file constructor then undoes the pixel transform.
#pragma once

#include "base/core/qvxFile.h"

#include <wx/stream.h>

#include <memory>

class qvxBitmap;

class qvxPngToAegStreamer : public wxInputStream {
public:
    explicit qvxPngToAegStreamer(const wxString& fileName);
    ~qvxPngToAegStreamer() override;
    qvxPngToAegStreamer(const qvxPngToAegStreamer&) = delete;
    qvxPngToAegStreamer& operator=(const qvxPngToAegStreamer&) = delete;

    wxFileOffset GetLength() const override;
    bool IsOk() const override;
    bool IsSeekable() const override { return true; }
    // No error recorded and the file open.
    bool isFileOk() const;

protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override;

private:
    std::unique_ptr<qvxFile> m_pFile;   // the open file, read-only; never a FIFO or a device
};

// Whether the PNG data stream from the stream's position on holds together:
// after the 8-byte signature, chunks (length, type, data, CRC) follow one
// another up to IEND, none longer than PNG allows nor running past the end of
// the data. The decoder takes each length from the file and reads past the
// end without noticing (the toolkit's read callback ignores short reads), so
// one damaged length makes millions of empty reads; such a stream is refused
// before decoding. Seeks back to where it started; false for a stream whose
// length is unknown.
bool qvxPngChunksHoldTogether(wxInputStream& stream);

// The transform read pixels go through, and its inverse, which a writer of
// ".aeg" images applies. Each depends on the pixel's own four bytes only.
void qvxAegReadTransform(qvxBitmap& bitmap);
void qvxAegWriteTransform(qvxBitmap& bitmap);

// Writes the bitmap as an ".aeg" file: false when it is unusable or the file
// cannot be written (a previous file of that name is then left as it was).
bool qvxWriteAeg(const qvxBitmap& bitmap, const wxString& fileName);
