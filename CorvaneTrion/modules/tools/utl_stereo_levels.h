// utl_stereo_levels: the level meter with a gain and a held maximum per
// channel.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/utl_stereo_levelsIds.h"
#include "engine/core/qvxEngineTypes.h"

#pragma pack(push, 4)
struct utl_stereo_levelsPreset {
    float outputLevelDb;    // kOutputLevel: channel 1
    float outputLevel2Db;   // kOutputLevel2: channel 2
    uint32_t reserved[16];  // never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(utl_stereo_levelsPreset, 72);

template <typename T, int Q>
class utl_stereo_levels : public qvxcModuleFrame<T, Q, utl_stereo_levelsPreset> {
public:
    explicit utl_stereo_levels(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "utl_stereo_levels"; }
    int32_t getCategory() override { return QVX_CATEGORY_TOOLS; }
    int32_t getDefaultProcessChannels() override { return 2; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    T m_gain[2] = {T(1), T(1)};  // linear gain per channel
    T m_meter[2] = {};           // block peak after the gain, instant rise, slow fall
    T m_heldMaximum[2] = {};     // largest raw input sample per channel since the reset

protected:
    void writeDefaults() override
    {
        this->m_state.outputLevelDb = 0.0f;
        this->m_state.outputLevel2Db = 0.0f;
    }

private:
    // A row's part: 0 for the first channel's level, 1 for the second's.
    static float& levelWord(utl_stereo_levelsPreset& r, int32_t part)
    {
        return part ? r.outputLevel2Db : r.outputLevelDb;
    }
    void levelChanged(int32_t part);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void utl_stereo_levels_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class utl_stereo_levels<float, 0>;
extern template class utl_stereo_levels<double, 1>;
