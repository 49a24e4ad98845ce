/*
 * Computes one gain per sample from the summed squares of both channels and multiplies it, with a
 * fixed output gain, into the buffers in place. Settings live in m_state; each row's derive step
 * converts its stored word and passes it to m_compressor or m_outputGain. OnPrepare runs the same
 * conversions again once the sample rate is known, then clears the detector, so it has to come
 * before the first block.
 */
#include "CorvaneTrion/modules/dynamics/compressor2.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"

template <typename T, int Q>
compressor2<T, Q>::compressor2(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, compressor2Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void compressor2<T, Q>::writeDefaults()
{
    compressor2Preset& s = this->m_state;
    s.attackMs = 10.0f;
    s.releaseMs = 100.0f;
    s.thresholdDb = -24.0f;
    s.compression = 4.0f;
    s.outputLevelDb = 0.0f;
}

template <typename T, int Q>
const auto& compressor2<T, Q>::bindingTable()
{
    // The first four rows come from compressor2LawRows, a separate class that takes the address of
    // the steps they name, so those steps must stay public. The output level's row is written
    // inside this class and can use private members.
    static constexpr qvxBinding<compressor2<T, Q>, compressor2Preset> rows[] = {
        LawRows::ratio(compressor2Ids::kCompression),
        LawRows::threshold(compressor2Ids::kThreshold),
        LawRows::attack(compressor2Ids::kAttack),
        LawRows::release(compressor2Ids::kRelease),
        {.id = compressor2Ids::kOutputLevel, .number = levelWord, .derive = &compressor2::outputLevelChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool compressor2<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool compressor2<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // The meter value is computed on request and has no row in the table, so it is caught before
    // the lookup. A ratio reading of 4 with an envelope of 8 gives (0.25 - 1) * 8 = -6.
    if (id == compressor2Ids::kGainReduction) {
        // Gain reduction in dB for the panel's meter, which polls without
        // looking at the answer: the value is written, the answer stays 0.
        *f = float((T(1) / m_compressor.getRatio() - T(1)) * m_compressor.getEnvelope());
        return false;
    }
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void compressor2<T, Q>::ratioChanged(int32_t)
{
    // The detector is given the inverse of the stored number: 4 becomes 0.25, while 0 is first
    // raised to 0.01 and becomes 100.
    m_compressor.setRatio(T(compressor2Slope(qvxSanitizedFloat(this->m_state.compression))));
}

template <typename T, int Q>
void compressor2<T, Q>::thresholdChanged(int32_t)
{
    // The range is applied to the value passed on, not to the record, so an out-of-range word
    // stays stored as it was.
    m_compressor.setThreshold(T(compressor2Threshold(qvxSanitizedFloat(this->m_state.thresholdDb))));
}

template <typename T, int Q>
void compressor2<T, Q>::attackChanged(int32_t)
{
    m_compressor.setAttack(T(qvxSanitizedFloat(this->m_state.attackMs)));
}

template <typename T, int Q>
void compressor2<T, Q>::releaseChanged(int32_t)
{
    m_compressor.setRelease(T(qvxSanitizedFloat(this->m_state.releaseMs)));
}

template <typename T, int Q>
void compressor2<T, Q>::outputLevelChanged(int32_t)
{
    m_outputGain = this->outputGain(compressor2OutputLevel(qvxSanitizedFloat(this->m_state.outputLevelDb)), 0.0f);
}

template <typename T, int Q>
void compressor2<T, Q>::OnPrepare()
{
    // The rate goes in first because times in milliseconds only become sample counts through it:
    // 10 ms is 480 samples at 48000 Hz.
    m_compressor.setSampleRate(T(this->getSampleRate()));
    attackChanged(0);
    releaseChanged(0);
    ratioChanged(0);
    thresholdChanged(0);
    m_compressor.resetState();
    // m_outputGain starts at 0, which would silence the block, so a prepare must also bring in the
    // level.
    this->setParameterFloat(compressor2Ids::kOutputLevel, qvxSanitizedFloat(this->m_state.outputLevelDb));
}

namespace {
// A compression below 1 raises the gain by (1/R - 1) times the excess, up to
// 99 times it: a loud passage would overflow the gain to inf. No more than
// +96 dB is applied, which no real setting reaches.
template <typename T>
T heldGain(T g)
{
    constexpr T kMaxGain = T(63095.734448019);  // 10^(96/20)
    // The order of the comparison matters: a NaN compares false and so comes out as the cap, just
    // as inf does. With std::min(g, kMaxGain) the NaN would pass through.
    return g < kMaxGain ? g : kMaxGain;
}
}

template <typename T, int Q>
void compressor2<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void compressor2<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    if (channelCount <= 0)
        return;
    T* left = buffers[0].data();
    if (channelCount == 1) {
        // One channel stands for both of a pair, so mono and stereo of the
        // same signal meet the same threshold.
        for (int32_t i = 0; i < count; ++i) {
            // Twice the square equals what the stereo branch would sum for two equal channels: 0.5
            // gives 0.5, the same as 0.25 + 0.25.
            const T u = left[i];
            left[i] = u * heldGain(m_compressor.computeGain(T(2) * u * u)) * m_outputGain;
        }
        return;
    }
    T* right = buffers[1].data();
    for (int32_t i = 0; i < count; ++i) {
        // The detector is called once per frame, before either sample is overwritten. A call per
        // channel would step its envelope twice as fast, and writing left first would feed an
        // already compressed value into the sum.
        const T g = heldGain(m_compressor.computeGain(left[i] * left[i] + right[i] * right[i]));
        left[i] = left[i] * g * m_outputGain;
        right[i] = right[i] * g * m_outputGain;
    }
}

void compressor2_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("compressor2", compressor2, 1);
}

template class compressor2<float, 0>;
template class compressor2<double, 1>;
