// The program chunk: a whole rack as one block of bytes, little-endian.
//
//   header, 76 bytes = 19 words:
//     [0] magic (4 characters)   [1] blob type of the module entries (10 or 11)
//     [2] 1                      [3] input level, dB (float)   [4] output level, dB (float)
//     [5] mono: 2006 when on     [6..13] reserved   [14] 1   [15..17] reserved
//     [18] N, the parameter-map entries that follow
//   N parameter-map entries of 16 bytes: module, parameter id, MIDI kind, data 1
//   module entries to the end, in chain order, each:
//     kind name (32 bytes, NUL-terminated), plain blob size, stored size S,
//     then S bytes of the module's preset blob
//
// The reader takes nothing on trust: every count and size is checked against
// the bytes present before anything is used, so a chunk is either taken
// apart whole or refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/programs/qvxMidiMapEntry.h"

constexpr int32_t QVX_CHUNK_HEADER_SIZE = 76;
constexpr int32_t QVX_CHUNK_MAP_ENTRY_SIZE = 16;
constexpr int32_t QVX_CHUNK_MODULE_HEAD_SIZE = 40;
constexpr int32_t QVX_CHUNK_NAME_SIZE = 32;
// Modules a program may hold. Far more than any rack a player builds, and
// what bounds the memory one chunk from a host or a bank can make the engine
// take: every module prepares its own lines and tables.
constexpr int32_t QVX_CHUNK_MAX_MODULES = 128;
// Byte offsets in a parameter-map entry.
constexpr int32_t QVX_CHUNK_MAP_MODULE = 0;
constexpr int32_t QVX_CHUNK_MAP_PARAMETER = 4;
constexpr int32_t QVX_CHUNK_MAP_KIND = 8;
constexpr int32_t QVX_CHUNK_MAP_DATA1 = 12;
// Byte offsets of the two sizes in a module entry's head, behind the name.
constexpr int32_t QVX_CHUNK_PLAIN_SIZE = QVX_CHUNK_NAME_SIZE;
constexpr int32_t QVX_CHUNK_STORED_SIZE = QVX_CHUNK_NAME_SIZE + 4;
static_assert(QVX_CHUNK_STORED_SIZE + 4 == QVX_CHUNK_MODULE_HEAD_SIZE,
              "a module entry's head is its name and two sizes");

// One module entry of a chunk that was read; data points into the chunk.
struct qvxChunkModule {
    std::string name;               // kind name
    int32_t plainSize = 0;          // the blob's size for the chunk's blob type, as written
    int32_t storedSize = 0;         // bytes at data
    const uint8_t* data = nullptr;  // the stored preset blob, inside the chunk
};

// A chunk taken apart.
struct qvxProgramChunk {
    int32_t blobType = 0;            // QVX_BLOB_SHORT or QVX_BLOB_LONG
    float inputLevelDb = 0.0f;       // as stored, not sanitised
    float outputLevelDb = 0.0f;
    bool mono = false;               // word [5] was 2006
    qvxParamMap map;                 // in chunk order
    std::vector<qvxChunkModule> modules;   // in chain order
};

// Whether the chunk's header is one of ours: long enough for the 76-byte
// header and of blob type 10 or 11. The magic is the engine's to judge.
bool qvxIsProgramChunkHeader(const uint8_t* data, int32_t length);

// Takes a chunk apart. False, with the reason, when it is not a chunk
// header, when its parameter map or a module entry (head or data) runs past
// its end or leaves a fragment, when a size is negative, when a kind name
// has no end inside its field, or when it holds more than
// QVX_CHUNK_MAX_MODULES modules; chunk is then unspecified.
bool qvxReadProgramChunk(const uint8_t* data, int32_t length, qvxProgramChunk& chunk, std::string& why);

// Drops from a parameter map what a rack of `modules` modules cannot use:
// entries naming a module at or past its last, entries whose parameter id
// lies outside 0..ids-1, and every entry for a module and id that an
// earlier entry already names (every negative position is the engine).
// One pass; the entries kept stay in their order. Answers how many went.
int32_t qvxDropUnusableMapEntries(qvxParamMap& map, int32_t modules, int32_t ids);

// One module to write: its kind name (cut to 31 bytes) and its blob.
struct qvxChunkModuleBlob {
    std::string name;
    const uint8_t* blob = nullptr;   // not owned
    int32_t size = 0;
};

// A chunk of blob type 10 allocated with new[] (the caller frees it with
// delete[]), its length in length; null when it would not fit 2 GiB.
uint8_t* qvxWriteProgramChunk(const char* magic, float inputLevelDb, float outputLevelDb, bool mono,
                              const qvxParamMap& map, const std::vector<qvxChunkModuleBlob>& modules,
                              int32_t& length);
// The same from the map's entries in a row: what a caller copies its map
// into while it holds a lock, in one allocation.
uint8_t* qvxWriteProgramChunk(const char* magic, float inputLevelDb, float outputLevelDb, bool mono,
                              const std::vector<qvxMidiMapEntry>& map,
                              const std::vector<qvxChunkModuleBlob>& modules, int32_t& length);
