// Skin images in the ".aeg" form: our writer and the reader agree, the
// signature is given back on reads at the start, damaged files are refused.
#include "tests/primitives/qvxBitmap/bitmapTestSupport.h"

#include "primitives/qvxBitmap/qvxPngToAegStreamer.h"
#include "tests/support/qvxTestSupport.h"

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
