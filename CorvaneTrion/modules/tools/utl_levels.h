// utl_levels: a gain stage that meters what passes: block peaks after the
// gain for two channels, and the largest input sample since the last reset,
// which the panel's learn function turns into a gain.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/utl_levelsIds.h"
#include "engine/core/qvxEngineTypes.h"

#pragma pack(push, 4)
struct utl_levelsPreset {
    float outputLevelDb;    // kOutputLevel
    uint32_t reserved[16];  // never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(utl_levelsPreset, 68);

template <typename T, int Q>
class utl_levels : public qvxcModuleFrame<T, Q, utl_levelsPreset> {
public:
    explicit utl_levels(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "utl_levels"; }
    int32_t getCategory() override { return QVX_CATEGORY_TOOLS; }
    int32_t getDefaultProcessChannels() override { return 2; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    T m_gain = T(1);         // linear gain of the output level
    T m_meter[2] = {};       // block peak after the gain, instant rise, slow fall
    T m_heldMaximum = T(0);  // largest raw input sample (with its sign) since the reset

protected:
    void writeDefaults() override { this->m_state.outputLevelDb = 0.0f; }

private:
    void levelChanged(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void utl_levels_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class utl_levels<float, 0>;
extern template class utl_levels<double, 1>;
