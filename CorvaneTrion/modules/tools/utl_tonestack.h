// utl_tonestack: one amplifier tone stack on its own. The controls act at
// once; the model chosen on the tweak page takes effect at the next prepare.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/parts/toneStackKnobs.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/utl_tonestackIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcTonestack.h"

#pragma pack(push, 4)
struct utl_tonestackPreset {
    qvxcTonestackParams tonestack;  // kBass, kMid, kTreble set its controls
    uint32_t reserved[16];          // carried unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(utl_tonestackPreset, 212);

template <typename T, int Q>
class utl_tonestack : public qvxcModuleFrame<T, Q, utl_tonestackPreset> {
public:
    explicit utl_tonestack(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "utl_tonestack"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_stack); }
    int32_t getCategory() override { return QVX_CATEGORY_TOOLS; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    bool fillTonestackPage(qvxTweakEntry* entry, int32_t index) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcTonestack<T, Q> m_stack;  // keeps its own copy of the record, taken at prepare

protected:
    void writeDefaults() override;

private:
    static float& knobWord(utl_tonestackPreset& r, int32_t knob) { return qvxToneKnobWord(r.tonestack, knob); }
    void knobChanged(int32_t knob) { qvxToneKnobSent(m_stack, this->m_state.tonestack, knob); }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void utl_tonestack_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class utl_tonestack<float, 0>;
extern template class utl_tonestack<double, 1>;
