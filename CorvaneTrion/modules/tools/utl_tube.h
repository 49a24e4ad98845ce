// utl_tube: one freely configurable tube stage with input and output levels;
// a 25 Hz blocker takes out the DC the stage's bias shift leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/utl_tubeIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct utl_tubePreset {
    float inputLevelDb;         // kInputLevel
    qvxcTubeParams tubeParams;  // "Single tube stage", edited on the tweak page
    float outputLevelDb;        // kOutputLevel
    uint32_t reserved[16];      // carried unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(utl_tubePreset, 252);
static_assert(offsetof(utl_tubePreset, outputLevelDb) == 184);

template <typename T, int Q>
class utl_tube : public qvxcModuleFrame<T, Q, utl_tubePreset> {
public:
    explicit utl_tube(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "utl_tube"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_stage, m_dcBlocker); }
    int32_t getCategory() override { return QVX_CATEGORY_TOOLS; }
    int32_t getDefaultProcessChannels() override { return 2; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    bool fillTubePage(qvxTweakEntry* entry, int32_t index) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcTube3<T, Q> m_stage;
    qvxcGenfilter<T, Q> m_dcBlocker{1, T(44100)};  // 25 Hz first-order high pass per channel
    T m_inputGain = T(1);
    T m_outputGain = T(0);

protected:
    void writeDefaults() override;

private:
    // A row's part: 0 for the input level, 1 for the output level.
    static float& levelWord(utl_tubePreset& r, int32_t part) { return part ? r.outputLevelDb : r.inputLevelDb; }
    void levelChanged(int32_t part);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void utl_tube_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class utl_tube<float, 0>;
extern template class utl_tube<double, 1>;
