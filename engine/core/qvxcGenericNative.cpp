#include "engine/core/qvxcGenericNative.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/qvxThread.h"

#include "base/core/qvxAppPaths.h"
#include "engine/core/qvxGUISink.h"
#include "engine/core/qvxHostHooks.h"
#include "storage/programs/qvxPresetManager.h"
#include "engine/core/qvxSetupLogging.h"
#include "engine/core/qvxTemplateName.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
void qvxcControlCallback_GN<T, Q>::controlPressed()
{
    m_pEngine->beginAutomationGesture();
}

template <typename T, int Q>
void qvxcControlCallback_GN<T, Q>::controlReleased()
{
    m_pEngine->endAutomationGesture();
}

template <typename T, int Q>
qvxcGenericNative<T, Q>::qvxcGenericNative(qvxHostHooks* host) : m_pHost(nullptr)
{
    // Buffers, containers, oversampling state and the lock are empty or
    // zeroed by their initialisers.
    setupLogging();
    m_pHost = host;
    m_strInstallFolder = qvxInstallationFolder();
    m_pPresetManager = createPresetManager(QVX_FACTORY_BANKS);
    loadEngineOptions();

    m_iCriticalThreadId.store(QVX_NO_THREAD);
    m_bFastRamp.store(false);
    m_bNoDelay.store(false);
    m_iSkipCounter.store(0);
    resetRamps();
    m_bSwitchFadeOut.store(false);
    m_bSwitchFadeIn.store(false);
    m_iChannels.store(-1);
    m_fSampleRate.store(44100.0f);
    m_iBlockLength.store(0);
    m_silenceThreshold = T(std::exp(-80.0 / QVX_DB_DIVISOR));

    setLevelDB(0.0f, true);
    setLevelDB(0.0f, false);
    m_bInputAutoLevel.store(false);
    m_bOutputAutoLevel.store(false);
    m_inputMeter.store(T(0));
    m_inputMeterAfterGain.store(T(0));
    m_outputMeter.store(T(0));
    m_limiterLamp.store(T(0));
    m_limiterGain = T(1);

    reserveHostBlock(QVX_DEFAULT_HOST_PIECE);
    m_silentPiece.allocate(qvxcOversampler<T, Q>::FACTOR * QVX_SILENT_CHUNK);
    if (isOversampling()) {
        // The resampler's own delay: where an impulse through a fresh pair
        // peaks, so that a change to the filters changes what hosts are told.
        constexpr int32_t n = 64;
        qvxcOversampler<T, Q> probe;
        std::vector<T> x(size_t(qvxcOversampler<T, Q>::FACTOR * n), T(0));
        x[0] = T(1);
        probe.upsample(x.data(), n, 0);
        probe.downsample(x.data(), n, 0);
        int32_t peak = 0;
        for (int32_t i = 1; i < n; ++i)
            if (std::fabs(x[size_t(i)]) > std::fabs(x[size_t(peak)]))
                peak = i;
        m_iResamplerLatency = peak;
        m_iLatency.store(peak);
    }

    clearParamMap(m_paramMap, m_chain, -1);
    mapAllParameters(m_paramMap, m_chain, -1);
    verifyParamMap(m_paramMap, m_chain);

    m_automatable.fill(AutomatableParameter{});
    m_iCurrentAutomatableParameter = -1;
    m_pControlCallback = std::make_unique<qvxcControlCallback_GN<T, Q>>(this);
    // Made last: it reaches the engine only through requests, which come
    // once construction is over.
    m_programWorker = std::thread([this] { runProgramWorker(); });
}

template <typename T, int Q>
qvxcGenericNative<T, Q>::~qvxcGenericNative()
{
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "~qvxcGenericNative"));
    stopProgramWorker();
    reportBlockFacts();
    deleteCurrentModules(m_paramMap, m_chain);
    for (Xi_miscCoreAccess* module : m_retired)
        delete module;
    m_retired.clear();
    releasePresetManager(m_pPresetManager);
    m_pPresetManager = nullptr;
    m_pControlCallback.reset();
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::doSkipProcessing(bool fast, bool noDelay)
{
    // The first skip lets the sound fade out before the blocks go silent;
    // one within another finds them silent already.
    const bool first = m_iSkipCounter.load() <= 0;
    if (first) {
        m_iSkipWaiters.fetch_add(1);
        awaitSilentOutput();
    }
    if (fast)
        m_bFastRamp.store(true);
    if (noDelay)
        m_bNoDelay.store(true);
    const int32_t count = ++m_iSkipCounter;
    if (first)
        m_iSkipWaiters.fetch_sub(1);
    resetRamps();
    // A switch from MIDI or a host's value runs here on the audio thread,
    // where a row would format and write a file: the row is left out there,
    // as routine as it is.
    if (qvxCurrentThreadId() != m_iCriticalThreadId.load())
        QVX_LOG(QVX_LOG_VERBOSE, "doSkipProcessing = %d", count);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::dontSkipProcessing()
{
    // Not clamped: an unmatched resume shows as a count below zero.
    const int32_t count = --m_iSkipCounter;
    if (qvxCurrentThreadId() != m_iCriticalThreadId.load())
        QVX_LOG(QVX_LOG_VERBOSE, "dontSkipProcessing = %d", count);
    // The last edit has ended: the chain may delay its sound otherwise now.
    if (count == 0)
        updateLatency();
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::awaitSilentOutput()
{
    const uint32_t audio = m_iCriticalThreadId.load();
    if (audio == QVX_NO_THREAD || audio == qvxCurrentThreadId())
        return;
    using Clock = std::chrono::steady_clock;
    // Blocks that stop coming mean no stream: the wait ends after a few of
    // the last ones' length, and never lasts beyond the limit.
    const double rate = std::max(double(m_fSampleRate.load()), 1.0);
    const auto blockTime = std::chrono::duration<double>(m_iLastHostFrames.load() / rate);
    const auto patience = std::max<Clock::duration>(std::chrono::milliseconds(20),
                                                    std::chrono::duration_cast<Clock::duration>(4 * blockTime));
    const auto start = Clock::now();
    const auto limit = start + 2 * patience + std::chrono::milliseconds(50);
    auto moved = start;
    uint32_t blocks = m_iBlocksRun.load();
    // An audio thread waiting for the lock waits for this one only if this
    // one holds it; otherwise its holder has just let go, the next block
    // runs, and the fade goes on.
    const bool mayHoldTheLock = qvxEngineLock::heldOnThisThread() > 0;
    while (!m_bOutputSilent.load() && !(mayHoldTheLock && m_bAudioWaitsForLock.load())) {
        const auto now = Clock::now();
        if (const uint32_t seen = m_iBlocksRun.load(); seen != blocks) {
            blocks = seen;
            moved = now;
        }
        if (now - moved > patience || now > limit)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::updateLatency()
{
    // A host is told from the threads it expects it on; an edit made on the
    // audio thread (a module switched by automation) is told by the next.
    if (qvxCurrentThreadId() == m_iCriticalThreadId.load())
        return;
    int32_t latency = 0;
    bool changed = false;
    {
        qvxEngineLock lock(m_lock);
        int64_t internal = 0;
        for (Xi_miscCoreAccess* entry : m_chain)
            if (entry->isActive())
                internal += std::max(core(entry)->getLatencySamples(), int32_t(0));
        const int64_t factor = isOversampling() ? qvxcOversampler<T, Q>::FACTOR : 1;
        latency = int32_t(std::min<int64_t>((internal + factor / 2) / factor + m_iResamplerLatency, INT32_MAX));
        m_iLatency.store(latency);
        changed = latency != m_iReportedLatency;
        m_iReportedLatency = latency;
    }
    if (changed && m_pHost)
        m_pHost->reportLatency(latency);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::resetRamps()
{
    m_inputRamp.store(T(0));
    m_outputRamp.store(m_bNoDelay.load() ? T(0) : T(-1));
    m_iRampRestarts.fetch_add(1);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::makeNoiseBuffer(int32_t n)
{
    m_noise.allocate(n);
    m_noiseSource.fill(m_noise.data(), n, T(1e-20));
}

template <typename T, int Q>
float qvxcGenericNative<T, Q>::getInternalSampleRate()
{
    const float rate = m_fSampleRate.load();
    return isOversampling() ? rate * 4.0f : rate;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::setSwitchFade(bool in)
{
    if (in)
        m_bSwitchFadeIn.store(true);
    else
        m_bSwitchFadeOut.store(true);
}

template <typename T, int Q>
qvxGUISink* qvxcGenericNative<T, Q>::createGUI(qvxWindowHandle parent)
{
    qvxEngineLock lock(m_lock);
    QVX_SCOPE(QVX_TNAME(Q, "qvxcGenericNative", "createGUI"));
    if (qvxGUISink* gui = m_pGUI.load()) {
        QVX_LOG(QVX_LOG_VERBOSE, "Returning existing m_pGUI");
        return gui;
    }
    QVX_LOG(QVX_LOG_VERBOSE, "Creating new m_pGUI");
    if (qvxGUISink* made = OnCreateGUI(parent))
        m_pGUI.store(made);
    qvxGUISink* gui = m_pGUI.load();
    if (gui)
        gui->OnRefreshGUI();
    return gui;
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::notifyGUI(int32_t value)
{
    if (qvxGUISink* gui = m_pGUI.load())
        gui->OnNotify(value);
}

template class qvxcControlCallback_GN<float, 0>;
template class qvxcControlCallback_GN<double, 1>;
template class qvxcGenericNative<float, 0>;
template class qvxcGenericNative<double, 1>;
