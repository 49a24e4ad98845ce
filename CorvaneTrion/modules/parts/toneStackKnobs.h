// The three knobs of a stored tone stack as rows of a binding table name
// them: a row's part is the knob, its word that knob's in the stored
// tone-stack record. A row's derive step brings the stack to its knob one of
// two ways, the one its kind has always used, so each knob sounds as before:
// the stack's own copy of the record takes the word and the stack is built
// again, or the word goes through the stack's setter for that knob.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTonestackParams.h"

enum qvxToneKnob : int32_t { qvxBassKnob, qvxMidKnob, qvxTrebleKnob };

inline float& qvxToneKnobWord(qvxcTonestackParams& p, int32_t knob)
{
    return knob == qvxBassKnob ? p.bass : knob == qvxMidKnob ? p.mid : p.treble;
}

// The stack's copy of the knob gets the stored word as the getter reads it,
// and the stack is built again.
template <typename T, int Q>
void qvxToneKnobCopied(qvxcTonestack<T, Q>& stack, qvxcTonestackParams& stored, int32_t knob)
{
    qvxToneKnobWord(stack.params, knob) = qvxSanitizedFloat(qvxToneKnobWord(stored, knob));
    stack.update();
}

// The stored word, as the getter reads it, through the stack's setter.
template <typename T, int Q>
void qvxToneKnobSent(qvxcTonestack<T, Q>& stack, qvxcTonestackParams& stored, int32_t knob)
{
    const float v = qvxSanitizedFloat(qvxToneKnobWord(stored, knob));
    if (knob == qvxBassKnob)
        stack.setBass(v);
    else if (knob == qvxMidKnob)
        stack.setMid(v);
    else
        stack.setTreble(v);
}

// A kind's binding table: its stack's three knobs answering toneIds (bass,
// mid, treble), each brought to the stack by changed, then the kind's own
// rows.
template <typename Kind, typename Record, float& (*word)(Record&, int32_t), std::size_t N>
constexpr std::array<qvxBinding<Kind, Record>, 3 + N>
qvxToneRowsThen(const int32_t (&toneIds)[3], void (Kind::*changed)(int32_t), const qvxBinding<Kind, Record> (&own)[N])
{
    std::array<qvxBinding<Kind, Record>, 3 + N> rows{};
    for (int32_t k = 0; k < 3; ++k)
        rows[std::size_t(k)] = {.id = toneIds[k], .part = k, .number = word, .derive = changed};
    for (std::size_t r = 0; r < N; ++r)
        rows[3 + r] = own[r];
    return rows;
}
