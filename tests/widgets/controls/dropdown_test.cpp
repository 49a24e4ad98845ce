// The drop-down, its popup list and its edit dialog: item ids, the select
// operations, text fitting, the stepper's event at once, the list's choice
// 100 ms later (a stale one dropped), the popup's geometry and order, and a
// user on the X server stepping, picking and editing with Enter and Escape.
#include "widgets/controls/qvxDropDown.h"
#include "widgets/controls/qvxDropDownEditable.h"
#include "widgets/controls/qvxDropDownExpanded2.h"
#include "storage/fileselector/qvxHeadlessFileSelector.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using namespace qvxControlTest;

namespace {

// Tests the drop-down on its own with events made by hand, then together with its list and edit
// dialog under a real pointer and keyboard. A helper builds a control with numbered items, another
// counts the events its parent receives, and a third clicks inside it. Selecting from code sends
// nothing, the stepper reports as soon as its event is delivered, and a choice from the list waits
// for a timer, so the tests differ in whether they deliver events or pump the loop.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Item-selected and text-edited events a window receives.
struct Heard {
    // The handlers hold their own copies of the counters, so they stay usable if the window
    // outlives this object. The members are initialised before this body runs, which is why they
    // can be copied here.
    explicit Heard(wxWindow* w)
    {
        w->Bind(wxEVT_COMMAND_COMBOBOX_SELECTED, [s = selected](wxCommandEvent&) { ++*s; });
        w->Bind(wxEVT_COMMAND_TEXT_UPDATED, [e = edited](wxCommandEvent&) { ++*e; });
    }
    // Runs the events queued so far and returns. Timers get no time to fire, so a delayed report
    // stays out of the counts.
    void deliver() { wxTheApp->ProcessPendingEvents(); }
    std::shared_ptr<int> selected = std::make_shared<int>(0), edited = std::make_shared<int>(0);
};

// Builds a drop-down whose items carry the data 100, 101 and so on. Ids start at 0, so a test that
// mixes up data and id fails.
qvxDropDown* dropDown(wxWindow* parent, int items, wxSize size = wxSize(200, 20))
{
    auto* d = new qvxDropDown(parent, 9, wxPoint(10, 10), size);
    d->m_controlWidth = size.x;
    d->m_controlHeight = size.y;
    for (int k = 0; k < items; ++k)
        d->addItem(wxString::Format("Item %d", k), 100 + k, false);
    return d;
}

// One full click without the real pointer. In the default 200 by 20 control x = 192 hits the
// stepper, with "previous" in the upper half and "next" in the lower, and x = 176 the list button.
void press(qvxDropDown* d, int x, int y)
{
    wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
    down.SetPosition(wxPoint(x, y));
    up.SetPosition(wxPoint(x, y));
    down.m_leftDown = true;
    d->GetEventHandler()->ProcessEvent(down);
    d->GetEventHandler()->ProcessEvent(up);
}

}  // namespace

TEST(DropDown, IdsNeverRestartAndSelectionsSendNothing)
{
    Window w;
    Heard heard(w.panel);
    qvxDropDown* d = dropDown(w.panel, 0);
    EXPECT_EQ(d->m_toolTipFormat, "");
    d->clear();
    EXPECT_EQ(d->m_toolTipFormat, "No items");
    EXPECT_EQ(d->addItem("a", 1, false), 0);
    EXPECT_EQ(d->addItem("b", 2, true), 1);
    EXPECT_EQ(d->getSelectionText(), "b");
    EXPECT_EQ(d->m_toolTipFormat, "b");
    d->clear();
    // The ids 0 and 1 were used before the clear, so this item gets 2. An id kept from the old
    // list can then never select an item of the new one, as the failed selectById(0) shows.
    EXPECT_EQ(d->addItem("c", 3, false), 2);
    EXPECT_TRUE(d->selectById(2));
    EXPECT_FALSE(d->selectById(0));
    d->addItem("d", "x", 4, false);
    EXPECT_TRUE(d->selectByText("d"));
    EXPECT_EQ(d->getSelectionExtra(), "x");
    // Selecting by text heeds the case: "d" was found just before, "D" is not.
    EXPECT_FALSE(d->selectByText("D"));
    d->setText("free");
    // A failed select is not without effect: it drops the free text and the selection, whose data
    // then reads 0.
    EXPECT_FALSE(d->selectByData(77));
    EXPECT_TRUE(d->m_freeText.empty());
    EXPECT_EQ(d->getSelectionData(), 0);
    EXPECT_EQ(d->m_toolTipFormat, "d");   // a failed select leaves the tip
    d->clear();
    d->addItem("e", 5, false);
    // A failed select on data 6, then a clear. When an item with data 6 does arrive, it must be
    // found and its text shown in the tip.
    d->selectByData(6);
    d->clear();
    EXPECT_EQ(d->m_toolTipFormat, "No items");
    d->addItem("f", 6, true);
    d->selectByData(6);
    EXPECT_EQ(d->m_toolTipFormat, "f");
    heard.deliver();
    // Adding, clearing and selecting from code never reach the parent as a choice, else an owner
    // filling the list would be told of its own changes.
    EXPECT_EQ(*heard.selected, 0);
}

TEST(DropDown, SelectByFileTakesEitherSeparatorAndPrefersTheExactName)
{
    Window w;
    qvxDropDown* d = dropDown(w.panel, 0);
    d->addItem("Room", "IR\\Room.wav", 1, false);
    d->addItem("room", "ir/room.wav", 2, false);
    d->addItem("Hall", "IR\\HALL.WAV", 3, false);
    struct Case {
        // Separators are treated alike first. "ir\room.wav" then equals the second item exactly,
        // while "ir/hall.wav" is found only by ignoring case. "IR/ROOM.WAV" fits two items that
        // way, and the first of them wins.
        const char* path;
        int data;
    } cases[] = {{"ir\\room.wav", 2}, {"IR/Room.wav", 1}, {"ir/hall.wav", 3}, {"IR/ROOM.WAV", 1}, {"ir/none.wav", 0}};
    for (const Case& c : cases) {
        // A data value of 0 marks the case that must fail; no item here carries 0.
        EXPECT_EQ(d->selectByFile(c.path), c.data != 0) << c.path;
        EXPECT_EQ(d->getSelectionData(), c.data) << c.path;
    }
    d->setFolder("/data/impulses");
    // The folder always ends in a slash, so cutting it off the full path leaves "IR/Room.wav"
    // without one in front.
    EXPECT_EQ(d->m_folder, "/data/impulses/");
    d->m_selectedFile = "/data/impulses/IR/Room.wav";
    EXPECT_EQ(d->getSelectedFile(true), "IR/Room.wav");
}

TEST(DropDown, LongTextsKeepTheirEndOrTheirBeginning)
{
    Window w;
    qvxDropDown* d = dropDown(w.panel, 0);
    const wxString text = "A rather long impulse response name.wav";
    const wxString plain = d->fitText(text, 120);
    // A plain drop-down drops the beginning and keeps the end of a text, so the three dots come
    // first and the rest must be a true ending of it.
    EXPECT_TRUE(plain.StartsWith("...")) << plain;
    EXPECT_TRUE(text.EndsWith(plain.Mid(3))) << plain;
    d->setEditable(true);
    // An editable one works the other way round: the beginning stays and the dots come last.
    const wxString editable = d->fitText(text, 120);
    EXPECT_TRUE(editable.EndsWith("...")) << editable;
    EXPECT_TRUE(text.StartsWith(editable.Left(editable.length() - 3))) << editable;
    // Two pixels hold not even the dots, yet they are returned, so the result for a long text is
    // never empty.
    EXPECT_EQ(d->fitText(text, 2), "...");
    EXPECT_EQ(d->fitText("short", 120), "short");
}

TEST(DropDown, TheStepperReportsAtOnceAndStopsAtTheEnds)
{
    Window w;
    Heard heard(w.panel);
    qvxDropDown* d = dropDown(w.panel, 3);
    d->m_captureMouse = false;
    // With no selection there is nothing before it, so "previous" does not jump to an item, while
    // "next" begins at the first.
    press(d, 192, 5);   // previous without a selection: nothing
    heard.deliver();
    EXPECT_EQ(d->m_selection, -1);
    EXPECT_EQ(*heard.selected, 0);
    press(d, 192, 15);   // next: the first item
    heard.deliver();
    EXPECT_EQ(d->m_selection, 0);
    EXPECT_EQ(*heard.selected, 1);
    press(d, 192, 15);
    press(d, 192, 15);
    // Starting from item 0, three presses move to 1 and 2 and then stop. Only real moves send an
    // event, which makes three in all with the first step.
    press(d, 192, 15);   // at the last item: nothing
    heard.deliver();
    EXPECT_EQ(d->m_selection, 2);
    EXPECT_EQ(*heard.selected, 3);
    press(d, 176, 10);   // the column between list button and stepper: no zone
    heard.deliver();
    EXPECT_EQ(*heard.selected, 3);
}

TEST(DropDown, EveryQuickClickOnTheStepperIsOneStep)
{
    // The toolkit's order for two quick clicks: press, release, then the
    // second press reported only as a double click, then its release.
    Window w;
    Heard heard(w.panel);
    qvxDropDown* d = dropDown(w.panel, 8);
    d->m_captureMouse = false;
    d->selectByData(100);
    auto send = [&](wxEventType type, int y) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(192, y));
        // The button counts as down for a press and a double click and as up for the release.
        e.m_leftDown = type != wxEVT_LEFT_UP;
        d->GetEventHandler()->ProcessEvent(e);
    };
    for (int y : {15, 15, 5}) {
        send(wxEVT_LEFT_DOWN, y);
        send(wxEVT_LEFT_UP, y);
        send(wxEVT_LEFT_DCLICK, y);
        send(wxEVT_LEFT_UP, y);
    }
    heard.deliver();
    // From item 0 the first two rounds lead to 2 and 4 and the last one back to 2. If double
    // clicks were ignored, it would be 1 with three events.
    EXPECT_EQ(d->m_selection, 2);   // two steps down twice, two up once
    EXPECT_EQ(*heard.selected, 6);
    EXPECT_FALSE(d->m_nextPressed || d->m_previousPressed);
    // A button still taken for held would go on stepping by itself during this wait.
    qvxGuiTest::pump(600);   // released: nothing repeats
    heard.deliver();
    EXPECT_EQ(d->m_selection, 2);

    // A double click on the text is no step.
    wxMouseEvent onText(wxEVT_LEFT_DCLICK);
    onText.SetPosition(wxPoint(60, 10));
    d->GetEventHandler()->ProcessEvent(onText);
    send(wxEVT_LEFT_UP, 10);
    heard.deliver();
    EXPECT_EQ(d->m_selection, 2);
}

TEST(DropDown, AListChoiceArrivesLaterAndAStaleOneIsDropped)
{
    Window w;
    Heard heard(w.panel);
    qvxDropDown* d = dropDown(w.panel, 5);
    // Set by hand as the list would leave it; the menu event then tells the drop-down to take it
    // up.
    d->m_pendingSelection = 3;
    wxCommandEvent chosen(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_SELECTED_ITEM"));
    d->GetEventHandler()->ProcessEvent(chosen);
    heard.deliver();
    EXPECT_EQ(d->m_selection, -1);   // not yet
    // Twice the delay of about 100 ms, so a slow timer still makes it.
    qvxGuiTest::pump(200);
    EXPECT_EQ(d->m_selection, 3);
    EXPECT_EQ(*heard.selected, 1);
    // The owner refills the list between the choice and the timer.
    d->m_pendingSelection = 4;
    d->GetEventHandler()->ProcessEvent(chosen);
    // The five old items had the ids 0 to 4 and the new one gets 5. The waiting choice 4 thus fits
    // neither an index nor an id of the new list.
    d->clear();
    d->addItem("only", 1, false);
    qvxGuiTest::pump(200);
    EXPECT_EQ(d->m_selection, -1);
    EXPECT_EQ(*heard.selected, 1);
}

TEST(DropDown, FolderModeAsksTheFileSelectorForAnImpulse)
{
    qvxTest::TempDir dir;
    qvxTest::writeFile(dir.file("Room.wav"), "RIFF");
    Window w;
    Heard heard(w.panel);
    qvxDropDown* d = dropDown(w.panel, 0);
    d->m_captureMouse = false;
    d->setFolder(dir.path());
    d->addItem("Room", "Room.wav", 1, false);
    d->addItem("Hall", "Hall.wav", 2, false);
    // The answers are held for the whole process, so any left by another test are dropped before
    // one is queued.
    qvxHeadlessFileSelector::clearAnswers();
    qvxHeadlessFileSelector::queueAnswer(dir.file("Room.wav"));
    // The list button, but with a folder set it asks the file selector and opens no list.
    press(d, 176, 10);
    heard.deliver();
    const auto asked = qvxHeadlessFileSelector::requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].open);
    EXPECT_EQ(asked[0].rootFolder, dir.path() + "/");
    EXPECT_EQ(asked[0].extensions, (std::vector<std::string>{"wav", "ewav"}));
    EXPECT_EQ(asked[0].caption, "Please pick Impulse Response");
    EXPECT_EQ(d->getSelectionData(), 1);
    // The answer was a full path. It is kept relative to the folder, the form in which the items
    // carry their file.
    EXPECT_EQ(d->m_selectorFile, "Room.wav");
    EXPECT_EQ(*heard.selected, 1);
    // A cancelled selector changes and sends nothing.
    press(d, 176, 10);
    heard.deliver();
    EXPECT_EQ(d->getSelectionData(), 1);
    EXPECT_EQ(*heard.selected, 1);
    EXPECT_EQ(d->m_pList, nullptr);
}

TEST(DropDown, PopupGeometryOrderAndPlace)
{
    Window w;
    struct Case {
        int items, selected, first, height, scroll;
    } cases[] = {{15, -1, 0, 248, 0}, {16, -1, 0, 248, 12}, {40, 20, 13, 248, 12}, {40, 38, 25, 248, 12}, {3, 1, 0, 56, 0}};
    for (const Case& c : cases) {
        qvxDropDown* d = dropDown(w.panel, c.items);
        if (c.selected >= 0)
            d->selectByData(100 + c.selected);
        auto* list = new qvxDropDownExpanded2;
        list->attach(d);
        EXPECT_EQ(list->GetSize(), wxSize(300, c.height)) << c.items;
        EXPECT_EQ(list->m_firstRow, c.first) << c.items << " " << c.selected;
        EXPECT_EQ(list->m_scrollWidth, c.scroll) << c.items;
        EXPECT_EQ(list->m_visibleRows, std::min(c.items, 15));
        list->Destroy();
        d->Destroy();
    }
    qvxDropDown* d = dropDown(w.panel, 0);
    d->setExtra(true);
    // The rows are sorted by data, and equal data keep the order of adding: the two items with
    // data 1 stay as 1 before 3.
    for (int data : {3, 1, 2, 1})
        d->addItem(wxString::Format("d%d-%d", data, int(d->m_items.size())), data, false);
    auto* list = new qvxDropDownExpanded2;
    list->attach(d);
    std::vector<wxString> order;
    for (const qvxDropDownRow& r : list->m_items)
        order.push_back(r.m_text);
    EXPECT_EQ(order, (std::vector<wxString>{"d1-1", "d1-3", "d2-2", "d3-0"}));
    list->Destroy();

    // Kept on the display it would leave.
    const wxRect display(0, 0, 1280, 1024);
    struct Place {
        // A corner is moved back only as far as needed: 1280 - 300 = 980 across and 1024 - 248 =
        // 776 down. Negative ones become 0.
        wxPoint corner, want;
    } places[] = {{{100, 100}, {100, 100}}, {{1200, 1000}, {980, 776}}, {{-20, -5}, {0, 0}}};
    for (const Place& p : places)
        EXPECT_EQ(qvxDropDownExpanded2::keptOnScreen(p.corner, wxSize(300, 248), display), p.want);
}

TEST(DropDown, AUserStepsPicksAndEditsWithEnterAndEscape)
{
    DataFolder data;
    Window w;
    Heard heard(w.panel);
    TestSkin skin({new qvxDropDownXmlHandler});
    auto* d = skin.load<qvxDropDown>(w.panel, "programs", "qvxDropDown");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->m_editable);
    EXPECT_FALSE(d->m_extra);
    EXPECT_TRUE(d->m_pIcon && d->m_pIconPrevious && d->m_pIconNext && d->m_pOverlay);
    // Here the data equal the index, so getSelectionData below reads directly as the position in
    // the list.
    for (int k = 0; k < 6; ++k)
        d->addItem(wxString::Format("Program %d", k), k, k == 0);
    qvxGuiTest::pump(200);
    ASSERT_TRUE(d->composed());
    EXPECT_EQ(d->m_valueBoxWidth, 20);

    wxUIActionSimulator user;
    // Moves the real pointer and lets the control see it arrive before the button goes down. The
    // caller pumps afterwards for the click itself.
    auto clickAt = [&](wxPoint at) {
        user.MouseMove(d->ClientToScreen(at));
        qvxGuiTest::pump(40);
        user.MouseClick();
    };
    // The stepper's lower half: the next program, reported during the press.
    clickAt(wxPoint(192, 15));
    qvxGuiTest::pump(60);
    EXPECT_EQ(d->getSelectionData(), 1);
    EXPECT_EQ(*heard.selected, 1);

    // Quick clicks, as fast as the X server takes them: each is one step,
    // though the toolkit makes double clicks of them.
    user.MouseMove(d->ClientToScreen(wxPoint(192, 15)));
    qvxGuiTest::pump(40);
    // No pump between the clicks, so they arrive close enough together to become double clicks.
    // From program 1 three steps lead to 4, with one event each.
    for (int k = 0; k < 3; ++k)
        user.MouseClick();
    qvxGuiTest::pump(60);
    EXPECT_EQ(d->getSelectionData(), 4);
    EXPECT_EQ(*heard.selected, 4);
    user.MouseMove(d->ClientToScreen(wxPoint(192, 5)));
    qvxGuiTest::pump(40);
    for (int k = 0; k < 3; ++k)
        user.MouseClick();
    qvxGuiTest::pump(60);
    // Three steps up from 4 end at 1, which brings the events to 7.
    EXPECT_EQ(d->getSelectionData(), 1);
    EXPECT_EQ(*heard.selected, 7);

    // The list button opens the list; a click on its fifth row picks it,
    // reported about 100 ms later.
    clickAt(wxPoint(176, 10));
    qvxGuiTest::pump(300);
    ASSERT_NE(d->m_pList, nullptr);
    qvxDropDownExpanded2* list = d->m_pList;
    // Below a top margin of 4 come four rows of 16, and 8 more reach the middle of the fifth: y =
    // 76.
    const wxPoint row = list->ClientToScreen(wxPoint(60, 4 + 16 * 4 + 8));
    // Two moves, so that the list gets a motion event inside the row before it is clicked.
    user.MouseMove(row - wxPoint(0, 3));
    qvxGuiTest::pump(40);
    user.MouseMove(row);
    qvxGuiTest::pump(40);
    user.MouseClick();
    qvxGuiTest::pump(30);
    // After 30 ms the list is already closed but the choice not yet reported. The next pump runs
    // past the delay.
    EXPECT_EQ(d->m_pList, nullptr);
    EXPECT_EQ(*heard.selected, 7);
    qvxGuiTest::pump(250);
    EXPECT_EQ(d->getSelectionData(), 4);
    EXPECT_EQ(*heard.selected, 8);

    // Edit with Enter: the new name is written and reported.
    // Types into the edit dialog once it shows; a dialog still open after
    // three seconds is ended, so a lost key cannot hang the test.
    struct Typist : wxTimer {
        wxString text;
        int key = 0, ticks = 0;
        bool typed = false;
        void Notify() override
        {
            // The field is looked up by its id, since the test has no pointer to a dialog that the
            // drop-down opens itself. It is null before the dialog opens and after it closes.
            auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(XRCID("IDS_TEXTEDIT")));
            if (field && !typed && field->IsShownOnScreen()) {
                // Set before the keys are sent, so a later tick does not type the name a second
                // time.
                typed = true;
                field->SetFocus();
                // With all of the old name selected, the first key replaces it and nothing has to
                // be deleted.
                field->SelectAll();
                wxUIActionSimulator keys;
                keys.Text(text);
                keys.Char(key);
            }
            // 60 ticks of 50 ms are the three seconds.
            if (++ticks > 60) {
                Stop();
                if (field)
                    if (auto* dialog = dynamic_cast<wxDialog*>(field->GetParent()); dialog && dialog->IsModal())
                        dialog->EndModal(1);
            }
        }
    };
    Typist typist;
    // Prepares the one timer for another dialog. Ticks and typed are reset, because they still
    // hold the values of the previous edit.
    auto typeInDialog = [&](const wxString& text, int key) {
        typist.text = text;
        typist.key = key;
        typist.ticks = 0;
        typist.typed = false;
        typist.Start(50);
    };
    // Started before the click: the dialog runs a loop of its own until it ends, so the timer is
    // the only code of the test that runs meanwhile.
    typeInDialog("Lead", WXK_RETURN);
    clickAt(wxPoint(80, 10));
    qvxGuiTest::pump(300);
    EXPECT_TRUE(typist.typed);
    EXPECT_EQ(d->getSelectionText(), "Lead");
    EXPECT_EQ(*heard.edited, 1);
    // Escape ends the edit without writing.
    typeInDialog("Rhythm", WXK_ESCAPE);
    clickAt(wxPoint(80, 10));
    qvxGuiTest::pump(300);
    EXPECT_TRUE(typist.typed);
    typist.Stop();
    EXPECT_EQ(d->getSelectionText(), "Lead");
    // Escape must leave both the name and the event count as Enter left them.
    EXPECT_EQ(*heard.edited, 1);
}

TEST(DropDownEditable, WritesOnceAndNotAfterAClickBeside)
{
    Window w;
    qvxDropDown* d = dropDown(w.panel, 1);
    wxString text = "Clean";
    qvxDropDownEditable dialog(d, &text);
    // The field is as wide as the drop-down it belongs to, 200 pixels.
    EXPECT_EQ(dialog.m_pTextCtrl->GetSize().x, 200);
    dialog.m_pTextCtrl->SetValue("Crunch");
    dialog.assimilate();
    // The dialog writes through the pointer it was given, so the caller's string changes directly.
    EXPECT_EQ(text, "Crunch");
    dialog.m_pTextCtrl->SetValue("again");
    dialog.assimilate();   // the pointer is gone: nothing more is written
    EXPECT_EQ(text, "Crunch");

    wxString kept = "Solo";
    qvxDropDownEditable beside(d, &kept);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(wxPoint(1, 1));
    // A click on the dialog's own area, not on the field, gives the edit up.
    beside.GetEventHandler()->ProcessEvent(click);
    beside.m_pTextCtrl->SetValue("");
    // Even an emptied field writes nothing after that click, so "Solo" stays.
    beside.assimilate();
    EXPECT_EQ(kept, "Solo");
}
