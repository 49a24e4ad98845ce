// The presence and resonance network of the Tolvik power sections: a 10 k
// presence pot and a 1 M resonance pot with 10 nF are common to them all; the
// two fixed resistors and the presence capacitor are each amplifier's own.
// Both knobs start at 0: the record's settings are sent after.
#pragma once

#include "dsp/circuit/qvxcPresence.h"

template <typename T, int Q>
void setupPresenceNetwork(qvxcPresence<T, Q>& p, T rate, T resistorA, T resistorB, T presenceCap)
{
    p.sampleRate = rate;
    p.resistorA = resistorA;
    p.resistorB = resistorB;
    p.presencePot = T(10000);
    p.presenceCap = presenceCap;
    p.resonancePot = T(1000000);
    p.resonanceCap = T(1e-8f);
    p.presence = T(0);
    p.resonance = T(0);
}
