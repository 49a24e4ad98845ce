// power_02: two triodes with the drive between them, a compressor, a voicing
// filter ("Clean" or "Normal") before EL34 push-pull pentodes on a diode
// supply, the transformer and a "Shape" filter. Clean mode drives the
// pentodes an eighth as hard and makes the level up afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/power_02Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/dynamics/qvxcSimpleCompressor.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcBlockRamp.h"

#pragma pack(push, 4)
struct power_02Preset {
    float drive;                 // 0..10 (kDrive)
    float outputLevel;           // dB (kOutputLevel, kOutputAdjust)
    qvxcTubeParams inputTriode;  // "Input Triode"
    qvxcTubeParams triode;       // "Triode"
    qvxcTubeParams outputStage;  // "Push-Pull Pentodes"
    qvxcSimpleCompressorParams compressor;
    uint8_t reserved560[32];
    qvxcGenfilterSettings shape;         // after the transformer
    qvxcGenfilterSettings cleanFilter;   // voicing in clean mode
    qvxcGenfilterSettings normalFilter;  // voicing in normal mode
    int32_t clean;                       // switch (kClean)
    qvxcTransformerParams transformer;
    uint8_t transformerTail[52];  // carried, never written
    qvxcPowerSupplyParams powerSupply;
    uint8_t reserved860[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(power_02Preset, 988);
static_assert(offsetof(power_02Preset, inputTriode) == 8 && offsetof(power_02Preset, outputStage) == 368 &&
              offsetof(power_02Preset, compressor) == 548 && offsetof(power_02Preset, shape) == 592 &&
              offsetof(power_02Preset, normalFilter) == 664 && offsetof(power_02Preset, clean) == 700 &&
              offsetof(power_02Preset, transformer) == 704 && offsetof(power_02Preset, powerSupply) == 780);

template <typename T, int Q>
class power_02 : public qvxcModuleFrame<T, Q, power_02Preset> {
public:
    explicit power_02(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_02"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_inputTriode, m_triode, m_outputStage, m_cleanFilter, m_normalFilter, m_shapeFilter, m_transformer,
                m_powerSupply);
        for (auto& c : m_compressor)
            c.rest();
    }
    int32_t getCategory() override { return QVX_CATEGORY_POWERAMPS; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcTube3<T, Q> m_inputTriode;
    qvxcTube3<T, Q> m_triode;
    qvxcTube3<T, Q> m_outputStage;
    T m_driveGain = T(0);
    T m_outputGain = T(0);
    // Both gains as the blocks move them.
    qvxcFollowedGain<T> m_driveFollow{m_driveGain};
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};
    qvxcGenfilter<T, Q> m_cleanFilter;
    qvxcGenfilter<T, Q> m_normalFilter;
    qvxcGenfilter<T, Q> m_shapeFilter;
    bool m_cleanMode = false;
    qvxcTransformer<T, Q> m_transformer;
    qvxcPowerSupply<T, Q> m_powerSupply;
    qvxcSimpleCompressor<T, Q> m_compressor[2];  // one per channel

protected:
    void writeDefaults() override;

private:
    template <bool clean>
    void run(T* x, int32_t n, int c);

    static float& driveWord(power_02Preset& s, int32_t) { return s.drive; }
    static float& levelWord(power_02Preset& s, int32_t) { return s.outputLevel; }
    static int32_t& cleanWord(power_02Preset& s, int32_t) { return s.clean; }
    void driveChanged(int32_t);
    void levelChanged(int32_t);
    void cleanChanged(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void power_02_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_02<float, 0>;
extern template class power_02<double, 1>;
