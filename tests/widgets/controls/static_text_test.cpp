// The static text: its font heights, additional ids and posted click, the
// disabled copy and the whole-face colour shift, the test skin, and the
// caption's pixels on the X server.
#include "widgets/controls/qvxStaticText.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <wx/uiaction.h>

using namespace qvxControlTest;
using qvxBitmapTest::Px;
using qvxBitmapTest::px;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

qvxStaticText* caption(wxWindow* parent, const wxString& text, wxSize size = wxSize(80, 22))
{
    auto* t = new qvxStaticText(parent, wxID_ANY, wxPoint(10, 10), size);
    t->SetBackgroundColour(wxColour(40, 60, 80));
    t->SetForegroundColour(wxColour(255, 255, 255));
    t->setLabel(text);
    t->refresh(true);
    qvxGuiTest::pump(30);
    return t;
}

int litPixels(const qvxBitmap& b)
{
    int n = 0;
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            n += px(b, x, y)[2] > 160;
    return n;
}

}  // namespace

TEST(StaticText, FontHeightsStayInTheFontCache)
{
    struct Case {
        int H, offsetY, first, last;
    } cases[] = {{22, 4, 34, 26}, {22, 0, 42, 34}, {100, 0, 127, 127}, {70, 0, 127, 127}, {3, 0, 4, 1}, {5, 10, 1, 1}};
    for (const Case& c : cases) {
        int first = 0, last = 0;
        qvxStaticText::fontHeights(c.H, c.offsetY, &first, &last);
        EXPECT_EQ(first, c.first) << c.H << " " << c.offsetY;
        EXPECT_EQ(last, c.last) << c.H << " " << c.offsetY;
    }
}

TEST(StaticText, AdditionalIdsAndTheQueuedClick)
{
    Window w;
    std::vector<int> ids;
    w.panel->Bind(wxEVT_COMMAND_BUTTON_CLICKED, [&](wxCommandEvent& e) { ids.push_back(e.GetId()); });
    qvxStaticText* t = caption(w.panel, "Load");
    t->m_captureMouse = false;
    t->SetAdditionalID_int(0);
    EXPECT_EQ(t->m_additionalID, -1);
    t->setAdditionalID("");
    EXPECT_EQ(t->m_additionalID, -1);
    // Ids the resource system makes for names are negative: they count.
    t->setAdditionalID("IDS_LOAD");
    const int named = wxXmlResource::GetXRCID("IDS_LOAD");
    ASSERT_LT(named, -1);
    EXPECT_EQ(t->m_additionalID, named);
    t->SetAdditionalID_int(42);   // a name given earlier stays
    EXPECT_EQ(t->m_additionalID, named);
    wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
    t->GetEventHandler()->ProcessEvent(down);
    t->GetEventHandler()->ProcessEvent(up);
    EXPECT_TRUE(ids.empty());   // queued, not sent at once
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(ids, (std::vector<int>{named}));

    qvxStaticText* plain = caption(w.panel, "Save");
    plain->m_captureMouse = false;
    plain->SetAdditionalID_int(0);
    plain->SetAdditionalID_int(42);   // after a refused 0, a number still sets it
    EXPECT_EQ(plain->m_additionalID, 42);
}

TEST(StaticText, DisabledTextAtAThirdAndTheShiftOnTheWholeFace)
{
    Window w;
    qvxStaticText* t = caption(w.panel, "GAIN");
    const qvxBitmap enabled(*t->composed());
    ASSERT_GT(litPixels(enabled), 10);
    t->Enable(false);
    t->refresh(true);
    qvxGuiTest::pump(30);
    const qvxBitmap disabled(*t->composed());
    EXPECT_EQ(litPixels(disabled), 0);
    // Text pixels lie a third of the way from the background (red 40) to
    // the text.
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 80; ++x)
            if (px(enabled, x, y)[2] > 200) {
                EXPECT_NEAR(px(disabled, x, y)[2], 40 + 0.33 * (px(enabled, x, y)[2] - 40), 2) << x << "," << y;
            }
    // An empty text composes the bare background; the shift reaches it too.
    qvxStaticText* empty = caption(w.panel, "");
    EXPECT_EQ(px(*empty->composed(), 40, 11), (Px{80, 60, 40, 255}));
    empty->setHSLModifiers("0.5 0 0");
    empty->refresh(true);
    qvxGuiTest::pump(30);
    EXPECT_NE(px(*empty->composed(), 40, 11), (Px{80, 60, 40, 255}));
    // Without a text a caption never composes.
    auto* never = new qvxStaticText(w.panel, wxID_ANY, wxPoint(100, 10), wxSize(40, 20));
    never->refresh(true);
    qvxGuiTest::pump(30);
    EXPECT_FALSE(never->composed());
}

TEST(StaticText, SkinCaptionOnTheServer)
{
    DataFolder data;
    Window w;
    TestSkin skin({new qvxStaticTextXmlHandler});
    auto* t = skin.load<qvxStaticText>(w.panel, "caption", "qvxStaticText");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_text, "Bypass");
    EXPECT_EQ(t->m_additionalID, wxXmlResource::GetXRCID("bypass"));
    EXPECT_EQ(t->m_toolTipFormat, "Switches the module off");
    EXPECT_EQ(t->GetForegroundColour(), wxColour(255, 255, 255));
    t->SetBackgroundColour(wxColour(48, 48, 48));
    t->refresh(true);
    qvxGuiTest::pump(150);
    ASSERT_TRUE(t->composed());
    EXPECT_GT(litPixels(*t->composed()), 10);
    EXPECT_EQ(differingPixels(screenShot(t, 80, 22), *t->composed(), "statictext_bypass"), 0);
}
