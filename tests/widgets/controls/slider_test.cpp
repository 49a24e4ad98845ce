// The skinned slider on a real X server: geometry, travel curve, skin
// images, and a reversed XRC slider dragged by a simulated user whose
// screen pixels are compared with a composition made from the image files.
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxSlider.h"
#include "tests/widgets/bitmaps/bitmapTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxTestSupport.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <sys/stat.h>

using namespace qvxBitmapTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// A data folder with slider skins: type 0 (a 20 x 20 handle, lit top image
// and dark bottom image, soft alpha at the rim), type 1 (no alpha at all:
// every alpha byte 0), type 2 (missing).
class Skins {
public:
    Skins()
    {
        qvxTest::useRegistry(m_dir, m_dir.path());
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        mkdir(m_dir.file("skins").c_str(), 0777);
        mkdir(m_dir.file("skins/test").c_str(), 0777);
        qvxBitmap top(20, 20), bottom(20, 20), flat(20, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const int rim = (x == 0 || y == 0 || x == 19 || y == 19) ? 120 : 255;
                set(top, x, y, {60 + 5 * x, 180, 220 - 3 * y, rim});
                set(bottom, x, y, {30, 40 + 4 * y, 50 + x, rim});
                set(flat, x, y, {70, 80, 90, 0});
            }
        save(top, "slider_0_top.png");
        save(bottom, "slider_0_bottom.png");
        save(top, "slider_0_h_top.png");
        save(bottom, "slider_0_h_bottom.png");
        save(flat, "slider_1_top.png");
        save(flat, "slider_1_bottom.png");
    }
    std::string file(const std::string& name) const { return m_dir.file("skins/test/" + name); }
    std::string path() const { return m_dir.path(); }

private:
    void save(const qvxBitmap& b, const char* name) { EXPECT_TRUE(b.toImage().SaveFile(file(name), wxBITMAP_TYPE_PNG)); }
    qvxTest::TempDir m_dir;
};

class Window {
public:
    Window() : frame(new wxFrame(nullptr, wxID_ANY, "sliders", wxPoint(50, 50), wxSize(300, 260)))
    {
        panel = new wxPanel(frame, wxID_ANY);
        frame->Show();
        qvxGuiTest::pump(100);
    }
    ~Window()
    {
        frame->Destroy();
        qvxGuiTest::pump(20);
    }
    wxFrame* frame;
    wxPanel* panel;
};

qvxSlider* makeSlider(wxWindow* parent, int type, const wxString& label, wxSize size = wxSize(20, 100))
{
    auto* s = new qvxSlider(parent, wxID_ANY, wxPoint(10, 10), size);
    s->setMin(0);
    s->setMax(1);
    s->setLabel(label);
    s->setBitmapPath("skins/test/");
    s->setType(type);
    return s;
}

}  // namespace

TEST(Slider, GeometryAndTravelCurve)
{
    Skins skins;
    Window w;
    qvxSlider* s = makeSlider(w.panel, 0, "Vol");
    qvxGuiTest::pump(50);
    ASSERT_TRUE(s->m_bitmapsReady);
    EXPECT_EQ(s->m_imageHeight, 20);
    s->m_controlWidth = 20;
    s->m_controlHeight = 100;
    s->layout();
    EXPECT_EQ(s->track(), wxRect(0, 12, 20, 76));
    EXPECT_EQ(s->travel(), 56);
    EXPECT_EQ(s->fractionToPixel(1.0f), 10 + 12);       // the top of the track
    EXPECT_EQ(s->fractionToPixel(0.0f), 10 + 56 + 12);
    EXPECT_FLOAT_EQ(s->pixelToFraction(s->fractionToPixel(0.25f)), 0.25f);

    s->fLog = 2;
    const float f = s->curve(0.5f);
    EXPECT_NEAR(f, std::log(0.5 * (std::exp(2.0) - 1) + 1) / 2, 1e-6);
    EXPECT_NEAR(f, 0.7169, 1e-4);
    EXPECT_NEAR(s->inverseCurve(f), 0.5f, 1e-6);
    EXPECT_EQ(s->inverseCurve(1.5f), 1.0f);   // clamped on the log curve
    s->fLog = -1;
    EXPECT_EQ(s->inverseCurve(1.5f), 1.5f);   // not on the linear one
}

TEST(Slider, ImagesWithoutAlphaAreMadeOpaqueAndMissingOnesStillDrawTheTrack)
{
    Skins skins;
    Window w;
    qvxSlider* flat = makeSlider(w.panel, 1, "");
    ASSERT_NE(flat->m_pTopImage, nullptr);
    EXPECT_EQ(px(*flat->m_pTopImage, 5, 5)[3], 255);
    qvxSlider* lit = makeSlider(w.panel, 0, "");
    EXPECT_EQ(px(*lit->m_pTopImage, 0, 0)[3], 120);   // alpha kept

    qvxSlider* missing = makeSlider(w.panel, 2, "");
    EXPECT_TRUE(missing->m_bitmapsReady);
    EXPECT_EQ(missing->m_imageWidth, 0);
    missing->SetSize(40, 100);
    missing->SetBackgroundColour(wxColour(100, 100, 100));
    missing->refresh(true);
    qvxGuiTest::pump(100);
    ASSERT_TRUE(missing->composed());
    // The handle is absent, yet the frame still shades the plain background.
    EXPECT_EQ(px(*missing->composed(), 20, 50)[0], 100);
    bool shaded = false;
    for (int y = 0; y < 100; ++y)
        shaded = shaded || px(*missing->composed(), 3, y)[0] != 100;
    EXPECT_TRUE(shaded);
}

TEST(Slider, ReversedXrcSliderDraggedUpSendsZeroAndStoresOne)
{
    Skins skins;
    const std::string xrc = skins.path() + "/slider.xrc";
    qvxTest::writeFile(xrc, R"(<?xml version="1.0"?>
<resource>
  <object class="wxPanel" name="page">
    <bg>#646464</bg>
    <object class="qvxSlider" name="fader">
      <pos>30,20</pos>
      <size>20,100</size>
      <midiAware>1</midiAware>
      <IsVertical>1</IsVertical>
      <fMin>1</fMin>
      <fMax>0</fMax>
      <BITMAP_PATH>skins/test\</BITMAP_PATH>
      <Type>0</Type>
    </object>
  </object>
</resource>
)");
    wxXmlResource::Get()->InitAllHandlers();
    wxXmlResource::Get()->AddHandler(new qvxSliderXmlHandler);
    ASSERT_TRUE(wxXmlResource::Get()->Load(xrc));
    Window w;
    wxPanel* page = wxXmlResource::Get()->LoadPanel(w.frame, "page");
    ASSERT_NE(page, nullptr);
    page->SetSize(w.frame->GetClientSize());
    auto* s = dynamic_cast<qvxSlider*>(page->FindWindow("control"));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->m_reversed);
    EXPECT_TRUE(s->midiAware);
    EXPECT_EQ(s->BITMAP_PATH, "skins/test");
    s->SetBackgroundColour(wxColour(100, 100, 100));
    ASSERT_TRUE(s->m_bitmapsReady);
    ASSERT_EQ(s->m_imageHeight, 20);
    int sent = -99, events = 0;
    page->Bind(wxEVT_SCROLL_THUMBTRACK, [&](wxScrollEvent& e) {
        sent = e.GetPosition();
        ++events;
    });
    qvxGuiTest::pump(200);

    // The handle sits at the bottom (value 0, position 0): grab it there and
    // drag it above the top.
    wxUIActionSimulator user;
    const wxPoint handle = s->ClientToScreen(wxPoint(10, 90));
    user.MouseMove(handle);
    qvxGuiTest::pump(50);
    user.MouseDown();
    qvxGuiTest::pump(50);
    for (int dy = 10; dy <= 130; dy += 10) {
        user.MouseMove(handle - wxPoint(0, dy));
        qvxGuiTest::pump(20);
    }
    user.MouseUp();
    qvxGuiTest::pump(150);
    EXPECT_GT(events, 0);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(s->getValue(), 1.0f);
    EXPECT_FALSE(s->m_mouseDown);

    // What the screen shows equals the composition from the image files:
    // background, groove and frame shaded by 64, and at position 1 the top
    // image alone at offset 0.
    s->m_pCallback = nullptr;
    qvxBitmap top(wxString(skins.file("slider_0_top.png")), qvxBitmap::kAnyType);
    qvxBitmap want(20, 100);
    want.fillColour(wxColour(100, 100, 100), true);
    want.shadeBevel({20 / 2 - 1, 10, 2, 80}, 64);
    want.shadeBevel({3, 3, 15, 95}, 64);
    want.blit(&top, 0, 0, 1.0f);
    s->refresh(true);
    qvxGuiTest::pump(100);
    wxBitmap shot(20, 100, 24);
    {
        wxScreenDC screen;
        wxMemoryDC mem(shot);
        const wxPoint at = s->GetScreenPosition();
        mem.Blit(0, 0, 20, 100, &screen, at.x, at.y);
    }
    const wxImage seen = shot.ConvertToImage();
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 20; ++x) {
            const Px p = px(want, x, y);
            if (seen.GetRed(x, y) != p[2] || seen.GetGreen(x, y) != p[1] || seen.GetBlue(x, y) != p[0])
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

TEST(Slider, PressBesideTheHandleKeepsTheGrabOffset)
{
    Skins skins;
    Window w;
    qvxSlider* s = makeSlider(w.panel, 0, "");
    s->m_captureMouse = false;
    qvxGuiTest::pump(50);
    s->m_controlWidth = 20;
    s->m_controlHeight = 100;
    auto send = [&](wxEventType type, int y) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(5, y));
        e.m_leftDown = type != wxEVT_LEFT_UP;
        s->GetEventHandler()->ProcessEvent(e);
    };
    // Value 0: handle centre at 90. Grab it 4 pixels below its centre.
    send(wxEVT_LEFT_DOWN, 94);
    EXPECT_EQ(s->m_grabOffset, 4);
    send(wxEVT_LEFT_UP, 94);
    send(wxEVT_LEFT_DOWN, 30);   // beside the handle: the old offset stays
    EXPECT_EQ(s->m_grabOffset, 4);
    send(wxEVT_MOTION, 54);      // centre goes to 50: position 0.5
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    send(wxEVT_LEFT_UP, 54);
}
