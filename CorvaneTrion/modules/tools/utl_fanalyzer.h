// utl_fanalyzer: the audio side of the spectrum analyser. The audio passes
// unchanged; the newest 4096 samples of each channel wait in a ring for the
// panel, which fetches them and does the analysis on its own thread. The
// record keeps the panel's display settings with the program.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/filters/qvxcDelayline.h"
#include "CorvaneTrion/params/ids/utl_fanalyzerIds.h"

#pragma pack(push, 4)
struct utl_fanalyzerPreset {
    float display;          // kAlinearity: the panel's display setting
    float levelOffsetDb;    // kDbOffset: shifts the panel's 96 dB scale
    int32_t buildMean;      // kBuildMean: 2006 on, 0 off
    int32_t slow;           // kSlow: 2006 on, 0 off
    uint32_t reserved[16];  // carried unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(utl_fanalyzerPreset, 80);

template <typename T, int Q>
class utl_fanalyzer : public qvxcModuleFrame<T, Q, utl_fanalyzerPreset> {
public:
    static constexpr int32_t kRingSize = 4096;
    static constexpr int32_t kMaxRequest = 65536;  // far beyond what a panel asks for

    explicit utl_fanalyzer(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "utl_fanalyzer"; }
    int32_t getCategory() override { return QVX_CATEGORY_TOOLS; }
    int32_t getDefaultProcessChannels() override { return 2; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // Requests kRing[0] and kRing[1]: channel 0's or 1's ring, oldest sample first,
    // then from the newest backwards. GUI thread, under the engine lock.
    bool getParameterArray(int32_t id, float* values, int32_t count) override;

    qvxcDelayline<T, Q> m_ring[2];  // the newest samples per channel; empty until prepared
    std::vector<T> m_scratch;       // request copy; grows to the largest count asked, never shrinks

protected:
    void writeDefaults() override;

private:
    // The panel's settings, kept with the program; the audio does not read them.
    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void utl_fanalyzer_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class utl_fanalyzer<float, 0>;
extern template class utl_fanalyzer<double, 1>;
