/*
 * Drives a real chain header panel with arbitrary bytes stored as a bank file, and checks what its
 * two lists show and what the engine loads. Both entry points share one World, built on first use,
 * which keeps the temporary folder, the engine and the windows for the life of the process. Each
 * input goes from file to bank cache to header lists, and then through simulated choices into the
 * engine. Because that state is shared, an input ends by removing its file, rebuilding the cache
 * and putting the engine's initial preset back, so the next one starts from the same point.
 */
#include "tests/fuzz/header_fuzz.h"
#include "tests/fuzz/fuzzCheck.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrionGui/main/chainHeaderPanel.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "gui/modulepanel/wxPanelXmlHandler2.h"
#include "storage/programs/qvxPresetManager.h"
#include "widgets/controls/qvxDropDown.h"
#include "widgets/controls/qvxKnob.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxSimpleProgress.h"
#include "widgets/controls/qvxStaticText.h"
#include "tests/support/qvxWritableBanks.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// The id doubles as the file name, banks/5.bank, and as the item data looked for in the bank list.
constexpr int32_t kFuzzedBank = 5;

// Answers each message with the default for its flags, so no dialog waits for a user who is not
// there.
int32_t silent(int32_t flags, const char*, const char*, bool, wxWindow*)
{
    return qvxMessageDefaultAnswer(flags);
}

// Replaces the toolkit's own assert handling, which could otherwise open a dialog in the middle of
// a run.
void ignoreAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

// A file that cannot be opened gives an empty string; the seed function relies on this to leave
// out an absent starter bank.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const Bytes& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), std::streamsize(b.size()));
}

class Engine : public CvxNative_regular<float, 0> {
public:
    Engine() : CvxNative_regular<float, 0>(nullptr) {}
    Bytes chunk()
    {
        // getPreset hands over an array that the caller must release, so the bytes are copied out
        // before the delete[].
        uint8_t* data = nullptr;
        int32_t length = 0;
        FUZZ_CHECK(getPreset(&data, &length));
        Bytes out(reinterpret_cast<const char*>(data), size_t(length));
        delete[] data;
        return out;
    }
};

// The toolkit on the display, a data folder of the fuzzer's own (bank
// folder, the build's skin images), the product skin loaded with the
// handlers the main panel registers, a product engine and its header in a
// frame.
struct World {
    std::string root;
    std::unique_ptr<qvxTest::WritableBanks> writable;   // no factory bank: every bank the fuzzer's
    std::unique_ptr<Engine> engine;
    wxFrame* frame = nullptr;
    chainHeaderPanel* header = nullptr;
    // The engine's preset as it stood straight after postCtor, loaded again after each input.
    Bytes rack;

    World()
    {
        // Prefers the memory-backed folder, since every input writes and removes a file, and falls
        // back to /tmp where it is not writable.
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/qvxheader-fuzz.XXXXXX";
        // mkdtemp writes the unique name into the string it is given, so the pattern has to be a
        // modifiable buffer. Processes running side by side each get a folder of their own.
        root = mkdtemp(pattern.data());
        fs::create_directory(root + "/banks");
        fs::create_directory_symlink(std::string(QVX_FUZZ_INSTALL_DIR) + "/skins", root + "/skins");
        // The installation folder is pointed at root before the path calls below, so the file and
        // the environment variable must come first.
        writeFile(root + "/registry.ini",
                  "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + root + "\n");
        setenv("QVX_REGISTRY", (root + "/registry.ini").c_str(), 1);
        qvxMessageSetPresenter(&silent);
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");

        // An application object that already exists in the process is reused; a second one must
        // not be started.
        if (!wxTheApp) {
            // The last argument 0 keeps a backend the user has already set.
            setenv("GDK_BACKEND", "x11", 0);
            int argc = 1;
            static char name[] = "qvx_header_fuzz";
            static char* argv[] = {name, nullptr};
            wxApp::SetInstance(new wxApp);
            if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
                std::fprintf(stderr, "The chain header fuzz entry needs a display: run it under xvfb-run.\n");
                std::exit(1);
            }
        }
        wxSetAssertHandler(&ignoreAssert);
        wxLog::EnableLogging(false);
        wxInitAllImageHandlers();
        wxXmlResource* resources = wxXmlResource::Get();
        // The handlers have to be registered before the panel is built from the skin, or its
        // custom controls could not be created. The resource object takes ownership of them.
        resources->AddHandler(new qvxKnobXmlHandler);
        resources->AddHandler(new qvxStaticTextXmlHandler);
        resources->AddHandler(new qvxPushButtonXmlHandler);
        resources->AddHandler(new qvxSimpleProgressXmlHandler);
        resources->AddHandler(new qvxDropDownXmlHandler);
        resources->AddHandler(new wxPanelXmlHandler2);
        FUZZ_CHECK(resources->Load(QVX_SOURCE_DIR "/data/skins/CorvaneTrion.xrc"));

        writable = std::make_unique<qvxTest::WritableBanks>();
        engine = std::make_unique<Engine>();
        engine->postCtor(-1, -1);
        rack = engine->chunk();
        frame = new wxFrame(nullptr, wxID_ANY, "chain header fuzz", wxPoint(0, 0), wxSize(800, 300));
        auto* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(750, 256));
        header = new chainHeaderPanel(panel, nullptr, engine.get(), wxPoint(0, 0));
        FUZZ_CHECK(header->setUpPanel());
        // Later code uses both lists without a null check, so their presence is settled once here.
        FUZZ_CHECK(header->m_pBankList && header->m_pProgramList);
        // World is never deleted, so its folder is removed at normal exit; an abort skips this and
        // leaves the folder behind. remove_all deletes the skins link itself and not the folder it
        // points to.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(world().root, ec);
        });
    }

    static World& world()
    {
        // Allocated and deliberately never freed, so windows and engine are not torn down during
        // static destruction, when the toolkit may already be gone.
        static World* w = new World;
        return *w;
    }

    std::string bankFile(int32_t id) const { return root + "/banks/" + std::to_string(id) + ".bank"; }

    // A choice in a drop-down as the toolkit reports it.
    void choose(qvxDropDown* list, size_t item)
    {
        // A hand-made event does not move the selection, so it is set first for the header to
        // read. ProcessEvent runs the handler before it returns, so callers can check the result
        // at once. item must be a valid index.
        list->m_selection = int(item);
        wxCommandEvent event(wxEVT_COMMAND_COMBOBOX_SELECTED, list->GetId());
        header->GetEventHandler()->ProcessEvent(event);
    }
};

size_t itemsWithData(const qvxDropDown* list, int32_t data)
{
    size_t n = 0;
    for (const qvxDropDownItem& i : list->m_items)
        n += i.m_data == data;
    return n;
}

}  // namespace

void qvxFuzzChainHeaderBank(const uint8_t* data, size_t size)
{
    World& w = World::world();
    // Up to 1,048,576 bytes are taken. A longer input returns before anything is written and
    // counts as neither accepted nor refused.
    if (size > 1 << 20)
        return;
    const Bytes bank(reinterpret_cast<const char*>(data), size);
    writeFile(w.bankFile(kFuzzedBank), bank);
    qvxPresetManager& manager = *w.engine->getPresetManager();
    // The cache must be rebuilt before the refresh, because the header fills its lists from it.
    manager.buildCache();
    w.header->refreshPresetList();

    // The bank is listed at most once, and only when the cache took it.
    qvxDropDown* banks = w.header->m_pBankList;
    qvxDropDown* programs = w.header->m_pProgramList;
    const size_t listed = itemsWithData(banks, kFuzzedBank);
    FUZZ_CHECK(listed <= 1);
    qvxFuzzNote(listed == 1);
    for (size_t b = 0; b < banks->m_items.size(); ++b) {
        if (banks->m_items[b].m_data != kFuzzedBank)
            continue;
        // Choosing the bank refills the program list, so programs is only examined after this
        // call.
        w.choose(banks, b);
        FUZZ_CHECK(banks->getSelectionData() == kFuzzedBank);
        // Each program listed once, no more than a bank holds, each loaded.
        FUZZ_CHECK(programs->m_items.size() <= 128);
        for (size_t p = 0; p < programs->m_items.size(); ++p) {
            // Counts over the whole list, so an id that appears twice fails at its first
            // occurrence.
            FUZZ_CHECK(itemsWithData(programs, programs->m_items[p].m_data) == 1);
            w.choose(programs, p);
            FUZZ_CHECK(w.engine->getModuleCount() <= 128);
        }
        break;
    }
    // Choosing and loading wrote nothing into the bank.
    FUZZ_CHECK(readFile(w.bankFile(kFuzzedBank)) == bank);
    fs::remove(w.bankFile(kFuzzedBank));
    manager.buildCache();
    // Drops whatever modules the last chosen program loaded, so they cannot affect the next input.
    FUZZ_CHECK(w.engine->setPreset(reinterpret_cast<const uint8_t*>(w.rack.data()), int32_t(w.rack.size()), false));
    w.header->refreshPresetList();
    FUZZ_CHECK(itemsWithData(banks, kFuzzedBank) == 0);
}

std::vector<std::string> qvxFuzzChainHeaderSeeds()
{
    World& w = World::world();
    std::vector<std::string> seeds;
    const Bytes starter = readFile(QVX_FUZZ_INSTALL_DIR "/banks/0.bank");
    if (!starter.empty())
        seeds.push_back(starter);
    // Banks the engine writes itself: one program, then two.
    const int32_t id = w.engine->newBank();
    // A bank saved under the fuzzed id would share its file with the inputs.
    FUZZ_CHECK(id >= 0 && id != kFuzzedBank);
    FUZZ_CHECK(w.engine->saveProgram("Fuzz bank", id, "first", 0) == 0);
    // The file is read after each save, so this seed holds one program and the next one two. The
    // expected return values 0 and 1 are the positions saved to.
    seeds.push_back(readFile(w.bankFile(id)));
    FUZZ_CHECK(w.engine->saveProgram("Fuzz bank", id, "second", 1) == 1);
    seeds.push_back(readFile(w.bankFile(id)));
    // Removes the generated bank and refreshes cache and lists, so the first input does not find
    // it there.
    fs::remove(w.bankFile(id));
    w.engine->getPresetManager()->buildCache();
    w.header->refreshPresetList();
    return seeds;
}
