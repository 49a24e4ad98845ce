// ped_qvs03: a distortion pedal of three diode stages running from a sagging
// supply. The processed signal drains the supply; its voltage and two slower
// copies of it scale the later stages, so loud playing compresses and sags.
// Every prepare empties the supply, and the processed part fades in as it
// charges.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/ped_qvs03Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxKnobReplay.h"

#pragma pack(push, 4)
struct ped_qvs03Preset {
    float gain;             // knob 0..10 (kGain, kGainType1)
    float turbo;            // knob 0..10 (kTurbo, kGainType2)
    float sag;              // knob (kSag)
    float tone;             // knob 0..10 (kTone, kToneTreble)
    float mix;              // percent wet (kMix, kDryWetMix)
    float level;            // output level, dB (kLevel, kOutputLevel)
    uint8_t reserved[128];  // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(ped_qvs03Preset, 152);

template <typename T, int Q>
class ped_qvs03 : public qvxcModuleCore<T, Q> {
public:
    explicit ped_qvs03(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "ped_qvs03"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_gainControl1, m_gainControl2, m_supply, m_inputHighPass, m_turboPeak, m_stage1LowPass,
                m_stage1Coupling, m_stage2LowPass, m_stage2Coupling, m_stage3LowPass, m_stage3HighPass, m_lowShelf,
                m_toneShelf);
        // switched on afresh, as each preparation leaves it: the supply charges again
        m_supply.empty();
    }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t getDefaultProcessChannels() override { return 1; }
    int32_t getStateSize() override { return int32_t(sizeof(ped_qvs03Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const ped_qvs03Preset& state() const { return m_state; }

    ped_qvs03Preset m_state{};             // the stored settings
    qvxcSignalSplit<T, Q> m_gainControl1;  // lower half of the gain knob; filter and ratio k1
    qvxcSignalSplit<T, Q> m_gainControl2;  // upper half; only its ratio k2
    qvxcDiode<T, Q> m_clipper1;            // type 9
    qvxcDiode<T, Q> m_clipper2;            // type 9
    qvxcDiode<T, Q> m_clipper3;            // type 10
    qvxcPowerSupply<T, Q> m_supply;        // voltage, its two slower copies, the load filters
    qvxcGenfilter<T, Q> m_inputHighPass;   // 80 + 70 gain Hz
    qvxcGenfilter<T, Q> m_turboPeak;       // 1400 Hz, 8 - turbo dB
    qvxcGenfilter<T, Q> m_stage1LowPass;   // 1500 Hz
    qvxcGenfilter<T, Q> m_stage1Coupling;  // 20 Hz
    qvxcGenfilter<T, Q> m_stage2LowPass;   // 2000 - 100 gain Hz
    qvxcGenfilter<T, Q> m_stage2Coupling;  // 20 Hz
    qvxcGenfilter<T, Q> m_stage3LowPass;   // 2000 - 100 gain Hz
    qvxcGenfilter<T, Q> m_stage3HighPass;  // 60 Hz
    qvxcGenfilter<T, Q> m_lowShelf;        // 0.66 of the input high pass, 6 - 0.4 gain dB
    qvxcGenfilter<T, Q> m_toneShelf;       // 2000 - 100 tone Hz, 2 (tone - 5) dB
    T m_outputGain = T(0);                 // (level - 8) - (gain + turbo / 2) dB
    T m_turboGain = T(1);                  // 2 turbo dB, before stage 3
    T m_sagDrive = T(0);                   // 2.5 sag: load on the supply
    T m_sagMakeUp = T(1);                  // 0.67 sag dB
    T m_wetGain = T(0);                    // mix x 0.01
    T m_dryGain = T(0);                    // 1 - wet gain

private:
    // Derive steps of the table's rows. The gain and the turbo bring the
    // level after them, as it levels both out.
    void gainChanged(int32_t);
    void turboChanged(int32_t);
    void sagChanged(int32_t);
    void toneChanged(int32_t);
    void levelChanged(int32_t);
    void mixChanged(int32_t);

    static float& gainWord(ped_qvs03Preset& s, int32_t) { return s.gain; }
    static float& turboWord(ped_qvs03Preset& s, int32_t) { return s.turbo; }
    static float& sagWord(ped_qvs03Preset& s, int32_t) { return s.sag; }
    static float& toneWord(ped_qvs03Preset& s, int32_t) { return s.tone; }
    static float& mixWord(ped_qvs03Preset& s, int32_t) { return s.mix; }
    static float& levelWord(ped_qvs03Preset& s, int32_t) { return s.level; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    qvxKnobReplay m_knobReplay;  // knobs whose setters derive filters, moved in sub-blocks
    int32_t m_rampStart = 0;     // where the sub-block run works on starts in the block
    // The gains run reads, as the blocks move them.
    qvxcFollowed<T, qvxRampShape::ratio> m_levelFollow{m_outputGain};
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wetGain};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dryGain};
    void run(T* x, int32_t n, int c);
};

void ped_qvs03_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class ped_qvs03<float, 0>;
extern template class ped_qvs03<double, 1>;
