#include "CorvaneTrion/modules/modulation/delay2.h"

#include "engine/core/qvxRegisterCore.h"

template <typename T, int Q>
delay2<T, Q>::delay2(qvxcGenericNative<T, Q>* engine) : delay<T, Q>(engine)
{
    // The delay's constructor wrote all five tap slots; these are the same
    // words again, so a new delay2 starts with a new delay's record.
    this->OnSetPreset(nullptr, 0);
}

void delay2_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("delay2", delay2, 5);
}

template class delay2<float, 0>;
template class delay2<double, 1>;
