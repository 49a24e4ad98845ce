/*
 * Joins the eight-band equaliser to its record: a parameter call looks up its row in kBindings,
 * which names the stored word and the method that carries a change on to the filter, while
 * OnPrepare derives switches and filters from the whole record.
 */
#include "CorvaneTrion/modules/effects/eq8.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
eq8<T, Q>::eq8(qvxcGenericNative<T, Q>* engine) : bandEqualiser<T, Q, eq8Preset, 8>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

// Band k owns rows 6k to 6k + 5, so band 2's q is row 16.
template <typename T, int Q>
const std::array<qvxBinding<eq8<T, Q>, eq8Preset>, 6 * 8>
    eq8<T, Q>::kBindings = eq8::template bindings<eq8>(eq8Ids::kBands);

template <typename T, int Q>
bool eq8<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, kBindings, id, f, i, b);
}

template <typename T, int Q>
bool eq8<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, kBindings, id, f, i, b);
}

template <typename T, int Q>
void eq8<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "eq8", "OnPrepare"));
    this->prepareBands();
}

void eq8_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("eq8", eq8, 1);
}

template class eq8<float, 0>;
template class eq8<double, 1>;
