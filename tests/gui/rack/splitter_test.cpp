// The splitter modules' slots in a rack: chain A and chain B labelled on
// their plates, the merge panel's controls reaching the merge module (with
// the host told for the player's gestures only), the blend text and the
// reset of the mix.
#include "tests/gui/rack/rackTestSupport.h"

#include "gui/rack/utl_splitter_gui.h"

using namespace qvxRackTest;

namespace {

class SplitterTest : public RackFixture {
protected:
    void SetUp() override
    {
        open(6);
        engine->insertModuleLast(engine->kind("test_stereo"));
        engine->insertModuleLast(engine->kind("utl_splitter_merge"));
        settle();
        ASSERT_EQ(engine->names(),
                  (std::vector<std::string>{"test_stereo", "utl_splitter_a", "utl_splitter_b", "utl_splitter_merge"}));
        merge = dynamic_cast<utl_splitter_merge_gui*>(panelAt(3));
        ASSERT_NE(merge, nullptr);
        merger = engine->at(3);
    }
    float mix()
    {
        float v = -1.0f;
        merger->getParameterFloat(utl_splitter_merge_gui::kMix, &v);
        return v;
    }
    utl_splitter_merge_gui* merge = nullptr;
    Xi_miscCoreAccess* merger = nullptr;
};

}  // namespace

TEST_F(SplitterTest, ChainsAAndBAreLabelledOnTheirPlatesWithoutHeaderButtons)
{
    struct Case {
        int index;
        const char* background;
        const char* label;
    };
    for (const Case& c : {Case{1, "utl_splitter_a_background.jpg", "Signal chain A"},
                          Case{2, "utl_splitter_b_background.jpg", "Signal chain B"}}) {
        auto* panel = dynamic_cast<utl_splitter_a_gui*>(panelAt(c.index));
        ASSERT_NE(panel, nullptr) << c.index;
        EXPECT_EQ(panel->getBackgroundName(), c.background);
        auto* say = dynamic_cast<qvxStaticText*>(panel->FindWindow(XRCID("IDS_SAY_CHAIN")));
        ASSERT_NE(say, nullptr);
        EXPECT_EQ(say->m_text, c.label);
        EXPECT_EQ(panel->GetSize(), wxSize(750, 64));
        EXPECT_EQ(panel->m_pEnableButton, nullptr);
        EXPECT_EQ(panel->m_pLoadPresetButton, nullptr);
    }
    EXPECT_EQ(merge->m_pEnableButton, nullptr);
    EXPECT_EQ(merge->getBackgroundName(), "utl_splitter_merge_background.jpg");
}

TEST_F(SplitterTest, ControlsReachTheMergeModuleAndTheResetTellsNoHost)
{
    ASSERT_TRUE(merge->m_pPanA && merge->m_pPanB && merge->m_pMix && merge->m_pInvert && merge->m_pSayBlend);
    // The player turns the mix: the module, the text and the host follow.
    merge->m_pMix->setValue(30.7f);
    merge->m_pMix->sendValueEvent();
    EXPECT_FLOAT_EQ(mix(), 30.7f);
    EXPECT_EQ(merge->m_pSayBlend->m_text, "70/30");
    ASSERT_EQ(engine->notified.size(), 1u);
    EXPECT_EQ(engine->notified[0].first, utl_splitter_merge_gui::kMix);

    // The reset sets an even mix and tells the host nothing.
    wxCommandEvent reset(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_RESET_BLEND"));
    merge->GetEventHandler()->ProcessEvent(reset);
    EXPECT_FLOAT_EQ(mix(), 50.0f);
    EXPECT_EQ(merge->m_pSayBlend->m_text, "50/50");
    EXPECT_FLOAT_EQ(merge->m_pMix->getValue(), 50.0f);
    EXPECT_EQ(engine->notified.size(), 1u);

    // Pans, whole numbers only while the control is integer-locked.
    merge->m_pPanA->INTEGER_LOCKED = true;
    merge->m_pPanA->setValue(30.7f);
    merge->m_pPanA->sendValueEvent();
    float pan = 0.0f;
    merger->getParameterFloat(utl_splitter_merge_gui::kPanA, &pan);
    EXPECT_FLOAT_EQ(pan, 30.0f);
    merge->m_pPanB->setValue(80.0f);
    merge->m_pPanB->sendValueEvent();
    merger->getParameterFloat(utl_splitter_merge_gui::kPanB, &pan);
    EXPECT_FLOAT_EQ(pan, 80.0f);
    EXPECT_EQ(engine->notified.size(), 3u);

    // The invert switch: the module follows, the host is not told.
    bool invert = false;
    merge->m_pInvert->setPressed(!merge->m_pInvert->isPressed(), true);
    settle();   // the button posts its click
    merger->getParameterBool(utl_splitter_merge_gui::kInvert, &invert);
    EXPECT_EQ(invert, merge->m_pInvert->isPressed());
    EXPECT_EQ(engine->notified.size(), 3u);

    // The module changed elsewhere: the panel shows it again.
    merger->setParameterFloat(utl_splitter_merge_gui::kMix, 12.9f);
    merger->setParameterBool(utl_splitter_merge_gui::kInvert, false);
    merge->reflectPresetOnGUI(true);
    EXPECT_FLOAT_EQ(merge->m_pMix->getValue(), 12.9f);
    EXPECT_EQ(merge->m_pSayBlend->m_text, "88/12");
    EXPECT_FALSE(merge->m_pInvert->isPressed());
}

TEST_F(SplitterTest, BlendTextTruncatesTowardZero)
{
    const std::pair<float, const char*> cases[] = {{30.7f, "70/30"}, {0.0f, "100/0"}, {100.0f, "0/100"},
                                                   {99.99f, "1/99"}, {-0.5f, "100/0"}};
    for (const auto& [mix, text] : cases)
        EXPECT_EQ(utl_splitter_merge_gui::blendText(mix), text) << mix;
}
