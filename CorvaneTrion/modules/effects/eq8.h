// eq8: an eight-band parametric equaliser. Bands run in series, each on its
// own filter per channel, switched on or off and between the filter's first-
// and second-order sections; a new module (all off) passes every sample as is.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/effects/eq8Preset.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "CorvaneTrion/params/ids/eq8Ids.h"

template <typename T, int Q>
class eq8 : public qvxcModuleCore<T, Q> {
public:
    explicit eq8(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "eq8"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_filters);
    }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(eq8Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const eq8Preset& state() const { return m_state; }
    // Band 0..7's filter for channel c.
    qvxcGenfilter<T, Q>& filter(int band, int c) { return m_filters[2 * band + c]; }

    eq8Preset m_state{};              // the stored settings
    bool m_run[8] = {};               // what process reads, not the switch words
    bool m_secondOrder[8] = {};
    qvxcGenfilter<T, Q> m_filters[16];   // band-major, channel 0 then 1; type 1 at 44100 Hz when new

private:
    enum Control { kOn, kFrequency, kGain, kQ, kType, kOrder };
    static bool decode(int32_t id, int& band, Control& control);
};

void eq8_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class eq8<float, 0>;
extern template class eq8<double, 1>;
