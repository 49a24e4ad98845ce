// The oscilloscope and transient pages over a tube stage of the tube-stage
// page: measured in stage mode, so the module keeps playing meanwhile.
#include "gui/tweak/qvxMeasurePages.h"

#include <wx/intl.h>

void qvxRunStageOscilloscope(wxWindow* parent, Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage)
{
    TweakModuleOscilloscope page(parent, wxID_ANY, wxGetTranslation("Sine wave response"), wxDefaultPosition,
                                 wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    page.set(module, stage);
    page.ShowModal();
}

void qvxRunStageTransient(wxWindow* parent, Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage)
{
    TweakModuleTransient page(parent, wxID_ANY, wxGetTranslation("Transient response"), wxDefaultPosition,
                              wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    page.set(module, stage);
    page.ShowModal();
}
