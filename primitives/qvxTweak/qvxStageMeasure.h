// The tube-stage page's sine and transient responses: a measurement page in
// stage mode runs its test signal through the given private stage (the
// module is asked only for its rate; the engine keeps playing) and shows it
// modally. The stage must outlive the call. GUI thread only.
#pragma once

class wxWindow;
class Xi_miscCoreAccess;
template <typename T, int Q>
class qvxcTube3;

void qvxShowStageSineResponse(wxWindow* parent, Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage);
void qvxShowStageTransientResponse(wxWindow* parent, Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage);
