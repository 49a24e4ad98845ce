// reverb_2: a rack reverb whose tail a slow 1.2 Hz sweep detunes a little.
// Each channel keeps its dry signal and mixes in its reverb: pre-delay, the
// channel's modulated tap network, three colouring filters and a damping low
// pass.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/effects/rackReverb.h"
#include "CorvaneTrion/params/ids/reverb_2Ids.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "engine/core/qvxEngineTypes.h"

#pragma pack(push, 4)
struct reverb_2Preset {
    float lengthMs;  // 0 .. 3000
    float amount;    // wet share in percent
    float preDelayMs;
    qvxcGenfilterSettings colour[3];  // "Character 1" .. "Character 3"
    float depth;                      // 0 .. 10
    float damping;                    // 0 .. 10
    uint8_t reserved[32];             // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(reverb_2Preset, 160);

template <typename T, int Q>
class reverb_2 : public rackReverb<T, Q, reverb_2Preset> {
public:
    explicit reverb_2(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "reverb_2"; }
    void OnPrepare() override;
    void OnUnprepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // count samples of process's block from sample from, in the build of the
    // sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // Pre-delay and the reverberation down to -80 dB.
    int64_t getTailSamples() override;
    void OnResume() override;
    void OnRest() override;

    qvxcGenfilter<T, Q> m_damping;  // low pass, 10 kHz .. 500 Hz

protected:
    void writeDefaults() override;

private:
    void lengthChanged(int32_t);
    // The wet and dry gains from the stored amount, taken into its range.
    void amountChanged(int32_t);
    void depthChanged(int32_t);
    void dampingChanged(int32_t);

    static float& depthWord(reverb_2Preset& s, int32_t) { return s.depth; }
    static float& dampingWord(reverb_2Preset& s, int32_t) { return s.damping; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void reverb_2_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class reverb_2<float, 0>;
extern template class reverb_2<double, 1>;
