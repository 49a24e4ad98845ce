/*
 * Passes each call straight to PortMidi or PortTime, adding only fixed arguments.
 */
#include "CorvaneLive_All/qvxPmSource.h"

#include <porttime.h>

namespace {
// PortMidi hands its time callback a context pointer; PortTime's clock is global, so it goes
// unused.
PmTimestamp timeBase(void*)
{
    return Pt_Time();
}
}  // namespace

PmError qvxPmSourceReal::initialize()
{
    return Pm_Initialize();
}

PmError qvxPmSourceReal::terminate()
{
    return Pm_Terminate();
}

int qvxPmSourceReal::countDevices()
{
    return Pm_CountDevices();
}

const PmDeviceInfo* qvxPmSourceReal::deviceInfo(PmDeviceID id)
{
    return Pm_GetDeviceInfo(id);
}

PmDeviceID qvxPmSourceReal::defaultInputDeviceID()
{
    return Pm_GetDefaultInputDeviceID();
}

void qvxPmSourceReal::startTime()
{
    // With no callback given, the clock only counts.
    Pt_Start(1, nullptr, nullptr);
}

PmError qvxPmSourceReal::openInput(PortMidiStream** stream, PmDeviceID id, int32_t bufferSize)
{
    // Events are stamped through timeBase, so startTime comes first; the nulls are driver settings
    // and timeBase's context.
    return Pm_OpenInput(stream, id, nullptr, bufferSize, timeBase, nullptr);
}

PmError qvxPmSourceReal::poll(PortMidiStream* stream)
{
    return Pm_Poll(stream);
}

int qvxPmSourceReal::read(PortMidiStream* stream, PmEvent* buffer, int32_t length)
{
    return Pm_Read(stream, buffer, length);
}

PmError qvxPmSourceReal::close(PortMidiStream* stream)
{
    return Pm_Close(stream);
}
