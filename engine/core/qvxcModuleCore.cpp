/*
 * Runs the part of an effect module that all kinds share: parameters, preset records, preparation,
 * block processing and the panel, with hooks such as OnPrepare, OnSetPreset and process supplying
 * what differs by kind. Typed setters derive a value first and store it under the lock from
 * getLock, which is the engine's lock, or the module's own when it is off the rack. prepare must
 * succeed before unprepare has any effect, and it arms the fade-in ramps that applyStartRamps
 * advances block by block. Foreign sample buffers are copied to the module's own type, sent
 * through processChecked, which wraps process with a check for non-finite samples, and copied
 * back.
 */
#include "engine/core/qvxcModuleCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/qvxFlushDenormals.h"
#include "engine/core/qvxGUISink.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/core/qvxRecordIO.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "dsp/filters/qvxNonFinite.h"

template <typename T, int Q>
qvxcModuleCore<T, Q>::qvxcModuleCore(qvxcGenericNative<T, Q>* engine) : m_pEngine(engine)
{
}

template <typename T, int Q>
qvxcModuleCore<T, Q>::~qvxcModuleCore() = default;

// ---------------------------------------------------------------- parameters

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::setParameterTextLocked(int32_t id, const std::string& text)
{
    qvxEngineLock lock(*getLock());
    return setParameterText(id, text);
}

// Runs deriveParameter ahead of the store, so its work does not lengthen the time the setter holds
// the engine lock. A setter must declare it before its qvxEngineLock: locals die in reverse order,
// so the engine lock goes first and the ownership mark still stands while setParameter runs. It
// also fixes the lock order, derive lock before engine lock; since the derive lock is only tried,
// a setter never waits for it.
template <typename T, int Q>
class qvxcModuleCore<T, Q>::DeriveScope {
public:
    DeriveScope(qvxcModuleCore& module, int32_t id, float f, int32_t i, bool b)
        : m_module(module), m_lock(module.m_deriveLock, std::try_to_lock)
    {
        // Another thread deriving for this module leaves this setter the
        // plain way: everything under the engine lock.
        if (!m_lock.owns_lock())
            return;
        // The mutex is recursive, so a setter called from within another on the same thread gets
        // here again. Only the outermost scope, going from depth 0 to 1, writes the owner; the
        // depth is a plain counter guarded by m_lock.
        if (m_module.m_iDeriveDepth++ == 0)
            m_module.m_deriveOwner.store(std::this_thread::get_id());
        m_module.deriveParameter(id, f, i, b);
    }
    ~DeriveScope()
    {
        // The body runs before the members are destroyed, so the depth and the owner are updated
        // while m_lock is still held. A default thread id equals that of no running thread.
        if (m_lock.owns_lock() && --m_module.m_iDeriveDepth == 0)
            m_module.m_deriveOwner.store(std::thread::id());
    }
    DeriveScope(const DeriveScope&) = delete;
    DeriveScope& operator=(const DeriveScope&) = delete;

private:
    qvxcModuleCore& m_module;
    std::unique_lock<std::recursive_mutex> m_lock;
};

// Answers whether the calling thread has a DeriveScope open on this module, and so whether the
// derived values are its own. It needs no lock: only the calling thread can set or clear its own
// id, so the answer cannot change under it. It is false in a setter whose try_lock failed.
template <typename T, int Q>
bool qvxcModuleCore<T, Q>::ownsDerived() const
{
    return m_deriveOwner.load() == std::this_thread::get_id();
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::setParameterBool(int32_t id, bool value)
{
    DeriveScope derive(*this, id, 0.0f, 0, value);
    qvxEngineLock lock(*getLock());
    // The enable switch is held by this class and never reaches setParameter. Both skip calls go
    // straight to the engine, because the wrappers below would pass false as the first argument
    // instead of true.
    if (id == QVX_PARAM_MODULE_ENABLE) {
        m_bEnabled = value;
        // Restart the engine's ramps so the switch does not click; the output
        // comes back with the fast step. A module off the rack plays nothing.
        if (!isOffRack()) {
            m_pEngine->doSkipProcessing(true, false);
            m_pEngine->dontSkipProcessing();
        }
        return true;
    }
    // All setters funnel into one setParameter with three value slots; those the caller did not
    // supply are zero or false.
    return setParameter(id, 0.0f, 0, value);
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::setParameterInt(int32_t id, int32_t value)
{
    DeriveScope derive(*this, id, 0.0f, value, false);
    qvxEngineLock lock(*getLock());
    return setParameter(id, 0.0f, value, false);
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::setParameterFloat(int32_t id, float value)
{
    DeriveScope derive(*this, id, value, 0, false);
    qvxEngineLock lock(*getLock());
    return setParameter(id, value, 0, false);
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::getParameterArrayLocked(int32_t id, float* values, int32_t count)
{
    qvxEngineLock lock(*getLock());
    return getParameterArray(id, values, count);
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::getParameterTextLocked(int32_t id, std::string* text)
{
    qvxEngineLock lock(*getLock());
    return getParameterText(id, text);
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::getParameterBool(int32_t id, bool* value)
{
    qvxEngineLock lock(*getLock());
    if (id == QVX_PARAM_MODULE_ENABLE) {
        *value = m_bEnabled;
        return true;
    }
    // getParameter writes to all three slots, so the two types not asked for land in locals and
    // are dropped.
    float f = 0.0f;
    int32_t i = 0;
    return getParameter(id, &f, &i, value);
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::getParameterInt(int32_t id, int32_t* value)
{
    qvxEngineLock lock(*getLock());
    float f = 0.0f;
    bool b = false;
    return getParameter(id, &f, value, &b);
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::getParameterFloat(int32_t id, float* value)
{
    qvxEngineLock lock(*getLock());
    int32_t i = 0;
    bool b = false;
    return getParameter(id, value, &i, &b);
}

// ---------------------------------------------------------------- preset blobs

template <typename T, int Q>
int32_t qvxcModuleCore<T, Q>::getPresetBlobSize(int32_t type)
{
    const int32_t header = qvxBlobHeaderSize(type);
    // An unknown type has header size 0 and gives 0 here, not the bare state size, so a caller can
    // tell it from a real record.
    return header ? getStateSize() + header : 0;
}

template <typename T, int Q>
uint8_t* qvxcModuleCore<T, Q>::getPresetBlob(int32_t type)
{
    const int32_t header = qvxBlobHeaderSize(type);
    if (!header)
        return nullptr;
    const int32_t stateSize = getStateSize();
    // The caller owns the returned array and must free it with delete[]. If OnGetPreset gives
    // null, the state part stays zero but the blob keeps its full size.
    uint8_t* blob = new uint8_t[size_t(header + stateSize)]();
    qvxPutLEInt32(blob + QVX_BLOB_ENABLED_OFFSET, m_bEnabled ? QVX_SWITCH_ON : 0);
    // On means one channel. setPreset reads any other value as two channels, so a zero field loads
    // as stereo.
    qvxPutLEInt32(blob + QVX_BLOB_CHANNELS_OFFSET, getProcessChannels() == 1 ? QVX_SWITCH_ON : 0);
    // The long header's float 0.0 and reserved words are zero bytes: the
    // zero-initialised block already holds them.
    std::unique_ptr<uint8_t[]> state(OnGetPreset());
    if (state)
        std::memcpy(blob + header, state.get(), size_t(stateSize));
    return blob;
}

template <typename T, int Q>
int32_t qvxcModuleCore<T, Q>::resetPreset()
{
    m_bEnabled = true;
    // A null record of length 0 asks the kind for its defaults. The channel count is not touched
    // here.
    const int32_t r = OnSetPreset(nullptr, 0);
    checkGuardBytes("resetting preset");
    return r;
}

template <typename T, int Q>
int32_t qvxcModuleCore<T, Q>::setPreset(const uint8_t* blob, int32_t length, int32_t type)
{
    const int32_t header = qvxBlobHeaderSize(type);
    if (!header)
        return 0;
    // The accepted range runs from the header alone up to the current full size. With a state of
    // 100 bytes, a record carrying 60 counts as older, 100 as current, and 101 is refused.
    const int32_t expected = getPresetBlobSize(type);
    // Everything is checked before the module is touched, so a refused blob
    // leaves it exactly as it was.
    if (!blob || length < header || length > expected) {
        QVX_LOG(QVX_LOG_STATUS, "Module %s refuses a preset of %d bytes, expected %d", getModuleName(), length,
                expected);
        return 0;
    }
    const bool older = length < expected;
    if (older && !acceptsOlderPresets()) {
        QVX_LOG(QVX_LOG_STATUS, "Module does not accept older version presets");
        return 0;
    }

    // The kind has the last word on its record (OnSetPreset answers 0 when it
    // refuses it), so the header is applied only once the record is taken.
    const bool enabled = qvxGetLEInt32(blob + QVX_BLOB_ENABLED_OFFSET) == QVX_SWITCH_ON;
    const int32_t channels = qvxGetLEInt32(blob + QVX_BLOB_CHANNELS_OFFSET) == QVX_SWITCH_ON ? 1 : 2;
    std::unique_ptr<uint8_t[]> kept;
    if (older) {
        QVX_LOG(QVX_LOG_STATUS,
                "Module preset size differs from current version, probably an old version. Applying default values "
                "first.");
        // The defaults go in before the kind has judged the record: what it
        // held comes back if the record is refused.
        kept.reset(OnGetPreset());
        // A short record leaves the fields beyond its end unwritten; with the defaults in first,
        // those fields do not keep values from the previous preset.
        OnSetPreset(nullptr, 0);
        checkGuardBytes("resetting preset due to bad preset");
    }
    const int32_t r = OnSetPreset(blob + header, length - header);
    if (!r) {
        // Only the older path has overwritten anything before the verdict, so only it has a copy
        // to put back. A full-size record relies on OnSetPreset leaving the state alone when it
        // answers 0.
        if (kept)
            OnSetPreset(kept.get(), getStateSize());
        QVX_LOG(QVX_LOG_STATUS, "Module %s refuses the record of its preset and stays as it was", getModuleName());
        return 0;
    }
    m_bEnabled = enabled;
    setProcessChannels(channels);
    checkGuardBytes("loading preset");
    return r;
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::checkGuardBytes(const char* context)
{
    uint32_t* const guards[4] = {pCheckGuardBytes00, pCheckGuardBytes01, pCheckGuardBytes02, pCheckGuardBytes03};
    static const char* const names[4] = {"pCheckGuardBytes00", "pCheckGuardBytes01", "pCheckGuardBytes02",
                                         "pCheckGuardBytes03"};
    bool sound = true;
    for (int k = 0; k < 4; ++k) {
        // A null guard pointer is skipped. The loop goes on after a bad guard so that each one is
        // logged, while the user gets a single message.
        if (guards[k] && *guards[k] != QVX_GUARD_BYTES) {
            QVX_LOG(QVX_LOG_BUG, "Module %s => %s != QVX_GUARD_BYTES => 0x%08x", getModuleName(), names[k],
                    *guards[k]);
            sound = false;
        }
    }
    if (!sound)
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
                   "Error - Please contact Tolvik\nthat the following error has occured:\nWhen %s, \"%s\" has corrupt "
                   "guard bytes",
                   context, getModuleName());
    return sound;
}

// ---------------------------------------------------------------- preparation

template <typename T, int Q>
void qvxcModuleCore<T, Q>::prepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcModuleCore", "prepare"));
    if (m_bPrepared) {
        QVX_LOG(QVX_LOG_STATUS, "Already prepared... Returning...");
        return;
    }
    // Asked once: the skip raised is the skip lowered.
    const bool heard = playsInRack();
    if (heard)
        doSkipProcessing();
    qvxEngineLock lock(*getLock());
    try {
        OnPrepare();
    } catch (...) {
        // A preparation that cannot get its memory: the skip raised above
        // ends here, and the engine's caller refuses the module.
        if (heard)
            dontSkipProcessing();
        // m_bPrepared is still false here, so a later prepare runs in full, and the engine lock is
        // released as the exception leaves.
        throw;
    }
    checkGuardBytes("preparing stream");
    if (heard)
        dontSkipProcessing();
    // Both ramps start from silence each time the module is prepared. A caller that wants full
    // level at once must call skipStartRamps after this, not before.
    m_bInputRampActive = m_bOutputRampActive = true;
    m_inputRampGain = m_outputRampGain = 0;
    m_bPrepared = true;
    refreshGUI();
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::unprepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcModuleCore", "unprepare"));
    if (!m_bPrepared) {
        QVX_LOG(QVX_LOG_STATUS, "Already unprepared... Returning...");
        return;
    }
    const bool heard = playsInRack();
    if (heard)
        doSkipProcessing();
    qvxEngineLock lock(*getLock());
    OnUnprepare();
    checkGuardBytes("unpreparing stream");
    if (heard)
        dontSkipProcessing();
    m_bPrepared = false;
}

template <typename T, int Q>
float qvxcModuleCore<T, Q>::getSampleRate()
{
    return m_pEngine->getInternalSampleRate();
}

template <typename T, int Q>
bool qvxcModuleCore<T, Q>::playsInRack()
{
    // Blocks reach the chain's modules only. One made beside the rack, or
    // outside any (the snapshot and CPU-load commands make every kind on
    // its own), would hold the rack's sound up for nothing: made one after
    // the other, they kept it silent for seconds.
    return !isOffRack() && m_pEngine->getModuleIndex(this) >= 0;
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::doSkipProcessing()
{
    // Raise and lower test the same condition, so calls stay paired as long as the off-rack state
    // does not change in between.
    if (!isOffRack())
        m_pEngine->doSkipProcessing(false, false);
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::dontSkipProcessing()
{
    if (!isOffRack())
        m_pEngine->dontSkipProcessing();
}

template <typename T, int Q>
std::recursive_mutex* qvxcModuleCore<T, Q>::getLock()
{
    // A module off the rack has its own mutex, so work on it does not contend with the engine.
    // Both mutexes are recursive, so a thread that already holds the lock can call another locking
    // method.
    return isOffRack() ? &m_offRackLock : m_pEngine->getLock();
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::skipStartRamps()
{
    m_bInputRampActive = m_bOutputRampActive = false;
    m_inputRampGain = m_outputRampGain = T(1);
}

// ---------------------------------------------------------------- processing

template <typename T, int Q>
template <typename S>
void qvxcModuleCore<T, Q>::processForeignBuffers(S** channels, int32_t count, int32_t channelCount)
{
    if (count <= 0)
        return;
    // The tweak pages' measurements and the tests run a module from their
    // own threads: in the audio threads' modes, so that they measure the
    // arithmetic that plays (the sample loops leave denormals to them).
    qvxScopedFlushDenormals audioThreadModes;
    channelCount = std::clamp(channelCount, int32_t(0), int32_t(2));
    // Both buffers are grown even for mono, as processChecked receives the pair; channels beyond
    // channelCount are not filled.
    m_channelBuffers[0].grow(count);
    m_channelBuffers[1].grow(count);
    for (int32_t c = 0; c < channelCount; ++c) {
        T* own = m_channelBuffers[c].data();
        const S* in = channels[c];
        for (int32_t j = 0; j < count; ++j)
            own[j] = T(in[j]);
    }
    processChecked(m_channelBuffers, count, channelCount);
    for (int32_t c = 0; c < channelCount; ++c) {
        const T* own = m_channelBuffers[c].data();
        S* out = channels[c];
        for (int32_t j = 0; j < count; ++j)
            out[j] = S(own[j]);
    }
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::processFloatBuffers(float** channels, int32_t count, int32_t channelCount)
{
    processForeignBuffers(channels, count, channelCount);
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::processDoubleBuffers(double** channels, int32_t count, int32_t channelCount)
{
    processForeignBuffers(channels, count, channelCount);
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::applyStartRamps(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount,
                                           bool input)
{
    if (!m_bInputRampActive && !m_bOutputRampActive)
        return;
    bool& active = input ? m_bInputRampActive : m_bOutputRampActive;
    T& gain = input ? m_inputRampGain : m_outputRampGain;
    if (!active)
        return;
    // 10 / r per sample: r / 10 samples, 100 ms at any rate.
    const T r = T(getSampleRate());
    const T step = T(1000) / (r * T(100));
    T* left = buffers[0].data();
    T* right = channelCount == 2 ? buffers[1].data() : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // The gain carries over between blocks. At 48000 Hz the step is 1/4800, so a 480-sample
        // block ends at 0.1 and the next continues from there. Stepping before use makes the first
        // sample 1/4800 rather than 0.
        gain += step;
        // From the sample that reaches unity on, the rest of the block passes unchanged.
        if (gain >= T(1)) {
            active = false;
            return;
        }
        if (channelCount >= 1)
            left[i] *= gain;
        if (right)
            right[i] *= gain;
    }
}

template <typename T, int Q>
int64_t qvxcModuleCore<T, Q>::feedbackTail(double loopSamples, double loopGain, double capSamples)
{
    // Written as a negation so that a NaN length also gives 0.
    if (!(loopSamples > 0.0))
        return 0;
    const double g = std::fabs(loopGain);
    // A gain of 0 leaves a single pass of the loop. A loop of 1000 samples at gain 0.5 needs 13.3
    // passes to fall to 1e-4, rounded up to 14, plus the first: 15000 samples. The sign of the
    // gain does not matter.
    double tail = loopSamples;
    // -80 dB: g^k = 1e-4. A loop that does not decay (or a NaN) rings for the cap.
    if (!(g < 1.0))
        tail = capSamples;
    else if (g > 0.0)
        tail = loopSamples * (1.0 + std::ceil(std::log(1e-4) / std::log(g)));
    // The upper bound is lifted to at least 0 because std::clamp requires its bounds in order.
    return int64_t(std::clamp(tail, 0.0, std::max(capSamples, 0.0)));
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::process(qvxcSampleBuffer<T>*, int32_t, int32_t)
{
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::processChecked(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount,
                                          bool inputFinite)
{
    channelCount = std::clamp(channelCount, int32_t(0), int32_t(2));
    // The input is looked at too: a delay line or a look-ahead takes a bad
    // sample in now and would play it only blocks later.
    int32_t from = count;
    // A caller that has already checked its input can pass inputFinite to save this scan; the
    // output is scanned regardless.
    if (!inputFinite)
        for (int32_t c = 0; c < channelCount; ++c)
            from = std::min(from, qvxFirstNonFinite(buffers[c].data(), count));
    process(buffers, count, channelCount);
    // Each scan stops at the earliest bad sample so far, so from only shrinks. With 64 samples, a
    // bad input at 40 and a bad right output at 10, both channels are silenced from 10 on and keep
    // samples 0 to 9.
    for (int32_t c = 0; c < channelCount; ++c)
        from = qvxFirstNonFinite(buffers[c].data(), from);
    if (from == count)
        return;
    for (int32_t c = 0; c < channelCount; ++c)
        std::fill(buffers[c].data() + from, buffers[c].data() + count, T(0));
    // Silencing the block is not enough: a non-finite value held in filter memory would come back
    // in the next one, so the halfband filters are reset and the kind gets OnRest.
    m_halfband[0].reset();
    m_halfband[1].reset();
    OnRest();
    qvxCountNonFiniteReset(getModuleName());
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::processMerge(qvxcSampleBuffer<T>*, qvxcSampleBuffer<T>*, qvxcSampleBuffer<T>*, int32_t,
                                        int32_t)
{
}

// ---------------------------------------------------------------- panel

template <typename T, int Q>
qvxPanelHandle qvxcModuleCore<T, Q>::createGUIPanel(qvxWindowHandle parent, void* extra)
{
    qvxGUISink* rack = m_pEngine->getGUIPointer();
    return rack ? rack->createModulePanel(this, parent, extra) : nullptr;
}

template <typename T, int Q>
qvxPanelHandle qvxcModuleCore<T, Q>::getGUI(qvxWindowHandle parent, void* extra)
{
    qvxEngineLock lock(*getLock());
    // The panel is made on the first call and then reused, so later parent and extra arguments are
    // ignored. If creation gives null, the next call tries again.
    if (!m_pGUI.load())
        m_pGUI.store(createGUIPanel(parent, extra));
    return m_pGUI.load();
}

template <typename T, int Q>
void qvxcModuleCore<T, Q>::destroyGUI()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcModuleCore", "destroyGUI"));
    qvxEngineLock lock(*getLock());
    // The handle is taken out before the panel is destroyed, so a repeated call finds null and
    // cannot destroy it twice.
    if (qvxPanelHandle panel = m_pGUI.exchange(nullptr)) {
        if (qvxGUISink* rack = m_pEngine->getGUIPointer())
            rack->destroyModulePanel(panel);
    }
    checkGuardBytes("closing GUI");
}

// The member definitions live in this source file, so each type and number pair in use must be
// instantiated here; another pair would fail to link.
template class qvxcModuleCore<float, 0>;
template class qvxcModuleCore<double, 1>;
