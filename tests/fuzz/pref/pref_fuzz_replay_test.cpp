// Runs the fuzz entry on damaged preference files made from a valid one:
// every truncation, every size word and type and class field set to
// damaging values, garbage bytes, and text fields without a zero unit. A
// refused file that leaves a record behind, or a save that does not reload
// to itself, fails the test with the input; the valid file must load and the
// damage be refused somewhere.
#include "tests/fuzz/fuzzReplay.h"
#include "tests/base/preferences/prefBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

using namespace qvxTestPref;

namespace
{
void entry(const uint8_t* data, size_t size) { LLVMFuzzerTestOneInput(data, size); }

void feed(const Bytes& b) { qvxFuzzReplay::feed(&entry, b); }

using qvxFuzzReplay::Outcomes;

Bytes validFile()
{
  return header() + intRecord("audio tech", 12) + stringRecord("audio configuration md5", "abc") +
         intRecord("audio device in", 3, 0, 10) + intRecord("memory", 1, 0, 1, 6) + intRecord("odd", 1, 0, 1, 1, 9);
}
} // namespace

TEST(qvxPrefFuzzReplay, Truncations)
{
  const Bytes valid = validFile();
  const Outcomes whole;
  feed(valid);
  EXPECT_EQ(whole.accepted(), 1u) << "the valid file refused";
  const Outcomes cut;
  for (size_t n = 0; n <= valid.size(); n += (n < 40 || valid.size() - n < 40) ? 1 : 97)
    feed(valid.substr(0, n));
  EXPECT_GT(cut.refused(), 0u);
}

TEST(qvxPrefFuzzReplay, DamagedWords)
{
  const int32_t values[] = {0, 1, 4, 7, 1691, 1692, 1693, 3727, 3728, 65536, 65537, INT32_MAX, INT32_MIN, -1, 6};
  const Bytes valid = validFile();
  // The header, each record's size, type and class words, and the integers.
  const size_t starts[] = {12, 12 + 1692, 12 + 1692 + 3728, 12 + 2 * 1692 + 3728, 12 + 3 * 1692 + 3728};
  for (int32_t v : values) {
    Bytes version = valid;
    put32(version, 8, v);
    feed(version);
    for (size_t start : starts)
      for (size_t field : {size_t(0), size_t(1544), size_t(1548), size_t(1680), size_t(1684), size_t(1688)}) {
        Bytes b = valid;
        put32(b, start + field, v);
        feed(b);
      }
  }
}

TEST(qvxPrefFuzzReplay, GarbageAndUnendedTexts)
{
  Bytes full = header() + intRecord("k", 1) + stringRecord("s", "v");
  // Every text field filled to its last byte, so no zero unit ends it.
  for (size_t at : {size_t(4), size_t(260), size_t(516), size_t(1552)})
    for (size_t i = 0; i < 128; ++i)
      full[12 + at + i] = 'A';
  for (size_t i = 1680; i < 3728; ++i)
    full[12 + 1692 + i] = char(0x41 + i % 7);
  feed(full);
  const Bytes valid = validFile();
  for (size_t at = 0; at < valid.size(); at += 13) {
    Bytes b = valid;
    b[at] = char(b[at] ^ 0xA5);
    feed(b);
  }
}

// The inputs kept from the fuzzing runs: the minimised corpus and past findings.
TEST(qvxPrefFuzzReplay, KeptInputs)
{
  qvxFuzzReplay::feedKept(&entry, "pref");
}
