// Programs and banks at the engine: the program chunk's reader and writer,
// the program and bank operations on the shared bank manager, export and
// import through the file selector, the preset timer and the queries on
// single entries of the parameter map.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "platform/qvxThread.h"
#include "engine/core/qvxGUISink.h"
#include "engine/core/qvxHostHooks.h"
#include "engine/core/qvxSideBySide.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/core/qvxFile.h"
#include "base/core/qvxPreparationDraws.h"
#include "base/core/qvxSampleUtil.h"
#include "storage/fileselector/qvxFileSelectorInterface.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "dsp/filters/qvxNonFinite.h"
#include "storage/programs/qvxLastBank.h"
#include "storage/programs/qvxPresetManager.h"
#include "storage/programs/qvxProgramChunk.h"

namespace {

// Milliseconds on a clock that never runs backwards: a clock set back must
// not hold off the host's program changes.
int64_t nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs the file selector: a file to load (open) or a name to save to, with
// one extension, starting in the user's home folder. Empty when cancelled.
// GUI thread; the engine lock must not be held, so audio keeps flowing.
std::string chooseFile(qvxGUISink* mainPanel, bool open, const std::string& extension, const std::string& caption)
{
    std::unique_ptr<qvxFileSelectorInterface> selector =
        qvxMakeFileSelector(mainPanel, wxGetTranslation("File Selector").utf8_string());
    const std::string home = wxGetHomeDir().utf8_string();
    const std::vector<std::string> extensions{extension};
    if (open)
        selector->showOpen("/", home, extensions, caption);
    else
        selector->showSave("/", home, extensions, caption);
    selector->ShowModal();
    return selector->getPath();
}

std::string withExtension(const std::string& path, const std::string& extension)
{
    wxFileName name(wxString::FromUTF8(path));
    name.SetExt(wxString::FromUTF8(extension));
    return name.GetFullPath().utf8_string();
}

std::string withoutExtension(const std::string& path)
{
    wxFileName name(wxString::FromUTF8(path));
    name.ClearExt();
    return name.GetFullPath().utf8_string();
}

// An export the file system refused: the player learns what and where.
void tellNotExported(const char* what, const std::string& file)
{
    QVX_LOG(QVX_LOG_ERROR, "%s: %s could not be written", what, file.c_str());
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "%s:\nthe file\n%s\ncould not be written.", what, file.c_str());
}

// Processing skipped for a scope, the sound back through the fast ramp
// after it, as after every load that prepares under the lock.
class FastSkip {
public:
    explicit FastSkip(Xi_miscNativeAccess* engine) : m_pEngine(engine) { engine->doSkipProcessing(true, false); }
    ~FastSkip() { m_pEngine->dontSkipProcessing(); }
    FastSkip(const FastSkip&) = delete;
    FastSkip& operator=(const FastSkip&) = delete;

private:
    Xi_miscNativeAccess* m_pEngine;   // not owned
};

std::string format(const char* text, int32_t value)
{
    char line[128];
    std::snprintf(line, sizeof line, text, int(value));
    return line;
}

}  // namespace

// ---------------------------------------------------------------- the program chunk

template <typename T, int Q>
void qvxcGenericNative<T, Q>::loadDefaultPreset()
{
    OnSetPreset(nullptr, 0, true);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::OnSetPreset(const uint8_t* data, int32_t length, bool)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "OnSetPreset"));
    // The whole chunk is checked before anything changes: a chunk that is
    // refused leaves rack, map, levels and mono as they were, and the audio
    // undisturbed.
    qvxProgramChunk chunk;
    if (data) {
        std::string why;
        if (!qvxIsProgramChunkHeader(data, length) || !isKnownChunkMagic(data)) {
            QVX_LOG(QVX_LOG_WARNING, "This is not a preset we can read! Is it a bank?");
            return false;
        }
        if (!qvxReadProgramChunk(data, length, chunk, why)) {
            QVX_LOG(QVX_LOG_WARNING, "Program chunk refused, the rack is kept: %s", why.c_str());
            return false;
        }
        // Before the lock: a chunk may carry a great many entries its rack
        // cannot use, and they go here rather than while the rack is held.
        if (const int32_t dropped =
                qvxDropUnusableMapEntries(chunk.map, int32_t(chunk.modules.size()), QVX_STOCK_PARAMETERS))
            QVX_LOG(QVX_LOG_WARNING, "%d parameter-map entries of the program named no module or parameter of its "
                    "rack, or one named before, and were dropped", dropped);
    }

    // The new rack is made, given its settings and prepared beside the old
    // one, which plays on meanwhile: off the engine lock, its modules under
    // locks of their own. Then the sound fades out, the racks are swapped
    // under the lock, and it fades in again: the silence between is the
    // swap's, whatever the build took.
    Chain fresh;
    bool missing = false;
    if (data) {
        const int32_t blobHeader = qvxBlobHeaderSize(chunk.blobType);
        int32_t k = 1;
        for (const qvxChunkModule& entry : chunk.modules) {
            Xi_miscCoreAccess* module = createNewModule(entry.name.c_str());
            if (!module) {
                missing = true;
                continue;
            }
            keepOffRack(module);
            if (module->hasStateSize(entry.plainSize - blobHeader)) {
                if (!module->setPreset(entry.data, entry.storedSize, chunk.blobType))
                    QVX_LOG(QVX_LOG_WARNING, "Module %d (%s) refused its stored settings and keeps its defaults", k,
                            entry.name.c_str());
            } else {
                QVX_LOG(QVX_LOG_BUG, "Preset may be newer than program. Module %d expected %d bytes. Got %d bytes", k,
                        module->getPresetBlobSize(chunk.blobType), entry.plainSize);
                qvxMessage(QVX_MSG_OK,
                           "Preset information may belong to a newer version of this program.\n"
                           "The settings for module number %d have been reset to default values.",
                           k);
                module->resetPreset();
            }
            fresh.push_back(module);
            ++k;
        }
    }
    // The map as the new rack will have it, worked out on the new rack. The
    // chunk's map numbers the modules as it listed them; with one missing it
    // fits no more, and every module starts unassigned. Either way the map
    // is whole once the rack is: a save then only copies it.
    qvxParamMap map;
    map.splice(map.end(), chunk.map);
    if (missing || !data)
        clearParamMap(map, fresh, -1);
    verifyParamMap(map, fresh);

    // The new rack must fit, by its modules' figures and then by what the
    // heap gives, before the old one goes: a program that cannot is refused
    // whole. Both racks live at once when both fit; otherwise the old one
    // lets go of its memory first, as it always did.
    const float rate = getInternalSampleRate();
    const int64_t freshBytes = estimateChainBytes(fresh, rate);
    int64_t chainBytes = 0;
    {
        qvxEngineLock lock(m_lock);
        chainBytes = estimateChainBytes(m_chain, rate);
    }
    if (!withinMemoryBudget(freshBytes, rate, "The program")) {
        retireOffLock(fresh);
        return false;
    }
    const uint32_t generation = getPrepareGeneration();
    const bool beside = freshBytes + chainBytes <= m_llMemoryBudget && prepareOffRack(fresh);

    Chain old;
    bool done = false;
    {
        SwapFade fade(*this);
        // Only the fallback prepares under the lock, the blocks skipped.
        std::optional<FastSkip> skip;
        if (!beside)
            skip.emplace(this);
        qvxEngineLock lock(m_lock);
        bool joined = beside;
        if (!beside) {
            for (Xi_miscCoreAccess* module : fresh)
                core(module)->setOffRack(false);
            joined = prepareFreshRack(fresh);
        } else {
            for (Xi_miscCoreAccess* module : fresh)
                joined = joinRack(module, generation) && joined;
            if (!joined) {
                for (Xi_miscCoreAccess* module : fresh)
                    module->unprepare();
                tellNoMemory("The program");
            }
        }
        done = joined;
        if (!joined) {
            for (Xi_miscCoreAccess* module : fresh)
                keepOffRack(module);
        } else {
            qvxGUISink* gui = m_pGUI.load();
            if (gui)
                gui->freezeOnce();
            // The old modules are off the rack from here: whatever reaches
            // them later takes their own lock, not the engine's.
            for (Xi_miscCoreAccess* module : m_chain) {
                core(module)->destroyGUI();
                keepOffRack(module);
            }
            old.swap(m_chain);
            m_chain.swap(fresh);
            m_paramMap.swap(map);
            // The chain header shows each level as it is set.
            setLevelDB(data ? qvxSanitizedFloat(chunk.inputLevelDb) : 0.0f, false);
            if (gui)
                gui->reflectChainHeader(false);
            setLevelDB(data ? qvxSanitizedFloat(chunk.outputLevelDb) : 0.0f, true);
            if (gui)
                gui->reflectChainHeader(false);
            // Word [5] is written for the host's sake only.
            if (data)
                m_bMono = false;
            else
                prepareProcessing();
            if (gui)
                gui->refreshModuleConfiguration(false);
        }
    }
    // Off the lock, and off the audio thread: the rack that went, or the
    // one refused.
    retireOffLock(old);
    retireOffLock(fresh);
    // The new rack may delay its sound otherwise.
    if (done)
        updateLatency();
    return done;
}

template <typename T, int Q>
std::vector<uint32_t> qvxcGenericNative<T, Q>::preparationSeeds(const Chain& rack)
{
    std::vector<uint32_t> seeds(rack.size());
    for (uint32_t& seed : seeds)
        seed = qvxDrawForPreparation();
    return seeds;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::prepareOffRack(Chain& rack)
{
    // A program's modules take most of a change's time in their builds, and
    // off the rack each is guarded by its own lock: they build side by side.
    const std::vector<uint32_t> seeds = preparationSeeds(rack);
    std::vector<char> prepared(rack.size(), 0);
    qvxRunSideBySide(rack.size(), [&](size_t i) {
        qvxPreparationDraws draws(seeds[i]);
        prepared[i] = prepareModule(rack[i]);
    });
    if (std::find(prepared.begin(), prepared.end(), 0) == prepared.end())
        return true;
    for (Xi_miscCoreAccess* module : rack)
        module->unprepare();
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::joinRack(Xi_miscCoreAccess* module, uint32_t preparedIn)
{
    if (preparedIn != getPrepareGeneration() || !module->isPrepared()) {
        module->unprepare();
        if (!prepareModule(module))
            return false;
    }
    core(module)->setOffRack(false);
    // Faded out by its blocks (silent, and no skip), the rack comes back
    // through the fade; with no stream to fade, or blocks skipped, a module
    // starts through its own ramps. Atomics: a skipped block runs without
    // the lock.
    if (m_bOutputSilent.load() && m_iSkipCounter.load() <= 0 && m_iCriticalThreadId.load() != QVX_NO_THREAD)
        core(module)->skipStartRamps();
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::retireOffLock(Chain& gone)
{
    for (Xi_miscCoreAccess* module : gone) {
        keepOffRack(module);
        // A host's automation offered off the lock to a picture of the
        // chain taken before the swap may still be setting it, holding the
        // engine lock it took then: its memory goes after that setter.
        if (m_iOffLockCalls.load() > 0) {
            qvxEngineLock lock(m_lock);
            module->unprepare();
        } else {
            module->unprepare();
        }
        retireModule(module);
    }
    gone.clear();
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::prepareFreshRack(Chain& fresh)
{
    // The old rack lets go of its memory first, so that a host holds one
    // rack's at a time; when the new one cannot get all of its own, it goes
    // and the old one is prepared again.
    for (Xi_miscCoreAccess* module : m_chain)
        module->unprepare();
    // One by one: on the rack, every module's lock is the engine's, which
    // this thread holds.
    const std::vector<uint32_t> seeds = preparationSeeds(fresh);
    bool prepared = true;
    for (size_t i = 0; i < fresh.size() && prepared; ++i) {
        qvxPreparationDraws draws(seeds[i]);
        prepared = prepareModule(fresh[i]);
    }
    if (!prepared) {
        for (Xi_miscCoreAccess* module : fresh)
            module->unprepare();
        tellNoMemory("The program");
    }
    if (!prepared)
        for (Xi_miscCoreAccess* module : m_chain)
            prepareModule(module);
    return prepared;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::OnGetPreset(uint8_t** data, int32_t* length, bool skip)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "OnGetPreset"));
    if (skip)
        doSkipProcessing(false, false);
    std::vector<qvxChunkModuleBlob> blobs;
    std::vector<qvxMidiMapEntry> map;
    float inputLevelDb = 0.0f;
    float outputLevelDb = 0.0f;
    bool mono = false;
    {
        // Under the lock only what must be: copies of the blobs and the map.
        // The map is kept whole by every edit of the rack, so nothing is
        // worked out here.
        qvxEngineLock lock(m_lock);
        blobs.reserve(m_chain.size());
        for (Xi_miscCoreAccess* module : m_chain) {
            const char* name = module->getModuleName();
            blobs.push_back(qvxChunkModuleBlob{name ? name : "", module->getPresetBlob(QVX_BLOB_SHORT),
                                               module->getPresetBlobSize(QVX_BLOB_SHORT)});
        }
        map.assign(m_paramMap.begin(), m_paramMap.end());
        inputLevelDb = float(m_inputLevelDb);
        outputLevelDb = float(m_outputLevelDb);
        mono = m_bMono;
    }
    int32_t size = 0;
    uint8_t* chunk = qvxWriteProgramChunk(getChunkMagic(), inputLevelDb, outputLevelDb, mono, map, blobs, size);
    for (qvxChunkModuleBlob& b : blobs)
        delete[] b.blob;
    QVX_LOG(QVX_LOG_VERBOSE, "Total preset size generated was %d bytes", size);
    if (skip)
        dontSkipProcessing();
    if (data)
        *data = chunk;
    else
        delete[] chunk;
    if (length)
        *length = size;
    return chunk != nullptr;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setPreset(const uint8_t* data, int32_t length, bool fromInternalBank)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "setPreset"));
    HostCall call(*this);
    if (m_bTweakOpen.load()) {
        std::lock_guard<std::mutex> hold(m_deferredLock);
        QVX_LOG(QVX_LOG_STATUS, "A tweak dialog is open: the preset waits until it closes");
        m_deferredProgram = -1;
        m_bDeferredPreset = true;
        m_bDeferredFromBank = fromInternalBank;
        m_deferredPreset.assign(data, data + (data && length > 0 ? length : 0));
        return true;
    }
    // Fades and swaps by itself: the old rack plays while the new one is built.
    const bool done = OnSetPreset(data, length, fromInternalBank);
    if (!done || fromInternalBank)
        return done;
    // A rack from outside the bank (the last rack of the standalone program,
    // a host's chunk) that is byte for byte a stored program is that
    // program: the header shows it, as it showed it before the restart.
    const auto [bank, program] =
        m_pPresetManager ? m_pPresetManager->findProgram(data, length, m_programBank.iCurrentBank)
                         : std::pair<int32_t, int32_t>{-1, -1};
    if (program < 0) {
        QVX_LOG(QVX_LOG_STATUS,
                "The loaded program did not originate from our internal bank. Resetting m_programBank.iCurrentProgram");
        const bool wasStored = m_programBank.iCurrentProgram != -1;
        m_programBank.iCurrentProgram = -1;
        if (wasStored)
            OnProgramChanged();   // the lists must stop showing a program the rack no longer is
        return done;
    }
    QVX_LOG(QVX_LOG_STATUS, "The loaded program is program %d of bank %d", int(program), int(bank));
    const bool otherBank = bank != m_programBank.iCurrentBank;
    std::string name = m_pPresetManager->getPresetName(bank, program);
    {
        // Host threads read the name meanwhile, under the lock.
        qvxEngineLock lock(m_lock);
        m_programBank.iCurrentBank = bank;
        m_programBank.iCurrentProgram = program;
        m_strProgramName.swap(name);
    }
    if (otherBank)
        OnBankChanged();
    OnProgramChanged();
    return done;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::applyDeferredEdit()
{
    int32_t program;
    bool preset, fromBank;
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> hold(m_deferredLock);
        program = m_deferredProgram;
        preset = m_bDeferredPreset;
        fromBank = m_bDeferredFromBank;
        bytes.swap(m_deferredPreset);
        m_deferredProgram = -1;
        m_bDeferredPreset = false;
    }
    if (preset)
        setPreset(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()), fromBank);
    else if (program != -1)
        loadProgram(program);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getPreset(uint8_t** data, int32_t* length)
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "getPreset"));
    HostCall call(*this);
    const uint32_t critical = m_iCriticalThreadId.load();
    const uint32_t caller = qvxCurrentThreadId();
    if (caller != critical) {
        QVX_LOG(QVX_LOG_VERBOSE, "Thread (%d) is not critical (%d). Will not skip processing.", int(caller),
                int(critical));
        return OnGetPreset(data, length, false);
    }
    QVX_LOG(QVX_LOG_VERBOSE, "Thread is critical (%d). Will skip processing during getPreset", int(critical));
    doSkipProcessing(false, false);
    const bool done = OnGetPreset(data, length, true);
    dontSkipProcessing();
    return done;
}

// ---------------------------------------------------------------- preset timer

template <typename T, int Q>
void qvxcGenericNative<T, Q>::resetPresetTimer()
{
    m_llPresetTimer.store(nowMilliseconds());
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::testPresetTimerTooClose(int32_t milliseconds)
{
    const int64_t timer = m_llPresetTimer.load();
    if (timer == 0)
        return false;
    const int64_t now = nowMilliseconds();
    const int64_t difference = timer - now;
    if (now < timer + milliseconds) {
        QVX_LOG(QVX_LOG_WARNING, "testPresetTimerTooClose too close (%d ms.). Did we just reset the timer?",
                int(difference));
        return true;
    }
    QVX_LOG(QVX_LOG_STATUS, "testPresetTimerTooClose says (%d ms.)", int(difference));
    return false;
}

template <typename T, int Q>
int64_t qvxcGenericNative<T, Q>::guardLeftMs() const
{
    const int64_t timer = m_llPresetTimer.load();
    if (timer == 0)
        return 0;
    const int64_t left = timer + QVX_PROGRAM_CHANGE_GUARD_MS - nowMilliseconds();
    return left > 0 ? left : 0;
}

// ---------------------------------------------------------------- program requests

template <typename T, int Q>
void qvxcGenericNative<T, Q>::requestProgram(int32_t program)
{
    // The worker builds the new rack while the old one plays on; the sound
    // fades out only once it is ready.
    m_iPendingProgram.store(std::max(program, int32_t(0)));
    m_workerWake.release();
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::cancelProgramRequest()
{
    m_iPendingProgram.store(-1);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::requestPreset(const uint8_t* data, int32_t length)
{
    // Bytes that are no program of ours are refused by the caller's own
    // load at once: a save meanwhile must never answer them.
    if (!data || !qvxIsProgramChunkHeader(data, length) || !isKnownChunkMagic(data))
        return false;
    try {
        std::lock_guard<std::mutex> hold(m_presetRequestLock);
        m_requestedPreset.assign(data, data + (data && length > 0 ? length : 0));
        m_bPresetRequested = true;
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_workerWake.release();
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::cancelPresetRequest()
{
    std::lock_guard<std::mutex> hold(m_presetRequestLock);
    m_bPresetRequested = false;
    m_requestedPreset.clear();
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getRequestedPreset(std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> hold(m_presetRequestLock);
    if (m_bPresetRequested)
        bytes = m_requestedPreset;
    else if (m_bPresetLoading)
        bytes = m_loadingPreset;
    else
        return false;
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::loadRequestedPreset()
{
    std::vector<uint8_t> chunk;
    {
        std::lock_guard<std::mutex> hold(m_presetRequestLock);
        if (!m_bPresetRequested)
            return false;
        chunk.swap(m_requestedPreset);
        m_bPresetRequested = false;
        // A save until the swap answers it, as the host set it.
        m_loadingPreset = chunk;
        m_bPresetLoading = true;
    }
    {
        // After a program load under way, before one asked after it.
        std::lock_guard<std::recursive_mutex> serial(m_programLoadSerial);
        setPreset(chunk.empty() ? nullptr : chunk.data(), int32_t(chunk.size()), false);
    }
    {
        std::lock_guard<std::mutex> hold(m_presetRequestLock);
        m_bPresetLoading = false;
        m_loadingPreset.clear();
    }
    // The host read the parameters of the old rack meanwhile.
    if (m_pHost)
        m_pHost->parametersChangedAsAWhole();
    return true;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::runProgramWorker()
{
    while (!m_bStopWorker.load()) {
        drainMidiQueue();
        // A host's chunk first: a program asked for after it comes after it.
        if (loadRequestedPreset())
            continue;
        if (m_iPendingProgram.load() < 0) {
            // Idle, the worker says once a second whether a stage met NaN or
            // infinity: the audio thread only counts, it never logs.
            if (!m_workerWake.try_acquire_for(std::chrono::seconds(1)))
                qvxReportNonFiniteResets();
            continue;
        }
        if (const int64_t wait = guardLeftMs(); wait > 0) {
            // A new request, a cancel or the stop wakes the worker earlier.
            (void)m_workerWake.try_acquire_for(std::chrono::milliseconds(wait));
            continue;
        }
        // The program being loaded stays what the host is told meanwhile.
        m_iLoadingProgram.store(m_iPendingProgram.load());
        const int32_t program = m_iPendingProgram.exchange(-1);
        m_iLoadingProgram.store(program);
        // Without the engine lock: the load builds beside the rack and
        // holds the lock only for its swap.
        if (program >= 0)
            loadProgram(program);
        m_iLoadingProgram.store(-1);
    }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::stopProgramWorker()
{
    if (!m_programWorker.joinable())
        return;
    m_bStopWorker.store(true);
    m_workerWake.release();
    m_programWorker.join();
    cancelProgramRequest();
    cancelPresetRequest();
}

// ---------------------------------------------------------------- programs and banks

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::loadProgram(int32_t iPresetID)
{
    HostCall call(*this);
    std::lock_guard<std::recursive_mutex> serial(m_programLoadSerial);
    QVX_LOG(QVX_LOG_STATUS, "Setting program through id = %d", iPresetID);
    if (iPresetID == -1) {
        QVX_LOG(QVX_LOG_WARNING, "loadProgram canceled; iPresetID == -1");
        return true;
    }
    if (m_bTweakOpen.load()) {
        std::lock_guard<std::mutex> hold(m_deferredLock);
        QVX_LOG(QVX_LOG_STATUS, "A tweak dialog is open: program %d waits until it closes", iPresetID);
        m_bDeferredPreset = false;
        m_deferredPreset.clear();
        m_deferredProgram = iPresetID;
        return true;
    }
    std::vector<uint8_t> chunk;
    const bool found = m_pPresetManager &&
                       m_pPresetManager->getPresetContent(m_programBank.iCurrentBank, iPresetID, chunk, nullptr);
    // An empty slot empties the rack; a stored program that cannot be read
    // leaves the rack and the current program as they were.
    const bool loaded = setPreset(chunk.empty() ? nullptr : chunk.data(), int32_t(chunk.size()), true);
    if (found && loaded)
        m_programBank.iCurrentProgram = iPresetID;
    if (m_pPresetManager) {
        std::string name = m_pPresetManager->getPresetName(m_programBank.iCurrentBank, m_programBank.iCurrentProgram);
        // Host threads read the name meanwhile, under the lock; the old one
        // is freed after it.
        qvxEngineLock lock(m_lock);
        m_strProgramName.swap(name);
    }
    OnProgramChanged();

    double load = 0.0;
    bool known = true;
    {
        qvxEngineLock lock(m_lock);
        const double rate = getInternalSampleRate();
        for (Xi_miscCoreAccess* module : m_chain) {
            const char* name = module->getModuleName();
            const CpuFigure* figure = nullptr;
            for (const CpuFigure& f : m_cpuFigures)
                if (name && f.name == name) {
                    figure = &f;
                    break;
                }
            const double share =
                figure ? (module->getProcessChannels() == 1 ? figure->mono : figure->stereo) * rate / 1000000.0 : -1.0;
            if (!(share >= 0.0)) {
                known = false;
                break;
            }
            load += share;
        }
    }
    if (known)
        QVX_LOG(QVX_LOG_STATUS, "Estimated CPU load for this preset is %.2f %%", load * 100.0);
    return true;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::selectBank(int32_t bank)
{
    {
        qvxEngineLock lock(m_lock);
        if (!m_pPresetManager || !m_pPresetManager->checkBankID(bank)) {
            QVX_LOG(QVX_LOG_ERROR, "Bank %d does not exist", bank);
            return false;
        }
        if (bank != m_programBank.iCurrentBank)
            m_programBank.iCurrentProgram = -1;
        m_programBank.iCurrentBank = bank;
        OnBankChanged();
    }
    // The player's choice (the start's own is not): the next rack, here or
    // in a plug-in, starts on it.
    if (m_bStartedUp.load())
        qvxRememberLastBank(bank);
    return true;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::saveProgram(const std::string& bankName, int32_t bank,
                                             const std::string& programName, int32_t program)
{
    uint8_t* chunk = nullptr;
    int32_t length = 0;
    if (!m_pPresetManager || !getPreset(&chunk, &length))
        return -1;
    const int32_t stored = m_pPresetManager->savePresetToBank(bankName, bank, programName, program, chunk, length);
    delete[] chunk;
    if (stored >= 0)
        m_programBank.iCurrentProgram = stored;
    return stored;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::clearPreset(bool keepStored)
{
    // Empties the rack, after writing the bank when asked: silent, not held up.
    qvxSkippingEdit skip(this);
    qvxEngineLock lock(m_lock);
    if (!keepStored) {
        if (m_programBank.iCurrentProgram == -1 || m_programBank.iCurrentBank == -1 || !m_pPresetManager) {
            OnSetPreset(nullptr, 0, true);
            return false;
        }
        // A delete the bank refuses (a factory bank, a file that cannot be
        // written; the manager has said so) keeps the program and the rack.
        if (m_pPresetManager->savePresetToBank("", m_programBank.iCurrentBank, "", m_programBank.iCurrentProgram,
                                               nullptr, 0) < 0)
            return false;
        m_programBank.iCurrentProgram = -1;
    }
    OnSetPreset(nullptr, 0, true);
    return true;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::newBank()
{
    // The bank manager locks for itself; the file is written without the
    // engine lock, which a block may be waiting for.
    if (!m_pPresetManager)
        return -1;
    const int32_t bank = m_pPresetManager->newBank();
    selectBank(bank);
    return bank;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::deleteBank(int32_t)
{
    if (!m_pPresetManager)
        return;
    // The file goes without the engine lock, which a block may be waiting for.
    const int32_t next = m_pPresetManager->deleteBank(getCurrentBank());
    if (next == -1)
        return;
    {
        qvxEngineLock lock(m_lock);
        m_programBank.iCurrentBank = next;
        m_programBank.iCurrentProgram = -1;
    }
    qvxRememberLastBank(next);
}

// ---------------------------------------------------------------- export and import

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::exportProgram(const std::string& extension)
{
    const int32_t bank = getCurrentBank();
    const int32_t program = getCurrentProgramID();
    if (program < 0 || bank < 0) {
        qvxMessage(QVX_MSG_OK, "The export function saves the preset currently selected\nin the drop down list, "
                               "and currently there is none.\nTo export the preset currently in your GUI,\n"
                               "please save it to a bank first.");
        return false;
    }
    const std::string path = chooseFile(m_pGUI.load(), false, extension, format("Exporting program ID %d...", program));
    if (path.empty() || !m_pPresetManager)
        return false;
    const std::string file = withExtension(path, extension);
    if (m_pPresetManager->exportPreset(bank, program, file))
        return true;
    tellNotExported("The program was not exported", file);
    return false;
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::importProgram(const std::string& extension)
{
    const int32_t bank = m_programBank.iCurrentBank;
    if (!m_pPresetManager || !m_pPresetManager->isBankWritable(bank))
        return -1;
    int32_t target = m_programBank.iCurrentProgram;
    // Only an explicit Yes replaces a stored program.
    if (target >= 0 &&
        qvxMessage(QVX_MSG_YES | QVX_MSG_NO, "Replace current preset?\n\nPress No to import preset into an empty "
                                             "position,\nor Yes to replace the current preset.") != QVX_MSG_YES)
        target = -1;
    const std::string path =
        chooseFile(m_pGUI.load(), true, extension, format("Importing program as new ID %d...", target));
    if (path.empty())
        return -1;

    qvxBankPresetHead head;
    std::vector<uint8_t> chunk;
    switch (qvxReadProgramFile(path, head, chunk)) {
    case qvxProgramFileStatus::ok:
        break;
    case qvxProgramFileStatus::wrongVersion:
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Wrong file format version.");
        return -1;
    case qvxProgramFileStatus::corrupt:
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "File is corrupt.");
        return -1;
    default:
        return -1;
    }
    // Only a chunk this engine can read goes into the bank.
    qvxProgramChunk parsed;
    std::string why;
    if (!qvxIsProgramChunkHeader(chunk.data(), int32_t(chunk.size())) || !isKnownChunkMagic(chunk.data()) ||
        !qvxReadProgramChunk(chunk.data(), int32_t(chunk.size()), parsed, why)) {
        QVX_LOG(QVX_LOG_WARNING, "Program file %s refused: %s", path.c_str(),
                why.empty() ? "not a program chunk" : why.c_str());
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "File is corrupt.");
        return -1;
    }
    return m_pPresetManager->savePresetToBank("", bank, qvxStringFromFixedBuffer(head.name, QVX_BANK_NAME_SIZE),
                                              target, chunk.data(), int32_t(chunk.size()));
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::exportBank()
{
    const bool shift = qvxShiftKeyHeld();
    const int32_t bank = getCurrentBank();
    if (bank < 0) {
        qvxMessage(QVX_MSG_OK, "The export function saves the bank currently selected\nin the drop down list, and "
                               "currently there is none.");
        return false;
    }
    const std::string path =
        chooseFile(m_pGUI.load(), false, QVX_BANK_EXTENSION, format("Exporting bank ID %d...", bank));
    if (path.empty() || !m_pPresetManager)
        return true;
    if (shift)
        return m_pPresetManager->exportPresetsInBank(bank, withoutExtension(path) + "_", getProgramTypeName());
    const std::string file = withExtension(path, QVX_BANK_EXTENSION);
    if (m_pPresetManager->exportBank(bank, file))
        return true;
    tellNotExported("The bank was not exported", file);
    return false;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::importBank()
{
    const std::string path = chooseFile(m_pGUI.load(), true, QVX_BANK_EXTENSION, "Importing bank");
    if (path.empty() || !m_pPresetManager)
        return true;
    return selectBank(m_pPresetManager->importBank(path));
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::setBank(const uint8_t* data, int32_t length)
{
    // Touches no engine state: the file is written without the engine lock,
    // which a block may be waiting for.
    if (!data || length < int32_t(sizeof(qvxBankHeader))) {
        QVX_LOG(QVX_LOG_ERROR, "setBank data is less than header of bank");
        return false;
    }
    const int32_t version = qvxGetLEInt32(data);
    if (version != QVX_BANK_VERSION) {
        QVX_LOG(QVX_LOG_ERROR, "setBank data version (%d) is not current version (%d)", version, QVX_BANK_VERSION);
        return false;
    }
    if (m_strInstallFolder.empty())
        return false;
    // Parked under a name of this engine's own, checked and removed again:
    // nothing reads it, and the banks stay as they are.
    char name[64];
    std::snprintf(name, sizeof name, "/banks/temp.%" PRIxPTR, reinterpret_cast<uintptr_t>(this));
    const std::string path = m_strInstallFolder + name;
    bool done = qvxWriteFileReplacing(path, data, size_t(length));
    if (done) {
        qvxFile file(path, qvxFile::modeRead);
        int32_t size = 0;
        uint8_t* back = file.readAll(size);
        done = back && size == length && std::memcmp(back, data, size_t(length)) == 0;
        delete[] back;
    }
    if (!done)
        QVX_LOG(QVX_LOG_ERROR, "setBank could not write %s", path.c_str());
    std::remove(path.c_str());
    return done;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getBank(uint8_t** data, int32_t* length)
{
    // Read without the engine lock, which a block may be waiting for.
    std::vector<uint8_t> bytes;
    if (m_pPresetManager)
        m_pPresetManager->getBankContent(getCurrentBank(), bytes);
    uint8_t* copy = nullptr;
    if (!bytes.empty()) {
        copy = new uint8_t[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    if (data)
        *data = copy;
    else
        delete[] copy;
    if (length)
        *length = int32_t(bytes.size());
    return true;
}

// ---------------------------------------------------------------- parameter-map queries

template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::getMapEntryParameterName(qvxParamMap::iterator entry)
{
    qvxEngineLock lock(m_lock);
    const int32_t id = entry->parameter;
    if (id < 0 || id >= QVX_STOCK_PARAMETERS || !m_automatable[size_t(id)].name)
        return std::string();
    return m_automatable[size_t(id)].name;
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getMapEntryMidi(qvxParamMap::iterator entry, int32_t* kind, int32_t* data1)
{
    qvxEngineLock lock(m_lock);
    *kind = entry->kind;
    *data1 = entry->data1;
    return true;
}

template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::getMapEntryModuleName(qvxParamMap::iterator entry)
{
    qvxEngineLock lock(m_lock);
    if (entry->module < 0)
        return "Chain header";
    // A map read from a program may name modules the chain does not have.
    if (entry->module >= int32_t(m_chain.size()))
        return std::string();
    const char* name = m_chain[size_t(entry->module)]->getModuleName();
    return name ? name : "";
}

template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::getMapEntryModuleIndex(qvxParamMap::iterator entry)
{
    qvxEngineLock lock(m_lock);
    return entry->module;
}

#define QVX_INSTANTIATE_PROGRAMS(T, Q)                                                                        \
    template void qvxcGenericNative<T, Q>::loadDefaultPreset();                                               \
    template bool qvxcGenericNative<T, Q>::OnSetPreset(const uint8_t*, int32_t, bool);                        \
    template bool qvxcGenericNative<T, Q>::prepareFreshRack(Chain&);                                          \
    template bool qvxcGenericNative<T, Q>::prepareOffRack(Chain&);                                            \
    template std::vector<uint32_t> qvxcGenericNative<T, Q>::preparationSeeds(const Chain&);                   \
    template bool qvxcGenericNative<T, Q>::joinRack(Xi_miscCoreAccess*, uint32_t);                            \
    template void qvxcGenericNative<T, Q>::retireOffLock(Chain&);                                             \
    template bool qvxcGenericNative<T, Q>::OnGetPreset(uint8_t**, int32_t*, bool);                            \
    template bool qvxcGenericNative<T, Q>::setPreset(const uint8_t*, int32_t, bool);                          \
    template bool qvxcGenericNative<T, Q>::getPreset(uint8_t**, int32_t*);                                    \
    template bool qvxcGenericNative<T, Q>::setBank(const uint8_t*, int32_t);                                  \
    template bool qvxcGenericNative<T, Q>::getBank(uint8_t**, int32_t*);                                      \
    template bool qvxcGenericNative<T, Q>::selectBank(int32_t);                                               \
    template bool qvxcGenericNative<T, Q>::loadProgram(int32_t);                                              \
    template void qvxcGenericNative<T, Q>::applyDeferredEdit();                                                 \
    template int32_t qvxcGenericNative<T, Q>::saveProgram(const std::string&, int32_t, const std::string&,    \
                                                          int32_t);                                           \
    template bool qvxcGenericNative<T, Q>::clearPreset(bool);                                                 \
    template bool qvxcGenericNative<T, Q>::exportBank();                                                      \
    template bool qvxcGenericNative<T, Q>::importBank();                                                      \
    template bool qvxcGenericNative<T, Q>::exportProgram(const std::string&);                                 \
    template int32_t qvxcGenericNative<T, Q>::importProgram(const std::string&);                              \
    template void qvxcGenericNative<T, Q>::deleteBank(int32_t);                                               \
    template int32_t qvxcGenericNative<T, Q>::newBank();                                                      \
    template void qvxcGenericNative<T, Q>::resetPresetTimer();                                                \
    template int64_t qvxcGenericNative<T, Q>::guardLeftMs() const;                                            \
    template void qvxcGenericNative<T, Q>::requestProgram(int32_t);                                           \
    template void qvxcGenericNative<T, Q>::cancelProgramRequest();                                            \
    template bool qvxcGenericNative<T, Q>::requestPreset(const uint8_t*, int32_t);                            \
    template void qvxcGenericNative<T, Q>::cancelPresetRequest();                                             \
    template bool qvxcGenericNative<T, Q>::getRequestedPreset(std::vector<uint8_t>&);                         \
    template bool qvxcGenericNative<T, Q>::loadRequestedPreset();                                             \
    template void qvxcGenericNative<T, Q>::runProgramWorker();                                                \
    template void qvxcGenericNative<T, Q>::stopProgramWorker();                                               \
    template bool qvxcGenericNative<T, Q>::testPresetTimerTooClose(int32_t);                                  \
    template std::string qvxcGenericNative<T, Q>::getMapEntryParameterName(qvxParamMap::iterator);            \
    template bool qvxcGenericNative<T, Q>::getMapEntryMidi(qvxParamMap::iterator, int32_t*, int32_t*);        \
    template std::string qvxcGenericNative<T, Q>::getMapEntryModuleName(qvxParamMap::iterator);               \
    template int32_t qvxcGenericNative<T, Q>::getMapEntryModuleIndex(qvxParamMap::iterator);

QVX_INSTANTIATE_PROGRAMS(float, 0)
QVX_INSTANTIATE_PROGRAMS(double, 1)
