/*
 * Loads a VST 2 plug-in from a shared library, runs it in place on the caller's buffers and
 * answers its callbacks. loadPlugin opens the library, checks the effect its entry makes and
 * resets the stream state; the first processReplacing then sets rate and block size and switches
 * the plug-in on. MIDI crosses from other threads to the audio thread through a ring that is
 * drained before each block. Unloading goes in reverse: editor, suspend, close, library. Plug-in
 * files are examined in a separate process, so that a crash there leaves this one running.
 */
#include "engine/vsthost/qvxVSThost.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/qvxDynamicLibrary.h"
#include "platform/qvxModuleFile.h"
#include "base/core/qvxSampleUtil.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "engine/vsthost/qvxVSThostGuiSeam.h"
#include "engine/vsthost/qvxVstPluginList.h"

extern char** environ;

namespace {

const char* const kCapabilities[] = {"sendVstEvents", "sendVstMidiEvents", "sendVstMidiEventFlagIsRealtime",
                                     "supplyIdle", "sizeWindow"};

// A missing effect or dispatcher answers 0, the same as a plug-in that does not handle the opcode,
// so callers need no check of their own.
intptr_t dispatch(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f)
{
    return e && e->dispatcher ? e->dispatcher(e, opcode, index, value, ptr, opt) : 0;
}

// A text the plug-in wrote into a zeroed buffer, up to its first zero.
std::string textOf(const char* buffer, size_t size)
{
    return std::string(buffer, strnlen(buffer, size));
}

bool guiThreadWithGui()
{
    qvxVSThostGuiMaker* gui = qvxVSThostGui();
    return gui && gui->isGuiThread();
}

}  // namespace

qvxVSThost::qvxVSThost()
{
    // Relaxed stores are enough, as no other thread can know the object yet.
    for (auto& m : m_midiRing)
        m.store(0, std::memory_order_relaxed);
}

qvxVSThost::~qvxVSThost()
{
    unloadPlugin();
}

// Takes both kinds of slash and drops only the last extension: "/a/b/My.Synth.so" gives
// "My.Synth". A name whose only dot comes first, such as ".so", is kept whole.
std::string qvxVSThost::baseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// The caller owns the library and gives it back through closeModule. Null stands for an empty path
// as well as for a failed open; loadPlugin opens its library itself because it needs the error
// text.
qvxDynamicLibrary* qvxVSThost::openModule(const std::string& path)
{
    auto* library = new qvxDynamicLibrary();
    if (path.empty() || !library->open(path)) {
        delete library;
        return nullptr;
    }
    return library;
}

qvxVst2MainEntry qvxVSThost::getMainEntry(qvxDynamicLibrary* module)
{
    if (!module)
        return nullptr;
    // "VSTPluginMain" is the usual name of the entry; older plug-ins export it as "main".
    void* entry = module->symbol("VSTPluginMain");
    if (!entry)
        entry = module->symbol("main");
    return reinterpret_cast<qvxVst2MainEntry>(entry);
}

void qvxVSThost::closeModule(qvxDynamicLibrary* module)
{
    delete module;
}

bool qvxVSThost::loadPlugin(const std::string& path)
{
    QVX_SCOPE("qvxVSThost::loadPlugin");
    // The plug-in before goes first, even if the new path turns out to be unusable. unloadPlugin
    // leaves m_sLoadError alone, which is why the failure branches below may set the text before
    // they call it.
    unloadPlugin();
    m_sLoadError.clear();
    if (path.empty()) {
        m_sLoadError = "no library is known for it";
        return false;
    }
    if (access(path.c_str(), F_OK) != 0) {
        m_sLoadError = std::string("the library is not there (") + std::strerror(errno) + ")";
        return false;
    }
    m_hModule = new qvxDynamicLibrary();
    if (!m_hModule->open(path)) {
        m_sLoadError = "the library does not load: " + m_hModule->error();
        closeModule(m_hModule);
        m_hModule = nullptr;
        return false;
    }
    m_pMainEntry = getMainEntry(m_hModule);
    // The entry may already call HostCallback, before there is an effect to pass; the callback
    // therefore accepts a null effect.
    AEffect* effect = m_pMainEntry ? m_pMainEntry(&HostCallback) : nullptr;
    if (!effect || effect->magic != kVstMagic) {
        m_sLoadError = m_pMainEntry ? "its entry made no VST 2 plug-in" : "it has no VST 2 entry";
        // m_pEffect is still null here, so this closes the library without sending anything to the
        // rejected effect.
        unloadPlugin();
        return false;
    }
    if (effect->uniqueID == kOwnPluginId) {
        // Its toolkit and classes would meet ours in this process.
        m_sLoadError = "it is this program's own plug-in, which cannot run inside its rack";
        // Set only so that unloadPlugin sends effClose before the library goes.
        m_pEffect = effect;
        unloadPlugin();
        return false;
    }
    m_pEffect = effect;
    dispatch(m_pEffect, effOpen);
    askName(path);
    // A block size of 0 matches no real block, so the first processReplacing always takes its
    // configuration branch.
    m_iBlockSize = 0;
    m_iChannels = 0;
    m_bResumed = false;
    m_pEditor = nullptr;
    m_dSamplePosition = 0.0;
    m_fSampleRate = 0.0f;
    emptyMidiQueue();
    m_bMonoMode = false;
    m_bCanDoMono = (m_pEffect->flags & effFlagsCanMono) != 0;
    QVX_LOG(QVX_LOG_VERBOSE, "%s can do mono = %s", m_sName.c_str(), m_bCanDoMono ? "Yes" : "No");
    char canDo[] = "receiveVstMidiEvent";
    // Only a clear yes counts: the interface also allows 0 for "don't know" and -1 for "no", and
    // both keep MIDI away from the plug-in.
    m_bAcceptsMidi = dispatch(m_pEffect, effCanDo, 0, 0, canDo) == 1;
    QVX_LOG(QVX_LOG_VERBOSE, "%s accepts midi = %s", m_sName.c_str(), m_bAcceptsMidi ? "Yes" : "No");
    // Room for the blocks hosts commonly use, so the first block on the
    // audio thread finds its buffers made.
    const size_t entries = size_t(std::max({m_pEffect->numInputs, m_pEffect->numOutputs, int32_t(2)}));
    // processReplacing sizes these with assign, which stays within the reserved room for blocks of
    // up to kReservedFrames frames. Two entries are the least, as the channel table holds at least
    // two.
    m_channelTable.reserve(entries);
    m_spare.reserve(entries * kReservedFrames);
    m_monoBuffer.reserve(kReservedFrames);
    // HostCallback is static and gets no pointer to its host, so it finds this object through the
    // effect's field.
    m_pEffect->resvd1 = reinterpret_cast<intptr_t>(this);
    return true;
}

// Finds the library by id in the plug-in list and loads it from there. On failure m_sLoadError
// holds the reason, except for id 0, which returns before the text is touched. The early refusals
// keep a plug-in loaded before; once a list has been searched, it is unloaded whether or not the
// new one loads. tell decides whether the player gets a message.
bool qvxVSThost::loadPlugin(uint32_t id, const std::string& name, qvxWindowHandle parent, bool tell)
{
    QVX_SCOPE("qvxVSThost::loadPlugin");
    if (id == 0) {
        QVX_LOG(QVX_LOG_VERBOSE, "iID == 0");
        return false;
    }
    m_sLoadError.clear();
    // Refused by the id alone, before the list is read or a library opened. The cast is needed
    // because the plug-in's own id is signed.
    if (int32_t(id) == kOwnPluginId) {
        m_sLoadError = "it is this program's own plug-in, which cannot run inside its rack";
        if (tell)
            qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_INFORMATION, "The VST plug-in %s is not loaded: %s.", name.c_str(),
                       m_sLoadError.c_str());
        return false;
    }
    // Dialogs belong to the GUI thread, and the manager to a caller that
    // may wait for the player (no engine lock held); anywhere else this is
    // the path without a parent window.
    qvxVSThostGuiMaker* gui = qvxVSThostGui();
    // A parent that survives this test also proves that gui is not null, which the runManager call
    // below relies on.
    if (!guiThreadWithGui() || !qvxMessageMayWait())
        parent = nullptr;
    qvxVstPluginList list;
    list.loadPluginList(parent != nullptr);
    if (list.m_plugins.empty()) {
        m_sLoadError = "the plug-in list is empty";
        if (tell)
            qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_INFORMATION,
                       "The VST plug-in %s could not be found on this system.\nPlease use the scan function to "
                       "find the plug-in.",
                       name.c_str());
        if (!parent) {
            QVX_LOG(QVX_LOG_WARNING, "No GUI opened, so the scan functionality will not be called. Sorry...");
            return false;
        }
        gui->runManager(parent, m_pbAutoScan);
        // The manager may have changed the stored list, so it is read again before the id is
        // looked up.
        list.loadPluginList(false);
    }
    const std::string path = list.getPathForId(id);
    if (path.empty()) {
        // Unloaded here because loadPlugin(path), which would otherwise do it, is not reached.
        unloadPlugin();
        m_sLoadError = "no library in the plug-in list has its id";
        if (tell)
            qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_INFORMATION,
                       "Could not find VST plug-in %s\nEither it is not installed, or the correct search path is "
                       "not specified.",
                       name.c_str());
        return false;
    }
    if (loadPlugin(path))
        return true;
    // One message with all a player needs to bring it back.
    QVX_LOG(QVX_LOG_WARNING, "The VST plug-in %s (%s) is not loaded: %s", name.c_str(), path.c_str(),
            m_sLoadError.c_str());
    if (tell)
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_EXCLAMATION,
                   "The VST plug-in %s could not be loaded from\n%s:\n%s.\n\nIts slot passes the sound through "
                   "unchanged and keeps the plug-in's settings for when it is back.",
                   name.c_str(), path.c_str(), m_sLoadError.c_str());
    return false;
}

// Can be called at any time no block is running, also with nothing loaded or after a load that
// failed halfway. The editor and the effect run code from the library, so both must be finished
// before closeModule; the pointers are cleared last.
void qvxVSThost::unloadPlugin()
{
    QVX_SCOPE("qvxVSThost::unloadPlugin");
    closeGUI();
    if (m_pEffect) {
        suspend();
        dispatch(m_pEffect, effClose);
    }
    closeModule(m_hModule);
    m_hModule = nullptr;
    m_pMainEntry = nullptr;
    m_pEffect = nullptr;
    m_bResumed = false;
    m_pEditor = nullptr;
    m_sName.clear();
    emptyMidiQueue();
    // Assigning an empty vector gives the memory back, where clear() would keep the capacity.
    m_monoBuffer = std::vector<float>();
    m_spare = std::vector<float>();
    m_channelTable = std::vector<float*>();
}

// Returns the chosen path even when loading it fails; m_sLoadError then tells why. The result is
// empty off the GUI thread, without a GUI or when nothing was chosen.
std::string qvxVSThost::managePlugins(qvxWindowHandle parent, bool load)
{
    QVX_SCOPE("qvxVSThost::managePlugins");
    qvxVSThostGuiMaker* gui = qvxVSThostGui();
    if (!gui || !gui->isGuiThread())
        return std::string();
    const std::string path = gui->runManager(parent, m_pbAutoScan);
    if (load && !path.empty())
        loadPlugin(path);
    return path;
}

// The product name wins over the effect name, and the file name is the last resort, so a plug-in
// that reports neither still has a name. The buffers are far larger than the interface's own
// string limits, for plug-ins that write past those.
void qvxVSThost::askName(const std::string& path)
{
    m_sName.clear();
    char effectName[256] = {};
    char product[256] = {};
    dispatch(m_pEffect, effGetEffectName, 0, 0, effectName);
    dispatch(m_pEffect, effGetProductString, 0, 0, product);
    m_sName = textOf(product, sizeof product);
    if (m_sName.empty())
        m_sName = textOf(effectName, sizeof effectName);
    if (m_sName.empty())
        m_sName = baseName(path);
}

// suspend and resume are a pair guarded by m_bResumed, so the plug-in sees strictly alternating
// off and on calls however often either is asked for.
void qvxVSThost::suspend()
{
    if (m_pEffect && m_bResumed) {
        dispatch(m_pEffect, effMainsChanged, 0, 0);
        m_bResumed = false;
    }
}

void qvxVSThost::resume()
{
    if (m_pEffect && !m_bResumed) {
        dispatch(m_pEffect, effMainsChanged, 0, 1);
        m_bResumed = true;
    }
}

// Runs one block in place on at most two channels. Any change of block length, channel count or
// rate sets the plug-in up anew first. Without a plug-in, or with an empty block, the buffers stay
// as they are.
void qvxVSThost::processReplacing(float** buffers, int32_t frames, int32_t channels, float sampleRate)
{
    if (!m_pEffect || frames <= 0 || channels < 1)
        return;
    channels = std::min(channels, int32_t(2));
    if (frames != m_iBlockSize || channels != m_iChannels || sampleRate != m_fSampleRate) {
        // On the audio thread, which writes no log.
        suspend();
        // Plug-ins expect rate and block size to change only while switched off, hence the suspend
        // before and the resume after.
        dispatch(m_pEffect, effSetSampleRate, 0, 0, nullptr, sampleRate);
        dispatch(m_pEffect, effSetBlockSize, 0, frames);
        m_iBlockSize = frames;
        m_iChannels = channels;
        m_fSampleRate = sampleRate;
        // Plug-ins read and write every channel they declare: those beyond
        // the block's get silent buffers of their own.
        const int32_t entries = std::max({m_pEffect->numInputs, m_pEffect->numOutputs, int32_t(2)});
        // A plug-in with 4 inputs and 2 outputs at 64 frames gets 4 table entries and 256 spare
        // samples; channel 2 starts at sample 128. The fields of the spare block go by channel
        // index, so those of channels given by the caller are simply not used.
        m_channelTable.assign(size_t(entries), nullptr);
        m_spare.assign(size_t(entries) * size_t(frames), 0.0f);
        m_monoBuffer.assign(size_t(frames), 0.0f);
        // A mono block for a plug-in that does not have exactly one input is fed to both sides; a
        // single-input one needs no second copy.
        m_bMonoMode = channels == 1 && m_pEffect->numInputs != 1;
        resume();
    }
    // Events have to reach the plug-in before the block they belong to, and after resume, since a
    // plug-in that is switched off may drop them.
    processMidiEventQueue();
    const size_t n = m_channelTable.size();
    for (size_t k = 0; k < n; ++k) {
        if (k < size_t(channels)) {
            m_channelTable[k] = buffers[k];
        } else if (k == 1 && m_bMonoMode) {
            // The copy is made afresh for each block, as the plug-in wrote its second output over
            // it in the last one. That output is dropped: the mono result is what lands in
            // buffers[0].
            std::memcpy(m_monoBuffer.data(), buffers[0], size_t(frames) * sizeof(float));
            m_channelTable[k] = m_monoBuffer.data();
        } else {
            float* spare = m_spare.data() + k * size_t(frames);
            // Input and output share these buffers, so what the plug-in wrote last time would come
            // back as input if they were not cleared.
            std::memset(spare, 0, size_t(frames) * sizeof(float));
            m_channelTable[k] = spare;
        }
    }
    // The same table serves as input and output, which makes the call work in place.
    if (m_pEffect->processReplacing)
        m_pEffect->processReplacing(m_pEffect, m_channelTable.data(), m_channelTable.data(), frames);
    // Advanced after the call, so a time query made during the block gets the position of its
    // first sample.
    m_dSamplePosition += double(frames);
}

// The mutex only keeps several senders apart; the audio thread never takes it. With a full ring
// the new message is dropped and the queued ones stay, logged once until the queue is next
// emptied.
void qvxVSThost::queueMidiEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (!m_pEffect || !m_bAcceptsMidi)
        return;
    std::lock_guard<std::mutex> lock(m_csMidiQueue);
    const uint32_t head = m_iMidiHead.load(std::memory_order_relaxed);
    // Head and tail count on without being reduced, and their unsigned difference is the fill
    // level even across the wrap: head 3 and tail 4294967295 give 4.
    if (head - m_iMidiTail.load(std::memory_order_acquire) >= kMidiQueueSize) {
        if (!m_bMidiOverflowLogged.exchange(true))
            QVX_LOG(QVX_LOG_WARNING, "MIDI queue of the VST host full: messages dropped");
        return;
    }
    // One word holds the whole message, status lowest: 0x90, 0x3C, 0x64 becomes 0x643C90. The
    // release store of the head below makes it visible to the reader.
    m_midiRing[head % kMidiQueueSize].store(uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16,
                                            std::memory_order_relaxed);
    m_iMidiHead.store(head + 1, std::memory_order_release);
}

void qvxVSThost::processMidiEventQueue()
{
    if (!m_pEffect)
        return;
    const uint32_t head = m_iMidiHead.load(std::memory_order_acquire);
    uint32_t tail = m_iMidiTail.load(std::memory_order_relaxed);
    // The head is read once, so messages arriving during the loop wait for the next block.
    for (; tail != head; ++tail) {
        const uint32_t m = m_midiRing[tail % kMidiQueueSize].load(std::memory_order_relaxed);
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = 24;
        event.flags = kVstMidiEventIsRealtime;
        event.midiData[0] = uint8_t(m);
        event.midiData[1] = uint8_t(m >> 8);
        event.midiData[2] = uint8_t(m >> 16);
        // VstEvents has room for two pointers, so each message goes out in a list of its own. Both
        // structures live on the stack, which suffices because the plug-in may use them only
        // during the call.
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&event);
        events.events[1] = nullptr;
        dispatch(m_pEffect, effProcessEvents, 0, 0, &events);
    }
    // The slots are freed only after all events have been delivered; until then a sender still
    // counts them as taken.
    m_iMidiTail.store(tail, std::memory_order_release);
}

// Moves the tail, which otherwise belongs to the audio thread, so no block may be running. The
// lock holds the senders off meanwhile.
void qvxVSThost::emptyMidiQueue()
{
    std::lock_guard<std::mutex> lock(m_csMidiQueue);
    m_iMidiTail.store(m_iMidiHead.load(std::memory_order_relaxed), std::memory_order_release);
    m_bMidiOverflowLogged.store(false);
}

// Answers true even when nothing was opened, so the result does not tell whether an editor is
// showing.
bool qvxVSThost::openGUI(qvxWindowHandle parent)
{
    qvxVSThostGuiMaker* gui = qvxVSThostGui();
    if (m_pEffect && !m_pEditor && gui && gui->isGuiThread())
        gui->openEditor(parent, this);
    return true;
}

bool qvxVSThost::closeGUI()
{
    if (m_pEffect && m_pEditor) {
        qvxVSThostEditorWindow* window = m_pEditor;
        qvxVSThostGuiMaker* gui = qvxVSThostGui();
        if (gui && !gui->isGuiThread()) {
            // Unloading off the GUI thread (a program loaded by the engine's
            // worker): the editor is closed before the plug-in goes, the
            // window itself on the GUI thread.
            window->detach();
            // The task captures the window alone, not this object, which may be gone by the time
            // the GUI thread gets to it.
            gui->post([window] { window->destroyWindow(); });
        } else {
            window->destroyWindow();
        }
        m_pEditor = nullptr;
    }
    return true;
}

bool qvxVSThost::toggleGUI(qvxWindowHandle parent)
{
    if (m_pEditor)
        return closeGUI();
    return openGUI(parent);
}

// A negative count from the plug-in becomes 0, and the range checks in loadPreset and
// getProgramName then refuse every index.
int32_t qvxVSThost::programCount() const
{
    return m_pEffect ? std::max(m_pEffect->numPrograms, int32_t(0)) : 0;
}

int32_t qvxVSThost::currentProgram()
{
    return m_pEffect ? int32_t(dispatch(m_pEffect, effGetProgram)) : -1;
}

bool qvxVSThost::loadPreset(int32_t program)
{
    if (!m_pEffect || program < 0 || program >= programCount())
        return false;
    dispatch(m_pEffect, effSetProgram, 0, program);
    return true;
}

std::string qvxVSThost::getProgramName(int32_t program)
{
    // Plug-ins that have one program answer any index with its name.
    if (!m_pEffect || program < 0 || program >= programCount())
        return std::string();
    char buffer[256] = {};
    // An answer of 0 means the plug-in does not name programs by index; the buffer is then not
    // looked at.
    if (dispatch(m_pEffect, effGetProgramNameIndexed, program, 0, buffer) == 0)
        return std::string();
    return textOf(buffer, sizeof buffer);
}

// Copies the plug-in's own memory, which it may reuse later, into a block the caller frees with
// delete[].
uint8_t* qvxVSThost::getChunk(int32_t* size)
{
    if (!m_pEffect)
        return nullptr;
    void* data = nullptr;
    // Index 1 asks for the current program alone, 0 would ask for the whole bank; setChunk uses
    // the same index, so the two fit together.
    const intptr_t answer = dispatch(m_pEffect, effGetChunk, 1, 0, &data);
    // A plug-in that answers a size without data, or a size that cannot be
    // one, gives nothing.
    if (answer < 0 || answer > INT32_MAX || (answer > 0 && !data)) {
        QVX_LOG(QVX_LOG_ERROR, "Plug-in answered effGetChunk with %lld bytes at %p", static_cast<long long>(answer),
                data);
        *size = 0;
        return nullptr;
    }
    *size = int32_t(answer);
    // An empty chunk still yields a block of one byte, so null keeps meaning failure.
    auto* copy = new uint8_t[size_t(answer) > 0 ? size_t(answer) : 1];
    if (answer > 0)
        std::memcpy(copy, data, size_t(answer));
    return copy;
}

// Having nothing to set counts as success, so an empty chunk or an empty slot gives no error.
bool qvxVSThost::setChunk(const uint8_t* data, int32_t size)
{
    if (!m_pEffect || size <= 0 || !data)
        return true;
    dispatch(m_pEffect, effSetChunk, 1, size, const_cast<uint8_t*>(data));
    return true;
}

float* qvxVSThost::getParams(int32_t* count)
{
    *count = 0;
    if (!m_pEffect)
        return nullptr;
    const int32_t n = std::max(m_pEffect->numParams, int32_t(0));
    *count = n;
    // At least one element, so that a plug-in without parameters gives a non-null array with count
    // 0. The caller frees it with delete[].
    auto* values = new float[size_t(n) > 0 ? size_t(n) : 1];
    for (int32_t i = 0; i < n; ++i)
        values[i] = m_pEffect->getParameter ? m_pEffect->getParameter(m_pEffect, i) : 0.0f;
    QVX_LOG(QVX_LOG_VERBOSE, "qvxVSThost::getParams gets %d params", n);
    return values;
}

bool qvxVSThost::setParams(const float* values, int32_t count)
{
    if (!m_pEffect)
        return false;
    QVX_LOG(QVX_LOG_VERBOSE, "qvxVSThost::setParams sets %d params", count);
    if (count <= 0 || !values || !m_pEffect->setParameter)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        float v = values[i];
        // A NaN is unequal to 0 and so passes through the sanitising; only zeros skip it.
        if (v != 0.0f)
            v = qvxSanitizedFloat(v);
        m_pEffect->setParameter(m_pEffect, i, v);
    }
    return true;
}

// Called by the plug-in on whatever thread it likes, the audio thread included. An effect without
// the right magic number is refused before its resvd1 is read; for a null effect the questions
// that need no host are still answered.
intptr_t qvxVSThost::HostCallback(AEffect* effect, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    if (effect && effect->magic != kVstMagic)
        return 0;
    qvxVSThost* host = effect ? reinterpret_cast<qvxVSThost*>(effect->resvd1) : nullptr;
    switch (opcode) {
    case audioMasterAutomate:
    case audioMasterIdle:
    case audioMasterWantMidi:
    case audioMasterTempoAt:
    case audioMasterNeedIdle:
    case audioMasterGetSampleRate:
    case audioMasterGetCurrentProcessLevel:
        return 0;
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetTime: {
        if (!host)
            return 0;
        // The plug-in receives a pointer, so the structure has to outlive the call; the next query
        // overwrites it.
        VstTimeInfo& t = host->m_TimeInfo;
        t = VstTimeInfo{};
        t.samplePos = host->m_dSamplePosition;
        t.sampleRate = double(host->m_fSampleRate);
        // Before the first block there is no rate: the time is 0.
        if (t.sampleRate > 0.0) {
            // At the fixed tempo of 120 there are two quarter notes a second: sample 96000 at
            // 48000 Hz is 2 seconds, 2000000000 ns and quarter note 4.
            t.nanoSeconds = t.samplePos * 1000000000.0 / t.sampleRate;
            t.ppqPos = t.samplePos / t.sampleRate * 2.0;
        }
        t.tempo = 120.0;
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.flags = kVstTransportPlaying | kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
        return reinterpret_cast<intptr_t>(&t);
    }
    case audioMasterGetVendorString:
        // The lengths here and below include the terminating zero.
        if (ptr)
            std::memcpy(ptr, "Nembra", 7);
        return 1;
    case audioMasterGetProductString:
        if (ptr)
            std::memcpy(ptr, "qvxVSThost", 11);
        return 1;
    case audioMasterGetVendorVersion:
        return 2;
    case audioMasterCanDo: {
        if (!ptr) {
            QVX_LOG(QVX_LOG_ERROR, "Plug-in sent NULL pointer as string");
            return 0;
        }
        const char* text = static_cast<const char*>(ptr);
        QVX_LOG(QVX_LOG_STATUS, "VST plug-in ask if host can do: %s", text);
        for (const char* c : kCapabilities)
            if (std::strcmp(text, c) == 0)
                return 1;
        return 0;
    }
    default:
        QVX_LOG(QVX_LOG_VERBOSE, "HostCallback: Unhandled opcode = %d", opcode);
        return 0;
    }
}

// Runs the plug-in's code in the calling process, unless quick is set, which takes the name from
// the path and leaves the id 0. On failure the id tells the kind: -2 if the library does not open
// or has no entry, 0 if the entry made no effect.
bool qvxVSThost::queryFileTry(const std::string& path, int32_t* id, std::string* name, bool quick)
{
    *id = 0;
    name->clear();
    if (quick) {
        *name = baseName(path);
        return true;
    }
    QVX_LOG(QVX_LOG_TEXTDUMP, "Testing file %s for being a VST plug-in...", path.c_str());
    qvxDynamicLibrary* module = openModule(path);
    if (!module) {
        *id = -2;
        return false;
    }
    qvxVst2MainEntry entry = getMainEntry(module);
    if (!entry) {
        *id = -2;
        closeModule(module);
        return false;
    }
    AEffect* effect = entry(&HostCallback);
    if (!effect || effect->magic != kVstMagic) {
        closeModule(module);
        return false;
    }
    // No host is tied to this effect, as resvd1 is not set here; it is opened only so that it can
    // report its names.
    dispatch(effect, effOpen);
    char effectName[256] = {};
    char product[256] = {};
    dispatch(effect, effGetEffectName, 0, 0, effectName);
    dispatch(effect, effGetProductString, 0, 0, product);
    *name = textOf(product, sizeof product);
    if (name->empty())
        *name = textOf(effectName, sizeof effectName);
    if (name->empty())
        *name = baseName(path);
    *id = effect->uniqueID;
    // Name and id have been copied by now; the effect's memory may go with effClose, and its code
    // goes with the library.
    dispatch(effect, effClose);
    closeModule(module);
    return true;
}

// The scan program is expected beside this module: "/opt/x/lib.so" gives "/opt/x/qvxVstScan".
// Without a slash the current folder is used.
std::string qvxVSThost::scanProgram()
{
    std::string folder = qvxModuleFileName();
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder + "/qvxVstScan";
}

// Has the scan program examine the file and turns its exit code and first output line into the
// same results as queryFileTry, adding id -1 for a crash, a timeout or a scan that could not
// start.
bool qvxVSThost::queryFile(const std::string& path, int32_t* id, std::string* name, bool quick)
{
    QVX_SCOPE("qvxVSThost::queryFile");
    if (quick)
        return queryFileTry(path, id, name, true);
    *id = 0;
    name->clear();
    auto crashed = [&](const char* why) {
        QVX_LOG(QVX_LOG_BUG, "queryFile crashed with file %s (%s)", path.c_str(), why);
        *id = -1;
        *name = baseName(path);
        return false;
    };
    const std::string program = scanProgram();
    int pipeFds[2];
    // Both ends close on exec; the copy made onto descriptor 1 does not, so the child keeps just
    // its standard output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return crashed("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling whatever the host set.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string programArg = program;
    std::string pathArg = path;
    char* argv[] = {programArg.data(), pathArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While this process held a write end, read would never report the end of the output, even
    // after the child has gone.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        QVX_LOG(QVX_LOG_ERROR, "Could not start %s", program.c_str());
        return crashed("no scan program");
    }
    std::string output;
    bool silent = false;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // The limit applies to each wait, not to the whole scan: every piece of output starts it
        // afresh.
        const int ready = poll(&p, 1, kQuerySeconds * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            silent = true;
            break;
        }
        char block[512];
        const ssize_t got = read(pipeFds[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(block, size_t(got));
        // Only the first line is used, so a plug-in that floods the output is not read to the end.
        // Closing the pipe then makes the child's further writes fail.
        if (output.size() > 65536)
            break;
    }
    close(pipeFds[0]);
    // A silent child must be killed before waitpid, which would otherwise wait for it without
    // limit. The wait itself is needed in each case, to collect the child.
    if (silent)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (silent)
        return crashed("no answer");
    if (!WIFEXITED(status))
        return crashed("signal");
    switch (WEXITSTATUS(status)) {
    case 0: {
        // The line is the id, a space and the name. Splitting at the first space keeps the spaces
        // of the name: "1234 My Synth" gives id 1234 and "My Synth".
        const std::string line = output.substr(0, output.find('\n'));
        const size_t space = line.find(' ');
        if (space == std::string::npos || space == 0)
            return crashed("no answer line");
        *id = int32_t(std::strtoll(line.substr(0, space).c_str(), nullptr, 10));
        *name = line.substr(space + 1);
        return true;
    }
    // Codes 2 and 3 are orderly refusals and leave the name empty, unlike crashed(), which fills
    // in the file's name.
    case 2:
        *id = -2;
        return false;
    case 3:
        *id = 0;
        return false;
    default:
        return crashed("exit code");
    }
}
