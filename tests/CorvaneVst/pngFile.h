// A PNG file of 8-bit RGB rows, written with no library: the image data in
// stored (uncompressed) deflate blocks, which every PNG reader takes. The
// test host stays free of toolkits and of development packages.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace x11host {

namespace pngDetail {

inline uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
inline void chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data)
{
    put32(out, uint32_t(data.size()));
    const size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(&out[from], out.size() - from));
}

// A zlib stream of stored blocks (at most 65,535 bytes each) and its Adler-32.
inline std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);   // the last block says so
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);
    return z;
}

}  // namespace pngDetail

// rgb: height rows of width pixels, three bytes each.
inline bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    using namespace pngDetail;
    if (width <= 0 || height <= 0 || rgb.size() != size_t(3) * size_t(width) * size_t(height))
        return false;
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, deflate, no filter, not interlaced
    chunk(out, "IHDR", header);
    // Each row after its filter byte, 0 (none).
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(3) * size_t(width) + 1));
    for (int row = 0; row < height; ++row) {
        raw.push_back(0);
        const auto first = rgb.begin() + long(size_t(3) * size_t(width) * size_t(row));
        raw.insert(raw.end(), first, first + 3 * width);
    }
    chunk(out, "IDAT", storedZlib(raw));
    chunk(out, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace x11host
