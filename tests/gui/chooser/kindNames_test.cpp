// One name per module kind wherever a player reads it: the chooser's
// heading, the MIDI map's module column and the panel lettering all say
// the kind's "Module name", and every row of the MIDI map names its
// parameter. Over the real registry, a rack holding every kind, and the
// build's installation folder.
#include "gui/chooser/qvxKindTexts.h"
#include "gui/rack/autoParamMidiMap.h"

#include "base/textfile/qvxTextFile.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

#include <wx/listctrl.h>

#include <filesystem>
#include <map>

namespace {

// The toolkit session is the chooser tests' (one per program).

// The build's installation folder as the data folder.
struct InstallationFolder {
    InstallationFolder()
    {
        qvxTest::useRegistry(registry, QVX_TEST_INSTALL_DIR);
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
    }
    static std::string iniName(const std::string& kind)
    {
        qvxTextFile ini(std::string(QVX_TEST_INSTALL_DIR) + "/skins/" + kind + ".ini");
        return ini.Open() ? ini.getValue("Module name", "") : std::string();
    }
    qvxTest::TempDir registry;
};

template <typename T>
class KindNames : public ::testing::Test {};
TYPED_TEST_SUITE(KindNames, cvxTest::ProductTypes);

TYPED_TEST(KindNames, TheMidiMapNamesEveryModuleAsTheChooserAndEveryParameter)
{
    InstallationFolder folder;
    typename TypeParam::Engine engine;
    engine.LoadModuleCoreCategories();
    engine.LoadModuleCoreList();
    engine.prepareProcessing();
    // Every kind the chooser offers, in registry order: the splitter brings
    // its two chains along.
    const std::vector<MODULE_CORE_INFO>& kinds = engine.getModuleCores();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].bShowInChooser)
            engine.insertModuleLast(int32_t(i));
    ASSERT_GE(engine.getModuleCount(), 76);

    auto* dialog = new autoParamMidiMap(nullptr, autoParamMidiMap::kDialogId, "MIDI map");
    dialog->populate(&engine, -1, -1);
    wxListCtrl* list = dialog->m_pList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetColumnCount(), 4);
    ASSERT_GT(list->GetItemCount(), 100);
    std::map<std::string, int> rowsOfKind;
    for (long r = 0; r < list->GetItemCount(); ++r) {
        const int position = wxAtoi(list->GetItemText(r, 0));
        const std::string kind = position < 0 ? std::string() : engine.getChain()[size_t(position)]->getModuleName();
        const std::string shown(list->GetItemText(r, 1).utf8_str());
        EXPECT_FALSE(list->GetItemText(r, 2).empty()) << "row " << r << " of " << kind;
        if (position < 0) {
            EXPECT_EQ(shown, "Chain header");
            continue;
        }
        ++rowsOfKind[kind];
        EXPECT_EQ(shown, InstallationFolder::iniName(kind)) << kind;
        EXPECT_EQ(shown, std::string(qvxKindDisplayName(kind).utf8_str())) << kind;
    }
    // The overdrive pedal's rows are there, all named, under its name.
    EXPECT_GE(rowsOfKind["ped_screamer"], 7);
    EXPECT_GT(rowsOfKind.size(), 60u);
    dialog->Destroy();
}

// The generator letters panels, name plates and logos with exactly these
// names; what the chooser and the MIDI map read is what the pictures say.
TEST(KindTexts, ReadFromTheKindsFileWithFallbacks)
{
    InstallationFolder folder;
    EXPECT_EQ(qvxKindDisplayName("ped_screamer"), wxString::FromUTF8(InstallationFolder::iniName("ped_screamer").c_str()));
    EXPECT_EQ(qvxKindDisplayName("utl_tuner"), "Tuner");
    const qvxKindTexts none = qvxReadKindTexts("no_such_kind");
    EXPECT_EQ(none.source, qvxKindTexts::Source::Missing);
    EXPECT_EQ(none.name, "no_such_kind");
    EXPECT_EQ(qvxKindDisplayName("Chain header"), "Chain header");
    EXPECT_EQ(qvxKindDisplayName(""), "");
}

// Values the file gives no name with: the kind's name stands in, and a
// description missing the same way reads as none given. A value's text ends
// at a NUL.
TEST(KindTexts, ANameThatGivesNoTextFallsBackToTheKind)
{
    qvxTest::TempDir data;
    std::filesystem::create_directories(data.file("skins"));
    const struct {
        const char* kind;
        std::string name;
        std::string description;
        const char* shownName;
        const char* shownDescription;
    } cases[] = {
        {"k_nul", std::string("\0Rubbish", 8), std::string("\0", 1), "k_nul", "No description available"},
        {"k_empty", "", "", "k_empty", "No description available"},
        {"k_cut", std::string("Fuzz\0Face", 9), std::string("Loud\0er", 7), "Fuzz", "Loud"},
        {"k_plain", "Plain (TM)", "Says (C)", "Plain \u2122", "Says \u00a9"},
    };
    for (const auto& c : cases)
        qvxTest::writeFile(data.file(std::string("skins/") + c.kind + ".ini"),
                           "Module name=" + c.name + "\nDescription=" + c.description + "\n");
    qvxTest::useRegistry(data, data.path());
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const qvxKindTexts texts = qvxReadKindTexts(c.kind);
        EXPECT_EQ(texts.source, qvxKindTexts::Source::File);
        EXPECT_EQ(texts.name, wxString::FromUTF8(c.shownName));
        EXPECT_EQ(texts.description, wxString::FromUTF8(c.shownDescription));
        EXPECT_EQ(qvxKindDisplayName(c.kind), wxString::FromUTF8(c.shownName));
    }
    InstallationFolder back;   // the other tests read the build's folder
}

}  // namespace
