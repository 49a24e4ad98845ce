// The perspective button: body frames and face shift by the button's place
// in its parent, the safe choices where the arithmetic has none, the skin
// class, and a pressed switch on the X server composed from the skin files.
#include "widgets/controls/qvxPerspectiveButton.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <wx/uiaction.h>

using namespace qvxControlTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// A 40-pixel switch of the generated skin (10-frame body strip 140) in a
// parent of the given width.
qvxPerspectiveButton* makeSwitch(wxWindow* parent, int x, int shape = 140)
{
    auto* b = new qvxPerspectiveButton(parent, wxID_ANY, wxPoint(x, 10), wxSize(40, 40));
    b->m_shapeID = shape;
    b->m_captureMouse = false;
    b->setBitmapPath("skins");
    b->setType(40);
    b->SetBackgroundColour(wxColour(48, 48, 48));
    b->refresh(true);
    qvxGuiTest::pump(30);
    return b;
}

}  // namespace

TEST(PerspectiveButton, BodyFramesAndFaceShiftFollowThePlace)
{
    DataFolder data;
    Window w(wxSize(400, 200));
    wxPanel* row = new wxPanel(w.panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 80));
    struct Case {
        int x;
        bool pressed;
        int a, b;
        float weight;
        int shift;
    } cases[] = {
        {0, false, 0, 1, 1.0f, 12}, {200, false, 2, 3, 1.0f, 0}, {200, true, 7, 8, 1.0f, 0},
        {360, false, 3, 4, 0.4f, -9}, {50, false, 0, 1, 0.5f, 9},
    };
    for (const Case& c : cases) {
        qvxPerspectiveButton* b = makeSwitch(row, c.x);
        ASSERT_EQ(b->m_controlWidth, 40);
        b->setPressed(c.pressed, false);
        int a = -1, bb = -1;
        float weight = -1;
        ASSERT_TRUE(b->bodyFrames(&a, &bb, &weight)) << c.x;
        EXPECT_EQ(a, c.a) << c.x;
        EXPECT_EQ(bb, c.b) << c.x;
        EXPECT_FLOAT_EQ(weight, c.weight) << c.x;
        EXPECT_EQ(b->faceShift(), c.shift) << c.x;
        b->Destroy();
    }
}

TEST(PerspectiveButton, NoViewPairOrNoParentWidthGiveNoBodyAndNoShift)
{
    DataFolder data;
    Window w(wxSize(400, 200));
    // A parent without width, and a button without a body strip.
    wxPanel* flat = new wxPanel(w.panel, wxID_ANY, wxPoint(0, 0), wxSize(0, 80));
    qvxPerspectiveButton* b = makeSwitch(flat, 0);
    int a, bb;
    float weight;
    EXPECT_FALSE(b->bodyFrames(&a, &bb, &weight));
    EXPECT_EQ(b->faceShift(), 0);
    qvxPerspectiveButton* none = makeSwitch(w.panel, 0, -1);
    EXPECT_EQ(none->m_pFilmStrip, nullptr);
    EXPECT_FALSE(none->bodyFrames(&a, &bb, &weight));
    // Only the face over the background.
    none->refresh(true);
    qvxGuiTest::pump(30);
    ASSERT_TRUE(none->composed());
    EXPECT_EQ(qvxBitmapTest::px(*none->composed(), 0, 0), (qvxBitmapTest::Px{48, 48, 48, 255}));
}

TEST(PerspectiveButton, ASingleViewStripDrawsNoBody)
{
    DataFolder data;
    Window w(wxSize(400, 200));
    // A square image as the body strip: one frame, no pair of views.
    qvxPerspectiveButton* b = makeSwitch(w.panel, 100, 140);
    qvxBitmap::releaseSharedBitmap(b->m_pFilmStrip);
    b->m_pFilmStrip = qvxBitmap::getSharedBitmap(wxString(DataFolder::skin("filmstrip_100_b.png")));
    int a, bb;
    float weight;
    EXPECT_FALSE(b->bodyFrames(&a, &bb, &weight));
}

TEST(PerspectiveButton, SkinSwitchPressedOnTheServer)
{
    DataFolder data;
    Window w(wxSize(400, 200));
    TestSkin skin({new qvxPerspectiveButtonXmlHandler});
    auto* stomp = skin.load<qvxPerspectiveButton>(w.panel, "stomp", "qvxPerspectiveButton");
    ASSERT_NE(stomp, nullptr);
    EXPECT_EQ(stomp->m_shapeID, 140);
    EXPECT_EQ(stomp->m_group, 2);
    EXPECT_TRUE(stomp->midiAware);
    EXPECT_EQ(stomp->GetSize(), wxSize(40, 40));
    stomp->SetBackgroundColour(wxColour(48, 48, 48));
    int clicks = 0;
    w.panel->Bind(wxEVT_COMMAND_BUTTON_CLICKED, [&](wxCommandEvent&) { ++clicks; });
    qvxGuiTest::pump(200);
    wxUIActionSimulator user;
    user.MouseMove(stomp->ClientToScreen(wxPoint(20, 20)));
    qvxGuiTest::pump(40);
    user.MouseClick();
    qvxGuiTest::pump(100);
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(stomp->isPressed());

    // x = 0 of a 400-wide parent: pressed body frames 5 and 6 at weight 1,
    // the face shifted 12 pixels right at four times the size.
    qvxBitmap strip(wxString(DataFolder::skin("filmstrip_140.png")), qvxBitmap::kAnyType);
    qvxBitmap on(wxString(DataFolder::skin("perspectivebutton_on_40.png")), qvxBitmap::kAnyType);
    on.modifyHSL(0, 0, 0, 1);   // the skin's "HSL_MODIFIERS" 0 0 0
    auto face = qvxPerspectiveButton::reduceFace(on, 12);
    qvxBitmap want(40, 40);
    want.fillColour(wxColour(48, 48, 48), true);
    want.crossFade(&strip, &strip, 1.0f, 0, 0, 40, 40, 0, 5 * 40, 0, 6 * 40, 1.0f);
    want.blit(face, 0, 0, 1.0f);
    user.MouseMove(w.frame->ClientToScreen(wxPoint(390, 190)));
    stomp->refresh(true);
    qvxGuiTest::pump(80);
    EXPECT_EQ(differingPixels(screenShot(stomp, 40, 40), want, "perspectivebutton_on_40"), 0);
}
