// The tweak dialog in both engines. Through the product's rack and its
// runTweakDialog: the boards of pre_tolvikHexan, fx_volume and utl_tonestack
// (top row, columns, hover text), the board as the X server shows it against
// the circuit board and pictures read from their files, and a MIDI program
// change that waits for the dialog. Through a base module panel over a kind
// of the test's own: which pages prepare the module again, the pictures that
// follow the speakers and microphone pages, placeholders for missing
// pictures and columns of other widths.
#include "gui/tweak/qvxTweakDialog.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "dsp/cabinet/cabinetBox.h"
#include "dsp/cabinet/miking.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/tweak/TweakModuleTubeV2.h"
#include "gui/tweak/qvxTweakPages.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/gui/rack/screenShot.h"
#include "tests/gui/tweak/tweakTestSupport.h"
#include "tests/support/qvxTestDataFolder.h"
#include "tests/support/qvxTestModules.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <fstream>

using namespace qvxTweakTest;
using namespace qvxEngineTest;

namespace {

// Steps run inside the modal loop of the dialog they check. A timer started before the blocking
// open call finds the dialog, or already holds it, and plays lambdas until one closes it; then
// control returns to the test body. ProductBoard reaches the dialog through the engine and the
// rack, while OwnBoard builds it on the stack over a panel of its own. A step that opens a page
// blocks in turn, so a second timer closes that page from the nested loop. Steps capture the
// test's locals by reference, which holds because the opening call is still on the stack while
// they run.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// The data folder of the process, with the build's skin pictures in it.
const std::string& skinnedData()
{
    // Both fixtures call this first in SetUp, before an engine, panel or dialog exists. The tests
    // also build picture paths from the result and for a time replace or rename files in its skins
    // folder, so they share that folder and must put back what they change.
    return qvxTest::skinnedDataFolder(QVX_TEST_INSTALL_DIR);
}

// Ends every modal dialog over the board as it opens: a page by its close
// box or its closing button, as told.
class PageCloser : public wxTimer {
public:
    // The timer runs from construction, so a closer has to exist before the call that opens the
    // page: that call does not return until the page has ended.
    explicit PageCloser(bool closeBox) : m_closeBox(closeBox) { Start(15); }
    ~PageCloser() override { Stop(); }
    // Handles at most one dialog per tick. A dialog that has ended no longer reports itself modal,
    // so a later tick does not count it again, and one closer can serve several pages opened in
    // turn.
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<wxDialog*>(w);
            // The board is a modal dialog too and lies under the page, so it has to be passed
            // over; closing it here would end the script that is still running on it.
            if (!d || !d->IsModal() || dynamic_cast<tweakModuleDialog*>(d))
                continue;
            ++closed;
            // The two ways out go through different handlers: the close box sends a close event,
            // the button a command event with the id that the page's Done button must carry.
            if (m_closeBox)
                d->Close();
            else
                pressButton(d, QVX_TWEAK_DONE_ID);
            // Leaves the walk over the window list at once, since handling the close may change
            // that list.
            return;
        }
    }
    int closed = 0;

private:
    bool m_closeBox;
};

// Runs steps on the rack's tweak dialog while the engine holds it open.
class BoardScript : public wxTimer {
public:
    // Steps take the board as an argument because the engine creates the dialog itself, after the
    // script has been built. A step that returns false is played again on the next tick.
    explicit BoardScript(std::vector<std::function<bool(tweakModuleDialog&)>> steps) : m_steps(std::move(steps))
    {
        Start(20);
    }
    ~BoardScript() override { Stop(); }
    void Notify() override
    {
        // A step may pump events or open a page with its own modal loop, and this timer keeps
        // firing in there. Without the flag the same step would be entered a second time before it
        // had finished.
        if (m_busy)
            return;
        tweakModuleDialog* board = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<tweakModuleDialog*>(w); d && d->IsModal())
                board = d;
        // Ticks before the board opens or after it has closed end here, so they do not count
        // towards the limit below.
        if (!board)
            return;
        m_busy = true;
        // At 20 ms a tick, 1500 ticks are about 30 seconds of open board; the next one fails the
        // test and ends the dialog. Ticks that arrive while a step is running are not counted. A
        // script whose steps are all done but which left the board open also ends up here.
        if (++m_ticks > 1500) {
            ADD_FAILURE() << "the board script did not end the dialog";
            board->EndModal(-1);
        } else if (m_next < m_steps.size() && m_steps[m_next](*board)) {
            ++m_next;
        }
        m_busy = false;
    }

private:
    std::vector<std::function<bool(tweakModuleDialog&)>> m_steps;
    size_t m_next = 0;
    int m_ticks = 0;
    bool m_busy = false;
};

// Takes the first entry whose label matches in full, so "Missing" does not find "Missing too". The
// result is -1 when there is none, and callers have to test for that before casting to size_t,
// where -1 would become a huge index.
int findEntry(const tweakModuleDialog& d, const std::string& label)
{
    for (size_t i = 0; i < d.m_entries.size(); ++i)
        if (d.m_entries[i].label == label)
            return int(i);
    return -1;
}

// --- the product's rack -------------------------------------------------

template <typename P>
class ProductBoard : public ::testing::Test {
protected:
    using Engine = CvxNative_regular<typename P::Sample, P::Quality>;

    // The order matters: the data folder comes first, then the panel maker and the GUI hooks, and
    // the engine creates its GUI last, when these are in place.
    void SetUp() override
    {
        skinnedData();
        ZtmGUI::installMaker();
        qvxInstallGuiHooks();
        // Boxes a module shows (a data folder without speaker models) are
        // answered, never left waiting on the display.
        qvxTest::Messages::record();
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(0, 0), wxSize(1000, 900));
        holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1000, 900));
        frame->Show();
        engine = std::make_unique<Engine>(&host);
        engine->LoadModuleCoreCategories();
        engine->LoadModuleCoreList();
        engine->prepareProcessing();
        // The cast gives null unless the panel created is the product's rack. The pointer is for
        // looking only; the fixture does not delete through it.
        rack = dynamic_cast<ZtmGUI*>(engine->createGUI(qvxWindowHandleOf(holder)));
    }
    void TearDown() override
    {
        // Deleting the frame destroys its child windows at once, while the engine they were made
        // for is still alive. The engine follows, and the hooks and the maker go last.
        delete frame;
        engine.reset();
        qvxRemoveGuiHooks();
        qvxSetMainPanelMaker(nullptr);
    }
    // The module goes to the end of the chain, so its panel is expected at the back of the list.
    // The panel may come later than the call, which is why events are pumped until the rack is no
    // longer frozen and has panels; null means none had come by the deadline.
    qvxModulePanel* insert(const char* kind)
    {
        engine->insertModuleLast(engine->findModuleCore(kind));
        qvxGuiTest::pump(30);
        pumpUntil([this] { return !rack->isFrozenOnce() && !rack->modulePanels().empty(); });
        return rack->modulePanels().empty() ? nullptr : rack->modulePanels().back();
    }
    // Opens the module's board through the engine and runs the steps on it.
    void openBoard(qvxModulePanel* panel, std::vector<std::function<bool(tweakModuleDialog&)>> steps)
    {
        // The script must be ticking before the next line, which holds the caller until the dialog
        // closes. It goes out of scope afterwards, which stops the timer.
        BoardScript script(std::move(steps));
        engine->openModuleTweak(qvxPanelHandleOf(panel));
    }

    // Declared before the engine because the engine is given its address: members are destroyed in
    // reverse order, so the host outlives it.
    TestWrapper host;
    std::unique_ptr<Engine> engine;
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
    ZtmGUI* rack = nullptr;
};
// Runs the tests below once for each type in EngineTypes, with its own sample type and quality.
TYPED_TEST_SUITE(ProductBoard, EngineTypes);

TYPED_TEST(ProductBoard, ToneStackBoardAsTheServerShowsIt)
{
    qvxModulePanel* panel = this->insert("utl_tonestack");
    ASSERT_NE(panel, nullptr);
    const std::string skins = skinnedData() + "/skins/";
    bool checked = false;
    this->openBoard(panel, {[&](tweakModuleDialog& d) {
                                // The comparison further down reads what the X server shows, so
                                // the board has to lie on top and be painted before the picture is
                                // taken.
                                d.Raise();
                                d.Refresh();
                                d.Update();
                                qvxGuiTest::pump(100);
                                // Top row: five 64-pixel pictures, 5 apart from x = 10.
                                const int topRow[] = {42, 111, 180, 249, 318};
                                // Entries 0 to 4 are the top row, the module's own follow from 5.
                                // Positions are centres: 10 + 32 = 42, then steps of 64 + 5 = 69
                                // up to 318.
                                for (int i = 0; i < 5; ++i) {
                                    EXPECT_EQ(d.m_entries[size_t(i)].x, topRow[i]);
                                    EXPECT_EQ(d.m_entries[size_t(i)].y, 40);
                                }
                                // The left edge where a sixth picture would start: 10 + 5 * 69 =
                                // 355.
                                EXPECT_EQ(d.m_topRowX, 10 + 5 * (64 + 5));
                                // Input, tone stack, output: one 48-pixel entry per
                                // column, centred as a block: 375 - 72 + 24 ...
                                EXPECT_EQ(d.m_entries.size(), 8u);
                                // Three columns of 48 are 144 wide and half of that is 72, so on a
                                // board 750 wide the block starts at 303 and the centres are 327,
                                // 375 and 423. The height 201 is half of 402.
                                const int columns[] = {327, 375, 423};
                                for (int i = 0; i < 3; ++i) {
                                    EXPECT_EQ(d.m_entries[size_t(5 + i)].x, columns[i]);
                                    EXPECT_EQ(d.m_entries[size_t(5 + i)].y, 201);
                                }
                                EXPECT_EQ(d.m_entries[6].kind, QVX_TWEAK_TONESTACK);
                                EXPECT_EQ(d.m_pGUI, this->rack);
                                EXPECT_TRUE(this->rack->hasOpenDialogs()) << "the board is on the rack's stack";

                                // The expected board: the picture file, each picture
                                // blended where the positions above put it.
                                wxImage boardImage(wxString::FromUTF8(skins + "circuitboard.jpg"));
                                EXPECT_EQ(boardImage.GetSize(), wxSize(750, 402));
                                qvxBitmap expected(boardImage);
                                // In the order of the board's entries, so that index i means the
                                // same picture here, in xs and in m_entries.
                                const char* files[] = {"tweak_frequency_response.png", "tweak_thd_analysis.png",
                                                       "tweak_oscilloscope.png", "tweak_transient.png",
                                                       "tweak_ir.png", "tweak_input.png", "tweak_tonestack.png",
                                                       "tweak_output.png"};
                                const int xs[] = {42, 111, 180, 249, 318, 327, 375, 423};
                                for (int i = 0; i < 8; ++i) {
                                    const qvxBitmap picture(wxImage(wxString::FromUTF8(skins + files[i])));
                                    const int y = i < 5 ? 40 : 201;
                                    // blit takes the top left corner while the positions are
                                    // centres, hence the half sizes: a 64-pixel picture centred on
                                    // 42 starts at 10.
                                    expected.blit(&picture, xs[i] - picture.getWidth() / 2,
                                                  y - picture.getHeight() / 2, 1.0f);
                                }
                                const wxPoint origin = d.boardOrigin();
                                // The shot starts at the dialog's own corner, so it has to reach
                                // the board's far edge, origin included; the loop then reads the
                                // board at that offset.
                                const qvxBitmap shot =
                                    qvxRackTest::screenShot(&d, origin.x + 750, origin.y + 402);
                                int wrong = 0;
                                for (int y = 0; y < 402; ++y)
                                    for (int x = 0; x < 750; ++x) {
                                        const uint8_t* a = shot.pixel(origin.x + x, origin.y + y);
                                        const uint8_t* b = expected.pixel(x, y);
                                        // Counts colour channels, not pixels, so one bad pixel can
                                        // add up to three. A difference of 2 passes and 3 counts;
                                        // the fourth byte is not compared.
                                        for (int c = 0; c < 3; ++c)
                                            wrong += std::abs(int(a[c]) - int(b[c])) > 2;
                                    }
                                EXPECT_EQ(wrong, 0) << "board pixels differ from the files";
                                // Reached at the end of the step. If the dialog never opened or
                                // the step never ran, the flag stays false and the check after
                                // openBoard fails, where otherwise a test without checks would
                                // pass.
                                checked = true;
                                pressButton(&d, tweakModuleDialog::kDoneId);
                                return true;
                            }});
    EXPECT_TRUE(checked);
    EXPECT_FALSE(this->rack->hasOpenDialogs()) << "the board left the rack's stack";
}

TYPED_TEST(ProductBoard, VolumeColumnsAndHexanHoverText)
{
    qvxModulePanel* volume = this->insert("fx_volume");
    ASSERT_NE(volume, nullptr);
    this->openBoard(volume, {[&](tweakModuleDialog& d) {
                                 const int a = findEntry(d, "Ambience coloring A");
                                 // The lambda returns bool, so the ASSERT macros, which return
                                 // without a value, cannot be used in it. A missing entry is
                                 // recorded by hand, then the board is closed and the step counts
                                 // as done, before -1 could be used as an index.
                                 if (a < 0) {
                                     ADD_FAILURE() << "no ambience filters";
                                     d.Close();
                                     return true;
                                 }
                                 // Composing the board is what places the column entries, so it
                                 // has to come before their positions are read.
                                 d.board();
                                 // Three entries share one column, 64 apart and centred on the
                                 // middle of the board: 201 - 64 = 137, 201 and 201 + 64 = 265.
                                 EXPECT_EQ(d.m_entries[size_t(a)].y, 137);
                                 EXPECT_EQ(d.m_entries[size_t(a + 1)].y, 201);
                                 EXPECT_EQ(d.m_entries[size_t(a + 2)].y, 265);
                                 EXPECT_EQ(d.m_entries[size_t(a)].x, d.m_entries[size_t(a + 2)].x);
                                 d.Close();
                                 return true;
                             }});

    qvxModulePanel* hexan = this->insert("pre_tolvikHexan");
    ASSERT_NE(hexan, nullptr);
    this->openBoard(hexan, {[&](tweakModuleDialog& d) {
                                const int input = findEntry(d, "Input stage");
                                if (input < 0) {
                                    ADD_FAILURE() << "no input stage";
                                    d.Close();
                                    return true;
                                }
                                // pData points at the record behind the entry, read here as 32-bit
                                // words. Writing to it changes what the board shows for that entry
                                // without opening a page.
                                auto* words = static_cast<int32_t*>(d.m_entries[size_t(input)].pData);
                                words[0] = 1;
                                words[12] = 2006;
                                d.board();
                                const qvxTweakEntry& e = d.m_entries[size_t(input)];
                                // Entry positions are relative to the board picture, mouse
                                // positions to the dialog, so the origin is added. The event is
                                // handed straight to the handler, and the real pointer does not
                                // move.
                                const wxPoint at = d.boardOrigin() + wxPoint(e.x, e.y);
                                wxMouseEvent motion(wxEVT_MOTION);
                                motion.m_x = at.x;
                                motion.m_y = at.y;
                                d.GetEventHandler()->ProcessEvent(motion);
                                EXPECT_EQ(d.m_hover, input);
                                EXPECT_EQ(d.hoverText(d.m_hover), "Input stage: 12AX7 / ECC83 Triode (Syl) (Disabled)");
                                // The hover text is put together from the record at the time of
                                // the call. With these two values the type name and the
                                // "(Disabled)" ending are both gone and the label with its colon
                                // remains, with no new mouse event in between.
                                words[0] = 18;
                                words[12] = 0;
                                EXPECT_EQ(d.hoverText(d.m_hover), "Input stage: ");
                                EXPECT_EQ(d.hoverText(0), "Frequency analysis");
                                EXPECT_EQ(d.hoverText(4), "Save as Impulse Response (IR)");
                                // The text shown need not be the label: this entry is found under
                                // one name and shown under a longer one.
                                EXPECT_EQ(d.hoverText(findEntry(d, "Feedback loop (NFB)")),
                                          "Negative feedback loop (NFB)");
                                wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
                                d.GetEventHandler()->ProcessEvent(leave);
                                EXPECT_EQ(d.m_hover, -1);
                                words[0] = 1;
                                pressButton(&d, tweakModuleDialog::kDoneId);
                                return true;
                            }});
}

TYPED_TEST(ProductBoard, WhatPointingShowsGoesWhenAPageOpensAndStaysGoneAfterItsDone)
{
    qvxModulePanel* hexan = this->insert("pre_tolvikHexan");
    ASSERT_NE(hexan, nullptr);
    // Neither an entry index nor the -1 for no hover, so if the page never opened, the check at
    // the end fails.
    int hoverUnderThePage = -2;
    bool checked = false;
    this->openBoard(hexan, {[&](tweakModuleDialog& d) {
                                const int input = findEntry(d, "Input stage");
                                if (input < 0) {
                                    ADD_FAILURE() << "no input stage";
                                    d.Close();
                                    return true;
                                }
                                d.Raise();
                                d.Update();
                                qvxGuiTest::pump(100);
                                const qvxTweakEntry e = d.m_entries[size_t(input)];
                                const wxPoint at = d.boardOrigin() + wxPoint(e.x, e.y);
                                // The motion has to come first: it sets the hover that the press
                                // must then clear. With the press alone, -1 under the page would
                                // prove nothing.
                                for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN}) {
                                    wxMouseEvent mouse(type);
                                    mouse.m_x = at.x;
                                    mouse.m_y = at.y;
                                    if (type == wxEVT_LEFT_DOWN) {
                                        EXPECT_EQ(d.m_hover, input);
                                        // The tube page closed by its own Done,
                                        // noting what the board shows under it.
                                        struct UnderThePage : wxTimer {
                                            UnderThePage(tweakModuleDialog& board, int& seen)
                                                : board(board), seen(seen)
                                            {
                                                Start(15);
                                            }
                                            void Notify() override
                                            {
                                                for (wxWindow* w : wxTopLevelWindows) {
                                                    auto* page = dynamic_cast<TweakModuleTubeV2*>(w);
                                                    if (!page || !page->IsModal())
                                                        continue;
                                                    // Read before Done is pressed, while the page is
                                                    // still open over the board; afterwards the value
                                                    // could come from the closing.
                                                    seen = board.m_hover;
                                                    ++closed;
                                                    pressButton(page, TweakModuleTubeV2::kDoneId);
                                                    return;
                                                }
                                            }
                                            tweakModuleDialog& board;
                                            int& seen;
                                            // Shows that exactly one page was opened and closed by
                                            // the single press.
                                            int closed = 0;
                                        } closer(d, hoverUnderThePage);
                                        // The press opens the tube page, whose modal loop runs
                                        // inside this call. It returns once the closer has pressed
                                        // Done, so the count can be checked on the next line.
                                        d.GetEventHandler()->ProcessEvent(mouse);
                                        EXPECT_EQ(closer.closed, 1);
                                    } else {
                                        d.GetEventHandler()->ProcessEvent(mouse);
                                    }
                                }
                                // The second half of the check: once the page is gone, the hover
                                // must not come back by itself.
                                EXPECT_EQ(d.m_hover, -1);
                                checked = true;
                                pressButton(&d, tweakModuleDialog::kDoneId);
                                return true;
                            }});
    EXPECT_TRUE(checked);
    EXPECT_EQ(hoverUnderThePage, -1) << "the entry's name stayed drawn under its page";
}

TYPED_TEST(ProductBoard, ProgramChangeWaitsForTheDialog)
{
    qvxModulePanel* panel = this->insert("utl_tonestack");
    ASSERT_NE(panel, nullptr);
    auto& engine = *this->engine;
    const int32_t before = engine.getModuleCount();
    // No module count can be -1, so the comparison with the count before also fails if the step
    // never ran.
    int32_t during = -1;
    this->openBoard(panel, {[&](tweakModuleDialog& d) {
                                // Program 5 of the bank is empty: it would empty the rack.
                                engine.onMidiMessage(0xC0, 5, 0);
                                // Read inside the step, before Done, because this is the moment at
                                // which the chain must still be as it was.
                                during = engine.getModuleCount();
                                // A second open request while one is open does nothing.
                                engine.openModuleTweak(qvxPanelHandleOf(panel));
                                pressButton(&d, tweakModuleDialog::kDoneId);
                                return true;
                            }});
    EXPECT_EQ(during, before) << "the chain changed under the open dialog";
    // The engine's program worker loads it once the dialog has closed.
    EXPECT_TRUE(pumpUntil([&] { return engine.getModuleCount() != before; }))
        << "the program change was not applied after the dialog closed";
}

TYPED_TEST(ProductBoard, PanelsOpenTheirModulesPagesThroughTheFillHooks)
{
    constexpr int Q = TypeParam::Quality;
    auto& engine = *this->engine;
    // The order of this list gives the chain positions used below: speaker_01 is 0, fx_gr8 is 1,
    // reverb_2 is 2, fx_02 is 3, utl_tonestack is 4 and utl_tube is 5.
    for (const char* kind : {"speaker_01", "fx_gr8", "reverb_2", "fx_02", "utl_tonestack", "utl_tube"})
        engine.insertModuleLast(engine.findModuleCore(kind));
    ASSERT_EQ(engine.getModuleCount(), 6);
    Xi_miscCoreAccess* speaker = engine.getChain()[0];
    Xi_miscCoreAccess* gr8 = engine.getChain()[1];

    qvxTweakEntry e;
    ASSERT_TRUE(gr8->fillGenfilterPage(&e, 3));
    EXPECT_EQ(e.kind, Q == 0 ? QVX_TWEAK_GENFILTER_FLOAT : QVX_TWEAK_GENFILTER_DOUBLE);
    EXPECT_EQ(e.flags, 0x20002);
    EXPECT_EQ(e.count, 1);
    // A fill hook tells by its result whether the module has a page of that index; here 3 is taken
    // and 8 refused.
    EXPECT_FALSE(gr8->fillGenfilterPage(&e, 8));
    // k + 1 picks chain positions 2 and 3, reverb_2 and fx_02. Both take index 2 and refuse 3.
    for (int k : {1, 2}) {
        ASSERT_TRUE(engine.getChain()[size_t(k + 1)]->fillGenfilterPage(&e, 2));
        EXPECT_EQ(e.flags, 0);
        EXPECT_FALSE(engine.getChain()[size_t(k + 1)]->fillGenfilterPage(&e, 3));
    }
    EXPECT_TRUE(engine.getChain()[4]->fillTonestackPage(&e, 0));
    EXPECT_EQ(e.kind, QVX_TWEAK_TONESTACK);
    EXPECT_TRUE(engine.getChain()[5]->fillTubePage(&e, 0));
    EXPECT_EQ(e.kind, QVX_TWEAK_TUBE_STAGE);
    EXPECT_FALSE(speaker->fillTubePage(&e, 0));

    // The cabinet's three pages as its panel opens them: each prepares the
    // module again; Done on an untouched page gives the record back as it was.
    ASSERT_TRUE(speaker->fillCabinetBoxPage(&e, 0));
    // A copy by value, since the pages write into the record that e.pData points at; through the
    // pointer, the record would be compared with itself.
    const cabinetBoxParams before = *static_cast<cabinetBoxParams*>(e.pData);
    {
        // One closer serves the three calls below. They run one after another, each blocking until
        // its page has been closed by Done, so the count comes to 3.
        PageCloser closer(false);
        EXPECT_TRUE(qvxOpenModulePage(this->frame, speaker, QVX_TWEAK_CABINET_BOX, 0, "Cabinet dimensions", 10014));
        EXPECT_TRUE(qvxOpenModulePage(this->frame, speaker, QVX_TWEAK_SPEAKERS, 0, "Speakers", 10014));
        EXPECT_TRUE(qvxOpenModulePage(this->frame, speaker, QVX_TWEAK_MICROPHONE, 0, "Microphone", 10014));
        EXPECT_EQ(closer.closed, 3);
    }
    const auto* after = static_cast<cabinetBoxParams*>(e.pData);
    EXPECT_NEAR(after->height, before.height, 1e-6);
    EXPECT_NEAR(after->width, before.width, 1e-6);
    EXPECT_EQ(after->speakers, before.speakers);
    EXPECT_TRUE(speaker->isPrepared());
    // The cabinet has no such page, so the call returns false without opening one, and no closer
    // is needed here.
    EXPECT_FALSE(qvxOpenModulePage(this->frame, speaker, QVX_TWEAK_TONESTACK, 0, "Tonestack"));
}

// Pictures of the boards and of every page, for the README's sheet: written
// to the build tree, read back as PNG files.
class Screenshots : public ProductBoard<EngineType<float, 0>> {
protected:
    // Takes the window as the X server shows it, so it is raised and painted first. Dropping the
    // alpha channel leaves an opaque picture, and reading the file back checks that it can be
    // loaded and has the window's size.
    static void shoot(wxWindow* w, const std::string& name)
    {
        w->Raise();
        w->Refresh();
        w->Update();
        qvxGuiTest::pump(150);
        const wxSize size = w->GetSize();
        const qvxBitmap shot = qvxRackTest::screenShot(w, size.x, size.y);
        wxImage image = shot.toImage();
        image.ClearAlpha();
        const std::string path = std::string(QVX_TWEAK_SHOTS) + "/" + name + ".png";
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << path;
        EXPECT_EQ(wxImage(wxString::FromUTF8(path)).GetSize(), size) << path;
    }
};

TEST_F(Screenshots, BoardsAndPages)
{
    std::filesystem::create_directories(QVX_TWEAK_SHOTS);
    for (const char* kind : {"pre_tolvikHexan", "fx_volume", "utl_tonestack"}) {
        qvxModulePanel* panel = insert(kind);
        ASSERT_NE(panel, nullptr);
        openBoard(panel, {[&](tweakModuleDialog& d) {
                              d.board();
                              // The entry whose hover text appears in the picture: the input stage
                              // for the first kind, else index 4, the last of the top row.
                              const int hover = std::string(kind) == "pre_tolvikHexan" ? findEntry(d, "Input stage") : 4;
                              // Set directly instead of by a mouse event; the repaint in shoot
                              // then draws the text.
                              d.m_hover = hover;
                              shoot(&d, std::string("board_") + kind);
                              d.Close();
                              return true;
                          }});
    }
    // Each page over a record of its defaults, shot while it runs.
    auto shootPage = [](wxDialog& page, const char* name) {
        // shoot pumps events while the script's timer is running; the script's busy flag keeps
        // this step from starting again in the meantime.
        runModal(page, {once([&] {
            shoot(&page, std::string("page_") + name);
            page.Close();
        })});
    };
    // The pages are given the addresses of these local records. Each record is declared before its
    // page, so it is still there when the page is destroyed.
    qvxcGenfilterSettings g{1000.0f, 3.0f, 0.7f, 0.0f, 1, {}};
    TweakModuleGenfilter genfilter(nullptr, wxID_ANY, "Tweak");
    // The typed null pointer tells setStruct which filter type is meant, without there being a
    // filter to work on.
    genfilter.setStruct(&g, static_cast<qvxcGenfilter<float, 0>*>(nullptr), 0, 0x20002);
    shootPage(genfilter, "genfilter");
    cabinetBoxParams box{0.5f, 0.6f, 0.3f, 2};
    int32_t model = 4;
    TweakModuleCabinetBox cabinet(nullptr, wxID_ANY, "Cabinet size");
    cabinet.setStruct(&box);
    shootPage(cabinet, "cabinet_box");
    TweakModuleSpeakers speakersPage(nullptr, wxID_ANY, "Speakers");
    // The same box record that the cabinet page was given, so the two pages share its speaker
    // count.
    speakersPage.setStruct(&box, &model);
    shootPage(speakersPage, "speakers");
    mikingParams mic{1.0f, 0.25f, 1.0f, 1, 13};
    TweakModuleMiking miking(nullptr, wxID_ANY, "Microphone");
    miking.setStruct(&mic);
    shootPage(miking, "microphone");
    qvxcPowerSupplyParams ps{};
    qvxcPowerSupply<float, 0>::loadTemplate(1, &ps);
    TweakModulePowerSupply power(nullptr, wxID_ANY, "Power supply");
    power.setStruct(&ps);
    shootPage(power, "power_supply");
    qvxcTransformerParams t{10, 20.0f, 12000.0f, 0.1f, -1.0f, 0.0f};
    TweakModuleTransformer transformer(nullptr, wxID_ANY, "Audio transformer");
    transformer.setStruct(&t);
    shootPage(transformer, "transformer");
    float level = 6.0f, gains[1] = {1};
    TweakModuleDB db(nullptr, wxID_ANY, "Diode negative feedback.");
    db.setStruct(&level, gains, nullptr, 1);
    shootPage(db, "level");
    float feedback = -0.5f;
    TweakModuleNFB nfb(nullptr, wxID_ANY, "Feedback loop (NFB)");
    nfb.setStruct(&feedback);
    shootPage(nfb, "feedback");
    qvxcSignalIOParams io{};
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    io.inputShapingOn[1] = 2006;
    TweakModuleSignalIO signalIO(nullptr, wxID_ANY, "Input & Output shaping");
    signalIO.setStruct(&io, nullptr);
    shootPage(signalIO, "signal_io");
    qvxcTonestackParams ts{};
    ts.modelId = 1;
    TweakModuleTonestack tonestack(nullptr, wxID_ANY, "Tonestack");
    tonestack.setStruct(&ts);
    shootPage(tonestack, "tonestack");
}

// --- a base module panel over a kind of the test's own ------------------

template <typename T, int Q>
class test_board : public qvxTestModules::testModuleBase<T, Q> {
public:
    explicit test_board(qvxcGenericNative<T, Q>* e)
        : qvxTestModules::testModuleBase<T, Q>(e, "test_board", 6, 2, qvxTestModules::HAS_GAIN)
    {
    }
    // The order of the calls fixes the indexes the tests use: after the top row and the input at
    // 5, the tone stack is 6 and the level 7, and the output comes last. Moving the column on by
    // one gives the level a column of its own. A position of -1, -1 leaves the placing to the
    // board; entries with coordinates stay where they are put, and the last two share a spot for
    // the hit test.
    int32_t fillTweakDialog(qvxTweakBoard* b) override
    {
        b->addTonestack(&tonestack, "Tonestack", 0, -1, -1);
        b->m_column += 1;
        b->addDB(&level, gains, inverse, 2, "Level");
        b->addSpeakers(&cabinet, &speakerType, "Speakers", 0, 600, 320);
        b->addMicrophone(&mic, 0, 680, 320);
        b->addImage("no_such_picture.png", "Missing", 100, 320);
        b->addImage("no_such_picture.png", "Missing too", 100, 320);
        return 1;
    }
    // The board works on these fields through their addresses, so what a page changes can be read
    // back from the module, and what a test writes here shows up in the next page.
    qvxcTonestackParams tonestack{};
    float level = 0.0f;
    T gains[2] = {1, 1};
    T inverse[2] = {1, 1};
    // The last value is the speaker count, which also picks the picture: 3 gives
    // tweak_speakers_3.png.
    cabinetBoxParams cabinet{0.5f, 0.5f, 0.3f, 3};
    int32_t speakerType = 0;
    // Switched on, with model 21, which gives tweak_mike_21.png.
    mikingParams mic{1.0f, 0.0f, 0.0f, 1, 21};
};

template <typename P>
class OwnBoard : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    // The module is in the engine and prepared before its panel is made. That first prepare
    // already counts, which is why the test takes the counter's value as its base instead of zero.
    void SetUp() override
    {
        skinnedData();
        qvxTest::Messages::record();
        engine = std::make_unique<TestEngine<T, Q>>();
        module = new test_board<T, Q>(engine.get());
        module->resetProcessChannels();
        engine->append(module);
        module->prepare();
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(0, 0), wxSize(800, 200));
        panel = new qvxModulePanel(frame, module, engine.get(), wxPoint(0, 0));
        panel->Create(frame, wxID_ANY);
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy puts off the deletion of a frame until the event loop is idle. The pump lets
        // that happen while the engine is still there.
        frame->Destroy();
        qvxGuiTest::pump(20);
        engine.reset();
    }
    std::unique_ptr<TestEngine<T, Q>> engine;
    test_board<T, Q>* module = nullptr;
    wxFrame* frame = nullptr;
    qvxModulePanel* panel = nullptr;
};
TYPED_TEST_SUITE(OwnBoard, EngineTypes);

TYPED_TEST(OwnBoard, PagesThatPrepareAgainAndPicturesThatFollowThem)
{
    auto* m = this->module;
    // The entries are filled in by the constructor, so they can be checked before the dialog is
    // shown.
    tweakModuleDialog d(this->panel, 10010, "Module Tweak GUI");
    EXPECT_EQ(d.m_pModule, m);
    const int tonestack = findEntry(d, "Tonestack"), level = findEntry(d, "Level");
    const int speakers = findEntry(d, "Speakers"), mic = findEntry(d, "Microphone");
    const int missing = findEntry(d, "Missing");
    ASSERT_GE(tonestack, 0);
    EXPECT_EQ(d.m_entries[size_t(speakers)].picture, "tweak_speakers_3.png");
    EXPECT_EQ(d.m_entries[size_t(mic)].picture, "tweak_mike_21.png");
    // Missing pictures stand as drawn and clickable placeholders, logged once.
    EXPECT_EQ(d.entryRect(missing), wxRect(100 - 24, 320 - 24, 48, 48));
    // The middle of both missing pictures. hitTest takes dialog coordinates, so the board's origin
    // is added.
    EXPECT_EQ(d.hitTest(d.boardOrigin().x + 100, d.boardOrigin().y + 320), missing)
        << "the first appended of two overlapping entries wins";

    // The steps below compare with this base: the tone stack page adds one, the level page none,
    // the speakers page one more.
    const int prepared = m->prepareCalls.load();
    runModal(d, {once([&] {
                     // The tone stack closed by its close box: prepared again once.
                     PageCloser closer(true);
                     // Returns when the page has been closed, so the counts that follow already
                     // include what closing it did.
                     d.openEntry(tonestack);
                     EXPECT_EQ(closer.closed, 1);
                     EXPECT_EQ(m->prepareCalls.load(), prepared + 1);
                     EXPECT_TRUE(m->isPrepared());
                 }),
                 once([&] {
                     // A level page never.
                     PageCloser closer(false);
                     d.openEntry(level);
                     EXPECT_EQ(m->prepareCalls.load(), prepared + 1);
                 }),
                 once([&] {
                     // Speakers: the count 3 stays (no selection); then 4.
                     PageCloser closer(false);
                     d.openEntry(speakers);
                     EXPECT_EQ(m->cabinet.speakers, 3);
                     EXPECT_EQ(m->prepareCalls.load(), prepared + 2);
                     // Changed in the record, not on the page. Opening and closing the page once
                     // more must keep the 4 and make the entry's picture follow it.
                     m->cabinet.speakers = 4;
                     d.openEntry(speakers);
                     EXPECT_EQ(d.m_entries[size_t(speakers)].picture, "tweak_speakers_4.png");
                     EXPECT_EQ(d.entryRect(speakers), wxRect(600 - 24, 320 - 24, 48, 48));
                     // Dropping the composed bitmap is what makes the new picture visible: the
                     // next call of board() builds it afresh.
                     EXPECT_EQ(d.m_pBoard, nullptr) << "the board is composed again";
                 }),
                 once([&] {
                     // The microphone model 21 is kept, never -1 or -2.
                     PageCloser closer(true);
                     d.openEntry(mic);
                     EXPECT_EQ(m->mic.model, 21);
                     EXPECT_EQ(m->mic.on, 1);
                     // As with the speakers, the record is changed behind the page, and the
                     // picture must follow when the page closes.
                     m->mic.model = 7;
                     d.openEntry(mic);
                     EXPECT_EQ(d.m_entries[size_t(mic)].picture, "tweak_mike_7.png");
                     d.board();
                     d.Close();
                 })});
    // Looks through the message texts recorded since SetUp; the two missing pictures must not have
    // added one about a placeholder.
    int placeholders = 0;
    for (const std::string& text : qvxTest::Messages::texts())
        placeholders += text.find("placeholder") != std::string::npos;
    EXPECT_EQ(placeholders, 0) << "a missing picture is logged, not shown in a box";
}

TYPED_TEST(OwnBoard, ColumnsOfOtherWidthsAreCentredAsABlock)
{
    // Input 60, tone stack 40, output 60 pixels wide: centres at
    // 375 - 80 + 30 = 325, 375 and 425. The kind's other entries stand at
    // given positions and take no column room.
    const std::string skins = skinnedData() + "/skins/";
    const std::string names[] = {"tweak_input.png", "tweak_tonestack.png", "tweak_output.png"};
    const int widths[] = {60, 40, 60};
    // The originals are copied aside because the files are about to be overwritten under the names
    // the board loads.
    for (int i = 0; i < 3; ++i)
        std::filesystem::copy_file(skins + names[i], skins + names[i] + ".kept",
                                   std::filesystem::copy_options::overwrite_existing);
    for (int i = 0; i < 3; ++i) {
        wxImage picture(widths[i], 30);
        picture.SaveFile(wxString::FromUTF8(skins + names[i]), wxBITMAP_TYPE_PNG);
    }
    {
        tweakModuleDialog d(this->panel, 10010, "Module Tweak GUI");
        // Entries and icons are parallel lists, so the same index has to go from both. It is done
        // before board(), which does the placing, and leaves the input at 5, the tone stack at 6
        // and the output last.
        d.m_entries.erase(d.m_entries.begin() + 7);   // the level column
        d.m_icons.erase(d.m_icons.begin() + 7);
        d.board();
        // The block is 60 + 40 + 60 = 160 wide and starts at 375 - 80 = 295. The centres follow as
        // 295 + 30, 355 + 20 and 395 + 30.
        EXPECT_EQ(d.m_entries[5].x, 325);
        EXPECT_EQ(d.m_entries[6].x, 375);
        EXPECT_EQ(d.m_entries.back().x, 425);
        EXPECT_EQ(d.m_entries[6].y, 201);
        const int before = d.m_entries[6].x;
        // Without the bitmap, board() has to compose again, and this second pass must leave the
        // positions from the first one alone.
        d.m_pBoard.reset();
        d.board();
        EXPECT_EQ(d.m_entries[6].x, before) << "placed entries never move";
    }
    // Renaming over the test pictures brings the originals back and removes the .kept names. Other
    // tests use the same folder and expect the real sizes.
    for (int i = 0; i < 3; ++i)
        std::filesystem::rename(skins + names[i] + ".kept", skins + names[i]);
}

TYPED_TEST(OwnBoard, AMissingCircuitBoardGivesAPlainOneOfTheBoardsSize)
{
    const std::string board = skinnedData() + "/skins/circuitboard.jpg";
    // Moved away before the dialog is built, so that the file is missing however early it is
    // looked for.
    std::filesystem::rename(board, board + ".kept");
    {
        tweakModuleDialog d(this->panel, 10010, "Module Tweak GUI");
        const qvxBitmap* composed = d.board();
        ASSERT_NE(composed, nullptr);
        EXPECT_EQ(composed->getWidth(), 750);
        EXPECT_EQ(composed->getHeight(), 402);
        // The input still sits at half the height, 402 / 2 = 201, so placing works on the plain
        // board as it does on the picture.
        EXPECT_EQ(d.m_entries[5].y, 201);
    }
    // Put back once the dialog is gone, because the tone stack test reads this file for its
    // expected board.
    std::filesystem::rename(board + ".kept", board);
}

}  // namespace
