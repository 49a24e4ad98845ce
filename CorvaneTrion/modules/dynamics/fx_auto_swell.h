// fx_auto_swell: every picked note fades in. An onset detector on each
// channel ducks the channel's gain to 0.001 within a few milliseconds and
// lets it rise back at the Attack speed, while a colouring filter is blended
// in and out around the note's start. A trigger delay lets the detector run
// ahead of the audio (negative) or behind it (positive).
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxLetGo.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/fx_auto_swellIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcMovingMaximum.h"

#pragma pack(push, 4)
struct fx_auto_swellPreset {
    float sensitivity;                       // kSensitivity, knob 0..10
    float attack;                            // kAttack, knob 0..10
    float triggerDelay;                      // kTriggerDelay, ms -20..20
    qvxcGenfilterSettings modulationFilter;  // kFilterColoring is its band gain; the tweak page edits the rest
    uint32_t reserved[16];                   // carried through programs unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_auto_swellPreset, 112);
static_assert(offsetof(fx_auto_swellPreset, modulationFilter) == 12);

template <typename T, int Q>
class fx_auto_swell : public qvxcModuleFrame<T, Q, fx_auto_swellPreset> {
public:
    explicit fx_auto_swell(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_auto_swell"; }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;
    void OnUnprepare() override;
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // The delay lines are built again for a new trigger delay.
    bool needsMemoryToSet(int32_t id) override { return id == fx_auto_swellIds::kTriggerDelay; }

    qvxcGenfilter<T, Q> m_detection{1, T(44100)};   // 100 Hz high pass: the pick's attack, not the body
    qvxcGenfilter<T, Q> m_derivative{1, T(44100)};  // 50 Hz high pass on the envelope's slope
    qvxcGenfilter<T, Q> m_modulation{1, T(44100)};  // the colouring filter, from the record
    qvxcDiffint<T, Q> m_diffint;                    // the envelope's previous value per channel
    qvxcMovingMaximum<T, Q> m_maximum[2];           // envelope: largest detector magnitude of fs / 10
    qvxcDelayline<T, Q> m_dryDelay[2];              // delays the audio behind the detector
    qvxcDelayline<T, Q> m_detectionDelay[2];        // delays the detector behind the audio

    T m_detectionGain = T(1);                // sensitivity + 1
    T m_riseFactor = T(1);                   // per-sample gain growth after a duck, from Attack
    T m_duckFactor = T(1);                   // per-sample gain fall at an onset
    T m_colourRise = T(1);                   // per-sample growth of the colour blend
    T m_colourFall = T(1);                   // per-sample fall of the colour blend, from Attack
    T m_triggerDecay = T(1);                 // the trigger level's relaxation towards 1
    T m_onsetThreshold = T(0);               // envelope below this never triggers: -30 dB
    T m_swell[2] = {T(1), T(1)};             // S: the channel's gain, 0.001..1
    T m_swellStep[2] = {T(1), T(1)};         // N: S's factor per sample
    T m_trigger[2] = {T(1), T(1)};           // H: what 200 x slope must exceed for an onset
    T m_colour[2] = {T(0.0001), T(0.0001)};  // W: share of the coloured signal
    T m_colourStep[2] = {T(1), T(1)};        // M: W's factor per sample

protected:
    void writeDefaults() override;

private:
    void sensitivityChanged(int32_t);
    void attackChanged(int32_t);
    void triggerDelayChanged(int32_t);
    void colouringChanged(int32_t);
    static float& sensitivityWord(fx_auto_swellPreset& s, int32_t) { return s.sensitivity; }
    static float& attackWord(fx_auto_swellPreset& s, int32_t) { return s.attack; }
    static float& triggerDelayWord(fx_auto_swellPreset& s, int32_t) { return s.triggerDelay; }
    static float& colouringWord(fx_auto_swellPreset& s, int32_t) { return s.modulationFilter.bandGainDb; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void fx_auto_swell_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_auto_swell<float, 0>;
extern template class fx_auto_swell<double, 1>;
