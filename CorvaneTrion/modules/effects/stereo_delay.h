// stereo_delay: the left and right channel each delayed by up to 150 ms at a
// level of their own, and with ambiance on darkened and attenuated the more
// the longer the delay, as if from further away. No feedback, no dry signal.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/stereo_delayIds.h"

#pragma pack(push, 4)
struct stereo_delayPreset {
    float level[2];         // dB, left and right
    float delay[2];         // ms, left and right
    int32_t ambiance;       // 2006 on
    uint8_t reserved[136];  // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(stereo_delayPreset, 156);

template <typename T, int Q>
class stereo_delay : public qvxcModuleCore<T, Q> {
public:
    explicit stereo_delay(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "stereo_delay"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_ambiance, m_line); }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(stereo_delayPreset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    // Lets go of the lines; they pass their input until the next prepare.
    void OnUnprepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // No feedback: the longer line.
    int64_t getTailSamples() override;

    const stereo_delayPreset& state() const { return m_state; }

    stereo_delayPreset m_state{};       // the stored settings
    T m_levelGain[2] = {T(1), T(1)};    // before the line
    T m_damping[2] = {T(1), T(1)};      // exp(-0.03 delay ms), behind the ambiance filter
    qvxcGenfilter<T, Q> m_ambiance[2];  // low pass at 15 kHz x damping; first-order section
    qvxcDelayline<T, Q> m_line[2];      // 150 ms each; empty until prepared
    bool m_ambianceOn = true;

private:
    void delayChanged(int32_t side);
    void levelChanged(int32_t side);
    void ambianceChanged(int32_t);

    static float& delayWord(stereo_delayPreset& s, int32_t side) { return s.delay[side]; }
    static float& levelWord(stereo_delayPreset& s, int32_t side) { return s.level[side]; }
    static int32_t& ambianceWord(stereo_delayPreset& s, int32_t) { return s.ambiance; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void stereo_delay_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class stereo_delay<float, 0>;
extern template class stereo_delay<double, 1>;
