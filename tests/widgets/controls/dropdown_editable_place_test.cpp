// The rename box as the player meets it on the X server: it opens over the
// drop-down whose item it renames, not centred on the window, and the name
// can be typed at once.
#include "widgets/controls/qvxDropDown.h"
#include "widgets/controls/qvxDropDownEditable.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

using namespace qvxControlTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// What the box showed like, read from inside its modal loop.
struct Seen {
    bool shown = false;
    wxRect box;
    bool fieldHasFocus = false;
};

// Once the box is on the screen: note where it is and whether its field
// has the keyboard, then type the name and Enter as the player would. A box
// still open after ten seconds is ended, so a lost key cannot hang the test.
class Player : public wxTimer {
public:
    Player(Seen& seen, wxString name) : m_seen(seen), m_name(std::move(name)) {}
    void Notify() override
    {
        auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(XRCID("IDS_TEXTEDIT")));
        auto* box = field ? dynamic_cast<wxDialog*>(field->GetParent()) : nullptr;
        if (box && !m_seen.shown && box->IsShownOnScreen()) {
            // The toolkit places the box as it maps it: give it a few ticks.
            if (++m_shownTicks < 4)
                return;
            m_seen.shown = true;
            m_seen.box = wxRect(box->GetScreenPosition(), box->GetSize());
            m_seen.fieldHasFocus = wxWindow::FindFocus() == field;
            wxUIActionSimulator keys;
            keys.Text(m_name);
            keys.Char(WXK_RETURN);
        }
        if (++m_ticks > 200) {
            Stop();
            if (box && box->IsModal())
                box->EndModal(1);
        }
    }

private:
    Seen& m_seen;
    wxString m_name;
    int m_ticks = 0, m_shownTicks = 0;
};

}  // namespace

TEST(DropDownEditable, OpensOverItsDropDownAndTakesTheNameAtOnce)
{
    // A window larger than the box, so that centring would put it elsewhere.
    Window w(wxSize(900, 600));
    auto* d = new qvxDropDown(w.panel, 9, wxPoint(520, 30), wxSize(220, 20));
    d->m_controlWidth = 220;
    d->m_controlHeight = 20;
    d->setEditable(true);
    d->addItem("Empty bank", 1, true);
    qvxGuiTest::pump(100);

    Seen seen;
    Player player(seen, "Lead");
    player.Start(50);
    d->editSelectedItem();
    player.Stop();

    ASSERT_TRUE(seen.shown) << "the box never showed";
    EXPECT_EQ(seen.box.GetTopLeft(), d->GetScreenPosition()) << "the box opened away from its drop-down";
    EXPECT_TRUE(seen.fieldHasFocus) << "the field does not have the keyboard when the box opens";
    EXPECT_TRUE(d->getSelectionText().EndsWith("Lead")) << d->getSelectionText();
}
