// pre_06: three triodes in a row with a soft diode clipper between the second
// and the third, its output fed back one sample late to the second stage's
// input; gain pots before and after the second stage and the "Qvm 900" tone
// stack behind the last.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/qvxcGenericPreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_06Ids.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"

#pragma pack(push, 4)
struct pre_06Preset {
    float gain1;                    // "Gain type 1" 0..10 (kGain1), pot before the second stage
    float gain2;                    // "Gain type 2" 0..10 (kGain2), pot after it
    qvxcTubeParams tube0;           // "Triode"
    qvxcTubeParams tube1;           // "Triode"
    qvxcTubeParams tube2;           // "Triode"
    float outputLevel;              // dB (kOutputLevel, kPreampOutputLevel)
    qvxcTonestackParams tonestack;  // kBass .. kTreble, kAmpBass .. kAmpTreble
    float diodeHeadroomDb;          // clipping level in dB against the diode's own
    float diodeFeedbackDb;          // level of the diode output fed back
    uint8_t reserved[120];
};
#pragma pack(pop)
QVX_RECORD_SIZE(pre_06Preset, 828);
static_assert(offsetof(pre_06Preset, tube0) == 8);
static_assert(offsetof(pre_06Preset, tube1) == 188);
static_assert(offsetof(pre_06Preset, tube2) == 368);
static_assert(offsetof(pre_06Preset, outputLevel) == 548);
static_assert(offsetof(pre_06Preset, tonestack) == 552);
static_assert(offsetof(pre_06Preset, diodeHeadroomDb) == 700);
static_assert(offsetof(pre_06Preset, diodeFeedbackDb) == 704);
static_assert(offsetof(pre_06Preset, reserved) == 708);

template <typename T, int Q>
class pre_06 : public qvxcGenericPreamp<T, Q, pre_06Preset> {
public:
    explicit pre_06(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_06"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_tube0, m_tube1, m_tube2, m_tonestack, m_split1, m_split2);
        std::fill(std::begin(m_feedbackMemory), std::end(m_feedbackMemory), T(0));
    }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    // The clipper on the second pot's output s of channel c: the diode curve
    // in units of the headroom gain. Remembers its result for the feedback.
    T diodeStage(T s, int c)
    {
        const T d = m_diode.processSymmetric(s * m_headroomGainInv) * m_headroomGain;
        m_feedbackMemory[c] = d;
        return d;
    }

    qvxcTube3<T, Q> m_tube0;
    qvxcTube3<T, Q> m_tube1;
    qvxcTube3<T, Q> m_tube2;
    qvxcTonestack<T, Q> m_tonestack;
    T m_outputGain = T(0);  // linear gain of (outputLevel - 40) dB
    // The pots' positions, the tone knobs and the output gain as the blocks
    // move them.
    qvxcBlockRamp<T> m_split1Ramp, m_split2Ramp;
    qvxcBlockRamp<T, qvxRampShape::ratio> m_outputRamp;
    qvxToneRamps<T, Q> m_toneRamps;
    T m_headroomGainInv = T(1);      // 1 / m_headroomGain, 1 when that is 0
    T m_headroomGain = T(0);         // level(diodeHeadroomDb)
    qvxcDiode<T, Q> m_diode;         // type 11, smoothed
    qvxcSignalSplit<T, Q> m_split1;  // only its divider ratio is used
    qvxcSignalSplit<T, Q> m_split2;
    T m_feedbackMemory[2] = {};  // last diode output per channel
    T m_feedbackGain = T(0);     // level(diodeFeedbackDb)

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    bool beginRamps(int32_t count) override;
    void deriveRamps(int32_t last) override;
    void endRamps() override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    static float& levelWord(pre_06Preset& s, int32_t) { return s.outputLevel; }
    static float& gain1Word(pre_06Preset& s, int32_t) { return s.gain1; }
    static float& gain2Word(pre_06Preset& s, int32_t) { return s.gain2; }
    void toneStackChanged(int32_t k) { qvxToneKnobCopied(m_tonestack, this->m_state.tonestack, k); }
    void levelChanged(int32_t);
    void gain1Changed(int32_t);
    void gain2Changed(int32_t);

    static const std::array<qvxBinding<pre_06, pre_06Preset>, 6> kBindings;
};

extern template class pre_06<float, 0>;
extern template class pre_06<double, 1>;
