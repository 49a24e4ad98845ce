// The skinned file selector on a tree of its own under a temporary root:
// listing with folders first and the skin icons, filtering while typing,
// extensions with or without their dot, walking down and up but never above
// the root (nor through a link that leads out of it), refusing missing
// names in open mode, the overwrite question in save mode, and a module's
// parameters saved and loaded back through the dialog.
#include "gui/fileselector/qvxFileSelector.h"

#include "gui/modulepanel/qvxModulePanel.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/gui/rack/screenShot.h"
#include "tests/support/qvxTestModules.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace qvxEngineTest;
using namespace qvxTestModules;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs fn on the first modal top-level window of type D once it shows; the
// event loop keeps turning meanwhile.
template <typename D>
void whenModal(std::function<void(D*)> fn, int tries = 4000)
{
    wxTheApp->CallAfter([fn, tries] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<D*>(w); d && d->IsModal()) {
                fn(d);
                return;
            }
        if (tries > 0) {
            wxMilliSleep(5);
            whenModal<D>(fn, tries - 1);
        }
    });
}

void click(wxWindow* dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog);
    dialog->ProcessWindowEvent(event);
}

void activate(qvxFileSelector* d, const wxString& name)
{
    const long item = d->m_list->FindItem(-1, name);
    ASSERT_GE(item, 0) << name;
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, qvxFileSelector::kListId);
    event.m_itemIndex = item;
    event.SetEventObject(d->m_list);
    d->ProcessWindowEvent(event);
}

void selectItem(qvxFileSelector* d, const wxString& name)
{
    const long item = d->m_list->FindItem(-1, name);
    ASSERT_GE(item, 0) << name;
    d->m_list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, qvxFileSelector::kListId);
    event.m_itemIndex = item;
    event.SetEventObject(d->m_list);
    d->ProcessWindowEvent(event);
}

// The list as shown: name and icon, in order.
std::vector<std::pair<std::string, int>> shown(qvxFileSelector* d)
{
    std::vector<std::pair<std::string, int>> rows;
    for (long i = 0; i < d->m_list->GetItemCount(); ++i) {
        wxListItem item;
        item.SetId(i);
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
        d->m_list->GetItem(item);
        rows.emplace_back(item.GetText().utf8_string(), item.GetImage());
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return rows;
}

class FileSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = dataFolder();
        namespace fs = std::filesystem;
        // The skin's icons and navigation buttons beside the test's data.
        fs::create_directories(data + "/skins");
        for (const char* name : {"generic_folder.png", "generic_file.png", "filtered_file.png", "pushbutton_off_300.png",
                                 "pushbutton_on_300.png", "pushbutton_off_301.png", "pushbutton_on_301.png"})
            fs::copy_file(std::string(QVX_TEST_INSTALL_DIR) + "/skins/" + name, data + "/skins/" + name,
                          fs::copy_options::overwrite_existing);
        root = tree.file("root");
        fs::create_directories(root + "/amp/deeper");
        fs::create_directories(tree.file("outside"));
        for (const char* name : {"Clean.bank", "x.BANK", "crunch.bank", "notes.txt", "two  spaces.bank", ".hidden.bank",
                                 "amp/lead.bank"})
            qvxTest::writeFile(root + "/" + name, std::string("bytes of ") + name);
        qvxTest::writeFile(tree.file("outside/secret.bank"), "secret");
        fs::create_directory_symlink(tree.file("outside"), root + "/away");
        fs::create_directory_symlink(root + "/amp", root + "/ampLink");
        fs::create_symlink(tree.file("outside/secret.bank"), root + "/leak.bank");
    }

    std::unique_ptr<qvxFileSelector> selector()
    {
        auto d = std::make_unique<qvxFileSelector>(nullptr, qvxFileSelector::kDialogId, "File Selector");
        return d;
    }

    std::string data;
    qvxTest::TempDir tree;
    std::string root;
};

}  // namespace

TEST_F(FileSelectorTest, ListsFoldersFirstFiltersAsOneTypesAndKeepsLinksOutOfTheRootAway)
{
    auto d = selector();
    d->showOpen(root, "", {"bank", ".bank"}, "Importing bank");
    EXPECT_EQ(d->GetTitle(), "Importing bank");
    EXPECT_EQ(d->m_labelFilter->GetLabel(), "Displaying files of type: *.bank, *.bank");
    EXPECT_EQ(d->m_currentFolder, root);
    // Hidden entries, other extensions and the links that leave the root are
    // not offered; a link that stays inside is a folder like any other.
    const std::vector<std::pair<std::string, int>> all{{"amp", 0},        {"ampLink", 0},          {"Clean.bank", 1},
                                                       {"crunch.bank", 1}, {"two  spaces.bank", 1}, {"x.BANK", 1}};
    EXPECT_EQ(shown(d.get()), all);
    for (long i = 0; i < 2; ++i)
        EXPECT_EQ(d->m_list->GetItemText(i).Left(3), "amp") << "folders come first";

    // Typing filters the files, in upper case, with the third icon; folders stay.
    d->m_textName->SetValue("cle");
    EXPECT_EQ(shown(d.get()), (std::vector<std::pair<std::string, int>>{{"amp", 0}, {"ampLink", 0}, {"Clean.bank", 2}}));
    d->m_textName->SetValue("");
    EXPECT_EQ(shown(d.get()), all);

    // Selecting a file writes its name without filtering; a folder empties the field.
    selectItem(d.get(), "crunch.bank");
    EXPECT_EQ(d->m_textName->GetValue(), "crunch.bank");
    EXPECT_EQ(shown(d.get()), all);
    selectItem(d.get(), "amp");
    EXPECT_EQ(d->m_textName->GetValue(), "");

    // No extension: every visible file; the label says so.
    auto any = selector();
    any->showSave(root, "", {}, "Save Impulse Response");
    EXPECT_EQ(any->m_labelFilter->GetLabel(), "Displaying files of all types.");
    EXPECT_EQ(any->m_files.size(), 5u);   // four banks and the notes; no hidden one, no leaking link

    // A picture of the dialog as the player sees it, kept as an artefact.
    d->m_textName->SetValue("c");
    d->Show();
    qvxGuiTest::pump(300);
    const wxSize size = d->GetClientSize();
    qvxRackTest::screenShot(d.get(), size.x, size.y).toImage().SaveFile("fileselector.seen.png", wxBITMAP_TYPE_PNG);
    d->Hide();
}

TEST_F(FileSelectorTest, WalksDownAndUpButNeverAboveTheRootNorThroughALinkOut)
{
    auto d = selector();
    bool done = false;
    whenModal<qvxFileSelector>([&](qvxFileSelector* s) {
        activate(s, "amp");
        EXPECT_EQ(s->m_currentFolder, root + "/amp");
        EXPECT_EQ(s->m_startFolder, root + "/amp");
        activate(s, "deeper");
        EXPECT_EQ(s->m_currentFolder, root + "/amp/deeper");
        click(s, qvxFileSelector::kUpId);
        EXPECT_EQ(s->m_currentFolder, root + "/amp");
        click(s, qvxFileSelector::kUpId);
        EXPECT_EQ(s->m_currentFolder, root);
        click(s, qvxFileSelector::kUpId);
        EXPECT_EQ(s->m_currentFolder, root) << "up stops at the root";
        activate(s, "amp");
        click(s, qvxFileSelector::kRootId);
        EXPECT_EQ(s->m_currentFolder, root);
        // The link out is not listed; typed, it is refused like a missing file.
        EXPECT_EQ(s->m_list->FindItem(-1, "away"), -1);
        s->m_textName->SetValue("away/secret.bank");
        click(s, qvxFileSelector::kOkId);
        s->m_textName->SetValue("../outside/secret.bank");
        click(s, qvxFileSelector::kOkId);
        s->m_textName->SetValue("leak.bank");
        click(s, qvxFileSelector::kOkId);
        EXPECT_TRUE(s->m_path.empty());
        EXPECT_TRUE(s->IsModal());
        // A name that does not exist empties the field and keeps the dialog open.
        s->m_textName->SetValue("missing.bank");
        click(s, qvxFileSelector::kOkId);
        EXPECT_EQ(s->m_textName->GetValue(), "");
        EXPECT_TRUE(s->IsModal());
        // A file in a folder reached through an inside link is fine.
        activate(s, "ampLink");
        activate(s, "lead.bank");
        done = true;
    });
    d->showOpen(root, "", {"bank"}, "Importing bank");
    d->ShowModal();
    ASSERT_TRUE(done);
    EXPECT_EQ(d->getPath(), root + "/ampLink/lead.bank");

    // A start folder outside the root is not where the dialog starts.
    auto e = selector();
    e->showOpen(root, tree.file("outside"), {"bank"}, "Importing bank");
    EXPECT_EQ(e->m_currentFolder, root);
}

TEST_F(FileSelectorTest, SaveOntoAnExistingNameAsksAndNoKeepsTheFile)
{
    const std::string target = root + "/crunch.bank";
    const std::string before = bytesOf(target);
    struct Case {
        int answer;
        bool accepted;
    };
    for (const Case c : {Case{wxID_NO, false}, Case{wxID_YES, true}}) {
        auto d = selector();
        std::string question;
        whenModal<qvxFileSelector>([&](qvxFileSelector* s) {
            whenModal<wxGenericMessageDialog>([&](wxGenericMessageDialog* ask) {
                question = (ask->GetTitle() + "|" + ask->GetMessage()).utf8_string();
                ask->EndModal(c.answer);
            });
            s->m_textName->SetValue("crunch.bank");
            click(s, qvxFileSelector::kOkId);
            if (s->IsModal())
                click(s, qvxFileSelector::kCancelId);
        });
        d->showSave(root, "", {"bank"}, "Exporting bank ID 3...");
        d->ShowModal();
        EXPECT_EQ(question, "File exists|Overwrite file?");
        EXPECT_EQ(d->getPath(), c.accepted ? target : "") << c.answer;
        EXPECT_EQ(bytesOf(target), before);
    }

    // A new name, with two spaces kept, is taken without a question.
    auto d = selector();
    whenModal<qvxFileSelector>([&](qvxFileSelector* s) {
        s->m_textName->SetValue("new  one.bank");
        click(s, qvxFileSelector::kOkId);
    });
    d->showSave(root, "", {"bank"}, "Exporting bank ID 3...");
    d->ShowModal();
    EXPECT_EQ(d->getPath(), root + "/new  one.bank");

    // Escape (the dialog's cancel) leaves the path empty.
    auto e = selector();
    whenModal<qvxFileSelector>([&](qvxFileSelector* s) {
        s->m_textName->SetValue("crunch.bank");
        click(s, wxID_CANCEL);
        if (s->IsModal())
            s->EndModal(wxID_CANCEL);
    });
    e->showOpen(root, "", {"bank"}, "Importing bank");
    e->ShowModal();
    EXPECT_EQ(e->getPath(), "");
}

TEST_F(FileSelectorTest, ModuleParametersRoundTripThroughTheDialog)
{
    qvxSetFileSelectorMaker(&qvxFileSelector::make);
    std::filesystem::create_directories(data + "/moduleparams");
    TestEngine<float, 0> engine;
    registerTestModules(engine.getModuleCores());
    Xi_miscCoreAccess* module = engine.getModuleCores()[size_t(engine.findModuleCore("test_all"))].allocFloat(&engine);
    module->resetProcessChannels();
    engine.append(module);
    module->prepare();
    auto blob = [&] {
        std::unique_ptr<uint8_t[]> b(module->getPresetBlob(QVX_BLOB_SHORT));
        return std::vector<uint8_t>(b.get(), b.get() + module->getPresetBlobSize(QVX_BLOB_SHORT));
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rack");
    // The panel's window is never created, so the frame does not own it.
    auto panel = std::make_unique<qvxModulePanel>(frame, module, &engine, wxPoint(0, 0));

    module->setParameterFloat(PARAM_GAIN, 0.25f);
    const std::vector<uint8_t> saved = blob();
    std::string caption;
    whenModal<qvxFileSelector>([&](qvxFileSelector* s) {
        caption = s->GetTitle().utf8_string();
        EXPECT_EQ(s->m_rootFolder, data + "/moduleparams");
        s->m_textName->SetValue("mine.test_all");
        click(s, qvxFileSelector::kOkId);
    });
    wxCommandEvent none;
    panel->OnSavePreset(none);
    EXPECT_EQ(caption, "Save module parameters");
    ASSERT_TRUE(std::filesystem::exists(data + "/moduleparams/mine.test_all"));

    module->setParameterFloat(PARAM_GAIN, 0.75f);
    ASSERT_NE(blob(), saved);
    whenModal<qvxFileSelector>([&](qvxFileSelector* s) {
        caption = s->GetTitle().utf8_string();
        activate(s, "mine.test_all");
    });
    panel->OnLoadPreset(none);
    EXPECT_EQ(caption, "Load module parameters");
    EXPECT_EQ(blob(), saved);

    qvxSetFileSelectorMaker(nullptr);
    panel.reset();
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
