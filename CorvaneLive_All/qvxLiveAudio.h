// CorvaneLive's audio: prepares PortAudio, notices when the sound hardware
// changed since the last run, opens and starts one duplex stream with the
// devices, rate and host API kept in the preferences, hands every block to
// the host interface on PortAudio's thread, and stops, closes and terminates
// it again. The program's frame owns one and calls it on the GUI thread:
// prepare and start after its start timer, OnAudioDevices from its menu,
// stop and unprepare when it closes.
//
// Host APIs: ALSA (8), JACK (12) and OSS (7) open the whole device with two
// channels in and out. JACK runs at its server's rate, which the stream and
// the engines take. The Windows host APIs (DirectSound 1, MME 2, ASIO 3,
// WDM-KS 11) do not exist here: a stored one is reported as not available.
#pragma once

#include <portaudio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CorvaneLive_All/qvxSplashLines.h"

class qvxFormatWrapper;
class qvxPaDeviceTable;
class qvxPref;

// The device settings, as the preferences and the audio devices dialog keep
// them. A device selection is -1 for none, else the PortAudio device index
// in its low 16 bits and a channel code in its high 16 bits.
struct qvxAudioSettings {
    int32_t technology = 12;             // "audio tech": PortAudio host API type
    int32_t inputDevice = -1;            // "audio device in"
    int32_t outputDevice = -1;           // "audio device out"
    int32_t processingChunk = 1024;      // "audio processing chunk": kept, unused here
    int32_t sampleRate = 44100;          // "audio samplerate" in Hz
    int32_t bufferMultiplier = 4;        // "audio buffer multiplier": kept, unused here
};

// What the callback reads. The GUI thread writes it only while no stream runs.
struct qvxAudioStreamContext {
    qvxFormatWrapper* host = nullptr;       // where blocks go; not owned
    qvxPaDeviceTable* devices = nullptr;    // for the stream's load; not owned
    int32_t processChannels = -1;           // channels handed to the engine (at most 3)
    int32_t streamInputChannels = -1;       // channels of the stream's input
    int32_t streamOutputChannels = -1;      // channels of the stream's output
    double sampleRate = 44100.0;            // rate the stream runs at
    PaStream* stream = nullptr;             // copy of the open stream
    std::atomic<int64_t> zeroedFrames{0};   // frames silenced for load since the last report
};

// What the player is told when the sound server went away while playing,
// and at every start after it.
inline constexpr const char* QVX_AUDIO_SERVER_LOST_TEXT =
    "The sound server went away, and the sound with it.\n"
    "CorvaneLive cannot connect to a sound server again in this run:\n"
    "start a server, then start CorvaneLive again to play.";

// Above this load in percent a block is silenced instead of processed.
inline constexpr double QVX_AUDIO_MAX_CPU_LOAD = 95.0;
// Frames per block the engines make room for before a stream starts: JACK's
// longest usual period, and longer than the periods PortAudio's ALSA and OSS
// streams take for the low latency asked here. A longer block still works;
// its first one grows the buffers on the audio thread.
inline constexpr int32_t QVX_AUDIO_RESERVED_FRAMES = 8192;

// PortAudio's callback: non-interleaved 32-bit float buffers, user data a
// qvxAudioStreamContext. Allocates, locks and logs nothing of its own.
int qvxPaStreamCallback(const void* input, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags status, void* userData);
// The CPU display's reading (GUI thread): the stream's load in percent, 0
// without a stream; logs the frames silenced since the last reading.
double qvxAudioCpuUsage(qvxAudioStreamContext& context);
bool qvxPaStopStream(PaStream* stream);
// Clears the handle whatever the result.
bool qvxPaCloseStream(PaStream** stream);

class qvxLiveAudio {
public:
    // The device choice: edits the settings in place, as the audio devices
    // dialog does, and is given the text to show above it (empty unless the
    // configuration changed since the last run).
    using DeviceChoice = std::function<void(qvxAudioSettings& settings, const std::string& message)>;

    // None of the three is owned; all must outlive this object.
    qvxLiveAudio(qvxFormatWrapper* host, qvxPref* preferences, qvxPaDeviceTable* devices);
    ~qvxLiveAudio();
    qvxLiveAudio(const qvxLiveAudio&) = delete;
    qvxLiveAudio& operator=(const qvxLiveAudio&) = delete;

    void setDeviceChoice(DeviceChoice choice) { m_deviceChoice = std::move(choice); }
    // The callback of the streams opened from now on; null for
    // qvxPaStreamCallback. A measuring tool wraps that one with its clock;
    // the user data stays the stream context.
    void setStreamCallback(PaStreamCallback* callback) { m_pCallback = callback ? callback : &qvxPaStreamCallback; }
    void setSplash(qvxSplashLines splash) { m_splash = std::move(splash); }

    bool prepareAudioSubSystem();
    bool startAudio();
    bool stopAudio();
    bool unprepareAudioSubSystem();
    // The menu's "Audio devices": stop, let the user choose, store, start.
    void OnAudioDevices();
    // Whether the open stream still runs (GUI thread, from the frame's
    // timer). A JACK stream whose server went away (or threw the program's
    // client out) ends without being stopped, and PortAudio would wait for
    // it for minutes in any stop, close or terminate: such a stream is left
    // as it is, never called again, and the player is told. False when a
    // stream was lost at this check.
    bool checkStream();
    // A stream was lost to its server in this run. PortAudio's JACK side
    // cannot connect again without the terminate that would wait for the
    // lost stream, so no stream opens again until the program restarts;
    // every start says so.
    bool serverLost() const { return m_bServerLost; }

    // For the frame's CPU display: qvxAudioCpuUsage of this stream.
    double pollCpuUsage() { return qvxAudioCpuUsage(m_context); }

    bool isPrepared() const { return m_bPrepared; }
    bool isStreamOpen() const { return m_pStream != nullptr; }
    const qvxAudioSettings& getSettings() const { return m_settings; }
    const qvxAudioStreamContext& getStreamContext() const { return m_context; }

    // The text whose digest is the configuration's fingerprint: the library's
    // version text and the names of the sound hardware's devices, with
    // nothing between them. PortAudio's JACK side lists every JACK client
    // that has ports as a device; of those only the server's own ("system",
    // its backend's ports) is hardware. The others are programs that come
    // and go, and must not make every start ask for the devices again.
    static std::string configurationText(qvxPaDeviceTable& devices);
    // The same of every device PortAudio lists, as earlier versions stored
    // it: a stored digest of that still counts as the same configuration.
    static std::string wholeDeviceListText(qvxPaDeviceTable& devices);

private:
    // The device's name, or "(no device N)" when PortAudio has no record.
    std::string deviceName(int32_t selection);
    // The stored selection as today's list numbers it: kept while its device
    // still has the stored name; else the device of that name under the
    // stored host API, with the channel code kept (other JACK clients coming
    // or going move JACK's devices). Without a stored name, as earlier
    // versions left it, an index below the count is taken as it is. Empty
    // when the device is gone; -1 stays -1.
    std::optional<int32_t> findStoredDevice(int32_t selection, const std::string& storedName);
    // Stores the chosen devices' names beside their indices.
    void storeDeviceNames();
    // 12 when PortAudio's JACK host API has a device, else 8.
    int32_t defaultTechnology();
    void splashPause(int milliseconds);

    qvxFormatWrapper* m_pHost;        // the engines' host interface; not owned
    qvxPref* m_pPreferences;          // the settings' store; not owned
    qvxPaDeviceTable* m_pDevices;     // PortAudio's queries; not owned
    bool m_bPrepared = false;         // the library was initialised
    PaStream* m_pStream = nullptr;    // the open stream; null when none
    bool m_bServerLost = false;       // a stream was abandoned: see serverLost()
    qvxAudioSettings m_settings;      // as read at preparation, edited by the choice
    std::string m_message;            // text for the next device choice
    qvxAudioStreamContext m_context;  // the callback's view
    DeviceChoice m_deviceChoice;      // set by the frame; unset: nothing chosen
    PaStreamCallback* m_pCallback = &qvxPaStreamCallback;   // what PortAudio calls
    qvxSplashLines m_splash;          // set by the frame while its splash shows
};
