// Bank files and exported program files: their byte layouts, a reader that
// walks a bank file record by record without trusting any size in it, and
// the names of exported programs.
//
// A bank file is a 1032-byte header followed by up to 128 program records,
// each a 520-byte head and its data (one program chunk, opaque here). An
// exported program file is one record whose index field holds the format
// number 1. All integers little-endian; names are 512-byte UTF-32BE fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/qvxFile.h"
#include "base/core/qvxRecordIO.h"

constexpr int32_t QVX_BANK_VERSION = 2;
constexpr int32_t QVX_BANK_NAME_SIZE = 512;
constexpr int32_t QVX_BANK_MAX_PROGRAMS = 128;   // records a reader takes; indices 0..127
constexpr int32_t QVX_BANK_MAX_ID = 255;         // bank ids 0..255
constexpr int32_t QVX_PROGRAM_FILE_FORMAT = 1;
constexpr const char* QVX_BANK_EXTENSION = "bank";
constexpr const char* QVX_EMPTY_BANK_NAME = "Empty bank";

// The bank file's header.
struct qvxBankHeader {
    int32_t version;                     // 2; nothing else is read
    int32_t bankId;                      // id the bank was made or imported under; not read back
    uint8_t name[QVX_BANK_NAME_SIZE];    // bank name, UTF-32BE
    uint8_t reserved[QVX_BANK_NAME_SIZE];   // zero in a new bank, carried by every rewrite
};
QVX_RECORD_SIZE(qvxBankHeader, 1032);

// The head of a program record, and of an exported program file (whose
// index field is the format number).
struct qvxBankPresetHead {
    int32_t index;                       // 0..127, unique in the bank
    uint8_t name[QVX_BANK_NAME_SIZE];    // program name, UTF-32BE
    int32_t size;                        // data bytes that follow
};
QVX_RECORD_SIZE(qvxBankPresetHead, 520);

// One program of a bank in memory: its head and its data.
struct qvxBankPreset {
    qvxBankPresetHead head;
    std::vector<uint8_t> data;   // head.size bytes
};
using qvxBankPresetList = std::vector<qvxBankPreset>;

// A header of a new bank: version 2, the id, the name, reserved bytes zero.
qvxBankHeader qvxMakeBankHeader(int32_t bankId, const std::string& name);

// The byte image of a bank file: header, then every record in list order.
std::vector<uint8_t> qvxBankImage(const qvxBankHeader& header, const qvxBankPresetList* records);

// Reads a bank file front to back. Every size is checked against the bytes
// left in the file before anything is allocated or skipped.
class qvxBankFileReader {
public:
    explicit qvxBankFileReader(const std::string& path);

    bool isOpen() { return m_file.IsOpened(); }
    // The header, zero-filled first; false when short or not version 2.
    bool readHeader(qvxBankHeader& header);
    // The next record head, zero-filled first; false at the end (fewer than
    // 520 bytes left).
    bool nextHead(qvxBankPresetHead& head);
    // The data of the record whose head was read last, or past it. False
    // when its size is negative or runs past the end of the file: the bank
    // is damaged from this record on.
    bool readData(std::vector<uint8_t>& data);
    bool skipData();

private:
    // Bytes left after the read position; 0 when unknown.
    int64_t remaining();

    qvxFile m_file;
    int64_t m_length = 0;         // file length when opened
    int32_t m_pendingSize = 0;    // data size of the record head read last
};

// The reasons an exported program file is refused, and their messages.
enum class qvxProgramFileStatus {
    ok,
    cannotOpen,     // silent
    shortHead,      // silent
    wrongVersion,   // "Wrong file format version."
    corrupt,        // "File is corrupt."
};
// Reads an exported program file: the head and n data bytes, n > 0 and no
// more than the file holds.
qvxProgramFileStatus qvxReadProgramFile(const std::string& path, qvxBankPresetHead& head, std::vector<uint8_t>& data);

// A program name made fit for a file name in the folder the user chose:
// '/', '\', control characters and runs of dots become '_', and the result
// is cut (at a character boundary) so that the file name stays within what
// the file system takes.
std::string qvxSafeFileNamePart(const std::string& name, size_t maxBytes);

// Whether the file path lies directly in folder (both as given, '/' or '\'
// separated).
bool qvxPathIsInFolder(const std::string& path, const std::string& folder);

// Whether anything exists at path (a file of any kind, valid or not).
bool qvxPathExists(const std::string& path);
