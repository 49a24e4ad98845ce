// The panel frame on a fixture skin over the test kind test_all (float 1,
// int 14, bool 19): what the knob handler sends for every kind of range
// (plain, integer-locked, reversed, Ctrl held), the switch reading, toggles
// with and without the host told, a radio group over an int parameter,
// reflect and its holder, enabling, and what a missing control, a control of
// another kind, a missing face and values that are no numbers do.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelBench.h"

#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxKnob.h"
#include "widgets/controls/qvxStaticText.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace qvxPanelBench;

namespace {

constexpr int32_t kFloat = qvxTestModules::PARAM_BASS;    // stored as sent
constexpr int32_t kInt = qvxTestModules::PARAM_FACTOR;
constexpr int32_t kBool = qvxTestModules::PARAM_INVERT;

const char* const kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
<object class="wxPanel" name="IDS_TEST_ALL_GUI">
  <size>750,64</size>
  <object class="qvxKnob" name="IDS_KNOB">
    <pos>40,8</pos><size>48,48</size>
    <fMin>0</fMin><fMax>10</fMax><fValue>5</fValue>
    <BITMAP_PATH>skins</BITMAP_PATH><Type>1</Type>
  </object>
  <object class="qvxKnob" name="IDS_REVERSED">
    <pos>100,8</pos><size>48,48</size>
    <fMin>10</fMin><fMax>0</fMax><fValue>5</fValue>
    <BITMAP_PATH>skins</BITMAP_PATH><Type>1</Type>
  </object>
  <object class="qvxKnob" name="IDS_SWITCH">
    <pos>160,8</pos><size>48,48</size>
    <fMin>0</fMin><fMax>1</fMax><fValue>0</fValue>
    <BITMAP_PATH>skins</BITMAP_PATH><Type>1</Type>
  </object>
  <object class="qvxPushButton" name="IDS_INVERT">
    <pos>220,20</pos><BITMAP_PATH>skins</BITMAP_PATH><Type>84</Type><STICKY>1</STICKY>
  </object>
  <object class="qvxPushButton" name="IDS_INVERT_QUIET">
    <pos>270,20</pos><BITMAP_PATH>skins</BITMAP_PATH><Type>84</Type><STICKY>1</STICKY>
  </object>
  <object class="qvxPushButton" name="IDS_FACTOR_1">
    <pos>320,20</pos><BITMAP_PATH>skins</BITMAP_PATH><Type>84</Type><STICKY>1</STICKY><Group>3</Group>
  </object>
  <object class="qvxPushButton" name="IDS_FACTOR_2">
    <pos>370,20</pos><BITMAP_PATH>skins</BITMAP_PATH><Type>84</Type><STICKY>1</STICKY><Group>3</Group>
  </object>
  <object class="qvxPushButton" name="IDS_FACTOR_3">
    <pos>420,20</pos><BITMAP_PATH>skins</BITMAP_PATH><Type>84</Type><STICKY>1</STICKY><Group>3</Group>
  </object>
  <object class="qvxStaticText" name="IDS_SAY_FACTOR">
    <pos>480,20</pos><size>80,20</size><SETLABEL>factor</SETLABEL>
  </object>
</object>
</resource>
)";

// A panel over test_all built on the frame as every module panel is.
class test_all_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;
    wxString getBackgroundName() override { return "test_all_background.jpg"; }
    bool OnCreatePanelAndControls() override
    {
        const bool loaded = loadFace("IDS_TEST_ALL_GUI");
        m_pKnob = lookUp<qvxControl>("IDS_KNOB");
        m_pReversed = lookUp<qvxControl>("IDS_REVERSED");
        m_pSwitch = lookUp<qvxControl>("IDS_SWITCH");
        m_pInvert = lookUp<qvxPushButton>("IDS_INVERT");
        m_pInvertQuiet = lookUp<qvxPushButton>("IDS_INVERT_QUIET");
        m_pFactor1 = lookUp<qvxPushButton>("IDS_FACTOR_1");
        m_pFactor2 = lookUp<qvxPushButton>("IDS_FACTOR_2");
        m_pFactor3 = lookUp<qvxPushButton>("IDS_FACTOR_3");
        m_pSayFactor = lookUp<qvxPushButton>("IDS_SAY_FACTOR");   // a text in the skin: another kind
        m_pMissing = lookUp<qvxControl>("IDS_MISSING");
        m_pOptional = lookUpOptional<qvxControl>("IDS_OPTIONAL");          // a skin may leave it out
        m_pOptionalKnob = lookUpOptional<qvxControl>("IDS_KNOB");
        return loaded;
    }
    void OnEnableDisable() override
    {
        doEnableDisableAllControls();
        OnReflectPresetOnGUI();
    }
    void OnReflectPresetOnGUI() override
    {
        ++reflects;
        float f = 0.0f;
        showFloat(m_pKnob, kFloat, f);
        showFloat(m_pReversed, kFloat, f);
        showFloat(m_pMissing, kFloat, f);
        bool b = false;
        showPressed(m_pInvert, kBool, b);
        showPressed(m_pInvertQuiet, kBool, b, true);
        int32_t k = 0;
        showRadio({{m_pFactor1, 1}, {m_pFactor2, 2}, {m_pFactor3, 3}}, kInt, k);
        const bool on = moduleIsActive();
        // The rule of the fixture: the knob only while not inverted.
        enableIf(m_pKnob, on && !b);
        enableIf(m_pMissing, on);
        enableIf(m_pSayFactor, on);
    }

    void OnKnob(wxScrollEvent&) { sendKnob(m_pKnob, kFloat); }
    void OnReversed(wxScrollEvent&) { sendKnob(m_pReversed, kFloat); }
    void OnSwitch(wxScrollEvent&) { sendSwitch(m_pSwitch, kBool); }
    void OnButtonInvert(wxCommandEvent&)
    {
        sendToggle(m_pInvert, kBool, false, true);
        OnReflectPresetOnGUI();
    }
    void OnButtonInvertQuiet(wxCommandEvent&) { sendToggle(m_pInvertQuiet, kBool, true, false); }
    void OnButtonFactor1(wxCommandEvent&) { sendRadio(m_pFactor1, kInt, 1, true); }
    void OnButtonFactor2(wxCommandEvent&) { sendRadio(m_pFactor2, kInt, 2, true); }
    void OnButtonFactor3(wxCommandEvent&) { sendRadio(m_pFactor3, kInt, 3, true); }
    // Handlers of controls the skin lacks or has of another kind.
    void everyHandlerOfAbsentControls()
    {
        sendKnob(m_pMissing, kFloat);
        sendSwitch(m_pMissing, kBool);
        sendToggle(m_pSayFactor, kBool, false, true);
        sendRadio(m_pSayFactor, kInt, 2, true);
        sendRadio(m_pSayFactor, kBool, true, true);
    }

    qvxControl* m_pKnob = nullptr;
    qvxControl* m_pReversed = nullptr;
    qvxControl* m_pSwitch = nullptr;
    qvxPushButton* m_pInvert = nullptr;
    qvxPushButton* m_pInvertQuiet = nullptr;
    qvxPushButton* m_pFactor1 = nullptr;
    qvxPushButton* m_pFactor2 = nullptr;
    qvxPushButton* m_pFactor3 = nullptr;
    qvxPushButton* m_pSayFactor = nullptr;
    qvxControl* m_pMissing = nullptr;
    qvxControl* m_pOptional = nullptr;
    qvxControl* m_pOptionalKnob = nullptr;
    int reflects = 0;

private:
    wxDECLARE_EVENT_TABLE();
};

// clang-format off
wxBEGIN_EVENT_TABLE(test_all_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_KNOB"), test_all_gui::OnKnob)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERSED"), test_all_gui::OnReversed)
    EVT_COMMAND_SCROLL(XRCID("IDS_SWITCH"), test_all_gui::OnSwitch)
    EVT_BUTTON(XRCID("IDS_INVERT"), test_all_gui::OnButtonInvert)
    EVT_BUTTON(XRCID("IDS_INVERT_QUIET"), test_all_gui::OnButtonInvertQuiet)
    EVT_BUTTON(XRCID("IDS_FACTOR_1"), test_all_gui::OnButtonFactor1)
    EVT_BUTTON(XRCID("IDS_FACTOR_2"), test_all_gui::OnButtonFactor2)
    EVT_BUTTON(XRCID("IDS_FACTOR_3"), test_all_gui::OnButtonFactor3)
wxEND_EVENT_TABLE()
// clang-format on

template <typename E>
class PanelFrameTest : public Bench<E> {
protected:
    // The fixture skin and test_all's face, the kind in the engine, its panel set up.
    test_all_gui* openFixture(const char* skin = kFixture, bool withFace = true)
    {
        this->replaceSkinFile("panels_test.xrc", skin);
        if (withFace)
            std::filesystem::create_symlink(this->skinPath("amp_01_background.jpg"),
                                            this->skinPath("test_all_background.jpg"));
        this->start();
        qvxTestModules::registerTestModules(this->engine->getModuleCores());
        // Offered to the host, so that a notification is seen.
        for (int32_t id : {kFloat, kInt, kBool})
            this->engine->makeAutomatable(id);
        this->engine->insertModuleLast(this->engine->findModuleCore("test_all"));
        this->module = this->engine->getChain().back();
        CvxLoadPanelSkins();
        auto* panel = new test_all_gui(this->holder, this->module, this->engine.get(), wxPoint(0, 0));
        this->panel = panel;
        panel->setUpPanel();
        this->settle();
        return panel;
    }
    // The knob set to v with the range and lock given, as the skin would
    // have made it; then its handler's event.
    float knobSends(float fMin, float fMax, bool locked, float v)
    {
        qvxControl* c = fixture->m_pKnob;
        c->m_minGiven = c->m_maxGiven = false;
        c->m_reversed = false;
        c->setMin(fMin);
        c->setMax(fMax);
        c->INTEGER_LOCKED = locked;
        c->fValue = v;
        this->setFloat(kFloat, -99.0f);
        this->scrollEvent(c);
        return this->getFloat(kFloat);
    }
    size_t reports() const { return this->host.reports.size(); }

    test_all_gui* fixture = nullptr;
};
TYPED_TEST_SUITE(PanelFrameTest, Engines);

}  // namespace

TYPED_TEST(PanelFrameTest, KnobHandlerSendsTheReadingOfEveryKindOfRange)
{
    this->fixture = this->openFixture();
    ASSERT_NE(this->fixture->m_pKnob, nullptr);
    struct Case {
        float fMin, fMax;
        bool locked, ctrl;
        float value, sent;
    };
    const Case cases[] = {
        {0, 10, false, false, 3.7f, 3.7f},   // plain: as the control holds it
        {0, 10, false, false, 7.6f, 7.6f},
        {0, 10, false, true, 7.6f, 7.0f},    // Ctrl held: the floor
        {0, 10, false, true, 3.7f, 3.0f},
        {0, 10, false, true, 10.6f, 10.0f},  // only integer mode reaches above fMax: floor(fMax)
        {0, 10, true, false, 10.7f, 10.0f},
        {0, 10, true, false, 3.99f, 3.0f},
        {0, 10, true, false, 11.0f, 10.0f},  // the top of the integer range
        {0, 10, true, false, -0.5f, 0.0f},   // floor -1, the lower bound wins
        {0.5f, 2.5f, true, false, 0.7f, 1.0f},
        {0.5f, 2.5f, true, false, 2.9f, 2.0f},
        {0.5f, 0.9f, true, false, 0.7f, 1.0f},   // no whole number inside: ceil(fMin)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fMin << ".." << c.fMax << (c.locked ? " locked" : "")
                                        << (c.ctrl ? " ctrl" : "") << " at " << c.value);
        held() = c.ctrl;
        EXPECT_FLOAT_EQ(this->knobSends(c.fMin, c.fMax, c.locked, c.value), c.sent);
    }
    held() = false;
    // An integer-locked knob from 0.5 to 7.5 sends only whole values 1 to 7.
    std::set<float> seen;
    for (float v = 0.5f; v <= 8.5f; v += 0.125f)
        seen.insert(this->knobSends(0.5f, 7.5f, true, v));
    EXPECT_EQ(seen, (std::set<float>{1, 2, 3, 4, 5, 6, 7}));
}

TYPED_TEST(PanelFrameTest, ReversedKnobMirrorsBackAndReflectThenHandlerSendsTheValueAgain)
{
    this->fixture = this->openFixture();
    qvxControl* c = this->fixture->m_pReversed;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->m_reversed) << "the skin gives fMin 10 and fMax 0";
    EXPECT_FLOAT_EQ(c->fMin, 0.0f);
    EXPECT_FLOAT_EQ(c->fMax, 10.0f);
    // The control holds 3: the skin's sense is 7, outside integer mode and,
    // with the range up to 11, 8 within it.
    c->fValue = 3.0f;
    this->scrollEvent(c);
    EXPECT_FLOAT_EQ(this->getFloat(kFloat), 7.0f);
    held() = true;
    this->scrollEvent(c);
    EXPECT_FLOAT_EQ(this->getFloat(kFloat), 8.0f);
    held() = false;
    // A reflect of 7 stores 3; the handler then sends 7, and so for any value.
    for (float f : {7.0f, 0.0f, 2.25f, 10.0f}) {
        SCOPED_TRACE(f);
        this->setFloat(kFloat, f);
        this->reflect();
        if (f == 7.0f) {
            EXPECT_FLOAT_EQ(c->fValue, 3.0f);
        }
        this->setFloat(kFloat, -99.0f);
        this->scrollEvent(c);
        EXPECT_FLOAT_EQ(this->getFloat(kFloat), f);
        this->scrollEvent(this->fixture->m_pKnob);
        EXPECT_FLOAT_EQ(this->getFloat(kFloat), f) << "the plain knob too";
    }
}

TYPED_TEST(PanelFrameTest, ControlReadingsClampInFloatAndShowWholeRoundTrips)
{
    this->fixture = this->openFixture();
    qvxControl& c = *this->fixture->m_pSwitch;
    struct Case {
        float fMin, fMax;
        bool locked;
        float value, whole;
    };
    const Case cases[] = {
        {0, 1, false, 0.99f, 0}, {0, 1, false, 1.00001f, 1}, {0, 1, true, 2.0f, 1},
        {0, 2, false, std::numeric_limits<float>::quiet_NaN(), 2},   // a NaN ends at a bound, never cast
        {0, 2, false, 1e30f, 2}, {0, 2, false, -1e30f, 0},
        {0, 2, false, std::numeric_limits<float>::infinity(), 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.value << (k.locked ? " locked" : ""));
        c.m_minGiven = c.m_maxGiven = false;
        c.setMin(k.fMin);
        c.setMax(k.fMax);
        c.INTEGER_LOCKED = k.locked;
        c.fValue = k.value;
        EXPECT_EQ(wholeReading(c), k.whole);
    }
    c.m_minGiven = c.m_maxGiven = false;
    c.setMin(0);
    c.setMax(3);
    // showWhole puts n where wholeReading finds it again: 0.5 above n on a
    // locked control, 0.00001 above it on a plain one.
    for (bool locked : {false, true})
        for (int n : {0, 1, 2}) {
            c.INTEGER_LOCKED = locked;
            showWhole(c, n);
            EXPECT_FLOAT_EQ(c.fValue, float(n) + (locked ? 0.5f : 0.00001f));
            EXPECT_EQ(wholeReading(c), float(n));
        }
}

TYPED_TEST(PanelFrameTest, SwitchSendsTrueOnlyAtPositionZeroWhateverTheLock)
{
    this->fixture = this->openFixture();
    qvxControl* c = this->fixture->m_pSwitch;
    struct Case {
        bool locked;
        float value;
        bool sent;
    };
    // Unlocked fMax 1; locked, the range reaches 2, whose floor clamps to 1.
    for (const Case& k : {Case{false, 0.0f, true}, Case{false, 0.99f, true}, Case{false, 1.0f, false},
                          Case{false, 1.00001f, false}, Case{true, 0.5f, true}, Case{true, 2.0f, false}}) {
        SCOPED_TRACE(testing::Message() << k.value << (k.locked ? " locked" : ""));
        c->INTEGER_LOCKED = k.locked;
        c->fValue = k.value;
        this->setBool(kBool, !k.sent);
        const size_t before = this->reports();
        this->scrollEvent(c);
        EXPECT_EQ(this->getBool(kBool), k.sent);
        EXPECT_EQ(this->reports(), before + 1) << "a switch notifies";
    }
}

TYPED_TEST(PanelFrameTest, TogglesSendTheirStateAndTellTheHostOnlyWhenTheyNotify)
{
    this->fixture = this->openFixture();
    test_all_gui* p = this->fixture;
    // Pressed by the user: the plain toggle sends its state and the host hears it.
    this->setBool(kBool, false);
    this->reflect();
    ASSERT_FALSE(p->m_pInvert->isPressed());
    size_t before = this->reports();
    this->click(p->m_pInvert);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return this->getBool(kBool); }, 20000));
    EXPECT_TRUE(p->m_pInvert->isPressed());
    ASSERT_EQ(this->reports(), before + 1);
    EXPECT_EQ(this->host.reports.back().form, 'b');
    EXPECT_EQ(this->host.reports.back().value, 1.0f);
    // Its reflect followed: the inverted twin shows the negation, the knob greys.
    EXPECT_FALSE(p->m_pInvertQuiet->isPressed());
    EXPECT_FALSE(p->m_pKnob->IsEnabled());
    // The inverted toggle without notification: the module changes, the host hears nothing.
    before = this->reports();
    this->click(p->m_pInvertQuiet);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return !this->getBool(kBool); }, 20000));
    EXPECT_EQ(this->reports(), before);
}

TYPED_TEST(PanelFrameTest, RadioGroupSendsItsMemberAndKeepsAPressedMemberPressed)
{
    this->fixture = this->openFixture();
    test_all_gui* p = this->fixture;
    for (auto [button, value] : {std::pair{p->m_pFactor2, 2}, {p->m_pFactor3, 3}, {p->m_pFactor1, 1}}) {
        SCOPED_TRACE(value);
        this->click(button);
        ASSERT_TRUE(qvxGuiPump::pumpUntil(
            [&, value = value] {
                int32_t k = 0;
                std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
                this->module->getParameterInt(kInt, &k);
                return k == value;
            },
            20000));
        EXPECT_TRUE(button->isPressed());
        EXPECT_EQ(int(p->m_pFactor1->isPressed()) + int(p->m_pFactor2->isPressed()) + int(p->m_pFactor3->isPressed()), 1)
            << "the group releases the others";
    }
    // A click on the pressed member toggles it off; the handler presses it
    // again and sends its value once more.
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->setParameterInt(kInt, 7);
    }
    const size_t before = this->reports();
    this->click(p->m_pFactor1);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return this->reports() > before; }, 20000));
    EXPECT_TRUE(p->m_pFactor1->isPressed());
    EXPECT_EQ(this->host.reports.back().value, 1.0f);
    // Reflect: the member standing for the value, or none.
    for (int32_t k : {2, 3, 0, 7, -1, 1}) {
        SCOPED_TRACE(k);
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            this->module->setParameterInt(kInt, k);
        }
        this->reflect();
        EXPECT_EQ(p->m_pFactor1->isPressed(), k == 1);
        EXPECT_EQ(p->m_pFactor2->isPressed(), k == 2);
        EXPECT_EQ(p->m_pFactor3->isPressed(), k == 3);
    }
}

TYPED_TEST(PanelFrameTest, AModuleSwitchedOffGreysEveryControlButItsEnableButton)
{
    this->fixture = this->openFixture();
    test_all_gui* p = this->fixture;
    this->setBool(kBool, false);
    for (bool active : {false, true, false, true}) {
        SCOPED_TRACE(active);
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            this->module->setEnabled(active);
        }
        p->OnEnableDisable();
        for (wxWindow* child : p->GetChildren()) {
            if (child->GetId() == XRCID("IDS_ENABLE_MODULE"))
                EXPECT_TRUE(child->IsThisEnabled());
            else
                EXPECT_EQ(child->IsThisEnabled(), active) << child->GetName();
        }
    }
    // The panel's own rule wins over the base's after it.
    this->setBool(kBool, true);
    p->OnEnableDisable();
    EXPECT_FALSE(p->m_pKnob->IsThisEnabled());
    EXPECT_TRUE(p->m_pReversed->IsThisEnabled());
}

TYPED_TEST(PanelFrameTest, MissingAndOtherKindControlsAreLoggedOnceAndSkipped)
{
    this->startLog();
    this->fixture = this->openFixture();
    test_all_gui* p = this->fixture;
    EXPECT_EQ(p->m_pMissing, nullptr);
    EXPECT_EQ(p->m_pSayFactor, nullptr);
    EXPECT_EQ(p->m_pOptional, nullptr);
    EXPECT_EQ(p->m_pOptionalKnob, p->m_pKnob);
    ASSERT_NE(dynamic_cast<qvxStaticText*>(p->FindWindow(XRCID("IDS_SAY_FACTOR"))), nullptr)
        << "the skin has a text there";
    // Set-up reflected twice already (the base's reflect and OnEnableDisable)
    // and more reflects and handlers follow: each id is still named once.
    this->reflect();
    const size_t before = this->reports();
    this->setFloat(kFloat, 4.0f);
    p->everyHandlerOfAbsentControls();
    EXPECT_EQ(this->reports(), before);
    EXPECT_FLOAT_EQ(this->getFloat(kFloat), 4.0f);
    const std::string log = this->logPage();
    EXPECT_EQ(qvxTest::occurrences(log, "no control IDS_MISSING of kind qvxControl in the skin"), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "no control IDS_SAY_FACTOR of kind qvxPushButton (the skin has a qvxStaticText"),
              1u);
    EXPECT_EQ(qvxTest::occurrences(log, "no control"), 2u) << "an optional control left out says nothing";
}

TYPED_TEST(PanelFrameTest, ASlotWithoutFaceShowsAndSendsNothing)
{
    struct Case {
        const char* what;
        std::string skin;
        bool face;
        const char* line;
    };
    std::string renamed = kFixture;
    renamed.replace(renamed.find("IDS_TEST_ALL_GUI"), 16, "IDS_SOMETHING_ELSE");
    const Case cases[] = {
        {"XRC panel missing", renamed, true, "the skin has no panel IDS_TEST_ALL_GUI"},
        {"background missing", kFixture, false, "Bitmap not ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        this->startLog();
        test_all_gui* p = this->openFixture(c.skin.c_str(), c.face);
        EXPECT_FALSE(p->hasFace());
        EXPECT_EQ(p->m_pKnob, nullptr);
        EXPECT_EQ(p->m_pInvert, nullptr);
        const int reflects = p->reflects;
        this->reflect();
        p->OnEnableDisable();
        p->everyHandlerOfAbsentControls();
        EXPECT_GT(p->reflects, reflects);
        const std::string log = this->logPage();
        EXPECT_GE(qvxTest::occurrences(log, c.line), 1u);
        EXPECT_EQ(qvxTest::occurrences(log, "no control"), 0u) << "the face's line says it once";
        // The next case starts afresh.
        this->TearDown();
        this->SetUp();
    }
}

TYPED_TEST(PanelFrameTest, ValuesThatAreNoNumbersReachTheControlsAsTheControlsSanitiseThem)
{
    this->fixture = this->openFixture();
    test_all_gui* p = this->fixture;
    struct Case {
        float value, shown;
    };
    for (const Case& c : {Case{std::numeric_limits<float>::quiet_NaN(), 0.5f},
                          Case{std::numeric_limits<float>::infinity(), 0.5f},
                          Case{-std::numeric_limits<float>::infinity(), 0.5f}, Case{1e30f, 10.0f},
                          Case{-1e30f, 0.0f}}) {
        SCOPED_TRACE(c.value);
        this->setFloat(kFloat, c.value);
        this->reflect();
        EXPECT_TRUE(std::isfinite(p->m_pKnob->fValue));
        const float read = this->getFloat(kFloat);
        if (std::isfinite(read))
            EXPECT_FLOAT_EQ(p->m_pKnob->fValue, std::clamp(read, 0.0f, 10.0f));
        else
            EXPECT_FLOAT_EQ(p->m_pKnob->fValue, c.shown);
        this->scrollEvent(p->m_pKnob);
        EXPECT_TRUE(std::isfinite(this->getFloat(kFloat)));
    }
}

TYPED_TEST(PanelFrameTest, TweakPageHookLogsUntilADialogInstallsItsOpener)
{
    this->startLog();
    this->fixture = this->openFixture();
    qvxOpenTweakPage(this->module, 2);
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "No tweak page"), 1u);
    static Xi_miscCoreAccess* s_module = nullptr;
    static int32_t s_page = -1;
    qvxSetTweakPageOpener([](Xi_miscCoreAccess* m, int32_t page) {
        s_module = m;
        s_page = page;
    });
    qvxOpenTweakPage(this->module, 3);
    qvxSetTweakPageOpener(nullptr);
    EXPECT_EQ(s_module, this->module);
    EXPECT_EQ(s_page, 3);
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "No tweak page"), 1u);
}
