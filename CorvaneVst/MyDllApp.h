// The library's wxWidgets application object. wx starts at the first effect
// a host makes (with the library's own path as its one argument) and ends
// when the library is unloaded; in a host that runs wx itself neither
// happens. Only wx base is linked: hosts without a display load the library.
#pragma once

#include <wx/app.h>

class MyDllApp : public wxAppConsole {
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

// Starts wx unless the process runs it already; false when it does not start.
bool startDllWxApp();
// Ends what startDllWxApp started.
void stopDllWxApp();
