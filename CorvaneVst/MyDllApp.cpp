#include "CorvaneVst/MyDllApp.h"

#include <algorithm>
#include <mutex>
#include <string>

#include <wx/init.h>

#include "platform/qvxModuleFile.h"

namespace {

std::mutex g_wxLock;        // hosts may make effects on several threads
bool g_wxStarted = false;   // wx was started by this library
char g_path[1024];          // wx's one argument: the library's path
char* g_argv[2] = {g_path, nullptr};

wxAppConsole* createMyDllApp()
{
    return new MyDllApp;
}

}  // namespace

bool startDllWxApp()
{
    std::lock_guard<std::mutex> lock(g_wxLock);
    if (g_wxStarted || wxTheApp)
        return true;
    const std::string path = qvxModuleFileName();
    path.copy(g_path, sizeof g_path - 1);
    g_path[std::min(path.size(), sizeof g_path - 1)] = '\0';
    // Registered here rather than at load, so a host that starts wx after
    // loading us keeps its own application object.
    wxAppConsole::SetInitializerFunction(&createMyDllApp);
    int argc = 1;
    const bool started = wxEntryStart(argc, g_argv);
    // The factory lives in this library: a host that starts wx after we are
    // unloaded must not find it.
    wxAppConsole::SetInitializerFunction(nullptr);
    if (!started)
        return false;
    if (!wxTheApp || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return false;
    }
    g_wxStarted = true;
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
    if (wxTheApp)
        wxTheApp->OnExit();
    wxEntryCleanup();
    g_wxStarted = false;
}
