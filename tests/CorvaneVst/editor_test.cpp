// The plug-in's editor in a foreign host's X11 window: x11host (plain Xlib,
// no toolkit) loads a copy of CorvaneVst.so and opens the editor in a window
// of its own, running its events either through effEditIdle or through a
// GLib loop that never calls it. What the X server shows there must be the
// rack that the same engine builds in a frame of this test's own. Then the
// offset of the RTAS shell, open and close over and over, a host that
// destroys its window before closing the editor, GTK 2 in the host and no
// display at all.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "CorvaneTrion/engine/CreateDestroy.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "platform/vst2/qvxVst2Abi.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxScreenPixels.h"
#include "tests/support/qvxTestSupport.h"

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

constexpr int kUnits = 4;

class Wrapper : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "VST"; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
};

// A copy of the plug-in with its registry file beside it, and a data folder
// with the build's skins and impulses and a rack of four units. The same
// registry file (QVX_REGISTRY) leads this process's engine and x11host's
// plug-in to the same folder.
class Installation {
public:
    Installation()
    {
        std::filesystem::create_directories(data());
        for (const char* folder : {"skins", "impulses", "reverbs", "speakers"})
            std::filesystem::create_directory_symlink(std::string(QVX_TEST_INSTALL_DIR) + "/" + folder,
                                                      data() + "/" + folder);
        qvxTest::writeFile(data() + "/options.ini", "[options]\nunit_height = " + std::to_string(kUnits) + "\n");
        std::filesystem::copy_file(QVX_VST_LIBRARY, library());
        qvxTest::useRegistry(m_dir, data());
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
    }
    std::string data() const { return m_dir.file("data"); }
    std::string library() const
    {
        std::filesystem::create_directories(m_dir.file("lib"));
        return m_dir.file("lib/CorvaneVst.so");
    }
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    qvxTest::TempDir m_dir;
};

using Report = std::map<std::string, std::string>;

// x11host's "key value" lines, its exit status as "rc".
Report runHost(const Installation& at, const std::string& arguments, const std::string& environment = "")
{
    const std::string out = qvxTest::run(environment + " '" QVX_X11HOST "' --plugin '" + at.library() + "' " +
                                         arguments + " 2>'" + at.file("host.err") + "'; echo rc $?");
    Report report;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            report[line.substr(0, space)] = line.substr(space + 1);
    }
    report["all"] = out;
    return report;
}

wxImage readPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    in >> magic >> width >> height >> max;
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0 || max != 255)
        return wxImage();
    wxImage image(width, height, false);
    in.read(reinterpret_cast<char*>(image.GetData()), std::streamsize(3) * width * height);
    return in ? image : wxImage();
}

// Mean absolute difference of b from a over a's whole area, b read from
// (0, dy); the largest of the three channels.
double meanDifference(const wxImage& a, const wxImage& b, int dy)
{
    if (!a.IsOk() || !b.IsOk() || b.GetWidth() != a.GetWidth() || b.GetHeight() < a.GetHeight() + dy)
        return 1e9;
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            sum[0] += std::abs(int(a.GetRed(x, y)) - int(b.GetRed(x, y + dy)));
            sum[1] += std::abs(int(a.GetGreen(x, y)) - int(b.GetGreen(x, y + dy)));
            sum[2] += std::abs(int(a.GetBlue(x, y)) - int(b.GetBlue(x, y + dy)));
        }
    const double n = double(a.GetWidth()) * a.GetHeight();
    return std::max({sum[0] / n, sum[1] / n, sum[2] / n});
}

// Distinct colours in an image: a rack shows many, a blank window one.
size_t colours(const wxImage& image)
{
    std::set<uint32_t> seen;
    const unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight() && seen.size() < 1000; ++i, p += 3)
        seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    return seen.size();
}

class VstEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_installation = new Installation;
        qvxInstallGuiHooks();
        ZtmGUI::installMaker();
        s_host = new Wrapper;
        createOurNativePlug(s_host);
        const qvxGUISize size = s_host->getModuleHeight();
        s_size = wxSize(size.width, size.height);
        s_frame = new wxFrame(nullptr, wxID_ANY, "reference", wxPoint(20, 500), wxDefaultSize,
                              wxBORDER_NONE | wxFRAME_NO_TASKBAR);
        s_frame->SetClientSize(s_size);
        auto* holder = new wxPanel(s_frame, wxID_ANY, wxPoint(0, 0), s_size, wxNO_BORDER | wxCLIP_CHILDREN);
        s_host->createGUI(qvxWindowHandleOf(holder));
        s_frame->Show();
        // Until the server shows the same picture twice in a row.
        wxImage last;
        int still = 0;
        for (int round = 0; round < 600 && still < 10; ++round) {
            qvxGuiTest::pump(20);
            const wxPoint at = holder->ClientToScreen(wxPoint(0, 0));
            wxImage now = qvxScreen::grab(wxRect(at, s_size));
            still = last.IsOk() && now.IsOk() && meanDifference(last, now, 0) == 0.0 && colours(now) > 20
                        ? still + 1
                        : 0;
            last = now;
        }
        s_reference = last;
    }
    static void TearDownTestSuite()
    {
        if (s_frame)
            s_frame->Destroy();
        qvxGuiTest::pump(100);
        if (s_host) {
            destroyOurNativePlug(s_host);
            delete s_host;
        }
        qvxRemoveGuiHooks();
        qvxSetMainPanelMaker(nullptr);
        delete s_installation;
    }

    static Installation* s_installation;
    static Wrapper* s_host;
    static wxFrame* s_frame;
    static wxSize s_size;
    static wxImage s_reference;
};

Installation* VstEditor::s_installation = nullptr;
Wrapper* VstEditor::s_host = nullptr;
wxFrame* VstEditor::s_frame = nullptr;
wxSize VstEditor::s_size;
wxImage VstEditor::s_reference;

// x11host left running (--keep-open): its lines read as they come, each
// wait bounded only against a hang.
class RunningHost {
public:
    RunningHost(const std::vector<std::string>& arguments, const std::string& registry, const std::string& errors)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0)
                dup2(err, 2);
            close(out[0]);
            setenv("QVX_REGISTRY", registry.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(QVX_X11HOST)};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(QVX_X11HOST, argv.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
    }
    ~RunningHost()
    {
        if (m_pid > 0 && m_status < 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;

    pid_t pid() const { return m_pid; }
    // Reads until a line starting with prefix; its rest, or nothing at the
    // end of the output or after a minute.
    std::optional<std::string> waitFor(const std::string& prefix)
    {
        while (true) {
            const size_t end = m_buffer.find('\n', m_read);
            if (end != std::string::npos) {
                const std::string line = m_buffer.substr(m_read, end - m_read);
                m_read = end + 1;
                if (line.rfind(prefix, 0) == 0)
                    return line.substr(prefix.size());
                continue;
            }
            pollfd p{m_out, POLLIN, 0};
            char chunk[4096];
            const ssize_t n = poll(&p, 1, 60000) == 1 ? read(m_out, chunk, sizeof chunk) : 0;
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, size_t(n));
        }
    }
    // Everything read so far.
    const std::string& all() const { return m_buffer; }
    // The exit status once the output has ended; -1 when it did not end.
    int finish()
    {
        while (waitFor("\x01")) {
        }
        if (m_status < 0 && m_pid > 0) {
            int status = 0;
            if (waitpid(m_pid, &status, 0) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_status = -1;
    std::string m_buffer;
    size_t m_read = 0;
};

// XTEST's pointer, as a person moves it (libXtst, reached at run time).
class Pointer {
public:
    explicit Pointer(Display* display) : m_display(display)
    {
        if (void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL)) {
            m_motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
            m_button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
        }
    }
    bool ok() const { return m_motion && m_button; }
    // Press at (x, y), move by dy in steps, release.
    void drag(int x, int y, int dy)
    {
        m_motion(m_display, DefaultScreen(m_display), x, y, 0);
        m_button(m_display, 1, True, 50);
        for (int step = 1; step <= 10; ++step)
            m_motion(m_display, DefaultScreen(m_display), x, y + dy * step / 10, 30);
        m_button(m_display, 1, False, 50);
        XFlush(m_display);
    }

private:
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    Display* m_display;
    Motion m_motion = nullptr;
    Button m_button = nullptr;
};

std::string rectText(const wxSize& size)
{
    return "0 0 " + std::to_string(size.GetHeight()) + " " + std::to_string(size.GetWidth());
}

}  // namespace

TEST_F(VstEditor, ShowsTheRackInTheHostsWindowWhicheverWayTheHostRunsEvents)
{
    ASSERT_GT(colours(s_reference), 20u) << "the reference rack never showed";
    EXPECT_EQ(s_size.GetHeight(), 64 * kUnits);
    EXPECT_GT(s_size.GetWidth(), 750);   // the rack and the scroll bar beside it
    EXPECT_LT(s_size.GetWidth(), 800);
    // The shot's format follows its name: PNG read by wx's PNG reader.
    for (const char* loop : {"idle", "glib"}) {
        SCOPED_TRACE(loop);
        const bool png = std::string(loop) == "glib";
        const std::string shot = s_installation->file(std::string("shot_") + loop + (png ? ".png" : ".ppm"));
        const Report r = runHost(*s_installation, std::string("--loop ") + loop + " --shot '" + shot + "'");
        EXPECT_EQ(r.count("editor") ? r.at("editor") : "", "1") << r.at("all");
        EXPECT_EQ(r.count("rect") ? r.at("rect") : "", rectText(s_size)) << r.at("all");
        EXPECT_EQ(r.count("open") ? r.at("open") : "", "1") << r.at("all");
        ASSERT_TRUE(r.count("shot")) << r.at("all");
        const wxImage editor = png ? wxImage(shot, wxBITMAP_TYPE_PNG) : readPpm(shot);
        ASSERT_TRUE(editor.IsOk());
        EXPECT_LT(meanDifference(s_reference, editor, 0), 0.5);
        // Closed at the end: the host's window is left, empty.
        EXPECT_EQ(r.count("children") ? r.at("children") : "", "0") << r.at("all");
        EXPECT_EQ(r.count("window") ? r.at("window") : "", "1") << r.at("all");
        EXPECT_EQ(r.at("rc"), "0") << r.at("all");
    }
}

TEST_F(VstEditor, OffsetPutsTheRackLowerWithTheHostsFillAbove)
{
    const std::string shot = s_installation->file("shot_offset.ppm");
    // A grey of the host's own, as a host draws its window's frame.
    const Report r = runHost(*s_installation, "--offset 0,28 --fill 5a5e66 --shot '" + shot + "'");
    // The rectangle is the rack's alone; the host makes its window taller.
    EXPECT_EQ(r.count("rect") ? r.at("rect") : "", rectText(s_size)) << r.at("all");
    ASSERT_TRUE(r.count("shot")) << r.at("all");
    const wxImage editor = readPpm(shot);
    ASSERT_EQ(editor.GetHeight(), s_size.GetHeight() + 28);
    EXPECT_LT(meanDifference(s_reference, editor, 28), 0.5);
    wxImage fill(s_size.GetWidth(), 28, false);
    fill.SetRGB(wxRect(0, 0, s_size.GetWidth(), 28), 0x5a, 0x5e, 0x66);
    EXPECT_EQ(meanDifference(fill, editor, 0), 0.0);
    // The picture the README shows, beside the test in the build tree.
    editor.SaveFile("vst-hosting.png", wxBITMAP_TYPE_PNG);
    EXPECT_EQ(r.count("children") ? r.at("children") : "", "0") << r.at("all");
}

// Hosts are not always orderly: an open while open replaces the editor.
TEST_F(VstEditor, OpenWhileOpenClosesFirst)
{
    for (const char* offset : {"0,0", "0,28"}) {
        SCOPED_TRACE(offset);
        const Report r = runHost(*s_installation, std::string("--open-twice --offset ") + offset);
        EXPECT_EQ(r.count("again") ? r.at("again") : "", "1") << r.at("all");
        EXPECT_EQ(r.count("twice") ? r.at("twice") : "", "1") << r.at("all");
        EXPECT_EQ(r.count("children") ? r.at("children") : "", "0") << r.at("all");
        EXPECT_EQ(r.at("rc"), "0") << r.at("all");
    }
}

// A GLib host's timer closes the editor while the options dialog (the
// header's OPT button, clicked through XTEST) runs its loop: the dialog
// ends, the rack goes, and the next open builds and shows a new one.
TEST_F(VstEditor, CloseUnderAnOpenDialogEndsItAndTheNextOpenShowsANewRack)
{
    const Report r = runHost(*s_installation, "--close-under-dialog 721,12");
    EXPECT_EQ(r.count("closed") ? r.at("closed") : "", "1") << r.at("all");
    EXPECT_EQ(r.count("dialogs") ? r.at("dialogs") : "", "0") << r.at("all");
    EXPECT_EQ(r.count("reopen") ? r.at("reopen") : "", "1") << r.at("all");
    EXPECT_GE(std::stod(r.count("repaint") ? r.at("repaint") : "-1"), 0.0) << r.at("all");
    EXPECT_EQ(r.count("opened") ? r.at("opened") : "", "1") << r.at("all");
    EXPECT_EQ(r.count("children") ? r.at("children") : "", "0") << r.at("all");
    EXPECT_EQ(r.at("rc"), "0") << r.at("all");
}

TEST_F(VstEditor, TwentyOpensAndClosesLeaveNoWindowBehind)
{
    for (const char* offset : {"0,0", "0,28"}) {
        SCOPED_TRACE(offset);
        const Report r = runHost(*s_installation, std::string("--cycles 20 --offset ") + offset);
        EXPECT_EQ(r.count("open") ? r.at("open") : "", "1") << r.at("all");
        EXPECT_EQ(r.count("children") ? r.at("children") : "", "0") << r.at("all");
        EXPECT_EQ(r.count("window") ? r.at("window") : "", "1") << r.at("all");
        EXPECT_EQ(r.at("rc"), "0") << r.at("all");
    }
}

TEST_F(VstEditor, HostDestroyingItsWindowFirstEndsNothing)
{
    for (const char* arguments : {"--loop idle", "--loop glib", "--loop idle --offset 0,28"}) {
        SCOPED_TRACE(arguments);
        const Report r = runHost(*s_installation, std::string(arguments) + " --destroy-first");
        EXPECT_EQ(r.count("open") ? r.at("open") : "", "1") << r.at("all");
        EXPECT_TRUE(r.count("done")) << r.at("all");
        EXPECT_EQ(r.at("rc"), "0") << r.at("all");
    }
}

// GTK 3 would abort a process holding GTK 2, and without a display there is
// nothing to show: the plug-in plays, offers no editor and refuses to open
// one, and its log says why when the effect is made and again, once, when
// the host asks.
TEST_F(VstEditor, NoEditorBesideGtk2OrWithoutADisplay)
{
    struct Case {
        const char* name;
        std::string arguments;
        std::string environment;
        const char* why;
    };
    for (const Case& c :
         {Case{"GTK 2", "--gtk2 '" QVX_GTK2_STUB "'", "env",
               "the host holds GTK 2, which the editor's GTK 3 cannot share a process with"},
          Case{"no display", "", "env -u DISPLAY", "no X display opens"}}) {
        SCOPED_TRACE(c.name);
        // A data folder of its own with the session log on; this process
        // keeps the installation's.
        qvxTest::TempDir logged;
        std::filesystem::create_directories(logged.file("data"));
        qvxTest::writeFile(logged.file("data/options.ini"), "[options]\nlog = true\n");
        qvxTest::writeFile(logged.file("registry.ini"), "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" +
                                                            logged.file("data") + "\n");
        const Report r = runHost(*s_installation, c.arguments,
                                 c.environment + " QVX_REGISTRY='" + logged.file("registry.ini") + "'");
        const std::string page = qvxTest::readFile(logged.file("data/Session.htm"));
        // Said when the effect is made, before any host asks.
        const std::string made = std::string("This effect offers no editor: ") + c.why;
        EXPECT_EQ(qvxTest::occurrences(page, made), 1u) << page;
        EXPECT_LT(page.find(made), page.find("The host asked for an editor"));
        EXPECT_EQ(qvxTest::occurrences(page, "The host asked for an editor"), 1u) << page;
        EXPECT_EQ(qvxTest::occurrences(page, std::string("this process offers none: ") + c.why +
                                                 ". The host's own controls show the 33 parameters"),
                  1u);
        EXPECT_EQ(r.count("editor") ? r.at("editor") : "", "0") << r.at("all");
        EXPECT_EQ(std::stoi(r.count("flags") ? r.at("flags") : "1") & effFlagsHasEditor, 0) << r.at("all");
        EXPECT_EQ(r.count("rect") ? r.at("rect") : "", "0 0 0 0") << r.at("all");
        EXPECT_EQ(r.count("open") ? r.at("open") : "", "0") << r.at("all");
        EXPECT_TRUE(r.count("done")) << r.at("all");
        EXPECT_EQ(r.at("rc"), "0") << r.at("all");
    }
}

// For a person: --keep-open keeps the editor until its window is closed,
// by the window manager's close box or by Ctrl-C, and the host tells what
// the effect told it: a knob's drag as an edit with its automation, a
// program stepped in the rack as a display update with the new program.
TEST_F(VstEditor, KeepOpenHoldsTheEditorUntilItsWindowIsClosedAndTellsTheEffectsNotes)
{
    // A data folder with the shipped bank, whose first program shows an amp.
    qvxTest::TempDir folder;
    const std::string data = folder.file("data");
    std::filesystem::create_directories(data);
    for (const char* sub : {"skins", "impulses", "reverbs", "speakers"})
        std::filesystem::create_directory_symlink(std::string(QVX_TEST_INSTALL_DIR) + "/" + sub, data + "/" + sub);
    std::filesystem::copy(std::string(QVX_TEST_INSTALL_DIR) + "/banks", data + "/banks",
                          std::filesystem::copy_options::recursive);
    qvxTest::writeFile(folder.file("registry.ini"),
                       "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + data + "\n");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Pointer pointer(display);
    ASSERT_TRUE(pointer.ok()) << "no XTEST";

    for (const char* closing : {"close box", "Ctrl-C"}) {
        SCOPED_TRACE(closing);
        RunningHost host({"--plugin", s_installation->library(), "--keep-open"}, folder.file("registry.ini"),
                         folder.file("host.err"));
        const std::optional<std::string> xid = host.waitFor("xid ");
        ASSERT_TRUE(xid) << host.all();
        const Window window = std::stoul(*xid);
        ASSERT_TRUE(host.waitFor("paint "));
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);

        // The amp's first knob, turned up; then the program arrow down.
        pointer.drag(x + 68, y + 207, -40);
        const std::optional<std::string> begun = host.waitFor("begin-edit ");
        ASSERT_TRUE(begun) << host.all();
        const std::optional<std::string> automated = host.waitFor("automate " + *begun + " ");
        ASSERT_TRUE(automated) << host.all();
        EXPECT_GE(std::stod(*automated), 0.0);
        EXPECT_LE(std::stod(*automated), 1.0);
        EXPECT_TRUE(host.waitFor("end-edit " + *begun)) << host.all();
        pointer.drag(x + 734, y + 94, 0);
        const std::optional<std::string> update = host.waitFor("update-display ");
        ASSERT_TRUE(update) << host.all();
        EXPECT_EQ(update->substr(0, 2), "1 ") << *update;
        EXPECT_GT(update->size(), 2u) << "the new program's name";
        // Still open: nothing closed it yet.
        EXPECT_EQ(host.all().find("window-closed"), std::string::npos) << host.all();

        if (std::string(closing) == "close box") {
            XEvent close{};
            close.xclient.type = ClientMessage;
            close.xclient.window = window;
            close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            close.xclient.format = 32;
            close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            close.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &close);
            XFlush(display);
        } else {
            kill(host.pid(), SIGINT);
        }
        const std::optional<std::string> closed = host.waitFor("window-closed ");
        ASSERT_TRUE(closed) << host.all();
        EXPECT_EQ(*closed, std::string(closing) == "close box" ? "1" : "0");
        EXPECT_EQ(host.waitFor("children "), std::optional<std::string>("0")) << host.all();
        EXPECT_EQ(host.finish(), 0) << host.all();
    }
    XCloseDisplay(display);
}
