#include "CorvaneTrion/modules/effects/fx_01.h"

#include <algorithm>
#include <cstring>

#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompStoredBand.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
fx_01<T, Q>::fx_01(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_band{qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100))}
{
    OnSetPreset(nullptr, 0);
}

// Null writes the switches and the first five words of each band; the bands'
// trailing words and the reserved bytes keep what they hold.
template <typename T, int Q>
int32_t fx_01<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    fx_01Preset& s = m_state;
    if (data) {
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(fx_01Preset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    const float frequency[3] = {600.0f, 1000.0f, 1000.0f};
    for (int k = 0; k < 3; ++k) {
        s.bandOn[k] = 0;
        s.secondOrder[k] = QVX_SWITCH_ON;
        s.band[k].frequency = frequency[k];
        s.band[k].bandGainDb = 0.0f;
        s.band[k].q = 0.7f;
        s.band[k].gainDb = 0.0f;
        s.band[k].type = 1;
    }
    return 1;
}

template <typename T, int Q>
uint8_t* fx_01<T, Q>::OnGetPreset()
{
    uint8_t* copy = new uint8_t[sizeof(fx_01Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(fx_01Preset));
    return copy;
}

template <typename T, int Q>
bool fx_01<T, Q>::decode(int32_t id, int& band, Control& control)
{
    for (int k = 0; k < 3; ++k) {
        const fx_01Ids::Band& ids = fx_01Ids::kBands[k];
        // in the order of Control
        const int32_t row[6] = {ids.enable, ids.order, ids.freq, ids.db, ids.q, ids.type};
        for (int c = 0; c < 6; ++c)
            if (row[c] == id) {
                band = k;
                control = Control(c);
                return true;
            }
    }
    return false;
}

template <typename T, int Q>
bool fx_01<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    int k = 0;
    Control control = kOn;
    if (!decode(id, k, control))
        return false;
    qvxcGenfilterSettings& band = m_state.band[k];
    switch (control) {
    case kOn:
        m_bandOn[k] = b;
        m_state.bandOn[k] = b ? QVX_SWITCH_ON : 0;
        break;
    case kOrder:
        m_secondOrder[k] = b;
        m_state.secondOrder[k] = b ? QVX_SWITCH_ON : 0;
        break;
    case kFrequency:
        band.frequency = f;
        m_band[k].setFrequency(T(f));
        break;
    case kGain:
        band.bandGainDb = f;
        m_band[k].setBandGainDB(T(f));
        break;
    case kQ:
        band.q = f;
        m_band[k].setQ(T(f));
        break;
    case kType:
        band.type = i;
        m_band[k].setType(fx_01FilterCode(i));
        break;
    }
    return true;
}

template <typename T, int Q>
bool fx_01<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    int k = 0;
    Control control = kOn;
    if (!decode(id, k, control))
        return false;
    const qvxcGenfilterSettings& band = m_state.band[k];
    switch (control) {
    case kOn: *b = m_state.bandOn[k] == QVX_SWITCH_ON; break;
    case kOrder: *b = m_state.secondOrder[k] == QVX_SWITCH_ON; break;
    case kFrequency: *f = qvxSanitizedFloat(band.frequency); break;
    case kGain: *f = qvxSanitizedFloat(band.bandGainDb); break;
    case kQ: *f = qvxSanitizedFloat(band.q); break;
    case kType: *i = band.type; break;
    }
    return true;
}

template <typename T, int Q>
void fx_01<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_01", "OnPrepare"));
    for (int k = 0; k < 3; ++k) {
        m_secondOrder[k] = m_state.secondOrder[k] == QVX_SWITCH_ON;
        m_bandOn[k] = m_state.bandOn[k] == QVX_SWITCH_ON;
    }
    for (int k = 0; k < 3; ++k) {
        m_band[k].m_sampleRate = T(this->getSampleRate());
        stompApplyStoredBand(m_band[k], m_state.band[k]);
        stompClearNonFiniteHistory(m_band[k]);
    }
    for (int k = 0; k < 3; ++k)
        this->setParameterInt(fx_01Ids::kBands[k].type, m_state.band[k].type);
}

template <typename T, int Q>
void fx_01<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void fx_01<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        for (int k = 0; k < 3; ++k) {
            // bands in series: running band by band over the block gives the same samples
            if (!m_bandOn[k])
                continue;
            qvxcGenfilter<T, Q>& band = m_band[k];
            if (m_secondOrder[k])
                for (int32_t i = 0; i < count; ++i)
                    x[i] = band.runSecondOrder(x[i], c);
            else
                for (int32_t i = 0; i < count; ++i)
                    x[i] = band.runFirstOrder(x[i], c);
        }
    }
}

void fx_01_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_01", fx_01, 1);
}

template class fx_01<float, 0>;
template class fx_01<double, 1>;
