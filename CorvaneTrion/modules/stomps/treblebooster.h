// treblebooster: a treble booster as four filters in series, a boosting high
// pass, two high-shelf cuts and a low pass against hiss. No stage clips; the
// knobs only move the filters.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/trebleboosterIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct treblebooster_preset {
    float gain;          // knob (kGain)
    float cool;          // knob (kCool)
    float noiseControl;  // knob 0..10 (kNoiseControl)
    uint8_t unused[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(treblebooster_preset, 76);

template <typename T, int Q>
class treblebooster : public qvxcModuleCore<T, Q> {
public:
    explicit treblebooster(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "treblebooster"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_boost, m_firstShelf, m_secondShelf, m_noiseFilter); }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t getDefaultProcessChannels() override { return 1; }
    int32_t getStateSize() override { return int32_t(sizeof(treblebooster_preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const treblebooster_preset& state() const { return m_state; }

    qvxcGenfilter<T, Q> m_boost;        // high pass; its output gain is the boost
    qvxcGenfilter<T, Q> m_firstShelf;   // high shelf at 10 kHz, cut by the cool knob
    qvxcGenfilter<T, Q> m_secondShelf;  // the same again
    qvxcGenfilter<T, Q> m_noiseFilter;  // low pass moved by the noise control
    treblebooster_preset m_state{};     // the stored settings

private:
    // The gain's boost; the cool knob's high pass and shelves, and the boost
    // again, which rises with the cool knob; the noise control's low pass.
    void boostChanged(int32_t);
    void coolChanged(int32_t);
    void noiseFilterChanged(int32_t);

    static float& gainWord(treblebooster_preset& s, int32_t) { return s.gain; }
    static float& coolWord(treblebooster_preset& s, int32_t) { return s.cool; }
    static float& noiseControlWord(treblebooster_preset& s, int32_t) { return s.noiseControl; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void treblebooster_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class treblebooster<float, 0>;
extern template class treblebooster<double, 1>;
