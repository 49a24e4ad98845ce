// power_01: a compressor at the input, two triodes with the drive between
// them, EL84 push-pull pentodes on a sagging tube rectifier, the transformer
// between two "Character" shelves. The supply's level, squared, weights every
// tube stage's curves and the transformer's sag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/power_01Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/dynamics/qvxcSimpleCompressor.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcBlockRamp.h"

#pragma pack(push, 4)
struct power_01Preset {
    float drive;        // 0..10 (kDrive)
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    float reserved8;    // written, never read
    float reserved12;
    float reserved16;
    uint8_t reserved20[68];
    qvxcTubeParams inputStage;   // "Input stage"
    qvxcTubeParams triode;       // "Triode"
    qvxcTubeParams outputStage;  // "Output stage"
    qvxcSimpleCompressorParams compressor;
    uint8_t reserved640[32];
    qvxcPowerSupplyParams powerSupply;
    qvxcTransformerParams transformer;
    uint8_t transformerTail[52];  // carried, never written
    qvxcGenfilterSettings characterPost;
    qvxcGenfilterSettings characterPre;
    uint8_t reserved900[92];
};
#pragma pack(pop)
QVX_RECORD_SIZE(power_01Preset, 992);
static_assert(offsetof(power_01Preset, inputStage) == 88 && offsetof(power_01Preset, outputStage) == 448 &&
              offsetof(power_01Preset, compressor) == 628 && offsetof(power_01Preset, powerSupply) == 672 &&
              offsetof(power_01Preset, transformer) == 752 && offsetof(power_01Preset, characterPost) == 828 &&
              offsetof(power_01Preset, characterPre) == 864);

template <typename T, int Q>
class power_01 : public qvxcModuleFrame<T, Q, power_01Preset> {
public:
    explicit power_01(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_01"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_inputStage, m_triode, m_outputStage, m_characterPost, m_characterPre, m_transformer, m_powerSupply);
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

    qvxcTube3<T, Q> m_inputStage;
    qvxcTube3<T, Q> m_triode;
    qvxcTube3<T, Q> m_outputStage;
    T m_driveGain = T(0);
    T m_outputGain = T(0);
    // Both gains as the blocks move them.
    qvxcFollowedGain<T> m_driveFollow{m_driveGain};
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};
    qvxcGenfilter<T, Q> m_characterPost;
    qvxcGenfilter<T, Q> m_characterPre;
    qvxcTransformer<T, Q> m_transformer;
    qvxcPowerSupply<T, Q> m_powerSupply;
    qvxcSimpleCompressor<T, Q> m_compressor[2];  // one per channel

protected:
    void writeDefaults() override;

private:
    void run(T* x, int32_t n, int c);

    static float& driveWord(power_01Preset& s, int32_t) { return s.drive; }
    static float& levelWord(power_01Preset& s, int32_t) { return s.outputLevel; }
    void driveChanged(int32_t);
    void levelChanged(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void power_01_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_01<float, 0>;
extern template class power_01<double, 1>;
