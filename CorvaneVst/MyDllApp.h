// The library's wxWidgets application. wx starts once per process, at the
// first effect a host makes, on that thread (with the library's own path as
// its one argument), and that thread is wx's from then on. Where an X
// display opens and no GTK 2 lives in the process, the application is the
// GUI one (GTK 3 on X11) and effects offer their editor; otherwise it is the
// console one and they offer none (GTK 3 aborts a process that holds GTK 2,
// so a GTK 2 host never gets it). In a host that runs wx itself neither
// application starts and the host's is used.
#pragma once

#include <wx/app.h>

class MyDllApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

// Starts wx unless the process runs it already; false when it does not start.
bool startDllWxApp();
// Ends what startDllWxApp started.
void stopDllWxApp();
// Whether the running wx is a GUI one whose windows our editor may make.
bool dllGuiAvailable();
// Why effects offer no editor, in words for the log; empty where they do.
const char* dllNoGuiReason();
// Whether the calling thread is the one wx runs on.
bool onDllWxThread();
// Whether the process holds GTK 2, as GTK 3 itself checks it: the symbol
// "gtk_progress_get_type", which only GTK 2 defines, in the global scope.
bool processHasGtk2();
