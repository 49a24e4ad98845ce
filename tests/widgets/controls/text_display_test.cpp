// The text display: rows written on the background under the highlight,
// the row count kept to the rows held, a display without background, and
// the test skin on the X server.
#include "widgets/controls/qvxTextDisplay.h"
#include "tests/widgets/controls/knobTestSupport.h"

using namespace qvxControlTest;
using qvxBitmapTest::px;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Rows of the picture that differ from the background with highlight.
std::vector<int> writtenRows(const qvxBitmap& shown)
{
    qvxBitmap bare(wxString(DataFolder::skin("textdisplay_background_2.png")), qvxBitmap::kAnyType);
    qvxBitmap highlight(wxString(DataFolder::skin("textdisplay_highlight_2.png")), qvxBitmap::kAnyType);
    bare.blit(&highlight, 0, 0, 1.0f);
    std::vector<int> rows;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            if (px(shown, x, y) != px(bare, x, y)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

}  // namespace

TEST(TextDisplay, RowsAreWrittenElevenPixelsApart)
{
    DataFolder data;
    Window w;
    auto* d = new qvxTextDisplay(w.panel, wxID_ANY, wxPoint(10, 10), wxSize(20, 20));
    d->m_bitmapPath = "skins/";
    d->setType(2);
    EXPECT_EQ(d->GetBestSize(), wxSize(160, 48));
    ASSERT_TRUE(d->composed());
    std::vector<int> rows = writtenRows(*d->composed());
    ASSERT_FALSE(rows.empty());   // "Welcome..." in row 0
    EXPECT_GE(rows.front(), 5);
    EXPECT_LT(rows.back(), 5 + 11);

    d->setText("Second", 1);
    d->setText("ignored", 8);
    d->setText("ignored", -1);
    d->setRowCount(2);
    rows = writtenRows(*d->composed());
    EXPECT_GE(rows.back(), 16);
    for (auto [in, kept] : {std::pair{99, 8}, {-3, 0}, {3, 3}}) {
        d->setRowCount(in);
        EXPECT_EQ(d->m_rowCount, kept);
    }
    d->setRowCount(0);
    EXPECT_TRUE(writtenRows(*d->composed()).empty());   // background and highlight still
}

TEST(TextDisplay, NoBackgroundDrawsNothing)
{
    DataFolder data;
    Window w;
    auto* d = new qvxTextDisplay(w.panel, wxID_ANY, wxPoint(10, 10), wxSize(50, 20));
    d->setType(1);   // "resources/images" holds no display images
    EXPECT_FALSE(d->m_pBackground);
    EXPECT_EQ(d->composed(), nullptr);
    d->Refresh();
    qvxGuiTest::pump(50);   // paints without a picture, no crash
    EXPECT_EQ(d->GetBestSize(), wxSize(50, 20));
}

TEST(TextDisplay, SkinDisplayOnTheServer)
{
    DataFolder data;
    Window w;
    TestSkin skin({new qvxTextDisplayXmlHandler});
    auto* d = skin.load<qvxTextDisplay>(w.panel, "lcd", "qvxTextDisplay");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_rowCount, 8);   // "ROWS" 99
    EXPECT_EQ(d->m_bitmapPath, "skins/");
    d->SetSize(d->GetBestSize());
    d->Refresh();
    qvxGuiTest::pump(150);
    ASSERT_TRUE(d->composed());
    // Where the picture is opaque the screen shows it as composed (its
    // rounded corners show whatever the toolkit paints under them).
    EXPECT_EQ(d->GetSize(), wxSize(160, 48));
    EXPECT_EQ(d->GetClientSize(), wxSize(160, 48));
    const qvxBitmap seen = screenShot(d, 160, 48);
    differingPixels(seen, *d->composed(), "textdisplay_2");
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 160; ++x) {
            const auto want = px(*d->composed(), x, y);
            const auto got = px(seen, x, y);
            if (want[3] == 255 && (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}
