// Skin images in the ".aeg" form: our writer and the reader agree, the
// signature is given back on reads at the start, damaged files are refused.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"

#include "widgets/bitmaps/qvxPngToAegStreamer.h"
#include "tests/support/qvxTestSupport.h"
#include "tests/support/qvxReadCalls.h"

#include <wx/mstream.h>

#include <cstdint>
#include <fstream>
#include <string>

using namespace qvxBitmapTest;

namespace {

std::string write(const qvxTest::TempDir& dir, const char* name, const qvxBitmap& b)
{
    const std::string path = dir.file(name);
    EXPECT_TRUE(qvxWriteAeg(b, path));
    return path;
}

}  // namespace

TEST(Aeg, WriterAndReaderAgreeWhereverAlphaIsSet)
{
    qvxTest::TempDir dir;
    qvxBitmap b(37, 11);
    randomize(b, 21);
    const std::string path = write(dir, "knob.aeg", b);
    const std::string bytes = qvxTest::readFile(path);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "AEG");
    EXPECT_EQ(bytes.substr(4, 4), std::string("\r\n\x1a\n", 4));

    const qvxBitmap back(wxString(path), qvxBitmap::kAnyType);
    ASSERT_TRUE(back.isUsable());
    ASSERT_EQ(back.getWidth(), 37);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x)
            if (px(b, x, y)[3] > 0) {
                EXPECT_EQ(px(back, x, y), px(b, x, y)) << x << "," << y;
            }

    // The extension is compared without regard to case.
    const std::string upper = dir.file("KNOB.AEG");
    qvxTest::writeFile(upper, bytes);
    EXPECT_TRUE(samePixels(qvxBitmap(wxString(upper), qvxBitmap::kAnyType), back));

    // The stored pixels are not the picture's own: a plain PNG decoder
    // (after the signature is mended) sees other colours.
    std::string png = bytes;
    png.replace(1, 3, "PNG");
    qvxTest::writeFile(dir.file("plain.png"), png);
    qvxTest::writeFile(dir.file("plain.aeg"), png);
    const qvxBitmap plain(wxString(dir.file("plain.png")), qvxBitmap::kAnyType);
    ASSERT_TRUE(plain.isUsable());
    EXPECT_FALSE(samePixels(plain, b));
    // ... and the same file under the ".aeg" name decodes exactly as before.
    EXPECT_TRUE(samePixels(qvxBitmap(wxString(dir.file("plain.aeg")), qvxBitmap::kAnyType), back));
}

TEST(Aeg, SignatureIsRestoredOnlyOnReadsAtTheStart)
{
    qvxTest::TempDir dir;
    qvxTest::writeFile(dir.file("x.aeg"), "\x89XYZ\r\n\x1a\nrest");
    qvxPngToAegStreamer s(dir.file("x.aeg"));
    ASSERT_TRUE(s.isFileOk());
    char buf[8] = {};
    ASSERT_EQ(s.Read(buf, 2).LastRead(), 2u);   // short read: only byte 1 mended
    EXPECT_EQ(std::string(buf, 2), "\x89P");
    ASSERT_EQ(s.Read(buf, 3).LastRead(), 3u);   // not at 0: the file's bytes
    EXPECT_EQ(std::string(buf, 3), "YZ\r");
    s.SeekI(0);
    ASSERT_EQ(s.Read(buf, 8).LastRead(), 8u);
    EXPECT_EQ(std::string(buf, 4), "\x89PNG");

    qvxPngToAegStreamer missing(dir.file("none.aeg"));
    EXPECT_FALSE(missing.isFileOk());
    EXPECT_FALSE(missing.IsOk());
}

TEST(Aeg, DamagedFilesGiveUnusableBitmaps)
{
    qvxTest::TempDir dir;
    qvxBitmap b(20, 20);
    randomize(b, 5);
    const std::string bytes = qvxTest::readFile(write(dir, "good.aeg", b));
    for (size_t keep : {size_t(0), size_t(3), size_t(8), size_t(33), bytes.size() / 2, bytes.size() - 13}) {
        const std::string path = dir.file("cut.aeg");
        qvxTest::writeFile(path, bytes.substr(0, keep));
        const qvxBitmap cut(wxString(path), qvxBitmap::kAnyType);
        EXPECT_FALSE(cut.isUsable()) << keep;
        EXPECT_EQ(cut.getWidth(), 0);
        EXPECT_EQ(cut.getHeight(), 0);
    }
    std::string noise = bytes;
    for (size_t i = 40; i < noise.size(); i += 7)
        noise[i] = char(noise[i] ^ 0x5A);
    qvxTest::writeFile(dir.file("noise.aeg"), noise);
    EXPECT_FALSE(qvxBitmap(wxString(dir.file("noise.aeg")), qvxBitmap::kAnyType).isUsable());
    EXPECT_FALSE(qvxBitmap(wxString(dir.file("missing.aeg")), qvxBitmap::kAnyType).isUsable());
    EXPECT_FALSE(qvxWriteAeg(qvxBitmap(0, 0), dir.file("empty.aeg")));
    EXPECT_FALSE(qvxTest::fileExists(dir.file("empty.aeg")));
}

namespace {

// Reads asked of a stream from memory.
class CountingStream : public wxMemoryInputStream {
public:
    explicit CountingStream(const std::string& bytes) : wxMemoryInputStream(bytes.data(), bytes.size()) {}
    size_t reads = 0;

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        ++reads;
        return wxMemoryInputStream::OnSysRead(buffer, size);
    }
};

std::string be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG chunk with its CRC-32 (ISO 3309, as PNG specifies it) over type and data.
std::string chunk(const std::string& type, const std::string& data)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : type + data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return be32(uint32_t(data.size())) + type + data + be32(crc ^ 0xffffffffu);
}

}  // namespace

// The decoder takes a chunk's length from the file and skips what it does
// not know by reading; past the end of the data every read comes back
// empty, so a length of 2^31 - 1 in a file of a few dozen bytes made about
// two million reads. Such files are refused before decoding, with a handful
// of reads; whole files with chunks of their own still load.
TEST(Aeg, AChunkRunningPastTheEndIsRefusedWithoutReadingOn)
{
    qvxTest::TempDir dir;
    qvxBitmap b(6, 4);
    randomize(b, 9);
    const std::string good = qvxTest::readFile(write(dir, "good.aeg", b));
    const qvxBitmap reference(wxString(dir.file("good.aeg")), qvxBitmap::kAnyType);
    ASSERT_TRUE(reference.isUsable());
    const std::string signature = good.substr(0, 8);
    const std::string ihdr = good.substr(8, 25);
    ASSERT_EQ(ihdr.substr(4, 4), "IHDR");
    const size_t iend = good.size() - 12;
    ASSERT_EQ(good.substr(iend + 4, 4), "IEND");

    // A chunk of our own before IEND, and bytes after IEND: still the image.
    std::string extra = good.substr(0, iend) + chunk("quVx", std::string(300, 'q')) + good.substr(iend) + "tail";
    qvxTest::writeFile(dir.file("extra.aeg"), extra);
    EXPECT_TRUE(samePixels(qvxBitmap(wxString(dir.file("extra.aeg")), qvxBitmap::kAnyType), reference));

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"16 bytes, unknown chunk of 2^31 - 1", signature + be32(0x7fffffff) + "quVx"},
        {"41 bytes, after the header", signature + ihdr + be32(0x7fffffff) + "quVx"},
        {"image data of 2^31 - 1", signature + ihdr + be32(0x7fffffff) + "IDAT" + std::string(20, 'x')},
        {"a length beyond what PNG allows", signature + ihdr + be32(0xfffffff0u) + "quVx"},
        {"one byte past the end", good.substr(0, iend) + be32(13) + "quVx" + std::string(16, 'q')},
        {"no IEND", good.substr(0, iend)},
        {"IEND without its CRC", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases) {
        for (const char* name : {"bad.aeg", "bad.png"}) {
            std::string bytes = c.bytes;
            if (std::string(name) == "bad.png")
                bytes.replace(1, 3, "PNG");
            qvxTest::writeFile(dir.file(name), bytes);
            const uint64_t before = qvxTest::readCalls();
            const qvxBitmap loaded(wxString(dir.file(name)), qvxBitmap::kAnyType);
            const uint64_t reads = qvxTest::readCalls() - before;
            EXPECT_FALSE(loaded.isUsable()) << c.name << ", " << name;
            EXPECT_LT(reads, 200u) << c.name << ", " << name;

            CountingStream stream(bytes);
            const qvxBitmap fromStream(stream, wxBITMAP_TYPE_PNG);
            EXPECT_FALSE(fromStream.isUsable()) << c.name << ", " << name;
            EXPECT_LT(stream.reads, 200u) << c.name << ", " << name;
        }
    }
}
