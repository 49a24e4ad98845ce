/*
 * Converts between a rack's settings and modules and one flat block of bytes, keeping no state
 * between calls. The reader accepts the header first, then moves a single position through the map
 * entries and module entries, testing each size against the bytes left before it advances; module
 * data is not copied, so the caller's buffer must outlive the result. The writer adds up the
 * total, allocates once and fills the block in the same order. Neither of them filters the
 * parameter map: a caller that knows the rack's module and parameter counts does that as a
 * separate step.
 */
#include "storage/programs/qvxProgramChunk.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/core/qvxRecordIO.h"

namespace {

// Word offsets of the header.
constexpr int32_t WORD_BLOB_TYPE = 1;
// The writer sets this word and WORD_ONE_AGAIN to 1; the reader checks neither.
constexpr int32_t WORD_ONE = 2;
constexpr int32_t WORD_INPUT_LEVEL = 3;
constexpr int32_t WORD_OUTPUT_LEVEL = 4;
constexpr int32_t WORD_MONO = 5;
constexpr int32_t WORD_ONE_AGAIN = 14;
constexpr int32_t WORD_MAP_ENTRIES = 18;

// Does no bounds check, so the length must already be known to cover the header: word 18 starts at
// byte 72 and ends it at 76.
const uint8_t* word(const uint8_t* data, int32_t w)
{
    return data + 4 * w;
}

// Formats must use %lld, as both values are passed as long long; one with a single placeholder
// ignores b. Text past 159 characters is cut.
std::string describe(const char* format, long long a, long long b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

bool qvxIsProgramChunkHeader(const uint8_t* data, int32_t length)
{
    if (!data || length < QVX_CHUNK_HEADER_SIZE)
        return false;
    const int32_t type = qvxGetLEInt32(word(data, WORD_BLOB_TYPE));
    return type == QVX_BLOB_SHORT || type == QVX_BLOB_LONG;
}

bool qvxReadProgramChunk(const uint8_t* data, int32_t length, qvxProgramChunk& chunk, std::string& why)
{
    chunk = qvxProgramChunk();
    if (!qvxIsProgramChunkHeader(data, length)) {
        why = "not a program chunk";
        return false;
    }
    chunk.blobType = qvxGetLEInt32(word(data, WORD_BLOB_TYPE));
    chunk.inputLevelDb = qvxGetLEFloat(word(data, WORD_INPUT_LEVEL));
    chunk.outputLevelDb = qvxGetLEFloat(word(data, WORD_OUTPUT_LEVEL));
    // Any other value, even a nonzero one, reads as off.
    chunk.mono = qvxGetLEInt32(word(data, WORD_MONO)) == QVX_SWITCH_ON;

    // All arithmetic on positions in 64 bits: no size read here can overflow it.
    const int64_t end = length;
    const int64_t entries = qvxGetLEInt32(word(data, WORD_MAP_ENTRIES));
    // Divides the space left instead of multiplying the count. In a 100-byte chunk (100 - 76) / 16
    // gives 1, so a count of 2 is refused; with a count of 1, the 8 bytes left over fail below as
    // a cut-off module entry.
    if (entries < 0 || entries > (end - QVX_CHUNK_HEADER_SIZE) / QVX_CHUNK_MAP_ENTRY_SIZE) {
        why = describe("its parameter map of %lld entries does not fit its %lld bytes", entries, end);
        return false;
    }
    int64_t p = QVX_CHUNK_HEADER_SIZE;
    for (int64_t i = 0; i < entries; ++i, p += QVX_CHUNK_MAP_ENTRY_SIZE) {
        const uint8_t* e = data + p;
        chunk.map.push_back(qvxMidiMapEntry{
            qvxGetLEInt32(e + QVX_CHUNK_MAP_MODULE), qvxGetLEInt32(e + QVX_CHUNK_MAP_PARAMETER),
            qvxGetLEInt32(e + QVX_CHUNK_MAP_KIND), qvxGetLEInt32(e + QVX_CHUNK_MAP_DATA1)});
    }

    // Counts from 1 for the messages, and refuses entry 129 before reading it. A chunk that ends
    // right after its map is valid and has no modules.
    for (int64_t k = 1; p < end; ++k) {
        if (k > QVX_CHUNK_MAX_MODULES) {
            why = describe("it holds more than the %lld modules a program may hold", QVX_CHUNK_MAX_MODULES);
            return false;
        }
        if (end - p < QVX_CHUNK_MODULE_HEAD_SIZE) {
            why = describe("module entry %lld is cut off after %lld bytes", k, end - p);
            return false;
        }
        const uint8_t* head = data + p;
        // The search stays inside the 32-byte field, so a name without a NUL cannot run on into
        // the sizes.
        const void* nul = std::memchr(head, 0, QVX_CHUNK_NAME_SIZE);
        if (!nul) {
            why = describe("the kind name of module entry %lld has no end", k);
            return false;
        }
        qvxChunkModule module;
        module.name.assign(reinterpret_cast<const char*>(head), static_cast<const uint8_t*>(nul) - head);
        module.plainSize = qvxGetLEInt32(head + QVX_CHUNK_PLAIN_SIZE);
        module.storedSize = qvxGetLEInt32(head + QVX_CHUNK_STORED_SIZE);
        p += QVX_CHUNK_MODULE_HEAD_SIZE;
        // Must come before the test against the end: a negative stored size would pass that test
        // and move p backwards.
        if (module.plainSize < 0 || module.storedSize < 0) {
            why = describe("module entry %lld has a negative size", k);
            return false;
        }
        if (module.storedSize > end - p) {
            why = describe("module entry %lld runs %lld bytes past the end", k, module.storedSize - (end - p));
            return false;
        }
        // With a stored size of 0 in the last entry this points just past the buffer, so
        // storedSize must be looked at before data is read.
        module.data = data + p;
        p += module.storedSize;
        chunk.modules.push_back(std::move(module));
    }
    return true;
}

int32_t qvxDropUnusableMapEntries(qvxParamMap& map, int32_t modules, int32_t ids)
{
    modules = std::max(modules, int32_t(0));
    ids = std::max(ids, int32_t(0));
    // Row 0 is the engine, row m + 1 the module at position m.
    std::vector<bool> named(size_t(modules + 1) * size_t(ids), false);
    const size_t before = map.size();
    map.remove_if([&](const qvxMidiMapEntry& e) {
        // Keeps the index below inside the table; with no ids the table is empty and every entry
        // goes here.
        if (e.module >= modules || e.parameter < 0 || e.parameter >= ids)
            return true;
        const size_t row = e.module < 0 ? 0 : size_t(e.module) + 1;
        const size_t at = row * size_t(ids) + size_t(e.parameter);
        if (named[at])
            return true;
        named[at] = true;
        return false;
    });
    return int32_t(before - map.size());
}

uint8_t* qvxWriteProgramChunk(const char* magic, float inputLevelDb, float outputLevelDb, bool mono,
                              const qvxParamMap& map, const std::vector<qvxChunkModuleBlob>& modules,
                              int32_t& length)
{
    const std::vector<qvxMidiMapEntry> entries(map.begin(), map.end());
    return qvxWriteProgramChunk(magic, inputLevelDb, outputLevelDb, mono, entries, modules, length);
}

uint8_t* qvxWriteProgramChunk(const char* magic, float inputLevelDb, float outputLevelDb, bool mono,
                              const std::vector<qvxMidiMapEntry>& map,
                              const std::vector<qvxChunkModuleBlob>& modules, int32_t& length)
{
    // Set first, so each null return leaves a length of 0.
    length = 0;
    // Summed in 64 bits so that the limit test sees the true total. Two map entries and one module
    // with a 100-byte blob give 76 + 32 + 40 + 100 = 248.
    int64_t total = QVX_CHUNK_HEADER_SIZE + int64_t(map.size()) * QVX_CHUNK_MAP_ENTRY_SIZE;
    for (const qvxChunkModuleBlob& m : modules)
        total += QVX_CHUNK_MODULE_HEAD_SIZE + (m.blob && m.size > 0 ? m.size : 0);
    if (total > INT32_MAX)
        return nullptr;
    uint8_t* chunk = new (std::nothrow) uint8_t[size_t(total)];
    if (!chunk)
        return nullptr;
    // Reserved words and the name bytes after each NUL are zero.
    std::memset(chunk, 0, size_t(total));
    for (int32_t i = 0; i < 4 && magic && magic[i]; ++i)
        chunk[i] = uint8_t(magic[i]);
    qvxPutLEInt32(chunk + 4 * WORD_BLOB_TYPE, QVX_BLOB_SHORT);
    qvxPutLEInt32(chunk + 4 * WORD_ONE, 1);
    qvxPutLEFloat(chunk + 4 * WORD_INPUT_LEVEL, inputLevelDb);
    qvxPutLEFloat(chunk + 4 * WORD_OUTPUT_LEVEL, outputLevelDb);
    qvxPutLEInt32(chunk + 4 * WORD_MONO, mono ? QVX_SWITCH_ON : 0);
    qvxPutLEInt32(chunk + 4 * WORD_ONE_AGAIN, 1);
    qvxPutLEInt32(chunk + 4 * WORD_MAP_ENTRIES, int32_t(map.size()));
    uint8_t* d = chunk + QVX_CHUNK_HEADER_SIZE;
    for (const qvxMidiMapEntry& e : map) {
        qvxPutLEInt32(d + QVX_CHUNK_MAP_MODULE, e.module);
        qvxPutLEInt32(d + QVX_CHUNK_MAP_PARAMETER, e.parameter);
        qvxPutLEInt32(d + QVX_CHUNK_MAP_KIND, e.kind);
        qvxPutLEInt32(d + QVX_CHUNK_MAP_DATA1, e.data1);
        d += QVX_CHUNK_MAP_ENTRY_SIZE;
    }
    for (const qvxChunkModuleBlob& m : modules) {
        // Must follow the same rule as the sum above, or the writes would run past the block.
        const int32_t size = m.blob && m.size > 0 ? m.size : 0;
        // At most 31 bytes are copied, so the last byte of the field keeps its zero and the reader
        // finds an end.
        std::memcpy(d, m.name.data(), std::min(m.name.size(), size_t(QVX_CHUNK_NAME_SIZE - 1)));
        // The blob is stored as it is, so both sizes are equal.
        qvxPutLEInt32(d + QVX_CHUNK_PLAIN_SIZE, size);
        qvxPutLEInt32(d + QVX_CHUNK_STORED_SIZE, size);
        if (size > 0)
            std::memcpy(d + QVX_CHUNK_MODULE_HEAD_SIZE, m.blob, size_t(size));
        d += QVX_CHUNK_MODULE_HEAD_SIZE + size;
    }
    length = int32_t(total);
    return chunk;
}
