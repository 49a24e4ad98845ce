/*
 * Finds the MIDI input devices, opens the selected one and passes its messages to the host
 * interface. Preparation initialises the source and reads the stored device into m_device, which
 * startMidi then opens. No callback delivers the input: a timer owned by the given event handler
 * leads to OnTimerMidi, which drains everything waiting and sends it on through onMidiMessage. A
 * non-null m_pInput marks an open stream, and starting, draining and stopping all test it. The
 * expected order is prepare, start, stop, unprepare, with OnMidiDevices swapping the device in
 * between.
 */
#include "CorvaneLive_All/qvxLiveMidi.h"

#include <wx/timer.h>

#include <chrono>
#include <string>
#include <thread>

#include "CorvaneLive_All/qvxDeviceCountLine.h"
#include "CorvaneLive_All/qvxPmSource.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "base/preferences/qvxPref.h"

qvxLiveMidi::qvxLiveMidi(qvxFormatWrapper* host, qvxPref* preferences, qvxPmSource* source, wxEvtHandler* timerOwner)
    : m_pHost(host), m_pPreferences(preferences), m_pSource(source), m_pTimerOwner(timerOwner)
{
}

qvxLiveMidi::~qvxLiveMidi()
{
    stopMidi();
}

std::string qvxLiveMidi::deviceName(int32_t device)
{
    // The index is checked against the current count first, so a stored device that has since gone
    // gives a readable text: 5 with three devices becomes "(no device 5)".
    const PmDeviceInfo* info =
        device >= 0 && device < m_pSource->countDevices() ? m_pSource->deviceInfo(device) : nullptr;
    if (info && info->name)
        return info->name;
    return "(no device " + std::to_string(device) + ")";
}

void qvxLiveMidi::splashPause(int milliseconds)
{
    if (m_splash.pause)
        m_splash.pause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool qvxLiveMidi::prepareMidiSubSystem()
{
    if (m_bPrepared)
        return true;
    m_bPrepared = true;
    if (m_splash.isSet())
        m_splash.addLine("Finding midi devices...");
    m_pInput = nullptr;
    m_bBusy = false;
    m_pSource->initialize();
    const int count = m_pSource->countDevices();
    QVX_LOG(QVX_LOG_STATUS, "Finding MIDI devices");
    QVX_LOG(QVX_LOG_TEXTDUMP, "Midi device counts: %d", count);

    int inputs = 0;
    for (int i = 0; i < count; ++i) {
        const PmDeviceInfo* info = m_pSource->deviceInfo(i);
        if (!info || !info->input)
            continue;
        ++inputs;
        if (m_splash.isSet()) {
            // Each name overwrites the one before, so the splash keeps a single line that finally
            // turns into the count.
            m_splash.replaceLastLine(info->name ? info->name : "");
            splashPause(15);
        }
        QVX_LOG(QVX_LOG_TEXTDUMP, "DEVICE: %d,   %s, %s, input:%s, output:%s", i, info->name ? info->name : "",
                info->interf ? info->interf : "", info->input ? "YES" : "no", info->output ? "YES" : "no");
    }
    if (m_splash.isSet()) {
        splashPause(100);
        m_splash.replaceLastLine(qvxDeviceCountLine(inputs, "MIDI input device"));
    }

    m_device = m_pPreferences->getInt("midi device in", m_pSource->defaultInputDeviceID());
    // The stored index is not compared with the list here; one that no longer fits shows up when
    // startMidi opens it. Without any input, -1 makes startMidi return before it touches the
    // source.
    if (inputs == 0) {
        QVX_LOG(QVX_LOG_STATUS, "No midi input devices, disabling midi...");
        m_device = -1;
    }
    return true;
}

bool qvxLiveMidi::startMidi()
{
    if (m_pInput)
        return true;
    m_bBusy = false;
    if (m_device == -1) {
        QVX_LOG(QVX_LOG_STATUS, "No midi device selected. Will not use midi.");
        return false;
    }
    QVX_LOG(QVX_LOG_STATUS, "MIDI device %d selected. Starting...", m_device);
    m_pSource->startTime();
    PortMidiStream* input = nullptr;
    const PmError error = m_pSource->openInput(&input, m_device, BUFFER_EVENTS);
    // m_pInput is set only after this test, so a failed open leaves the object stopped and a later
    // start can try again.
    if (error != pmNoError || !input) {
        const std::string name = deviceName(m_device);
        QVX_LOG(QVX_LOG_ERROR, "Could not open MIDI device %s", name.c_str());
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Could not open MIDI device %s.\nError code %d", name.c_str(),
                   int(error));
        return false;
    }
    m_pInput = input;
    // A timer without an owner would have nobody to notify when it fires.
    if (m_pTimerOwner)
        m_pTimer = std::make_unique<wxTimer>(m_pTimerOwner, TIMER_ID);
    // One shot is enough for the first tick, because OnTimerMidi restarts the timer as continuous
    // after its drain.
    if (!m_pTimer || !m_pTimer->Start(POLL_INTERVAL_MS, wxTIMER_ONE_SHOT))
        QVX_LOG(QVX_LOG_ERROR, "Could not start timer");
    return true;
}

void qvxLiveMidi::OnTimerMidi()
{
    if (!m_pInput)
        return;
    m_bBusy = true;
    // Stopped while draining, so a long drain never queues up timer events.
    int interval = POLL_INTERVAL_MS;
    if (m_pTimer) {
        interval = m_pTimer->GetInterval() > 0 ? m_pTimer->GetInterval() : POLL_INTERVAL_MS;
        m_pTimer->Stop();
    }
    while (m_pSource->poll(m_pInput) == pmGotData) {
        PmEvent event;
        const int read = m_pSource->read(m_pInput, &event, 1);
        // An error ends the drain; so does a read that finds nothing after
        // all, which would otherwise spin.
        if (read != 1)
            break;
        // The three bytes are packed from the lowest up: 0x00643C90 gives status 0x90, data1 0x3C
        // and data2 0x64.
        const int32_t status = Pm_MessageStatus(event.message);
        const int32_t data1 = Pm_MessageData1(event.message);
        const int32_t data2 = Pm_MessageData2(event.message);
        QVX_LOG(QVX_LOG_VERBOSE, "MIDI event: time %ld, %2lx %2lx %2lx", long(event.timestamp), long(status),
                long(data1), long(data2));
        m_pHost->onMidiMessage(status, data1, data2);
    }
    if (m_pTimer)
        m_pTimer->Start(interval, wxTIMER_CONTINUOUS);
    m_bBusy = false;
}

bool qvxLiveMidi::stopMidi()
{
    if (!m_bPrepared || !m_pInput)
        return false;
    // The timer goes before the stream it polls. A tick still queued finds m_pInput null and
    // returns.
    m_pTimer.reset();
    m_pSource->close(m_pInput);
    m_pInput = nullptr;
    return true;
}

bool qvxLiveMidi::unprepareMidiSubSystem()
{
    if (m_bPrepared) {
        // Must run while m_bPrepared is still true, since stopMidi does nothing otherwise and the
        // stream would still be open at terminate.
        stopMidi();
        m_bPrepared = false;
        m_pSource->terminate();
    }
    return true;
}

void qvxLiveMidi::OnMidiDevices()
{
    if (m_deviceChoice)
        m_deviceChoice(m_device);
    m_pPreferences->setInt("midi device in", m_device);
    // startMidi returns at once while a stream is open, so the new choice takes effect only after
    // this stop.
    stopMidi();
    startMidi();
}
