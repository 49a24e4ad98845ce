#pragma once
// Little-endian access to stored records (state records, program chunks, bank
// files, preset blobs). Records are either plain structs of 32-bit fields whose
// size is pinned with QVX_RECORD_SIZE and copied whole, or serialised field by
// field with qvxRecordReader / qvxRecordWriter. Header-only.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "records are copied whole; that needs a little-endian host");

// Pins a stored record's size and makes sure it can be copied byte for byte.
#define QVX_RECORD_SIZE(Type, bytes)                                                   \
    static_assert(sizeof(Type) == (bytes) && std::is_trivially_copyable_v<Type> &&     \
                      std::is_standard_layout_v<Type>,                                 \
                  #Type " is a stored record of " #bytes " bytes")

// A switch word of a stored record holds 2006 for on and 0 for off; any other
// value counts as off, so a zeroed or damaged word never switches anything on.
inline constexpr int32_t QVX_SWITCH_ON = 2006;

inline constexpr bool qvxSwitchIsOn(int32_t word)
{
    return word == QVX_SWITCH_ON;
}

// Preset blob types, the first word of a module's stored state: 8-byte header
// (programs, module parameter files) and 44-byte header.
inline constexpr int32_t QVX_BLOB_SHORT = 10;
inline constexpr int32_t QVX_BLOB_LONG = 11;

inline uint16_t qvxGetLE16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t qvxGetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t qvxGetLE64(const uint8_t* p)
{
    return uint64_t(qvxGetLE32(p)) | (uint64_t(qvxGetLE32(p + 4)) << 32);
}

inline void qvxPutLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void qvxPutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline void qvxPutLE64(uint8_t* p, uint64_t v)
{
    qvxPutLE32(p, uint32_t(v));
    qvxPutLE32(p + 4, uint32_t(v >> 32));
}

inline void qvxPutLEInt32(uint8_t* p, int32_t v)
{
    qvxPutLE32(p, uint32_t(v));
}

inline int32_t qvxGetLEInt32(const uint8_t* p)
{
    return int32_t(qvxGetLE32(p));
}

inline void qvxPutLEFloat(uint8_t* p, float v)
{
    qvxPutLE32(p, std::bit_cast<uint32_t>(v));
}

inline float qvxGetLEFloat(const uint8_t* p)
{
    return std::bit_cast<float>(qvxGetLE32(p));
}

// Reads fields in order from a byte range. A read past the end reads 0, reads
// nothing and leaves ok() false for good, so a caller checks once at the end
// before it uses anything it read.
class qvxRecordReader
{
public:
    qvxRecordReader(const void* data, size_t size)
        : m_pData(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    bool ok() const { return m_ok; }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }

    uint8_t u8() { const uint8_t* p = take(1); return p ? p[0] : 0; }
    uint16_t u16() { const uint8_t* p = take(2); return p ? qvxGetLE16(p) : 0; }
    uint32_t u32() { const uint8_t* p = take(4); return p ? qvxGetLE32(p) : 0; }
    uint64_t u64() { const uint8_t* p = take(8); return p ? qvxGetLE64(p) : 0; }
    int32_t i32() { return int32_t(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }

    bool bytes(void* out, size_t n)
    {
        const uint8_t* p = take(n);
        if (p && n)
            std::memcpy(out, p, n);
        return p != nullptr;
    }
    bool skip(size_t n) { return take(n) != nullptr; }

    // A whole record; `out` is left untouched when too few bytes remain.
    template <typename R>
    bool record(R& out)
    {
        static_assert(std::is_trivially_copyable_v<R>);
        return bytes(&out, sizeof(R));
    }

private:
    const uint8_t* take(size_t n)
    {
        if (!m_ok || n > m_size - m_pos) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t* p = m_pData + m_pos;
        m_pos += n;
        return p;
    }

    const uint8_t* m_pData; // not owned
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Appends fields little-endian to a byte vector.
class qvxRecordWriter
{
public:
    explicit qvxRecordWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v) { qvxPutLE16(grow(2), v); }
    void u32(uint32_t v) { qvxPutLE32(grow(4), v); }
    void u64(uint64_t v) { qvxPutLE64(grow(8), v); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
    void bytes(const void* p, size_t n)
    {
        if (n)
            std::memcpy(grow(n), p, n);
    }

    template <typename R>
    void record(const R& r)
    {
        static_assert(std::is_trivially_copyable_v<R>);
        bytes(&r, sizeof(R));
    }

private:
    uint8_t* grow(size_t n)
    {
        m_out.resize(m_out.size() + n);
        return m_out.data() + m_out.size() - n;
    }

    std::vector<uint8_t>& m_out; // not owned
};
