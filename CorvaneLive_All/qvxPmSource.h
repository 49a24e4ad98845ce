// The PortMidi and PortTime calls of MIDI input as one small table, so the
// MIDI service runs on the real library or, in tests, on a made-up source.
#pragma once

#include <portmidi.h>

class qvxPmSource {
public:
    virtual ~qvxPmSource() = default;

    virtual PmError initialize() = 0;
    virtual PmError terminate() = 0;
    virtual int countDevices() = 0;
    // Null for an index with no record.
    virtual const PmDeviceInfo* deviceInfo(PmDeviceID id) = 0;
    virtual PmDeviceID defaultInputDeviceID() = 0;
    // Starts the 1 ms time base the events are stamped with.
    virtual void startTime() = 0;
    // Opens the device for input with room for bufferSize events, stamped
    // by the time base.
    virtual PmError openInput(PortMidiStream** stream, PmDeviceID id, int32_t bufferSize) = 0;
    // pmGotData, pmNoData or an error.
    virtual PmError poll(PortMidiStream* stream) = 0;
    // Events read, or a negative error.
    virtual int read(PortMidiStream* stream, PmEvent* buffer, int32_t length) = 0;
    virtual PmError close(PortMidiStream* stream) = 0;
};

// The table over PortMidi (ALSA sequencer) and PortTime.
class qvxPmSourceReal : public qvxPmSource {
public:
    PmError initialize() override;
    PmError terminate() override;
    int countDevices() override;
    const PmDeviceInfo* deviceInfo(PmDeviceID id) override;
    PmDeviceID defaultInputDeviceID() override;
    void startTime() override;
    PmError openInput(PortMidiStream** stream, PmDeviceID id, int32_t bufferSize) override;
    PmError poll(PortMidiStream* stream) override;
    int read(PortMidiStream* stream, PmEvent* buffer, int32_t length) override;
    PmError close(PortMidiStream* stream) override;
};
