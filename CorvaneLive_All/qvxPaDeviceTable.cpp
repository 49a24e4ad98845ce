#include "CorvaneLive_All/qvxPaDeviceTable.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <pa_jack.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/message/qvxLog.h"

namespace {

thread_local bool t_audioCallbackThread = false;   // set once by the stream callback

// alsa-lib's report of one error, as its own handler would print it, into
// the log instead of standard error. PortAudio's probe of every device the
// ALSA configuration names reports dozens of cards and PCMs that do not
// exist; they are no news to the user of a console.
void alsaErrorToLog(const char* file, int line, const char* function, int error, const char* format, ...)
{
    if (t_audioCallbackThread)
        return;
    // A fixed buffer: the handler may be called on any thread PortAudio runs.
    char text[512] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    if (error != 0)
        QVX_LOG(QVX_LOG_STATUS, "ALSA lib %s:%d:(%s) %s: %s", file ? file : "", line, function ? function : "", text,
                snd_strerror(error));
    else
        QVX_LOG(QVX_LOG_STATUS, "ALSA lib %s:%d:(%s) %s", file ? file : "", line, function ? function : "", text);
}

// libjack's reports while PortAudio looks for a server: with none running
// it tells of the socket it could not reach. Once connected, PortAudio puts
// a handler of its own in place of this one.
void jackTextToLog(const char* text)
{
    if (t_audioCallbackThread)
        return;
    QVX_LOG(QVX_LOG_STATUS, "JACK: %s", text ? text : "");
}

}  // namespace

void qvxMarkAudioCallbackThread()
{
    t_audioCallbackThread = true;
}

void qvxRouteAudioLibraryErrorsToLog()
{
    snd_lib_error_set_handler(&alsaErrorToLog);
    jack_set_error_function(&jackTextToLog);
    jack_set_info_function(&jackTextToLog);
}

double qvxServerSampleRate(qvxPaDeviceTable& devices, int32_t technology, int32_t outputSelection)
{
    if (technology != paJACK || outputSelection == -1)
        return 0.0;
    const PaDeviceIndex device = outputSelection & 0xffff;
    const PaDeviceInfo* info = device < devices.deviceCount() ? devices.deviceInfo(device) : nullptr;
    if (info && std::isfinite(info->defaultSampleRate) && info->defaultSampleRate > 0.0)
        return info->defaultSampleRate;
    return 0.0;
}

PaError qvxPaDeviceTableReal::initialize()
{
    qvxRouteAudioLibraryErrorsToLog();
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
