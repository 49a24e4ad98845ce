// The knob: its curve and drag arithmetic driven tick by tick with an
// injected pointer, its XRC handler reading the test skin, and a real drag
// on the X server whose pixels are compared with a composition made from
// the skin image files.
#include "widgets/controls/qvxKnob.h"
#include "widgets/bitmaps/qvxMissingSkinFiles.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <wx/uiaction.h>

#include <clocale>
#include <cmath>
#include <vector>

using namespace qvxControlTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// A knob on a plain panel that records the values its parent receives.
struct Bench {
    Bench() : window(), knob(new qvxKnob(window.panel, 7, wxPoint(10, 10), wxSize(48, 48)))
    {
        knob->useManualClock(true);
        knob->m_captureMouse = false;
        // Reports still queued when the bench goes land in storage that
        // outlives it.
        window.panel->Bind(wxEVT_SCROLL_THUMBTRACK, [store = m_reports, k = knob](wxScrollEvent& e) {
            EXPECT_EQ(e.GetEventObject(), k);
            EXPECT_EQ(e.GetId(), 7);
            store->push_back(e.GetPosition());
        });
    }
    // Presses at screen y, then moves the pointer by dy per tick.
    void press(int y)
    {
        pointer.at(0, y);
        knob->m_mouseDown = true;
        wxMouseEvent e(wxEVT_LEFT_DOWN);
        knob->OnLDownControl(e);
    }
    void moveBy(int dy)
    {
        pointer.at(0, qvxPointerPosition().y + dy);
        knob->tick();
    }
    void release()
    {
        wxMouseEvent e(wxEVT_LEFT_UP);
        knob->OnLUpControl(e);
        knob->m_mouseDown = false;
    }
    void deliver() { wxTheApp->ProcessPendingEvents(); }

    std::shared_ptr<std::vector<int>> m_reports = std::make_shared<std::vector<int>>();
    std::vector<int>& reports = *m_reports;
    InjectedPointer pointer;
    Window window;
    qvxKnob* knob;
};

}  // namespace

TEST(Knob, LogCurveGivesTheLowTenthAThirdOfTheSweep)
{
    Bench b;
    b.knob->fLog = 3;
    const double c01 = std::log(1 + 0.1 * (std::exp(3.0) - 1)) / 3;
    EXPECT_NEAR(b.knob->curve(0.1f), c01, 1e-6);
    EXPECT_NEAR(c01, 0.356, 5e-4);
    EXPECT_NEAR(b.knob->curve(0.5f), 0.79, 5e-3);
    EXPECT_NEAR(b.knob->inverseCurve(b.knob->curve(0.1f)), 0.1f, 1e-6);
    EXPECT_EQ(b.knob->inverseCurve(1.2f), 1.0f);
    b.knob->fLog = 0;   // linear: no clamp in the inverse
    EXPECT_EQ(b.knob->inverseCurve(1.2f), 1.2f);
    // 225 degrees at the bottom, -45 at the top.
    b.knob->fLog = 3;
    EXPECT_NEAR(b.knob->positionToAngle(0.0f), 3.926875f, 1e-6);
    EXPECT_NEAR(b.knob->positionToAngle(1.0f), 3.926875f - 4.7122498f, 1e-5);
}

TEST(Knob, HundredPixelsUpMoveElevenTenthsOfTheRangeAndReportEveryTick)
{
    struct Case {
        bool bounds;
        bool shift;
        float want;
    } cases[] = {{false, false, 1.1f}, {true, false, 1.0f}, {false, true, 0.11f}};
    for (const Case& c : cases) {
        Bench b;
        if (c.bounds) {
            b.knob->setMin(0);
            b.knob->setMax(1);
        }
        b.press(500);
        for (int k = 0; k < 10; ++k) {
            b.pointer.at(0, 500 - 10 * (k + 1));
            b.knob->processMotion(qvxPointerPosition().y, c.shift);
        }
        EXPECT_NEAR(b.knob->fValue, c.want, 1e-5) << c.bounds << c.shift;
        b.deliver();
        EXPECT_EQ(b.reports.size(), 10u);
        // Released with the default weight, the next tick finds no movement
        // and the knob rests.
        b.release();
        EXPECT_TRUE(b.knob->isMoving());
        b.knob->tick();
        EXPECT_FALSE(b.knob->isMoving());
    }
}

TEST(Knob, IntegerModeStepsEveryTwentyPixelsAndReportsOnlyChanges)
{
    Bench b;
    b.knob->setMin(0);
    b.knob->setMax(4);
    b.knob->INTEGER_LOCKED = true;
    b.press(800);
    std::vector<int> stepAt;   // pixels moved when each report arrived
    for (int moved = 1; moved <= 120; ++moved) {
        b.moveBy(-1);
        const size_t before = b.reports.size();
        b.deliver();
        if (b.reports.size() > before)
            stepAt.push_back(moved);
    }
    ASSERT_EQ(b.reports, (std::vector<int>{0, 1, 2, 3, 4}));
    for (size_t k = 1; k < stepAt.size(); ++k)
        EXPECT_NEAR(stepAt[k], 20 * int(k), 1) << k;
    // Moving down to 2.x, releasing: the last reported whole number + 0.5,
    // drawn at that whole number.
    for (int k = 0; k < 45; ++k)
        b.moveBy(1);
    b.deliver();
    EXPECT_EQ(b.reports.back(), 2);
    b.release();
    EXPECT_FLOAT_EQ(b.knob->fValue, 2.5f);
    EXPECT_FLOAT_EQ(b.knob->shownValue(), 2.0f);
}

TEST(Knob, IntegerReleaseBeforeTheFirstTickSnapsToTheWholeNumberItStandsOn)
{
    Bench b;
    b.knob->setMin(0);
    b.knob->setMax(4);
    b.knob->INTEGER_LOCKED = true;
    b.knob->setValue(2.3f);
    b.press(300);
    b.release();
    EXPECT_FLOAT_EQ(b.knob->fValue, 2.5f);
}

TEST(Knob, HeavyKnobCoastsAndItsVelocityDecaysByTheSquareOfPointNineW)
{
    Bench b;
    b.knob->setMovementWeight(10);
    EXPECT_FLOAT_EQ(b.knob->MOVEMENT_WEIGHT, 1.05f);
    b.press(500);
    for (int k = 0; k < 5; ++k)
        b.moveBy(-10);
    b.release();
    float before = b.knob->m_velocity;
    ASSERT_GT(before, 0.001f);
    int ticks = 0;
    while (b.knob->isMoving() && ticks < 1000) {
        b.knob->tick();
        ++ticks;
        if (b.knob->isMoving()) {
            EXPECT_NEAR(b.knob->m_velocity / before, 0.945 * 0.945, 1e-5);
            before = b.knob->m_velocity;
        }
    }
    EXPECT_FALSE(b.knob->isMoving());
    EXPECT_GT(ticks, 10);
    EXPECT_EQ(b.knob->m_velocity, 0.0f);
}

TEST(Knob, DoubleClickGlidesToTheDefaultInFortyPercentSteps)
{
    Bench b;
    b.knob->fLog = 3;
    b.knob->setMin(0);
    b.knob->setMax(1);
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    b.knob->setValue(0.9f);
    b.knob->OnDoubleClickControl(click);   // no default yet: nothing
    EXPECT_FALSE(b.knob->isMoving());

    b.knob->setDefaultValue(0.3f);
    b.knob->setValue(0.9f);
    b.knob->OnDoubleClickControl(click);
    ASSERT_TRUE(b.knob->isMoving());
    const float target = b.knob->curve(0.3f);
    float gap = target - b.knob->curve(b.knob->getPosition());
    int ticks = 0;
    while (b.knob->m_gliding && ticks < 100) {
        b.knob->tick();
        ++ticks;
        const float now = target - b.knob->curve(b.knob->getPosition());
        if (b.knob->m_gliding) {
            EXPECT_NEAR(now, 0.6f * gap, 1e-4);
        }
        gap = now;
    }
    EXPECT_NEAR(b.knob->fValue, 0.3f, 1e-5);
    b.knob->tick();
    EXPECT_FALSE(b.knob->isMoving());
    EXPECT_NEAR(b.knob->fValue, 0.3f, 1e-5);
}

TEST(Knob, ReversedRangeTurnsUpAndReadsDown)
{
    Bench b;
    b.knob->setMin(10);
    b.knob->setMax(0);
    ASSERT_TRUE(b.knob->m_reversed);
    EXPECT_EQ(b.knob->fMin, 0.0f);
    EXPECT_EQ(b.knob->fMax, 10.0f);
    b.knob->setValue(8.0f);   // read 8: the face stands at 2
    const float reading = b.knob->positionToValue(1.0f - b.knob->getPosition());
    EXPECT_NEAR(reading, 8.0f, 1e-5);
    b.press(500);
    for (int k = 0; k < 10; ++k)
        b.moveBy(-1);
    EXPECT_GT(b.knob->getPosition(), 0.2f);   // turned clockwise
    EXPECT_LT(b.knob->positionToValue(1.0f - b.knob->getPosition()), reading);
    b.deliver();
    ASSERT_FALSE(b.reports.empty());
    EXPECT_EQ(b.reports.back(), 6);   // the value read, 6.9 truncated
}

TEST(Knob, TheTestSkinReadsEveryPropertyWithOnlyOurHandler)
{
    DataFolder data;
    Window w;
    CapturedMessages messages;
    // Under a German numeric locale "0.5" still reads 0.5.
    qvxTest::TempDir locales;
    qvxTest::run("localedef -i de_DE -f UTF-8 " + locales.file("de_DE.UTF-8") + " 2>/dev/null");
    setenv("LOCPATH", locales.path().c_str(), 1);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    TestSkin skin({new qvxKnobXmlHandler});
    auto* drive = skin.load<qvxKnob>(w.panel, "drive", "qvxKnob");
    auto* mode = skin.load<qvxKnob>(w.panel, "mode", "qvxKnob");
    auto* tone = skin.load<qvxKnob>(w.panel, "tone", "qvxKnob");
    auto* bare = skin.load<qvxKnob>(w.panel, "bare", "qvxKnob");
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    ASSERT_TRUE(drive && mode && tone && bare);
    EXPECT_TRUE(german) << "ran without a German locale";

    EXPECT_EQ(drive->fLog, 3.0f);
    EXPECT_EQ(drive->fValue, 0.5f);
    EXPECT_EQ(drive->m_defaultValue, 0.5f);
    EXPECT_EQ(drive->BITMAP_PATH, "skins");
    EXPECT_TRUE(drive->m_bitmapsReady);
    EXPECT_EQ(drive->m_controlWidth, 48);
    EXPECT_EQ(drive->m_controlHeight, 48);
    EXPECT_EQ(drive->ValuePrintf, "%.1f %s");
    EXPECT_EQ(drive->Unit, "dB");
    EXPECT_EQ(drive->m_toolTipFormat, "Drive %.2f");
    EXPECT_TRUE(drive->midiAware);
    EXPECT_FLOAT_EQ(drive->MOVEMENT_WEIGHT, 1.05f);
    EXPECT_EQ(drive->GetPosition(), wxPoint(10, 10));

    EXPECT_EQ(mode->BITMAP_PATH, "skins");   // a trailing backslash goes too
    EXPECT_TRUE(mode->INTEGER_LOCKED);
    EXPECT_FALSE(mode->midiAware);           // "true" is not "1"
    EXPECT_EQ(mode->ValuePrintf, "%.02f %s");

    EXPECT_TRUE(tone->m_reversed);
    EXPECT_FALSE(tone->INTEGER_LOCKED);
    EXPECT_FLOAT_EQ(tone->m_defaultValue, 2.5f);   // "2.5x" reads as far as it is a number
    EXPECT_FLOAT_EQ(tone->fValue, 7.5f);           // stored mirrored
    EXPECT_FLOAT_EQ(tone->MOVEMENT_WEIGHT, 0.6f);

    // A skin type without images: the message, no size of its own, and a
    // paint that draws only the background.
    EXPECT_NE(messages.text().find("Missing knob bitmaps for id 77"), std::string::npos) << messages.text();
    EXPECT_EQ(bare->fValue, 0.0f);   // "loud" is no number
    EXPECT_EQ(bare->m_controlWidth, 0);
    bare->refresh(true);
    qvxGuiTest::pump(50);
    ASSERT_TRUE(bare->composed());
    EXPECT_EQ(bare->composed()->getWidth(), 48);
}

TEST(Knob, MissingLayersMetWhileAWindowIsBuiltAreNamedInItsOneMessage)
{
    DataFolder data;
    Window w;
    CapturedMessages messages;
    TestSkin skin({new qvxKnobXmlHandler});
    {
        qvxMissingSkinFiles building;
        auto* first = skin.load<qvxKnob>(w.panel, "bare", "qvxKnob");
        auto* second = skin.load<qvxKnob>(w.panel, "bare", "qvxKnob");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(messages.text(), "") << "nothing is said while the window is built";
    }
    const std::string skins = std::string(QVX_TEST_INSTALL_DIR) + "/skins";
    EXPECT_EQ(messages.text(), qvxMissingSkinFilesText({skins + "/knob_back_77.png", skins + "/knob_rotate_77.png",
                                                        skins + "/knob_overlay_77.png"}) +
                                   "\n")
        << "the plate, the turning part and its overlay, each once; the optional layers not at all";
}

TEST(Knob, RealDragOnTheServerReportsAndShowsTheComposedFace)
{
    DataFolder data;
    Window w;
    TestSkin skin({new qvxKnobXmlHandler});
    auto* knob = skin.load<qvxKnob>(w.panel, "drive", "qvxKnob");
    ASSERT_NE(knob, nullptr);
    knob->SetBackgroundColour(wxColour(48, 48, 48));
    knob->setMovementWeight(0);   // no coasting: the value is final at release
    std::vector<float> posted;
    int synchronous = 0;
    bool inside = false;
    w.panel->Bind(wxEVT_SCROLL_THUMBTRACK, [&](wxScrollEvent& e) {
        auto* k = dynamic_cast<qvxKnob*>(e.GetEventObject());
        ASSERT_EQ(k, knob);
        if (inside)
            ++synchronous;
        else
            posted.push_back(k->fValue);
    });
    qvxGuiTest::pump(200);

    wxUIActionSimulator user;
    const wxPoint centre = knob->ClientToScreen(wxPoint(24, 24));
    user.MouseMove(centre);
    qvxGuiTest::pump(50);
    user.MouseDown();
    qvxGuiTest::pump(50);
    for (int dy = 5; dy <= 30; dy += 5) {
        user.MouseMove(centre - wxPoint(0, dy));
        qvxGuiTest::pump(30);
    }
    user.MouseUp();
    qvxGuiTest::pump(150);
    EXPECT_FALSE(knob->isMoving());
    ASSERT_FALSE(posted.empty());
    // 30 px up in curve units on the log curve: 0.33 of the sweep.
    const float want = knob->inverseCurve(knob->curve(knob->valueToPosition(0.5f)) + 0.33f);
    EXPECT_NEAR(knob->fValue, want, 1e-4);

    // MIDI learn asks the knob to report: the parent has handled it before
    // the call returns.
    inside = true;
    knob->sendValueEvent();
    inside = false;
    EXPECT_EQ(synchronous, 1);

    // The face: background, plate, the turned face under its overlay with
    // its shadow, and the handle between its two pictures.
    auto load = [](const char* name) { return std::make_shared<qvxBitmap>(wxString(DataFolder::skin(name)), qvxBitmap::kAnyType); };
    auto expected = std::make_shared<qvxBitmap>(48, 48);
    expected->fillColour(wxColour(48, 48, 48), true);
    expected->blit(load("knob_back_1.png"), 0, 0, 1.0f);
    const float p = knob->valueToPosition(knob->fValue);
    const float c = knob->curve(p);
    // The skin's "HSL_MODIFIERS" 0 0 0 still takes the face and its overlay
    // through the colour model once.
    auto face = load("knob_rotate_1.png"), overlay = load("knob_overlay_1.png");
    face->modifyHSL(0, 0, 0, 1);
    overlay->modifyHSL(0, 0, 0, 1);
    expected->drawRotated(face, overlay, load("knob_rotateshadow_1.png"), 4.7122498f * c, 1.0f);
    const float angle = 3.926875f - 4.7122498f * c;
    const float hx = 24 + 0.65f * 24 * std::cos(angle), hy = 24 - 0.65f * 24 * std::sin(angle);
    qvxControl::blendLayers(expected, load("knob_handle_max_1.png"), load("knob_handle_min_1.png"), int(hx - 24),
                            int(hy - 24), 48, 48, c, 1.0f);
    knob->refresh(true);
    qvxGuiTest::pump(100);
    EXPECT_EQ(differingPixels(*knob->composed(), *expected, "knob_drive_composed"), 0);
    EXPECT_EQ(differingPixels(screenShot(knob, 48, 48), *expected, "knob_drive"), 0);

    // Disabled: no plate; face and handle at a third of their strength.
    auto dimmed = std::make_shared<qvxBitmap>(48, 48);
    dimmed->fillColour(wxColour(48, 48, 48), true);
    dimmed->drawRotated(face, overlay, load("knob_rotateshadow_1.png"), 4.7122498f * c, 0.33f);
    qvxControl::blendLayers(dimmed, load("knob_handle_max_1.png"), load("knob_handle_min_1.png"), int(hx - 24),
                            int(hy - 24), 48, 48, c, 0.33f);
    knob->Enable(false);
    knob->refresh(true);
    qvxGuiTest::pump(100);
    EXPECT_EQ(differingPixels(*knob->composed(), *dimmed, "knob_drive_disabled"), 0);
}
