// amp_09: three preamp channels that sound at once. Normal (one triode),
// Brilliant (two triodes and a bass and treble stack) and Tremolo (four
// triodes in two filtered paths, then a valve-bias tremolo) are mixed into a
// long-tailed pair, run oversampled, whose two phases pass presence shelves
// into push-pull EL84s on a sagging supply and the output transformer. No
// feedback loop: the Tremolo channel enters the pair where a loop would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/qvxcGenericAmp.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/ltpPowerSection.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/amp_09Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeGroup.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxcTremolo.h"

#pragma pack(push, 4)
struct amp_09Preset {
    float volumeNormal;     // 0..10 (kGain1)
    float volumeTremolo;    // 0..10 (kGain2)
    float volumeBrilliant;  // 0..10 (kGain3)
    qvxcTubeParams tubeNormal;
    qvxcTubeParams tubeBrilliantFirst;
    qvxcTubeParams tubeBrilliantSecond;
    qvxcTubeParams tubeTremoloFirst;
    qvxcTubeParams tubeTremoloSecond;
    qvxcTubeParams tubeTremoloPathA;
    qvxcTubeParams tubeTremoloPathB;
    qvxcTubeParams tubeLtpPositive;
    qvxcTubeParams tubeLtpNegative;
    qvxcTubeParams tubeOutput;
    qvxcPowerSupplyParams powerSupply;
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcTransformerParams transformer;
    uint8_t transformerTail[52];
    qvxcTonestackParams tonestack;  // bass and treble (kBass, kAmpBass ...); its mid is no knob
    float presence;                 // 0..10 (kPresence, kAmpPresence)
    float tremoloSpeed;             // 0..10 (kTremoloSpeed): 2 + speed / 2 Hz
    float tremoloDepth;             // 0..10 (kTremoloDepth)
    qvxcSignalIOParams signalIO;
    uint8_t reserved[116];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_09Preset, 2492);
static_assert(offsetof(amp_09Preset, tubeNormal) == 12 && offsetof(amp_09Preset, tubeBrilliantFirst) == 192 &&
              offsetof(amp_09Preset, tubeBrilliantSecond) == 372 && offsetof(amp_09Preset, tubeTremoloFirst) == 552 &&
              offsetof(amp_09Preset, tubeTremoloSecond) == 732 && offsetof(amp_09Preset, tubeTremoloPathA) == 912 &&
              offsetof(amp_09Preset, tubeTremoloPathB) == 1092 && offsetof(amp_09Preset, tubeLtpPositive) == 1272 &&
              offsetof(amp_09Preset, tubeLtpNegative) == 1452 && offsetof(amp_09Preset, tubeOutput) == 1632 &&
              offsetof(amp_09Preset, powerSupply) == 1812 && offsetof(amp_09Preset, outputLevel) == 1892 &&
              offsetof(amp_09Preset, transformer) == 1896 && offsetof(amp_09Preset, tonestack) == 1972 &&
              offsetof(amp_09Preset, presence) == 2120 && offsetof(amp_09Preset, tremoloSpeed) == 2124 &&
              offsetof(amp_09Preset, tremoloDepth) == 2128 && offsetof(amp_09Preset, signalIO) == 2132 &&
              offsetof(amp_09Preset, reserved) == 2376);

template <typename T, int Q>
class amp_09 : public qvxcGenericAmp<T, Q, amp_09Preset> {
public:
    explicit amp_09(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_09"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_tubeNormal, m_tubeBrilliantFirst, m_tubeBrilliantSecond, m_tubeTremoloFirst,
                m_tubeTremoloSecond, m_tubeTremoloPathA, m_tubeTremoloPathB, m_splitNormal, m_splitTremolo,
                m_splitBrilliant, m_tonestack, m_tailFilters, m_pathAFilters, m_pathBFilters, m_presencePositive,
                m_presenceNegative, m_tremolo);
        m_power.rest();
    }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Fox2x12); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;

    qvxcSignalIO<T, Q> m_signalIO;
    qvxcTube3<T, Q> m_tubeNormal;
    qvxcTube3<T, Q> m_tubeBrilliantFirst;
    qvxcTube3<T, Q> m_tubeBrilliantSecond;  // after the Brilliant volume
    qvxcTube3<T, Q> m_tubeTremoloFirst;
    qvxcTube3<T, Q> m_tubeTremoloSecond;
    qvxcTube3<T, Q> m_tubeTremoloPathA;
    qvxcTube3<T, Q> m_tubeTremoloPathB;
    ltpPowerSection<T, Q> m_power;           // pair, output stage, supply, transformer, output gain
    qvxcSignalSplit<T, Q> m_splitNormal;     // 1 MOhm, 100 pF; off at or below 0.001
    qvxcSignalSplit<T, Q> m_splitTremolo;    // 1 MOhm, 100 pF
    qvxcSignalSplit<T, Q> m_splitBrilliant;  // 470 kOhm, 120 pF
    qvxcTonestack<T, Q> m_tonestack;         // Brilliant channel
    qvxcGenfilter<T, Q> m_tailFilters[5];    // after the tremolo: high pass, three low shelves, high pass
    qvxcGenfilter<T, Q> m_pathAFilters[2];   // 3700 Hz low pass, 8500 Hz peak
    qvxcGenfilter<T, Q> m_pathBFilters[2];   // 800 Hz dip, 9000 Hz peak
    qvxcGenfilter<T, Q> m_presencePositive;  // 400 Hz high shelf, -0.6 dB per presence step
    qvxcGenfilter<T, Q> m_presenceNegative;  // a whole copy of the positive one after each prepare
    qvxcTremolo<T, Q> m_tremolo;             // valve-bias form: shifts its own triode's grid

    // The gains the sample loop reads, as the blocks move them.
    qvxcFollowedGain<T> m_outputFollow{m_power.m_outputGain};

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);
    void channelLoopAllOn(T* samples, int32_t count, int c);
    T pathAFiltered(T t, int c);
    T pathBFiltered(T t, int c);
    T tremoloOutput(T a, T b, int c);
    // the pair's halves side by side, with the phases' presence shelves
    using Pair = qvxcTubeGroup<T, Q, 2, true, 0, 1>;
    Pair makePair(int c);
    T powerSample(Pair& pair, T drive, T trem, T u0, T u1, int c, int32_t j);

private:
    // Derive steps of the table. The tone knobs are parts 0 (bass) and 2
    // (treble), the volumes parts 0 (Normal), 1 (Tremolo) and 2 (Brilliant).
    void toneChanged(int32_t knob);
    void volumeChanged(int32_t channel);
    void tremoloDepthChanged(int32_t);
    void tremoloSpeedChanged(int32_t);
    void presenceChanged(int32_t);
    void updateOutputGain(int32_t);

    static float& toneWord(amp_09Preset& s, int32_t knob);
    static float& volumeWord(amp_09Preset& s, int32_t channel);
    static float& levelWord(amp_09Preset& s, int32_t) { return s.outputLevel; }
    static float& depthWord(amp_09Preset& s, int32_t) { return s.tremoloDepth; }
    static float& speedWord(amp_09Preset& s, int32_t) { return s.tremoloSpeed; }
    static float& presenceWord(amp_09Preset& s, int32_t) { return s.presence; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void amp_09_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_09<float, 0>;
extern template class amp_09<double, 1>;
