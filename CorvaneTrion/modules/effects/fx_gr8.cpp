#include "CorvaneTrion/modules/effects/fx_gr8.h"

#include <algorithm>
#include <cstring>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "dsp/filters/qvxcHeldSteps.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompStoredBand.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

struct BandDefault {
    float hz, q;
    int32_t type;
    float boost, cut;
};
// A low shelf, six peaks and a high shelf.
constexpr BandDefault kDefaults[8] = {
    {115, 0.5f, 2, 1.0f, 1.0f},  {250, 0.5f, 1, 0.5f, 0.5f},  {500, 0.7f, 1, 0.5f, 1.0f},   {700, 1.0f, 1, 0.5f, 1.0f},
    {1000, 0.5f, 1, 0.3f, 1.0f}, {1400, 1.4f, 1, 0.3f, 1.5f}, {2800, 0.33f, 1, 0.5f, 0.5f}, {6200, 0.5f, 3, 1.0f, 1.0f},
};

// The gain knobs' range, and the largest scale the bands ship with: no
// control sets a scale, so only a damaged record holds a larger one. A band
// gain of 3155 dB, or a scale of as much, made a band a gain of 1e21.
constexpr float kMaxGainDb = 24.0f;
constexpr float kMaxScale = 1.5f;

// The band whose frequency id is id; -1 for none.
int frequencyBand(int32_t id)
{
    for (int k = 0; k < 8; ++k)
        if (fx_gr8Ids::kBands[k].freq == id)
            return k;
    return -1;
}

}  // namespace

template <typename T, int Q>
fx_gr8<T, Q>::fx_gr8(qvxcGenericNative<T, Q>* engine) : qvxcModuleCore<T, Q>(engine)
{
    OnSetPreset(nullptr, 0);
}

// Null writes the factory bands and scales; the bands' trailing words and the
// reserved bytes keep what they hold.
template <typename T, int Q>
int32_t fx_gr8<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    fx_gr8Preset& s = m_state;
    if (data) {
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(fx_gr8Preset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    for (int k = 0; k < 8; ++k) {
        s.band[k].frequency = kDefaults[k].hz;
        s.band[k].bandGainDb = 0.0f;
        s.band[k].q = kDefaults[k].q;
        s.band[k].gainDb = 0.0f;
        s.band[k].type = kDefaults[k].type;
        s.boostScale[k] = kDefaults[k].boost;
        s.cutScale[k] = kDefaults[k].cut;
    }
    return 1;
}

template <typename T, int Q>
uint8_t* fx_gr8<T, Q>::OnGetPreset()
{
    uint8_t* copy = new uint8_t[sizeof(fx_gr8Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(fx_gr8Preset));
    return copy;
}

template <typename T, int Q>
const std::array<qvxBinding<fx_gr8<T, Q>, fx_gr8Preset>, 8> fx_gr8<T, Q>::kBindings = fx_gr8::gainRows();

template <typename T, int Q>
bool fx_gr8<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, kBindings, id, f, i, b);
}

// The bands' frequencies are shown, never set: read only, beside the table.
template <typename T, int Q>
bool fx_gr8<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    const int k = frequencyBand(id);
    if (k >= 0) {
        *f = qvxSanitizedFloat(m_state.band[k].frequency);
        return true;
    }
    return qvxGetBound(m_state, kBindings, id, f, i, b);
}

template <typename T, int Q>
void fx_gr8<T, Q>::gainChanged(int32_t k)
{
    const float g = qvxStoredInRange(m_state.band[k].bandGainDb, -kMaxGainDb, kMaxGainDb);
    const float scale = qvxStoredInRange(g < 0.0f ? m_state.cutScale[k] : m_state.boostScale[k], 0.0f, kMaxScale);
    m_band[k].setBandGainDB(T(g) * T(scale));
}

template <typename T, int Q>
void fx_gr8<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_gr8", "OnPrepare"));
    for (int k = 0; k < 8; ++k) {
        m_band[k].m_sampleRate = T(this->getSampleRate());
        stompApplyStoredBand(m_band[k], m_state.band[k]);
        stompClearNonFiniteHistory(m_band[k]);
    }
    for (int k = 0; k < 8; ++k)
        this->setParameterFloat(fx_gr8Ids::kBands[k].db, qvxSanitizedFloat(m_state.band[k].bandGainDb));
}

template <typename T, int Q>
void fx_gr8<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void fx_gr8<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        for (qvxcGenfilter<T, Q>& band : m_band)
            qvxRunSecondOrderBlock(band.m_proc, x, count, c);
    }
}

template <typename T, int Q>
bool fx_gr8<T, Q>::fillGenfilterPage(qvxTweakEntry* entry, int32_t index)
{
    if (!entry || index < 0 || index > 7)
        return false;
    qvxTweakBoard::pageEntry(entry, &m_state.band[index], &m_band[index], 1, 0x20002);
    return true;
}

void fx_gr8_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_gr8", fx_gr8, 1);
}

template class fx_gr8<float, 0>;
template class fx_gr8<double, 1>;
