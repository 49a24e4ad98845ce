// What the Tolvik power sections whose transformer output returns through a
// presence and resonance network share: that network and its two knobs, the
// output level, the output stage, supply and transformer, and running each
// channel. Each kind brings its own stages, loop gain and per-sample run.
#pragma once

#include <algorithm>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/poweramps/presenceNetwork.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/feedbackPowerSectionIds.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcBlockRamp.h"

template <typename T, int Q, typename Preset>
class feedbackPowerSection : public qvxcModuleFrame<T, Q, Preset> {
public:
    int32_t getCategory() override { return QVX_CATEGORY_AMPS; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_io, m_supply, m_output, m_transformer, m_presence);
        m_feedback[0] = m_feedback[1] = T(0);
    }

    // The presence and resonance knobs move the network in sub-blocks, both
    // channels through each before the next is derived.
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        m_outputFollow.beginBlock(count);
        const bool presenceMoves = m_presenceFollow.beginBlock(count);
        const bool resonanceMoves = m_resonanceFollow.beginBlock(count);
        qvxRunSampleLoop([&] {
            qvxRunInSubBlocks(
                count, presenceMoves || resonanceMoves,
                [&](int32_t last) {
                    m_presence.presence = m_presenceFollow.at(last);
                    m_presence.resonance = m_resonanceFollow.at(last);
                    m_presence.update();
                },
                [&](int32_t from, int32_t n) {
                    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c)
                        run(buffers[c].data() + from, from, n, c);
                });
        });
        m_presenceFollow.endBlock();
        m_resonanceFollow.endBlock();
        m_outputFollow.endBlock();
    }

    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
    }
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override
    {
        return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
    }

    qvxcSignalIO<T, Q> m_io;
    qvxcPowerSupply<T, Q> m_supply;
    qvxcTube3<T, Q> m_output;  // "Output stage"
    qvxcTransformer<T, Q> m_transformer;
    qvxcPresence<T, Q> m_presence;
    T m_feedback[2] = {};  // per channel, fed back at the next sample
    T m_feedbackGain = T(0);
    T m_outputGain = T(0);
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};  // the output gain as the blocks move it
    // The knobs' settings as their setters last gave them; the network holds
    // them only between blocks that move them.
    T m_presenceSetting = T(0);
    T m_resonanceSetting = T(0);
    qvxcFollowed<T, qvxRampShape::line> m_presenceFollow{m_presenceSetting};
    qvxcFollowed<T, qvxRampShape::line> m_resonanceFollow{m_resonanceSetting};

protected:
    // unityLevel: the stored output level that passes the section's level unchanged.
    feedbackPowerSection(qvxcGenericNative<T, Q>* engine, float unityLevel)
        : qvxcModuleFrame<T, Q, Preset>(engine),
          m_unityLevel(unityLevel)
    {
    }

    // n samples of channel c from x, the block's sample at on.
    virtual void run(T* x, int32_t at, int32_t n, int c) = 0;

private:
    static float& levelWord(Preset& s, int32_t) { return s.outputLevel; }
    static float& presenceWord(Preset& s, int32_t) { return s.presence; }
    static float& resonanceWord(Preset& s, int32_t) { return s.resonance; }

    // Derive steps of the table's rows.
    void levelChanged(int32_t)
    {
        m_outputGain = this->outputGain(qvxSanitizedFloat(this->m_state.outputLevel), m_unityLevel);
    }
    void presenceChanged(int32_t)
    {
        m_presenceSetting = T(qvxSanitizedFloat(this->m_state.presence));
        m_presence.presence = m_presenceSetting;
        m_presence.update();
    }
    void resonanceChanged(int32_t)
    {
        m_resonanceSetting = T(qvxSanitizedFloat(this->m_state.resonance));
        m_presence.resonance = m_resonanceSetting;
        m_presence.update();
    }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    const float m_unityLevel;
};

template <typename T, int Q, typename Preset>
const auto& feedbackPowerSection<T, Q, Preset>::bindingTable()
{
    static constexpr qvxBinding<feedbackPowerSection<T, Q, Preset>, Preset> rows[] = {
        {.id = feedbackPowerSectionIds::kOutputLevel, .number = levelWord, .derive = &feedbackPowerSection::levelChanged},
        {.id = feedbackPowerSectionIds::kOutputAdjust, .number = levelWord, .derive = &feedbackPowerSection::levelChanged},
        {.id = feedbackPowerSectionIds::kAmpPresence,
         .number = presenceWord,
         .derive = &feedbackPowerSection::presenceChanged},
        {.id = feedbackPowerSectionIds::kAmpResonance,
         .number = resonanceWord,
         .derive = &feedbackPowerSection::resonanceChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}
