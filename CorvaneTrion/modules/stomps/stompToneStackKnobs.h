// The three knobs of a pedal's tone stack as rows of its binding table: the
// row's part names the knob, its word is that knob's in the stored tone-stack
// record, and one derive step hands the word, read as the getter reads it,
// to the stack's setter for that knob.
#pragma once

#include <cstdint>

#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTonestackParams.h"

enum stompToneKnob : int32_t { stompBassKnob, stompMidKnob, stompTrebleKnob };

inline float& stompToneKnobWord(qvxcTonestackParams& p, int32_t knob)
{
    return knob == stompBassKnob ? p.bass : knob == stompMidKnob ? p.mid : p.treble;
}

template <typename T, int Q>
void stompToneKnobChanged(qvxcTonestack<T, Q>& stack, qvxcTonestackParams& p, int32_t knob)
{
    const float v = qvxSanitizedFloat(stompToneKnobWord(p, knob));
    if (knob == stompBassKnob)
        stack.setBass(v);
    else if (knob == stompMidKnob)
        stack.setMid(v);
    else
        stack.setTreble(v);
}
