#include "CorvaneTrion/modules/effects/eq8.h"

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
eq8<T, Q>::eq8(qvxcGenericNative<T, Q>* engine) : qvxcModuleCore<T, Q>(engine)
{
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
int32_t eq8<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    if (data) {
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(eq8Preset))));
        std::memcpy(static_cast<void*>(&m_state), data, n);
        return 1;
    }
    eq8WriteDefaults(m_state);
    return 1;
}

template <typename T, int Q>
uint8_t* eq8<T, Q>::OnGetPreset()
{
    uint8_t* copy = new uint8_t[sizeof(eq8Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(eq8Preset));
    return copy;
}

template <typename T, int Q>
bool eq8<T, Q>::decode(int32_t id, int& band, Control& control)
{
    for (int k = 0; k < 8; ++k) {
        const eq8Ids::Band& ids = eq8Ids::kBands[k];
        // in the order of Control
        const int32_t row[6] = {ids.enable, ids.freq, ids.db, ids.q, ids.type, ids.order};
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
bool eq8<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    int k = 0;
    Control control = kOn;
    if (!decode(id, k, control))
        return false;
    qvxcGenfilterSettings& band = m_state.band[k];
    switch (control) {
    case kOn:
        m_state.bandOn[k] = b ? QVX_SWITCH_ON : 0;
        m_run[k] = b;
        return true;
    case kOrder:
        m_state.secondOrder[k] = b ? QVX_SWITCH_ON : 0;
        m_secondOrder[k] = b;
        return true;
    case kFrequency:
        band.frequency = f;
        break;
    case kGain:
        band.bandGainDb = f;
        break;
    case kQ:
        band.q = f;
        break;
    case kType:
        band.type = i;
        break;
    }
    for (int c = 0; c < 2; ++c) {
        qvxcGenfilter<T, Q>& filter = this->filter(k, c);
        switch (control) {
        case kFrequency: filter.setFrequency(T(f)); break;
        case kGain: filter.setBandGainDB(T(f)); break;
        case kQ: filter.setQ(T(f)); break;
        default: filter.setType(i); break;
        }
    }
    return true;
}

template <typename T, int Q>
bool eq8<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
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
void eq8<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "eq8", "OnPrepare"));
    for (int k = 0; k < 8; ++k) {
        m_run[k] = m_state.bandOn[k] == QVX_SWITCH_ON;
        m_secondOrder[k] = m_state.secondOrder[k] == QVX_SWITCH_ON;
        for (int c = 0; c < 2; ++c) {
            qvxcGenfilter<T, Q>& f = filter(k, c);
            f.m_sampleRate = T(this->getSampleRate());
            stompApplyStoredBand(f, m_state.band[k]);
            stompClearNonFiniteHistory(f);
        }
    }
}

template <typename T, int Q>
void eq8<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void eq8<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        // bands in series: running band by band over the block gives the same samples
        for (int k = 0; k < 8; ++k) {
            if (!m_run[k])
                continue;
            qvxcGenfilter<T, Q>& f = filter(k, c);
            if (m_secondOrder[k])
                for (int32_t i = 0; i < count; ++i)
                    x[i] = f.runSecondOrder(x[i], 0);
            else
                for (int32_t i = 0; i < count; ++i)
                    x[i] = f.runFirstOrder(x[i], 0);
        }
    }
}

void eq8_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("eq8", eq8, 1);
}

template class eq8<float, 0>;
template class eq8<double, 1>;
