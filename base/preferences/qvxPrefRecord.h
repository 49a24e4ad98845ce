// One record of the preference store: a block of bytes whose layout is the
// same in memory and in "preferences.dat". Integers are 32-bit little-endian;
// the text fields are fixed UTF-32BE fields (qvxStringToFixedBuffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/qvxFile.h"
#include "base/core/qvxRecordIO.h"

// The layout, for the offsets; records are kept as bytes, never as this type.
#pragma pack(push, 1)
struct qvxPrefRecordLayout {
    int32_t size;              // bytes of the whole record
    uint8_t key[256];          // at most 63 characters
    uint8_t label[256];        // at most 63 characters
    uint8_t description[1024]; // at most 255 characters
    int32_t defaultValue;      // stored and written back, never consulted
    int32_t type;              // QVX_PREF_TYPE_INT, QVX_PREF_TYPE_STRING or kept unknown
    int32_t recordClass;       // QVX_PREF_CLASS_MEMORY: never written, dropped at load
    uint8_t unit[128];         // at most 31 characters
    union {
        struct {
            int32_t value;
            int32_t min;
            int32_t max;
        } integer;
        uint8_t text[2048];    // at most 511 characters
    } value;
};
#pragma pack(pop)

inline constexpr int32_t QVX_PREF_INT_RECORD_SIZE = 1692;
inline constexpr int32_t QVX_PREF_STRING_RECORD_SIZE = 3728;
inline constexpr int32_t QVX_PREF_TYPE_INT = 1;
inline constexpr int32_t QVX_PREF_TYPE_STRING = 7;
inline constexpr int32_t QVX_PREF_CLASS_DISK = 1;     // what the program creates
inline constexpr int32_t QVX_PREF_CLASS_MEMORY = 6;

static_assert(offsetof(qvxPrefRecordLayout, size) == 0);
static_assert(offsetof(qvxPrefRecordLayout, key) == 4);
static_assert(offsetof(qvxPrefRecordLayout, label) == 260);
static_assert(offsetof(qvxPrefRecordLayout, description) == 516);
static_assert(offsetof(qvxPrefRecordLayout, defaultValue) == 1540);
static_assert(offsetof(qvxPrefRecordLayout, type) == 1544);
static_assert(offsetof(qvxPrefRecordLayout, recordClass) == 1548);
static_assert(offsetof(qvxPrefRecordLayout, unit) == 1552);
static_assert(offsetof(qvxPrefRecordLayout, value.integer.value) == 1680);
static_assert(offsetof(qvxPrefRecordLayout, value.integer.min) == 1684);
static_assert(offsetof(qvxPrefRecordLayout, value.integer.max) == 1688);
static_assert(offsetof(qvxPrefRecordLayout, value.text) == 1680);
static_assert(offsetof(qvxPrefRecordLayout, value.integer) + sizeof(int32_t[3]) == QVX_PREF_INT_RECORD_SIZE);
static_assert(sizeof(qvxPrefRecordLayout) == QVX_PREF_STRING_RECORD_SIZE);

class qvxPrefRecord {
public:
    // A zero-filled record of size bytes (at least an integer record's).
    explicit qvxPrefRecord(int32_t size) : m_bytes(size_t(size < QVX_PREF_INT_RECORD_SIZE ? QVX_PREF_INT_RECORD_SIZE : size))
    {
        putInt(offsetof(qvxPrefRecordLayout, size), int32_t(m_bytes.size()));
    }

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    int32_t size() const { return int32_t(m_bytes.size()); }

    std::string key() const { return text(offsetof(qvxPrefRecordLayout, key), 256); }
    int32_t type() const { return getInt(offsetof(qvxPrefRecordLayout, type)); }
    int32_t recordClass() const { return getInt(offsetof(qvxPrefRecordLayout, recordClass)); }
    int32_t value() const { return getInt(offsetof(qvxPrefRecordLayout, value.integer.value)); }
    int32_t min() const { return getInt(offsetof(qvxPrefRecordLayout, value.integer.min)); }
    int32_t max() const { return getInt(offsetof(qvxPrefRecordLayout, value.integer.max)); }
    // Only for records of at least a string record's size.
    std::string stringValue() const { return text(offsetof(qvxPrefRecordLayout, value.text), 2048); }

    void setKey(const std::string& s) { setText(offsetof(qvxPrefRecordLayout, key), 256, s); }
    void setLabel(const std::string& s) { setText(offsetof(qvxPrefRecordLayout, label), 256, s); }
    void setDescription(const std::string& s) { setText(offsetof(qvxPrefRecordLayout, description), 1024, s); }
    void setUnit(const std::string& s) { setText(offsetof(qvxPrefRecordLayout, unit), 128, s); }
    void setDefault(int32_t v) { putInt(offsetof(qvxPrefRecordLayout, defaultValue), v); }
    void setType(int32_t v) { putInt(offsetof(qvxPrefRecordLayout, type), v); }
    void setClass(int32_t v) { putInt(offsetof(qvxPrefRecordLayout, recordClass), v); }
    void setValue(int32_t v) { putInt(offsetof(qvxPrefRecordLayout, value.integer.value), v); }
    void setMin(int32_t v) { putInt(offsetof(qvxPrefRecordLayout, value.integer.min), v); }
    void setMax(int32_t v) { putInt(offsetof(qvxPrefRecordLayout, value.integer.max), v); }
    void setStringValue(const std::string& s) { setText(offsetof(qvxPrefRecordLayout, value.text), 2048, s); }

private:
    int32_t getInt(size_t at) const { return qvxGetLEInt32(m_bytes.data() + at); }
    void putInt(size_t at, int32_t v) { qvxPutLEInt32(m_bytes.data() + at, v); }
    std::string text(size_t at, int32_t bytes) const { return qvxStringFromFixedBuffer(m_bytes.data() + at, bytes); }
    void setText(size_t at, int32_t bytes, const std::string& s) { qvxStringToFixedBuffer(s, m_bytes.data() + at, bytes); }

    std::vector<uint8_t> m_bytes;   // the record as stored; its size word first
};
