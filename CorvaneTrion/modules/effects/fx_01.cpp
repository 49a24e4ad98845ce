#include "CorvaneTrion/modules/effects/fx_01.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
fx_01<T, Q>::fx_01(qvxcGenericNative<T, Q>* engine) : bandEqualiser<T, Q, fx_01Preset, 3>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

// The switches and the first five words of each band; the bands' trailing
// words and the reserved bytes keep what they hold.
template <typename T, int Q>
void fx_01<T, Q>::writeDefaults()
{
    fx_01Preset& s = this->m_state;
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
}

template <typename T, int Q>
const std::array<qvxBinding<fx_01<T, Q>, fx_01Preset>, 6 * 3>
    fx_01<T, Q>::kBindings = fx_01::template bindings<fx_01>(fx_01Ids::kBands);

template <typename T, int Q>
bool fx_01<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, kBindings, id, f, i, b);
}

template <typename T, int Q>
bool fx_01<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, kBindings, id, f, i, b);
}

// A stored band takes its type word as the filter's type; the types it runs
// as follow.
template <typename T, int Q>
void fx_01<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_01", "OnPrepare"));
    this->prepareBands();
    for (int32_t k = 0; k < 3; ++k)
        this->typeChanged(k);
}

void fx_01_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_01", fx_01, 1);
}

template class fx_01<float, 0>;
template class fx_01<double, 1>;
