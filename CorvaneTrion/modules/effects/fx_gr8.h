// fx_gr8: an eight-band graphic equaliser. Each band's gain knob reaches its
// filter scaled, by a boost scale above 0 dB and a cut scale below, so the
// knobs of the middle bands move gently and the outer shelves fully.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "CorvaneTrion/params/ids/fx_gr8Ids.h"

#pragma pack(push, 4)
struct fx_gr8Preset {
    qvxcGenfilterSettings band[8];  // band gain stored unscaled, as the knob set it
    float boostScale[8];            // applied to gains of 0 dB and above
    float cutScale[8];              // applied to negative gains
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_gr8Preset, 416);
static_assert(offsetof(fx_gr8Preset, boostScale) == 288 && offsetof(fx_gr8Preset, reserved) == 352);

template <typename T, int Q>
class fx_gr8 : public qvxcModuleCore<T, Q> {
public:
    explicit fx_gr8(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_gr8"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_band); }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(fx_gr8Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // index: the band, 0 to 7; its gain is the panel's knob, not the page's.
    bool fillGenfilterPage(qvxTweakEntry* entry, int32_t index) override;

    const fx_gr8Preset& state() const { return m_state; }

    fx_gr8Preset m_state{};         // the stored settings
    qvxcGenfilter<T, Q> m_band[8];  // in band order; type 1 at 44100 Hz when new

private:
    // Band k's filter from its stored gain knob and scales.
    void gainChanged(int32_t k);
    static float& gainWord(fx_gr8Preset& s, int32_t k) { return s.band[k].bandGainDb; }

    // One row per band's gain knob.
    static constexpr std::array<qvxBinding<fx_gr8, fx_gr8Preset>, 8> gainRows()
    {
        std::array<qvxBinding<fx_gr8, fx_gr8Preset>, 8> rows{};
        for (int32_t k = 0; k < 8; ++k)
            rows[size_t(k)] = {
                .id = fx_gr8Ids::kBands[k].db, .part = k, .number = gainWord, .derive = &fx_gr8::gainChanged};
        return rows;
    }

    static const std::array<qvxBinding<fx_gr8, fx_gr8Preset>, 8> kBindings;
};

void fx_gr8_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_gr8<float, 0>;
extern template class fx_gr8<double, 1>;
