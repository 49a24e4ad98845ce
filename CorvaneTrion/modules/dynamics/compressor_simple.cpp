#include "CorvaneTrion/modules/dynamics/compressor_simple.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"

namespace {

// The level is held to the control's 16 dB either way (the silence level stays
// silence): a damaged record's level, held only at +96 dB, sounded far
// beyond anything the control gives.
constexpr float kMaxLevelDb = 16.0f;

}  // namespace

template <typename T, int Q>
compressor_simple<T, Q>::compressor_simple(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, compressor_simplePreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void compressor_simple<T, Q>::writeDefaults()
{
    compressor_simplePreset& s = this->m_state;
    s.compressor = {-48.0f, 500.0f, 100.0f};
    s.outputLevelDb = 0.0f;
}

// A typical guitar level of 0.125 leaves at the output level. A table gain
// of 0 there (only a damaged curve gives one) takes no make-up.
template <typename T, int Q>
void compressor_simple<T, Q>::updateMakeUpGain()
{
    const T level = this->outputGain(qvxStoredLevelInRange(this->m_state.outputLevelDb, -kMaxLevelDb, kMaxLevelDb), 0.0f);
    const T g = m_pair.blocks[0].gainAt(T(0.125));
    m_makeUpGain = g > T(0) ? level / g : level;
}

template <typename T, int Q>
void compressor_simple<T, Q>::deriveParameter(int32_t id, float f, int32_t, bool)
{
    if (id != compressor_simpleIds::kCompression && id != compressor_simpleIds::kThreshold)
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
void compressor_simple<T, Q>::takeOrPrepareCurves()
{
    m_stage.takeOrPrepare(m_pair, this->ownsDerived(), T(this->getSampleRate()), this->m_state);
}

template <typename T, int Q>
bool compressor_simple<T, Q>::setParameter(int32_t id, float f, int32_t, bool)
{
    compressor_simplePreset& s = this->m_state;
    switch (id) {
    case compressor_simpleIds::kCompression:
        s.compressor.steepness = std::max(100.0f * f, 1.0f);
        takeOrPrepareCurves();
        updateMakeUpGain();
        return true;
    case compressor_simpleIds::kThreshold:
        s.compressor.thresholdDb = f;
        takeOrPrepareCurves();
        updateMakeUpGain();
        return true;
    case compressor_simpleIds::kAttack:
        m_pair.update(this->storeRaw(s.compressor.timeMs, f));
        return true;
    case compressor_simpleIds::kOutputLevel:
        s.outputLevelDb = f;
        updateMakeUpGain();
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool compressor_simple<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool*)
{
    const compressor_simplePreset& s = this->m_state;
    switch (id) {
    case compressor_simpleIds::kCompression:
        *f = qvxSanitizedFloat(s.compressor.steepness) / 100.0f;
        return true;
    case compressor_simpleIds::kThreshold:
        *f = qvxSanitizedFloat(s.compressor.thresholdDb);
        return true;
    case compressor_simpleIds::kAttack:
        *f = qvxSanitizedFloat(s.compressor.timeMs);
        return true;
    case compressor_simpleIds::kOutputLevel:
        *f = qvxSanitizedFloat(s.outputLevelDb);
        return true;
    case compressor_simpleIds::kGainReduction:
        // Written for the panel's meter, which ignores the answer.
        *f = m_pair.meterDb();
        return false;
    default:
        return false;
    }
}

template <typename T, int Q>
void compressor_simple<T, Q>::OnPrepare()
{
    m_pair.prepare(T(this->getSampleRate()), this->m_state, true);
    updateMakeUpGain();
}

template <typename T, int Q>
void compressor_simple<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void compressor_simple<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    m_pair.run(buffers, count, channelCount, m_makeUpGain);
}

void compressor_simple_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("compressor_simple", compressor_simple, 5);
}

template class compressor_simple<float, 0>;
template class compressor_simple<double, 1>;
