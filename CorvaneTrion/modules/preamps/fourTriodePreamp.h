// What the four-triode preamps pre_07 and pre_08 share: the defaults of their
// four tube stages and of their signal input/output record, their two pots,
// the first eight filters of their voicing bank and the gain between the
// first and second triode.
#pragma once

#include "primitives/qvxModeling/qvxcGenfilter.h"
#include "primitives/qvxModeling/qvxcSignalIO.h"
#include "primitives/qvxModeling/qvxcSignalSplit.h"
#include "primitives/qvxModeling/qvxcTubeParams.h"

// Four 12AX7 records: the input stage and the three triodes.
void fourTriodeWriteStages(qvxcTubeParams& input, qvxcTubeParams& triode1, qvxcTubeParams& triode2,
                           qvxcTubeParams& triode3);

// Nominal level 0.2 and all six shaping sections off; of each section only
// its first five words are written.
void fourTriodeWriteSignalIO(qvxcSignalIOParams& io);

// 1 MOhm log pots with 1 nF across them. The master stays fully up: only
// its divider ratio (1) is used, its filter never runs.
template <typename T, int Q>
void fourTriodeSetupPots(qvxcSignalSplit<T, Q>& master, qvxcSignalSplit<T, Q>& gainPot, T rate, float gain);

// Voicing filters 1..8 (voicing[0..7]); filter 8 stays as built, an identity
// in its first-order step.
template <typename T, int Q>
void fourTriodeVoicing1to8(qvxcGenfilter<T, Q>* voicing, T rate);

// Between the first and second triode: two factors, +1.25 dB together,
// applied in double precision in both engines.
template <typename T>
inline T fourTriodeInterstage(T x)
{
    return T(double(x) * 1.122465 * 1.029303);
}
