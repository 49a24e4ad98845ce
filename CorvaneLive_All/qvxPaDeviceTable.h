// PortAudio's library and device queries as one small table, so the audio
// service and the audio devices dialog run on the real library or, in tests,
// on a table of made-up devices. Stream calls stay with PortAudio itself.
#pragma once

#include <portaudio.h>

#include <cstdint>
#include <string>

class qvxPaDeviceTable {
public:
    virtual ~qvxPaDeviceTable() = default;

    virtual PaError initialize() = 0;
    virtual PaError terminate() = 0;
    virtual std::string versionText() = 0;
    virtual int version() = 0;
    virtual PaHostApiIndex hostApiCount() = 0;
    // Null for an index with no record.
    virtual const PaHostApiInfo* hostApiInfo(PaHostApiIndex index) = 0;
    // The index, or paHostApiNotFound (or another negative error).
    virtual PaHostApiIndex hostApiTypeIdToHostApiIndex(PaHostApiTypeId type) = 0;
    virtual PaDeviceIndex deviceCount() = 0;
    // Null for an index with no record.
    virtual const PaDeviceInfo* deviceInfo(PaDeviceIndex index) = 0;
    // Audio thread: the stream's load, 0 to 1; must not block.
    virtual double streamCpuLoad(PaStream* stream) = 0;
};

// The table over the PortAudio library. initialize routes the sound
// libraries' error reports to the log and names the JACK client
// "CorvaneLive" first, so its ports can be found by name.
class qvxPaDeviceTableReal : public qvxPaDeviceTable {
public:
    PaError initialize() override;
    PaError terminate() override;
    std::string versionText() override;
    int version() override;
    PaHostApiIndex hostApiCount() override;
    const PaHostApiInfo* hostApiInfo(PaHostApiIndex index) override;
    PaHostApiIndex hostApiTypeIdToHostApiIndex(PaHostApiTypeId type) override;
    PaDeviceIndex deviceCount() override;
    const PaDeviceInfo* deviceInfo(PaDeviceIndex index) override;
    double streamCpuLoad(PaStream* stream) override;
};

// The rate in Hz the server dictates to a stream of these settings, or 0
// when the host API takes the rate asked for. JACK's streams run at the
// server's rate, which PortAudio gives as every JACK device's default rate;
// a stream at another rate would not open. outputSelection is a device
// selection (the index in its low 16 bits), -1 for none.
double qvxServerSampleRate(qvxPaDeviceTable& devices, int32_t technology, int32_t outputSelection);

// From now on the error reports of alsa-lib, and of libjack until PortAudio
// connects to a server, go to the log at status level instead of standard
// error, for the whole process.
void qvxRouteAudioLibraryErrorsToLog();
// Called by the stream callback on its own thread: reports that alsa-lib
// makes there (an xrun's recovery, say) are dropped, since logging could
// wait for the log's lock on the audio thread.
void qvxMarkAudioCallbackThread();
