#include "CorvaneVst/MyDllApp.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include <wx/init.h>

#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "platform/qvxGtkX11.h"
#include "platform/qvxModuleFile.h"
#include "gui/hooks/qvxAssertLogging.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "base/message/qvxLog.h"

namespace {

// The application without a display: the engine plays, no window opens.
class MyDllConsoleApp : public wxAppConsole {
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

// Hosts may make effects on several threads. wx's start takes its GUI
// mutex, which the starting thread then holds for as long as wx runs, and
// that thread takes this lock again meanwhile (onDllWxThread, the stop): it
// is not held across the start, or the two would be taken in both orders.
std::mutex g_wxLock;
std::condition_variable g_wxStartEnded;   // told when a start under way ends
bool g_wxStarting = false;       // a thread is starting wx (g_wxLock let go meanwhile)
bool g_wxStarted = false;        // wx was started by this library
bool g_makeGui = false;          // which application the factory makes
std::atomic<bool> g_gui{false};  // the running wx is a GUI one we may use
std::atomic<bool> g_hostsWx{false};   // the host started wx, not we
std::thread::id g_wxThread;      // the thread that started wx (g_wxStarted)
std::atomic<const char*> g_noGuiReason{"wx has not started"};   // while no GUI runs
constexpr const char* BESIDE_GTK2 = "the host holds GTK 2, which the editor's GTK 3 cannot share a process with";
char g_path[1024];               // wx's one argument: the library's path
char* g_argv[2] = {g_path, nullptr};

wxAppConsole* createMyDllApp()
{
    if (g_makeGui)
        return new MyDllApp;
    return new MyDllConsoleApp;
}

// Our own connection to the X server, held from the check whether a display
// opens until GTK holds its own. Closed between the two, it may have been
// the server's last client (a host that makes its effect before any window
// of its own, on a display nothing else uses): a server that resets when
// its last client leaves, as Xvfb and many X servers do by default, drops
// a client that connects while it resets, and GTK's start then fails
// ("Unable to initialize GTK+"), leaving the process without an editor.
class DisplayProbe {
public:
    DisplayProbe() : m_display(XOpenDisplay(nullptr)) {}
    ~DisplayProbe()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;
    bool opened() const { return m_display != nullptr; }

private:
    Display* m_display;
};

// GTK keeps callbacks into wx, and wx into us, for as long as the process
// lives: once the GUI ran, the library stays loaded.
void keepLibraryLoaded()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&createMyDllApp), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// GTK, GLib and the libraries around them register types with GObject
// that can never be registered again, and wx's GUI library registers
// widget types of its own: a second load of them after an unload (a host
// that unloads us and loads us, or another copy of us, again) ends the
// process. Once here, they stay.
void keepToolkitLoaded()
{
    static const char* const prefixes[] = {"libgtk-3.", "libgdk-3.", "libgdk_pixbuf", "libatk", "libpango",
                                           "libcairo-gobject", "libgio-2", "libgobject-2", "libglib-2",
                                           "libgmodule-2", "libwx_"};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            const std::string name = path.substr(path.rfind('/') + 1);
            for (const char* prefix : prefixes)
                if (name.rfind(prefix, 0) == 0) {
                    dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            return 0;
        },
        nullptr);
}

// Why a process gets the console application; null where the GUI may start.
const char* noGuiReason(const DisplayProbe& display)
{
    if (processHasGtk2())
        return BESIDE_GTK2;
    if (!display.opened())
        return "no X display opens";
    return nullptr;
}

bool startWx()
{
    keepToolkitLoaded();
    // Registered here rather than at load, so a host that starts wx after
    // loading us keeps its own application object.
    wxAppConsole::SetInitializerFunction(&createMyDllApp);
    int argc = 1;
    bool started = wxEntryStart(argc, g_argv);
    if (!started && g_makeGui) {
        // GTK would not take the display after all: play without a GUI.
        g_makeGui = false;
        g_noGuiReason.store("GTK would not take the X display");
        argc = 1;
        started = wxEntryStart(argc, g_argv);
    }
    // The factory lives in this library: a host that starts wx after we are
    // unloaded must not find it.
    wxAppConsole::SetInitializerFunction(nullptr);
    return started;
}

}  // namespace

namespace {

// The rack and the display hooks of this library's copy of the engine. The
// rack registers its resource and image handlers with wx, which outlives
// us: the library stays loaded from here on.
void prepareGui()
{
    keepLibraryLoaded();
    ZtmGUI::installMaker();
    qvxInstallGuiHooks();
}

}  // namespace

bool MyDllApp::OnInit()
{
    prepareGui();
    // Our own wx only: a host's wx keeps the handler its host chose.
    qvxInstallAssertLogging();
    return true;
}

int MyDllApp::OnExit()
{
    qvxRemoveGuiHooks();
    return 0;
}

bool processHasGtk2()
{
    void* self = dlopen(nullptr, RTLD_LAZY);
    if (!self)
        return false;
    const bool found = dlsym(self, "gtk_progress_get_type") != nullptr;
    dlclose(self);
    return found;
}

bool dllGuiAvailable()
{
    return g_gui.load();
}

const char* dllNoGuiReason()
{
    return g_gui.load() ? "" : g_noGuiReason.load();
}

bool onDllWxThread()
{
    if (g_hostsWx.load())
        return wxIsMainThread();
    std::lock_guard<std::mutex> lock(g_wxLock);
    return g_wxStarted && std::this_thread::get_id() == g_wxThread;
}

namespace {

// The start itself, on the thread that becomes wx's; g_wxLock is not held.
bool startOwnWx()
{
    const std::string path = qvxModuleFileName();
    path.copy(g_path, sizeof g_path - 1);
    g_path[std::min(path.size(), sizeof g_path - 1)] = '\0';
    {
        const DisplayProbe display;
        const char* reason = noGuiReason(display);
        g_makeGui = !reason;
        if (reason)
            g_noGuiReason.store(reason);
        if (g_makeGui)
            qvxGtkX11::allowX11Only();
        if (!startWx())
            return false;
    }
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || !app->CallOnInit()) {
        wxEntryCleanup();
        return false;
    }
    return true;
}

}  // namespace

bool startDllWxApp()
{
    std::unique_lock<std::mutex> lock(g_wxLock);
    g_wxStartEnded.wait(lock, [] { return !g_wxStarting; });
    if (g_wxStarted)
        return true;
    // The application may be a console one (ours without a display, or a
    // host's): it is asked as the base it surely is, never as a GUI one.
    if (wxAppConsole* hostApp = wxAppConsole::GetInstance()) {
        // The host's wx: its GUI thread is wx's main thread.
        g_hostsWx.store(true);
        // Our engine's maker and hooks are this library's own, not the
        // host's: installed once, from the host's GUI thread, where wx runs.
        if (!g_gui.load() && hostApp->IsGUI() && !processHasGtk2() && wxIsMainThread()) {
            prepareGui();
            g_gui.store(true);
        } else if (!g_gui.load()) {
            g_noGuiReason.store(!hostApp->IsGUI() ? "the host's own wx application has no GUI"
                                : processHasGtk2()      ? BESIDE_GTK2
                                                        : "the first effect was made off the host's GUI thread");
        }
        return true;
    }
    g_wxStarting = true;
    lock.unlock();
    const bool started = startOwnWx();
    lock.lock();
    g_wxStarting = false;
    if (started) {
        g_wxStarted = true;
        g_wxThread = std::this_thread::get_id();
        g_gui.store(g_makeGui);
    }
    g_wxStartEnded.notify_all();
    if (!started)
        return false;
    if (g_makeGui)
        QVX_LOG(QVX_LOG_STATUS, "wxWidgets started as the GUI application");
    else
        QVX_LOG(QVX_LOG_STATUS, "wxWidgets started as the console application: %s", g_noGuiReason.load());
    // Ended by a static made now: its destructor runs when the library is
    // unloaded, or at exit before wx's own statics, which were made before
    // it (a destructor function of the library would run after them).
    static struct Stopper {
        ~Stopper() { stopDllWxApp(); }
    } stopper;
    return true;
}

void stopDllWxApp()
{
    std::lock_guard<std::mutex> lock(g_wxLock);
    if (!g_wxStarted)
        return;
    g_gui.store(false);
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->OnExit();
    wxEntryCleanup();
    g_wxStarted = false;
}
