// CorvaneLive's entry: the flush modes first, so every number the program
// computes on this thread treats denormals as zero, and X11 for the GUI.
#include <wx/app.h>

#include "CorvaneLive_All/MyApp.h"
#include "platform/qvxFlushDenormals.h"
#include "platform/qvxGdkBackend.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    qvxEnableFlushDenormals();
    qvxUseX11Backend();
    // wx reports a start that did not go on as a failure (255); a No to a
    // second instance is the player's choice, not one.
    const int status = wxEntry(argc, argv);
    return MyApp::declinedToStart() ? 0 : status;
}
