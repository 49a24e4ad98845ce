// ped_guvnor: an overdrive pedal with two clipping gain stages, an inverting
// diode clipper, a three-band tone stack, a post filter, an output level and
// a dry/wet mix. The second stage's filters follow the gain knob.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/parts/toneStackKnobs.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/ped_guvnorIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxKnobReplay.h"

#pragma pack(push, 4)
struct ped_guvnorPreset {
    qvxcGenfilterSettings preShape;       // A: in front of the first stage (tweak page)
    float gain;                           // knob 0..10 (kGain, kGainUnlisted)
    qvxcGenfilterSettings trackLowPass;   // B: its frequency follows the gain
    qvxcGenfilterSettings trackHighPass;  // C: its frequency follows the gain
    qvxcGenfilterSettings post;           // D: behind the tone stack (tweak page)
    qvxcGenfilterSettings spare;          // E: prepared, never in the signal path
    qvxcTonestackParams tonestack;        // bass, mid, treble (kBass, kMid, kTreble and their tone-control ids)
    float level;                          // output level, dB (kLevel, kOutputLevel)
    float mix;                            // percent wet (kMix, kDryWetMix)
    uint8_t unused[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(ped_guvnorPreset, 404);
static_assert(offsetof(ped_guvnorPreset, trackLowPass) == 40 && offsetof(ped_guvnorPreset, post) == 112 &&
              offsetof(ped_guvnorPreset, tonestack) == 184 && offsetof(ped_guvnorPreset, level) == 332);

template <typename T, int Q>
class ped_guvnor : public qvxcModuleCore<T, Q> {
public:
    explicit ped_guvnor(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "ped_guvnor"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_tonestack, m_preShape, m_trackLowPass, m_trackHighPass, m_post, m_spare, m_coupling, m_firstLowPass,
                m_preDiodeLowPass, m_postDiodeLowPass);
    }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    int32_t getDefaultProcessChannels() override { return 1; }
    int32_t getStateSize() override { return int32_t(sizeof(ped_guvnorPreset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const ped_guvnorPreset& state() const { return m_state; }

    T m_preGain = T(0);                   // gain knob x 6.4
    T m_outputLevel = T(0);               // exp((level - 19) / 8.656)
    qvxcTonestack<T, Q> m_tonestack;      // model from the record (2 by default)
    ped_guvnorPreset m_state{};           // the stored settings
    qvxcGenfilter<T, Q> m_preShape;       // record A
    qvxcGenfilter<T, Q> m_trackLowPass;   // record B, then the gain's table B
    qvxcGenfilter<T, Q> m_trackHighPass;  // record C, then the gain's table C
    qvxcGenfilter<T, Q> m_post;           // record D
    qvxcGenfilter<T, Q> m_spare;          // record E
    qvxcDiode<T, Q> m_diode;              // type 8
    qvxcGenfilter<T, Q> m_coupling;       // 15 Hz high pass in front of the diode
    qvxcGenfilter<T, Q> m_firstLowPass;   // anti-alias low passes of the three stages
    qvxcGenfilter<T, Q> m_preDiodeLowPass;
    qvxcGenfilter<T, Q> m_postDiodeLowPass;
    T m_wetGain = T(0);  // mix x 0.01
    T m_dryGain = T(0);  // 1 - mix x 0.01

private:
    // Derive steps of the table's rows.
    void toneStackChanged(int32_t knob) { qvxToneKnobSent(m_tonestack, m_state.tonestack, knob); }
    void levelChanged(int32_t);
    void mixChanged(int32_t);
    // The first stage's gain, and the second stage's filters that follow it.
    void gainChanged(int32_t);

    static float& toneKnobWord(ped_guvnorPreset& s, int32_t knob) { return qvxToneKnobWord(s.tonestack, knob); }
    static float& levelWord(ped_guvnorPreset& s, int32_t) { return s.level; }
    static float& mixWord(ped_guvnorPreset& s, int32_t) { return s.mix; }
    static float& gainWord(ped_guvnorPreset& s, int32_t) { return s.gain; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    qvxKnobReplay m_knobReplay;  // knobs whose setters derive filters, moved in sub-blocks
    int32_t m_rampStart = 0;     // where the sub-block run works on starts in the block
    // The gains run reads, as the blocks move them.
    qvxcFollowed<T, qvxRampShape::ratio> m_preGainFollow{m_preGain};
    qvxcFollowed<T, qvxRampShape::ratio> m_levelFollow{m_outputLevel};
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wetGain};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dryGain};
    void run(T* x, int32_t n, int c);
};

void ped_guvnor_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class ped_guvnor<float, 0>;
extern template class ped_guvnor<double, 1>;
