// The bitmap object: sizes, the image conversion's alpha rules and copies.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"

#include "tests/support/qvxTestSupport.h"

#include <wx/mstream.h>

#include <sys/stat.h>

using namespace qvxBitmapTest;

TEST(Bitmap, SizesOutsideTheLimitsGiveAnUnusableEmptyBitmap)
{
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {
        {3, 2, true},       {1, 1, true},      {32767, 1, true},   {8192, 8192, true},   // 2^26 exactly
        {0, 5, false},      {5, 0, false},     {-1, 5, false},     {5, INT32_MIN, false},
        {32768, 1, false},  {1, 32768, false}, {8193, 8192, false}, {32767, 32767, false},
    };
    for (const Case& c : cases) {
        const qvxBitmap b(c.w, c.h);
        EXPECT_EQ(b.isUsable(), c.ok) << c.w << " x " << c.h;
        EXPECT_EQ(b.getWidth(), c.ok ? c.w : 0);
        EXPECT_EQ(b.getHeight(), c.ok ? c.h : 0);
    }
    // The default object measures text but draws nothing.
    qvxBitmap measuring;
    EXPECT_TRUE(measuring.isUsable());
    EXPECT_EQ(measuring.getWidth(), 0);
    EXPECT_EQ(measuring.m_textSize, 11);
    EXPECT_FALSE(measuring.m_textBold);
    EXPECT_EQ(measuring.m_textColour, wxColour(0, 0, 0));
    qvxBitmap src(2, 2);
    EXPECT_TRUE(measuring.blit(&src, 0, 0, 1.0f));
    measuring.fillRect(wxColour(1, 1, 1), 0, 0, 10, 10, 1.0f);
    measuring.drawLine(0, 0, 5, 5, wxColour(1, 1, 1), 1.0f);
}

TEST(Bitmap, ImageAlphaRules)
{
    wxImage withAlpha(2, 1), withMask(2, 1), plain(2, 1);
    withAlpha.SetRGB(0, 0, 1, 2, 3);
    withAlpha.SetRGB(1, 0, 9, 9, 9);
    withAlpha.InitAlpha();
    withAlpha.SetAlpha(0, 0, 17);
    withAlpha.SetAlpha(1, 0, 200);
    withAlpha.SetMaskColour(9, 9, 9);   // ignored: alpha rules
    withMask.SetRGB(0, 0, 1, 2, 3);
    withMask.SetRGB(1, 0, 9, 9, 9);
    withMask.SetMaskColour(9, 9, 9);
    plain.SetRGB(0, 0, 1, 2, 3);
    plain.SetRGB(1, 0, 9, 9, 9);

    const qvxBitmap a(withAlpha), m(withMask), p(plain);
    EXPECT_EQ(px(a, 0, 0), (Px{3, 2, 1, 17}));
    EXPECT_EQ(px(a, 1, 0), (Px{9, 9, 9, 200}));
    EXPECT_EQ(px(m, 0, 0), (Px{3, 2, 1, 255}));
    EXPECT_EQ(px(m, 1, 0), (Px{9, 9, 9, 0}));
    EXPECT_EQ(px(p, 1, 0), (Px{9, 9, 9, 255}));
    EXPECT_FALSE(qvxBitmap(wxImage()).isUsable());

    // toImage gives the same colours and alpha back.
    const wxImage back = a.toImage();
    EXPECT_EQ(back.GetRed(0, 0), 1);
    EXPECT_EQ(back.GetBlue(0, 0), 3);
    EXPECT_EQ(back.GetAlpha(1, 0), 200);
}

TEST(Bitmap, CopiesAndFiles)
{
    qvxBitmap a(10, 10), b(10, 11);
    randomize(a, 1);
    randomize(b, 2);
    const qvxBitmap keptA(a), keptB(b);
    EXPECT_TRUE(samePixels(keptA, a));
    EXPECT_FALSE(a.copyPixelsFrom(&b));
    EXPECT_FALSE(a.copyPixelsFrom(nullptr));
    EXPECT_TRUE(samePixels(a, keptA));
    EXPECT_TRUE(samePixels(b, keptB));
    const qvxBitmap measuring;
    EXPECT_FALSE(qvxBitmap(measuring).isUsable());   // recorded 0 x 0
    EXPECT_FALSE(qvxBitmap(std::shared_ptr<qvxBitmap>()).isUsable());
    EXPECT_TRUE(samePixels(qvxBitmap(std::make_shared<qvxBitmap>(keptA)), keptA));

    qvxTest::TempDir dir;
    ASSERT_TRUE(a.toImage().SaveFile(dir.file("a.png"), wxBITMAP_TYPE_PNG));
    EXPECT_TRUE(samePixels(qvxBitmap(wxString(dir.file("a.png")), qvxBitmap::kAnyType), a));
    qvxTest::writeFile(dir.file("junk.png"), "not an image at all");
    EXPECT_FALSE(qvxBitmap(wxString(dir.file("junk.png")), qvxBitmap::kAnyType).isUsable());
    EXPECT_FALSE(qvxBitmap(wxString(dir.file("none.png")), qvxBitmap::kAnyType).isUsable());

    const std::string png = qvxTest::readFile(dir.file("a.png"));
    wxMemoryInputStream good(png.data(), png.size()), bad("xx", 2);
    EXPECT_TRUE(samePixels(qvxBitmap(good, wxBITMAP_TYPE_PNG), a));
    EXPECT_FALSE(qvxBitmap(bad, wxBITMAP_TYPE_PNG).isUsable());

    // A new size within the store is only recorded; beyond it the store is new.
    a.create(4, 3);
    EXPECT_EQ(a.getWidth(), 4);
    a.create(40, 30);
    EXPECT_EQ(a.getWidth(), 40);
    EXPECT_TRUE(a.isUsable());
    a.create(-1, 3);
    EXPECT_FALSE(a.isUsable());
}

// A FIFO (or a folder) put where a skin image belongs is refused as a
// missing file is, at once: nothing writes into a FIFO the user made, so an
// open that waited for a writer would hold the start for good.
TEST(Bitmap, AFifoOrAFolderAtAnImageIsRefusedAtOnce)
{
    qvxTest::TempDir dir;
    for (const char* name : {"amp_09_background.jpg", "splash.png", "knob.aeg"})
        ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0600), 0) << name;
    ASSERT_EQ(mkdir(dir.file("folder.png").c_str(), 0700), 0);
    for (const char* name : {"amp_09_background.jpg", "splash.png", "knob.aeg", "folder.png"}) {
        const std::string path = dir.file(name);
        const int usable = qvxTest::endsWithin(10000, [&] {
            return qvxBitmap(wxString::FromUTF8(path), qvxBitmap::kAnyType).isUsable() ? 1 : 0;
        });
        EXPECT_EQ(usable, 0) << name << (usable == qvxTest::kHung ? ": the load waited on the FIFO" : "");
    }
}
