/*
 * Keeps one PortAudio stream running between the chosen devices and the engine host. Preparing
 * starts the library, loads the stored choice and checks it against the devices present, asking
 * for a new one where they do not fit; starting readies the engines, then opens and starts the
 * stream. From then on PortAudio's thread calls the callback, which shares m_context with the GUI
 * thread. For that reason the stream is set up in the context before it starts, and the engines
 * are unprepared only after the callback has ended. A stream that lost its server is abandoned,
 * and no other opens in that run.
 */
#include "CorvaneLive_All/qvxLiveAudio.h"

#include <wx/translation.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "CorvaneLive_All/qvxDeviceCountLine.h"
#include "CorvaneLive_All/qvxHostApiNames.h"
#include "CorvaneLive_All/qvxMd5Text.h"
#include "CorvaneLive_All/qvxPaDeviceTable.h"
#include "engine/core/qvxcGenericNative.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "base/preferences/qvxPref.h"

namespace {

// These equal PortAudio's own host API type numbers and are cast straight to PaHostApiTypeId. They
// are also what "audio tech" stores, so changing one would misread choices already saved.
constexpr int32_t TECH_DIRECTSOUND = 1;
constexpr int32_t TECH_MME = 2;
constexpr int32_t TECH_ASIO = 3;
constexpr int32_t TECH_OSS = 7;
constexpr int32_t TECH_ALSA = 8;
constexpr int32_t TECH_WDMKS = 11;
constexpr int32_t TECH_JACK = 12;

// The host APIs of another operating system, which this build cannot open.
bool isForeignTechnology(int32_t technology)
{
    return technology == TECH_DIRECTSOUND || technology == TECH_MME || technology == TECH_ASIO ||
           technology == TECH_WDMKS;
}

// A selection carries the device index in its low 16 bits: 0x00020005 means device 5. The value
// -1, no choice, would come out as 65535, so callers test for it first or compare the index with
// the device count.
int32_t deviceIndex(int32_t selection)
{
    return selection & 0xffff;
}

// The name the JACK server gives the client of its backend's ports.
constexpr const char* JACK_SERVER_CLIENT = "system";

// The device names kept beside the indices, so a stored choice is found
// again when other devices come before it.
constexpr const char* INPUT_NAME_KEY = "audio device in name";
constexpr const char* OUTPUT_NAME_KEY = "audio device out name";

// A translated text with its one "%s" filled in. A catalogue's text is not
// used as a printf format: a stray conversion in it must not read arguments
// that are not there.
std::string fillIn(const char* key, const std::string& value)
{
    // A key without a translation comes back as itself. Only the first "%s" is filled, and a text
    // that has none is returned without the value.
    std::string text = wxGetTranslation(key).utf8_string();
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

void errorBox(const std::string& text)
{
    // The text goes in as an argument and not as the format, since a device name or library
    // message may contain a percent sign.
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "%s", text.c_str());
}

}  // namespace

// ---------------------------------------------------------------- audio thread

int qvxPaStreamCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* userData)
{
    // Runs on PortAudio's thread. This function itself takes no lock and writes no log, since a
    // wait here would be heard as a gap; the context is the one startAudio handed to
    // Pa_OpenStream.
    qvxMarkAudioCallbackThread();
    auto* context = static_cast<qvxAudioStreamContext*>(userData);
    // With paNonInterleaved both buffers are arrays of channel pointers, one block of floats each.
    // The casts here and the sample format in startAudio must change together.
    auto* const* inputs = static_cast<float* const*>(input);
    auto* const* outputs = static_cast<float* const*>(output);
    // Three is the size of the pointer arrays below, and the -1 that startAudio sets at first
    // becomes 0 channels.
    const int32_t channels = std::clamp(context->processChannels, 0, 3);
    // A stream wider than the engine is served at its last channels: 4 stream channels with 2
    // processed give an offset of 2, so channels 2 and 3 are used. Equal counts give 0.
    const int32_t inputOffset = std::max(0, context->streamInputChannels - context->processChannels);
    const int32_t outputOffset = std::max(0, context->streamOutputChannels - context->processChannels);
    const int32_t count = int32_t(std::min<unsigned long>(frames, 0x7fffffff));
    if (!outputs)
        return paContinue;

    // PortAudio reports a fraction, so 0.5 becomes 50 percent. Without a device table the load
    // counts as 0 and the limit below never applies.
    const double load = context->devices ? context->devices->streamCpuLoad(context->stream) * 100.0 : 0.0;
    // Over the limit the block is silenced and the engine skipped, which gives the processor time
    // to recover. A context without a host takes the same way.
    if (load > QVX_AUDIO_MAX_CPU_LOAD || !context->host) {
        for (int32_t c = 0; c < channels; ++c)
            std::memset(outputs[outputOffset + c], 0, size_t(count) * sizeof(float));
        // Logging here could wait for the log's lock; the CPU display reports it.
        context->zeroedFrames.fetch_add(count, std::memory_order_relaxed);
        // The stream goes on, so sound returns with the first block whose load is back under the
        // limit.
        return paContinue;
    }

    // Slots beyond the channel count stay null.
    float* in[3] = {};
    float* out[3] = {};
    for (int32_t c = 0; c < channels; ++c) {
        out[c] = outputs[outputOffset + c];
        if (inputs) {
            in[c] = inputs[inputOffset + c];
        } else {
            // An output-only block: the engine works in place on silence.
            std::memset(out[c], 0, size_t(count) * sizeof(float));
            // The output block was cleared first because it holds no defined samples until this
            // callback writes them.
            in[c] = out[c];
        }
    }
    context->host->processHostBlock(in, out, count);
    return paContinue;
}

// The GUI's side of the overload handling: returns the load in percent and logs the frames
// silenced since the last call.
double qvxAudioCpuUsage(qvxAudioStreamContext& context)
{
    const double load =
        context.stream && context.devices ? context.devices->streamCpuLoad(context.stream) * 100.0 : 0.0;
    // Reading and clearing in one step means that frames added by the audio thread meanwhile are
    // neither lost nor counted twice. Relaxed order is enough, as no other data depends on this
    // counter.
    const int64_t zeroed = context.zeroedFrames.exchange(0, std::memory_order_relaxed);
    if (zeroed > 0)
        QVX_LOG(QVX_LOG_TEXTDUMP, "CPU usage: %f %%. Zeroing %d samples", load,
                int(std::min<int64_t>(zeroed, INT32_MAX)));
    return load;
}

// ---------------------------------------------------------------- stream calls

bool qvxPaStopStream(PaStream* stream)
{
    // Pa_StopStream returns after the pending buffers have played, so on success the callback no
    // longer runs.
    const PaError error = Pa_StopStream(stream);
    if (error == paNoError) {
        QVX_LOG(QVX_LOG_STATUS, "Stream stopped");
        return true;
    }
    QVX_LOG(QVX_LOG_ERROR, "Pa_StopStream fails to stop audio.");
    QVX_LOG(QVX_LOG_ERROR, "Pa_StopStream returns %s", Pa_GetErrorText(error));
    return false;
}

// Takes the address of the handle so the caller's copy is cleared even when closing fails; the
// same stream is then never closed twice.
bool qvxPaCloseStream(PaStream** stream)
{
    const PaError error = Pa_CloseStream(*stream);
    *stream = nullptr;
    if (error == paNoError) {
        QVX_LOG(QVX_LOG_STATUS, "Stream closed");
        return true;
    }
    QVX_LOG(QVX_LOG_ERROR, "Pa_CloseStream fails to close device.");
    QVX_LOG(QVX_LOG_ERROR, "Pa_CloseStream returns %s", Pa_GetErrorText(error));
    return false;
}

// ---------------------------------------------------------------- GUI thread

qvxLiveAudio::qvxLiveAudio(qvxFormatWrapper* host, qvxPref* preferences, qvxPaDeviceTable* devices)
    : m_pHost(host), m_pPreferences(preferences), m_pDevices(devices)
{
    // The context is passed to PortAudio by address, so this object must stay where it is while a
    // stream is open.
    m_context.host = host;
    m_context.devices = devices;
}

qvxLiveAudio::~qvxLiveAudio()
{
    // The callback must be gone before the context it reads.
    if (m_pStream) {
        // Only a stream still open at the end is handled here; after stopAudio, or after a lost
        // server, the pointer is null already.
        qvxPaStopStream(m_pStream);
        qvxPaCloseStream(&m_pStream);
        m_context.stream = nullptr;
    }
}

// The text behind the stored digest: the library version and the device names in list order. Other
// programs' JACK clients are left out, because they come and go with those programs and would make
// the hardware look changed at each start.
std::string qvxLiveAudio::configurationText(qvxPaDeviceTable& devices)
{
    std::string text = devices.versionText();
    const PaHostApiIndex jack = devices.hostApiTypeIdToHostApiIndex(paJACK);
    const PaDeviceIndex count = devices.deviceCount();
    // A negative count, PortAudio's way to report an error, makes no pass at all, and the text is
    // then the version alone.
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = devices.deviceInfo(i);
        if (!info)
            continue;
        const std::string name = info->name ? info->name : "";
        if (jack >= 0 && info->hostApi == jack && name != JACK_SERVER_CLIENT)
            continue;
        text += name;
    }
    return text;
}

// The same text with the JACK clients included. It serves to recognise a stored digest that was
// made from the whole list.
std::string qvxLiveAudio::wholeDeviceListText(qvxPaDeviceTable& devices)
{
    std::string text = devices.versionText();
    const PaDeviceIndex count = devices.deviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i)
        if (const PaDeviceInfo* info = devices.deviceInfo(i))
            text += info->name ? info->name : "";
    return text;
}

std::optional<int32_t> qvxLiveAudio::findStoredDevice(int32_t selection, const std::string& storedName)
{
    // No choice is a valid stored state and counts as found; nullopt means that a chosen device is
    // gone.
    if (selection == -1)
        return selection;
    const PaDeviceIndex count = std::max<PaDeviceIndex>(0, m_pDevices->deviceCount());
    const int32_t index = deviceIndex(selection);
    // Without a name only the index can be checked, so whatever device stands there now is
    // accepted.
    if (storedName.empty()) {
        if (index < count)
            return selection;
        return std::nullopt;
    }
    // The usual case: the device is where it was, and no search is needed.
    const PaDeviceInfo* there = index < count ? m_pDevices->deviceInfo(index) : nullptr;
    if (there && there->name && storedName == there->name)
        return selection;
    // The search stays within the stored host API, as the same name may appear under several.
    // m_settings.technology must therefore be loaded before this is called.
    const PaHostApiIndex api = isForeignTechnology(m_settings.technology)
                                   ? paHostApiNotFound
                                   : m_pDevices->hostApiTypeIdToHostApiIndex(PaHostApiTypeId(m_settings.technology));
    if (api < 0)
        return std::nullopt;
    // Indices above 0xffff would not fit into the low half of a selection.
    for (PaDeviceIndex i = 0; i < count && i <= 0xffff; ++i) {
        const PaDeviceInfo* info = m_pDevices->deviceInfo(i);
        // The new index replaces the low half only: 0x00010003 with its device now at 5 becomes
        // 0x00010005. With equal names the first one wins.
        if (info && info->hostApi == api && info->name && storedName == info->name)
            return int32_t((uint32_t(selection) & 0xffff0000u) | uint32_t(i));
    }
    return std::nullopt;
}

void qvxLiveAudio::storeDeviceNames()
{
    // No choice is stored as an empty name, not as deviceName's "(no device 65535)".
    const auto name = [this](int32_t selection) { return selection == -1 ? std::string() : deviceName(selection); };
    m_pPreferences->setString(INPUT_NAME_KEY, name(m_settings.inputDevice));
    m_pPreferences->setString(OUTPUT_NAME_KEY, name(m_settings.outputDevice));
}

// Gives a text for logs and boxes in any case; an index past the list reads, for example, "(no
// device 9)".
std::string qvxLiveAudio::deviceName(int32_t selection)
{
    const int32_t index = deviceIndex(selection);
    const PaDeviceInfo* info = index < m_pDevices->deviceCount() ? m_pDevices->deviceInfo(index) : nullptr;
    if (info && info->name)
        return info->name;
    return "(no device " + std::to_string(index) + ")";
}

int32_t qvxLiveAudio::defaultTechnology()
{
    const PaHostApiIndex jack = m_pDevices->hostApiTypeIdToHostApiIndex(paJACK);
    const PaHostApiInfo* info = jack >= 0 ? m_pDevices->hostApiInfo(jack) : nullptr;
    // JACK may be built in without offering a device, so its presence alone does not decide; ALSA
    // is the fallback.
    return info && info->deviceCount > 0 ? TECH_JACK : TECH_ALSA;
}

// Without a pause hook this blocks the calling thread. A search that shows 20 devices takes 20 *
// 15 + 100 = 400 ms in all.
void qvxLiveAudio::splashPause(int milliseconds)
{
    if (m_splash.pause)
        m_splash.pause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool qvxLiveAudio::prepareAudioSubSystem()
{
    // A second call changes nothing and does not initialise PortAudio again.
    if (m_bPrepared) {
        QVX_LOG(QVX_LOG_WARNING, "Audio already prepared.");
        return true;
    }
    m_bPrepared = true;
    if (m_splash.isSet())
        m_splash.addLine("Finding audio devices...");
    m_pStream = nullptr;
    m_context.stream = nullptr;

    const PaError error = m_pDevices->initialize();
    if (error != paNoError) {
        errorBox("Could not init audio!");
        QVX_LOG(QVX_LOG_ERROR, "Audio could not initialize! %s", Pa_GetErrorText(error));
        return false;
    }

    const std::string configuration = configurationText(*m_pDevices);
    // A negative count is an error code and is treated as no devices.
    const PaDeviceIndex count = std::max<PaDeviceIndex>(0, m_pDevices->deviceCount());
    QVX_LOG(QVX_LOG_TEXTDUMP, "%s (Build %d)", m_pDevices->versionText().c_str(), m_pDevices->version());
    QVX_LOG(QVX_LOG_TEXTDUMP, "PA Api's: %d", int(m_pDevices->hostApiCount()));
    QVX_LOG(QVX_LOG_TEXTDUMP, "Device counts: %d", int(count));
    const bool splash = m_splash.isSet() && count > 0;
    // A line for the names to overwrite; without it the first name would replace "Finding audio
    // devices...".
    if (splash)
        m_splash.addLine(" ");
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = m_pDevices->deviceInfo(i);
        if (!info)
            continue;
        QVX_LOG(QVX_LOG_TEXTDUMP, "%s, input channels %d, output channels %d", info->name, info->maxInputChannels,
                info->maxOutputChannels);
        if (splash) {
            m_splash.replaceLastLine(info->name ? info->name : "");
            splashPause(15);
        }
    }
    if (splash) {
        splashPause(100);
        m_splash.replaceLastLine(qvxDeviceCountLine(count, "audio device"));
    }

    // Loaded before the devices are looked up, since findStoredDevice searches in this technology.
    m_settings.technology = m_pPreferences->getInt("audio tech", defaultTechnology());
    const std::string fingerprint = qvxMd5Text(configuration);
    const std::string stored = m_pPreferences->getString("audio configuration md5", "");
    QVX_LOG(QVX_LOG_TEXTDUMP, "MD5 of current config: %s, stored: %s", fingerprint.c_str(), stored.c_str());
    m_settings.inputDevice = m_pPreferences->getInt("audio device in", -1);
    m_settings.outputDevice = m_pPreferences->getInt("audio device out", -1);
    m_settings.processingChunk = m_pPreferences->getInt("audio processing chunk", 1024);
    m_settings.sampleRate = m_pPreferences->getInt("audio samplerate", 44100);
    m_settings.bufferMultiplier = m_pPreferences->getInt("audio buffer multiplier", 4);

    // Input and output are looked up apart, since one may still be there while the other has gone.
    const std::optional<int32_t> input =
        findStoredDevice(m_settings.inputDevice, m_pPreferences->getString(INPUT_NAME_KEY, ""));
    const std::optional<int32_t> output =
        findStoredDevice(m_settings.outputDevice, m_pPreferences->getString(OUTPUT_NAME_KEY, ""));
    // A digest of the whole list is accepted too, so a choice stored with one is not thrown away.
    const bool sameHardware = fingerprint == stored || qvxMd5Text(wholeDeviceListText(*m_pDevices)) == stored;
    // Any one of the three is enough to ask again: other hardware, or an input or output that is
    // not found.
    if (!sameHardware || !input || !output) {
        QVX_LOG(QVX_LOG_WARNING, "MD5 does not match. New configuration, or PortAudio version. Reseting user data...");
        m_settings.inputDevice = -1;
        m_settings.outputDevice = -1;
        // With no digest stored nothing can have changed, so the dialog opens without this
        // message.
        if (!stored.empty())
            m_message = "Please select a device for audio input and output.\nThe number of available devices has "
                        "changed.\n ";
        // Asks for devices, stores the answer and starts the stream, so audio may already run when
        // this function returns.
        OnAudioDevices();
        // Written whether or not a device was picked. Once that is saved, the next start with the
        // same devices does not ask again, because -1 counts as found.
        m_pPreferences->setString("audio configuration md5", fingerprint);
    } else {
        // The devices are the same but their places differ, so the new indices are taken over
        // without asking.
        if (*input != m_settings.inputDevice || *output != m_settings.outputDevice) {
            QVX_LOG(QVX_LOG_STATUS, "The stored devices moved in the device list: in %d -> %d, out %d -> %d.",
                    m_settings.inputDevice, *input, m_settings.outputDevice, *output);
            m_settings.inputDevice = *input;
            m_settings.outputDevice = *output;
            m_pPreferences->setInt("audio device in", m_settings.inputDevice);
            m_pPreferences->setInt("audio device out", m_settings.outputDevice);
        }
        // A digest of the whole list, or a choice with no names, is brought
        // up to date, so the next start compares what this one does.
        m_pPreferences->setString("audio configuration md5", fingerprint);
        storeDeviceNames();
    }
    QVX_LOG(QVX_LOG_STATUS, "Audio subsystem prepared.");
    return true;
}

bool qvxLiveAudio::startAudio()
{
    QVX_SCOPE("qvxLiveAudio::startAudio");
    // An open stream counts as success, which lets the start timer call this after the device
    // dialog already has.
    if (m_pStream)
        return true;
    if (m_bServerLost) {
        QVX_LOG(QVX_LOG_ERROR, "No stream opens: an earlier one lost its sound server in this run.");
        errorBox(QVX_AUDIO_SERVER_LOST_TEXT);
        return false;
    }
    // One stream carries both directions, so input and output must both be chosen.
    if (m_settings.inputDevice == -1 || m_settings.outputDevice == -1) {
        QVX_LOG(QVX_LOG_BUG, "No devices selected!");
        return false;
    }

    const int32_t technology = m_settings.technology;
    int32_t inputChannels = 2;
    int32_t outputChannels = 2;
    switch (technology) {
    case TECH_ASIO: QVX_LOG(QVX_LOG_STATUS, "Configuring ASIO stream."); break;
    case TECH_WDMKS: QVX_LOG(QVX_LOG_STATUS, "Starting WDM stream."); break;
    case TECH_MME: QVX_LOG(QVX_LOG_STATUS, "Starting MME stream."); break;
    case TECH_DIRECTSOUND: QVX_LOG(QVX_LOG_STATUS, "Starting DirectSound stream."); break;
    case TECH_ALSA: QVX_LOG(QVX_LOG_STATUS, "Starting ALSA stream."); break;
    case TECH_JACK: QVX_LOG(QVX_LOG_STATUS, "Starting JACK stream."); break;
    case TECH_OSS: QVX_LOG(QVX_LOG_STATUS, "Starting OSS stream."); break;
    // An unknown type number leaves zero channels, which the check below turns into a refusal.
    default: inputChannels = outputChannels = 0; break;
    }
    // No valid count until the checks below have passed; the callback would take it as 0 channels.
    m_context.processChannels = -1;
    m_context.streamInputChannels = inputChannels;
    m_context.streamOutputChannels = outputChannels;
    if (inputChannels != outputChannels) {
        QVX_LOG(QVX_LOG_BUG, "Number of input and output channels do not match!");
        return false;
    }
    if (inputChannels < 1) {
        QVX_LOG(QVX_LOG_BUG, "No channels selected!");
        return false;
    }
    m_context.processChannels = inputChannels;

    // JACK's rate is the server's; a stream at another rate would not open.
    const double serverRate = qvxServerSampleRate(*m_pDevices, technology, m_settings.outputDevice);
    // With a server at 48000 Hz and 44100 stored, the stream opens at 48000; the stored setting is
    // left alone. A server rate of 0 or less means the stored one is used.
    const double rate = serverRate > 0.0 ? serverRate : double(m_settings.sampleRate);
    if (rate != m_settings.sampleRate)
        QVX_LOG(QVX_LOG_STATUS, "The JACK server runs at %.0f Hz; using it instead of the stored %d Hz.", rate,
                m_settings.sampleRate);
    m_context.sampleRate = rate;
    // Rate and channels are set before prepareProcessing, so the engines are prepared for the
    // stream that is about to open.
    m_pHost->setExternalSampleRate(float(rate));
    m_pHost->setChannels(m_context.processChannels);
    m_pHost->prepareProcessing();
    // The callback's first blocks must not allocate: every engine a block
    // may reach (a pending switch included) has its room before the start.
    for (int32_t channel = 0; channel < qvxFormatWrapper::CHANNELS; ++channel) {
        // Float and double engines are both covered for each channel, and one that does not exist
        // is skipped.
        if (auto* engine = m_pHost->getFloatEngine(channel))
            engine->reserveHostBlock(QVX_AUDIO_RESERVED_FRAMES);
        if (auto* engine = m_pHost->getDoubleEngine(channel))
            engine->reserveHostBlock(QVX_AUDIO_RESERVED_FRAMES);
    }

    // A type from another system is answered as not found without asking PortAudio.
    const PaHostApiIndex api =
        isForeignTechnology(technology) ? paHostApiNotFound
                                        : m_pDevices->hostApiTypeIdToHostApiIndex(PaHostApiTypeId(technology));
    if (api == paHostApiNotFound) {
        errorBox(fillIn("*msg->driver type not available", qvxHostApiName(technology)));
        QVX_LOG(QVX_LOG_ERROR, "Technology \"%s\" not available.", qvxHostApiName(technology));
        return false;
    }
    // Other negative values are PortAudio error codes, so their text can be looked up.
    if (api < 0) {
        const std::string text = Pa_GetErrorText(api);
        errorBox(fillIn("*msg->audio error", text));
        QVX_LOG(QVX_LOG_ERROR, "PA: \"%s\"", text.c_str());
        return false;
    }

    const int32_t inDevice = deviceIndex(m_settings.inputDevice);
    const int32_t outDevice = deviceIndex(m_settings.outputDevice);
    // Both directions use separate float blocks per channel, the layout the callback casts to. A
    // latency of 0.0 stands unless it is replaced below.
    PaStreamParameters in{inDevice, m_context.streamInputChannels, paFloat32 | paNonInterleaved, 0.0, nullptr};
    PaStreamParameters out{outDevice, m_context.streamOutputChannels, paFloat32 | paNonInterleaved, 0.0, nullptr};
    // JACK takes 0 as "the server's period"; ALSA and OSS would take it as
    // the smallest period they can set, and underrun.
    if (technology != TECH_JACK) {
        // An index past the list, possible when devices have gone, is not looked up.
        if (const PaDeviceInfo* info = inDevice < m_pDevices->deviceCount() ? m_pDevices->deviceInfo(inDevice) : nullptr)
            in.suggestedLatency = info->defaultLowInputLatency;
        if (const PaDeviceInfo* info = outDevice < m_pDevices->deviceCount() ? m_pDevices->deviceInfo(outDevice) : nullptr)
            out.suggestedLatency = info->defaultLowOutputLatency;
    }
    m_pStream = nullptr;
    // The block length is left to PortAudio and may vary between calls, so the callback goes by
    // the frame count it is given. The library neither clips nor dithers the output.
    const PaError opened = Pa_OpenStream(&m_pStream, &in, &out, rate, paFramesPerBufferUnspecified,
                                         paClipOff | paDitherOff, m_pCallback, &m_context);
    // Set before the start, because the callback reads the stream's load from its very first
    // block.
    m_context.stream = m_pStream;
    if (opened != paNoError) {
        // Cleared in both places, so that later calls see no stream at all.
        m_pStream = nullptr;
        m_context.stream = nullptr;
        const std::string inName = deviceName(m_settings.inputDevice);
        const std::string outName = deviceName(m_settings.outputDevice);
        QVX_LOG(QVX_LOG_ERROR, "Pa_OpenStream returns %s", Pa_GetErrorText(opened));
        QVX_LOG(QVX_LOG_ERROR, "Device was in: %d, out: %d, apiType: %d", inDevice, outDevice, technology);
        QVX_LOG(QVX_LOG_ERROR, "Device was in: %s, out: %s, apiType: %s", inName.c_str(), outName.c_str(),
                qvxHostApiName(technology));
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
                   "%s\nInput device = %s (%d)\nOutput device = %s (%d)\nDriver mode = %s\nPortAudioChannels = "
                   "%d->%d\nProcessChannels = %d",
                   Pa_GetErrorText(opened), inName.c_str(), inDevice, outName.c_str(), outDevice,
                   qvxHostApiName(technology), m_context.streamInputChannels, m_context.streamOutputChannels,
                   m_context.processChannels);
        return false;
    }

    QVX_LOG(QVX_LOG_VERBOSE, "Starting stream with devices %d, %d, %s", inDevice, outDevice,
            qvxHostApiName(technology));
    if (const PaStreamInfo* info = Pa_GetStreamInfo(m_pStream)) {
        QVX_LOG(QVX_LOG_TEXTDUMP, "Actual soundcard samplerate: %f", info->sampleRate);
        QVX_LOG(QVX_LOG_TEXTDUMP, "Built in soundcard latency: in: %f / out: %f sec", info->inputLatency,
                info->outputLatency);
        // Seconds times rate gives samples: 0.01 s at 48000 Hz is 480.
        QVX_LOG(QVX_LOG_TEXTDUMP, "Built in soundcard latency: %f, %f samples", info->inputLatency * rate,
                info->outputLatency * rate);
    }
    if (const PaDeviceInfo* device = m_pDevices->deviceInfo(inDevice)) {
        QVX_LOG(QVX_LOG_TEXTDUMP, "Device: %s", device->name);
        QVX_LOG(QVX_LOG_TEXTDUMP, "HostApi: %d", int(device->hostApi));
        if (const PaHostApiInfo* host = m_pDevices->hostApiInfo(device->hostApi))
            QVX_LOG(QVX_LOG_TEXTDUMP, "Api type: %d, %s, %s", int(host->type), qvxHostApiName(host->type), host->name);
        QVX_LOG(QVX_LOG_TEXTDUMP, "defaultLowInputLatency: %f", device->defaultLowInputLatency);
        QVX_LOG(QVX_LOG_TEXTDUMP, "defaultLowOutputLatency: %f", device->defaultLowOutputLatency);
        QVX_LOG(QVX_LOG_TEXTDUMP, "defaultHighInputLatency: %f", device->defaultHighInputLatency);
        QVX_LOG(QVX_LOG_TEXTDUMP, "defaultHighOutputLatency: %f", device->defaultHighOutputLatency);
    }

    // The callback may run from here on, even before this call returns, so all it reads must be in
    // place by now.
    const PaError started = Pa_StartStream(m_pStream);
    if (started != paNoError) {
        QVX_LOG(QVX_LOG_ERROR, "Pa_StartStream returns %s", Pa_GetErrorText(started));
        errorBox(Pa_GetErrorText(started));
        // Closing also clears the handle, and the next line passes that null on to the context.
        qvxPaCloseStream(&m_pStream);
        m_context.stream = m_pStream;
        return false;
    }
    // Saved only once the stream runs; a choice that does not open is not written to storage from
    // here.
    m_pPreferences->save();
    return true;
}

bool qvxLiveAudio::stopAudio()
{
    if (!m_bPrepared) {
        QVX_LOG(QVX_LOG_WARNING, "Audio not prepared");
        return false;
    }
    if (!m_pStream) {
        QVX_LOG(QVX_LOG_WARNING, "No audio stream");
        return false;
    }
    // A failed stop is only logged, and closing is tried all the same.
    qvxPaStopStream(m_pStream);
    qvxPaCloseStream(&m_pStream);
    m_context.stream = m_pStream;
    // Comes last, since the callback could still be inside the engines until the stream is closed.
    m_pHost->unprepareProcessing();
    return true;
}

// Asked at each CPU tick. It returns false only on the call that finds the loss; later ones see no
// stream and return true.
bool qvxLiveAudio::checkStream()
{
    // Only 0 means that the stream has ended; 1 is running, and a negative error code is not taken
    // as a loss.
    if (!m_pStream || Pa_IsStreamActive(m_pStream) != 0)
        return true;
    QVX_LOG(QVX_LOG_ERROR, "The audio stream ended by itself: its sound server went away. It is left as it is.");
    // No stop and no close: they would wait for the server that is gone.
    // The callback runs no more, so the engines may be unprepared.
    m_pStream = nullptr;
    m_context.stream = nullptr;
    // From now on startAudio refuses, and unprepareAudioSubSystem leaves PortAudio running.
    m_bServerLost = true;
    m_pHost->unprepareProcessing();
    {
        // The timer that asked goes on; the box shows once it has returned.
        qvxMessageNoWaitZone posted;
        errorBox(QVX_AUDIO_SERVER_LOST_TEXT);
    }
    return false;
}

bool qvxLiveAudio::unprepareAudioSubSystem()
{
    if (!m_bPrepared) {
        QVX_LOG(QVX_LOG_WARNING, "Audio not prepared.");
        return true;
    }
    // The stream must be gone before terminating, which would otherwise close it without
    // unpreparing the engines. Where none is open this only logs that.
    stopAudio();
    // Terminating would close the lost stream, and wait for its server.
    if (m_bServerLost)
        QVX_LOG(QVX_LOG_STATUS, "PortAudio is left running: a stream of it lost its server.");
    else
        m_pDevices->terminate();
    QVX_LOG(QVX_LOG_STATUS, "Audio subsystem unprepared");
    // Lets prepareAudioSubSystem run in full again.
    m_bPrepared = false;
    return true;
}

// Changes devices by stopping the stream, letting the dialog edit m_settings in place, storing
// them and starting again. Leaving the dialog without a pick restarts with the old choice.
void qvxLiveAudio::OnAudioDevices()
{
    stopAudio();
    QVX_LOG(QVX_LOG_VERBOSE, "Before Audiodevices dialog. in: %d, out: %d, api: %d", m_settings.inputDevice,
            m_settings.outputDevice, m_settings.technology);
    // Without a chooser the settings stay as they are, and the stream simply restarts.
    if (m_deviceChoice)
        m_deviceChoice(m_settings, m_message);
    QVX_LOG(QVX_LOG_VERBOSE, "After Audiodevices dialog. in: %d, out: %d, api: %d", m_settings.inputDevice,
            m_settings.outputDevice, m_settings.technology);
    m_pPreferences->setInt("audio tech", m_settings.technology);
    m_pPreferences->setInt("audio device in", m_settings.inputDevice);
    m_pPreferences->setInt("audio device out", m_settings.outputDevice);
    m_pPreferences->setInt("audio samplerate", m_settings.sampleRate);
    m_pPreferences->setInt("audio buffer multiplier", m_settings.bufferMultiplier);
    // After the dialog, so that names and indices describe the same choice.
    storeDeviceNames();
    // Shown once: a later opening from the menu should not repeat that the devices changed.
    m_message.clear();
    // If a direction is still -1 this opens nothing and returns false, and the program stays
    // silent until devices are picked.
    startAudio();
}
