#pragma once
// Conversion of interleaved audio samples between sample-format codes.
//
// Codes 1..20: odd codes hold their bytes little-endian, even codes big-endian;
// the two codes of a pair share size and rule. The file reader only ever asks
// for conversions into 32-bit float (code 13).
//
//   1 / 2    8-bit unsigned (offset 127) / signed, x 1/128
//   3 / 4    16-bit signed, / 32767
//   5 .. 10  20-, 22-, 24-bit left-justified in 3 bytes, / (32767 * 65536)
//   11 / 12  32-bit signed, / (32767 * 65536)
//   13 / 14  32-bit float, unchanged
//   15 / 16  32-bit float at full scale 2^23, x 2^-23
//   17 / 18  32-bit float at full scale 32767, / 32767
//   19 / 20  64-bit float, narrowed to float
//
// The divisor 32767 * 65536 (not 2^31) makes a sample whose top 16 bits are
// 7FFF read as 1.0 in every integer width, the same as the 16-bit 32767.

class qvxDitherSamples
{
public:
  enum
  {
    PCM8 = 1,
    PCM16 = 3,
    PCM20 = 5,
    PCM22 = 7,
    PCM24 = 9,
    PCM32 = 11,
    FLOAT32 = 13,
    FLOAT32_8388608 = 15,
    FLOAT32_32767 = 17,
    FLOAT64 = 19,
  };

  // Frames converted per block; the block buffers live on the stack.
  static constexpr int kBlockFrames = 128;
  static constexpr int kMaxChannels = 2;

  qvxDitherSamples(int sourceFormat, int destinationFormat);
  virtual ~qvxDitherSamples() = default;

  // Converts `frames` interleaved frames of one or two channels. The source is
  // never modified. Returns false, writing nothing, for a destination other
  // than the source format or 32-bit float, for a code outside 1..20 and for a
  // channel count outside 1..2.
  bool convert(const void* source, void* destination, int frames, int channels);

  static int getBytesPerSample(int code);
  // Reverses the bytes of every sample in place for even (big-endian) codes.
  static void swapBytes(void* buffer, int code, int frames, int channels);
  // Applies the rule of the source format to little-endian raw samples.
  bool convertToFloat(const void* raw, float* out, int frames, int channels) const;

private:
  int m_sourceFormat;      // code of the samples read
  int m_destinationFormat; // code of the samples written (13 wherever the system converts)
};
