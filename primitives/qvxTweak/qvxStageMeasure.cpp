// Until the oscilloscope and transient pages run a stage, the responses
// only say so in the log.
#include "primitives/qvxTweak/qvxStageMeasure.h"

#include "primitives/qvxMessage/qvxLog.h"

void qvxShowStageSineResponse(wxWindow*, Xi_miscCoreAccess*, qvxcTube3<float, 0>*)
{
    QVX_LOG(QVX_LOG_STATUS, "No measurement page");
}

void qvxShowStageTransientResponse(wxWindow*, Xi_miscCoreAccess*, qvxcTube3<float, 0>*)
{
    QVX_LOG(QVX_LOG_STATUS, "No measurement page");
}
