// delay2: the delay with two delayed taps: the direct tap, tap 1 at one delay
// time and the feedback tap at two. The record is the delay's; tap slots 3
// and 4 are carried, never used.
#pragma once

#include "CorvaneTrion/modules/modulation/delay.h"

template <typename T, int Q>
class delay2 : public delay<T, Q> {
public:
    explicit delay2(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "delay2"; }
    int32_t getTapCount() override { return 2; }
};

void delay2_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class delay2<float, 0>;
extern template class delay2<double, 1>;
