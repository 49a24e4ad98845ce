// The popup menu near the screen's edges, on a real X server: all of the
// menu, and of an open submenu, is on the screen wherever the pointer is.
#include "widgets/controls/qvxPopupMenu.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "tests/widgets/bitmaps/guiSession.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

wxPoint g_pointer{300, 200};
wxPoint pointerQuery() { return g_pointer; }

const wxRect kScreen(0, 0, 1280, 1024);

}  // namespace

TEST(PopupMenuPlacement, KeepsTheWholeMenuOnTheScreen)
{
    const wxSize menu(150, 260);
    struct Case {
        wxPoint wanted;
        wxPoint placed;
    } cases[] = {
        {{298, 194}, {298, 194}},          // room everywhere: where it was asked for
        {{298, 1000}, {298, 764}},         // bottom edge: lifted just enough
        {{1200, 194}, {1130, 194}},        // right edge: moved left just enough
        {{1270, 1020}, {1130, 764}},       // the corner
        {{-2, -6}, {0, 0}},                // pointer at the top left corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvxPopupMenu::placeOnScreen(c.wanted, menu, kScreen), c.placed) << c.wanted.x << "," << c.wanted.y;
    // Taller than the screen: its first items stay on it.
    EXPECT_EQ(qvxPopupMenu::placeOnScreen({100, 500}, wxSize(150, 1100), kScreen), wxPoint(100, 0));
    // A screen that does not start at 0 (a second monitor).
    EXPECT_EQ(qvxPopupMenu::placeOnScreen({2500, 900}, menu, wxRect(1280, 0, 1280, 1024)), wxPoint(2410, 764));
}

TEST(PopupMenuPlacement, SubmenuOpensOnTheLeftWhereTheRightHasNoRoom)
{
    const wxSize sub(200, 104);
    // Room on the right: at the parent's right edge, 2 left and 6 above the pointer's height.
    EXPECT_EQ(qvxPopupMenu::placeSubmenu(wxRect(100, 100, 150, 260), 150, sub, kScreen), wxPoint(248, 144));
    // No room on the right: against the parent's left edge.
    EXPECT_EQ(qvxPopupMenu::placeSubmenu(wxRect(1000, 100, 150, 260), 150, sub, kScreen), wxPoint(798, 144));
    // Near the bottom as well: lifted.
    EXPECT_EQ(qvxPopupMenu::placeSubmenu(wxRect(1000, 760, 150, 260), 1010, sub, kScreen), wxPoint(798, 920));
}

TEST(PopupMenuPlacement, ShownMenusStayInsideTheDisplayAtItsEdges)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "popup", wxPoint(0, 0), wxSize(400, 300));
    frame->Show();
    qvxSetPointerQuery(&pointerQuery);
    const wxRect display = wxDisplay(0u).GetGeometry();
    const wxPoint edges[] = {{display.GetRight() - 3, 200},
                             {300, display.GetBottom() - 3},
                             {display.GetRight() - 3, display.GetBottom() - 3}};
    for (const wxPoint& at : edges) {
        g_pointer = at;
        auto* menu = new wxMenu();
        for (int k = 0; k < 9; ++k)
            menu->Append(wxID_HIGHEST + k, wxString::Format("A rather long item number %d", k));
        auto* sub = new wxMenu();
        sub->Append(wxID_HIGHEST + 20, "Submenu item with a long label");
        sub->Append(wxID_HIGHEST + 21, "Another");
        menu->AppendSubMenu(sub, "More");
        qvxPopupMenu* root = qvxPopupMenu::popup(frame, menu);
        qvxGuiTest::pump(30);
        const wxRect shown(root->GetScreenPosition(), root->GetSize());
        EXPECT_TRUE(display.Contains(shown)) << at.x << "," << at.y << ": menu at " << shown.x << "," << shown.y
                                             << " size " << shown.width << "x" << shown.height;
        // The submenu, opened with the pointer on its item (the last one).
        const wxRect item = root->getItems().back();
        g_pointer = shown.GetTopLeft() + wxPoint(item.x + 10, item.y + item.height / 2);
        root->openSubmenu(int(root->getItems().size()) - 1);
        qvxGuiTest::pump(30);
        wxWindow* child = nullptr;
        for (wxWindow* w : root->GetChildren())
            if (dynamic_cast<qvxPopupMenu*>(w))
                child = w;
        ASSERT_NE(child, nullptr);
        const wxRect subShown(child->GetScreenPosition(), child->GetSize());
        EXPECT_TRUE(display.Contains(subShown)) << at.x << "," << at.y << ": submenu at " << subShown.x << ","
                                                << subShown.y;
        EXPECT_FALSE(subShown.Intersects(wxRect(shown).Deflate(4))) << "the submenu covers its parent";
        root->closeChain();
        qvxGuiTest::pump(30);
    }
    qvxSetPointerQuery(nullptr);
    frame->Destroy();
    qvxGuiTest::pump(20);
}
