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

// The parameter ids eq8 answers; its setters, its panel and its tests name
// them from here. They are the engine's equaliser rows, which number the
// bands' controls out of band order.
namespace eq8Ids {
struct Band {
    int32_t freq;    // Hz
    int32_t db;      // band gain, dB
    int32_t q;
    int32_t type;    // int: the filter's type code
    int32_t enable;  // bool
    int32_t order;   // bool: the second-order section, else the first
};
inline constexpr Band kBand1 = {11, 12, 13, 14, 61, 73};
inline constexpr Band kBand2 = {15, 16, 17, 18, 62, 74};
inline constexpr Band kBand3 = {64, 65, 66, 67, 63, 75};
inline constexpr Band kBand4 = {77, 78, 79, 80, 76, 81};
inline constexpr Band kBand5 = {83, 84, 85, 86, 82, 87};
inline constexpr Band kBand6 = {89, 90, 91, 92, 88, 93};
inline constexpr Band kBand7 = {95, 96, 97, 98, 94, 99};
inline constexpr Band kBand8 = {101, 102, 103, 104, 100, 105};
inline constexpr Band kBands[8] = {kBand1, kBand2, kBand3, kBand4, kBand5, kBand6, kBand7, kBand8};
}  // namespace eq8Ids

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
