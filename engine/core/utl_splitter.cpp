/*
 * Mixes two parallel chains back into one with per-channel gains derived from a shared settings
 * record. Presets go into the record through OnSetPreset, which leaves the gains alone; OnPrepare
 * then sends the stored values through the typed setters to setParameter, which stores each one
 * and recomputes the gains. processMerge reads only those gains, so a loaded preset is heard once
 * a preparation or a setter has run. The two opening kinds carry the same record but answer no
 * parameters.
 */
#include "engine/core/utl_splitter.h"

#include <algorithm>
#include <cstring>

#include "base/core/qvxRecordIO.h"
#include "base/core/qvxSampleUtil.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/message/qvxLog.h"

// Offsets 0, 4, 8 and 12 hold the four settings and 16 to 79 the reserved bytes; read() must use
// the same layout, or stored presets change meaning.
void utl_splitterState::write(uint8_t* out) const
{
    qvxPutLEFloat(out, dryWetMix);
    qvxPutLEFloat(out + 4, panA);
    qvxPutLEFloat(out + 8, panB);
    qvxPutLEInt32(out + 12, invertB);
    std::memcpy(out + 16, reserved, sizeof reserved);
}

void utl_splitterState::read(const uint8_t* in)
{
    dryWetMix = qvxGetLEFloat(in);
    panA = qvxGetLEFloat(in + 4);
    panB = qvxGetLEFloat(in + 8);
    invertB = qvxGetLEInt32(in + 12);
    std::memcpy(reserved, in + 16, sizeof reserved);
}

namespace {

// The stored settings are kept as they are (pan 150 stays 150), but the gains
// follow them only up to a hundred times the knobs' range: a damaged chunk
// holding 1e34 would otherwise overflow the products to infinity. The
// largest gain, (2 + 200) x 101, is finite with room to spare.
constexpr float kLargestSetting = 10000.0f;

// std::clamp hands a NaN back unchanged, so the sanitising has to come before the limit.
float boundedSetting(float stored)
{
    return std::clamp(qvxSanitizedFloat(stored), -kLargestSetting, kLargestSetting);
}

}  // namespace

template <typename T, int Q>
utl_splitter_a<T, Q>::utl_splitter_a(qvxcGenericNative<T, Q>* engine) : qvxcModuleCore<T, Q>(engine)
{
    // OnSetPreset(nullptr) sets only the four settings, so the reserved bytes get their zeros
    // here.
    std::memset(&m_state, 0, sizeof m_state);
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
int32_t utl_splitter_a<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    if (!data) {
        m_state.dryWetMix = 50.0f;
        m_state.panA = 50.0f;
        m_state.panB = 50.0f;
        m_state.invertB = 0;
        return 1;
    }
    // The bytes given replace the front of the stored record, never more
    // than the record holds.
    uint8_t image[utl_splitterState::SIZE];
    // Starting from the current record lets a short preset keep the rest: 8 bytes replace the mix
    // and pan A, while pan B, the inversion and the reserved bytes stay. A negative length copies
    // nothing.
    m_state.write(image);
    std::memcpy(image, data, size_t(std::clamp(length, int32_t(0), utl_splitterState::SIZE)));
    m_state.read(image);
    return 1;
}

template <typename T, int Q>
uint8_t* utl_splitter_a<T, Q>::OnGetPreset()
{
    // The caller owns the block and frees it with delete[].
    uint8_t* copy = new uint8_t[utl_splitterState::SIZE];
    m_state.write(copy);
    return copy;
}

template <typename T, int Q>
void utl_splitter_a<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "utl_splitter_a", "OnPrepare"));
    // In the merge each call recomputes all gains, so the last one leaves them complete. The
    // sanitised values are also written back to the record, and any inversion number other than
    // QVX_SWITCH_ON becomes 0.
    this->setParameterFloat(UTL_PARAM_PAN_A, qvxSanitizedFloat(m_state.panA));
    this->setParameterFloat(UTL_PARAM_PAN_B, qvxSanitizedFloat(m_state.panB));
    this->setParameterFloat(UTL_PARAM_DRY_WET, qvxSanitizedFloat(m_state.dryWetMix));
    this->setParameterBool(UTL_PARAM_INVERT_B, m_state.invertB == QVX_SWITCH_ON);
}

template <typename T, int Q>
bool utl_splitter_merge<T, Q>::setParameter(int32_t id, float f, int32_t, bool b)
{
    utl_splitterState& s = this->m_state;
    switch (id) {
    case UTL_PARAM_DRY_WET:
        s.dryWetMix = f;
        break;
    case UTL_PARAM_PAN_A:
        s.panA = f;
        break;
    case UTL_PARAM_PAN_B:
        s.panB = f;
        break;
    case UTL_PARAM_INVERT_B:
        s.invertB = b ? QVX_SWITCH_ON : 0;
        break;
    default:
        return false;
    }
    updateGains();
    return true;
}

// Writes only the pointer that fits the id, b for the inversion and f for the others; an unknown
// id writes nothing.
template <typename T, int Q>
bool utl_splitter_merge<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool* b)
{
    const utl_splitterState& s = this->m_state;
    switch (id) {
    case UTL_PARAM_INVERT_B:
        *b = s.invertB == QVX_SWITCH_ON;
        return true;
    case UTL_PARAM_DRY_WET:
        *f = qvxSanitizedFloat(s.dryWetMix);
        return true;
    case UTL_PARAM_PAN_A:
        *f = qvxSanitizedFloat(s.panA);
        return true;
    case UTL_PARAM_PAN_B:
        *f = qvxSanitizedFloat(s.panB);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
void utl_splitter_merge<T, Q>::updateGains()
{
    const utl_splitterState& s = this->m_state;
    float w = 0.01f * boundedSetting(s.dryWetMix);
    // Taken before the sign flip: at mix 25 chain A keeps 0.75 when B is inverted, where a later
    // line would give 1.25.
    const float d = 1.0f - w;
    if (s.invertB == QVX_SWITCH_ON)
        w = -w;
    // A pan of 50 gives both sides the chain's weight; 0 puts twice the
    // weight left, 100 twice right.
    const float a = boundedSetting(s.panA) / 50.0f;
    const float p = boundedSetting(s.panB) / 50.0f;
    // Mix 25, pan A 50 and pan B 100 give w 0.25, d 0.75, a 1 and p 2: chain A gets 0.75 on both
    // sides, chain B 0 left and 0.5 right. The mono gains ignore the pans.
    m_gainA[0] = (2.0f - a) * d;
    m_gainA[1] = a * d;
    m_gainA[2] = d;
    m_gainB[0] = (2.0f - p) * w;
    m_gainB[1] = p * w;
    m_gainB[2] = w;
}

template <typename T, int Q>
void utl_splitter_merge<T, Q>::processMerge(qvxcSampleBuffer<T>* chainA, qvxcSampleBuffer<T>* chainB,
                                            qvxcSampleBuffer<T>* out, int32_t count, int32_t channelCount)
{
    if (channelCount == 1) {
        const T ga = T(m_gainA[2]);
        const T gb = T(m_gainB[2]);
        const T* a = chainA[0].data();
        const T* b = chainB[0].data();
        T* o = out[0].data();
        for (int32_t k = 0; k < count; ++k)
            o[k] = ga * a[k] + gb * b[k];
        return;
    }
    // Index 2 of the gains is the mono one, so channels past the second are left unwritten. Each
    // sample is read before its place is written, so out may be the same buffer as either chain's.
    for (int32_t c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        const T ga = T(m_gainA[c]);
        const T gb = T(m_gainB[c]);
        const T* a = chainA[c].data();
        const T* b = chainB[c].data();
        T* o = out[c].data();
        for (int32_t k = 0; k < count; ++k)
            o[k] = ga * a[k] + gb * b[k];
    }
}

// The template bodies exist only in this source, so other sources can link just these pairs of
// sample type and Q.
template class utl_splitter_a<float, 0>;
template class utl_splitter_a<double, 1>;
template class utl_splitter_b<float, 0>;
template class utl_splitter_b<double, 1>;
template class utl_splitter_merge<float, 0>;
template class utl_splitter_merge<double, 1>;
