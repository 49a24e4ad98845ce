// A skin file is checked before the toolkit reads it: a text ending in a
// lone backslash (which the toolkit's reader runs past) is refused whole,
// an escaped one loads, and a loaded file unloads by its path.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/xrc/xh_menu.h>
#include <wx/xrc/xmlres.h>

#include <sys/stat.h>

#include "gui/modulepanel/qvxSkinResource.h"
#include "tests/support/qvxTestSupport.h"

namespace {

std::string menuSkin(const std::string& label)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resource>\n"
           "<object class=\"wxMenu\" name=\"MENU\">\n"
           "  <object class=\"wxMenuItem\" name=\"ITEM\"><label>" + label + "</label></object>\n"
           "</object>\n</resource>\n";
}

}  // namespace

TEST(SkinResource, TextsTheToolkitWouldRunPastAreRefused)
{
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    wxLogNull quiet;
    qvxTest::TempDir dir;
    struct Case {
        const char* label;
        bool loads;
    };
    const Case cases[] = {
        {"Delete module", true},
        {"\\\\", true},           // an escaped backslash
        {"a\\nb", true},          // an escape inside the text
        {"\\", false},
        {"Tweak\\", false},
        {"x\\\\\\", false},       // an escaped one and a lone one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("skin.xrc");
        qvxTest::writeFile(path, menuSkin(c.label));
        wxXmlResource resources(wxXRC_NO_SUBCLASSING);
        resources.AddHandler(new wxMenuXmlHandler);
        EXPECT_EQ(qvxLoadSkinResource(resources, wxString::FromUTF8(path)), c.loads);
        if (c.loads) {
            EXPECT_TRUE(resources.Unload(wxString::FromUTF8(path)));
        }
    }
}

TEST(SkinResource, OurControlsKeepAFolderThatEndsInABackslash)
{
    wxInitializer toolkit;
    wxLogNull quiet;
    qvxTest::TempDir dir;
    const std::string path = dir.file("controls.xrc");
    qvxTest::writeFile(path, "<?xml version=\"1.0\"?>\n<resource>\n<object class=\"wxPanel\" name=\"P\">\n"
                             "  <object class=\"qvxKnob\" name=\"K\"><BITMAP_PATH>skins\\</BITMAP_PATH></object>\n"
                             "</object>\n</resource>\n");
    wxXmlResource resources(wxXRC_NO_SUBCLASSING);
    EXPECT_TRUE(qvxLoadSkinResource(resources, wxString::FromUTF8(path)));
}

TEST(SkinResource, AMissingOrBrokenFileIsRefusedAndAGoodOneReloads)
{
    wxInitializer toolkit;
    wxLogNull quiet;
    qvxTest::TempDir dir;
    wxXmlResource resources(wxXRC_NO_SUBCLASSING);
    EXPECT_FALSE(qvxLoadSkinResource(resources, wxString::FromUTF8(dir.file("none.xrc"))));
    const std::string broken = dir.file("broken.xrc");
    qvxTest::writeFile(broken, "<resource><object class=\"wxMenu\"");
    EXPECT_FALSE(qvxLoadSkinResource(resources, wxString::FromUTF8(broken)));

    const wxString good = wxString::FromUTF8(dir.file("good.xrc"));
    qvxTest::writeFile(dir.file("good.xrc"), menuSkin("Delete module"));
    ASSERT_TRUE(qvxLoadSkinResource(resources, good));
    EXPECT_TRUE(resources.Unload(good));
    EXPECT_FALSE(resources.Unload(good));
    EXPECT_TRUE(qvxLoadSkinResource(resources, good));
}

// A FIFO or a folder at a skin's XRC file is refused like a missing one,
// without waiting for a writer that never comes.
TEST(SkinResource, AFifoOrAFolderIsRefusedAtOnce)
{
    qvxTest::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.xrc").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder.xrc").c_str(), 0700), 0);
    for (const char* name : {"fifo.xrc", "folder.xrc"}) {
        const std::string path = dir.file(name);
        const int loaded = qvxTest::endsWithin(10000, [&] {
            wxInitializer toolkit;
            wxLogNull quiet;
            wxXmlResource resources(wxXRC_NO_SUBCLASSING);
            return qvxLoadSkinResource(resources, wxString::FromUTF8(path)) ? 1 : 0;
        });
        EXPECT_EQ(loaded, 0) << name << (loaded == qvxTest::kHung ? ": the load waited on the FIFO" : "");
    }
}
