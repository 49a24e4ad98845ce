// Editing the chain from the slots of a rack: where a drag may start, where
// each drop puts the module (checked on the engine's chain after every step),
// the frames the drag draws off screen, and the context menu's items and
// commands with the module chooser answered.
#include "tests/gui/rack/rackTestSupport.h"

#include "gui/chooser/chooseModuleDialog.h"
#include "widgets/controls/qvxPopupMenu.h"

#include <wx/menu.h>

using namespace qvxRackTest;

namespace {

using Names = std::vector<std::string>;

class DragTest : public RackFixture {
protected:
    void SetUp() override
    {
        open(5);
        for (const char* kind : {"test_stereo", "test_mono", "test_switch", "test_all"})
            engine->insertModuleLast(engine->kind(kind));
        settle();
        ASSERT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "test_switch", "test_all"}));
    }
    void mouse(qvxModulePanel* panel, wxEventType type, int x, int y)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        event.SetEventObject(panel);
        panel->GetEventHandler()->ProcessEvent(event);
    }
    // Presses the slot's handle at x, moves the pointer to the rack point
    // (rackX, rackY) and releases it there.
    void drag(qvxModulePanel* panel, int x, int rackX, int rackY)
    {
        const wxPoint at = panel->GetPosition();
        mouse(panel, wxEVT_LEFT_DOWN, x, 20);
        ASSERT_TRUE(panel->isDragging());
        mouse(panel, wxEVT_MOTION, rackX - at.x, rackY - at.y);
        mouse(panel, wxEVT_LEFT_UP, rackX - at.x, rackY - at.y);
        EXPECT_FALSE(panel->isDragging());
        settle();
    }
    // The slot's top in the rack.
    int top(int i) { return panelAt(i)->GetPosition().y; }
    void menu(qvxModulePanel* panel, const char* item)
    {
        wxCommandEvent command(wxEVT_COMMAND_MENU_SELECTED, XRCID(item));
        command.SetEventObject(panel);
        panel->GetEventHandler()->ProcessEvent(command);
        settle();
    }
    // The chooser answers kind (-1: closed without a choice).
    std::unique_ptr<ModalAnswerer> choose(int kind)
    {
        return std::make_unique<ModalAnswerer>([kind](wxDialog* d) {
            if (auto* chooser = dynamic_cast<chooseModuleDialog*>(d))
                chooser->m_iSelectedModule = kind;
            d->EndModal(wxID_OK);
        });
    }
};

}  // namespace

TEST_F(DragTest, HandlesAreTheEndStripsOfOrdinaryModules)
{
    struct Case {
        int x;
        bool starts;
    };
    for (const Case& c : {Case{0, true}, Case{31, true}, Case{32, false}, Case{400, false}, Case{718, false},
                          Case{719, true}, Case{749, true}}) {
        SCOPED_TRACE(c.x);
        qvxModulePanel* panel = panelAt(1);
        mouse(panel, wxEVT_LEFT_DOWN, c.x, 20);
        EXPECT_EQ(panel->isDragging(), c.starts);
        // While dragging, the frames are painted by a window over the slots.
        EXPECT_EQ(rack->FindWindow("dragOverlay") != nullptr, c.starts);
        mouse(panel, wxEVT_LEFT_UP, c.x, 20);
        EXPECT_FALSE(panel->isDragging());
        settle();
        EXPECT_EQ(rack->FindWindow("dragOverlay"), nullptr);
        EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "test_switch", "test_all"}));
    }
    // The splitter modules' slots have no handles; a right click there opens
    // the menu all the same.
    engine->insertModuleLast(engine->kind("utl_splitter_merge"));
    settle();
    ASSERT_EQ(engine->getModuleCount(), 7);
    for (int i = 4; i < 7; ++i) {
        qvxModulePanel* splitter = panelAt(i);
        mouse(splitter, wxEVT_LEFT_DOWN, 5, 20);
        EXPECT_FALSE(splitter->isDragging()) << i;
        mouse(splitter, wxEVT_LEFT_UP, 5, 20);
        EXPECT_FALSE(splitter->onDragHandle(740)) << i;
        std::unique_ptr<wxMenu> items(splitter->buildContextMenu());
        ASSERT_TRUE(items) << i;
        EXPECT_FALSE(items->IsEnabled(XRCID("IDS_FORCE_MONO")));
        EXPECT_FALSE(items->IsEnabled(XRCID("IDS_FORCE_STEREO")));
    }
    // Slots without module (header, empty units) neither drag nor offer a menu.
    mouse(rack->emptyUnit(0), wxEVT_LEFT_DOWN, 5, 20);
    EXPECT_FALSE(rack->emptyUnit(0)->isDragging());
}

TEST_F(DragTest, EachDropPutsTheModuleWhereTheRulesSay)
{
    // Down onto the last module: it takes that place.
    drag(panelAt(1), 5, 10, top(3) + 10);
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_switch", "test_all", "test_mono"}));
    // Up onto another module, from the right-hand handle.
    drag(panelAt(3), 730, 10, top(1) + 50);
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "test_switch", "test_all"}));
    // Onto the chain header: the first place.
    drag(panelAt(2), 5, 10, 20);
    EXPECT_EQ(engine->names(), (Names{"test_switch", "test_stereo", "test_mono", "test_all"}));
    // Onto an empty unit: the end of the chain.
    drag(panelAt(0), 5, 10, rack->emptyUnit(0)->GetPosition().y + 30);
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "test_all", "test_switch"}));
    // Onto itself, or dropped where no slot is: nothing changes.
    drag(panelAt(1), 5, 10, top(1) + 40);
    drag(panelAt(1), 5, 10, 5000);
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "test_all", "test_switch"}));

    // Onto a splitter slot from below: right below that splitter.
    engine->insertModuleBefore(engine->at(2), engine->kind("utl_splitter_merge"));
    settle();
    ASSERT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "utl_splitter_a", "utl_splitter_b",
                                      "utl_splitter_merge", "test_all", "test_switch"}));
    drag(panelAt(6), 5, 10, top(2) + 30);
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "utl_splitter_a", "test_switch", "utl_splitter_b",
                                      "utl_splitter_merge", "test_all"}));
    drag(panelAt(6), 5, 10, top(4) + 30);
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "utl_splitter_a", "test_switch", "utl_splitter_b",
                                      "test_all", "utl_splitter_merge"}));
    // From above onto a splitter: its place, as with any module.
    drag(panelAt(0), 5, 10, top(2) + 30);
    EXPECT_EQ(engine->names(), (Names{"test_mono", "utl_splitter_a", "test_stereo", "test_switch", "utl_splitter_b",
                                      "test_all", "utl_splitter_merge"}));
    // Every move was asked for with the lock free, so the sound faded out
    // before it rather than stopping.
    EXPECT_EQ(engine->movesUnderLock, 0);
}

TEST_F(DragTest, DraggedSidewaysOverTheRackItDeletesOutsideItDoesNot)
{
    qvxModulePanel* panel = panelAt(1);
    const int y = panel->GetPosition().y;
    mouse(panel, wxEVT_LEFT_DOWN, 5, 20);
    // Over another slot, more than 10 pixels beside the slot: a delete frame,
    // two red diagonals crossing in the middle of the dragged picture.
    const int dy = 64;
    mouse(panel, wxEVT_MOTION, -11, 20 + dy);
    ASSERT_NE(panel->m_pDragComposite, nullptr);
    const uint8_t* cross = panel->m_pDragComposite->pixel(374, y + dy + 31);
    EXPECT_GT(cross[2], 150);
    EXPECT_GT(int(cross[2]), int(cross[1]) + 60) << "not red over the green plate";
    EXPECT_TRUE(panel->m_dropDeletes);
    // The window over the slots paints that frame.
    EXPECT_TRUE(pumpUntil(
        [&] {
            const qvxBitmap seen = screenShot(rack, 750, y + dy + 64);
            const uint8_t* p = seen.pixel(374, y + dy + 31);
            return p[2] > 150 && p[2] > p[1] + 60;
        },
        10000));
    // Ten pixels beside it is still a move frame.
    mouse(panel, wxEVT_MOTION, -10, 20 + dy);
    EXPECT_FALSE(panel->m_dropDeletes);
    mouse(panel, wxEVT_MOTION, 750 + 11, 20 + dy);
    EXPECT_TRUE(panel->m_dropDeletes);
    // The band of the last frame came back from the snapshot: the rack's
    // face at the press, composed from the slots' pictures.
    const uint8_t* plate = panel->m_pDragSnapshot->pixel(400, y + 10);
    EXPECT_TRUE(near(*panel->m_pDragSnapshot, 400, y + 10, kPlateColour)) << int(plate[2]);
    mouse(panel, wxEVT_LEFT_UP, 750 + 11, 20 + dy);
    settle();
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_switch", "test_all"}));

    // Sideways below the last slot there is no target: nothing happens.
    panel = panelAt(0);
    mouse(panel, wxEVT_LEFT_DOWN, 5, 20);
    mouse(panel, wxEVT_MOTION, -40, 3000);
    EXPECT_FALSE(panel->m_dropDeletes);
    mouse(panel, wxEVT_LEFT_UP, -40, 3000);
    settle();
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_switch", "test_all"}));
}

TEST_F(DragTest, ContextMenuItemsFollowTheModuleAndItsCommandsEditTheChain)
{
    qvxModulePanel* panel = panelAt(1);   // test_mono: one channel
    std::unique_ptr<wxMenu> items(panel->buildContextMenu());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->IsChecked(XRCID("IDS_FORCE_MONO")));
    EXPECT_FALSE(items->IsChecked(XRCID("IDS_FORCE_STEREO")));
    EXPECT_TRUE(items->IsEnabled(XRCID("IDS_LOAD_PRESET")));
    EXPECT_TRUE(items->IsEnabled(XRCID("IDS_SAVE_PRESET")));
    // The test engine opens no tweak dialog.
    EXPECT_FALSE(items->IsEnabled(XRCID("IDS_TWEAK")));
    for (const char* id : {"IDS_REPLACE_MODULE", "IDS_INSERT_MODULE_BEFORE", "IDS_INSERT_MODULE_AFTER",
                           "IDS_INSERT_MODULE_LAST", "IDS_DELETE_MODULE", "IDS_DELETE_ALL_MODULES", "IDS_RESET"})
        EXPECT_NE(items->FindItem(XRCID(id)), nullptr) << id;

    // A right click in the middle shows the menu; a left click there does nothing.
    mouse(panel, wxEVT_LEFT_DOWN, 300, 20);
    mouse(panel, wxEVT_LEFT_UP, 300, 20);
    EXPECT_FALSE(panel->isDragging());
    mouse(panel, wxEVT_RIGHT_DOWN, 300, 20);
    qvxPopupMenu* shown = nullptr;
    for (wxWindow* w : panel->GetChildren())
        if (auto* p = dynamic_cast<qvxPopupMenu*>(w))
            shown = p;
    ASSERT_NE(shown, nullptr);
    shown->closeChain();
    settle();

    {
        auto chooser = choose(engine->kind("test_amp"));
        menu(panelAt(1), "IDS_INSERT_MODULE_AFTER");
    }
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "test_amp", "test_switch", "test_all"}));
    {
        auto chooser = choose(engine->kind("test_cabinet"));
        menu(panelAt(0), "IDS_INSERT_MODULE_BEFORE");
    }
    EXPECT_EQ(engine->names(),
              (Names{"test_cabinet", "test_stereo", "test_mono", "test_amp", "test_switch", "test_all"}));
    {
        auto chooser = choose(engine->kind("test_stereo"));
        menu(panelAt(3), "IDS_REPLACE_MODULE");
    }
    EXPECT_EQ(engine->names(),
              (Names{"test_cabinet", "test_stereo", "test_mono", "test_stereo", "test_switch", "test_all"}));
    // Closed without a choice: nothing.
    {
        auto chooser = choose(-1);
        menu(panelAt(0), "IDS_REPLACE_MODULE");
        menu(panelAt(0), "IDS_INSERT_MODULE_AFTER");
        EXPECT_EQ(chooser->seen, 2);
    }
    EXPECT_EQ(engine->names(),
              (Names{"test_cabinet", "test_stereo", "test_mono", "test_stereo", "test_switch", "test_all"}));
    menu(panelAt(2), "IDS_DELETE_MODULE");
    EXPECT_EQ(engine->names(), (Names{"test_cabinet", "test_stereo", "test_stereo", "test_switch", "test_all"}));
    // Inserting last, from a module's menu or from the first empty unit's button.
    {
        auto chooser = choose(engine->kind("test_mono"));
        menu(panelAt(4), "IDS_INSERT_MODULE_LAST");
        wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_INSERT_MODULE_LAST"));
        wxWindow* button = rack->emptyUnit(0)->FindWindow(XRCID("IDS_INSERT_MODULE_LAST"));
        ASSERT_NE(button, nullptr);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        settle();
    }
    EXPECT_EQ(engine->names(), (Names{"test_cabinet", "test_stereo", "test_stereo", "test_switch", "test_all",
                                      "test_mono", "test_mono"}));
    // Delete all, chosen on any module, goes through the chain header.
    menu(panelAt(3), "IDS_DELETE_ALL_MODULES");
    EXPECT_EQ(engine->getModuleCount(), 0);
    EXPECT_EQ(engine->clears, 1);
    EXPECT_TRUE(rack->modulePanels().empty());
}


TEST_F(DragTest, AnInsertOpensTheChooserOnTheTabUsedLastAndAReplaceOnTheModulesOwn)
{
    // The chooser keeps the tab it showed last; an insert must not send the
    // player back to the amps every time.
    int shown = -1;
    auto answer = [&shown](wxDialog* d) {
        if (dynamic_cast<chooseModuleDialog*>(d))
            shown = chooseModuleDialog::s_iCategory;
        d->EndModal(wxID_OK);
    };
    chooseModuleDialog::s_iCategory = QVX_CATEGORY_EFFECTS;
    {
        ModalAnswerer chooser(answer);
        menu(panelAt(1), "IDS_INSERT_MODULE_AFTER");
    }
    EXPECT_EQ(shown, QVX_CATEGORY_EFFECTS);
    chooseModuleDialog::s_iCategory = QVX_CATEGORY_TOOLS;
    {
        ModalAnswerer chooser(answer);
        menu(panelAt(1), "IDS_INSERT_MODULE_LAST");
    }
    EXPECT_EQ(shown, QVX_CATEGORY_TOOLS);
    // A replace opens on the tab of the module it replaces.
    const int own = engine->findModuleCategory(engine->names()[1]);
    chooseModuleDialog::s_iCategory = own == QVX_CATEGORY_TOOLS ? QVX_CATEGORY_EFFECTS : QVX_CATEGORY_TOOLS;
    {
        ModalAnswerer chooser(answer);
        menu(panelAt(1), "IDS_REPLACE_MODULE");
    }
    EXPECT_EQ(shown, own);
    EXPECT_EQ(engine->names(), (Names{"test_stereo", "test_mono", "test_switch", "test_all"}));
}
