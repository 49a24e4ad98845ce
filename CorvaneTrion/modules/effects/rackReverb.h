// What the two rack reverbs (fx_02, reverb_2) share: a record that opens with
// the length, the amount, the pre-delay and the three "Character" filters;
// per channel a reverberator and a pre-delay line; the three colouring
// filters behind it; the dry and wet shares; the reverb length moved through
// the block; the pre-delay's row; and the tweak board and its filter pages.
// Each kind keeps its own record's tail, its defaults, its binding table
// (what its length and amount knobs do before a prepare differs) and its
// sample loop, which stays a plain member of the kind so that both
// sample-loop builds take it in (qvxWideIsa.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "CorvaneTrion/modules/effects/reverbLine.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/params/ids/rackReverbIds.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxcReverbchannel.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxTweakBoard.h"
#include "engine/core/qvxcModuleCore.h"

template <typename T, int Q, typename Preset>
class rackReverb : public qvxcModuleCore<T, Q> {
public:
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(Preset)); }

    // Null writes the defaults; otherwise the bytes replace the front of the
    // record, never more than it holds.
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override
    {
        if (!data) {
            writeDefaults();
            return 1;
        }
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(Preset))));
        std::memcpy(static_cast<void*>(&m_state), data, n);
        return 1;
    }

    uint8_t* OnGetPreset() override
    {
        uint8_t* copy = new uint8_t[sizeof(Preset)];
        std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(Preset));
        return copy;
    }

    int32_t fillTweakDialog(qvxTweakBoard* board) override
    {
        board->m_column += 1;
        board->addImage("tweak_taps.png", "Allpass taps", -1, -1);
        board->addImage("tweak_taps.png", "Comb taps", -1, -1);
        board->m_column += 1;
        board->addImage("tweak_arrow_right.png", "", -1, -1);
        board->m_column += 1;
        static const char* const labels[3] = {"Character 1 control", "Character 2 control", "Character 3 control"};
        for (int k = 0; k < 3; ++k)
            board->addGenfilter(&m_state.colour[k], &m_colour[k], 1, labels[k], 0);
        return 1;
    }

    // index: the character, 0 to 2.
    bool fillGenfilterPage(qvxTweakEntry* entry, int32_t index) override
    {
        if (!entry || index < 0 || index > 2)
            return false;
        qvxTweakBoard::pageEntry(entry, &m_state.colour[index], &m_colour[index], 1, 0);
        return true;
    }

    // The pre-delay lines are built again for a new pre-delay.
    bool needsMemoryToSet(int32_t id) override { return id == rackReverbIds::kPreDelay; }

    const Preset& state() const { return m_state; }

    Preset m_state{};
    qvxcReverbchannel<T, Q> m_channel[2];
    qvxcGenfilter<T, Q> m_colour[3] = {qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100)),
                                       qvxcGenfilter<T, Q>(1, T(44100))};  // from the record at each prepare
    qvxcDelayline<T, Q> m_preDelay[2];                                     // empty until prepared
    T m_wet = T(0);
    T m_dry = T(1);
    // Both shares as the blocks move them.
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wet};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dry};
    // The reverb length sets every tap's feedback: moved through the block.
    qvxKnobReplay m_knobReplay;
    bool m_prepared = false;  // taps, lines and rate exist

protected:
    explicit rackReverb(qvxcGenericNative<T, Q>* engine) : qvxcModuleCore<T, Q>(engine)
    {
        m_knobReplay.setKnobs({rackReverbIds::kReverbLength});
    }

    virtual void writeDefaults() = 0;

    // The pre-delay's row of a kind's table: the knob every rack reverb
    // answers alike.
    template <typename Kind>
    static constexpr qvxBinding<Kind, Preset> preDelayRow()
    {
        return {.id = rackReverbIds::kPreDelay, .number = preDelayWord, .derive = &Kind::preDelayChanged};
    }
    // Otherwise the prepare builds the lines from the record.
    void preDelayChanged(int32_t)
    {
        if (m_prepared)
            rebuildPreDelays();
    }

    // The words of the record's head, as the kinds' tables name them.
    static float& lengthWord(Preset& s, int32_t) { return s.lengthMs; }
    static float& amountWord(Preset& s, int32_t) { return s.amount; }
    static float& preDelayWord(Preset& s, int32_t) { return s.preDelayMs; }

    // The "Delay" knob's range. A damaged record's pre-delay of minutes sized
    // lines far past anything the knob sets; the line is built from the stored
    // value taken into that range (the record keeps what it holds).
    static constexpr float kMaxPreDelayMs = 100.0f;

    // Both pre-delay lines from the stored pre-delay, silent.
    void rebuildPreDelays()
    {
        for (qvxcDelayline<T, Q>& line : m_preDelay)
            reverbRebuildLine(line, qvxStoredInRange(m_state.preDelayMs, 0.0f, kMaxPreDelayMs),
                              double(this->getSampleRate()));
    }

    // The wet share, amount in percent, and the dry rest.
    void setShares(T amount)
    {
        m_wet = amount * T(0.01);
        m_dry = T(1) - amount * T(0.01);
    }

    // The three characters from the record, in order.
    void prepareColours(T rate)
    {
        for (int k = 0; k < 3; ++k)
            prepareFilter(m_colour[k], &m_state.colour[k], rate);
    }
    static void prepareFilter(qvxcGenfilter<T, Q>& filter, qvxcGenfilterSettings* record, T rate)
    {
        filter.setSampleRate(rate);
        filter.applySettings(record);
        stompClearNonFiniteHistory(filter);
    }

    // The block in sub-blocks as the reverb length moves, each through
    // run(from, n) in the sample loops' build; the shares follow their
    // setters over the whole block.
    template <typename Run>
    void runBlock(int32_t count, Run&& run)
    {
        // Before the first preparation the shares are not yet the module's own.
        const bool prepared = m_prepared;
        if (prepared) {
            m_wetFollow.beginBlock(count);
            m_dryFollow.beginBlock(count);
        }
        qvxRunWithKnobs(m_knobReplay, *this, count,
                        [&](int32_t from, int32_t n) { qvxRunSampleLoop([&] { run(from, n); }); });
        if (prepared) {
            m_wetFollow.endBlock();
            m_dryFollow.endBlock();
        }
    }

    // Channel c's reverb signal w through the three characters.
    T colour(T w, int c)
    {
        for (qvxcGenfilter<T, Q>& f : m_colour)
            w = f.runSecondOrder(w, c);
        return w;
    }

    // The dry sample x and its reverb w at sample at of the block. Shares
    // that stand still keep the plain product, as the renders without
    // automation always had it.
    T mix(T x, T w, bool moving, int32_t at) const
    {
        return moving ? x * m_dryFollow.at(at) + w * m_wetFollow.at(at) : x * m_dry + w * m_wet;
    }

    // The pre-delay and the longer channel's ring down to -80 dB.
    int64_t reverbTail(double cap) const
    {
        return int64_t(std::max(m_preDelay[0].m_length, m_preDelay[1].m_length)) +
            std::max(reverbChannelTail(m_channel[0], cap), reverbChannelTail(m_channel[1], cap));
    }

    void dropPreDelay()
    {
        for (qvxcDelayline<T, Q>& line : m_preDelay)
            reverbDropLine(line);
        m_prepared = false;
    }

    // On resume: the characters forget their history, the vibratos start afresh.
    void resumeReverb()
    {
        for (qvxcGenfilter<T, Q>& f : m_colour)
            f.clearHistory();
        for (qvxcReverbchannel<T, Q>& c : m_channel)
            reverbRestartVibrato(c);
    }

    // The NaN rule's return to rest of what every kind holds.
    void restReverb()
    {
        qvxRest(m_colour, m_preDelay);
        for (qvxcReverbchannel<T, Q>& c : m_channel)
            qvxRest(c);
    }
};
