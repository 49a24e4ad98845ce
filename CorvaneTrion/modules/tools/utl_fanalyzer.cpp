/*
 * Records the passing audio into one ring per channel and hands a panel copies of it on request.
 * The audio thread only appends samples, while getParameterArray unrolls a ring into a scratch
 * buffer and converts it to float. The rings get their length in OnPrepare, so a request before
 * that finds no samples. The display settings travel through the binding table into the record and
 * touch nothing else.
 */
#include "CorvaneTrion/modules/tools/utl_fanalyzer.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "base/core/qvxWideIsa.h"

template <typename T, int Q>
utl_fanalyzer<T, Q>::utl_fanalyzer(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, utl_fanalyzerPreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void utl_fanalyzer<T, Q>::writeDefaults()
{
    utl_fanalyzerPreset& s = this->m_state;
    s.display = 6.0f;
    s.levelOffsetDb = 0.0f;
    // Switch words hold 0 or QVX_SWITCH_ON rather than 0 or 1. The reserved words are not written
    // here.
    s.buildMean = 0;
    s.slow = QVX_SWITCH_ON;
}

template <typename T, int Q>
const auto& utl_fanalyzer<T, Q>::bindingTable()
{
    // No row has a derive step, since a changed setting only has to be stored.
    static constexpr qvxBinding<utl_fanalyzer<T, Q>, utl_fanalyzerPreset> rows[] = {
        {.id = utl_fanalyzerIds::kAlinearity,
         .number = [](utl_fanalyzerPreset& r, int32_t) -> float& { return r.display; }},
        {.id = utl_fanalyzerIds::kDbOffset,
         .number = [](utl_fanalyzerPreset& r, int32_t) -> float& { return r.levelOffsetDb; }},
        {.id = utl_fanalyzerIds::kBuildMean,
         .onOff = [](utl_fanalyzerPreset& r, int32_t) -> int32_t& { return r.buildMean; }},
        {.id = utl_fanalyzerIds::kSlow, .onOff = [](utl_fanalyzerPreset& r, int32_t) -> int32_t& { return r.slow; }},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool utl_fanalyzer<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool utl_fanalyzer<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool utl_fanalyzer<T, Q>::getParameterArray(int32_t id, float* values, int32_t count)
{
    // A refused request leaves values untouched. The index below is id minus kRing[0], so the two
    // ids must be consecutive.
    if ((id != utl_fanalyzerIds::kRing[0] && id != utl_fanalyzerIds::kRing[1]) || count <= 0 || count > kMaxRequest ||
        !values)
        return false;
    // Both channels' requests share this buffer, so calls must not overlap.
    if (int32_t(m_scratch.size()) < count)
        m_scratch.resize(size_t(count), T(0));
    const qvxcDelayline<T, Q>& ring = m_ring[id - utl_fanalyzerIds::kRing[0]];
    const int32_t n = std::min(count, ring.m_length);
    // The slot the next sample overwrites (the oldest held), then the newest
    // backwards; beyond the ring the scratch keeps what it held.
    for (int32_t i = 0, at = ring.m_readPos; i < n; ++i) {
        // With the read position at 10, the slots come out as 10, 9, down to 0, then 4095 down to
        // 11.
        m_scratch[size_t(i)] = ring.m_pBuffer[size_t(at)];
        if (--at < 0)
            at = ring.m_length - 1;
    }
    for (int32_t j = 0; j < count; ++j)
        values[j] = float(m_scratch[size_t(j)]);
    return true;
}

template <typename T, int Q>
void utl_fanalyzer<T, Q>::OnPrepare()
{
    for (qvxcDelayline<T, Q>& r : m_ring)
        r.setLength(kRingSize);
}

template <typename T, int Q>
void utl_fanalyzer<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void utl_fanalyzer<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The ring's output is dropped and x is const, so the buffer stays as it came. With a single
    // channel the second ring receives nothing.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        const T* x = buffers[c].data();
        qvxcDelayline<T, Q>& ring = m_ring[c];
        for (int32_t i = 0; i < count; ++i)
            ring.process(x[i]);
    }
}

void utl_fanalyzer_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("utl_fanalyzer", utl_fanalyzer, 6);
}

template class utl_fanalyzer<float, 0>;
template class utl_fanalyzer<double, 1>;
