// Every complete amplifier's panel made as the rack makes it, through its
// module's createGUIPanel and the panel registry, in both engines from the
// shipped skin: a face of its background's size, every control the panel
// looks up found, no log line about a missing control.
#include "tests/CorvaneTrion/panels/qvxPanelBench.h"

#include "primitives/qvxBase/qvxAppPaths.h"
#include "tests/support/qvxScreenPixels.h"

#include <filesystem>

using namespace qvxPanelBench;

namespace {

const char* const kAmpKinds[] = {"amp_tolvikHexan", "amp_tolvikHexanplus", "amp_tolvikRostan", "amp_tolvikJorx",
                                 "amp_tolvikTierce", "amp_tolvikFernhold", "amp_01", "amp_03", "amp_04", "amp_05",
                                 "amp_06", "amp_07", "amp_08", "amp_09", "amp_10"};

template <typename E>
class AmpPanelsTest : public Bench<E> {};
TYPED_TEST_SUITE(AmpPanelsTest, Engines);

}  // namespace

TYPED_TEST(AmpPanelsTest, EveryRegisteredAmplifierPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->startLog();
    const std::vector<std::string> kinds = CvxPanelKinds();
    for (const char* kind : kAmpKinds) {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            continue;
        SCOPED_TRACE(kind);
        // Each slot at the top of the frame, the one before hidden.
        if (this->panel)
            this->panel->Hide();
        if (this->sink)
            this->sink->nextY = 0;
        qvxModulePanel* panel = this->open(kind);
        ASSERT_NE(panel, nullptr);
        auto* frame = dynamic_cast<qvxPanelFrame*>(panel);
        ASSERT_NE(frame, nullptr) << "the registry made another class";
        EXPECT_TRUE(frame->hasFace());
        const wxImage face(wxString::FromUTF8(qvxDataFolder() + "/skins/" + kind + "_background.jpg"));
        ASSERT_TRUE(face.IsOk());
        EXPECT_EQ(panel->GetSize(), wxSize(face.GetWidth(), face.GetHeight()));
        EXPECT_EQ(face.GetWidth(), 750);
        EXPECT_TRUE(face.GetHeight() == 128 || face.GetHeight() == 192) << face.GetHeight();
        // The panel as the X server shows it, kept for the contact sheet.
        if (TypeParam::kQ == 0) {
            panel->Refresh();
            qvxGuiPump::dispatchFor(150);
            const wxImage shot = qvxScreen::grab(wxRect(panel->GetScreenPosition(), panel->GetSize()));
            ASSERT_TRUE(shot.IsOk());
            std::filesystem::create_directories(QVX_PANEL_SHOTS_DIR);
            EXPECT_TRUE(shot.SaveFile(wxString(QVX_PANEL_SHOTS_DIR) + "/" + kind + ".png", wxBITMAP_TYPE_PNG));
        }
    }
    const std::string log = this->logPage();
    EXPECT_EQ(qvxTest::occurrences(log, "no control"), 0u);
    EXPECT_EQ(qvxTest::occurrences(log, "the skin has no panel"), 0u);
}
