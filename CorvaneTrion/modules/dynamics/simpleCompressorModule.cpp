/*
 * Runs the shared kernel over audio blocks and keeps its curves in step with the stored record. A
 * new steepness or threshold takes two steps: deriveParameter fills m_stage from a copy of the
 * state, then curvesChanged brings the curves into m_pair. followCurves comes after the curves in
 * both curvesChanged and OnPrepare, because a kind's output gain may depend on them.
 */
#include "CorvaneTrion/modules/dynamics/simpleCompressorModule.h"

#include <mutex>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/core/qvxWideIsa.h"

template <typename T, int Q>
void simpleCompressorModule<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool)
{
    // Other settings, attack among them, need no new curves.
    if (id != simpleCompressorIds::kCompression && id != simpleCompressorIds::kThreshold)
        return;
    // Record and rate are copied under one lock so they match; the derivation then runs after the
    // lock is released.
    simpleCompressorRecord s;
    T rate;
    {
        qvxEngineLock lock(this->m_pEngine);
        s = this->m_state;
        rate = T(this->getSampleRate());
    }
    // The copy still holds the old value, so the new one travels separately as id and f.
    m_stage.deriveSetting(rate, s, id, f);
}

template <typename T, int Q>
void simpleCompressorModule<T, Q>::curvesChanged(int32_t)
{
    m_stage.takeOrPrepare(m_pair, this->ownsDerived(), T(this->getSampleRate()), this->m_state);
    followCurves();
}

template <typename T, int Q>
void simpleCompressorModule<T, Q>::attackChanged(int32_t)
{
    m_pair.update(qvxSanitizedFloat(this->m_state.compressor.timeMs));
}

template <typename T, int Q>
T simpleCompressorModule<T, Q>::levelGain(float maxDb) const
{
    return this->outputGain(qvxStoredLevelInRange(this->m_state.outputLevelDb, -maxDb, maxDb), 0.0f);
}

template <typename T, int Q>
bool simpleCompressorModule<T, Q>::readMeter(float* f) const
{
    *f = m_pair.meterDb();
    return false;
}

template <typename T, int Q>
void simpleCompressorModule<T, Q>::OnPrepare()
{
    m_pair.prepare(T(this->getSampleRate()), this->m_state, true);
    // The stage's curves take their storage here, so that a setter's derive,
    // on whichever thread a controller sets it, refills them without
    // allocating; one deriving beside it now takes its own.
    std::unique_lock<std::recursive_mutex> deriving(this->m_deriveLock, std::try_to_lock);
    // If a setter holds the lock, this refill is skipped without waiting; curves already staged
    // are left for curvesChanged to take.
    if (deriving.owns_lock() && !m_stage.staged)
        m_stage.pair.prepare(T(this->getSampleRate()), this->m_state, false);
    followCurves();
}

template <typename T, int Q>
void simpleCompressorModule<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void simpleCompressorModule<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    m_pair.run(buffers, count, channelCount, m_outputGain);
}

template class simpleCompressorModule<float, 0>;
template class simpleCompressorModule<double, 1>;
