#include "CorvaneTrion/modules/dynamics/limiter.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"

namespace {

// The level is held to the control's 32 dB either way (the silence level stays
// silence): a damaged record's level, held only at +96 dB, sounded far
// beyond anything the control gives.
constexpr float kMaxLevelDb = 32.0f;

}  // namespace

template <typename T, int Q>
limiter<T, Q>::limiter(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, limiterPreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void limiter<T, Q>::writeDefaults()
{
    limiterPreset& s = this->m_state;
    s.compressor = {-16.0f, 5000.0f, 50.0f};
    s.outputLevelDb = 0.0f;
}

template <typename T, int Q>
void limiter<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool)
{
    if (id != limiterIds::kCompression && id != limiterIds::kThreshold)
        return;
    simpleCompressorRecord s;
    T rate;
    {
        qvxEngineLock lock(this->m_pEngine);
        s = this->m_state;
        rate = T(this->getSampleRate());
    }
    m_stage.deriveSetting(rate, s, id, f);
}

template <typename T, int Q>
void limiter<T, Q>::takeOrPrepareCurves()
{
    m_stage.takeOrPrepare(m_pair, this->ownsDerived(), T(this->getSampleRate()), this->m_state);
}

template <typename T, int Q>
bool limiter<T, Q>::setParameter(int32_t id, float f, int32_t, bool)
{
    limiterPreset& s = this->m_state;
    switch (id) {
    case limiterIds::kCompression:
    case limiterIds::kThreshold:
        if (id == limiterIds::kCompression)
            s.compressor.steepness = std::max(100.0f * f, 1.0f);
        else
            s.compressor.thresholdDb = f;
        takeOrPrepareCurves();
        this->setParameterFloat(limiterIds::kOutputLevel, qvxSanitizedFloat(s.outputLevelDb));
        return true;
    case limiterIds::kAttack:
        m_pair.update(this->storeRaw(s.compressor.timeMs, f));
        return true;
    case limiterIds::kOutputLevel:
        m_outputGain = this->outputGain(qvxStoredLevelInRange(this->storeRaw(s.outputLevelDb, f), -kMaxLevelDb, kMaxLevelDb), 0.0f);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool limiter<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool*)
{
    const limiterPreset& s = this->m_state;
    switch (id) {
    case limiterIds::kCompression:
        *f = qvxSanitizedFloat(s.compressor.steepness) / 100.0f;
        return true;
    case limiterIds::kThreshold:
        *f = qvxSanitizedFloat(s.compressor.thresholdDb);
        return true;
    case limiterIds::kAttack:
        *f = qvxSanitizedFloat(s.compressor.timeMs);
        return true;
    case limiterIds::kOutputLevel:
        *f = qvxSanitizedFloat(s.outputLevelDb);
        return true;
    case limiterIds::kGainReduction:
        // Written for the panel's meter, which ignores the answer.
        *f = m_pair.meterDb();
        return false;
    default:
        return false;
    }
}

template <typename T, int Q>
void limiter<T, Q>::OnPrepare()
{
    m_pair.prepare(T(this->getSampleRate()), this->m_state, true);
    this->setParameterFloat(limiterIds::kOutputLevel, qvxSanitizedFloat(this->m_state.outputLevelDb));
}

template <typename T, int Q>
void limiter<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void limiter<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    m_pair.run(buffers, count, channelCount, m_outputGain);
}

void limiter_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("limiter", limiter, 5);
}

template class limiter<float, 0>;
template class limiter<double, 1>;
