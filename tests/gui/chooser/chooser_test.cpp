// The module chooser on the X server: which kinds get an entry (shown,
// creatable by the engine's sample type), one or two columns by screen
// width, the ini texts with their marks, the category row (captions acting
// as buttons, the list back at the top), "Select" ending the modal loop,
// missing files with their error lines and fallbacks, and the build's
// installation folder holding every registered kind's files.
#include "gui/chooser/chooseModuleDialog.h"

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "widgets/controls/qvxStaticText.h"
#include "base/textfile/qvxTextFile.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace qvxControlTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Runs the event loop until the condition holds or the deadline passes.
bool pumpUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (!condition()) {
        if (wxGetLocalTimeMillis() > end)
            return false;
        qvxGuiTest::pump(10);
    }
    return true;
}

// Any function will do: the chooser only looks at whether one is there.
Xi_miscCoreAccess* noModule(Xi_miscNativeAccess*)
{
    return nullptr;
}

MODULE_CORE_INFO kind(const char* name, int category, bool forFloat = true, bool forDouble = true, bool shown = true)
{
    return MODULE_CORE_INFO(name, category, forFloat ? &noModule : nullptr, forDouble ? &noModule : nullptr, shown);
}

// The two categories of the choosers made from the tests' own kinds.
constexpr int kAmps = QVX_CATEGORY_AMPS;
constexpr int kStomps = QVX_CATEGORY_STOMP_BOXES;
const std::vector<MODULE_CATEGORY_INFO> g_twoCategories = {{kStomps, "Stomp boxes", 11}, {kAmps, "Amps", 14}};

// A data folder of the test's own: "skins" with the logos and ini files the
// test writes.
class Skins {
public:
    Skins()
    {
        qvxTest::useRegistry(m_registry, m_dir.path());
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        std::filesystem::create_directory(m_dir.file("skins"));
    }
    void logo(const std::string& file, int width, int height)
    {
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 200, 120, 40);
        ASSERT_TRUE(image.SaveFile(wxString(m_dir.file("skins/" + file)), wxBITMAP_TYPE_JPEG));
    }
    void ini(const std::string& kindName, const std::string& bytes)
    {
        qvxTest::writeFile(m_dir.file("skins/" + kindName + ".ini"), bytes);
    }
    // Logo and ini file of an ordinary kind.
    void complete(const std::string& kindName)
    {
        logo(kindName + "_logo.jpg", 120, 30);
        ini(kindName, "Module name = " + kindName + " shown\nDescription = what " + kindName + " does\n");
    }

private:
    qvxTest::TempDir m_dir, m_registry;
};

// The build's installation folder, with the generated skins and texts.
class InstallationFolder {
public:
    InstallationFolder()
    {
        qvxTest::useRegistry(m_registry, QVX_TEST_INSTALL_DIR);
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
    }

private:
    qvxTest::TempDir m_registry;
};

// A chooser as the module panel makes one, shown without its modal loop.
class Chooser {
public:
    Chooser(const std::vector<MODULE_CATEGORY_INFO>& categories, const std::vector<MODULE_CORE_INFO>& kinds,
            int category, bool doubleEngine = false, bool show = true)
        : d(new chooseModuleDialog(nullptr, 10004, "Modules", wxDefaultPosition, wxSize(-1, 512)))
    {
        d->setModuleLists(categories, kinds, category, doubleEngine);
        if (show) {
            d->Show();
            EXPECT_TRUE(pumpUntil([&] { return d->IsShownOnScreen(); }));
        }
    }
    ~Chooser()
    {
        d->Destroy();
        qvxGuiTest::pump(20);
    }
    wxWindow* entry(int index) const
    {
        wxWindow* select = d->FindWindow(chooseModuleDialog::kFirstSelectId + index);
        return select ? select->GetParent() : nullptr;
    }
    // The entry's texts: its name, then "Description: ...".
    std::vector<wxString> texts(int index) const
    {
        std::vector<wxString> out;
        if (wxWindow* e = entry(index))
            for (wxWindow* child : e->GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                    wxString label = text->GetLabelText();
                    label.Replace("\n", " ");   // where the text was wrapped
                    out.push_back(label);
                }
        return out;
    }
    qvxStaticBitmap* logo(int index) const
    {
        if (wxWindow* e = entry(index))
            for (wxWindow* child : e->GetChildren())
                if (auto* picture = dynamic_cast<qvxStaticBitmap*>(child))
                    return picture;
        return nullptr;
    }
    qvxPushButton* button(int category) const
    {
        return dynamic_cast<qvxPushButton*>(d->FindWindow(chooseModuleDialog::kFirstCategoryId + category));
    }
    qvxStaticText* caption(int category) const
    {
        for (wxWindow* child : d->GetChildren())
            if (auto* text = dynamic_cast<qvxStaticText*>(child))
                if (text->m_additionalID == chooseModuleDialog::kFirstCategoryId + category)
                    return text;
        return nullptr;
    }
    int columns() const { return dynamic_cast<wxFlexGridSizer*>(d->m_pModulePanel->GetSizer())->GetCols(); }

    chooseModuleDialog* d;
};

// The screen width the columns follow, for one test.
class ScreenWidth {
public:
    explicit ScreenWidth(int pixels) { chooseModuleDialog::setScreenWidth(pixels); }
    ~ScreenWidth() { chooseModuleDialog::setScreenWidth(0); }
};

// Pages the chooser asks the browser for.
std::vector<std::string> g_pagesOpened;
bool recordPage(const wxString& url)
{
    g_pagesOpened.push_back(std::string(url.utf8_str()));
    return true;
}
class Browser {
public:
    explicit Browser(const wxString& address)
    {
        g_pagesOpened.clear();
        chooseModuleDialog::setBrowserLauncher(&recordPage);
        chooseModuleDialog::setHelpPageAddress(address);
    }
    ~Browser()
    {
        chooseModuleDialog::setBrowserLauncher(nullptr);
        chooseModuleDialog::setHelpPageAddress("");
    }
};

// A real click of the pointer at a point of a window.
void click(wxWindow* w, wxPoint at)
{
    wxUIActionSimulator user;
    const wxPoint target = w->ClientToScreen(at);
    user.MouseMove(target);
    EXPECT_TRUE(pumpUntil([&] { return wxGetMousePosition() == target; }));
    user.MouseClick();
}

}  // namespace

TEST(ModuleChooser, OnlyShownKindsTheEngineCanCreateGetEntries)
{
    Skins skins;
    CapturedMessages messages;
    const std::vector<MODULE_CORE_INFO> kinds = {
        kind("both", kAmps),
        kind("utl_splitter_merge", kAmps, true, true, false),   // switched off by the opener: the chain has a splitter
        kind("floatOnly", kAmps, true, false),
        kind("doubleOnly", kAmps, false, true),
        kind("", kAmps),                                          // a record removed from stock
        kind("neither", kAmps, false, false),                     // registered, module not built
        kind("stomp", kStomps),                                   // another category
    };
    for (const MODULE_CORE_INFO& k : kinds)
        if (!k.sname.empty())
            skins.complete(k.sname);
    struct Case {
        bool doubleEngine;
        std::vector<int> entries;
    } cases[] = {{false, {0, 2}}, {true, {0, 3}}};
    for (const Case& c : cases) {
        Chooser chooser(g_twoCategories, kinds, kAmps, c.doubleEngine);
        std::vector<int> seen;
        for (int i = 0; i < int(kinds.size()); ++i)
            if (chooser.entry(i))
                seen.push_back(i);
        EXPECT_EQ(seen, c.entries) << (c.doubleEngine ? "double" : "float") << " engine";
    }
    // The opener that names no sample type is the float engine's.
    auto* d = new chooseModuleDialog(nullptr, 10004, "Modules", wxDefaultPosition, wxSize(-1, 512));
    d->setModuleLists(g_twoCategories, kinds, kAmps);
    EXPECT_NE(d->FindWindow(chooseModuleDialog::kFirstSelectId + 2), nullptr);
    EXPECT_EQ(d->FindWindow(chooseModuleDialog::kFirstSelectId + 3), nullptr);
    d->Destroy();
    // Without categories every kind is listed.
    Chooser all({}, kinds, -1);
    EXPECT_NE(all.entry(6), nullptr);
    EXPECT_EQ(all.entry(1), nullptr);
    EXPECT_EQ(messages.text(), "");
}

TEST(ModuleChooser, ScreenWidthSetsTheColumns)
{
    Skins skins;
    std::vector<MODULE_CORE_INFO> kinds;
    for (const char* name : {"a", "b", "c"}) {
        kinds.push_back(kind(name, kAmps));
        skins.complete(name);
    }
    struct Case {
        int width, columns;
    } cases[] = {{800, 1}, {809, 1}, {810, 2}, {1280, 2}};
    for (const Case& c : cases) {
        ScreenWidth screen(c.width);
        Chooser chooser(g_twoCategories, kinds, kAmps);
        EXPECT_EQ(chooser.columns(), c.columns) << c.width;
        const wxPoint first = chooser.entry(0)->GetPosition(), second = chooser.entry(1)->GetPosition();
        if (c.columns == 1) {
            EXPECT_EQ(second.x, first.x) << c.width;
            EXPECT_GT(second.y, first.y) << c.width;
        } else {
            EXPECT_GT(second.x, first.x) << c.width;
            EXPECT_EQ(second.y, first.y) << c.width;
            EXPECT_GT(chooser.entry(2)->GetPosition().y, first.y) << c.width;
        }
        // The scrolled area is as wide as its entries and 512 pixels high.
        EXPECT_GE(chooser.d->m_pScrolledWindow->GetClientSize().x, chooser.d->m_pModulePanel->GetSize().x);
        EXPECT_EQ(chooser.d->m_pScrolledWindow->GetSize().y, 512);
    }
}

TEST(ModuleChooser, EachTabListsByTheShownNameAndEveryTabIsAsWideAsTheWidest)
{
    Skins skins;
    ScreenWidth screen(800);   // one column: the order reads top down
    const std::vector<MODULE_CORE_INFO> kinds = {
        kind("k0", kAmps), kind("k1", kAmps), kind("k2", kAmps), kind("k3", kAmps),
        kind("k4", kAmps), kind("k5", kAmps), kind("wide", kStomps), kind("noini", kAmps),
    };
    const char* shown[] = {"Tolvik Rostan", "Amp 10", "Amp 2", "amp 3", "Amp 02b", "Amp 1"};
    for (int i = 0; i < 6; ++i) {
        skins.logo(kinds[size_t(i)].sname + "_logo.jpg", 120, 30);
        skins.ini(kinds[size_t(i)].sname, std::string("Module name = ") + shown[i] + "\nDescription = d\n");
    }
    skins.logo("noini_logo.jpg", 120, 30);   // listed by its registered name
    skins.logo("wide_logo.jpg", 420, 30);    // the other tab's entry is wider
    skins.ini("wide", "Module name = Wide\nDescription = d\n");
    CapturedMessages messages;
    Chooser chooser(g_twoCategories, kinds, kAmps);
    std::vector<std::pair<int, int>> tops;
    for (int i = 0; i < int(kinds.size()); ++i)
        if (wxWindow* e = chooser.entry(i))
            tops.emplace_back(e->GetPosition().y, i);
    std::sort(tops.begin(), tops.end());
    std::vector<int> order;
    for (const auto& [y, i] : tops)
        order.push_back(i);
    // Amp 1, Amp 2, Amp 02b, amp 3, Amp 10, noini, Tolvik Rostan.
    EXPECT_EQ(order, (std::vector<int>{5, 2, 4, 3, 1, 7, 0}));
    // The missing ini file of the shown tab is said once, though every tab
    // was measured.
    EXPECT_EQ(messages.text(), "*.ini file for module noini does not exist.\n");

    const wxSize dialog = chooser.d->GetSize(), list = chooser.d->m_pScrolledWindow->GetSize();
    chooser.d->selectCategory(kStomps);
    qvxGuiTest::pump(50);
    ASSERT_NE(chooser.entry(6), nullptr);
    EXPECT_GE(chooser.entry(6)->GetSize().x, 420);
    EXPECT_EQ(chooser.d->GetSize(), dialog);
    EXPECT_EQ(chooser.d->m_pScrolledWindow->GetSize(), list);
    EXPECT_GE(chooser.d->m_pScrolledWindow->GetClientSize().x, chooser.entry(6)->GetSize().x);
    EXPECT_EQ(messages.text(), "*.ini file for module noini does not exist.\n");
}

TEST(ModuleChooser, IniTextsWithTheirMarks)
{
    Skins skins;
    CapturedMessages messages;
    const std::vector<MODULE_CORE_INFO> kinds = {kind("marks", kAmps), kind("bare", kAmps), kind("utf8", kAmps)};
    for (const MODULE_CORE_INFO& k : kinds)
        skins.logo(k.sname + "_logo.jpg", 120, 30);
    skins.ini("marks", "Module name = Tolvik(TM) Rostan (R)\r\nDescription = Drive & tone (C) 2006, (TM) twice(TM)\r\n");
    skins.ini("bare", "[module]\nsomething = else\n");
    skins.ini("utf8", "\xEF\xBB\xBFModule name = Fernhold \xE2\x80\x93 clean\nDescription = Gr\xC3\xBCn\n");
    Chooser chooser(g_twoCategories, kinds, kAmps);
    struct Case {
        int index;
        const char* name;
        const char* description;
    } cases[] = {
        {0, "Tolvik\u2122 Rostan \u00AE", "Description: Drive & tone \u00A9 2006, \u2122 twice\u2122"},
        {1, "bare", "Description: No description available"},   // the registered name stands in
        {2, "Fernhold \u2013 clean", "Description: Gr\u00FCn"},
    };
    for (const Case& c : cases) {
        const std::vector<wxString> texts = chooser.texts(c.index);
        ASSERT_EQ(texts.size(), 2u) << c.index;
        EXPECT_EQ(std::string(texts[0].utf8_str()), c.name);
        EXPECT_EQ(std::string(texts[1].utf8_str()), c.description);
    }
    EXPECT_EQ(messages.text(), "");
}

TEST(ModuleChooser, CategoryCaptionActsAsItsButtonAndTheListStartsAtTheTop)
{
    Skins skins;
    ScreenWidth screen(800);   // one column: the list is long enough to scroll
    std::vector<MODULE_CORE_INFO> kinds;
    for (int i = 0; i < 20; ++i) {
        const std::string name = std::string(i < 10 ? "amp" : "stomp") + std::to_string(i);
        kinds.push_back(kind(name.c_str(), i < 10 ? kAmps : kStomps));
        skins.complete(name);
    }
    Chooser chooser(g_twoCategories, kinds, kAmps);
    wxScrolledWindow* list = chooser.d->m_pScrolledWindow;
    auto shows = [&](int category) {
        const int first = category == kAmps ? 0 : 10, other = category == kAmps ? 10 : 0;
        return chooseModuleDialog::s_iCategory == category && chooser.entry(first) && !chooser.entry(other);
    };
    ASSERT_TRUE(shows(kAmps));
    ASSERT_TRUE(chooser.button(kAmps) && chooser.button(kStomps) && chooser.caption(kAmps) && chooser.caption(kStomps));
    EXPECT_TRUE(chooser.button(kAmps)->isPressed());
    EXPECT_FALSE(chooser.button(kStomps)->isPressed());
    EXPECT_EQ(chooser.button(kAmps)->GetSize(), wxSize(64, 64));

    struct Step {
        const char* what;
        int category;
        bool onCaption;
    } steps[] = {{"caption", kStomps, true},
                 {"button", kAmps, false},
                 {"caption of the shown category", kAmps, true}};
    for (const Step& s : steps) {
        list->Scroll(0, 150);
        ASSERT_TRUE(pumpUntil([&] { return list->GetViewStart() == wxPoint(0, 150); })) << s.what;
        if (s.onCaption)
            click(chooser.caption(s.category), wxPoint(32, 7));
        else
            click(chooser.button(s.category), wxPoint(32, 32));
        ASSERT_TRUE(pumpUntil([&] { return shows(s.category) && list->GetViewStart() == wxPoint(0, 0); }))
            << s.what << ": shows " << chooseModuleDialog::s_iCategory << ", view at " << list->GetViewStart().y;
        EXPECT_TRUE(chooser.button(s.category)->isPressed()) << s.what;
        EXPECT_FALSE(chooser.button(s.category == kAmps ? kStomps : kAmps)->isPressed()) << s.what;
    }
    // The next chooser opens where this one was left.
    Chooser next(g_twoCategories, kinds, -1);
    EXPECT_TRUE(next.entry(0));
}

namespace {

// Drives a modal chooser from its own timer: clicks a kind's "Select" with
// the pointer, or closes the dialog; gives up after a minute.
class ModalDriver : public wxTimer {
public:
    ModalDriver(chooseModuleDialog* dialog, int selectIndex) : m_dialog(dialog), m_index(selectIndex)
    {
        Start(50);
    }
    void Notify() override
    {
        if (!m_dialog->IsModal())
            return;
        if (++m_ticks > 1200) {
            m_dialog->EndModal(-2);
            return;
        }
        if (m_index < 0) {
            m_dialog->EndModal(wxID_CANCEL);
            return;
        }
        wxWindow* select = m_dialog->FindWindow(chooseModuleDialog::kFirstSelectId + m_index);
        if (!select || !select->IsShownOnScreen())
            return;
        const wxPoint target = select->ClientToScreen(wxPoint(select->GetSize().x / 2, select->GetSize().y / 2));
        if (wxGetMousePosition() != target) {
            m_user.MouseMove(target);
        } else if (!m_clicked) {
            m_user.MouseClick();
            m_clicked = true;
        }
    }

private:
    chooseModuleDialog* m_dialog;
    int m_index;
    int m_ticks = 0;
    bool m_clicked = false;
    wxUIActionSimulator m_user;
};

}  // namespace

TEST(ModuleChooser, SelectEndsTheModalLoopWithTheKind)
{
    Skins skins;
    std::vector<MODULE_CORE_INFO> kinds;
    for (const char* name : {"a", "b", "c", "d"}) {
        kinds.push_back(kind(name, kAmps));
        skins.complete(name);
    }
    for (int choice : {2, -1}) {
        Chooser chooser(g_twoCategories, kinds, kAmps, false, false);
        ModalDriver driver(chooser.d, choice);
        const int result = chooser.d->ShowModal();
        driver.Stop();
        if (choice >= 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(chooser.d->m_iSelectedModule, choice);
        } else {
            EXPECT_EQ(result, wxID_CANCEL);
            EXPECT_EQ(chooser.d->m_iSelectedModule, -1);   // closed without choosing
        }
    }
}

TEST(ModuleChooser, MissingFilesGiveTheirErrorAndFallback)
{
    Skins skins;
    const std::vector<MODULE_CORE_INFO> kinds = {kind("nologo", kAmps), kind("noini", kAmps)};
    skins.ini("nologo", "Module name = No logo\nDescription = d\n");
    skins.logo("noini_logo.jpg", 120, 30);
    skins.logo("no_logo.jpg", 100, 20);
    {
        CapturedMessages messages;
        Browser browser("");   // the default: no page
        Chooser chooser(g_twoCategories, kinds, kAmps);
        EXPECT_EQ(messages.text(),
                  "jpg logo for module nologo does not exist.\n*.ini file for module noini does not exist.\n");
        ASSERT_NE(chooser.logo(0), nullptr);
        EXPECT_EQ(chooser.logo(0)->BITMAP_PATH, "skins/no_logo.jpg");
        EXPECT_EQ(chooser.logo(0)->GetSize(), wxSize(100, 20));
        // A one-pixel black frame on the logo's edge.
        const qvxBitmap* image = chooser.logo(1)->m_pImage.get();
        ASSERT_NE(image, nullptr);
        for (wxPoint edge : {wxPoint(0, 0), wxPoint(119, 29), wxPoint(60, 0), wxPoint(0, 15)})
            EXPECT_EQ(qvxBitmapTest::px(*image, edge.x, edge.y), (qvxBitmapTest::Px{0, 0, 0, 255})) << edge.x;
        EXPECT_GT(qvxBitmapTest::px(*image, 60, 15)[2], 150);   // the logo's own red inside
        // The entry without texts is still there to be chosen.
        EXPECT_EQ(chooser.texts(1), (std::vector<wxString>{"", "Description: "}));
        EXPECT_TRUE(g_pagesOpened.empty());
    }
    struct Case {
        const char* address;
        std::vector<std::string> opened;
    } cases[] = {
        {"https://kb.invalid/search?q=", {"https://kb.invalid/search?q=noini_dot_ini"}},
        {"file:///usr/bin/", {}},
        {"javascript:alert(", {}},
    };
    for (const Case& c : cases) {
        CapturedMessages messages;
        Browser browser(c.address);
        Chooser chooser(g_twoCategories, kinds, kAmps);
        EXPECT_EQ(g_pagesOpened, c.opened) << c.address;
    }
    // Without the stand-in either, the entry has no logo.
    std::filesystem::remove(qvxDataFilePath("skins/no_logo.jpg"));
    CapturedMessages messages;
    Chooser chooser(g_twoCategories, kinds, kAmps);
    EXPECT_EQ(chooser.logo(0), nullptr);
    EXPECT_NE(chooser.entry(0), nullptr);
    EXPECT_NE(chooser.logo(1), nullptr);
}

// A wheel notch moves the list by one row of entries, down and up, wherever
// over the list the pointer is (an entry's text, button, logo or the space
// between), in the first tab shown and in every tab switched to after.
TEST(ModuleChooser, AWheelNotchMovesTheListByOneRowInEveryTab)
{
    InstallationFolder folder;
    std::vector<MODULE_CORE_INFO> kinds;
    std::vector<MODULE_CATEGORY_INFO> categories;
    CvxLoadModuleCores(kinds);
    CvxLoadModuleCategories(categories);
    Chooser chooser(categories, kinds, kAmps);
    wxScrolledWindow* list = chooser.d->m_pScrolledWindow;
    // One notch as the toolkit reports it, to the window under a point of the list.
    const auto notch = [&](wxPoint at, bool down) {
        wxWindow* under = wxFindWindowAtPoint(list->ClientToScreen(at));
        EXPECT_TRUE(under == list || list->IsDescendant(under)) << "nothing of the list at the point";
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(under);
        wheel.m_wheelRotation = down ? -120 : 120;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        under->GetEventHandler()->ProcessEvent(wheel);
        return list->GetViewStart().y;
    };
    for (int category : {kAmps, kStomps, int(QVX_CATEGORY_PREAMPS), kAmps}) {
        chooser.d->selectCategory(category);
        qvxGuiTest::pump(50);
        ASSERT_EQ(list->GetViewStart().y, 0) << category;
        std::vector<int> tops;
        for (wxWindow* entry : chooser.d->m_pModulePanel->GetChildren())
            tops.push_back(entry->GetPosition().y);
        std::sort(tops.begin(), tops.end());
        tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
        ASSERT_GE(tops.size(), 4u) << category;
        // Over an entry's name text of the first row, then over the white
        // between two entries, then over a logo.
        const wxPoint overText(list->GetClientSize().x / 3, 20), between(list->GetClientSize().x / 2, 200),
            overLogo(20, 15);
        EXPECT_EQ(notch(overText, true), tops[1]) << category;
        EXPECT_EQ(notch(between, true), tops[2]) << category;
        EXPECT_EQ(notch(overLogo, false), tops[1]) << category;
        EXPECT_EQ(notch(overLogo, false), 0) << category;
        EXPECT_EQ(notch(overLogo, false), 0) << category;   // held at the top
    }
}

TEST(ModuleChooser, EveryRegisteredKindHasItsFilesInTheInstallationFolder)
{
    InstallationFolder folder;
    std::vector<MODULE_CORE_INFO> kinds;
    std::vector<MODULE_CATEGORY_INFO> categories;
    CvxLoadModuleCores(kinds);
    CvxLoadModuleCategories(categories);
    for (const MODULE_CORE_INFO& k : kinds) {
        qvxTextFile ini(DataFolder::skin(k.sname + ".ini"));
        ASSERT_TRUE(ini.Open()) << k.sname;
        EXPECT_NE(ini.getValue("Module name", ""), "") << k.sname;
        EXPECT_NE(ini.getValue("Description", ""), "") << k.sname;
        wxImage logo;
        EXPECT_TRUE(logo.LoadFile(wxString(DataFolder::skin(k.sname + "_logo.jpg")))) << k.sname;
    }
    wxImage image;
    EXPECT_TRUE(image.LoadFile(wxString(DataFolder::skin("no_logo.jpg"))));
    for (const MODULE_CATEGORY_INFO& c : categories)
        for (const char* state : {"on", "off"}) {
            const std::string name = "pushbutton_" + std::string(state) + "_" + std::to_string(c.buttonType) + ".png";
            ASSERT_TRUE(image.LoadFile(wxString(DataFolder::skin(name)))) << name;
            EXPECT_EQ(image.GetSize(), wxSize(64, 64)) << name;
        }

    // Every category of the real registry in both engines: no error line,
    // and an entry for each kind the engine can create, named by its ini file.
    CapturedMessages messages;
    for (bool doubleEngine : {false, true}) {
        Chooser chooser(categories, kinds, categories.front().category, doubleEngine);
        const wxSize firstTab = chooser.d->GetSize();
        for (const MODULE_CATEGORY_INFO& c : categories) {
            chooser.d->selectCategory(c.category);
            EXPECT_EQ(chooser.d->GetSize(), firstTab) << c.name;
            // Top down by the shown name, natural order ("Amp 2" before "Amp 10").
            std::vector<std::pair<wxPoint, wxString>> shown;
            for (size_t i = 0; i < kinds.size(); ++i)
                if (wxWindow* e = chooser.entry(int(i)))
                    shown.emplace_back(e->GetPosition(), chooser.texts(int(i)).front());
            std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
                return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
            });
            for (size_t k = 1; k < shown.size(); ++k)
                EXPECT_LE(wxCmpNaturalGeneric(shown[k - 1].second, shown[k].second), 0)
                    << shown[k - 1].second << " before " << shown[k].second;
            for (size_t i = 0; i < kinds.size(); ++i) {
                const MODULE_CORE_INFO& k = kinds[i];
                const bool offered = k.category == c.category && k.bShowInChooser &&
                                     (doubleEngine ? k.allocDouble : k.allocFloat);
                EXPECT_EQ(chooser.entry(int(i)) != nullptr, offered) << k.sname;
                if (!offered)
                    continue;
                qvxTextFile ini(DataFolder::skin(k.sname + ".ini"));
                ini.Open();
                const std::vector<wxString> texts = chooser.texts(int(i));
                ASSERT_EQ(texts.size(), 2u) << k.sname;
                EXPECT_EQ(std::string(texts[0].utf8_str()), ini.getValue("Module name", "")) << k.sname;
                EXPECT_NE(chooser.logo(int(i)), nullptr) << k.sname;
                // Nothing is cut: every text gets the room it asks for.
                for (wxWindow* child : chooser.entry(int(i))->GetChildren()) {
                    EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << k.sname;
                    EXPECT_GE(child->GetSize().y, child->GetBestSize().y) << k.sname;
                }
            }
            EXPECT_EQ(chooser.button(c.category)->m_controlWidth, 64) << c.name;
        }
        if (!doubleEngine) {
            // A picture of the chooser as the player sees it, kept as an artefact.
            chooser.d->selectCategory(kAmps);
            qvxGuiTest::pump(200);
            const wxSize size = chooser.d->GetClientSize();
            screenShot(chooser.d, size.x, size.y).toImage().SaveFile("chooser_amps.seen.png", wxBITMAP_TYPE_PNG);
        }
    }
    EXPECT_EQ(messages.text(), "");

    // Of the splitter kinds only the merge is offered, and not once the
    // opener has switched it off for a chain that holds a splitter.
    const auto index = [&](const char* name) {
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i].sname == name)
                return int(i);
        return -1;
    };
    const int merge = index("utl_splitter_merge"), a = index("utl_splitter_a"), b = index("utl_splitter_b");
    ASSERT_TRUE(merge >= 0 && a >= 0 && b >= 0);
    {
        Chooser chooser(categories, kinds, QVX_CATEGORY_TOOLS);
        EXPECT_NE(chooser.entry(merge), nullptr);
        EXPECT_EQ(chooser.entry(a), nullptr);
        EXPECT_EQ(chooser.entry(b), nullptr);
    }
    kinds[size_t(merge)].bShowInChooser = false;
    Chooser chooser(categories, kinds, QVX_CATEGORY_TOOLS);
    EXPECT_EQ(chooser.entry(merge), nullptr);
}
