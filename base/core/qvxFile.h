// The small file layer under every file the system reads or writes.
#pragma once

#include <wx/file.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A file of bytes opened by name (UTF-8 path). Writing, seeking, length and
// closing are those of wxFile. A folder never opens as a file.
class qvxFile : public wxFile {
public:
    enum Mode : int32_t {
        modeRead = 0,              // read only; must exist (also any value not listed)
        modeWrite = 1,             // write only; created when missing, emptied when present
        modeReadWrite = 2,         // read and write; must exist
        modeAppend = 3,            // append; created when missing
        modeWriteNew = 4,          // write only, created new; fails when the file exists
        modeWriteThenReadWrite = 5 // as modeWrite, then reopened for reading and writing
    };

    // The object exists also when opening failed: test IsOpened().
    qvxFile(const std::string& path, int32_t mode);
    virtual ~qvxFile();

    // Up to n bytes at the current position; the count read, 0 on an error.
    int32_t read(void* buffer, int32_t n);
    // The whole file from its start, allocated with new[] (the caller frees it
    // with delete[]); size = its length. Null and size 0 when fewer bytes than
    // the file's length could be read or the file is larger than 2 GiB.
    // An empty file gives a buffer of 0 bytes.
    uint8_t* readAll(int32_t& size);
};

// Fixed text fields of our byte formats: UTF-32 big-endian code units, ended
// by at least one zero unit, the remaining bytes zero. A field of size bytes
// holds at most (size - 4) / 4 characters.
void qvxStringToFixedBuffer(const std::string& text, void* field, int32_t size);
// Reads the units up to the first zero unit, never past size bytes (a field
// from a damaged file may hold no zero unit). A null field gives empty text.
std::string qvxStringFromFixedBuffer(const void* field, int32_t size);

// Replaces the file at path with data: written to a temporary file in the
// same folder, flushed to disk and renamed over the old file, so a failed
// write leaves the previous content intact. A symbolic link is followed; an
// existing file keeps its permissions. False when any step failed.
bool qvxWriteFileReplacing(const std::string& path, const void* data, size_t size);
