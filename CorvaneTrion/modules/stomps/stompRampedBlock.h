// A pedal's block with its settings moving. The followed gains
// (qvxcFollowed) begin the block toward what the setters left; the knobs of
// the replay move their filters in sub-blocks through the module's own
// setter; run(x, n, c) works on each sub-block of channel c, the first two
// channels only, while rampStart tells the sample loops where the sub-block
// starts in the block; then every gain stands at its target. With nothing
// moving, run sees the whole block at once.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/core/qvxcSampleBuffer.h"
#include "dsp/filters/qvxKnobReplay.h"

template <typename T, typename M, typename Run, typename... Followed>
void stompRunRampedBlock(M& module, qvxKnobReplay& knobs, int32_t& rampStart, qvxcSampleBuffer<T>* buffers,
                         int32_t count, int32_t channelCount, Run&& run, Followed&... gains)
{
    if (count <= 0)
        return;
    const int32_t channels = std::min(channelCount, int32_t(2));
    qvxRunFollowedWithKnobs(
        knobs, module, count,
        [&](int32_t from, int32_t n) {
            rampStart = from;
            for (int32_t c = 0; c < channels; ++c)
                run(buffers[c].data() + from, n, int(c));
        },
        gains...);
    rampStart = 0;
}
