// A speaker distortion's stress stage set up off the engine lock for a new
// amount, waiting for the setter to trade it in under the lock: filling a
// stage's table takes far longer than a block may wait for the lock. Ids are
// the owners' parameter ids: 173 the logarithmic stage, 174 the arctangent
// stage. The owner snapshots its amounts and rate under the lock and calls
// derive() without it; its setter then calls take() under the lock.
#pragma once

#include <cstdint>
#include <cstring>

#include "dsp/cabinet/speaker_dist.h"

template <typename T, int Q>
class speaker_distStaging
{
public:
    // Off the lock, on the deriving thread: the stage of id for amount f, the
    // other amount as current holds it, at rate.
    void derive(int32_t id, float f, const speaker_distParams& current, T rate)
    {
        waiting = false;
        amounts = current;
        this->rate = rate;
        this->id = id;
        if (id == 173) {
            amounts.logAmount = f;
            stage.setLogStage(rate, &amounts);
        } else {
            amounts.atanAmount = f;
            stage.setAtanStage(rate, &amounts);
        }
        waiting = true;
    }

    // Under the lock: sets the stage of id in dist for the stored amounts at
    // rate, taking the waiting one when mine (the caller is the thread that
    // derived it) and it was set up for exactly these; otherwise in place.
    void take(int32_t id, bool mine, const speaker_distParams& stored, T rate, speaker_dist<T, Q>& dist)
    {
        if (mine && waiting && this->id == id && this->rate == rate &&
            std::memcmp(&amounts, &stored, sizeof amounts) == 0) {
            if (id == 173)
                dist.takeLogStage(rate, stage);
            else
                dist.takeAtanStage(rate, stage);
            waiting = false;
        } else if (id == 173) {
            dist.setLogStage(rate, &stored);
        } else {
            dist.setAtanStage(rate, &stored);
        }
    }

    speaker_dist<T, Q> stage;      // after a take-over, the table it replaced
    speaker_distParams amounts{};  // what stage was set up for
    T rate = T(0);
    int32_t id = -1;
    bool waiting = false;          // stage waits to be taken over
};
