/*
 * Feeds hand-built byte buffers through the sample converter and compares the floats that come out
 * with values worked out beforehand, by exact equality or byte for byte. A code picks the width,
 * byte order and scale of the source, and a second code picks the target. Most conversions go
 * through one local helper that fixes the target to 32-bit float and expects success, while
 * refusals and plain copies call the converter directly. The tests share no state.
 */
#include "dsp/soundfiles/qvxDitherSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
std::vector<float> convert(int code, const std::vector<uint8_t>& raw, int frames, int channels)
{
  // The fill value lies outside what the tests expect, so a sample left unwritten fails the
  // comparison.
  std::vector<float> out(static_cast<size_t>(frames) * channels, -99.0f);
  EXPECT_TRUE(qvxDitherSamples(code, qvxDitherSamples::FLOAT32).convert(raw.data(), out.data(), frames, channels));
  return out;
}
} // namespace

TEST(qvxDitherSamples, BytesPerSample)
{
  // Indexed by code. Codes 0 and 21 report one byte here although conversion from them is refused.
  const int expected[22] = {1, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 8, 8, 1};
  for (int code = 0; code <= 21; ++code)
    EXPECT_EQ(qvxDitherSamples::getBytesPerSample(code), expected[code]) << code;
}

TEST(qvxDitherSamples, ZeroFramesWritesNothing)
{
  float out = -99.0f;
  const uint8_t raw[2] = {1, 2};
  EXPECT_TRUE(qvxDitherSamples(3, 13).convert(raw, &out, 0, 1));
  EXPECT_EQ(out, -99.0f);
}

// The full-scale rules of each width, from bytes as a file holds them.
TEST(qvxDitherSamples, IntegerFullScale)
{
  // Signed widths above 8 bits scale by 32767 shifted up to the width. In 24 bits that is 32767 *
  // 256 = 8388352, so 0x7FFF00 gives 1.0 and 0x7FFFFF slightly more. Unsigned bytes give (v - 127)
  // / 128, so 0 becomes -0.9921875.
  struct Case
  {
    int code;
    std::vector<uint8_t> raw;
    std::vector<float> expected;
  } cases[] = {
      {1, {0, 127, 128, 255}, {-0.9921875f, 0.0f, 0.0078125f, 1.0f}},
      {2, {0x80, 0x7F}, {-1.0f, 0.9921875f}},
      {3, {0xFF, 0x7F, 0x00, 0x80}, {1.0f, -1.000030517578125f}},
      {9, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}, {1.0000303983688354f, -1.000030517578125f}},
      {10, {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00}, {1.0000303983688354f, -1.000030517578125f}},
      {5, {0x00, 0xFF, 0x7F}, {1.0f}},
      {7, {0x00, 0xFF, 0x7F}, {1.0f}},
      {11, {0x00, 0x00, 0xFF, 0x7F}, {1.0f}},
      {12, {0x7F, 0xFF, 0x00, 0x00}, {1.0f}},
  };
  for (const Case& c : cases)
  {
    const int frames = static_cast<int>(c.expected.size());
    const std::vector<uint8_t> before = c.raw;
    EXPECT_EQ(convert(c.code, c.raw, frames, 1), c.expected) << "code " << c.code;
    EXPECT_EQ(c.raw, before); // a big-endian source is swapped in a copy
  }
}

TEST(qvxDitherSamples, FloatForms)
{
  auto bytesOf = [](auto v) {
    std::vector<uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
  };
  EXPECT_EQ(convert(15, bytesOf(8388608.0f), 1, 1)[0], 1.0f);
  EXPECT_EQ(convert(17, bytesOf(32767.0f), 1, 1)[0], 1.0f);
  EXPECT_EQ(convert(19, bytesOf(0.1), 1, 1)[0], 0.1f);
  std::vector<uint8_t> be = bytesOf(0.1);
  std::reverse(be.begin(), be.end());
  EXPECT_EQ(convert(20, be, 1, 1)[0], 0.1f);

  // 32-bit float into 32-bit float is a byte copy, NaN payloads included.
  const uint32_t bits[3] = {0x7FC01234u, 0x80000000u, 0x3F800001u};
  std::vector<uint8_t> raw(sizeof bits);
  std::memcpy(raw.data(), bits, sizeof bits);
  std::vector<float> out = convert(13, raw, 3, 1);
  // Compared as bytes because a NaN never equals itself.
  EXPECT_EQ(std::memcmp(out.data(), bits, sizeof bits), 0);
}

// 130 stereo frames run as a block of 128 and a block of 2.
TEST(qvxDitherSamples, BlocksCoverEveryFrame)
{
  // Steps of 251 run from -32768 to 32241 without wrapping, so every sample differs and a
  // misplaced block shows.
  std::vector<int16_t> s(260);
  for (int i = 0; i < 260; ++i)
    s[i] = static_cast<int16_t>(i * 251 - 32768);
  std::vector<uint8_t> raw(s.size() * 2);
  std::memcpy(raw.data(), s.data(), raw.size());
  const std::vector<float> out = convert(3, raw, 130, 2);
  for (int i = 0; i < 260; ++i)
    EXPECT_EQ(out[i], static_cast<float>(s[i] / 32767.0)) << i;
}

TEST(qvxDitherSamples, RefusesWhatItCannotHold)
{
  float out[4] = {-99.0f, -99.0f, -99.0f, -99.0f};
  const uint8_t raw[8] = {};
  EXPECT_FALSE(qvxDitherSamples(3, 13).convert(raw, out, 1, 3));   // more than two channels
  EXPECT_FALSE(qvxDitherSamples(0, 13).convert(raw, out, 1, 1));   // no such code
  EXPECT_FALSE(qvxDitherSamples(21, 13).convert(raw, out, 1, 1));
  EXPECT_FALSE(qvxDitherSamples(3, 9).convert(raw, out, 1, 1));    // only into float
  // Checked after all four refusals, since none may touch the output.
  EXPECT_EQ(out[0], -99.0f);
  // Equal codes copy whatever the width.
  int16_t a[2] = {1, -2}, b[2] = {};
  EXPECT_TRUE(qvxDitherSamples(3, 3).convert(a, b, 1, 2));
  EXPECT_EQ(b[1], -2);
}
