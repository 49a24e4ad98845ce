// The push button: toggles, momentary presses, radio groups, the linked
// bool, the image fallbacks, the test skin, and real clicks on the X server
// whose pixels are the skin's pressed image over the background.
#include "widgets/controls/qvxPushButton.h"
#include "tests/widgets/controls/knobTestSupport.h"
#include "tests/support/qvxGuiPump.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <sys/stat.h>

using namespace qvxControlTest;
using qvxBitmapTest::Px;
using qvxBitmapTest::px;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Clicks received by a window, by id; storage outlives the window's queue.
struct Clicks {
    explicit Clicks(wxWindow* w)
    {
        w->Bind(wxEVT_COMMAND_BUTTON_CLICKED, [ids = ids](wxCommandEvent& e) { ids->push_back(e.GetId()); });
    }
    std::vector<int> take()
    {
        wxTheApp->ProcessPendingEvents();
        std::vector<int> out;
        out.swap(*ids);
        return out;
    }
    std::shared_ptr<std::vector<int>> ids = std::make_shared<std::vector<int>>();
};

qvxPushButton* button(wxWindow* parent, int id, int group = 0, bool sticky = true)
{
    auto* b = new qvxPushButton(parent, id, wxPoint(10 + 50 * (id % 5), 10), wxSize(40, 20));
    b->m_group = group;
    b->m_sticky = sticky;
    b->m_captureMouse = false;
    return b;
}

void press(qvxPushButton* b)
{
    wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
    b->GetEventHandler()->ProcessEvent(down);
    b->GetEventHandler()->ProcessEvent(up);
}

// A data folder with button images made for the test.
class ButtonFolder {
public:
    ButtonFolder()
    {
        qvxTest::useRegistry(m_dir, m_dir.path());
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        mkdir(m_dir.file("buttons").c_str(), 0777);
    }
    // The colour over the top-left quarter only when quarter is set, the
    // rest clear.
    void image(const std::string& name, int w, int h, Px colour, bool quarter = false)
    {
        qvxBitmap b(w, h);
        qvxBitmapTest::fill(b, quarter ? Px{0, 0, 0, 0} : colour);
        for (int y = 0; y < (quarter ? h / 2 : 0); ++y)
            for (int x = 0; x < w / 2; ++x)
                qvxBitmapTest::set(b, x, y, colour);
        EXPECT_TRUE(b.toImage().SaveFile(wxString(m_dir.file(name)), wxBITMAP_TYPE_PNG));
    }

private:
    qvxTest::TempDir m_dir;
};

}  // namespace

TEST(PushButton, StickyTogglesMomentaryPressesAndEveryPressPostsOneClick)
{
    Window w;
    Clicks clicks(w.panel);
    auto* sticky = button(w.panel, 1);
    auto* momentary = button(w.panel, 2, 0, false);
    press(sticky);
    EXPECT_TRUE(sticky->isPressed());
    press(sticky);
    EXPECT_FALSE(sticky->isPressed());
    EXPECT_EQ(clicks.take(), (std::vector<int>{1, 1}));

    // Held down: pressed until the 500 ms repeat timer lets it go.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    momentary->GetEventHandler()->ProcessEvent(down);
    EXPECT_TRUE(momentary->isPressed());
    qvxGuiTest::pump(300);
    EXPECT_TRUE(momentary->isPressed());
    qvxGuiTest::pump(400);
    EXPECT_FALSE(momentary->isPressed());
    EXPECT_EQ(clicks.take(), (std::vector<int>{2}));

    // A double click's second click is a press of its own.
    wxMouseEvent twice(wxEVT_LEFT_DCLICK);
    press(sticky);
    sticky->GetEventHandler()->ProcessEvent(twice);
    EXPECT_FALSE(sticky->isPressed());
    EXPECT_EQ(clicks.take().size(), 2u);

    // MIDI learn: the click arrives before the call returns, state unchanged.
    int inside = 0;
    w.panel->Bind(wxEVT_COMMAND_BUTTON_CLICKED, [&](wxCommandEvent& e) {
        ++inside;
        e.Skip();
    });
    sticky->sendValueEvent();
    EXPECT_EQ(inside, 1);
    EXPECT_FALSE(sticky->isPressed());
}

TEST(PushButton, GroupsAreRadioButtonsOfOneParent)
{
    Window w;
    wxPanel* other = new wxPanel(w.panel, wxID_ANY, wxPoint(0, 100), wxSize(300, 50));
    Clicks clicks(w.panel);
    qvxPushButton* a = button(w.panel, 1, 1);
    qvxPushButton* b = button(w.panel, 2, 1);
    qvxPushButton* c = button(w.panel, 3, 1);
    qvxPushButton* loner = button(w.panel, 4, 0);
    qvxPushButton* elsewhere = button(other, 5, 1);
    bool aLinked = false;
    a->setLinkedBool(&aLinked);
    press(a);
    press(loner);
    press(elsewhere);
    EXPECT_TRUE(aLinked);
    press(b);
    EXPECT_FALSE(a->isPressed());
    EXPECT_FALSE(aLinked);
    EXPECT_TRUE(b->isPressed());
    EXPECT_FALSE(c->isPressed());
    EXPECT_TRUE(loner->isPressed());      // group 0 takes no part
    EXPECT_TRUE(elsewhere->isPressed());  // another parent's group 1
    // a posts nothing when released; the other parent's click rises to this one.
    std::vector<int> got = clicks.take();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 4, 5}));
    press(b);
    EXPECT_FALSE(a->isPressed() || b->isPressed() || c->isPressed());
}

TEST(PushButton, PressedFromCodeAndByALinkedVariable)
{
    Window w;
    Clicks clicks(w.panel);
    qvxPushButton* a = button(w.panel, 1, 3);
    qvxPushButton* b = button(w.panel, 2, 3);
    qvxPushButton* m = button(w.panel, 3, 3, false);
    m->setPressed(true, false);
    m->setPressed(true, true);
    EXPECT_FALSE(m->isPressed());

    a->setPressed(true, false);   // no event
    EXPECT_TRUE(a->isPressed());
    EXPECT_TRUE(clicks.take().empty());
    b->setPressed(true, true);    // a click: posted, and a let go
    EXPECT_TRUE(b->isPressed());
    EXPECT_FALSE(a->isPressed());
    EXPECT_EQ(clicks.take(), (std::vector<int>{2}));
    b->setPressed(true, true);    // already pressed: nothing
    EXPECT_TRUE(clicks.take().empty());

    bool on = true;
    a->setLinkedBool(&on);        // a variable that holds true presses a
    EXPECT_TRUE(a->isPressed());
    EXPECT_FALSE(b->isPressed());
    a->setLinkedBool(nullptr);    // unlinking changes nothing
    EXPECT_TRUE(a->isPressed());
    bool held = true;
    m->setLinkedBool(&held);      // momentary: the variable follows the button
    EXPECT_TRUE(held);            // m is released: nothing differs, nothing written
    EXPECT_TRUE(clicks.take().empty());
}

TEST(PushButton, ImageFallbacksAndTheAtFolder)
{
    ButtonFolder folder;
    folder.image("pushbutton_off_1.png", 20, 10, {0, 0, 255, 255}, true);   // released only
    folder.image("buttons/pushbutton_on_2.png", 30, 12, {1, 2, 3, 255});
    folder.image("buttons/pushbutton_off_2.png", 30, 12, {4, 5, 6, 255});
    folder.image("buttons/pushbutton_on_3.png", 30, 12, {1, 2, 3, 255});   // pressed only
    Window w;
    struct Case {
        const char* path;
        int type, width, height;
    } cases[] = {{"@", 1, 20, 10}, {"@/", 1, 20, 10}, {"buttons/", 2, 30, 12}, {"buttons", 2, 30, 12},
                 {"buttons", 3, 1, 1}, {"buttons", 9, 1, 1}};
    for (const Case& c : cases) {
        auto* b = new qvxPushButton(w.panel, wxID_ANY);
        b->setBitmapPath(c.path);
        b->setType(c.type);
        EXPECT_EQ(b->m_controlWidth, c.width) << c.path << " " << c.type;
        EXPECT_EQ(b->m_controlHeight, c.height) << c.path << " " << c.type;
        if (c.type != 1)
            continue;
        // The drop-shadow pair from a 10 x 5 red face: the released face at
        // (0, 0) over its shadow two pixels down and right, the pressed face
        // one pixel down and right. The shadow is black at a quarter of the
        // 2 x 2 mean of the face's alpha.
        struct Pixel {
            int x, y;
            Px off, on;
        } pixels[] = {
            {5, 3, {0, 0, 255, 255}, {0, 0, 255, 255}},
            {0, 0, {0, 0, 255, 255}, {0, 0, 0, 0}},
            {10, 5, {0, 0, 0, 63}, {0, 0, 255, 255}},
            {11, 6, {0, 0, 0, 63}, {0, 0, 0, 63}},
            {12, 6, {0, 0, 0, 31}, {0, 0, 0, 31}},
            {13, 6, {0, 0, 0, 0}, {0, 0, 0, 0}},
        };
        for (const Pixel& p : pixels) {
            EXPECT_EQ(px(*b->m_pBitmapOff, p.x, p.y), p.off) << p.x << "," << p.y;
            EXPECT_EQ(px(*b->m_pBitmapOn, p.x, p.y), p.on) << p.x << "," << p.y;
        }
    }
}

TEST(PushButton, RecolouringStartsFromTheDecodedImagesEachTime)
{
    ButtonFolder folder;
    folder.image("buttons/pushbutton_on_2.png", 30, 12, {40, 80, 200, 255});
    folder.image("buttons/pushbutton_off_2.png", 30, 12, {40, 80, 200, 255});
    Window w;
    auto* b = new qvxPushButton(w.panel, wxID_ANY, wxPoint(10, 10), wxSize(30, 12));
    b->setBitmapPath("buttons");
    b->setType(2);
    b->setHSLModifiers("0.3 0 0");
    std::vector<Px> seen;
    for (int k = 0; k < 3; ++k) {
        b->refresh(true);
        qvxGuiTest::pump(30);
        ASSERT_TRUE(b->composed());
        seen.push_back(px(*b->composed(), 15, 6));
    }
    EXPECT_NE(seen[0], (Px{40, 80, 200, 255}));
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1], seen[2]);
}

TEST(PushButton, RealClicksOnTheSkinButtons)
{
    DataFolder data;
    Window w;
    TestSkin skin({new qvxPushButtonXmlHandler});
    auto* bypass = skin.load<qvxPushButton>(w.panel, "bypass", "qvxPushButton");
    auto* tweak = skin.load<qvxPushButton>(w.panel, "tweak", "qvxPushButton");
    auto* panic = skin.load<qvxPushButton>(w.panel, "panic", "qvxPushButton");
    auto* midi = skin.load<qvxPushButton>(w.panel, "midi", "qvxPushButton");
    ASSERT_TRUE(bypass && tweak && panic && midi);
    EXPECT_EQ(bypass->GetSize(), wxSize(40, 20));
    EXPECT_EQ(bypass->m_group, 1);
    EXPECT_TRUE(bypass->m_sticky && bypass->m_hoveringSquare && bypass->midiAware);
    EXPECT_EQ(bypass->m_toolTipFormat, "Bypass");
    EXPECT_FALSE(panic->m_sticky);
    EXPECT_FALSE(panic->m_hoveringSquare);   // "true" is not "1"
    EXPECT_EQ(midi->GetSize(), wxSize(40, 20));   // made from its released image
    for (qvxPushButton* b : {bypass, tweak, panic, midi})
        b->SetBackgroundColour(wxColour(48, 48, 48));
    Clicks clicks(w.panel);
    qvxGuiTest::pump(200);

    wxUIActionSimulator user;
    auto click = [&](qvxPushButton* b) {
        user.MouseMove(b->ClientToScreen(wxPoint(20, 10)));
        qvxGuiTest::pump(40);
        user.MouseClick();
        qvxGuiTest::pump(80);
    };
    click(bypass);
    click(tweak);
    EXPECT_FALSE(bypass->isPressed());
    EXPECT_TRUE(tweak->isPressed());
    click(panic);
    EXPECT_FALSE(panic->isPressed());   // released with the button
    EXPECT_EQ(clicks.take(), (std::vector<int>{bypass->GetId(), tweak->GetId(), panic->GetId()}));

    // The pressed face over the background, as the screen shows it (the
    // pointer is away, so no hover frame).
    user.MouseMove(w.frame->ClientToScreen(wxPoint(390, 190)));
    qvxGuiTest::pump(80);
    // Every composition takes a fresh copy through the colour model once.
    qvxBitmap face(wxString(DataFolder::skin("pushbutton_on_85.png")), qvxBitmap::kAnyType);
    face.modifyHSL(0, 0, 0, 1);
    qvxBitmap want(40, 20);
    want.fillColour(wxColour(48, 48, 48), true);
    want.blit(&face, 0, 0, 1.0f);
    tweak->refresh(true);
    qvxGuiTest::pump(80);
    EXPECT_EQ(differingPixels(screenShot(tweak, 40, 20), want, "pushbutton_on_85"), 0);

    // Under the pointer a hovering button shows its dotted frame (its value
    // tip left out, which would show under the pointer).
    bypass->setToolTip("", false);
    bypass->refresh(true);
    user.MouseMove(bypass->ClientToScreen(wxPoint(19, 10)));
    qvxGuiTest::pump(60);
    user.MouseMove(bypass->ClientToScreen(wxPoint(20, 10)));
    qvxGuiTest::pump(120);
    qvxBitmap off(wxString(DataFolder::skin("pushbutton_off_84.png")), qvxBitmap::kAnyType);
    off.modifyHSL(0, 0, 0, 1);
    EXPECT_EQ(bypass->ScreenToClient(wxGetMousePosition()), wxPoint(20, 10));
    EXPECT_FALSE(bypass->m_hoverSuppressed);
    qvxBitmap framed(40, 20);
    framed.fillColour(wxColour(48, 48, 48), true);
    framed.blit(&off, 0, 0, 1.0f);
    qvxPushButton::invertDottedFrame(framed, 40, 20);
    // The face painted carries the frame. (Read back from the server the
    // frame does not show under Xvfb while the pointer rests on the window;
    // the picture the paint handler draws is checked instead.)
    EXPECT_TRUE(bypass->m_hoverShown);
    EXPECT_EQ(differingPixels(*bypass->composed(), framed, "pushbutton_hover_84"), 0);
    // Leaving takes it away; a disabled button shows none.
    user.MouseMove(w.frame->ClientToScreen(wxPoint(390, 190)));
    qvxGuiTest::pump(120);
    EXPECT_FALSE(bypass->m_hoverShown);
    bypass->Enable(false);
    user.MouseMove(bypass->ClientToScreen(wxPoint(20, 10)));
    qvxGuiTest::pump(60);
    user.MouseMove(bypass->ClientToScreen(wxPoint(21, 10)));
    qvxGuiTest::pump(120);
    EXPECT_FALSE(bypass->m_hoverShown);
}

// A dialog disables the whole panel and enables it again, which tells the
// buttons nothing. One painted meanwhile composes its dimmed face; once
// the panel is enabled its next paint shows the full face again, whether
// the rack refreshes its controls or only the toolkit repaints it.
TEST(PushButton, AParentEnabledAgainShowsTheFullFaceUntouched)
{
    DataFolder data;
    Window w;
    TestSkin skin({new qvxPushButtonXmlHandler});
    auto* tweak = skin.load<qvxPushButton>(w.panel, "tweak", "qvxPushButton");
    ASSERT_TRUE(tweak);
    tweak->SetBackgroundColour(wxColour(48, 48, 48));
    wxUIActionSimulator().MouseMove(w.frame->ClientToScreen(wxPoint(390, 190)));
    qvxGuiTest::pump(150);
    const qvxBitmap full = screenShot(tweak, 40, 20);
    qvxBitmap background(40, 20);
    background.fillColour(wxColour(48, 48, 48), true);
    ASSERT_GT(differingPixels(full, background, "pushbutton_full"), 40) << "no face on the screen";

    for (bool byTheRack : {true, false}) {
        SCOPED_TRACE(byTheRack ? "the rack refreshes the controls" : "the toolkit repaints the button");
        // Painted while the parent is disabled, as when a dialog over it closes.
        w.panel->Enable(false);
        tweak->Refresh(false);
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return !tweak->m_composedEnabled; }, 30000));
        EXPECT_GT(differingPixels(*tweak->composed(), full, "pushbutton_dimmed", 8), 40) << "not dimmed";
        w.panel->Enable(true);
        if (byTheRack)
            qvxControl::refreshWithin(w.panel);
        else
            tweak->Refresh(false);
        qvxGuiTest::pump(150);
        EXPECT_EQ(differingPixels(screenShot(tweak, 40, 20), full, "pushbutton_enabled_again", 2), 0);
    }
}
