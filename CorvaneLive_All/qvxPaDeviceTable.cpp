#include "CorvaneLive_All/qvxPaDeviceTable.h"

#include <pa_jack.h>

PaError qvxPaDeviceTableReal::initialize()
{
    PaJack_SetClientName("CorvaneLive");
    return Pa_Initialize();
}

PaError qvxPaDeviceTableReal::terminate()
{
    return Pa_Terminate();
}

std::string qvxPaDeviceTableReal::versionText()
{
    const char* text = Pa_GetVersionText();
    return text ? text : "";
}

int qvxPaDeviceTableReal::version()
{
    return Pa_GetVersion();
}

PaHostApiIndex qvxPaDeviceTableReal::hostApiCount()
{
    return Pa_GetHostApiCount();
}

const PaHostApiInfo* qvxPaDeviceTableReal::hostApiInfo(PaHostApiIndex index)
{
    return Pa_GetHostApiInfo(index);
}

PaHostApiIndex qvxPaDeviceTableReal::hostApiTypeIdToHostApiIndex(PaHostApiTypeId type)
{
    return Pa_HostApiTypeIdToHostApiIndex(type);
}

PaDeviceIndex qvxPaDeviceTableReal::deviceCount()
{
    return Pa_GetDeviceCount();
}

const PaDeviceInfo* qvxPaDeviceTableReal::deviceInfo(PaDeviceIndex index)
{
    return Pa_GetDeviceInfo(index);
}

double qvxPaDeviceTableReal::streamCpuLoad(PaStream* stream)
{
    return stream ? Pa_GetStreamCpuLoad(stream) : 0.0;
}
