// What the four-triode preamps pre_07 and pre_08 share: the defaults of their
// four tube stages and of their signal input/output record, their two pots,
// the first eight filters of their voicing bank, the gain between the first
// and second triode, their knobs, the run up to the tone stack and their
// tweak page. Each kind adds the voicing behind the tone stack.
#pragma once

#include <array>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/qvxcGenericPreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/fourTriodePreampIds.h"
#include "engine/core/qvxTweakBoard.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/filters/qvxcGenfilter.h"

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

template <typename T, int Q, typename Preset>
class fourTriodePreamp : public qvxcGenericPreamp<T, Q, Preset> {
public:
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_io, m_tonestack, m_inputStage, m_triode1, m_triode2, m_triode3, m_voicing, m_gainPot, m_master);
    }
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
        board->addTubeStage(&s.triodeStage1, "Triode", &m_triode1, 0, 0);
        board->m_column++;
        board->addTubeStage(&s.triodeStage2, "Triode", &m_triode2, 0, 0);
        board->m_column++;
        board->addTubeStage(&s.triodeStage3, "Triode", &m_triode3, 0, 0);
        board->m_column++;
        board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
        board->m_column++;
        board->addTonestack(&s.tonestack, m_tonestackTitle, 0, -1, -1);
        board->m_column++;
        board->addSignalIO(&s.signalIO, &m_io);
        return 1;
    }

    qvxcSignalIO<T, Q> m_io;
    qvxcTonestack<T, Q> m_tonestack;
    qvxcTube3<T, Q> m_inputStage;
    qvxcTube3<T, Q> m_triode1;
    qvxcTube3<T, Q> m_triode2;
    qvxcTube3<T, Q> m_triode3;
    qvxcGenfilter<T, Q> m_voicing[12];  // first-order steps only
    qvxcSignalSplit<T, Q> m_gainPot;
    qvxcSignalSplit<T, Q> m_master;  // fully up: its ratio 1, its filter unused
    T m_outputGain = T(0);           // linear gain of (outputLevel - 50) dB
    // The gain pot's position, the tone knobs and the output gain as the
    // blocks move them.
    qvxPotToneRamps<T, Q> m_ramps{m_gainPot, m_tonestack, m_outputGain};

protected:
    fourTriodePreamp(qvxcGenericNative<T, Q>* engine, const char* tonestackTitle)
        : qvxcGenericPreamp<T, Q, Preset>(engine),
          m_tonestackTitle(tonestackTitle)
    {
    }

    // The defaults but for the kind's own words; the tone stack's knobs at 7
    // and its fourth control at 5.
    void writeFourTriodeDefaults(int32_t toneModel)
    {
        Preset& s = this->m_state;
        s.gain = 5.0f;
        fourTriodeWriteStages(s.inputStage, s.triodeStage1, s.triodeStage2, s.triodeStage3);
        s.tonestack.bass = 7.0f;
        s.tonestack.mid = 7.0f;
        s.tonestack.treble = 7.0f;
        s.tonestack.control4 = 5.0f;
        s.tonestack.modelId = toneModel;
        fourTriodeWriteSignalIO(s.signalIO);
        s.outputLevel = 0.0f;
    }

    // Everything a prepare sets up, the kind's voicing included, and the
    // knobs sent again; the kind sends its own after.
    void prepareFourTriode()
    {
        Preset& s = this->m_state;
        m_io.setup(this->rate(), &s.signalIO);
        fourTriodeSetupPots(m_master, m_gainPot, this->rate(), this->used(s.gain));
        m_tonestack.setup(this->rate(), &s.tonestack);
        m_inputStage.prepare(this->rate(), &s.inputStage);
        m_triode1.prepare(this->rate(), &s.triodeStage1);
        m_triode2.prepare(this->rate(), &s.triodeStage2);
        m_triode3.prepare(this->rate(), &s.triodeStage3);
        setupVoicing();
        this->setParameterFloat(fourTriodePreampIds::kPreampOutputLevel, this->used(s.outputLevel));
        this->setParameterFloat(fourTriodePreampIds::kAmpBass, this->used(s.tonestack.bass));
        this->setParameterFloat(fourTriodePreampIds::kAmpMid, this->used(s.tonestack.mid));
        this->setParameterFloat(fourTriodePreampIds::kAmpTreble, this->used(s.tonestack.treble));
        this->setParameterFloat(fourTriodePreampIds::kGain1, this->used(s.gain));
        m_ramps.jump(m_ramps.potTarget());
    }

    bool beginRamps(int32_t count) override { return m_ramps.begin(count); }
    void deriveRamps(int32_t last) override { m_ramps.derive(last); }
    void endRamps() override { m_ramps.end(); }

    virtual void setupVoicing() = 0;

    // From the input shaping through the third triode and its voicing, in
    // place. Stage by stage over the block: the chain feeds nothing back, so
    // every sample meets exactly the steps of one pass through the whole
    // chain, while each short loop lets the processor overlap neighbouring
    // samples (about a third faster than one pass per sample).
    void runTriodes(T* x, int32_t count, int c)
    {
        qvxcGenfilter<T, Q>* f = m_voicing;
        for (int32_t j = 0; j < count; ++j)
            x[j] = m_inputStage.processSample(m_io.shapeSample(x[j], c), T(1), c);
        for (int32_t j = 0; j < count; ++j)
            x[j] = m_gainPot.filterSample(
                f[2].runFirstOrderCarried(f[1].runFirstOrderCarried(f[0].runFirstOrderCarried(x[j], c), c), c), c);
        for (int32_t j = 0; j < count; ++j)
            x[j] = f[3].runFirstOrderCarried(fourTriodeInterstage(m_triode1.processSample(x[j], T(1), c)), c);
        for (int32_t j = 0; j < count; ++j)
            x[j] = f[5].runFirstOrderCarried(f[4].runFirstOrderCarried(m_triode2.processSample(x[j], T(1), c), c), c);
        for (int32_t j = 0; j < count; ++j)
            x[j] = f[7].runFirstOrderCarried(f[6].runFirstOrderCarried(m_triode3.processSample(x[j], T(1), c), c), c);
    }

private:
    static float& levelWord(Preset& s, int32_t) { return s.outputLevel; }
    static float& gainWord(Preset& s, int32_t) { return s.gain; }
    void toneStackChanged(int32_t k) { qvxToneKnobCopied(m_tonestack, this->m_state.tonestack, k); }
    void levelChanged(int32_t) { m_outputGain = this->levelGain(this->m_state.outputLevel, 50.0f); }
    void gainChanged(int32_t) { m_ramps.setPot(T(this->used(this->m_state.gain)) * T(0.1f)); }

    static const std::array<qvxBinding<fourTriodePreamp, Preset>, 5> kBindings;

    const char* m_tonestackTitle;
};

template <typename T, int Q, typename Preset>
const std::array<qvxBinding<fourTriodePreamp<T, Q, Preset>, Preset>, 5>
    fourTriodePreamp<T, Q, Preset>::kBindings = fourTriodePreamp::template toneAndOwnRows<&Preset::tonestack>(
        &fourTriodePreamp::toneStackChanged,
        {
            {.id = fourTriodePreampIds::kOutputLevel, .number = levelWord, .derive = &fourTriodePreamp::levelChanged},
            {.id = fourTriodePreampIds::kGain1, .number = gainWord, .derive = &fourTriodePreamp::gainChanged},
        });
