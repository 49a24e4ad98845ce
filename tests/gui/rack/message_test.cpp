// The rack's skinned message box: its captions by style and where they
// stand, the icon by kind, the code of the caption clicked, a long text kept
// whole, a box asked for where nobody may wait, and the modal-window stack
// that keeps the module panels disabled while any registered window is open.
#include "tests/gui/rack/rackTestSupport.h"

#include "gui/hooks/qvxProgramEnding.h"
#include "gui/rack/qvxMessageDialog.h"

#include <wx/uiaction.h>

#include <thread>

using namespace qvxRackTest;

namespace {

// Each test installs a ModalAnswerer and then calls qvxMessage, which on the GUI thread blocks
// until the box closes, so the answerer's callback is where an open box is inspected and ended.
// The answer() helper copies what the box shows into a Seen and clicks a caption, and the test
// compares that copy once the call has returned. MessageTest supplies a rack with module panels
// and one flat-coloured image per icon, so a single pixel tells which icon was drawn. Boxes asked
// for from another thread or inside a qvxMessageNoWaitZone appear only when the test pumps events.
const wxColour kErrorColour(220, 30, 30);
const wxColour kQuestionColour(30, 200, 30);
const wxColour kExclamationColour(230, 200, 20);

class MessageTest : public RackFixture {
protected:
    void SetUp() override
    {
        // The icon files are in place before the rack opens, so they are there by the time a box
        // looks for them.
        const std::string skins = dataFolder() + "/skins";
        if (!wxDirExists(wxString::FromUTF8(skins)))
            wxMkdir(wxString::FromUTF8(skins));
        writeImage(skins + "/mb_error.png", 40, 40, kErrorColour);
        writeImage(skins + "/mb_question.png", 40, 40, kQuestionColour);
        writeImage(skins + "/mb_exclamation.png", 40, 40, kExclamationColour);
        open(4);
        append("test_stereo", 2);
    }
    // Also true for a rack without panels, as is panelsDisabled(), so both checks mean something
    // only because SetUp appends to the rack first.
    bool panelsEnabled()
    {
        bool all = true;
        for (qvxModulePanel* p : rack->modulePanels())
            all = all && p->IsThisEnabled();
        return all;
    }
    // Not the negation of panelsEnabled(): with some panels enabled and some disabled, both return
    // false.
    bool panelsDisabled()
    {
        bool none = true;
        for (qvxModulePanel* p : rack->modulePanels())
            none = none && !p->IsThisEnabled();
        return none;
    }
};

// Holds copies, not pointers into the box, because the tests read it after the box has closed.
struct Seen {
    std::vector<std::string> labels;
    std::vector<wxRect> rects;
    wxSize size;
    std::string message;
    std::string icon;
    bool panelsDisabled = false;
    wxColour iconPixel;
};

// Records the box and clicks the caption labelled click (empty: the first).
Seen answer(wxDialog* d, const std::string& click, const std::function<bool()>& disabled)
{
    Seen seen;
    auto* box = dynamic_cast<qvxMessageDialog*>(d);
    if (!box) {
        // Another kind of dialog is cancelled so that its modal loop ends; the record goes back
        // empty and fails the caller's comparisons.
        d->EndModal(wxID_CANCEL);
        return seen;
    }
    seen.size = box->GetClientSize();
    seen.message = box->message();
    // The name is worked out from the style while the pixel below comes from the composed face, so
    // choosing the icon and drawing it are checked separately.
    seen.icon = qvxMessageDialog::iconName(box->m_style);
    seen.panelsDisabled = disabled();
    // The point must lie inside the drawn icon. The bytes are stored blue, green, red, so
    // kErrorColour (220, 30, 30) is read as p[0] = 30, p[1] = 30, p[2] = 220.
    const uint8_t* p = box->m_pFace->pixel(36, 36);
    seen.iconPixel = wxColour(p[2], p[1], p[0]);
    for (qvxStaticText* caption : box->captions()) {
        seen.labels.push_back(caption->m_text.utf8_string());
        seen.rects.push_back(caption->GetRect());
    }
    for (qvxStaticText* caption : box->captions())
        if (caption->m_text.utf8_string() == click || (click.empty() && caption == box->captions().front())) {
            // The handler is called directly, so the click depends on neither the pointer's
            // position nor the window's focus.
            wxMouseEvent press(wxEVT_LEFT_DOWN);
            caption->OnLDownControl(press);   // the caption posts its button's click
        }
    return seen;
}

}  // namespace

TEST_F(MessageTest, CaptionsByStyleStandCentredTwentyApartAndAnswerTheirCode)
{
    struct Case {
        int32_t style;
        const char* click;
        std::vector<std::string> labels;
        int32_t result;
        const char* icon;
        wxColour iconColour;
    };
    // Covers each icon kind, styles that name no icon and fall back to the exclamation mark, and
    // rows of one, two and three captions.
    const Case cases[] = {
        {QVX_MSG_YES | QVX_MSG_NO, "No", {"Yes", "No"}, QVX_MSG_NO, "mb_exclamation", kExclamationColour},
        {QVX_MSG_YES | QVX_MSG_NO, "Yes", {"Yes", "No"}, QVX_MSG_YES, "mb_exclamation", kExclamationColour},
        {QVX_MSG_YES | QVX_MSG_NO | QVX_MSG_CANCEL | QVX_MSG_ICON_QUESTION, "Cancel", {"Yes", "No", "Cancel"},
         QVX_MSG_CANCEL, "mb_question", kQuestionColour},
        {QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Ok", {"Ok"}, QVX_MSG_OK, "mb_error", kErrorColour},
        {QVX_MSG_OK | QVX_MSG_CANCEL | QVX_MSG_ICON_EXCLAMATION, "Cancel", {"Ok", "Cancel"}, QVX_MSG_CANCEL,
         "mb_exclamation", kExclamationColour},
        // A box without buttons could never close: it gets Ok.
        {0, "Ok", {"Ok"}, QVX_MSG_OK, "mb_exclamation", kExclamationColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Seen seen;
        ModalAnswerer answerer([&](wxDialog* d) { seen = answer(d, c.click, [this] { return panelsDisabled(); }); });
        // Enabled before, disabled during and enabled after: together the three checks show that
        // the box puts itself on the modal stack and takes itself off again.
        EXPECT_TRUE(panelsEnabled());
        const int32_t result = qvxGenericGUI::qvxMessage(rack, c.style, "%s", "Go on?");
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(answerer.seen, 1);
        EXPECT_EQ(seen.labels, c.labels);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.iconPixel, c.iconColour);
        EXPECT_TRUE(seen.panelsDisabled) << "module panels stay enabled under the box";
        EXPECT_TRUE(panelsEnabled());
        // 80 x 22 each, 20 apart, centred, 32 above the bottom edge.
        const int n = int(seen.rects.size());
        const int W = seen.size.GetWidth();
        // The least width leaves 10 pixels on either side of the row: three captions take 3 * 80 +
        // 2 * 20 = 280 of 300, two take 180 of 200, one takes 80 of 100.
        EXPECT_GE(W, n == 3 ? 300 : n == 2 ? 200 : 100);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(seen.rects[size_t(i)].GetSize(), wxSize(80, 22));
            EXPECT_EQ(seen.rects[size_t(i)].y, seen.size.GetHeight() - 32);
            // The step of 100 is one caption plus one gap. For two captions the row is 180 wide,
            // so they start at W / 2 - 90 and W / 2 + 10; a single one starts at W / 2 - 40.
            EXPECT_EQ(seen.rects[size_t(i)].x, W / 2 - (n * 80 + (n - 1) * 20) / 2 + 100 * i);
        }
        // Written out as a plain number, so a slip in the general formula above cannot hide a
        // wrong position.
        if (n == 3) {
            EXPECT_EQ(seen.rects[0].x, W / 2 - 140);
        }
        if (n == 2) {
            EXPECT_EQ(seen.rects[1].x - (seen.rects[0].x + 80), 20);
        }
    }
}

TEST_F(MessageTest, ReturnAnswersWithTheFirstCaptionAndEscapeWithTheOneThatChangesNothing)
{
    struct Case {
        int32_t style;
        int key;
        int32_t result;
    };
    // Escape gives Cancel where the box has it, otherwise No, and Ok when that is the only
    // caption.
    const Case cases[] = {
        {QVX_MSG_OK | QVX_MSG_ICON_ERROR, WXK_RETURN, QVX_MSG_OK},
        {QVX_MSG_OK | QVX_MSG_ICON_ERROR, WXK_ESCAPE, QVX_MSG_OK},
        {QVX_MSG_YES | QVX_MSG_NO, WXK_RETURN, QVX_MSG_YES},
        {QVX_MSG_YES | QVX_MSG_NO, WXK_ESCAPE, QVX_MSG_NO},
        {QVX_MSG_YES | QVX_MSG_NO | QVX_MSG_CANCEL, WXK_ESCAPE, QVX_MSG_CANCEL},
        {QVX_MSG_OK | QVX_MSG_CANCEL, WXK_NUMPAD_ENTER, QVX_MSG_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " key " + std::to_string(c.key));
        // A real key on the X server, as the player presses it.
        ModalAnswerer answerer([&](wxDialog* d) {
            wxUIActionSimulator user;
            // The simulator moves the pointer in screen coordinates, hence the conversion from the
            // box's client area.
            const wxPoint inside = d->ClientToScreen(wxPoint(10, 10));
            user.MouseMove(inside);
            // The move takes effect asynchronously, so events are pumped until the pointer has
            // arrived.
            pumpUntil([&] { return wxGetMousePosition() == inside; });
            d->Raise();
            d->SetFocus();
            // Activation is not insisted on: the pointer resting inside the box also ends this
            // wait.
            pumpUntil([&] { return d->IsActive() || wxGetMousePosition() == inside; });
            user.Char(c.key);
            // A key that ends nothing fails the case instead of leaving the box open.
            if (!pumpUntil([&] { return !d->IsModal(); }))
                d->EndModal(-1);
        });
        EXPECT_EQ(qvxGenericGUI::qvxMessage(rack, c.style, "%s", "Go on?"), c.result);
        EXPECT_EQ(answerer.seen, 1);
    }
}

TEST_F(MessageTest, WithoutTheSkinsBackgroundTheCaptionsAreDarkOnTheWhiteCanvas)
{
    // A precondition: with a background image present, the caption would not be judged against the
    // bare canvas.
    ASSERT_FALSE(wxFileExists(wxString::FromUTF8(dataFolder() + "/skins/mb_background.jpg")));
    // Stays at -1 if the callback never gets as far as counting, which then fails the check at the
    // end.
    int dark = -1;
    ModalAnswerer answerer([&](wxDialog* d) {
        auto* box = dynamic_cast<qvxMessageDialog*>(d);
        ASSERT_NE(box, nullptr);
        qvxStaticText* ok = box->captions().front();
        ok->refresh(true);
        // The pixels may be read only once a composed bitmap exists and the redraw is no longer
        // pending.
        pumpUntil([&] { return ok->composed() && !ok->m_dirty; });
        dark = 0;
        // Counts pixels whose second byte, green, is below 100. White has 255 there, so an
        // unreadable white-on-white caption would count none.
        const qvxBitmap& face = *ok->composed();
        for (int y = 0; y < face.getHeight(); ++y)
            for (int x = 0; x < face.getWidth(); ++x)
                dark += face.pixel(x, y)[1] < 100;
        box->EndModal(QVX_MSG_OK);
    });
    EXPECT_EQ(qvxGenericGUI::qvxMessage(rack, QVX_MSG_OK, "%s", "Go on?"), QVX_MSG_OK);
    EXPECT_GT(dark, 10) << "the Ok caption cannot be seen";
}

TEST_F(MessageTest, LongTextIsKeptWholeAndShapesTheBox)
{
    std::string text;
    // Each line is 59 letters and a newline, so 50 lines make 3000 characters; the letter changes
    // from line to line, so a cut shows up in the comparison.
    for (int line = 0; line < 50; ++line)
        text += std::string(59, char('a' + line % 26)) + "\n";
    ASSERT_EQ(text.size(), 3000u);
    Seen seen;
    ModalAnswerer answerer([&](wxDialog* d) { seen = answer(d, "Ok", [] { return true; }); });
    EXPECT_EQ(qvxGenericGUI::qvxMessage(rack, QVX_MSG_OK, "%s", text.c_str()), QVX_MSG_OK);
    EXPECT_EQ(seen.message, text);
    Seen shortSeen;
    ModalAnswerer second([&](wxDialog* d) { shortSeen = answer(d, "Ok", [] { return true; }); });
    // Only the second answerer may take the next box; if the first were still active it could
    // answer it and overwrite seen.
    answerer.Stop();
    EXPECT_EQ(qvxGenericGUI::qvxMessage(rack, QVX_MSG_OK, "%s", "one line"), QVX_MSG_OK);
    // Fifty lines of 14-pixel text stand far taller than one.
    EXPECT_GT(seen.size.GetHeight(), shortSeen.size.GetHeight() + 40 * 14);
}

TEST_F(MessageTest, WhereNobodyMayWaitTheBoxComesLaterAndTheCallerGetsTheDefault)
{
    std::vector<std::string> shown;
    // The empty caption name clicks whichever comes first, which suits both boxes although their
    // buttons differ.
    ModalAnswerer answerer([&](wxDialog* d) { shown.push_back(answer(d, "", [] { return true; }).message); });
    int32_t answered = -1;
    std::thread other(
        [&] { answered = qvxGenericGUI::qvxMessage(rack, QVX_MSG_YES | QVX_MSG_NO, "From %s", "elsewhere"); });
    // The GUI thread runs no events during the join, so a call that waited for its box would hang
    // here. Joining first also makes it safe to read answered.
    other.join();
    EXPECT_EQ(answered, QVX_MSG_NO);
    {
        qvxMessageNoWaitZone holdingTheLock;
        EXPECT_EQ(qvxGenericGUI::qvxMessage(rack, QVX_MSG_OK | QVX_MSG_CANCEL, "Locked"), QVX_MSG_CANCEL);
    }
    // Both calls have returned, yet no box may appear until events are pumped below.
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(pumpUntil([&] { return shown.size() == 2; }));
    // One after the other, in the order they were asked for.
    EXPECT_EQ(shown, (std::vector<std::string>{"From elsewhere", "Locked"}));
    const char* noFormat = nullptr;
    EXPECT_EQ(qvxGenericGUI::qvxMessage(rack, QVX_MSG_OK, noFormat), QVX_MSG_EXCEPTION);
}

TEST_F(MessageTest, StackedWindowsKeepModulePanelsDisabledUntilBothCloseInEitherOrder)
{
    // Registrations may end in any order, so the stack must not assume that the last window added
    // leaves first.
    for (bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst);
        // Held by pointer so that each registration can be ended at a chosen moment; its
        // destructor takes the window off the stack.
        auto first = std::make_unique<autoModalWindow>();
        auto second = std::make_unique<autoModalWindow>();
        wxWindow* a = new wxWindow(frame, wxID_ANY);
        wxWindow* b = new wxWindow(frame, wxID_ANY);
        first->set(a, rack);
        EXPECT_TRUE(panelsDisabled());
        second->set(b, rack);
        EXPECT_TRUE(rack->hasOpenDialogs());
        // A module inserted meanwhile starts disabled with the rest.
        append("test_mono");
        EXPECT_TRUE(panelsDisabled());
        // Neither header nor empty units are disabled.
        EXPECT_TRUE(rack->emptyUnit(0)->IsThisEnabled());
        (firstClosesFirst ? first : second).reset();
        EXPECT_TRUE(panelsDisabled());
        EXPECT_TRUE(rack->hasOpenDialogs());
        // A window that is not on the stack changes nothing.
        wxWindow* stranger = new wxWindow(frame, wxID_ANY);
        rack->removeModalWindowOnStack(stranger);
        // This window already left the stack with the reset above. Removing it again must do
        // nothing, or the panels would be enabled while the other window is still open.
        rack->removeModalWindowOnStack(firstClosesFirst ? a : b);
        EXPECT_TRUE(panelsDisabled());
        stranger->Destroy();
        (firstClosesFirst ? second : first).reset();
        EXPECT_FALSE(rack->hasOpenDialogs());
        EXPECT_TRUE(panelsEnabled());
        // Destroyed only after both registrations have ended, so the stack never refers to a
        // window that is gone.
        a->Destroy();
        b->Destroy();
    }
    // A box over another registered window: the panels wait for both.
    autoModalWindow outer;
    wxWindow* options = new wxWindow(frame, wxID_ANY);
    outer.set(options, rack);
    ModalAnswerer answerer([&](wxDialog* d) { answer(d, "Ok", [] { return true; }); });
    qvxGenericGUI::qvxMessage(rack, QVX_MSG_OK, "Over the options");
    // The box has closed and left the stack, but options is still registered beneath it.
    EXPECT_TRUE(panelsDisabled());
    rack->removeModalWindowOnStack(options);
    EXPECT_TRUE(panelsEnabled());
    // The window was taken off by hand, so outer is detached from the rack before its destructor
    // runs.
    outer.m_pRack = nullptr;
}


// A signal or Exit while the rack's posted boxes wait their turn (a damaged
// skin posts one for each panel it cannot load): the box showing ends
// without a button, the rest never show, and neither does one asked for
// afterwards, posted or not; their callers get the answer that changes
// nothing.
TEST_F(MessageTest, OnceTheProgramIsEndingTheRacksBoxesStopShowing)
{
    // The ending state outlives the test, so it is cleared in a destructor, which also runs when
    // an ASSERT returns early; otherwise later tests would get no boxes.
    struct Forget {
        ~Forget() { qvxForgetEnding(); }
    } forget;
    std::vector<std::string> shown;
    ModalAnswerer answerer([&](wxDialog* d) {
        if (auto* box = dynamic_cast<qvxMessageDialog*>(d))
            shown.push_back(box->message());
        // Called from inside the open box: it ends that box and marks the program as ending while
        // two more are still queued.
        qvxEndDialogs();
    });
    {
        qvxMessageNoWaitZone zone;
        for (int k = 1; k <= 3; ++k)
            qvxGenericGUI::qvxMessage(rack, QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Could not load empty panel %d", k);
    }
    ASSERT_TRUE(pumpUntil([&] { return !shown.empty(); }));
    EXPECT_TRUE(qvxProgramIsEnding());
    // Asked for outside a no-wait zone, so it would normally block; now it returns No at once and
    // adds nothing to shown.
    EXPECT_EQ(qvxGenericGUI::qvxMessage(rack, QVX_MSG_YES | QVX_MSG_NO, "%s", "Replace current preset?"), QVX_MSG_NO);
    {
        qvxMessageNoWaitZone zone;
        qvxGenericGUI::qvxMessage(rack, QVX_MSG_OK, "%s", "Posted while ending");
    }
    // Waits until the queue is empty and no dialog is open, so any box still to come would have
    // been recorded before the final comparison.
    EXPECT_TRUE(pumpUntil([] { return !wxTheApp->HasPendingEvents() && !qvxDialogOpen(); }));
    EXPECT_EQ(shown, (std::vector<std::string>{"Could not load empty panel 1"}));
}
