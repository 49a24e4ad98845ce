// What the generic preamps pre_01 .. pre_08 share beyond the module frame:
// the "Preamps" category, the alias ids of the amplifier panels, the tone
// knobs, the output level's re-send after a gain change, and block dispatch
// over at most two channels. The generic amplifier modules use the same
// helpers (qvxToneControl, qvxResendLevel) for their own tone stacks and
// levels.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/parts/toneStackKnobs.h"
#include "CorvaneTrion/params/CvxIdAliases.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericPreampIds.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxcGenfilter.h"

// A preamp treats each panel row exactly as its base id (kCvxIdAliases).
inline int32_t qvxPreampBaseId(int32_t id)
{
    return cvxBaseId(id, CvxAliasFamily::kPreamps);
}

// The tone-stack word a tone id (kBass, kMid, kTreble) stands for; null for
// any other id.
inline float* qvxToneWord(qvxcTonestackParams& record, int32_t baseId)
{
    using namespace qvxcGenericPreampIds;
    switch (baseId) {
    case kBass: return &record.bass;
    case kMid: return &record.mid;
    case kTreble: return &record.treble;
    default: return nullptr;
    }
}

// A tone knob: the state keeps the value as sent, the stack's own copy gets
// it sanitised and the stack is rebuilt. False for an id that is no tone id.
template <typename T, int Q>
bool qvxToneControl(qvxcTonestackParams& stored, qvxcTonestack<T, Q>& stack, int32_t baseId, float value)
{
    float* word = qvxToneWord(stored, baseId);
    if (!word)
        return false;
    *word = value;
    *qvxToneWord(stack.params, baseId) = qvxSanitizedFloat(value);
    stack.update();
    return true;
}

// A tone stack's three knobs as the blocks see them: the setter rebuilds
// the stack at once (qvxToneControl), then the next block takes the knobs
// there in sub-blocks from where they stood and ends on the setter's own
// rebuild, so a knob a host moves once per block leaves no steps.
template <typename T, int Q>
class qvxToneRamps {
public:
    // After the stack was set up: the knobs stand where it has them.
    void jump(qvxcTonestack<T, Q>& stack)
    {
        for (int32_t k = 0; k < 3; ++k)
            m_knobs[k].jumpTo(*word(stack, k));
    }
    // Whether a knob moves in this block of count samples.
    bool begin(qvxcTonestack<T, Q>& stack, int32_t count)
    {
        bool moving = false;
        for (int32_t k = 0; k < 3; ++k) {
            m_knobs[k].setTarget(*word(stack, k));
            moving = m_knobs[k].beginBlock(count) || moving;
        }
        return moving;
    }
    // Rebuilds the stack for the knobs at sample last of the block.
    void derive(qvxcTonestack<T, Q>& stack, int32_t last)
    {
        bool moved = false;
        for (int32_t k = 0; k < 3; ++k)
            if (m_knobs[k].moving()) {
                *word(stack, k) = m_knobs[k].at(last);
                moved = true;
            }
        if (moved)
            stack.update();
    }
    void end()
    {
        for (qvxcBlockRamp<float>& knob : m_knobs)
            knob.endBlock();
    }

private:
    static float* word(qvxcTonestack<T, Q>& stack, int32_t k)
    {
        return qvxToneWord(stack.params, qvxcGenericPreampIds::kBass + k);
    }
    qvxcBlockRamp<float> m_knobs[3];
};

// A preamp's gain pot, tone stack and output gain as the blocks see them:
// the setters move the pot (setPot) and rebuild the stack at once and leave
// the output gain in its field; each block then takes the pot and the tone
// knobs there in sub-blocks from where they stood, and the output gain per
// sample (outputAt). Bound to the module's own pot, stack and gain.
template <typename T, int Q>
class qvxPotToneRamps {
public:
    qvxPotToneRamps(qvxcSignalSplit<T, Q>& pot, qvxcTonestack<T, Q>& stack, const T& outputGain)
        : m_pot(pot),
          m_stack(stack),
          m_outputGain(outputGain)
    {
    }
    qvxPotToneRamps(const qvxPotToneRamps&) = delete;
    qvxPotToneRamps& operator=(const qvxPotToneRamps&) = delete;

    // The setter's side: the pot stands at position now, and the next block
    // moves there.
    void setPot(T position)
    {
        m_potRamp.setTarget(position);
        m_pot.setPosition(position);
    }
    T potTarget() const { return m_potRamp.target(); }
    // After the prepare: the pot at potPosition, the knobs and the output
    // gain where the setters left them, nothing moving.
    void jump(T potPosition)
    {
        m_potRamp.jumpTo(potPosition);
        m_outputRamp.jumpTo(m_outputGain);
        m_toneRamps.jump(m_stack);
    }
    // Whether the pot or a tone knob moves in this block of count samples.
    bool begin(int32_t count)
    {
        m_outputRamp.follow(m_outputGain, count);
        const bool tone = m_toneRamps.begin(m_stack, count);
        return m_potRamp.beginBlock(count) || tone;
    }
    // The pot and the stack for sample last of the block.
    void derive(int32_t last)
    {
        if (m_potRamp.moving())
            m_pot.setPosition(m_potRamp.at(last));
        m_toneRamps.derive(m_stack, last);
    }
    void end()
    {
        m_potRamp.endBlock();
        m_outputRamp.endBlock();
        m_toneRamps.end();
    }
    T outputAt(int32_t i) const { return m_outputRamp.at(i); }

private:
    qvxcSignalSplit<T, Q>& m_pot;
    qvxcTonestack<T, Q>& m_stack;
    const T& m_outputGain;
    qvxcBlockRamp<T> m_potRamp;
    qvxcBlockRamp<T, qvxRampShape::ratio> m_outputRamp;
    qvxToneRamps<T, Q> m_toneRamps;
};

// The sanitised tone word for the getter; false for an id that is no tone id.
inline bool qvxToneReading(qvxcTonestackParams& stored, int32_t baseId, float* out)
{
    const float* word = qvxToneWord(stored, baseId);
    if (!word)
        return false;
    *out = qvxSanitizedFloat(*word);
    return true;
}

// Where the output level's law includes a gain knob, a gain change sends the
// stored level through the module's own locked path again (the engine lock
// is recursive), so the level's gain follows at once.
template <typename M>
void qvxResendLevel(M& module, int32_t levelId, float storedLevel)
{
    module.setParameterFloat(levelId, qvxSanitizedFloat(storedLevel));
}

// The presence knob (sanitised, 0..10 scale) moving a 3 nF shelf's
// resistance from 22k to 47k: corner and gain computed in single precision
// in both engines.
template <typename T, int Q>
void qvxPresenceShelf(qvxcGenfilter<T, Q>& shelf, T rate, float presence)
{
    const float p = presence * 0.1f;
    const float R = 22000.0f + 25000.0f * p;
    const float fp = 1.0f / (6.283185f * std::max(R, 1e-12f) * 3e-9f);
    shelf.setupHSm(rate, T(fp), T(6.0f * p - 10.0f), T(0.5));
}

template <typename T, int Q, typename Record>
class qvxcGenericPreamp : public qvxcModuleFrame<T, Q, Record> {
public:
    using qvxcModuleFrame<T, Q, Record>::qvxcModuleFrame;

    int32_t getCategory() override { return QVX_CATEGORY_PREAMPS; }

    // process: audio thread, engine lock held; must not allocate or block.
    // Every component keeps history for two channels only: a third one is
    // never run.
    // Settings that moved since the last block move smoothly through this
    // one: gains per sample (read at m_rampStart + j), derived settings in
    // sub-blocks.
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        if (count <= 0)
            return;
        const int32_t channels = std::clamp(channelCount, int32_t(0), int32_t(2));
        for (int32_t k = 0; k < m_followedCount; ++k)
            m_followed[k]->beginBlock(count);
        const bool deriving = beginRamps(count);
        qvxRunInSubBlocks(
            count, deriving, [&](int32_t last) { deriveRamps(last); },
            [&](int32_t from, int32_t n) {
                m_rampStart = from;
                for (int32_t c = 0; c < channels; ++c)
                    processChannel(buffers[c].data() + from, n, c);
            });
        m_rampStart = 0;
        endRamps();
        for (int32_t k = 0; k < m_followedCount; ++k)
            m_followed[k]->endBlock();
    }

protected:
    // A kind's binding table: the three tone knobs of the stored stack at
    // Stack, each bringing the kind's stack to its knob (toneStackChanged),
    // then the kind's own rows. A kind's setter walks it with the base id
    // (qvxPreampBaseId), so a panel's alias row finds its base row.
    template <qvxcTonestackParams Record::*Stack, typename Kind, std::size_t N>
    static constexpr std::array<qvxBinding<Kind, Record>, 3 + N>
    toneAndOwnRows(void (Kind::*toneStackChanged)(int32_t), const qvxBinding<Kind, Record> (&own)[N])
    {
        using namespace qvxcGenericPreampIds;
        return qvxToneRowsThen<Kind, Record, toneKnob<Stack>>({kBass, kMid, kTreble}, toneStackChanged, own);
    }
    template <qvxcTonestackParams Record::*Stack>
    static float& toneKnob(Record& s, int32_t k)
    {
        return qvxToneKnobWord(s.*Stack, k);
    }

    // The linear gain of an output level against the module's law offset;
    // silence stays silence. Levels above the stock maximum (32 dB) are held
    // there: a host's 1e30 dB would otherwise make the gain infinite.
    static T levelGain(float storedLevel, float offsetDb)
    {
        const float dB = qvxSanitizedFloat(storedLevel);
        if (dB == qvxSilenceDb)
            return T(0);
        return qvxDbToLin(T(std::min(dB, 32.0f)) - T(offsetDb));
    }
    // A gain knob inside a level law, held at its stock minimum 0 for the
    // same reason.
    static float lawKnob(float storedKnob) { return std::max(qvxSanitizedFloat(storedKnob), 0.0f); }

    // One channel's block in place, with channel c's histories.
    virtual void processChannel(T* samples, int32_t count, int c) = 0;

    // The module's ramps (qvxcBlockRamp): beginRamps takes them toward what
    // the setters left and answers whether a derived setting moves in the
    // block of count samples; deriveRamps(last) derives those settings for
    // sample last of the block; endRamps stands every ramp at its target.
    // By default these move the knobs of m_knobReplay.
    virtual bool beginRamps(int32_t count)
    {
        return m_knobReplay.begin(
            [this](int32_t id, float* value) {
                int32_t i = 0;
                bool b = false;
                return this->getParameter(id, value, &i, &b);
            },
            count);
    }
    virtual void deriveRamps(int32_t last)
    {
        m_knobReplay.derive([this](int32_t id, float value) { this->setParameter(id, value, 0, false); }, last);
    }
    virtual void endRamps() { m_knobReplay.end(); }
    qvxKnobReplay m_knobReplay;
    // Gains the sample loops read per sample (at m_rampStart + j); each
    // kind names its own, once, with the module.
    void followGains(std::initializer_list<qvxcFollowedGain<T>*> gains)
    {
        for (qvxcFollowedGain<T>* gain : gains)
            if (m_followedCount < kMaxFollowed)
                m_followed[m_followedCount++] = gain;
    }
    // Where the sub-block that processChannel runs starts in the block.
    int32_t m_rampStart = 0;

    // The sanitised value of a stored float, as components get it.
    static float used(float stored) { return qvxSanitizedFloat(stored); }

    // The module's own sample rate for its tube stages, which keep it as a
    // float in both engines.
    T rate() { return T(this->getSampleRate()); }

private:
    static constexpr int32_t kMaxFollowed = 8;
    qvxcFollowedGain<T>* m_followed[kMaxFollowed] = {};
    int32_t m_followedCount = 0;
};
