#include "tests/fuzz/xrc_fuzz.h"
#include "tests/fuzz/fuzzCheck.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xh_bmp.h>
#include <wx/xrc/xh_bmpbt.h>
#include <wx/xrc/xh_bttn.h>
#include <wx/xrc/xh_dlg.h>
#include <wx/xrc/xh_frame.h>
#include <wx/xrc/xh_menu.h>
#include <wx/xrc/xh_sizer.h>
#include <wx/xrc/xh_stbmp.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxDropDown.h"
#include "widgets/controls/qvxFilmStripKnob.h"
#include "widgets/graph/qvxGraph.h"
#include "widgets/controls/qvxKnob.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "gui/modulepanel/wxPanelXmlHandler2.h"
#include "widgets/controls/qvxPerspectiveButton.h"
#include "widgets/controls/qvxSimpleProgress.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxSlider.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "widgets/controls/qvxStaticText.h"
#include "widgets/controls/qvxTextDisplay.h"
#include "gui/modulepanel/qvxSkinResource.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

int32_t silent(int32_t flags, const char*, const char*, bool, wxWindow*)
{
    return qvxMessageDefaultAnswer(flags);
}

// A damaged skin may trip the toolkit's own checks; they are the toolkit's
// to report, not a broken rule of ours.
void ignoreAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

void writeFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The skin loader's handlers: ours first (our "wxPanel" handler replaces the
// toolkit's), then the toolkit's for what skins hold besides our controls.
void addHandlers(wxXmlResource& res)
{
    res.AddHandler(new wxPanelXmlHandler2);
    res.AddHandler(new qvxKnobXmlHandler);
    res.AddHandler(new qvxSliderXmlHandler);
    res.AddHandler(new qvxFilmStripControlXmlHandler);
    res.AddHandler(new qvxFilmStripControl2XmlHandler);
    res.AddHandler(new qvxPushButtonXmlHandler);
    res.AddHandler(new qvxPerspectiveButtonXmlHandler);
    res.AddHandler(new qvxStaticTextXmlHandler);
    res.AddHandler(new qvxStaticBitmapXmlHandler);
    res.AddHandler(new qvxTextDisplayXmlHandler);
    res.AddHandler(new qvxSimpleProgressXmlHandler);
    res.AddHandler(new qvxGraphXmlHandler);
    res.AddHandler(new qvxDropDownXmlHandler);
    res.AddHandler(new wxMenuXmlHandler);
    res.AddHandler(new wxMenuBarXmlHandler);
    res.AddHandler(new wxDialogXmlHandler);
    res.AddHandler(new wxFrameXmlHandler);
    res.AddHandler(new wxSizerXmlHandler);
    res.AddHandler(new wxStaticTextXmlHandler);
    res.AddHandler(new wxStaticBitmapXmlHandler);
    res.AddHandler(new wxButtonXmlHandler);
    res.AddHandler(new wxBitmapButtonXmlHandler);
    res.AddHandler(new wxBitmapXmlHandler);
}

// The toolkit started on the display (unless a test already started it),
// the build's installation folder as data folder (its skin images are what
// the skins name), and a hidden frame whose panel parents every object.
struct World {
    std::string root;
    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    size_t topLevel = 0;   // top-level windows before any input
    // One resource object with its handlers, as the program keeps one: each
    // input's file is loaded into it and unloaded again.
    wxXmlResource* resources = nullptr;
    std::vector<qvxBitmap*> heldStrips;   // (holdSharedFilmStrips)

    World()
    {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/qvxxrc-fuzz.XXXXXX";
        root = mkdtemp(pattern.data());
        const std::string ini =
            "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" QVX_FUZZ_INSTALL_DIR "\n";
        writeFile(root + "/registry.ini", ini.data(), ini.size());
        setenv("QVX_REGISTRY", (root + "/registry.ini").c_str(), 1);
        qvxMessageSetPresenter(&silent);
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");

        if (!wxTheApp) {
            setenv("GDK_BACKEND", "x11", 0);
            int argc = 1;
            static char name[] = "qvx_xrc_fuzz";
            static char* argv[] = {name, nullptr};
            wxApp::SetInstance(new wxApp);
            if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
                std::fprintf(stderr, "The XRC fuzz entry needs a display: run it under xvfb-run.\n");
                std::exit(1);
            }
        }
        wxSetAssertHandler(&ignoreAssert);
        wxLog::EnableLogging(false);
        wxInitAllImageHandlers();
        frame = new wxFrame(nullptr, wxID_ANY, "xrc fuzz", wxPoint(0, 0), wxSize(800, 600));
        host = new wxPanel(frame, wxID_ANY);
        resources = new wxXmlResource(wxXRC_NO_SUBCLASSING);
        addHandlers(*resources);
        holdSharedFilmStrips();
        settle();
        topLevel = wxTopLevelWindows.size();
        std::atexit([] {
            for (qvxBitmap* strip : world().heldStrips)
                qvxBitmap::releaseSharedBitmap(strip);
            std::error_code ec;
            fs::remove_all(world().root, ec);
        });
    }

    // The film strips knobs and perspective buttons share, held for the
    // whole run as the program's open panels hold them: released with each
    // input's controls, every input would load them anew, which took a
    // third of its time. A skin naming a folder of its own still loads its
    // strips through the table.
    void holdSharedFilmStrips()
    {
        const wxString folder = wxString::FromUTF8(qvxDataFolder().c_str()) + "/skins";
        std::error_code ec;
        for (auto it = fs::directory_iterator(folder.utf8_string(), ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("filmstrip_", 0) == 0 && name.find("_b.") == std::string::npos)
                heldStrips.push_back(qvxBitmap::getSharedBitmap(folder + "/" + wxString::FromUTF8(name)));
        }
    }

    static World& world()
    {
        static World* w = new World;
        return *w;
    }

    // Windows destroyed are deleted on idle. The display's own events
    // (the exposures and configures of the windows each input makes) wait
    // in the toolkit's queue until a loop reads them: with no loop running
    // they piled up over a campaign's inputs, two gigabytes in an hour.
    static void settle()
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
};

// Every skinned control below the window holds a finite value, and shows
// its value tip (the skin's tip text is the format) as a user's hover does.
void controlsShown(wxWindow* w)
{
    if (auto* control = dynamic_cast<qvxControl*>(w)) {
        // The value is what reaches the engine; the position of an empty
        // range (min equal to max) is no number, which drawing allows for.
        FUZZ_CHECK(std::isfinite(control->getValue()));
        control->showTip();
        qvxControl::destroyTipWindow();
    }
    for (wxWindow* child : w->GetChildren())
        controlsShown(child);
}

}  // namespace

void qvxFuzzXrcSkin(const uint8_t* data, size_t size)
{
    World& w = World::world();
    // Room for the largest skin of the tree (the complete amplifiers'
    // panels, some 75 KB) with its growth; a longer input is no skin of ours.
    if (size > 1 << 17)
        return;
    // What an input whose rule broke (in a replay, which goes on) left.
    const std::string path = w.root + "/in.xrc";
    const wxString file = wxString::FromUTF8(path);
    w.resources->Unload(file);
    for (wxWindow* left : wxWindowList(w.host->GetChildren()))
        left->Destroy();
    World::settle();
    writeFile(path, data, size);

    wxXmlDocument doc;
    const bool parsed = doc.Load(file) && doc.GetRoot() && doc.GetRoot()->GetName() == "resource";
    wxXmlResource& res = *w.resources;
    const bool loaded = qvxLoadSkinResource(res, file);
    qvxFuzzNote(loaded);
    // A file the XML reader refuses is no skin.
    if (!parsed)
        FUZZ_CHECK(!loaded);
    if (!loaded) {
        FUZZ_CHECK(w.host->GetChildren().empty());
        return;
    }

    // Each top-level object by its name and class, as a skin's user asks
    // for it; at most 32, so one input stays short.
    int created = 0;
    for (wxXmlNode* node = doc.GetRoot()->GetChildren(); node && created < 32; node = node->GetNext()) {
        if (node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != "object")
            continue;
        const wxString name = node->GetAttribute("name");
        const wxString kind = node->GetAttribute("class");
        if (name.empty() || kind.empty())
            continue;
        ++created;
        if (kind == "wxMenu") {
            delete res.LoadMenu(name);
            continue;
        }
        if (kind == "wxMenuBar") {
            delete res.LoadMenuBar(name);
            continue;
        }
        wxObject* object = res.LoadObject(w.host, name, kind);
        if (auto* window = wxDynamicCast(object, wxWindow)) {
            if (!window->IsTopLevel())
                FUZZ_CHECK(window->GetParent() == w.host);
            controlsShown(window);
            window->Destroy();
        } else if (auto* sizer = wxDynamicCast(object, wxSizer)) {
            sizer->Clear(true);   // with the windows it made
            delete sizer;
        } else if (auto* menu = wxDynamicCast(object, wxMenu)) {
            delete menu;
        } else if (auto* bar = wxDynamicCast(object, wxMenuBar)) {
            delete bar;
        } else {
            delete object;
        }
        World::settle();
    }
    // Nothing of the skin is left once its objects are gone, and its file
    // leaves the resource object as it came.
    World::settle();
    FUZZ_CHECK(res.Unload(file));
    FUZZ_CHECK(w.host->GetChildren().empty());
    FUZZ_CHECK(wxTopLevelWindows.size() == w.topLevel);
}

std::vector<std::string> qvxFuzzXrcSeeds()
{
    std::vector<std::string> seeds;
    for (const char* folder : {"data/skins", "tests/fixtures", "tests/fuzz/seeds/xrc"}) {
        const fs::path base = fs::path(QVX_SOURCE_DIR) / folder;
        std::error_code ec;
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".xrc")
                files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            seeds.push_back(readFile(file.string()));
    }
    return seeds;
}

void qvxFuzzWriteXrcSeeds(const std::string& folder)
{
    const std::vector<std::string> seeds = qvxFuzzXrcSeeds();
    for (size_t k = 0; k < seeds.size(); ++k)
        writeFile(folder + "/seed-xrc-" + std::to_string(k), seeds[k].data(), seeds[k].size());
}
