// qvxKnobReplay: knobs whose setters derive settings (pot positions, filter
// corners, tone stacks), moved through the block by the module's own
// setter. At each block the knobs are read through the getter; one that
// changed since the last block is sent again through the setter in short
// sub-blocks, from where it stood to its new value, the last sub-block with
// the new value itself: the settings then stand exactly where the setter
// left them. The setters run on the audio thread here, so only knobs whose
// setters compute and never allocate, log or derive off the lock belong in
// the list. A knob seen for the first time stands where it is.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "dsp/filters/qvxcBlockRamp.h"

class qvxKnobReplay {
public:
    static constexpr int32_t kMaxKnobs = 12;

    // The knobs, each by one of its ids; set up once, with the module.
    void setKnobs(std::initializer_list<int32_t> ids)
    {
        m_count = 0;
        for (int32_t id : ids)
            if (m_count < kMaxKnobs)
                m_knobs[m_count++] = Knob{id, {}, false};
    }

    // get(id, &value) reads a knob; answers whether one moves in the block.
    template <typename Get>
    bool begin(Get&& get, int32_t count)
    {
        bool moving = false;
        for (int32_t k = 0; k < m_count; ++k) {
            Knob& knob = m_knobs[k];
            float value = 0.0f;
            if (!get(knob.id, &value) || !std::isfinite(value))
                continue;
            if (!knob.seen) {
                knob.ramp.jumpTo(value);
                knob.seen = true;
            }
            moving = knob.ramp.follow(value, count) || moving;
        }
        return moving;
    }
    // set(id, value) sends a moving knob at sample last of the block.
    template <typename Set>
    void derive(Set&& set, int32_t last)
    {
        for (int32_t k = 0; k < m_count; ++k)
            if (m_knobs[k].ramp.moving())
                set(m_knobs[k].id, m_knobs[k].ramp.at(last));
    }
    void end()
    {
        for (int32_t k = 0; k < m_count; ++k)
            m_knobs[k].ramp.endBlock();
    }

private:
    struct Knob {
        int32_t id;
        qvxcBlockRamp<float> ramp;
        bool seen;
    };
    Knob m_knobs[kMaxKnobs] = {};
    int32_t m_count = 0;
};

// A module's block of count samples with its knobs moving: read through
// module.getParameter, sent through module.setParameter (the module's own
// setter, under the engine lock the block holds), run(from, n) over the
// sub-blocks, or once over the block when no knob moves.
template <typename M, typename Run>
void qvxRunWithKnobs(qvxKnobReplay& knobs, M& module, int32_t count, Run&& run)
{
    const bool moving = knobs.begin(
        [&](int32_t id, float* value) {
            int32_t i = 0;
            bool b = false;
            return module.getParameter(id, value, &i, &b);
        },
        count);
    qvxRunInSubBlocks(
        count, moving,
        [&](int32_t last) { knobs.derive([&](int32_t id, float value) { module.setParameter(id, value, 0, false); }, last); },
        run);
    knobs.end();
}

// qvxRunWithKnobs with followed gains (qvxcFollowed) beside the knobs: each
// begins the block toward what its setter left and stands at its target
// after it.
template <typename M, typename Run, typename... Followed>
void qvxRunFollowedWithKnobs(qvxKnobReplay& knobs, M& module, int32_t count, Run&& run, Followed&... gains)
{
    (gains.beginBlock(count), ...);
    qvxRunWithKnobs(knobs, module, count, run);
    (gains.endBlock(), ...);
}
