// The static bitmap: a file path in BITMAP_PATH, loaded once until released,
// a missing file as one pixel, and the test skin's picture on the X server.
#include "widgets/controls/qvxStaticBitmap.h"
#include "tests/widgets/controls/knobTestSupport.h"

using namespace qvxControlTest;

namespace {
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);
}

TEST(StaticBitmap, FilesLoadOnceUntilReleased)
{
    DataFolder data;
    Window w;
    auto* b = new qvxStaticBitmap(w.panel, wxID_ANY, wxPoint(10, 10));
    EXPECT_TRUE(b->setBitmapFile("skins/graph_icon_1.png"));
    EXPECT_EQ(b->BITMAP_PATH, "skins/graph_icon_1.png");
    EXPECT_EQ(b->Type, 1);
    EXPECT_EQ(b->m_controlWidth, 20);
    b->setBitmapFile("skins/knob_back_1.png");   // without a release: the first stays
    EXPECT_EQ(b->m_controlWidth, 20);
    b->releaseBitmaps();
    b->setBitmapFile("skins/knob_back_1.png");
    EXPECT_EQ(b->m_controlWidth, 48);
    b->releaseBitmaps();
    b->setBitmapFile("skins/no_such_logo.jpg");
    EXPECT_EQ(b->m_controlWidth, 1);
    EXPECT_EQ(b->m_controlHeight, 1);
}

TEST(StaticBitmap, SkinPictureOnTheServerAndDisabled)
{
    DataFolder data;
    Window w(wxSize(400, 320));
    TestSkin skin({new qvxStaticBitmapXmlHandler});
    auto* b = skin.load<qvxStaticBitmap>(w.panel, "lamp", "qvxStaticBitmap");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetSize(), wxSize(20, 20));
    EXPECT_EQ(b->m_toolTipFormat, "Power");
    b->SetBackgroundColour(wxColour(48, 48, 48));
    qvxBitmap icon(wxString(DataFolder::skin("graph_icon_1c.png")), qvxBitmap::kAnyType);
    icon.modifyHSL(0, 0, 0, 1);   // the skin's "HSL_MODIFIERS" 0 0 0
    for (float opacity : {1.0f, 0.33f}) {
        b->Enable(opacity == 1.0f);
        b->refresh(true);
        qvxGuiTest::pump(100);
        qvxBitmap want(20, 20);
        want.fillColour(wxColour(48, 48, 48), true);
        want.blit(&icon, 0, 0, opacity);
        // A disabled window is not repainted on the server at once; its
        // picture is checked as composed.
        if (opacity == 1.0f) {
            EXPECT_EQ(differingPixels(screenShot(b, 20, 20), want, "staticbitmap"), 0);
        } else {
            EXPECT_EQ(differingPixels(*b->composed(), want, "staticbitmap_off"), 0);
        }
    }
}
