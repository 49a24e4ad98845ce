/*
 * Builds little-endian WAVE files in memory: fmt and int16Samples make bare payloads, chunk puts a
 * header in front of each, and riff joins the chunks under the outer header. Chunk order and
 * content are not checked, so malformed files can be built too. The put and le helpers index
 * without bounds checks, so the bytes must already exist.
 */
#pragma once
// Hand-made RIFF/WAVE bytes for reader tests and fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace qvxTestRiff
{
using Bytes = std::vector<uint8_t>;

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes operator+(Bytes a, const Bytes& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline void put16(Bytes& b, size_t at, uint32_t v)
{
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v)
{
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
// The result is signed: bytes FF FF read as -1, not 65535.
inline int le16(const Bytes& b, size_t at) { return int16_t(b[at] | (b[at + 1] << 8)); }
inline uint32_t le32(const Bytes& b, size_t at)
{
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
inline uint64_t le64(const Bytes& b, size_t at) { return le32(b, at) | (uint64_t(le32(b, at + 4)) << 32); }

// One RIFF chunk: id, size, payload and a pad byte after an odd payload.
inline Bytes chunk(const std::string& id, const Bytes& payload)
{
  Bytes b = text(id.substr(0, 4));
  b.resize(8);
  // The size leaves out the pad byte: "abc" gives 3, though the chunk takes 12 bytes.
  put32(b, 4, static_cast<uint32_t>(payload.size()));
  b = b + payload;
  if (payload.size() % 2)
    b.push_back(0);
  return b;
}

inline Bytes riff(const std::vector<Bytes>& chunks)
{
  Bytes body = text("WAVE");
  for (const Bytes& c : chunks)
    body = body + c;
  Bytes b = text("RIFF") + Bytes(4, 0) + body;
  put32(b, 4, static_cast<uint32_t>(body.size()));
  return b;
}

inline Bytes fmt(int tag, int channels, uint32_t rate, int bits)
{
  Bytes b(16, 0);
  put16(b, 0, tag);
  put16(b, 2, channels);
  put32(b, 4, rate);
  // Bits round up to whole bytes: 12 bits take 2 bytes, 20 bits take 3.
  put32(b, 8, rate * channels * ((bits + 7) / 8));
  put16(b, 12, channels * ((bits + 7) / 8));
  put16(b, 14, bits);
  return b;
}

inline Bytes int16Samples(const std::vector<int16_t>& v)
{
  Bytes b(v.size() * 2);
  for (size_t i = 0; i < v.size(); ++i)
    put16(b, 2 * i, uint16_t(v[i]));
  return b;
}
} // namespace qvxTestRiff
