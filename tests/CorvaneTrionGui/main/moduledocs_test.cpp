// The module documentation writer through the rack of a real product
// engine: for fx_volume under category 1 the picture, the logo, the
// catalogue page (bytes as formatted, with quote, backslash and dollar
// escaped) and the registration source and header; nothing at all without
// a "docs/skins" folder beside the installation folder, nor from a panel
// that was never set up.
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/gui/rack/rackTestSupport.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace {

using Engine = cvxTest::ProductEngine<float, 0>;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> filesBelow(const std::string& folder)
{
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                names.insert(fs::relative(e.path(), folder).string());
    return names;
}

class ModuleDocsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZtmGUI::installMaker();
        qvxInstallGuiHooks();
        qvxTest::Messages::record();
        // The installation folder one level down, so that its parent, where
        // "docs" goes, is the test's own.
        install = root.file("CorvaneTrion");
        fs::create_directories(install + "/skins");
        qvxTest::useRegistry(root, install);
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        for (const auto& entry : fs::directory_iterator(std::string(QVX_TEST_INSTALL_DIR) + "/skins"))
            if (entry.path().extension() != ".xrc")
                fs::copy_file(entry.path(), install + "/skins/" + entry.path().filename().string());
        fs::copy_file(qvxRackTest::sourceSkin(), install + "/skins/CorvaneTrion.xrc");
        fs::remove(install + "/skins/fx_volume.ini");
        qvxTest::writeFile(install + "/skins/fx_volume.ini",
                           "Module name = Volume \"Plus\"\nDescription = Say \"hi\" to C:\\amps and pay $5\n");

        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(10, 10), wxSize(1000, 600));
        holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1000, 600));
        frame->Show();
        engine = std::make_unique<Engine>(&host);
        engine->LoadModuleCoreCategories();
        engine->LoadModuleCoreList();
        engine->prepareProcessing();
        rack = dynamic_cast<ZtmGUI*>(engine->createGUI(qvxWindowHandleOf(holder)));
        ASSERT_NE(rack, nullptr);
        const int32_t kind = engine->findModuleCore("fx_volume");
        ASSERT_GE(kind, 0);
        module.reset(engine->getModuleCores()[size_t(kind)].allocFloat(engine.get()));
        module->resetPreset();
    }
    void TearDown() override
    {
        // Panels first: they tell their module when they go.
        delete frame;
        module.reset();
        engine.reset();
        while (wxXmlResource::Get()->Unload(wxString::FromUTF8(install + "/skins/CorvaneTrion.xrc"))) {
        }
        qvxRemoveGuiHooks();
        qvxSetMainPanelMaker(nullptr);
        qvxMessageSetPresenter(nullptr);
    }

    qvxTest::TempDir root;
    std::string install;
    qvxEngineTest::TestWrapper host;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Xi_miscCoreAccess> module;
    ZtmGUI* rack = nullptr;
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
};

}  // namespace

TEST_F(ModuleDocsTest, WithoutDocsSkinsNothingIsWrittenNotEvenTheRegistration)
{
    fs::create_directories(root.file("docs/registerfiles"));
    rack->writeModuleDocumentation(module.get(), QVX_CATEGORY_EFFECTS);
    EXPECT_TRUE(filesBelow(root.file("docs")).empty());

    // A panel that was never set up writes nothing either.
    fs::create_directories(root.file("docs/skins"));
    auto* bare = new qvxModulePanel(holder, module.get(), engine.get(), wxPoint(0, 0));
    bare->Create(holder, wxID_ANY);
    bare->writeDocumentation(1);
    EXPECT_TRUE(filesBelow(root.file("docs")).empty());
}

TEST_F(ModuleDocsTest, FxVolumeUnderCategoryOneWritesItsFiveFilesAsFormatted)
{
    fs::create_directories(root.file("docs/skins"));
    fs::create_directories(root.file("docs/registerfiles"));
    rack->writeModuleDocumentation(module.get(), QVX_CATEGORY_EFFECTS);

    EXPECT_EQ(filesBelow(root.file("docs")),
              (std::set<std::string>{"skins/full_fx_volume_background.jpg", "skins/logo_fx_volume_background.jpg",
                                     "skins/module_1_fx_volume.php", "registerfiles/fx_volume_register.cpp",
                                     "registerfiles/fx_volume_register.h"}));

    // The page: the format's bytes, the texts escaped for a quoted PHP string.
    char page[1024];
    std::snprintf(page, sizeof page,
                  "<?PHP\n$module_title = \"%s\";\n$module_desc = \"%s\";\n$module_small_image = \"%s\";\n"
                  "$module_large_image = \"%s\";\n$module_category = %d;\n$module_internal_name = \"%s\"\n?>",
                  "Volume \\\"Plus\\\"", "Say \\\"hi\\\" to C:\\\\amps and pay \\$5", "logo_fx_volume_background.jpg",
                  "full_fx_volume_background.jpg", 1, "fx_volume");
    EXPECT_EQ(bytesOf(root.file("docs/skins/module_1_fx_volume.php")), page);

    // The logo is the skin's, byte for byte; the picture is the panel's size
    // and shows its face (not one flat colour).
    EXPECT_EQ(bytesOf(root.file("docs/skins/logo_fx_volume_background.jpg")),
              bytesOf(install + "/skins/fx_volume_logo.jpg"));
    wxImage shot;
    ASSERT_TRUE(shot.LoadFile(wxString::FromUTF8(root.file("docs/skins/full_fx_volume_background.jpg")),
                              wxBITMAP_TYPE_JPEG));
    wxImage face;
    ASSERT_TRUE(face.LoadFile(wxString::FromUTF8(install + "/skins/fx_volume_background.jpg"), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(shot.GetSize(), face.GetSize());
    std::set<int> colours;
    for (int y = 0; y < shot.GetHeight(); y += 7)
        for (int x = 0; x < shot.GetWidth(); x += 7)
            colours.insert((shot.GetRed(x, y) << 16) | (shot.GetGreen(x, y) << 8) | shot.GetBlue(x, y));
    EXPECT_GT(colours.size(), 50u);
    // The header buttons stand over the face where the slot puts them: the
    // picture holds the controls' own drawing, not the background alone.
    int changed = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 660; x < shot.GetWidth(); ++x)
            changed += std::abs(shot.GetRed(x, y) - face.GetRed(x, y)) + std::abs(shot.GetGreen(x, y) - face.GetGreen(x, y)) +
                           std::abs(shot.GetBlue(x, y) - face.GetBlue(x, y)) >
                       90;
    EXPECT_GT(changed, 20);
    shot.SaveFile("moduledocs_full.seen.png", wxBITMAP_TYPE_PNG);

    // The registration files; the source carries the module's own category.
    const std::string category = std::to_string(module->getCategory());
    EXPECT_EQ(bytesOf(root.file("docs/registerfiles/fx_volume_register.cpp")),
              "#include \"wx/wxprec.h\"\n\n#define qvxcGenericNative_DECLARE_ONLY\n"
              "#include \"qvxAudioPlugin/qvxcGenericNative.h\"\n#include \"fx_volume.h\"\n\n"
              "#define REGISTER_CORE(sname, name, category) "
              "cores.push_back(MODULE_CORE_INFO(sname, category, THE_MODULE_ALLOCATORS(name)));\n\n"
              "void\tfx_volume_register(std::vector<MODULE_CORE_INFO>& cores)\n{\n"
              "\tREGISTER_CORE(\"fx_volume\", fx_volume, " + category + ");\n}\n");
    EXPECT_EQ(bytesOf(root.file("docs/registerfiles/fx_volume_register.h")),
              "#ifndef __fx_volume_register_H_\n#define __fx_volume_register_H_\n\n"
              "#include \"qvxAudioPlugin/qvxcModuleCore.h\"\n\n"
              "void\tfx_volume_register(std::vector<MODULE_CORE_INFO>& cores);\n\n#endif\n");
}
