/*
 * Checks that qvxRecordWriter and qvxRecordReader agree on one little-endian layout, for single
 * fields and for whole structs. The writer appends to a vector owned by the caller, and the reader
 * walks over a pointer and a length. A read that does not fit makes the reader fail for good, so a
 * caller can read several fields and ask ok() once at the end.
 */
#include "base/core/qvxRecordIO.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Sample
{
    float level;
    int32_t mode;
    uint32_t reserved[2];
};
// 4 + 4 + 2 * 4 bytes: the fields fill the struct without padding.
QVX_RECORD_SIZE(Sample, 16);

TEST(RecordIO, WritesFieldsLittleEndian)
{
    std::vector<uint8_t> bytes;
    qvxRecordWriter w(bytes);
    w.u32(0x11223344u);
    w.i32(-2);
    w.f32(1.0f);
    w.u16(0xbeef);
    w.u8(7);
    // Starts at offset 15, right after the single byte: nothing is aligned, and the total is 23
    // bytes.
    w.f64(-2.0);
    const std::vector<uint8_t> expected = {
        0x44, 0x33, 0x22, 0x11, 0xfe, 0xff, 0xff, 0xff, 0x00, 0x00, 0x80, 0x3f, 0xef, 0xbe, 0x07,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0};
    EXPECT_EQ(bytes, expected);

    qvxRecordReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.u32(), 0x11223344u);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_EQ(r.u16(), 0xbeef);
    EXPECT_EQ(r.u8(), 7);
    EXPECT_EQ(r.f64(), -2.0);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(RecordIO, WholeRecordsRoundTripByteForByte)
{
    const Sample s{0.5f, 2006, {1, 0xffffffffu}};
    std::vector<uint8_t> bytes;
    qvxRecordWriter(bytes).record(s);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(qvxGetLE32(bytes.data()), 0x3f000000u);
    EXPECT_EQ(qvxGetLE32(bytes.data() + 4), 2006u);
    EXPECT_EQ(qvxGetLE32(bytes.data() + 12), 0xffffffffu);

    Sample back{};
    qvxRecordReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(r.record(back));
    EXPECT_EQ(back.level, 0.5f);
    EXPECT_EQ(back.mode, 2006);
    EXPECT_EQ(back.reserved[1], 0xffffffffu);
}

TEST(RecordIO, ShortInputReadsNothingAndStaysFailed)
{
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    qvxRecordReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.u32(), 0x04030201u);
    EXPECT_EQ(r.u32(), 0u); // two bytes left: not enough
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0); // failed for good, even where a byte remains
    // Still 4: the failed reads consumed nothing.
    EXPECT_EQ(r.position(), 4u);

    Sample untouched{1.0f, 3, {4, 5}};
    qvxRecordReader shortRecord(bytes, sizeof bytes);
    EXPECT_FALSE(shortRecord.record(untouched));
    // Six bytes cannot fill a 16-byte record, and the target keeps its old values instead of being
    // partly overwritten.
    EXPECT_EQ(untouched.mode, 3);

    qvxRecordReader huge(bytes, sizeof bytes);
    EXPECT_FALSE(huge.skip(SIZE_MAX)); // no wrap-around of the position
    // A null pointer counts as no input, whatever length comes with it.
    qvxRecordReader none(nullptr, 100);
    EXPECT_EQ(none.u8(), 0);
    EXPECT_FALSE(none.ok());
}

} // namespace
