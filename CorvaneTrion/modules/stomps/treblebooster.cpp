/*
 * Shapes the audio with linear filters whose settings come from a small stored record. A setter
 * writes its knob's word through the binding table, and the row's derive step turns that word into
 * filter settings. The cool knob also weighs in the boost, so its step sends the gain through the
 * setter again. Loading a record here changes only the stored words; OnPrepare designs the filters
 * for the engine's sample rate and then replays the knobs into them. The sample loop reads the
 * filters alone, never the record.
 */
#include "CorvaneTrion/modules/stomps/treblebooster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
treblebooster<T, Q>::treblebooster(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_boost(1, T(44100)),
      m_firstShelf(1, T(44100)),
      m_secondShelf(1, T(44100)),
      m_noiseFilter(1, T(44100))
{
    // A virtual call in a constructor runs this class's own version, so the knobs hold their
    // defaults from the start.
    OnSetPreset(nullptr, 0);
}

// Null writes the three knobs and leaves the unused bytes as they were.
template <typename T, int Q>
int32_t treblebooster<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    if (data) {
        // A short record replaces only its leading bytes: 8 bytes set gain and cool and leave
        // noiseControl as it was. A negative length copies nothing, and a longer one stops at 76.
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(treblebooster_preset))));
        std::memcpy(static_cast<void*>(&m_state), data, n);
        return 1;
    }
    m_state.gain = 5.0f;
    m_state.cool = 5.0f;
    m_state.noiseControl = 5.0f;
    return 1;
}

template <typename T, int Q>
uint8_t* treblebooster<T, Q>::OnGetPreset()
{
    // The caller owns this new[] array; no pointer to it is kept here.
    uint8_t* copy = new uint8_t[sizeof(treblebooster_preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(treblebooster_preset));
    return copy;
}

template <typename T, int Q>
const auto& treblebooster<T, Q>::bindingTable()
{
    static constexpr qvxBinding<treblebooster<T, Q>, treblebooster_preset> rows[] = {
        {.id = trebleboosterIds::kGain, .number = gainWord, .derive = &treblebooster::boostChanged},
        {.id = trebleboosterIds::kCool, .number = coolWord, .derive = &treblebooster::coolChanged},
        {.id = trebleboosterIds::kNoiseControl, .number = noiseControlWord, .derive = &treblebooster::noiseFilterChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool treblebooster<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool treblebooster<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

// The boost rises with the cool knob, which cuts the shelves.
template <typename T, int Q>
void treblebooster<T, Q>::boostChanged(int32_t)
{
    // With both knobs at their default 5 this is 2 x 5 + 5 + 16 = 31 dB.
    m_boost.setGainDB(T(2) * T(qvxSanitizedFloat(m_state.gain)) + T(qvxSanitizedFloat(m_state.cool)) + T(16));
}

template <typename T, int Q>
void treblebooster<T, Q>::coolChanged(int32_t)
{
    const T v = T(qvxSanitizedFloat(m_state.cool));
    // At cool 5 the high pass sits at 500 Hz and each shelf cuts 3.75 dB, 7.5 dB for the pair.
    m_boost.setFrequency(T(300) + T(40) * v);
    m_firstShelf.setBandGainDB(T(-0.75f) * v);
    m_secondShelf.setBandGainDB(T(-0.75f) * v);
    // The boost depends on cool too and would keep its old value without this. boostChanged calls
    // no setter, so the chain ends there.
    this->setParameterFloat(trebleboosterIds::kGain, qvxSanitizedFloat(m_state.gain));
}

template <typename T, int Q>
void treblebooster<T, Q>::noiseFilterChanged(int32_t)
{
    const T v = T(qvxSanitizedFloat(m_state.noiseControl));
    // The cutoff falls exponentially as the knob rises: about 8034 Hz at 0, 1793 Hz at 5 and 400
    // Hz at 10.
    m_noiseFilter.setFrequency(T(400) * std::exp(T(3) * (T(1) - T(0.1f) * v)));
}

template <typename T, int Q>
void treblebooster<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "treblebooster", "OnPrepare"));
    const T r = T(this->getSampleRate());
    // The 1000 Hz corners and the -8 dB cuts are only starting values, which the knob replay below
    // replaces; the shelves' 10 kHz stays.
    m_boost.setupHP(r, T(1000), T(0.5f));
    m_firstShelf.setupHS(r, T(10000), T(-8), T(0.7f));
    m_secondShelf.setupHS(r, T(10000), T(-8), T(0.7f));
    m_noiseFilter.setupLP(r, T(1000), T(0.7f));
    for (qvxcGenfilter<T, Q>* f : {&m_boost, &m_firstShelf, &m_secondShelf, &m_noiseFilter})
        stompClearNonFiniteHistory(*f);
    this->setParameterFloat(trebleboosterIds::kGain, qvxSanitizedFloat(m_state.gain));
    this->setParameterFloat(trebleboosterIds::kCool, qvxSanitizedFloat(m_state.cool));
    this->setParameterFloat(trebleboosterIds::kNoiseControl, qvxSanitizedFloat(m_state.noiseControl));
}

template <typename T, int Q>
void treblebooster<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void treblebooster<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i) {
            const T y =
                m_secondShelf.runSecondOrder(m_firstShelf.runSecondOrder(m_boost.runSecondOrder(x[i], c), c), c);
            x[i] = m_noiseFilter.runSecondOrder(y, c);
        }
    }
}

void treblebooster_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("treblebooster", treblebooster, 5);
}

template class treblebooster<float, 0>;
template class treblebooster<double, 1>;
