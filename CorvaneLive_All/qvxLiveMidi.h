// CorvaneLive's MIDI input: one PortMidi input device, polled on the GUI
// thread by a timer every 20 ms; every short message goes to the host
// interface's onMidiMessage as it came (the engine decides what it means).
// The program's frame owns one and calls it on the GUI thread; the timer's
// events go to the owner the frame names, which calls OnTimerMidi.
#pragma once

#include <portmidi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CorvaneLive_All/qvxSplashLines.h"

class qvxFormatWrapper;
class qvxPmSource;
class qvxPref;
class wxEvtHandler;
class wxTimer;

class qvxLiveMidi {
public:
    static constexpr int TIMER_ID = 100;          // the poll timer's identifier
    static constexpr int POLL_INTERVAL_MS = 20;   // bounds the MIDI latency
    static constexpr int32_t BUFFER_EVENTS = 100; // PortMidi's queue between polls

    // The device choice: edits the device in place, as the MIDI devices
    // dialog does.
    using DeviceChoice = std::function<void(int32_t& device)>;

    // None is owned; all must outlive this object. timerOwner receives the
    // poll timer's events; without one no timer runs and the input, once
    // open, is polled only by explicit OnTimerMidi calls.
    qvxLiveMidi(qvxFormatWrapper* host, qvxPref* preferences, qvxPmSource* source, wxEvtHandler* timerOwner);
    ~qvxLiveMidi();
    qvxLiveMidi(const qvxLiveMidi&) = delete;
    qvxLiveMidi& operator=(const qvxLiveMidi&) = delete;

    void setDeviceChoice(DeviceChoice choice) { m_deviceChoice = std::move(choice); }
    void setSplash(qvxSplashLines splash) { m_splash = std::move(splash); }

    bool prepareMidiSubSystem();
    bool startMidi();
    bool stopMidi();
    bool unprepareMidiSubSystem();
    // The poll: drains every waiting event, then polls again in 20 ms.
    void OnTimerMidi();
    // The menu's "MIDI devices": choose, store, reopen.
    void OnMidiDevices();

    int32_t getDevice() const { return m_device; }
    bool isPrepared() const { return m_bPrepared; }
    bool isInputOpen() const { return m_pInput != nullptr; }
    bool isBusy() const { return m_bBusy; }
    wxTimer* getPollTimer() const { return m_pTimer.get(); }

private:
    // The device's name, or "(no device N)" when PortMidi has no record.
    std::string deviceName(int32_t device);
    void splashPause(int milliseconds);

    qvxFormatWrapper* m_pHost;           // where messages go; not owned
    qvxPref* m_pPreferences;             // "midi device in"; not owned
    qvxPmSource* m_pSource;              // PortMidi's calls; not owned
    wxEvtHandler* m_pTimerOwner;         // receives the poll timer's events; not owned
    bool m_bPrepared = false;            // PortMidi was initialised
    PortMidiStream* m_pInput = nullptr;  // the open input; null when none
    bool m_bBusy = false;                // a poll is draining
    int32_t m_device = -1;               // PortMidi device index; -1 none
    std::unique_ptr<wxTimer> m_pTimer;   // the poll timer while the input is open
    DeviceChoice m_deviceChoice;         // set by the frame; unset: nothing chosen
    qvxSplashLines m_splash;             // set by the frame while its splash shows
};
