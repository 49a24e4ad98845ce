// What the generic amplifiers (amp_01 .. amp_10) share beyond the generic
// preamps' frame: the "Amps" category, the ids their panels send, the
// default cabinet of the first four and the binding rows of a single tone
// stack's knobs. Block dispatch over at most two channels, the tone knobs
// and the level law come from the preamps' frame, one copy for both
// families.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/parts/toneStackKnobs.h"
#include "CorvaneTrion/modules/preamps/qvxcGenericPreamp.h"
#include "CorvaneTrion/params/CvxIdAliases.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestackParams.h"

// The stock id an amplifier row stands for (kCvxIdAliases); any other id as it is.
inline int32_t qvxAmpBaseId(int32_t id)
{
    return cvxBaseId(id, CvxAliasFamily::kAmps);
}

// amp_01, amp_03, amp_04 and amp_05 were voiced through the same cabinet.
inline std::string qvxGenericAmpCabinet()
{
    return qvxCabinetImpulseFile(qvxCabinetImpulse::Default4x12);
}

// Every amplifier's factory record starts from the signal stage's own
// defaults; only the level the input is taken as nominal differs.
inline void qvxAmpSignalIODefaults(qvxcSignalIOParams& io, float nominalInputLevel)
{
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    io.nominalInputLevel = nominalInputLevel;
}

// The factory tone knobs stand at mid travel; the fourth knob (presence where
// the amplifier has one) and the stack's model are the amplifier's own.
inline void qvxCentredTonestack(qvxcTonestackParams& t, float control4, int32_t modelId)
{
    t.bass = 5.0f;
    t.mid = 5.0f;
    t.treble = 5.0f;
    t.control4 = control4;
    t.modelId = modelId;
}

// The arrow that leads a board's eye on to the next stage, in a column of its own.
template <typename Board>
inline void qvxBoardArrow(Board* board)
{
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
}

// The one tone stack of an amplifier's board and the arrow on to its power
// section, drawn alike so every board reads the same way.
template <typename Board>
inline void qvxBoardToneToPower(Board* board, qvxcTonestackParams* tonestack)
{
    board->addTonestack(tonestack, "Tonestack", 0, -1, -1);
    board->m_column++;
    qvxBoardArrow(board);
}

template <typename T, int Q, typename Record>
class qvxcGenericAmp : public qvxcGenericPreamp<T, Q, Record> {
public:
    using qvxcGenericPreamp<T, Q, Record>::qvxcGenericPreamp;

    int32_t getCategory() override { return QVX_CATEGORY_AMPS; }

protected:
    // A 0..10 knob as the circuit takes it. The stored word keeps what was
    // sent; the circuit never sees more than the panel can send, so a host's
    // 1e30 cannot overflow a gain, a mix weight or a filter corner.
    static float knob(float stored) { return std::clamp(qvxSanitizedFloat(stored), 0.0f, 10.0f); }

    // The same knob as the 0..1 travel a pot's wiper, a drive gain or the
    // presence network takes; written once so every amplifier scales alike.
    static T travel(float stored) { return T(0.1f) * T(knob(stored)); }

    // A kind's binding table: the rows of its one stack's bass, mid and
    // treble (parts 0, 1 and 2 of the record's tonestack), then its own
    // rows. toneStackChanged hands knob k to the kind's stack
    // (toneKnobChanged).
    template <typename Kind, size_t N>
    static constexpr std::array<qvxBinding<Kind, Record>, 3 + N> bindings(void (Kind::*toneStackChanged)(int32_t),
                                                                          const qvxBinding<Kind, Record> (&own)[N])
    {
        using namespace qvxcGenericAmpIds;
        return qvxToneRowsThen<Kind, Record, toneWord>({kBass, kMid, kTreble}, toneStackChanged, own);
    }

    // The stack keeps its knobs sanitised; the record keeps what was sent.
    template <typename Stack>
    void toneKnobChanged(Stack& stack, int32_t k)
    {
        qvxToneKnobCopied(stack, this->m_state.tonestack, k);
    }

    // The stored output level through the module's own locked path again
    // (qvxResendLevel): after a knob or switch the kind's level law reads, and
    // after those that have always sent it too.
    void resendLevel() { qvxResendLevel(*this, qvxcGenericAmpIds::kOutputAdjust, this->m_state.outputLevel); }

    // The words every amplifier's record names alike.
    static float& levelWord(Record& s, int32_t) { return s.outputLevel; }
    static float& driveWord(Record& s, int32_t) { return s.powerAmpDrive; }
    static float& presenceWord(Record& s, int32_t) { return s.tonestack.control4; }

private:
    static float& toneWord(Record& s, int32_t k) { return qvxToneKnobWord(s.tonestack, k); }
};

// The sample loops of the amplifiers with a long-tailed-pair power section
// close their feedback loop the same way: the last sample's transformer
// signal passes through the presence network before it meets the next
// sample. One copy keeps the mix order, and so every rendered sample, alike.
template <typename Power, typename T>
inline T qvxPresenceLoop(Power& pw, T F, int c)
{
    const T low = pw.m_presence.m_filter.runFirstOrderCarried(F, c);
    return pw.m_presence.m_mixFiltered * low + pw.m_presence.m_mixDirect * F;
}

// The transformer's signal as the amplifier hands it out: shaped by the
// signal stage, scaled by the output level. Unflushed: audio threads run
// with flush-to-zero, and the block check keeps NaN out.
template <typename IO, typename T>
inline T qvxAmpOutputSample(IO& io, T out, T outputGain, int c)
{
    return io.shapeOutputSample(out, c) * outputGain;
}
