// The toolkit for a bench that opens windows: wx started once for the
// program on the X display (GDK_BACKEND x11 unless the user set one), the
// image handlers, and the installation folder that registry.ini beside the
// program names. False without a display.
#pragma once

#include "base/core/qvxAppPaths.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

inline bool qvxBenchToolkit(const char* programName)
{
    static int started = -1;
    if (started < 0) {
        setenv("GDK_BACKEND", "x11", 0);
        static int argc = 1;
        static std::string name = programName;
        static char* argv[] = {name.data(), nullptr};
        wxApp::SetInstance(new wxApp);
        started = getenv("DISPLAY") && wxEntryStart(argc, argv) && wxTheApp->CallOnInit() ? 1 : 0;
        if (started) {
            wxInitAllImageHandlers();
            qvxInitModulePaths();
            std::string named;
            qvxSettleInstallationDir("Corvane Trion", "Tolvik Electronics", named);
            qvxGetDataPath("");
        }
    }
    return started == 1;
}
