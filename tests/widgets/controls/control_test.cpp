// The skinned control base on a real X server: value model, number checks,
// the value tip and the MIDI menu.
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxTipWindow.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "widgets/controls/qvxPopupMenu.h"
#include "tests/widgets/bitmaps/bitmapTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace qvxBitmapTest;

namespace {

// Drives the control base, its value tip, the popup menu and the tip window through real windows
// and reads back their state. Most input is an event made by hand and given to the window's
// handler, which runs at once; timers, painting and delayed destruction need pump to run the event
// loop. While a Frame lives, the Ctrl key and the pointer position come from two globals that a
// test sets by assignment. These globals and the tip's owner are shared by the process, so a test
// sets the pointer before it opens a menu and lets go of Ctrl when done.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Read through the two functions below whenever a query is made, so a new value counts from the
// next query on, with no event sent.
bool g_ctrl = false;
wxPoint g_pointer{300, 200};
bool ctrlQuery() { return g_ctrl; }
wxPoint pointerQuery() { return g_pointer; }

// The parent window for one test, with the Ctrl and pointer queries tied to its lifetime. Controls
// made with new become children of the window and are deleted with it.
class Frame {
public:
    Frame() : frame(new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), wxSize(400, 300)))
    {
        frame->Show();
        qvxSetCtrlQuery(&ctrlQuery);
        qvxSetPointerQuery(&pointerQuery);
    }
    ~Frame()
    {
        // The window goes first and the loop runs, so whatever asks for Ctrl or the pointer while
        // closing still gets the test's answers. Only then are the two functions taken out.
        frame->Destroy();
        qvxGuiTest::pump(20);
        qvxSetCtrlQuery(nullptr);
        qvxSetPointerQuery(nullptr);
    }
    wxFrame* frame;
};

// Counts the calls a control makes for a gesture. A motion during a press arrives as
// controlReserved, so that one is counted as a drag.
struct Gestures : qvxControlCallback {
    int pressed = 0, released = 0, dragged = 0;
    void controlPressed() override { ++pressed; }
    void controlReleased() override { ++released; }
    void controlReserved() override { ++dragged; }
};

}  // namespace

TEST(Control, RangesValuesAndAngles)
{
    Frame f;
    auto* c = new qvxControl(f.frame, wxID_ANY);
    c->setMin(10);
    c->setMax(0);
    // Bounds given the wrong way round are stored in ascending order, and the flag remembers that
    // the skin meant them reversed.
    EXPECT_EQ(c->fMin, 0.0f);
    EXPECT_EQ(c->fMax, 10.0f);
    EXPECT_TRUE(c->m_reversed);
    float linked = -1;
    int32_t linkedInt = -1;
    // Linked before the value is set, since setValue is what writes through these pointers.
    c->m_pLinkedFloat = &linked;
    c->m_pLinkedInt = &linkedInt;
    c->setValue(2);
    // In a reversed range of 0 to 10 the value 2 is stored as 0 + 10 - 2 = 8, and 8 / 10 gives the
    // position 0.8. The linked numbers get the stored value, not the one passed in.
    EXPECT_EQ(c->getValue(), 8.0f);   // the mirror is stored
    EXPECT_FLOAT_EQ(c->getPosition(), 0.8f);
    EXPECT_EQ(linked, 8.0f);
    EXPECT_EQ(linkedInt, 8);

    auto* unset = new qvxControl(f.frame, wxID_ANY);
    unset->setValue(42);   // no range yet: stored unclamped, nothing linked
    EXPECT_EQ(unset->getValue(), 42.0f);

    auto* whole = new qvxControl(f.frame, wxID_ANY);
    whole->INTEGER_LOCKED = true;
    whole->setMin(0);
    whole->setMax(4);
    whole->setValue(4.7f);
    // With whole numbers the range reaches one past the maximum, so 4 has a stretch as wide as 0
    // to 3 have: 4.0 up to 5. A clamp at 4 would have cut 4.7.
    EXPECT_EQ(whole->getValue(), 4.7f);   // the top is 5
    EXPECT_EQ(whole->valueToPosition(5), 1.0f);
    auto* plain = new qvxControl(f.frame, wxID_ANY);
    plain->setMin(0);
    plain->setMax(4);
    EXPECT_EQ(plain->rangeTop(), 4.0f);
    g_ctrl = true;   // Ctrl held: integer mode for every mapping meanwhile
    // The top is worked out at each call and not stored: the same control gives 4 before and 5
    // while Ctrl is held.
    EXPECT_EQ(plain->rangeTop(), 5.0f);
    g_ctrl = false;

    // Non-numbers: NaN and infinity become 0.5 (then clamped), denormals 0.
    for (auto [in, want] : {std::pair{std::numeric_limits<float>::quiet_NaN(), 0.5f},
                            {std::numeric_limits<float>::infinity(), 0.5f},
                            {std::numeric_limits<float>::denorm_min(), 0.0f}}) {
        // The range is 0 to 4 here, so 0.5 and 0 both pass the clamp unchanged.
        plain->setValue(in);
        EXPECT_EQ(plain->getValue(), want);
    }

    // The angle falls as the position rises. From 3.926875 down to -0.7853748 is a sweep of
    // 4.7122498, the factor used in the curved case below.
    EXPECT_FLOAT_EQ(plain->positionToAngle(0), 3.926875f);
    EXPECT_FLOAT_EQ(plain->positionToAngle(1), -0.7853748f);
    plain->fLog = 2;
    // The curve leaves both ends where they are and bends what lies between. For 0.5 and a curve
    // of 2 the logarithm is about 1.434, half of it 0.717, so the middle position has already
    // turned some 72 percent of the sweep.
    EXPECT_NEAR(plain->positionToAngle(0.5f), 3.926875f - 4.7122498f * std::log(0.5f * (std::exp(2.0f) - 1) + 1) / 2,
                1e-5);

    // Any run of slashes at the end must come out as one, because file names are appended straight
    // to this path.
    plain->setBitmapPath("skins/amp//");
    EXPECT_EQ(plain->BITMAP_PATH, "skins/amp/");
    // Two numbers are given for three fields: the third one stays 0.
    plain->setHSLModifiers("0.25 -0.5");
    EXPECT_EQ(plain->m_hue, 0.25f);
    EXPECT_EQ(plain->m_saturation, -0.5f);
    EXPECT_EQ(plain->m_lightness, 0.0f);
}

TEST(Control, TipTextAndWindow)
{
    Frame f;
    auto* c = new qvxControl(f.frame, wxID_ANY, wxPoint(10, 10), wxSize(40, 40));
    c->INTEGER_LOCKED = true;
    c->setMin(0);
    c->setMax(10);
    c->setToolTip("%.0f", false);
    c->setValue(3.7f);
    // The fraction is dropped before formatting. "%.0f" alone would round 3.7 to 4 and 10.6 to 11,
    // one past the maximum.
    EXPECT_EQ(c->tipText(), "3");
    c->setValue(10.6f);
    EXPECT_EQ(c->tipText(), "10");

    auto* r = new qvxControl(f.frame, wxID_ANY, wxPoint(60, 10), wxSize(40, 40));
    r->setMin(10);
    r->setMax(0);
    r->setValue(2);
    r->setToolTip("%.1f %s\nsecond", false);
    r->Unit = "dB";
    // The value is stored mirrored as 8, and the tip mirrors it back to 2.0. The unit fills the
    // %s, and the line break in the format is kept.
    EXPECT_EQ(r->tipText(), "2.0 dB\nsecond");   // the value the skin meant

    // The same format as before, now with true: this time the control ends up owning a visible
    // tip.
    r->setToolTip("%.1f %s\nsecond", true);
    qvxGuiTest::pump(50);
    EXPECT_EQ(qvxControl::tipOwner(), r);
    c->showTip();   // one tip for the process: it changes owner
    EXPECT_EQ(qvxControl::tipOwner(), c);
    c->setToolTip("", true);   // an empty format takes it away
    EXPECT_EQ(qvxControl::tipOwner(), nullptr);

    // A control going away takes the tip with it, whoever owns it.
    r->showTip();
    qvxGuiTest::pump(20);
    c->Destroy();
    qvxGuiTest::pump(20);
    EXPECT_EQ(qvxControl::tipOwner(), nullptr);
    // Opened again after the tip was taken away, which also shows that losing it once does not
    // stop the next one.
    r->showTip();
    r->Destroy();   // the tip's own parent
    qvxGuiTest::pump(20);
    EXPECT_EQ(qvxControl::tipOwner(), nullptr);
}

TEST(Control, GesturesReachTheCallback)
{
    Frame f;
    auto* c = new qvxControl(f.frame, wxID_ANY, wxPoint(10, 10), wxSize(40, 40));
    Gestures g;
    c->m_pCallback = &g;
    // Without capture the made-up presses do not take hold of the real pointer.
    c->m_captureMouse = false;
    // Sends one mouse event straight to the control. The button state is given apart from the
    // type, so a motion can claim that the button is up although no release was ever sent.
    auto send = [&](wxEventType type, int x, int y, bool left) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_leftDown = left;
        e.SetEventObject(c);
        c->GetEventHandler()->ProcessEvent(e);
    };
    send(wxEVT_LEFT_DOWN, 5, 5, true);
    // The second press finds the first still open and closes it before it starts its own: two
    // presses, one release.
    send(wxEVT_LEFT_DOWN, 5, 5, true);   // a lost release is made up first
    EXPECT_EQ(g.pressed, 2);
    EXPECT_EQ(g.released, 1);
    // The forced release ends the gesture, so the real release two steps later finds no press and
    // the count stays at 2.
    send(wxEVT_MOTION, 6, 6, false);     // the button is up: forced release
    EXPECT_EQ(g.released, 2);
    EXPECT_FALSE(c->m_mouseDown);
    EXPECT_GE(g.dragged, 1);
    send(wxEVT_LEFT_UP, 6, 6, false);    // no press: ignored
    EXPECT_EQ(g.released, 2);

    // A 30 ms timer could fire several times in the 150 ms below. The count rises by one only, so
    // a release made by the timer happens once per press.
    c->startRepeatTimer(30);
    send(wxEVT_LEFT_DOWN, 5, 5, true);
    qvxGuiTest::pump(150);                // the timer releases while held
    EXPECT_EQ(g.released, 3);
    c->startRepeatTimer(1000);
    // A negative interval removes the running timer instead of starting another.
    c->startRepeatTimer(-1);
    EXPECT_EQ(c->m_pRepeatTimer, nullptr);
}

TEST(Control, DestroyedWhileHeldItGivesThePointerBack)
{
    Frame f;
    auto* held = new qvxControl(f.frame, wxID_ANY, wxPoint(10, 10), wxSize(40, 40));
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(5, 5));
    press.m_leftDown = true;
    press.SetEventObject(held);
    held->GetEventHandler()->ProcessEvent(press);
    // Capture was left on here, unlike in the gesture test, so the press alone must have taken the
    // pointer.
    ASSERT_EQ(wxWindow::GetCapture(), held);
    // Deleted at once, with the button still down and no release to come. Giving the pointer back
    // is therefore left to the destructor; otherwise wxWidgets would go on naming a dead window as
    // the capture.
    delete held;
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);

    // The next control pressed and released finds no stale capture.
    auto* next = new qvxControl(f.frame, wxID_ANY, wxPoint(60, 10), wxSize(40, 40));
    press.SetEventObject(next);
    next->GetEventHandler()->ProcessEvent(press);
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(wxPoint(5, 5));
    release.SetEventObject(next);
    next->GetEventHandler()->ProcessEvent(release);
    // A leftover entry from the deleted control would show here, because wxWidgets goes back to
    // the previous capture when the current one is released.
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST(Control, BlendLayersClipsToAllThreeImages)
{
    Frame f;
    auto* c = new qvxControl(f.frame, wxID_ANY);
    auto dst = std::make_shared<qvxBitmap>(4, 4), a = std::make_shared<qvxBitmap>(3, 3),
         b = std::make_shared<qvxBitmap>(3, 3);
    fill(*dst, {9, 9, 9, 33});
    fill(*a, {200, 100, 50, 255});
    fill(*b, {0, 0, 0, 0});
    // Placed at x = 2, y = -1 with a size of 10 by 10, far more than any of the images has. The 4
    // by 4 target leaves columns 2 and 3, and the 3 rows of A start one above it, which leaves
    // rows 0 and 1.
    c->blendLayers(dst, a, b, 2, -1, 10, 10, 1.0f, 1.0f);
    // B is fully transparent, so A's colours come through alone. The 33 is the target's own alpha,
    // which blending must not touch.
    EXPECT_EQ(px(*dst, 2, 0), (Px{200, 100, 50, 33}));   // A's colours, alpha kept
    EXPECT_EQ(px(*dst, 3, 1), (Px{200, 100, 50, 33}));
    EXPECT_EQ(px(*dst, 2, 2), (Px{9, 9, 9, 33}));        // A has two rows left after y = -1
    EXPECT_EQ(px(*dst, 1, 0), (Px{9, 9, 9, 33}));
    fill(*a, {200, 100, 50, 0});
    const qvxBitmap before(*dst);
    c->blendLayers(dst, a, b, 0, 0, 4, 4, 0.5f, 1.0f);     // both transparent
    EXPECT_TRUE(samePixels(*dst, before));
    // A missing layer and a NaN factor both end without a pixel written, so the target still
    // equals the copy taken before.
    c->blendLayers(dst, a, nullptr, 0, 0, 4, 4, 0.5f, 1.0f);
    c->blendLayers(dst, a, b, 0, 0, 4, 4, NAN, 1.0f);
    EXPECT_TRUE(samePixels(*dst, before));
}

TEST(PopupMenu, SizesPlacementAndChoosing)
{
    Frame f;
    int chosen = 0, chosenId = 0;
    f.frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) {
        ++chosen;
        chosenId = e.GetId();
    });
    auto* menu = new wxMenu();
    menu->Append(XRCID("IDS_QVX_CONTROL_MIDI_LEARN"), "Midi learn...");
    menu->Append(XRCID("IDS_QVX_CONTROL_MIDI_CLEAR"), "Midi clear");
    // Set before the menu opens, because its place follows from the pointer: 300 - 2 and 200 - 6
    // give the corner 298, 194 checked below.
    g_pointer = wxPoint(300, 200);
    qvxPopupMenu* root = qvxPopupMenu::popup(f.frame, menu);
    bool destroyed = false;
    root->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        // Destroy events travel up from child windows, so one from a child of the menu could
        // arrive here too. Only the menu's own counts.
        if (e.GetEventObject() == root)
            destroyed = true;
        e.Skip();
    });
    qvxGuiTest::pump(50);
    qvxBitmap measure;
    // The labels are measured at the size the menu draws with, so the expected width does not
    // depend on the fonts of the machine.
    measure.m_textSize = 14;
    int learn = 0, clear = 0;
    measure.getTextExtent("Midi learn...", &learn, nullptr);
    measure.getTextExtent("Midi clear", &clear, nullptr);
    // The wider label plus 12 pixels across. Two rows make 52 pixels; the next test's menu with a
    // separator between two rows makes 54, so a separator adds 2.
    EXPECT_EQ(root->GetSize(), wxSize(std::max(learn, clear) + 12, 52));
    EXPECT_EQ(root->GetScreenPosition(), wxPoint(298, 194));

    // Aims at the middle of an item's own rectangle, so the clicks follow the layout and need no
    // fixed coordinates.
    auto click = [&](wxEventType type, int item) {
        const wxRect r = root->getItems()[size_t(item)];
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(r.x + 10, r.y + r.height / 2));
        e.SetEventObject(root);
        root->GetEventHandler()->ProcessEvent(e);
    };
    click(wxEVT_LEFT_DOWN, 0);
    // Press and release must fall on the same item to choose it. Here nothing is chosen and the
    // menu stays open for the next attempt.
    click(wxEVT_LEFT_UP, 1);   // pressed on one, released on another
    qvxGuiTest::pump(50);
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(destroyed);
    click(wxEVT_LEFT_DOWN, 1);
    click(wxEVT_LEFT_UP, 1);
    qvxGuiTest::pump(50);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(chosenId, XRCID("IDS_QVX_CONTROL_MIDI_CLEAR"));
    EXPECT_TRUE(destroyed);
}

TEST(PopupMenu, SeparatorsAndClosingByPointer)
{
    Frame f;
    auto* menu = new wxMenu();
    menu->Append(wxID_ANY, "One");
    menu->AppendSeparator();
    auto* sub = new wxMenu();
    sub->Append(wxID_ANY, "Inner");
    menu->AppendSubMenu(sub, "More");
    g_pointer = wxPoint(300, 200);
    qvxPopupMenu* root = qvxPopupMenu::popup(f.frame, menu);
    bool destroyed = false;
    root->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == root)
            destroyed = true;
        e.Skip();
    });
    qvxGuiTest::pump(50);
    EXPECT_EQ(root->GetSize().GetHeight(), 54);
    // Separators count in the numbering: 0 is "One", 1 the separator and 2 the item with the
    // submenu.
    root->openSubmenu(1);   // a separator has no submenu
    EXPECT_EQ(root->getChild(), nullptr);
    root->openSubmenu(2);
    ASSERT_NE(root->getChild(), nullptr);
    qvxGuiTest::pump(50);
    // The submenu starts 2 pixels inside its parent's right edge, so the pointer crosses no gap on
    // its way over.
    EXPECT_EQ(root->getChild()->GetScreenPosition().x, root->GetScreenPosition().x + root->GetSize().GetWidth() - 2);
    root->openSubmenu(0);   // a plain item closes it
    EXPECT_EQ(root->getChild(), nullptr);

    g_pointer = wxPoint(5, 5);   // outside every window of the chain
    // No event tells the menu that the pointer left. It has to notice through the pointer query,
    // which takes time, hence the long wait.
    qvxGuiTest::pump(700);
    EXPECT_TRUE(destroyed);
}

TEST(PopupMenu, TheCheckedItemCarriesTheMark)
{
    // The same two check items drawn once with each checked: the pictures
    // differ only in the mark's column, on both rows, and there the checked
    // row has the text colour.
    Frame f;
    // Opens the menu with one item checked and returns copies of its picture and item rectangles.
    // They are copied before closeChain, because the menu that owns them is gone after the next
    // pump.
    auto drawn = [&](int checked) {
        auto* menu = new wxMenu();
        menu->AppendCheckItem(1, "Mono");
        menu->AppendCheckItem(2, "Stereo");
        menu->Check(checked, true);
        qvxPopupMenu* root = qvxPopupMenu::popup(f.frame, menu);
        qvxGuiTest::pump(20);
        qvxBitmap picture(*root->getPicture());
        std::vector<wxRect> items = root->getItems();
        root->closeChain();
        qvxGuiTest::pump(20);
        return std::make_pair(picture, items);
    };
    const auto [mono, items] = drawn(1);
    const auto [stereo, sameItems] = drawn(2);
    mono.toImage().SaveFile("popup_menu_checked.seen.png", wxBITMAP_TYPE_PNG);   // kept as an artefact
    ASSERT_EQ(items.size(), 2u);
    // The pixel comparison below walks both pictures with one set of coordinates, so a difference
    // in size has to stop the test here.
    ASSERT_EQ(mono.getWidth(), stereo.getWidth());
    qvxBitmap measure;
    measure.m_textSize = 14;
    int label = 0;
    measure.getTextExtent("Stereo", &label, nullptr);
    // A menu with check items is wider by the gutter for the mark. The menu of plain items above
    // had the label and 12 pixels only.
    EXPECT_EQ(mono.getWidth(), label + qvxPopupMenu::kCheckGutter + 12);

    int changedRows[2] = {0, 0};
    for (int y = 0; y < mono.getHeight(); ++y)
        for (int x = 0; x < mono.getWidth(); ++x)
            if (px(mono, x, y) != px(stereo, x, y)) {
                // The mark may use the left margin of 6 and the gutter. A difference further right
                // would mean that the label had moved or changed.
                EXPECT_LT(x, 6 + qvxPopupMenu::kCheckGutter) << x << "," << y;
                for (size_t row = 0; row < 2; ++row)
                    changedRows[row] += items[row].Contains(x, y);
            }
    EXPECT_GT(changedRows[0], 8);
    EXPECT_GT(changedRows[1], 8);

    // In the marked row's column something stands off the menu's
    // background; in the bare one nothing does.
    const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU);
    // Adds up how far the pixels of the mark's column stand off the menu background, so exactly 0
    // means an empty column. Pixels are stored blue first, hence the order of the channels. Two
    // pixels are left out on the left and at the top and bottom, GetBottom being the last row
    // inside the rectangle.
    auto ink = [&](const qvxBitmap& b, const wxRect& row) {
        int sum = 0;
        for (int y = row.y + 2; y < row.GetBottom() - 1; ++y)
            for (int x = 2; x < 6 + qvxPopupMenu::kCheckGutter; ++x)
                sum += std::abs(px(b, x, y)[0] - back.Blue()) + std::abs(px(b, x, y)[1] - back.Green()) +
                       std::abs(px(b, x, y)[2] - back.Red());
        return sum;
    };
    EXPECT_GT(ink(mono, items[0]), 0);
    EXPECT_EQ(ink(stereo, items[0]), 0);
    EXPECT_GT(ink(stereo, items[1]), 0);
    EXPECT_EQ(ink(mono, items[1]), 0);
}

TEST(Control, RightClickOpensTheMidiMenuWhenAllowed)
{
    Frame f;
    auto* c = new qvxControl(f.frame, wxID_ANY, wxPoint(10, 10), wxSize(40, 40));
    int parentSaw = 0;
    f.frame->Bind(wxEVT_RIGHT_DOWN, [&](wxMouseEvent&) { ++parentSaw; });
    auto rightClick = [&] {
        wxMouseEvent e(wxEVT_RIGHT_DOWN);
        e.SetPosition(wxPoint(3, 3));
        c->GetEventHandler()->ProcessEvent(e);
    };
    // Mouse events do not travel to the parent by themselves in wxWidgets, so the control must
    // have passed this one on.
    rightClick();   // not MIDI aware: the parent gets it
    EXPECT_EQ(parentSaw, 1);
    EXPECT_EQ(qvxControl::takeMenuControl(), nullptr);
    c->midiAware = true;
    // Both flags are needed: being MIDI aware is not enough while the menu is forbidden.
    c->m_midiMenuAllowed = false;   // the panel forbids it
    rightClick();
    EXPECT_EQ(qvxControl::takeMenuControl(), nullptr);
    c->m_midiMenuAllowed = true;
    rightClick();
    EXPECT_EQ(qvxControl::takeMenuControl(), c);
    // Taking the control also clears it, so a menu choice cannot be applied twice to the same
    // control.
    EXPECT_EQ(qvxControl::takeMenuControl(), nullptr);
    qvxGuiTest::pump(50);
}

TEST(TipWindow, SizedAndPlacedByItsPictureAndNeverClosesItself)
{
    Frame f;
    auto* tip = new qvxTipWindow(f.frame, new qvxBitmap(60, 20), wxPoint(300, 200), nullptr);
    qvxGuiTest::pump(50);
    EXPECT_EQ(tip->GetSize(), wxSize(60, 20));
    EXPECT_EQ(tip->GetScreenPosition(), wxPoint(300, 200));
    // The same window takes a new picture, and its size and place must follow: 60 by 20 shrinks to
    // 30 by 10.
    tip->setTip(new qvxBitmap(30, 10), wxPoint(310, 220), true, nullptr);
    qvxGuiTest::pump(50);
    EXPECT_EQ(tip->GetSize(), wxSize(30, 10));
    EXPECT_EQ(tip->GetScreenPosition(), wxPoint(310, 220));
    // A click elsewhere leaves it; only its owner takes it away.
    wxUIActionSimulator user;
    // Real pointer input this time, at a point outside both the tip and the 400 by 300 frame.
    user.MouseMove(600, 600);
    user.MouseClick();
    qvxGuiTest::pump(100);
    EXPECT_TRUE(tip->IsShown());
    tip->Destroy();
    qvxGuiTest::pump(20);
}
