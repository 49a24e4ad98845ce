#include "CorvaneVst/qvxVSTWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "CorvaneTrion/engine/CreateDestroy.h"
#include "CorvaneVst/MyDllApp.h"
#include "CorvaneVst/wxVstEditor.h"
#include "platform/qvxThread.h"
#include "platform/vst2/qvxVstPrivateChannel.h"
#include "engine/core/qvxAutomation.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/message/qvxLog.h"

namespace {

// The sizes hosts give a MIDI event: the event after its type and size
// fields, as the interface defines it, or the whole event (32), as many
// hosts send it. Only the MIDI bytes are read, at the same place in both.
constexpr int32_t MIDI_EVENT_BYTE_SIZE = 24;
constexpr int32_t MIDI_EVENT_WHOLE_SIZE = 32;

// A shell's offset: cut toward zero; NaN is 0, values beyond 32 bits are
// held at the ends (converting them would be undefined).
int32_t offsetFromFloat(float v)
{
    if (std::isnan(v))
        return 0;
    const double d = std::trunc(double(v));
    if (d <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (d >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(d);
}

}  // namespace

qvxVSTWrapper::qvxVSTWrapper(qvxVst2HostCallback host)
    : qvxVst2Effect(host, PROGRAMS, 0), m_iAudioThread(QVX_NO_THREAD)
{
    createOurNativePlug(this);
    QVX_LOG(QVX_LOG_STATUS, "GUI offset x: %d", getGuiOffsetX());
    QVX_LOG(QVX_LOG_STATUS, "GUI offset y: %d", getGuiOffsetY());
    setUniqueID(UNIQUE_ID);
    Xi_miscNativeAccess* engine = getCurrentEngine();
    setNumInputs(engine->getChannelCount());
    setNumOutputs(engine->getChannelCount());
    setFlag(effFlagsCanReplacing, true);
    setFlag(effFlagsProgramChunks, true);
    setNumParams(engine->getAutomatableCount());
    m_iRecordedCount = std::max<int32_t>(engine->getAutomatableCount(), 0);
    m_pRecorded = std::make_unique<std::atomic<uint64_t>[]>(size_t(m_iRecordedCount));
    for (int32_t i = 0; i < m_iRecordedCount; ++i)
        m_pRecorded[size_t(i)].store(0);
    // Room for every answer kept, so that a save never fails on the list.
    m_chunkAnswers.reserve(CHUNK_ANSWERS);
    wantEvents();
    engine->setChannels(engine->getChannelCount());
    onEngine([this](auto& e) { setInitialDelay(e.getLatencySamples()); });
    // Made on any thread (it touches no window until opened); its requests
    // are taken on wx's thread only.
    if (dllGuiAvailable()) {
        m_pEditor = std::make_unique<wxVstEditor>(this, engine);
        setFlag(effFlagsHasEditor, true);
    } else {
        // Said now: hosts that show their own controls never ask for one.
        QVX_LOG(QVX_LOG_STATUS,
                "This effect offers no editor: %s. A host shows its own controls for the %d parameters and the "
                "%d programs",
                dllNoGuiReason(), getAeffect()->numParams, PROGRAMS);
    }
}

qvxVSTWrapper::~qvxVSTWrapper()
{
    QVX_LOG(QVX_LOG_STATUS, "qvxVSTWrapper dtor");
    if (m_pEditor && m_pEditor->isOpen() && !onDllWxThread()) {
        // Its windows can only go on wx's thread: they stay, the rest goes.
        QVX_LOG(QVX_LOG_BUG, "The effect was closed off wx's thread with its editor open; the editor is left");
        (void)m_pEditor.release();
    }
    m_pEditor.reset();
    // A program load under way finishes before the engines go: it tells the
    // host, whose answer (reading the program's name on that thread) must
    // still find the engine. Once closing, the host is told nothing more.
    m_bOpened.store(false);
    if (FloatEngine* engine = getFloatEngine(0))
        engine->stopProgramWorker();
    if (DoubleEngine* engine = getDoubleEngine(0))
        engine->stopProgramWorker();
    destroyOurNativePlug(this);
}

template <typename F>
void qvxVSTWrapper::onEngine(F&& f)
{
    Xi_miscNativeAccess* current = getCurrentEngine();
    if (auto* engine = dynamic_cast<FloatEngine*>(current))
        f(*engine);
    else if (auto* engine = dynamic_cast<DoubleEngine*>(current))
        f(*engine);
}

// ---------------------------------------------------------------- stream and rate

void qvxVSTWrapper::open()
{
    QVX_SCOPE("qvxVSTWrapper::open");
    updateSampleRate();
    m_bOpened.store(true);
}

void qvxVSTWrapper::suspend()
{
    // Values the last blocks' thread left are set now; the next thread to
    // run blocks is the audio thread from then on.
    m_iAudioThread.store(QVX_NO_THREAD);
    applyRecordedParameters(true);
    m_bResumed.store(false);
    getCurrentEngine()->OnStopStream();
}

void qvxVSTWrapper::resume()
{
    // Hosts repeat a resume while resumed: it asks for nothing new, and
    // preparing the rack afresh would cut its echoes and cost the time of
    // a whole preparation each time.
    if (m_bResumed.exchange(true))
        return;
    getCurrentEngine()->OnStartStream();
}

void qvxVSTWrapper::setBlockSize(int32_t frames)
{
    qvxVst2Effect::setBlockSize(frames);
    // Room for the host's longest block before it sends one: a longer one
    // runs in pieces of this length, so no block allocates.
    if (FloatEngine* engine = getFloatEngine(0))
        engine->reserveHostBlock(frames);
    if (DoubleEngine* engine = getDoubleEngine(0))
        engine->reserveHostBlock(frames);
}

void qvxVSTWrapper::setSampleRate(float rate)
{
    qvxVst2Effect::setSampleRate(rate);
    getCurrentEngine()->setExternalSampleRate(rate);
}

void qvxVSTWrapper::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    m_iAudioThread.store(qvxCurrentThreadId(), std::memory_order_relaxed);
    if (m_bAnyRecorded.load(std::memory_order_acquire))
        applyRecordedParameters(false);
    getCurrentEngine()->processHostBlock(inputs, outputs, frames);
}

// ---------------------------------------------------------------- parameters

bool qvxVSTWrapper::onAudioThread() const
{
    return qvxCurrentThreadId() == m_iAudioThread.load(std::memory_order_relaxed);
}

void qvxVSTWrapper::applyRecordedParameters(bool wait)
{
    Xi_miscNativeAccess* engine = getCurrentEngine();
    // The audio thread takes the lock only when it is free: a holder that
    // skips (a program load) would keep it waiting, and the values keep.
    // Held across the offers so that the engine's own short holds inside
    // never wait either.
    std::optional<qvxEngineLock> lock;
    if (wait)
        lock.emplace(engine);
    else if (lock.emplace(engine, std::try_to_lock); !lock->owns())
        return;
    m_bAnyRecorded.store(false, std::memory_order_relaxed);
    for (int32_t i = 0; i < m_iRecordedCount; ++i) {
        const uint64_t recorded = m_pRecorded[size_t(i)].exchange(0, std::memory_order_acq_rel);
        if (recorded & RECORDED) {
            const uint32_t bits = uint32_t(recorded);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            engine->setHostAutomation(i, value);
        }
    }
}

void qvxVSTWrapper::setParameter(int32_t index, float value)
{
    const bool known = index >= 0 && index < m_iRecordedCount;
    if (onAudioThread()) {
        // Not a number and infinity are refused, and any other value is held
        // within 0..1, as the engine takes them.
        if (!known || !qvxTakeHostValue(value))
            return;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        m_pRecorded[size_t(index)].store(RECORDED | bits, std::memory_order_release);
        m_bAnyRecorded.store(true, std::memory_order_release);
        return;
    }
    QVX_LOG(QVX_LOG_TEXTDUMP, "setParameter: %d = %f", index, double(value));
    // This value is newer than one the audio thread recorded.
    if (known)
        m_pRecorded[size_t(index)].store(0, std::memory_order_release);
    getCurrentEngine()->setHostAutomation(index, value);
}

float qvxVSTWrapper::getParameter(int32_t index)
{
    if (index >= 0 && index < m_iRecordedCount && qvxIsAutomationAllowed()) {
        const uint64_t recorded = m_pRecorded[size_t(index)].load(std::memory_order_acquire);
        if (recorded & RECORDED) {
            const uint32_t bits = uint32_t(recorded);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
    }
    QVX_LOG(QVX_LOG_TEXTDUMP, "getParameter: %d", index);
    return getCurrentEngine()->getHostAutomationFloat_0_1_Now(index);
}

std::string qvxVSTWrapper::getParameterName(int32_t index)
{
    const AutomatableParameter* p = getCurrentEngine()->getAutomatableRecord(index);
    if (!p)
        return std::string();
    const char* name = p->shortName ? p->shortName : p->name;
    return name ? name : "";
}

// ---------------------------------------------------------------- programs and chunks

int32_t qvxVSTWrapper::getProgram() { return getCurrentEngine()->getCurrentProgram(); }

void qvxVSTWrapper::setProgram(int32_t program)
{
    QVX_SCOPE("qvxVSTWrapper::setProgram");
    Xi_miscNativeAccess* engine = getCurrentEngine();
    if (program == engine->getCurrentProgram()) {
        QVX_LOG(QVX_LOG_WARNING, "setProgram equals getProgram. Canceling setProgram(int)");
        return;
    }
    if (engine->testPresetTimerTooClose(QVX_PROGRAM_CHANGE_GUARD_MS)) {
        // The host shows the program as selected: it is loaded when the
        // guard ends, and getProgram answers it meanwhile.
        QVX_LOG(QVX_LOG_WARNING, "Preset timer too close. setProgram(int) waits for the guard's end");
        onEngine([program](auto& e) { e.requestProgram(program); });
        return;
    }
    QVX_LOG(QVX_LOG_STATUS, "Preset timer acceptable.");
    // The last choice wins over a request not yet loaded.
    onEngine([](auto& e) {
        e.cancelProgramRequest();
        e.cancelPresetRequest();
    });
    // Not under the engine lock: the load builds the new rack while the old
    // one plays, and takes the lock only for its swap; loads of the worker
    // and of the host follow one another inside the engine.
    engine->loadProgram(program);
}

void qvxVSTWrapper::setProgramName(const char* name)
{
    QVX_SCOPE("qvxVSTWrapper::setProgramName");
    getCurrentEngine()->setProgramName(name);
}

void qvxVSTWrapper::getProgramName(char* buffer, int32_t size) { getCurrentEngine()->getProgramName(buffer, size); }

std::string qvxVSTWrapper::getProgramNameIndexed(int32_t, int32_t index)
{
    // A string of this call's own: host threads ask for names side by side.
    std::string name;
    onEngine([&](auto& e) { name = e.getPresetNameIndexedString(index); });
    return name;
}

int32_t qvxVSTWrapper::getChunk(void** data, bool isPreset)
{
    QVX_SCOPE("qvxVSTWrapper::getChunk");
    int32_t size = 0;
    QVX_LOG(QVX_LOG_STATUS, "getChunk - is Preset? %s", isPreset ? "Yes" : "No");
    // The engine keeps no bank chunks: hosts always get the program.
    QVX_LOG(QVX_LOG_STATUS, "Forcing interpretation to be preset");
    uint8_t* bytes = nullptr;
    bool done = false;
    // A chunk set and not yet in the rack is the program the host set.
    std::vector<uint8_t> requested;
    bool pending = false;
    onEngine([&](auto& e) { pending = e.getRequestedPreset(requested); });
    if (pending && !requested.empty() && requested.size() <= size_t(INT32_MAX)) {
        bytes = new (std::nothrow) uint8_t[requested.size()];
        if (bytes) {
            std::memcpy(bytes, requested.data(), requested.size());
            size = int32_t(requested.size());
            done = true;
        }
    } else {
        done = getCurrentEngine()->getPreset(&bytes, &size);
    }
    std::unique_ptr<uint8_t[]> answer(bytes);
    if (!bytes)
        size = 0;
    QVX_LOG(QVX_LOG_STATUS, "getChunk: %s, %d bytes", done ? "Ok" : "Error", size);
    // This thread's previous answer (or the oldest of a thread long silent)
    // goes once the list no longer holds it, after the lock.
    std::unique_ptr<uint8_t[]> previous;
    {
        std::lock_guard<std::mutex> hold(m_chunkLock);
        const uint32_t thread = qvxCurrentThreadId();
        auto mine = std::find_if(m_chunkAnswers.begin(), m_chunkAnswers.end(),
                                 [thread](const ChunkAnswer& a) { return a.thread == thread; });
        if (mine == m_chunkAnswers.end() && m_chunkAnswers.size() >= CHUNK_ANSWERS)
            mine = m_chunkAnswers.begin();
        if (mine != m_chunkAnswers.end()) {
            previous = std::move(mine->bytes);
            m_chunkAnswers.erase(mine);
        }
        m_chunkAnswers.push_back(ChunkAnswer{thread, std::move(answer)});
    }
    *data = bytes;
    return size;
}

int32_t qvxVSTWrapper::setChunk(void* data, int32_t size, bool isPreset)
{
    QVX_SCOPE("qvxVSTWrapper::setChunk");
    QVX_LOG(QVX_LOG_STATUS, "setChunk - is Preset? %s. %d bytes", isPreset ? "Yes" : "No", size);
    QVX_LOG(QVX_LOG_STATUS, "Forcing interpretation to be preset");
    Xi_miscNativeAccess* engine = getCurrentEngine();
    onEngine([](auto& e) { e.cancelProgramRequest(); });
    // While blocks come on another thread the load goes to the engine's
    // worker and the call returns at once: a host may hold its own lock
    // through it and send no block meanwhile, and the old rack is to play on
    // until the swap's fades. Otherwise (no stream, or the blocks' own
    // thread) it loads here.
    const uint32_t audio = m_iAudioThread.load(std::memory_order_relaxed);
    bool handed = false;
    if (audio != QVX_NO_THREAD && audio != qvxCurrentThreadId())
        onEngine([&](auto& e) { handed = e.requestPreset(static_cast<const uint8_t*>(data), size); });
    bool done = handed;
    if (!handed) {
        onEngine([](auto& e) { e.cancelPresetRequest(); });
        done = engine->setPreset(static_cast<const uint8_t*>(data), size, false);
    }
    QVX_LOG(QVX_LOG_STATUS, "Starting timer for setChunk / setProgram");
    engine->resetPresetTimer();
    QVX_LOG(QVX_LOG_STATUS, "setChunk: %s", handed ? "handed to the program worker" : done ? "Ok" : "Error");
    return 0;
}

// ---------------------------------------------------------------- MIDI

int32_t qvxVSTWrapper::processEvents(const VstEvents* events)
{
    if (!events || events->numEvents <= 0)
        return 1;
    Xi_miscNativeAccess* engine = getCurrentEngine();
    VstEvent* const* list = qvxVst2EventPointers(events);
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = list[i];
        if (!e || e->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
        // Once per effect: a host sends every event with the same size.
        if (midi->byteSize != MIDI_EVENT_BYTE_SIZE && !m_bByteSizeLogged.exchange(true)) {
            if (midi->byteSize == MIDI_EVENT_WHOLE_SIZE)
                QVX_LOG(QVX_LOG_VERBOSE, "MIDI events give their whole size as byte size: %d", midi->byteSize);
            else
                QVX_LOG(QVX_LOG_WARNING, "MIDI events of an unusual byte size: %d (%d or %d expected)",
                        midi->byteSize, MIDI_EVENT_BYTE_SIZE, MIDI_EVENT_WHOLE_SIZE);
        }
        engine->onMidiMessage(midi->midiData[0], midi->midiData[1], midi->midiData[2]);
    }
    return 1;
}

// ---------------------------------------------------------------- names

std::string qvxVSTWrapper::getEffectName()
{
    QVX_SCOPE("qvxVSTWrapper::getEffectName");
    return getCurrentEngine()->getProductName();
}

std::string qvxVSTWrapper::getVendorString()
{
    QVX_SCOPE("qvxVSTWrapper::getVendorString");
    return getCurrentEngine()->getVendorName();
}

std::string qvxVSTWrapper::getProductString()
{
    QVX_SCOPE("qvxVSTWrapper::getProductString");
    Xi_miscNativeAccess* engine = getCurrentEngine();
    return engine->getVendorName() + " " + engine->getProductName();
}

int32_t qvxVSTWrapper::canDo(const char* text)
{
    QVX_LOG(QVX_LOG_VERBOSE, "Can we do: \"%s\" ?", text);
    // MIDI is asked for at construction; a host that asks here and hears no
    // gives the effect no MIDI input.
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0)
        return 1;
    return 0;
}

void qvxVSTWrapper::refused(int32_t opcode, const char* why)
{
    QVX_LOG(QVX_LOG_WARNING, "Host request %d refused: %s", opcode, why);
}

// ---------------------------------------------------------------- private channel

intptr_t qvxVSTWrapper::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    if (index != QVX_VST_PRIVATE_CODE)
        return 0;
    const char* text = ptr ? static_cast<const char*>(ptr) : "";
    switch (value) {
    case QVX_VST_PRIVATE_GUI_OFFSET_X:
        QVX_LOG(QVX_LOG_STATUS, "vendorSpecific: set gui offset x");
        m_iGuiOffsetX.store(offsetFromFloat(opt));
        QVX_LOG(QVX_LOG_STATUS, "GUI offset x: %d", getGuiOffsetX());
        break;
    case QVX_VST_PRIVATE_GUI_OFFSET_Y:
        QVX_LOG(QVX_LOG_STATUS, "vendorSpecific: set gui offset y");
        m_iGuiOffsetY.store(offsetFromFloat(opt));
        QVX_LOG(QVX_LOG_STATUS, "GUI offset y: %d", getGuiOffsetY());
        break;
    case QVX_VST_PRIVATE_LOG_TEXT:
        QVX_LOG(QVX_LOG_TEXTDUMP, "Log from above: %s", text);
        break;
    case QVX_VST_PRIVATE_GUI_OVERRIDES:
        m_guiOverrides = text;
        QVX_LOG(QVX_LOG_TEXTDUMP, "Requesting the use of GUI overrides: %s", text);
        break;
    case QVX_VST_PRIVATE_UNDER_RTAS:
        QVX_LOG(QVX_LOG_TEXTDUMP,
                "It is indicated that this VST is wrapped under the RTAS wrapper, hence we are RTAS");
        deleteModuleFromStock("vsthost");
        qvxSetAutomationAllowed(false);
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- host hooks

void qvxVSTWrapper::reportAutomated(int32_t index, float normalised)
{
    setParameterAutomated(index, normalised);
    QVX_LOG(QVX_LOG_TEXTDUMP, "setParameterAutomated: %d = %f", index, double(normalised));
}

void qvxVSTWrapper::reportLatency(int32_t samples)
{
    {
        // Edits on several threads end by telling it.
        std::lock_guard<std::mutex> hold(m_latencyLock);
        setInitialDelay(samples);
    }
    QVX_LOG(QVX_LOG_STATUS, "Latency is now %d samples", samples);
    if (m_bOpened.load())
        callHost(audioMasterIOChanged);
}

void qvxVSTWrapper::parametersChangedAsAWhole()
{
    if (onAudioThread()) {
        m_bDisplayUpdatePending.store(true);
        return;
    }
    m_bDisplayUpdatePending.store(false);
    // Before the host opened the effect it reads everything anyway.
    if (!m_bOpened.load())
        return;
    QVX_LOG(QVX_LOG_STATUS, "Parameters changed as a whole: the host is asked to read them again");
    callHost(audioMasterUpdateDisplay);
}

void qvxVSTWrapper::setParameterAutomatedBool(int32_t index, bool value) { reportAutomated(index, value ? 1.0f : 0.0f); }

void qvxVSTWrapper::setParameterAutomatedInt(int32_t index, int32_t value, int32_t minimum, int32_t maximum)
{
    reportAutomated(index, qvxHostNormalisedInt(value, minimum, maximum));
}

void qvxVSTWrapper::setParameterAutomatedFloat(int32_t index, float value, float minimum, float maximum)
{
    reportAutomated(index, qvxHostNormalisedFloat(value, minimum, maximum));
}

// ---------------------------------------------------------------- editor

wxVstEditor* qvxVSTWrapper::editorOnWxThread(const char* request)
{
    if (!m_pEditor) {
        // Hosts that ask although no editor is offered (or whose user
        // wonders where it is) find why in the log, once.
        if (!m_bNoEditorLogged.exchange(true))
            QVX_LOG(QVX_LOG_WARNING,
                    "The host asked for an editor (%s); this process offers none: %s. The host's own controls "
                    "show the %d parameters and the %d programs",
                    request, dllNoGuiReason(), getAeffect()->numParams, PROGRAMS);
        return nullptr;
    }
    if (!onDllWxThread()) {
        QVX_LOG(QVX_LOG_BUG, "%s was called off wx's thread; refused", request);
        return nullptr;
    }
    return m_pEditor.get();
}

bool qvxVSTWrapper::editGetRect(ERect** rect)
{
    wxVstEditor* editor = editorOnWxThread("effEditGetRect");
    return editor && editor->getRect(rect);
}

bool qvxVSTWrapper::editOpen(void* window)
{
    wxVstEditor* editor = editorOnWxThread("effEditOpen");
    return editor && editor->open(window);
}

void qvxVSTWrapper::editClose()
{
    if (wxVstEditor* editor = editorOnWxThread("effEditClose"))
        editor->close();
}

void qvxVSTWrapper::editIdle()
{
    if (m_bDisplayUpdatePending.load() && !onAudioThread())
        parametersChangedAsAWhole();
    if (!m_pEditor)
        return;
    if (onDllWxThread())
        m_pEditor->idle();
    else if (!m_bIdleRefusalLogged.exchange(true))   // idle comes often: one line
        QVX_LOG(QVX_LOG_BUG, "effEditIdle was called off wx's thread; refused (logged once)");
}
