// A pedal's dry/wet mix as the two gains its sample loop reads. The stored
// percent is held to the knob's 0 .. 100: damaged records' mixes of 1.1e33,
// 5e29 or -1.7e38 weighed the pedal's output far beyond anything the knob
// gives, some beyond float's range.
#pragma once

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"

template <typename T>
void stompMixGains(float storedMix, T& wet, T& dry)
{
    wet = T(0.01f) * T(qvxStoredInRange(storedMix, 0.0f, 100.0f));
    dry = T(1) - wet;
}
