// What the tweed preamps pre_04 and pre_05 share: a 7025 input triode, a tone
// stack with a pad behind it, a 1 MOhm log gain pot with a bright capacitor
// and a second 7025; the gain and output level knobs; their defaults but for
// their one switch. Each kind adds its switch and what it reaches.
#pragma once

#include <array>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/qvxcGenericPreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/tweedPreampIds.h"
#include "engine/core/qvxTweakBoard.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"

// A 7025 stage of these preamps; Rk, Ck, Rg and the attenuation differ.
void tweedWriteStage(qvxcTubeParams& p, float rk, float ck, float rg, float attenuation);

template <typename T, int Q, typename Preset>
class tweedPreamp : public qvxcGenericPreamp<T, Q, Preset> {
public:
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_tonestack, m_inputStage, m_triodeStage, m_gainPot); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override
    {
        return qvxSetBound(*this, this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
    }
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override
    {
        return qvxGetBound(this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
    }

    int32_t fillTweakDialog(qvxTweakBoard* board) override
    {
        Preset& s = this->m_state;
        board->addTubeStage(&s.inputStage, "Input stage", &m_inputStage, 0, 0);
        board->m_column++;
        board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
        board->m_column++;
        board->addTubeStage(&s.triodeStage, "Triode", &m_triodeStage, 0, 0);
        board->m_column++;
        return 1;
    }

    qvxcTonestack<T, Q> m_tonestack;
    qvxcTube3<T, Q> m_inputStage;
    qvxcTube3<T, Q> m_triodeStage;
    qvxcSignalSplit<T, Q> m_gainPot;  // 1 MOhm log pot, its bright capacitor across it
    T m_outputGain = T(0);            // linear gain of (outputLevel - 36 - gain / 2) dB
    // The gain pot's position, the tone knobs and the output gain as the
    // blocks move them.
    qvxPotToneRamps<T, Q> m_ramps{m_gainPot, m_tonestack, m_outputGain};

protected:
    using qvxcGenericPreamp<T, Q, Preset>::qvxcGenericPreamp;

    // The defaults but for the switch word.
    void writeTweedDefaults(float inputCathodeCapacitor, int32_t toneModel)
    {
        Preset& s = this->m_state;
        s.gain = 5.0f;
        tweedWriteStage(s.inputStage, 1.5f, inputCathodeCapacitor, 68.0f, -0.0f);  // stored with its sign bit set
        tweedWriteStage(s.triodeStage, 1.04f, 5.0f, 34.0f, 0.0f);
        s.tonestack.bass = 5.0f;
        s.tonestack.mid = 5.0f;
        s.tonestack.treble = 5.0f;
        s.tonestack.control4 = 0.0f;
        s.tonestack.modelId = toneModel;
        s.outputLevel = 0.0f;
    }

    void prepareStages(float brightCapacitor)
    {
        Preset& s = this->m_state;
        m_inputStage.prepare(this->rate(), &s.inputStage);
        m_triodeStage.prepare(this->rate(), &s.triodeStage);
        m_gainPot.setup(this->rate(), T(1000000), T(brightCapacitor), T(this->used(s.gain)) * T(0.1f), T(-1), true, 0);
        m_ramps.jump(T(this->used(s.gain)) * T(0.1f));
    }

    bool beginRamps(int32_t count) override { return m_ramps.begin(count); }
    void deriveRamps(int32_t last) override { m_ramps.derive(last); }
    void endRamps() override { m_ramps.end(); }

    // Input triode and tone stack with its pad, for the sample that then
    // meets the gain pot.
    T inputAndTone(T x, int c)
    {
        const T v = m_inputStage.processSample(x, T(1), c);
        return m_tonestack.processFilterChainSample(v, c) * T(0.15f);
    }

    // j: the sample's index in the sub-block being run.
    T secondTriode(T v, int c, int32_t j)
    {
        return m_triodeStage.processSample(v, T(1), c) * m_ramps.outputAt(this->m_rampStart + j);
    }

private:
    static float& levelWord(Preset& s, int32_t) { return s.outputLevel; }
    static float& gainWord(Preset& s, int32_t) { return s.gain; }
    void toneStackChanged(int32_t k) { qvxToneKnobCopied(m_tonestack, this->m_state.tonestack, k); }
    void levelChanged(int32_t)
    {
        const Preset& s = this->m_state;
        m_outputGain = this->levelGain(s.outputLevel, 36.0f + 0.5f * this->lawKnob(s.gain));
    }
    // The output level's law counts the gain: a new gain re-sends the level.
    void gainChanged(int32_t)
    {
        m_ramps.setPot(T(this->used(this->m_state.gain)) * T(0.1f));
        qvxResendLevel(*this, tweedPreampIds::kPreampOutputLevel, this->m_state.outputLevel);
    }

    static const std::array<qvxBinding<tweedPreamp, Preset>, 5> kBindings;
};

template <typename T, int Q, typename Preset>
const std::array<qvxBinding<tweedPreamp<T, Q, Preset>, Preset>, 5>
    tweedPreamp<T, Q, Preset>::kBindings = tweedPreamp::template toneAndOwnRows<&Preset::tonestack>(
        &tweedPreamp::toneStackChanged,
        {
            {.id = tweedPreampIds::kOutputLevel, .number = levelWord, .derive = &tweedPreamp::levelChanged},
            {.id = tweedPreampIds::kGain1, .number = gainWord, .derive = &tweedPreamp::gainChanged},
        });
