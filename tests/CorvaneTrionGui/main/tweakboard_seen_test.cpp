// The rack's tweak board as the X server shows it, driven by the pointer:
// a preamplifier's board, its input stage's tube page opened by a click and
// closed by its Done, then the pointer taken away from the board. What the
// board shows on the way is kept as artefacts (tweak_board_*.seen.png).
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/tweak/TweakModuleTubeV2.h"
#include "gui/tweak/qvxTweakDialog.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/gui/rack/screenShot.h"
#include "tests/gui/tweak/tweakTestSupport.h"
#include "tests/support/qvxTestDataFolder.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#ifndef QVX_TEST_INSTALL_DIR
#error "QVX_TEST_INSTALL_DIR names the build's installation folder"
#endif

using namespace qvxTweakTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

template <typename D>
D* shownModal()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<D*>(w); d && d->IsModal() && d->IsShownOnScreen())
            return d;
    return nullptr;
}

// What the X server shows of the dialog, kept as the file.
wxImage keep(wxWindow* w, const char* file)
{
    const wxSize size = w->GetClientSize();
    const wxImage shot = qvxRackTest::screenShot(w, size.x, size.y).toImage();
    shot.SaveFile(file, wxBITMAP_TYPE_PNG);
    return shot;
}

// The board is dark green and amber: white there is a name box drawn over it.
int whitePixelsOnTheBoard(const wxImage& shot, const tweakModuleDialog& board)
{
    const wxRect area =
        wxRect(board.boardOrigin(), wxSize(tweakModuleDialog::kBoardWidth, tweakModuleDialog::kBoardHeight))
            .Intersect(wxRect(shot.GetSize()));
    int white = 0;
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x)
            if (shot.GetRed(x, y) > 240 && shot.GetGreen(x, y) > 240 && shot.GetBlue(x, y) > 240)
                ++white;
    return white;
}

// The middle of an entry's picture on the screen.
wxPoint centreOf(const tweakModuleDialog& d, int entry)
{
    const wxRect r = d.entryRect(entry);
    return d.ClientToScreen(d.boardOrigin() + r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
}

TEST(TweakBoardSeen, AfterTheTubePagesDoneAndThePointerGoneTheBoardNamesNothing)
{
    qvxTest::skinnedDataFolder(QVX_TEST_INSTALL_DIR);
    ZtmGUI::installMaker();
    qvxInstallGuiHooks();
    qvxTest::Messages::record();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(0, 0), wxSize(1000, 900));
    auto* holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1000, 900));
    frame->Show();
    qvxEngineTest::TestWrapper host;
    auto engine = std::make_unique<CvxNative_regular<float, 0>>(&host);
    engine->LoadModuleCoreCategories();
    engine->LoadModuleCoreList();
    engine->prepareProcessing();
    auto* rack = dynamic_cast<ZtmGUI*>(engine->createGUI(qvxWindowHandleOf(holder)));
    ASSERT_NE(rack, nullptr);
    engine->insertModuleLast(engine->findModuleCore("pre_tolvikHexan"));
    qvxGuiTest::pump(30);
    ASSERT_TRUE(pumpUntil([&] { return !rack->isFrozenOnce() && !rack->modulePanels().empty(); }));
    qvxModulePanel* preamp = rack->modulePanels().back();

    wxUIActionSimulator pointer;
    int input = -1, hoverOverThePage = -2, hoverAfter = -2, pages = 0, ticks = 0, whitePointing = -1, whiteAfter = -1;
    wxString named;
    std::vector<std::function<bool(tweakModuleDialog&)>> steps = {
        // The pointer onto the input stage: the board names it.
        [&](tweakModuleDialog& d) {
            for (size_t i = 0; i < d.m_entries.size() && input < 0; ++i)
                if (d.m_entries[i].label == "Input stage")
                    input = int(i);
            if (input < 0) {
                std::string labels;
                for (const qvxTweakEntry& e : d.m_entries)
                    labels += "'" + e.label + "' ";
                ADD_FAILURE() << "no input stage among " << labels;
                return true;
            }
            pointer.MouseMove(centreOf(d, input));
            return true;
        },
        // Seen once the board has drawn the name; a leave that the machine's
        // pace put between is met by moving onto the entry again.
        [&](tweakModuleDialog& d) {
            if (input < 0)
                return true;
            if (++ticks > 400)
                return true;
            if (d.m_hover != input) {
                if (ticks % 25 == 0)
                    pointer.MouseMove(centreOf(d, input));
                return false;
            }
            whitePointing = whitePixelsOnTheBoard(keep(&d, "tweak_board_pointing.seen.png"), d);
            if (whitePointing < 500)
                return false;
            named = d.hoverText(input);
            ticks = 0;
            return true;
        },
        // A click opens the tube page; it is closed by its Done. The click
        // is given outside the script's step: the page it opens runs its own
        // loop, in which the script goes on.
        [&](tweakModuleDialog& d) {
            TweakModuleTubeV2* page = shownModal<TweakModuleTubeV2>();
            if (!page) {
                // Onto the entry again first, should the board have seen a
                // leave meanwhile.
                if (ticks++ % 25 == 0) {
                    pointer.MouseMove(centreOf(d, input));
                    wxTheApp->CallAfter([&] { pointer.MouseClick(); });
                }
                return false;
            }
            qvxGuiTest::pump(100);
            hoverOverThePage = d.m_hover;
            ++pages;
            pressButton(page, TweakModuleTubeV2::kDoneId);
            return true;
        },
        // Then the pointer away, beside the board's dialog.
        [&](tweakModuleDialog& d) {
            if (shownModal<TweakModuleTubeV2>())
                return false;
            const wxRect r = d.GetScreenRect();
            pointer.MouseMove(r.GetRight() + 40, r.y + r.height / 2);
            ticks = 0;
            return true;
        },
        [&](tweakModuleDialog& d) {
            if (++ticks < 15)
                return false;
            hoverAfter = d.m_hover;
            whiteAfter = whitePixelsOnTheBoard(keep(&d, "tweak_board_after_done.seen.png"), d);
            pressButton(&d, tweakModuleDialog::kDoneId);
            return true;
        },
    };
    {
        struct Script : wxTimer {
            std::vector<std::function<bool(tweakModuleDialog&)>>& steps;
            size_t next = 0;
            int ticks = 0;
            bool busy = false;
            explicit Script(std::vector<std::function<bool(tweakModuleDialog&)>>& s) : steps(s) { Start(20); }
            void Notify() override
            {
                tweakModuleDialog* board = shownModal<tweakModuleDialog>();
                if (busy || !board)
                    return;
                busy = true;
                if (++ticks > 1500) {
                    ADD_FAILURE() << "the script did not end the board (step " << next << ")";
                    board->EndModal(-1);
                } else if (next < steps.size() && steps[next](*board)) {
                    ++next;
                }
                busy = false;
            }
        } script(steps);
        engine->openModuleTweak(qvxPanelHandleOf(preamp));
    }
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(named.StartsWith("Input stage")) << named;
    EXPECT_EQ(hoverOverThePage, -1) << "the entry's name stayed drawn under its page";
    EXPECT_EQ(hoverAfter, -1) << "the entry's name stayed drawn after the pointer left";
    // The name box showed while pointing, and nothing of it stays on screen.
    EXPECT_GT(whitePointing, 500);
    EXPECT_EQ(whiteAfter, 0);

    delete frame;
    engine.reset();
    qvxRemoveGuiHooks();
    qvxSetMainPanelMaker(nullptr);
}

}  // namespace
