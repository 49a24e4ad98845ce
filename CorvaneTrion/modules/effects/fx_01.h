// fx_01: a three-band parametric equaliser. Each band is one filter with its
// own on/off and first/second-order switches; bands run in series and a band
// that is off is skipped, so a new module (all off) passes every sample as is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "CorvaneTrion/params/ids/fx_01Ids.h"

#pragma pack(push, 4)
struct fx_01Preset {
    int32_t bandOn[3];                 // 2006 on
    int32_t secondOrder[3];            // 2006 second order
    qvxcGenfilterSettings band[3];     // type as the user chose it (2, 3 run as 8, 9)
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_01Preset, 196);
static_assert(offsetof(fx_01Preset, band) == 24 && offsetof(fx_01Preset, reserved) == 132);

template <typename T, int Q>
class fx_01 : public qvxcModuleCore<T, Q> {
public:
    explicit fx_01(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_01"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_band);
    }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(fx_01Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const fx_01Preset& state() const { return m_state; }

    fx_01Preset m_state{};            // the stored settings
    qvxcGenfilter<T, Q> m_band[3];    // in band order
    bool m_bandOn[3] = {};            // what process reads, not the switch words
    bool m_secondOrder[3] = {};

private:
    // Band 0..2 and the control an id names; false for other ids.
    enum Control { kOn, kOrder, kFrequency, kGain, kQ, kType };
    static bool decode(int32_t id, int& band, Control& control);
};

// The panel's type 2 and 3 run as the shelf variants 8 and 9.
inline int32_t fx_01FilterCode(int32_t type)
{
    return type == 2 ? 8 : type == 3 ? 9 : type;
}

void fx_01_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_01<float, 0>;
extern template class fx_01<double, 1>;
